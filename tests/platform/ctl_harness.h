// A parent window for control tests: it logs the notices and owner-draw
// requests its controls send.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace ctltest {

// Records what controls tell their parent, so a test can act on a control and then check the
// notices in order. CtlTest's SetUp creates a window whose procedure, ParentProc, appends a Notice
// to the shared Log for each WM_COMMAND, WM_DRAWITEM and WM_MEASUREITEM it gets. OnCommand and
// MeasureHeight are shared settings through which a test changes how that parent responds. SetUp
// resets them and the log before it creates the parent, so one test's settings don't reach the
// next.
struct Notice {
    UINT msg;
    int16_t id;
    WORD code;  // WM_COMMAND: the notification; WM_DRAWITEM: the item action
    HWND ctl;
    UINT itemID = 0;
    UINT itemState = 0;
};

inline std::vector<Notice>& Log() {
    // A local static of an inline function is one object for the whole program, so all users of
    // this header see the same log.
    static std::vector<Notice> log;
    return log;
}
// Runs inside the parent's WM_COMMAND, before it is logged... after, in fact.
inline std::function<void(HWND parent, int16_t id, WORD code, HWND ctl)>& OnCommand() {
    static std::function<void(HWND, int16_t, WORD, HWND)> f;
    return f;
}
inline UINT& MeasureHeight() {
    static UINT h = 0;
    return h;
}

inline LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_COMMAND: {
        // lParam packs two 16-bit values: the control's handle in the low word, the notification
        // code in the high word.
        HWND ctl = MakeHandle<HWND>(LOWORD(uint32_t(lp)));
        Log().push_back({m, int16_t(wp), HIWORD(uint32_t(lp)), ctl});
        if (OnCommand()) OnCommand()(h, int16_t(wp), HIWORD(uint32_t(lp)), ctl);
        return 0;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        Log().push_back({m, int16_t(di->CtlID), WORD(di->itemAction), di->hwndItem, di->itemID, di->itemState});
        FillRect(di->hDC, &di->rcItem, reinterpret_cast<HBRUSH>(GetStockObject(
                                           (di->itemState & ODS_SELECTED) ? BLACK_BRUSH : GRAY_BRUSH)));
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        // MEASUREITEMSTRUCT names no window, so ctl is null, and itemState carries the control
        // type instead of a state.
        Log().push_back({m, int16_t(mi->CtlID), 0, nullptr, mi->itemID, mi->CtlType});
        // Zero leaves the height that the control filled in before asking.
        if (MeasureHeight()) mi->itemHeight = MeasureHeight();
        return TRUE;
    }
    default: return DefWindowProc(h, m, wp, lp);
    }
}

class CtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ptest::UseTestClock(1000);
        ASSERT_TRUE(RegisterControlClasses());
        // The window class outlives the fixture, so it is registered once per process.
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc;
            wc.lpfnWndProc = ParentProc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "CtlParent";
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
        Log().clear();
        OnCommand() = nullptr;
        MeasureHeight() = 0;
        parent_ = CreateWindow("CtlParent", "Controls", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 40, 40, 560, 420,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        // The hook may hold references to locals of the test body, which are gone by now, so it is
        // dropped before DestroyWindow can cause more notices.
        OnCommand() = nullptr;
        if (IsWindow(parent_)) DestroyWindow(parent_);
        ptest::RunUntilIdle();
    }
    HWND Make(const char* cls, const char* text, DWORD style, int16_t x, int16_t y, int16_t w, int16_t h, int16_t id) {
        // For a child window the menu argument carries the control id.
        HWND c = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                              MakeHandle<HMENU>(uintptr_t(id)), nullptr, nullptr);
        EXPECT_NE(c, nullptr) << cls;
        return c;
    }
    // The WM_COMMAND codes logged for one control id.
    std::vector<WORD> Codes(int16_t id) const {
        std::vector<WORD> out;
        for (const Notice& n : Log())
            if (n.msg == WM_COMMAND && n.id == id) out.push_back(n.code);
        return out;
    }
    HWND parent_ = nullptr;
};

}  // namespace ctltest
