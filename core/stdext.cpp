/*
 * Supplies shared services to the framework: character codes, string-table texts, start-up and
 * shutdown steps, the message pump, cursors and timed waits. Steps link themselves into a global
 * list; RunAutoInit and RunAutoFini take a sorted snapshot of it and hand one step at a time to
 * RunStep, which logs it and turns a failure into a false result that ends the run. Waits compare
 * tick counts and rest in PassTime, and WaitPumping also calls the pump between rests. Several
 * text helpers return pointers into static buffers that later calls overwrite. State lives in
 * plain globals without locks, so the code expects a single thread.
 */
#include "core/stdext.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/timepack.h"
#include "platform/kernel.h"
#include "platform/kfile.h"
#include "platform/user.h"

namespace {

zNamedDiagChannel gStdChannel("Std");

// --- four-character codes

constexpr int kCodeTextRing = 4;

// --- start-up steps

zAutoInit* gFirstItem = nullptr;
// Tail of the doubly linked list of steps. The list does not own its items, so a registered item
// must outlive it.
zAutoInit* gLastItem = nullptr;
int16_t gItemCount = 0;
zAliasManagerQuery gAliasQuery = nullptr;

// --- message pump

bool gYield = true;
// False until the first pump has run, so that gNextPump, still 0 then, cannot hold the first call
// back.
bool gPumped = false;
DWORD gNextPump = 0;

constexpr int kPumpAttempts = 10;
constexpr int32_t kPumpGap = 500;

char* ExeDirBuffer() {
    static char dir[256];
    return dir;
}

// Cuts the program's path after its last backslash: "C:\APP\PROG.EXE" is stored as "C:\APP\". A
// path without a backslash stores an empty text, which makes ExeDir try again on its next call.
void StoreExeDir() {
    char* dir = ExeDirBuffer();
    char path[256] = {};
    DWORD n = GetModuleFileName(GetProgramInstance(), path, int16_t(sizeof path));
    // A result that fills the buffer is clamped first, since n is the index of the terminator.
    if (n >= sizeof path) n = sizeof path - 1;
    path[n] = '\0';
    char* slash = std::strrchr(path, '\\');
    if (slash != nullptr) slash[1] = '\0';
    else path[0] = '\0';
    std::snprintf(dir, 256, "%s", path);
}

class ExeDirStep : public zAutoInit {
public:
    void Init() override { StoreExeDir(); }
    void Fini() override {}
    const char* Name() const override { return "Exe Dir"; }
    int16_t Priority() const override { return 103; }
};

ExeDirStep gExeDirStep;
// Registration happens as a side effect of initialising this constant. It must stand below
// gExeDirStep, because objects in one source file are constructed in order of definition.
[[maybe_unused]] const bool kExeDirRegistered = (gExeDirStep.Register(), true);

// The top bit tells that the key is down now; the other bits are masked off.
bool KeyDown(int vk) { return (uint16_t(GetAsyncKeyState(vk)) & 0x8000u) != 0; }

// Lets ms milliseconds of tick time pass without spinning: under the test
// clock the clock is moved on, otherwise the process sleeps.
void PassTime(int32_t ms) {
    if (ms <= 0) return;
    if (kernel_detail::TestClockOn()) {
        kernel_detail::AdvanceTestClock(DWORD(ms));
        return;
    }
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    // The remainder under a second becomes nanoseconds: 1500 ms is 1 s and 500,000,000 ns.
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

// One step's Init or Fini with its lines around it.
bool RunStep(zAutoInit* item, bool init) {
    const char* kind = init ? "AutoInit" : "AutoFini";
    std::ostream& d = Diag();
    d << "---------- Start " << kind << ": " << item->Name() << std::endl;
    d.flush();
    zStopwatch watch(zStopwatch::kNoElapsed);
    bool ok = true;
    zTry(
        [&] {
            zDiagIndent indent;
            if (init) {
                item->Init();
                // Set after Init has returned, so a step whose Init fails stays unmarked and
                // RunAutoFini passes it over.
                item->SetInitialised(true);
            } else {
                item->Fini();
            }
        },
        [&](int16_t) {
            ok = false;
            d << "***** FAILURE *****: " << kind << " <" << item->Name() << "> failed\n";
        });
    const zStr elapsed = watch.ElapsedText();
    d << "---------- End " << kind << ": " << item->Name() << "(Elapsed time: " << elapsed.CStr() << ")\n\n";
    return ok;
}

}  // namespace

// ---------------------------------------------------------------- codes

zFourCharCode::zFourCharCode(char a, char b, char c, char d)
    : mValue((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
             uint32_t(uint8_t(d))) {}

// Swaps the bytes back into this class's order: 0x44434241 becomes 0x41424344, the code "ABCD".
zFourCharCode::zFourCharCode(Reversed r) : mValue(__builtin_bswap32(r.value)) {}

// A short text leaves the low bytes zero: "AB" gives 0x41420000. The loop stops at the NUL and so
// reads nothing behind it; a null pointer gives 0.
uint32_t zFourCharCode::Pack(const char* text) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = text != nullptr ? uint8_t(text[i]) : 0;
        if (c == 0) break;
        v |= uint32_t(c) << (24 - 8 * i);
    }
    return v;
}

// The text needs at least four characters, and those after the fourth are ignored. A code packed
// from "AB" is therefore not equal to "AB".
bool zFourCharCode::Equals(const char* text) const {
    if (text == nullptr) return false;
    int i = 0;
    for (; i < 4 && text[i] != '\0'; ++i)
        if (uint8_t(mValue >> (24 - 8 * i)) != uint8_t(text[i])) return false;
    return i == 4;
}

// A single character is allowed, as text[1] is then the NUL: "A" gives 0x4100.
uint16_t zTwoCharCode::Pack(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    return uint16_t((uint16_t(uint8_t(text[0])) << 8) | uint8_t(text[1]));
}

bool zTwoCharCode::Equals(const char* text) const {
    if (text == nullptr) return false;
    int i = 0;
    for (; i < 2 && text[i] != '\0'; ++i)
        if (uint8_t(mValue >> (8 - 8 * i)) != uint8_t(text[i])) return false;
    return i == 2;
}

// Differs from the 3.1 platform because one static buffer broke two calls
// in one expression: a small ring of buffers is used.
const char* FourCharCodeText(zFourCharCode code) {
    // Four results can be in use at once; the fifth call overwrites the first.
    static char ring[kCodeTextRing][5];
    static int next = 0;
    char* buf = ring[next];
    next = (next + 1) % kCodeTextRing;
    const uint32_t v = code.Value();
    for (int i = 0; i < 4; ++i) buf[i] = char(uint8_t(v >> (24 - 8 * i)));
    buf[4] = '\0';
    return buf;
}

// Tests ASCII ranges directly, so accented letters are not letters, whatever the locale.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsLetter(c) || IsDigit(c); }

// ---------------------------------------------------------------- strings

int16_t LoadResString(int16_t id, char* buf, int16_t size) {
    if (buf == nullptr || size <= 0) return 0;
    int16_t n = LoadString(GetProgramInstance(), UINT(uint16_t(id)), buf, size);
    if (n < 0) n = 0;
    // Keeps n inside the buffer for the terminator below; a failed load leaves an empty text.
    if (n > size - 1) n = int16_t(size - 1);
    buf[n] = '\0';
    return n;
}

const char* GetResString(int16_t id) {
    static char ring[8][256];
    static int next = 0;
    char* buf = ring[next];
    next = (next + 1) % 8;
    LoadResString(id, buf, 256);
    return buf;
}

std::ostream& PutResString(std::ostream& out, int16_t id) { return out << GetResString(id); }

// ---------------------------------------------------------------- steps

zAutoInit::zAutoInit() : mInitialised(0), mPrevious(nullptr), mNext(nullptr) {}

zAutoInit::~zAutoInit() = default;

// Appends at the tail. An item may be registered once: linking the tail a second time would make
// it its own predecessor and the backward walk would not end normally.
void zAutoInit::Register() {
    mPrevious = gLastItem;
    mNext = nullptr;
    if (gLastItem != nullptr) gLastItem->mNext = this;
    else gFirstItem = this;
    gLastItem = this;
    ++gItemCount;
}

zAutoInit* zAutoInit::First() { return gFirstItem; }
zAutoInit* zAutoInit::Last() { return gLastItem; }
int16_t zAutoInit::Count() { return gItemCount; }

void AutoInitResetForTest() {
    gFirstItem = nullptr;
    gLastItem = nullptr;
    gItemCount = 0;
}

// Walks the list from the tail and sorts a copy, so later registrations do not disturb a running
// iteration. The count must stay below kMaxItems, which allows 49 items. The checks inside and
// after the loop make sure that the links and gItemCount agree.
zAutoInitIter::zAutoInitIter(bool forward) : mForward(forward ? 1 : 0), mRecords(), mCount(0), mIndex(0) {
    if (gItemCount >= kMaxItems) AssertFailure("stdext", 908);
    for (zAutoInit* item = gLastItem; item != nullptr; item = item->PreviousItem()) {
        if (mCount >= gItemCount) AssertFailure("stdext", 915);
        mRecords[mCount].item = item;
        mRecords[mCount].priority = item->Priority();
        ++mCount;
    }
    if (mCount < gItemCount) AssertFailure("stdext", 923);
    std::stable_sort(mRecords, mRecords + mCount,
                     [](const Record& a, const Record& b) { return a.priority < b.priority; });
    // Sorting puts equal priorities side by side, so comparing neighbours finds any duplicate.
    // Priorities must be unique, or the order of steps would depend on the order of registration.
    for (int16_t i = 1; i < mCount; ++i)
        if (mRecords[i].priority == mRecords[i - 1].priority) AssertFailure("stdext", 933);
    // With no items the backward index starts at -1 and Next returns false at once.
    mIndex = mForward ? 0 : int16_t(mCount - 1);
}

bool zAutoInitIter::Next(zAutoInit*& item) {
    if (mForward ? mIndex < mCount : mIndex >= 0) {
        item = mRecords[mIndex].item;
        mIndex = int16_t(mForward ? mIndex + 1 : mIndex - 1);
        return true;
    }
    item = nullptr;
    return false;
}

void SetAliasManagerQuery(zAliasManagerQuery query) { gAliasQuery = query; }

bool RunAutoInit(uint8_t& status, zAutoInitCallback callback) {
    zAutoInitIter iter(true);
    bool ok = true;
    bool callbackRan = false;
    status = 0;
    WaitCursor();
    zAutoInit* item = nullptr;
    while (ok && iter.Next(item)) {
        ok = RunStep(item, true);
        // The query is asked again after each step until it first says yes; the callback then
        // runs, once. It can turn success into failure but does not undo a step's failure.
        if (!callbackRan && callback != nullptr && gAliasQuery != nullptr && gAliasQuery()) {
            callbackRan = true;
            if (!callback(status)) ok = false;
        }
    }
    ArrowCursor();
    Diag() << (ok ? "\nAll Auto-Inits succeeded\n" : "\nAuto-Init failure.\n");
    return ok;
}

bool RunAutoFini() {
    zAutoInitIter iter(false);
    bool ok = true;
    WaitCursor();
    zAutoInit* item = nullptr;
    while (ok && iter.Next(item)) {
        // Steps run in descending priority, and those without a completed Init are skipped. If
        // priorities 10 and 103 succeeded and 200 failed, Fini runs for 103 and then 10.
        if (item->Initialised()) ok = RunStep(item, false);
    }
    ArrowCursor();
    Diag() << (ok ? "\nAll Auto-Finis succeeded\n" : "\nAuto-Fini failure.\n");
    return ok;
}

// ---------------------------------------------------------------- directory

const char* ExeDir() {
    // Known from the first query on: the parameter file is sought here
    // before the "Exe Dir" step has run.
    if (ExeDirBuffer()[0] == '\0') StoreExeDir();
    return ExeDirBuffer();
}

const char* AliasIdText(int16_t) {
    static char text[256];
    text[0] = '\0';
    return text;
}

// ---------------------------------------------------------------- pump

// Differs from the 3.1 platform because swallowing the quit message left the
// program polling with no window: a removed WM_QUIT is posted again and the
// pump stops.
bool PumpMessages() {
    if (!gYield) return false;
    const DWORD now = GetCurrentTime();
    // A mark of 1500 still refuses a call at tick 1500 and lets one at 1501 through.
    if (gPumped && TickDiff(now, gNextPump) <= 0) return false;
    for (int i = 0; i < kPumpAttempts; ++i) {
        MSG msg;
        // An empty queue stays empty for the remaining attempts; each empty
        // poll would only yield again.
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) break;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int16_t(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    gPumped = true;
    // The gap is counted from the end of the dispatching, so slow handlers do not use it up.
    gNextPump = GetCurrentTime() + DWORD(kPumpGap);
    return true;
}

bool YieldMessages() { return PumpMessages(); }

void EnableYield(bool on) { gYield = on; }

// ---------------------------------------------------------------- cursors

HCURSOR SetCursorTo(HCURSOR cursor) { return SetCursor(cursor); }

HCURSOR SetStdCursor(int16_t kind) {
    const char* name = kind == 2 ? IDC_WAIT : kind == 3 ? IDC_IBEAM : IDC_ARROW;
    // A null instance selects the system's own cursors.
    return SetCursor(LoadCursor(nullptr, name));
}

HCURSOR WaitCursor() { return SetStdCursor(2); }
HCURSOR ArrowCursor() { return SetStdCursor(1); }

zWaitCursor::zWaitCursor() : mPrevious(WaitCursor()) {}

// Restores whatever cursor the constructor replaced, so nested objects unwind correctly when
// destroyed in reverse order.
zWaitCursor::~zWaitCursor() { SetCursor(mPrevious); }

// ---------------------------------------------------------------- beeps, delays

void BeepTimes(int16_t n) {
    for (int16_t i = 0; i < n; ++i) {
        // Pauses lie between beeps: three beeps take two pauses, 200 ms.
        if (i > 0) DelayMs(100);
        MessageBeep(UINT(-1));
    }
}

void DelayMs(int32_t ms) {
    const DWORD start = GetCurrentTime();
    for (;;) {
        const int32_t passed = TickDiff(GetCurrentTime(), start);
        // A negative difference means the tick count no longer lies after the start; the wait ends
        // then instead of running on.
        if (passed >= ms || passed < 0) return;
        PassTime(ms - passed);
    }
}

void WaitPumping(int32_t ms) {
    const DWORD start = GetCurrentTime();
    for (;;) {
        YieldMessages();
        const int32_t passed = TickDiff(GetCurrentTime(), start);
        if (passed >= ms || passed < 0) return;
        // Rests of at most 10 ms keep returning to the pump, which applies its own gap.
        PassTime(std::min<int32_t>(ms - passed, 10));
    }
}

// ---------------------------------------------------------------- keys

bool CtrlKeyDown() { return KeyDown(VK_CONTROL); }
bool ShiftKeyDown() { return KeyDown(VK_SHIFT); }
bool AltKeyDown() { return KeyDown(VK_MENU); }
bool LeftButtonDown() { return KeyDown(VK_LBUTTON); }
bool RightButtonDown() { return KeyDown(VK_RBUTTON); }
bool NoKeyDown() { return false; }
