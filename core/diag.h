// Diagnostic stream, channels and indentation.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>

#include "core/object.h"

class zDiagStream;

class zDiagStreamBuf : public std::streambuf {
public:
    zDiagStreamBuf();
    ~zDiagStreamBuf() override;
    void SetLineStart(bool on) { mLineStart = on; }
    bool LineStart() const { return mLineStart; }
    void Attach(zDiagStream* stream) { mStream = stream; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void Drain();
    void Emit(const char* text, int n);
    char mBuffer[256];
    bool mLineStart;
    zDiagStream* mStream;
};

class zDiagStream : public std::ostream {
public:
    static constexpr int16_t kMaxLevel = 40;

    explicit zDiagStream(zDiagStreamBuf* buf);
    zDiagStreamBuf* Buf() const { return mBuf; }
    bool ToLog() const { return mToLog; }
    bool ToScreen() const { return mToScreen; }
    int16_t Level() const { return mLevel; }

private:
    friend void DiagIndentIn(std::ostream&);
    friend void DiagIndentOut(std::ostream&);
    friend void DiagSetToLog(std::ostream&, bool);
    friend void DiagSetToScreen(std::ostream&, bool);
    zDiagStreamBuf* mBuf;
    bool mToLog;
    bool mToScreen;
    int16_t mLevel;
};

// The one diagnostic stream; null before start-up and after shutdown.
zDiagStream* DiagStream();
bool DiagStreamExists();
// Writes to the diagnostic stream when it exists: Diag() << "text";
std::ostream& Diag();

void DiagPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The id is an int only because a variadic function's last named parameter
// must not be a type that promotes.
void DiagPrintfId(int formatId, ...);
void DiagFlush(std::ostream& stream);
void DiagIndentIn(std::ostream& stream);
void DiagIndentOut(std::ostream& stream);
void DiagSetToLog(std::ostream& stream, bool on);
void DiagSetToScreen(std::ostream& stream, bool on);

// Where screen output goes while the Diagnostic Output window is attached.
using DiagScreenSink = void (*)(const char* text, int16_t length);
void DiagSetScreenSink(DiagScreenSink sink);

class zDiagStreamInit {
public:
    zDiagStreamInit();
    ~zDiagStreamInit();
};

// Indents the diagnostic stream one level for its lifetime.
class zDiagIndent : public zObject {
public:
    zDiagIndent();
    ~zDiagIndent() override;
};

// A named on/off switch gating a module's verbose output.
class zDiagChannel {
public:
    zDiagChannel();
    virtual ~zDiagChannel();
    zDiagChannel(const zDiagChannel&) = delete;
    zDiagChannel& operator=(const zDiagChannel&) = delete;
    virtual const char* Name() const;
    virtual int16_t LevelCount() const;

    bool On() const { return mEnabled != 0; }
    void Set(bool on) { mEnabled = on ? 1 : 0; }
    void Toggle() { mEnabled = mEnabled ? 0 : 1; }
    zDiagChannel* Next() const { return mNext; }
    static zDiagChannel* Head();

protected:
    struct Unlisted {};
    explicit zDiagChannel(Unlisted);  // a channel kept out of the list

private:
    unsigned char mEnabled;
    [[maybe_unused]] int16_t mWord;
    zDiagChannel* mNext;
    bool mListed;
};

// A channel with a fixed name (the usual kind).
class zNamedDiagChannel : public zDiagChannel {
public:
    explicit zNamedDiagChannel(const char* name) : mName(name) {}
    const char* Name() const override { return mName; }

protected:
    zNamedDiagChannel(const char* name, Unlisted u) : zDiagChannel(u), mName(name) {}

private:
    const char* mName;
};

zDiagChannel* FindDiagChannel(const char* name);
// The channel index steps from the head; out of range, a dummy channel
// named "" that is in no list.
zDiagChannel* DiagChannelAt(int16_t index);
int16_t DiagChannelCount();
