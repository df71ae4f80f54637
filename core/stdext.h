// Framework standard extensions: four-character codes, character classes,
// string-table texts, start-up and shutdown steps, the executable's
// directory, the message pump, cursors, beeps, delays and key state.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/object.h"
#include "platform/wintypes.h"

// A 32-bit code of four characters, the first in the most significant byte.
class zFourCharCode {
public:
    struct Reversed {
        uint32_t value;  // bytes in reverse order
    };

    zFourCharCode() : mValue(0) {}
    explicit zFourCharCode(uint32_t value) : mValue(value) {}
    explicit zFourCharCode(const char* text) : mValue(Pack(text)) {}
    zFourCharCode(char a, char b, char c, char d);
    explicit zFourCharCode(Reversed r);
    zFourCharCode(const zFourCharCode&) = default;

    zFourCharCode& operator=(const zFourCharCode&) = default;
    zFourCharCode& operator=(const char* text) { mValue = Pack(text); return *this; }
    zFourCharCode& operator=(uint32_t value) { mValue = value; return *this; }

    uint32_t Value() const { return mValue; }
    bool operator==(const zFourCharCode& o) const { return mValue == o.mValue; }
    bool operator!=(const zFourCharCode& o) const { return mValue != o.mValue; }
    bool Equals(const char* text) const;

    static uint32_t Pack(const char* text);

private:
    uint32_t mValue;
};

// The same for two characters.
class zTwoCharCode {
public:
    zTwoCharCode() : mValue(0) {}
    explicit zTwoCharCode(uint16_t value) : mValue(value) {}
    explicit zTwoCharCode(const char* text) : mValue(Pack(text)) {}
    zTwoCharCode& operator=(const char* text) { mValue = Pack(text); return *this; }

    uint16_t Value() const { return mValue; }
    bool operator==(const zTwoCharCode& o) const { return mValue == o.mValue; }
    bool Equals(const char* text) const;

    static uint16_t Pack(const char* text);

private:
    uint16_t mValue;
};

// The four characters and a NUL; valid until several more calls were made.
const char* FourCharCodeText(zFourCharCode code);

bool IsLetter(char c);
bool IsDigit(char c);
bool IsLetterOrDigit(char c);

// String-table texts.
int16_t LoadResString(int16_t id, char* buf, int16_t size);
// From a ring of 8 buffers of 256 bytes: valid until 8 more calls.
const char* GetResString(int16_t id);
std::ostream& PutResString(std::ostream& out, int16_t id);

// A start-up and shutdown step, registered by its module's initialiser.
class zAutoInit {
public:
    zAutoInit();
    virtual ~zAutoInit();
    zAutoInit(const zAutoInit&) = delete;
    zAutoInit& operator=(const zAutoInit&) = delete;

    virtual void Init() = 0;
    virtual void Fini() = 0;
    virtual const char* Name() const = 0;
    virtual int16_t Priority() const = 0;

    void Register();
    bool Initialised() const { return mInitialised != 0; }
    void SetInitialised(bool on) { mInitialised = on ? 1 : 0; }
    zAutoInit* PreviousItem() const { return mPrevious; }
    zAutoInit* NextItem() const { return mNext; }

    static zAutoInit* First();
    static zAutoInit* Last();
    static int16_t Count();

private:
    unsigned char mInitialised;
    zAutoInit* mPrevious;
    zAutoInit* mNext;
};

// A snapshot of the registry sorted by priority.
class zAutoInitIter {
public:
    static constexpr int kMaxItems = 50;

    explicit zAutoInitIter(bool forward);
    bool Next(zAutoInit*& item);

private:
    struct Record {
        zAutoInit* item;
        int16_t priority;
    };
    unsigned char mForward;
    Record mRecords[kMaxItems];
    int16_t mCount;
    int16_t mIndex;
};

using zAutoInitCallback = bool (*)(uint8_t& status);
bool RunAutoInit(uint8_t& status, zAutoInitCallback callback);
bool RunAutoFini();

// Whether the alias manager is active; the storage layer registers the query.
using zAliasManagerQuery = bool (*)();
void SetAliasManagerQuery(zAliasManagerQuery query);

// The executable's directory with its trailing backslash.
const char* ExeDir();
const char* AliasIdText(int16_t aliasId);

// The message pump: at most 10 messages, at most every 500 ms.
bool PumpMessages();
bool YieldMessages();
void EnableYield(bool on);

HCURSOR WaitCursor();
HCURSOR ArrowCursor();
HCURSOR SetStdCursor(int16_t kind);  // 2 hourglass, 3 I-beam, else arrow
HCURSOR SetCursorTo(HCURSOR cursor);

// Shows the hourglass for its lifetime.
class zWaitCursor : public zObject {
public:
    zWaitCursor();
    ~zWaitCursor() override;

private:
    HCURSOR mPrevious;
};

void BeepTimes(int16_t n);
void DelayMs(int32_t ms);
void WaitPumping(int32_t ms);

bool CtrlKeyDown();
bool ShiftKeyDown();
bool AltKeyDown();
bool LeftButtonDown();
bool RightButtonDown();
bool NoKeyDown();  // always false

// Empties the registry of start-up steps (tests only: they register fakes).
void AutoInitResetForTest();
