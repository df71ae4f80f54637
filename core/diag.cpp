/*
 * Buffers diagnostic text and, on each flush, passes it line by line to the screen, the log or
 * both, according to the switches and indent level kept on the stream. The stream and its buffer
 * point at each other: inserted text fills the buffer, and draining it asks the stream for its
 * level and destinations. The functions that change those settings flush first, so text already
 * written keeps the old ones. A counted initialiser creates the pair and tears it down, and
 * between those times the free functions share one global stream. Separately, channels link
 * themselves into a global list that is searched by name or index.
 */
#include "core/diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/log.h"
#include "core/modinit.h"
#include "core/stdext.h"

namespace {

constexpr size_t kFormatBuffer = 1024;
// Must hold two blanks for each level up to kMaxLevel: 2 * 40 = 80.
const char kBlanks[] =
    "                                                                                ";  // 80

zDiagStream* gStream = nullptr;
zDiagStreamBuf* gBuf = nullptr;
DiagScreenSink gSink = nullptr;
int16_t gInitCount = 0;
zDiagChannel* gChannelHead = nullptr;

// Callers pass at most one buffer of 256 characters, so narrowing the length to 16 bits loses
// nothing.
void WriteScreen(const char* text, int n) {
    if (gSink != nullptr) {
        gSink(text, int16_t(n));
    } else {
        std::cout.write(text, n);
        std::cout.flush();
    }
}

void WriteLog(const char* text, int n) {
    if (LogIsOpen()) LogStream()->write(text, n);
}

class DummyChannel : public zNamedDiagChannel {
public:
    DummyChannel() : zNamedDiagChannel("", Unlisted{}) {}
};

}  // namespace

zDiagStreamBuf::zDiagStreamBuf() : mBuffer(), mLineStart(false), mStream(nullptr) {
    setp(mBuffer, mBuffer + sizeof mBuffer);
}

zDiagStreamBuf::~zDiagStreamBuf() = default;

// Runs when the 256 characters are full. The pending text goes out first to keep the order, then c
// is emitted directly without entering the buffer.
zDiagStreamBuf::int_type zDiagStreamBuf::overflow(int_type c) {
    Drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        char ch = traits_type::to_char_type(c);
        Emit(&ch, 1);
        if (ch == '\n' && mStream != nullptr && mStream->Level() > 0) mLineStart = true;
    }
    if (LogIsOpen()) LogStream()->flush();
    // An eof argument only drains; not_eof turns it into another value, since returning eof would
    // report failure.
    return traits_type::not_eof(c);
}

int zDiagStreamBuf::sync() {
    Drain();
    if (LogIsOpen()) LogStream()->flush();
    return 0;
}

// Passes the pending text on line by line; after each newline the next
// character starts an indented line.
void zDiagStreamBuf::Drain() {
    // At level 1 with a line start pending, "a\nb" goes out as "  a\n" and then "  b". A last
    // piece without a newline is emitted as it stands, and the next drain continues the same line.
    const char* p = pbase();
    const char* end = pptr();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl + 1 : end;
        Emit(p, int(stop - p));
        if (nl != nullptr && mStream != nullptr && mStream->Level() > 0) mLineStart = true;
        p = stop;
    }
    setp(mBuffer, mBuffer + sizeof mBuffer);
}

void zDiagStreamBuf::Emit(const char* text, int n) {
    const bool toScreen = mStream != nullptr && mStream->ToScreen();
    // Without an attached stream there are no switches to ask, so text goes to the log only.
    const bool toLog = mStream == nullptr || mStream->ToLog();
    if (mLineStart) {
        // Cleared before writing, so a line that arrives in several pieces is indented once.
        mLineStart = false;
        const int blanks = 2 * (mStream ? mStream->Level() : 0);
        if (blanks > 0) {
            if (toScreen) WriteScreen(kBlanks, blanks);
            if (toLog) WriteLog(kBlanks, blanks);
        }
    }
    if (n <= 0) return;
    if (toScreen) WriteScreen(text, n);
    if (toLog) WriteLog(text, n);
}

zDiagStream::zDiagStream(zDiagStreamBuf* buf)
    : std::ostream(buf), mBuf(buf), mToLog(true), mToScreen(false), mLevel(0) {
    if (buf != nullptr) buf->Attach(this);
    // With unitbuf each formatted insertion ends in a flush, which reaches sync() and so Drain().
    setf(std::ios::unitbuf);
}

zDiagStream* DiagStream() { return gStream; }
bool DiagStreamExists() { return gStream != nullptr; }

std::ostream& Diag() {
    if (gStream != nullptr) return *gStream;
    // A stream with a null buffer is in the bad state from the start, so whatever is inserted is
    // dropped.
    static std::ostream nowhere(nullptr);
    return nowhere;
}

void DiagPrintf(const char* format, ...) {
    if (gStream == nullptr || format == nullptr) return;
    char buf[kFormatBuffer];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    *gStream << buf;
}

void DiagPrintfId(int formatId, ...) {
    if (gStream == nullptr) return;
    char format[256];
    LoadResString(int16_t(formatId), format, sizeof format);
    char buf[kFormatBuffer];
    va_list args;
    va_start(args, formatId);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    *gStream << buf;
}

void DiagFlush(std::ostream& stream) {
    stream.flush();
    std::cout.flush();
    if (LogIsOpen()) LogStream()->flush();
}

void DiagIndentIn(std::ostream& stream) {
    // Drains the pending text at the old level before the level moves.
    stream.flush();
    if (auto* d = dynamic_cast<zDiagStream*>(&stream)) {
        if (d->mLevel < zDiagStream::kMaxLevel) ++d->mLevel;
        // The next text gets its blanks even if the last piece did not end in a newline; at level
        // 0 the mark is cleared.
        if (d->mBuf) d->mBuf->SetLineStart(d->mLevel > 0);
    }
}

void DiagIndentOut(std::ostream& stream) {
    stream.flush();
    if (auto* d = dynamic_cast<zDiagStream*>(&stream)) {
        if (d->mLevel > 0) --d->mLevel;
        if (d->mBuf) d->mBuf->SetLineStart(d->mLevel > 0);
    }
}

void DiagSetToLog(std::ostream& stream, bool on) {
    stream.flush();
    if (auto* d = dynamic_cast<zDiagStream*>(&stream)) d->mToLog = on;
}

void DiagSetToScreen(std::ostream& stream, bool on) {
    stream.flush();
    if (auto* d = dynamic_cast<zDiagStream*>(&stream)) d->mToScreen = on;
}

void DiagSetScreenSink(DiagScreenSink sink) {
    // Pending text still belongs to the old sink.
    if (gStream != nullptr) gStream->flush();
    gSink = sink;
}

zDiagStreamInit::zDiagStreamInit() {
    if (gInitCount++ == 0) {
        // The first module to start the stream may run before the standard
        // streams' own initialiser.
        static std::ios_base::Init standardStreams;
        gBuf = new zDiagStreamBuf;
        gStream = new zDiagStream(gBuf);
        std::cout.setf(std::ios::unitbuf);
    }
}

zDiagStreamInit::~zDiagStreamInit() {
    if (--gInitCount == 0) {
        zDiagStream* s = gStream;
        s->flush();
        // Cleared before the deletes, so Diag() falls back to its null stream meanwhile. The
        // stream goes before the buffer it points to.
        gStream = nullptr;
        delete s;
        delete gBuf;
        gBuf = nullptr;
    }
}

zDiagIndent::zDiagIndent() {
    if (gStream != nullptr) DiagIndentIn(*gStream);
}

zDiagIndent::~zDiagIndent() {
    if (gStream != nullptr) DiagIndentOut(*gStream);
}

// New channels go to the front, so index 0 is the one constructed last.
zDiagChannel::zDiagChannel() : mEnabled(0), mWord(0), mNext(gChannelHead), mListed(true) { gChannelHead = this; }

zDiagChannel::zDiagChannel(Unlisted) : mEnabled(0), mWord(0), mNext(nullptr), mListed(false) {}

zDiagChannel::~zDiagChannel() {
    if (!mListed) return;
    // p points at the link that leads to the current channel, so the head and a middle entry are
    // unlinked the same way.
    for (zDiagChannel** p = &gChannelHead; *p != nullptr; p = &(*p)->mNext) {
        if (*p == this) {
            *p = mNext;
            break;
        }
    }
}

const char* zDiagChannel::Name() const { return ""; }
int16_t zDiagChannel::LevelCount() const { return 1; }
zDiagChannel* zDiagChannel::Head() { return gChannelHead; }

zDiagChannel* FindDiagChannel(const char* name) {
    if (name == nullptr) return nullptr;
    // Names must match exactly, including case; among duplicates the latest constructed wins.
    for (zDiagChannel* c = gChannelHead; c != nullptr; c = c->Next())
        if (std::strcmp(c->Name(), name) == 0) return c;
    return nullptr;
}

zDiagChannel* DiagChannelAt(int16_t index) {
    zDiagChannel* c = index >= 0 ? gChannelHead : nullptr;
    for (int16_t i = 0; c != nullptr && i < index; ++i) c = c->Next();
    if (c != nullptr) return c;
    static DummyChannel dummy;
    // The dummy is shared by all callers, so it is switched off again in case an earlier one
    // turned it on.
    dummy.Set(false);
    return &dummy;
}

int16_t DiagChannelCount() {
    int16_t n = 0;
    for (zDiagChannel* c = gChannelHead; c != nullptr; c = c->Next()) ++n;
    return n;
}
