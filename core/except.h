// Exceptions, try frames, error contexts and error reporting.
//
// Errors are C++ exceptions of one type, zException, carrying the code. Every
// handler is written with zTry, which keeps the bookkeeping (try frame,
// cleanup frame, last caught code, nesting count) in one place:
//
//   zTry([&] { ...guarded body... },
//        [&](int16_t code) { ...handle; frames are already popped... });
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/object.h"
#include "core/str.h"

constexpr int16_t kErrGeneral = 2;    // error or assertion failure
constexpr int16_t kErrExit = 3;       // end the program normally
constexpr int16_t kErrExitNow = 4;    // end the program at once
constexpr int16_t kErrLowMemory = 5;  // raised by the heap manager

struct zException {
    int16_t code;
    bool hasFile = false;  // a raising module was given
    std::string file;
    int16_t line = 0;
};

// Writes the "Exception thrown from file" line of a caught error; handlers
// write it once the objects of the unwound frames are destroyed.
void WriteThrowLine(const zException& e);

class zErrorContext;

// Saves and restores the handler state around one handler: the nesting
// count, the last caught code of the enclosing handler and the head of the
// error-context chain as it was when the handler was entered.
class zTryFrame {
public:
    zTryFrame();
    ~zTryFrame();
    zTryFrame(const zTryFrame&) = delete;
    zTryFrame& operator=(const zTryFrame&) = delete;
    void Pop();
    bool Popped() const { return mPopped != 0; }

private:
    zErrorContext* mContextHead;  // the chain head when the handler was entered
    int16_t mSavedLastCaught;
    unsigned char mPopped;
};

// Global handler state.
int16_t HandlerCount();
int16_t LastCaughtCode();
void SetLastCaughtCode(int16_t code);
bool ErrorInProgress();

// Runs body inside a handler. When an error arrives, the try frame and the
// cleanup frame are popped first (so an error raised while handling goes to
// the enclosing handler), then onError(code) runs. Returns the caught code,
// 0 when the body ended normally.
template <class Body, class OnError>
int16_t zTry(Body&& body, OnError&& onError) {
    zTryFrame tryFrame;
    zCleanupFrame cleanupFrame;
    SetLastCaughtCode(0);
    int16_t caught = 0;
    try {
        std::forward<Body>(body)();
    } catch (const zException& e) {
        caught = e.code;
        WriteThrowLine(e);
    }
    if (caught != 0) {
        tryFrame.Pop();
        cleanupFrame.Pop();
        SetLastCaughtCode(caught);
        std::forward<OnError>(onError)(caught);
    }
    return caught;
}

// A handler that only swallows the error.
template <class Body>
int16_t zTry(Body&& body) {
    return zTry(std::forward<Body>(body), [](int16_t) {});
}

[[noreturn]] void ThrowCode(int16_t code, const char* file, int16_t line);
[[noreturn]] void ReportError(int16_t code, const char* file, int16_t line, const char* message);
[[noreturn]] void ReportErrorId(int16_t code, const char* file, int16_t line, int16_t stringId);
[[noreturn]] void ReportErrorF(int16_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// formatId is an int: a variadic function's last named parameter must not promote.
[[noreturn]] void ReportErrorFId(int16_t code, int formatId, ...);
[[noreturn]] void InternalInconsistency(int16_t code, const char* file, int16_t line);
[[noreturn]] void AssertFailure(const char* file, int16_t line);
[[noreturn]] void AssertFailureExpr(const char* expression, const char* file, int16_t line);
void SetExceptionMessage(const char* text);
[[noreturn]] void ExitProgram(int16_t status, bool immediate);
bool SetExceptionLogging(bool on);
int16_t ExitProgramCalls();

// A titled scope collecting the messages of the errors raised inside it.
class zErrorContext {
public:
    explicit zErrorContext(int16_t titleId);
    explicit zErrorContext(const zStr& title) : zErrorContext(title.CStr()) {}
    explicit zErrorContext(const char* title);
    ~zErrorContext();
    zErrorContext(const zErrorContext&) = delete;
    zErrorContext& operator=(const zErrorContext&) = delete;

    void SetTitle(const zStr& title) { SetTitle(title.CStr()); }
    void SetTitle(const char* title);
    void AddMessage(const zStr& message) { AddMessage(message.CStr()); }
    void AddMessage(const char* message);
    int16_t MessageCount() const;
    zStr FirstMessage() const { return zStr(mFirst.c_str()); }
    zStr LastMessage() const { return zStr(mLast.c_str()); }
    zStr Title() const { return zStr(mTitle.c_str()); }
    const char* TitleText() const;
    const char* FirstMessageText() const;
    const char* LastMessageText() const;
    zErrorContext* Enclosing() const;

    static zErrorContext* Head();

private:
    std::string mTitle;
    zErrorContext* mEnclosing;
    int16_t mCount;
    std::string mFirst;
    std::string mLast;
};

void ShowErrorContext();
void ShowContextBox(zErrorContext* context);

// The message box of the error context and of the severe-error report. The
// gui layer registers its Alert; until then a plain OK message box is shown.
using zAlertHandler = bool (*)(const char* message, int16_t seconds);
zAlertHandler SetAlertHandler(zAlertHandler handler);
bool CallAlert(const char* message, int16_t seconds);

class zExceptionLogGuard : public zObject {
public:
    explicit zExceptionLogGuard(bool on);
    ~zExceptionLogGuard() override;

private:
    unsigned char mSaved;
};
