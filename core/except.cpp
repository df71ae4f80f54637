/*
 * Turns error reports into zException throws, or into program exit when nobody can handle them.
 * The reporting functions build a message, which SetExceptionMessage records in the innermost
 * error context and writes to the diagnostic stream, and then ThrowCode raises the code. ThrowCode
 * depends on the count of open try frames, which zTry maintains through zTryFrame. Contexts form a
 * chain through a global head that each try frame saves and puts back. A context's first message
 * can later be shown through a replaceable alert handler.
 */
#include "core/except.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/diag.h"
#include "core/hm.h"
#include "core/log.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "platform/user.h"

namespace {

constexpr int16_t kExitStatus = 1;
constexpr size_t kFormatBuffer = 1024;

// Number of try frames not yet popped; at zero a throw would have no catcher, so ThrowCode ends
// the program instead.
int16_t gHandlerCount = 0;
int16_t gLastCaught = 0;
bool gLogging = true;
bool gErrorInProgress = false;
zErrorContext* gContextHead = nullptr;
int16_t gExitCalls = 0;

bool DefaultAlert(const char* message, int16_t) {
    MessageBox(nullptr, message, "", MB_OK);
    return true;
}

zAlertHandler gAlert = DefaultAlert;

// Marks an error as being reported for its scope: the memory reserve is
// released so that reporting can allocate, and taken again at the end.
class ReportScope {
public:
    // The old flag is saved so that a scope nested in another one leaves the flag set when it
    // ends.
    ReportScope() : mSaved(gErrorInProgress) {
        gErrorInProgress = true;
        HMReserveFree();
    }
    ~ReportScope() {
        HMReserveAlloc();
        gErrorInProgress = mSaved;
    }
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;

private:
    bool mSaved;
};

void FlushDiag() {
    if (DiagStreamExists()) DiagFlush(*DiagStream());
}

[[noreturn]] void ReportV(int16_t code, const char* format, va_list args) {
    char buf[kFormatBuffer];
    if (format == nullptr) format = "";
    std::vsnprintf(buf, sizeof buf, format, args);
    SetExceptionMessage(buf);
    // No file is passed, so WriteThrowLine later writes nothing for these errors.
    ThrowCode(code, nullptr, 0);
}

}  // namespace

zTryFrame::zTryFrame() : mContextHead(gContextHead), mSavedLastCaught(gLastCaught), mPopped(0) { ++gHandlerCount; }

zTryFrame::~zTryFrame() { Pop(); }

void zTryFrame::Pop() {
    // zTry pops the frame before it runs the handler, and the destructor calls Pop again; without
    // this test the handler count would drop twice.
    if (mPopped) return;
    mPopped = 1;
    --gHandlerCount;
    // A context left behind by an unwind must not stay the chain head.
    gContextHead = mContextHead;
    gLastCaught = mSavedLastCaught;
}

int16_t HandlerCount() { return gHandlerCount; }
int16_t LastCaughtCode() { return gLastCaught; }
void SetLastCaughtCode(int16_t code) { gLastCaught = code; }
bool ErrorInProgress() { return gErrorInProgress; }

void ThrowCode(int16_t code, const char* file, int16_t line) {
    // 0 means "no error" to every handler, so it is never thrown.
    if (code == 0) code = kErrGeneral;
    const bool saved = gErrorInProgress;
    gErrorInProgress = true;
    HMReserveFree();
    FlushDiag();

    // The two exit codes are tested before the handler count, so no zTry can intercept them.
    if (code == kErrExitNow) ExitProgram(kExitStatus, true);
    if (code == kErrExit) ExitProgram(kExitStatus, false);

    if (gHandlerCount > 0) {
        // Objects of the current cleanup frame are destroyed before the C++ unwinding starts; the
        // flush after it brings out what they wrote.
        if (zCleanupFrame* frame = zCleanupFrame::Current()) frame->DestroyAll();
        FlushDiag();
        // The flag and the reserve are put back here because nothing after the throw runs.
        gErrorInProgress = saved;
        HMReserveAlloc();
        // The handler writes the throw line after the unwinding.
        throw zException{code, file != nullptr, file != nullptr ? std::string(file) : std::string(), line};
    }

    if (DiagStreamExists() && gLogging) {
        if (file != nullptr)
            *DiagStream() << "Exception thrown from file '" << file << "' at line " << line
                          << " with no handlers installed.\n";
        else
            *DiagStream() << "Exception thrown with no handlers installed.\n";
    }
    FlushDiag();
    gErrorInProgress = saved;
    HMReserveAlloc();
    ExitProgram(kExitStatus, false);
}

void WriteThrowLine(const zException& e) {
    if (!gLogging || !e.hasFile || !DiagStreamExists()) return;
    *DiagStream() << "Exception thrown from file <" << e.file << "> at line " << e.line << std::endl;
    FlushDiag();
}

void ReportError(int16_t code, const char* file, int16_t line, const char* message) {
    // The message must be recorded first, since ThrowCode does not return.
    SetExceptionMessage(message);
    ThrowCode(code, file, line);
}

void ReportErrorId(int16_t code, const char* file, int16_t line, int16_t stringId) {
    ReportError(code, file, line, GetResString(stringId));
}

void ReportErrorF(int16_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportV(code, format, args);
}

void ReportErrorFId(int16_t code, int formatId, ...) {
    char format[256];
    // The format text itself is limited to this 256-byte buffer, the finished message to the
    // larger one in ReportV.
    LoadResString(int16_t(formatId), format, sizeof format);
    va_list args;
    va_start(args, formatId);
    ReportV(code, format, args);
}

void InternalInconsistency(int16_t code, const char* file, int16_t line) {
    ReportError(code, file, line, "Internal inconsistency\n");
}

void AssertFailure(const char* file, int16_t line) {
    ReportErrorF(kErrGeneral, "Assertion failure from file %s at line %d", file ? file : "No file specified", line);
}

void AssertFailureExpr(const char* expression, const char* file, int16_t line) {
    ReportErrorF(kErrGeneral, "Assertion failure of expression <%s> from file %s at line %d",
                 expression ? expression : "", file ? file : "No file specified", line);
}

void SetExceptionMessage(const char* text) {
    ReportScope scope;
    if (text == nullptr) text = "";
    // Only the innermost context receives the message; enclosing ones are not told.
    if (gContextHead != nullptr) gContextHead->AddMessage(text);
    if (DiagStreamExists() && gLogging) {
        zDiagStream& d = *DiagStream();
        d << "\nException message: " << text;
        const size_t n = std::strlen(text);
        // A line end is added only where the text lacks one: "Internal inconsistency\n" stays as
        // it is, an assertion message gets one. The test for n == 0 comes first because text[n -
        // 1] needs at least one character.
        if (n == 0 || text[n - 1] != '\n') d << std::endl;
    }
}

void ExitProgram(int16_t status, bool immediate) {
    HMNoLeakDump();
    ++gExitCalls;
    // std::exit runs static destructors and atexit functions, and must not be entered twice. If
    // one of those calls ExitProgram again, the count is 2 and the program ends through
    // std::_Exit.
    if (gExitCalls == 1 && !immediate) std::exit(status);
    // No finalisers; only what was already written is flushed.
    FlushDiag();
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

int16_t ExitProgramCalls() { return gExitCalls; }

bool SetExceptionLogging(bool on) {
    const bool old = gLogging;
    gLogging = on;
    return old;
}

zErrorContext::zErrorContext(int16_t titleId) : zErrorContext(GetResString(titleId)) {}

zErrorContext::zErrorContext(const char* title)
    : mTitle(title ? title : ""), mEnclosing(gContextHead), mCount(0) {
    gContextHead = this;
}

zErrorContext::~zErrorContext() {
    // Unlinks only while it is the head; if a popped try frame has already moved the head, the
    // chain is left alone.
    if (gContextHead == this) gContextHead = mEnclosing;
}

void zErrorContext::SetTitle(const char* title) { mTitle = title ? title : ""; }

void zErrorContext::AddMessage(const char* message) {
    if (message == nullptr) message = "";
    // The count stops at 32767 instead of wrapping, so it equals 1 for the first message only.
    // After "a", "b" and "c" the first is "a", the last "c" and the count 3.
    if (mCount < INT16_MAX) ++mCount;
    if (mCount == 1) mFirst = message;
    mLast = message;
}

int16_t zErrorContext::MessageCount() const { return mCount; }
const char* zErrorContext::TitleText() const { return mTitle.c_str(); }
const char* zErrorContext::FirstMessageText() const { return mFirst.c_str(); }
const char* zErrorContext::LastMessageText() const { return mLast.c_str(); }
zErrorContext* zErrorContext::Enclosing() const { return mEnclosing; }
zErrorContext* zErrorContext::Head() { return gContextHead; }

void ShowErrorContext() {
    if (gContextHead != nullptr) ShowContextBox(gContextHead);
}

void ShowContextBox(zErrorContext* context) {
    if (context == nullptr) return;
    ReportScope scope;
    // Building the text or showing the alert may itself raise an error; zTry catches it here so
    // that the fallback below can run.
    int16_t failed = zTry([&] {
        std::string message = context->FirstMessageText();
        // Also guarantees that back() below has a character to look at. Title "Open" with message
        // "Disk full\n" is shown as "Open", a blank line and "(Disk full)".
        if (message.empty()) message = "Unknown error.";
        if (message.back() == '\n') message.pop_back();
        const std::string text = std::string(context->TitleText()) + "\n\n(" + message + ")";
        CallAlert(text.c_str(), 0);
    });
    if (failed != 0) {
        // The fallback alert uses a fixed text and has its own handler; if it fails too, the beeps
        // are the last signal. The program ends in either case.
        zTry(
            [] {
                CallAlert("A severe error has occurred.  The system is dangerously low on memory.  "
                          "When you click OK Halvorn will quit.",
                          0);
            },
            [](int16_t) { BeepTimes(5); });
        ExitProgram(kExitStatus, false);
    }
}

zAlertHandler SetAlertHandler(zAlertHandler handler) {
    zAlertHandler old = gAlert;
    // Null selects the default, so gAlert is never null and CallAlert can call it unchecked.
    gAlert = handler ? handler : DefaultAlert;
    return old;
}

bool CallAlert(const char* message, int16_t seconds) { return gAlert(message ? message : "", seconds); }

// Keeps the previous setting, so guards can nest and each restores what it found.
zExceptionLogGuard::zExceptionLogGuard(bool on) : mSaved(SetExceptionLogging(on) ? 1 : 0) {}

zExceptionLogGuard::~zExceptionLogGuard() { SetExceptionLogging(mSaved != 0); }
