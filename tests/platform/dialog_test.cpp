// The dialog manager over in-memory templates and small test controls.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

// A push button: BS_DEFPUSHBUTTON (1) in the style makes it the default one.
LRESULT TestButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Reports a click as a real button does: the id in wParam, the handle in the low word of
    // lParam and notification code 0 in the high word.
    auto click = [&] { SendMessage(GetParent(h), WM_COMMAND, WPARAM(GetDlgCtrlID(h)), LPARAM(MAKELONG(uint16_t(HandleValue(h)), 0))); };
    switch (msg) {
    // The low four bits of the style hold the button kind. The dialog manager uses this answer to
    // tell push buttons from other controls and to find the default one.
    case WM_GETDLGCODE: return (GetWindowLong(h, GWL_STYLE) & 0xF) == 1 ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
    case BM_SETSTYLE:
        // Replaces only the four kind bits and keeps the WS_ bits above them, so visibility and
        // tab stops survive a change of the default look.
        SetWindowLong(h, GWL_STYLE, LONG((DWORD(GetWindowLong(h, GWL_STYLE)) & ~0xFu) | DWORD(wp)));
        return 0;
    case WM_LBUTTONUP: click(); return 0;
    case WM_KEYUP:
        if (wp == WPARAM(VK_SPACE)) click();
        return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

// Counts Space releases that reach a test radio button; SetUp sets it back to zero.
int radioClicks = 0;
LRESULT TestRadioProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETDLGCODE) return DLGC_RADIOBUTTON | DLGC_BUTTON;
    if (msg == WM_KEYUP && wp == WPARAM(VK_SPACE)) ++radioClicks;
    return DefWindowProc(h, msg, wp, lp);
}

LRESULT TestEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Claims characters and arrow keys for the control. Tab and Enter are not claimed, so they
    // still work the dialog while the focus is here.
    if (msg == WM_GETDLGCODE) return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    return DefWindowProc(h, msg, wp, lp);
}

LRESULT PlainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

// Runs again before each test. The result is ignored, so a name that is already registered does no
// harm here.
void Register(const char* name, WNDPROC proc) {
    WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Register("TBUTTON", TestButtonProc);
        Register("TRADIO", TestRadioProc);
        Register("TEDIT", TestEditProc);
        Register("TOWNER", PlainProc);
        commands.clear();
        radioClicks = 0;
    }
    // Positions and sizes are in dialog units. Only y varies, so the items form one column, each
    // 50 by 12 units.
    static DialogItemTemplate Item(const char* cls, const char* text, int16_t id, DWORD style, int16_t y) {
        DialogItemTemplate it;
        it.className = cls;
        it.text = text;
        it.id = id;
        it.style = WS_VISIBLE | style;
        it.x = 10;
        it.y = y;
        it.cx = 50;
        it.cy = 12;
        return it;
    }
    // Edit 10, a label, OK (1), Cancel (2), and button 3.
    static DialogTemplate Form(bool threeIsDefault = false) {
        DialogTemplate t;
        t.cx = 200;
        t.cy = 120;
        t.caption = "Form";
        t.pointSize = 8;
        t.face = "Helv";
        // The label below has no WS_TABSTOP, so Tab passes over it. The next WS_GROUP is on OK,
        // which puts the three buttons in one group.
        t.items.push_back(Item("TEDIT", "", 10, WS_TABSTOP | WS_GROUP, 5));
        t.items.push_back(Item("TOWNER", "&Name", 11, 0, 20));
        // Exactly one of OK and button 3 gets the default style, depending on threeIsDefault.
        t.items.push_back(Item("TBUTTON", "OK", IDOK, WS_TABSTOP | WS_GROUP | (threeIsDefault ? 0 : 1), 35));
        t.items.push_back(Item("TBUTTON", "Cancel", IDCANCEL, WS_TABSTOP, 50));
        t.items.push_back(Item("TBUTTON", "&Three", 3, WS_TABSTOP | (threeIsDefault ? 1 : 0), 65));
        return t;
    }
    // Runs each step once the dialog is idle; a step gets the dialog.
    static void Steps(std::vector<std::function<void(HWND)>> steps) { ptest::OnModalIdleSteps(std::move(steps)); }
    // Static because the dialog procedure is a plain callback without access to the fixture
    // object; SetUp empties it.
    static std::vector<int> commands;
    // Ends the dialog on the first WM_COMMAND and uses the control id as the result, so the return
    // value of a modal call tells which button was pressed. Returning TRUE for WM_INITDIALOG
    // leaves the initial focus to the dialog manager.
    static BOOL EndOnCommand(HWND h, UINT msg, WPARAM wp, LPARAM) {
        if (msg == WM_COMMAND) {
            commands.push_back(int(wp));
            EndDialog(h, int16_t(wp));
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    }
};
std::vector<int> DialogTest::commands;

TEST_F(DialogTest, TabAndShiftTabFollowTheTabStopsAndWrap) {
    DialogTemplate t = Form();
    std::vector<int> seen;
    auto focusId = [&](HWND) { seen.push_back(GetDlgCtrlID(GetFocus())); };
    // Each step records the focus before pressing a key, so the effect of a key shows up in the
    // following step.
    Steps({[&](HWND d) { focusId(d); ptest::PressKey(VK_TAB); },
           [&](HWND d) { focusId(d); ptest::PressKey(VK_TAB); },
           [&](HWND d) { focusId(d); ptest::PressKey(VK_TAB); },
           [&](HWND d) { focusId(d); ptest::PressKey(VK_TAB); },
           [&](HWND d) { focusId(d); ptest::PressKey(VK_TAB, true); },
           [&](HWND d) { focusId(d); ptest::PressKey(VK_ESCAPE); }});
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0), IDCANCEL);
    // Tab visits 10, 1, 2 and 3 and wraps to 10, then Shift+Tab wraps back to 3. The label, 11,
    // never appears.
    EXPECT_EQ(seen, (std::vector<int>{10, 1, 2, 3, 10, 3}));
}

TEST_F(DialogTest, EnterGoesToTheDefaultButtonOrTheFocusedPushButton) {
    // With no Tab the focus is in the edit field and Enter goes to the default button, OK or 3.
    // Two Tabs move through OK to Cancel, and Enter then presses Cancel although OK is the
    // template's default.
    struct Case {
        bool threeIsDefault;
        int tabs;
        int expected;
    } cases[] = {{false, 0, IDOK}, {true, 0, 3}, {false, 2, IDCANCEL}};
    for (const Case& c : cases) {
        DialogTemplate t = Form(c.threeIsDefault);
        commands.clear();
        Steps({[&](HWND) {
            for (int i = 0; i < c.tabs; ++i) ptest::PressKey(VK_TAB);
            ptest::PressKey(VK_RETURN);
        }});
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0), c.expected);
        ptest::ClearModalIdle();
    }
}

TEST_F(DialogTest, DefaultIdMessagesAndTheDefaultLookFollowTheFocus) {
    DialogTemplate t = Form();
    LRESULT def = 0, afterSet = 0;
    DWORD okStyle = 0, cancelStyle = 0;
    Steps({[&](HWND d) {
               def = SendMessage(d, DM_GETDEFID, 0, 0);
               SendMessage(d, DM_SETDEFID, 3, 0);
               afterSet = SendMessage(d, DM_GETDEFID, 0, 0);
               ptest::PressKey(VK_TAB);
               ptest::PressKey(VK_TAB);
           },
           [&](HWND d) {
               // Read in a second step, because the two Tab presses are handled only after the
               // first step has returned.
               okStyle = DWORD(GetWindowLong(GetDlgItem(d, IDOK), GWL_STYLE)) & 0xF;
               cancelStyle = DWORD(GetWindowLong(GetDlgItem(d, IDCANCEL), GWL_STYLE)) & 0xF;
               EndDialog(d, 0);
           }});
    DialogBoxIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0);
    // The reply holds the id in the low word and DC_HASDEFID in the high word, which tells a real
    // id from no default at all.
    EXPECT_EQ(def, LRESULT(MAKELONG(IDOK, DC_HASDEFID)));
    EXPECT_EQ(afterSet, LRESULT(MAKELONG(3, DC_HASDEFID)));
    EXPECT_EQ(okStyle, 0u);      // lost the default look
    EXPECT_EQ(cancelStyle, 1u);  // the focused push button shows it
}

TEST_F(DialogTest, EndDialogCodesAndFailures) {
    DialogTemplate t = Form();
    // Results are signed 16-bit values and come back unchanged. -1 is not among them, since it
    // also reports a dialog that could not be created.
    for (int16_t code : {int16_t(0), int16_t(7), int16_t(-5), int16_t(32000)}) {
        Steps({[code](HWND d) { EndDialog(d, code); }});
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0), code);
    }
    // A template that can't be found, by name or by number, gives -1 from a modal call and a null
    // handle from a modeless one.
    EXPECT_EQ(DialogBox(nullptr, "NoSuchDialog", nullptr, EndOnCommand), -1);
    EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(31999), nullptr, EndOnCommand), -1);
    EXPECT_EQ(CreateDialog(nullptr, "NoSuchDialog", nullptr, EndOnCommand), nullptr);
    DialogTemplate bad = Form();
    // One item of an unknown class makes the whole dialog fail, and the check below shows that no
    // half-built dialog window stays behind.
    bad.items.push_back(Item("NOSUCHCLASS", "", 99, 0, 80));
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &bad, nullptr, EndOnCommand, 0), -1);
    EXPECT_TRUE(ptest::FindWindows({kDialogClassName}).empty());
}

TEST_F(DialogTest, EscapeAndTheCloseBoxSendCancel) {
    DialogTemplate t = Form();
    Steps({[](HWND d) { SendMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0); }});
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0), IDCANCEL);
    // The close command reaches the procedure as exactly one WM_COMMAND with IDCANCEL.
    EXPECT_EQ(commands, std::vector<int>{IDCANCEL});
}

TEST_F(DialogTest, InitDialogGetsTheParamAndFirstTabStop) {
    DialogTemplate t = Form();
    // Static because a lambda can convert to DLGPROC only if it captures nothing; locals of static
    // duration can be used without a capture.
    static LPARAM gotParam;
    static int gotFirst, focusAfter;
    DLGPROC proc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> BOOL {
        if (msg == WM_INITDIALOG) {
            gotParam = lp;
            // wParam names the control that would get the focus by default, here the first tab
            // stop, edit 10.
            gotFirst = GetDlgCtrlID(MakeHandle<HWND>(wp));
            SetFocus(GetDlgItem(h, IDCANCEL));
            return FALSE;  // the focus is set here
        }
        return FALSE;
    };
    Steps({[](HWND d) {
        focusAfter = GetDlgCtrlID(GetFocus());
        EndDialog(d, 4);
    }});
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, MakeProcInstance(proc, nullptr), 1234), 4);
    EXPECT_EQ(gotParam, 1234);
    EXPECT_EQ(gotFirst, 10);
    EXPECT_EQ(focusAfter, IDCANCEL);  // the procedure's choice stays
}

TEST_F(DialogTest, NestedModalDialogsDisableTheirOwners) {
    HWND owner = CreateWindow("TOWNER", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    static HWND outer;
    static bool ownerEnabledInInner = true, outerEnabledInInner = true;
    static int16_t innerResult = 0;
    DLGPROC outerProc = [](HWND h, UINT msg, WPARAM wp, LPARAM) -> BOOL {
        if (msg == WM_INITDIALOG) {
            outer = h;
            return TRUE;
        }
        if (msg == WM_COMMAND && wp == 3) {
            DialogTemplate inner = Form();
            // Runs the inner dialog's modal loop inside the outer dialog's handling of WM_COMMAND,
            // with the outer dialog as owner.
            innerResult = DialogBoxIndirectParam(nullptr, &inner, h, EndOnCommand, 0);
            // Adding 100 shows that the inner result travelled through the outer dialog: 100 + 7 =
            // 107.
            EndDialog(h, int16_t(100 + innerResult));
            return TRUE;
        }
        return FALSE;
    };
    DialogTemplate t = Form();
    // The first step runs in the outer dialog and posts the command that opens the inner one. The
    // second runs when the inner loop is idle, so it receives the inner window.
    Steps({[](HWND d) { PostMessage(d, WM_COMMAND, 3, 0); },
           [owner](HWND inner) {
               EXPECT_NE(inner, outer);
               ownerEnabledInInner = IsWindowEnabled(owner);
               outerEnabledInInner = IsWindowEnabled(outer);
               EndDialog(inner, 7);
           }});
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, owner, outerProc, 0), 107);
    EXPECT_FALSE(ownerEnabledInInner);
    EXPECT_FALSE(outerEnabledInInner);
    // Both dialogs have ended, so the owner must take input again and be the active window.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(ptest::FindWindows({kDialogClassName}).empty());
}

TEST_F(DialogTest, AnErrorUnwindingOutOfTheLoopRestoresTheOwner) {
    HWND owner = CreateWindow("TOWNER", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    DLGPROC proc = [](HWND, UINT msg, WPARAM wp, LPARAM) -> BOOL {
        // Thrown from within the procedure, so it passes through the modal loop, which has to
        // enable the owner and remove the dialog on the way out.
        if (msg == WM_COMMAND && wp == 3) throw std::runtime_error("boom");
        return msg == WM_INITDIALOG;
    };
    DialogTemplate t = Form();
    // The mnemonic clicks button 3, whose WM_COMMAND makes the procedure throw.
    Steps({[](HWND) { ptest::PressKey('T', false, false, true); }});  // the "&Three" mnemonic
    EXPECT_THROW(DialogBoxIndirectParam(nullptr, &t, owner, proc, 0), std::runtime_error);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(ptest::FindWindows({kDialogClassName}).empty());
    // The layer still runs dialogs.
    Steps({[](HWND d) { EndDialog(d, 5); }});
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, owner, EndOnCommand, 0), 5);
}

TEST_F(DialogTest, WithNobodyToAnswerTheDialogEndsWithCancel) {
    DialogTemplate t = Form();
    // No steps are set, so nothing could ever end this dialog; the idle loop gives up with
    // IDCANCEL instead of waiting forever.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0), IDCANCEL);
}

TEST_F(DialogTest, ArrowsMoveInsideTheGroupAndClickRadioButtons) {
    DialogTemplate t;
    t.cx = 100;
    t.cy = 100;
    // WS_GROUP on A opens the group and WS_GROUP on OK closes it, so the arrows move among A, B
    // and C only.
    t.items.push_back(Item("TRADIO", "A", 21, WS_TABSTOP | WS_GROUP, 5));
    t.items.push_back(Item("TRADIO", "B", 22, 0, 20));
    t.items.push_back(Item("TRADIO", "C", 23, 0, 35));
    t.items.push_back(Item("TBUTTON", "OK", IDOK, WS_TABSTOP | WS_GROUP | 1, 50));
    std::vector<int> seen;
    Steps({[&](HWND) { ptest::PressKey(VK_DOWN); },
           [&](HWND) { seen.push_back(GetDlgCtrlID(GetFocus())); ptest::PressKey(VK_DOWN); },
           [&](HWND) { seen.push_back(GetDlgCtrlID(GetFocus())); ptest::PressKey(VK_DOWN); },
           [&](HWND) { seen.push_back(GetDlgCtrlID(GetFocus())); ptest::PressKey(VK_UP); },
           [&](HWND d) { seen.push_back(GetDlgCtrlID(GetFocus())); EndDialog(d, 1); }});
    DialogBoxIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0);
    // Down goes from A to 22, then 23, then wraps to 21; Up wraps back to 23. The first step only
    // presses a key, so 21 as the starting focus is not recorded.
    EXPECT_EQ(seen, (std::vector<int>{22, 23, 21, 23}));
    // Each of the four moves also clicks the button it lands on, which arrives as a Space release.
    EXPECT_EQ(radioClicks, 4);
}

TEST_F(DialogTest, ModelessDialogKeysGoThroughIsDialogMessage) {
    DialogTemplate t = Form();
    // A modeless dialog is shown at creation only if its style asks for it.
    t.style |= WS_VISIBLE;
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 10);
    ptest::PressKey(VK_RETURN);
    MSG m;
    // Stands in for an application's message loop. IsDialogMessage returns true for messages it
    // has already processed, and those must not be dispatched again. It is also what turns Enter
    // in the edit field into a press of OK.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(d, &m)) DispatchMessage(&m);
    EXPECT_EQ(commands, std::vector<int>{IDOK});
    EXPECT_FALSE(IsWindowVisible(d));  // EndDialog hides a modeless dialog
    DestroyWindow(d);
}

TEST_F(DialogTest, ItemHelpersAndDialogUnits) {
    DialogTemplate t = Form();
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0);
    ASSERT_NE(d, nullptr);
    // Unsigned text must lie in 0 to 65535 and signed text in -32768 to 32767, so 40000 fails only
    // when read as signed. A leading blank is accepted, a trailing letter or empty text is not,
    // and a failure gives 0. A signed -5 comes back as its 16-bit pattern, 65531.
    struct Case {
        const char* text;
        BOOL isSigned;
        bool ok;
        UINT value;
    } cases[] = {{"12", FALSE, true, 12},   {" -5", TRUE, true, UINT(uint16_t(-5))}, {"-5", FALSE, false, 0},
                 {"70000", FALSE, false, 0}, {"40000", TRUE, false, 0},               {"65535", FALSE, true, 65535},
                 {"12a", FALSE, false, 0},   {"", FALSE, false, 0}};
    for (const Case& c : cases) {
        SetDlgItemText(d, 10, c.text);
        // Starts as TRUE, so a failing conversion has to clear it for the check to pass.
        BOOL ok = TRUE;
        EXPECT_EQ(GetDlgItemInt(d, 10, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok != 0, c.ok) << c.text;
    }
    // -300 is passed as the 16-bit pattern 65236, and the signed flag turns it back into "-300".
    SetDlgItemInt(d, 10, UINT(uint16_t(-300)), TRUE);
    char buf[16];
    GetDlgItemText(d, 10, buf, 16);
    EXPECT_STREQ(buf, "-300");
    // Controls sit where their dialog units say.
    RECT want{10, 35, 60, 47};
    // The rectangle is Form's OK button: x 10, y 35, 50 wide and 12 high.
    MapDialogRect(d, &want);
    RECT got;
    GetWindowRect(GetDlgItem(d, IDOK), &got);
    POINT p{got.left, got.top};
    // GetWindowRect gives screen coordinates, while the mapped rectangle is relative to the
    // dialog's client area.
    ScreenToClient(d, &p);
    EXPECT_EQ(p.x, want.left);
    EXPECT_EQ(p.y, want.top);
    RECT size{0, 0, 50, 12};
    MapDialogRect(d, &size);
    EXPECT_EQ(got.right - got.left, size.right);
    EXPECT_EQ(got.bottom - got.top, size.bottom);
    EXPECT_GT(size.right, 50);  // a unit is a quarter of the font's average width
    DestroyWindow(d);
}

TEST_F(DialogTest, ADestroyedDialogDeletesItsOwnFontNotOneSetLater) {
    // A font set on the dialog belongs to whoever set it (a font cache, a
    // window that keeps it): it outlives the dialog, and the dialog's own
    // template font goes with it.
    DialogTemplate t = Form();
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0);
    ASSERT_NE(d, nullptr);
    const HFONT own = reinterpret_cast<HFONT>(SendMessage(d, WM_GETFONT, 0, 0));
    ASSERT_NE(own, nullptr);
    LOGFONT lf{};
    lf.lfHeight = 15;
    HFONT kept = CreateFontIndirect(&lf);
    SendMessage(d, WM_SETFONT, WPARAM(kept), 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(d, WM_GETFONT, 0, 0)), kept);
    DestroyWindow(d);
    HDC dc = GetDC(nullptr);
    // SelectObject returns null for a handle that is no longer an object, so it serves as a test
    // of whether each font still exists.
    const HFONT old = SelectObject(dc, kept);
    EXPECT_NE(old, nullptr) << "the font set later is still a font";
    // Puts the old font back, so that kept is not selected in a DC when it is deleted.
    SelectObject(dc, old);
    EXPECT_EQ(SelectObject(dc, own), nullptr) << "the template font was deleted";
    ReleaseDC(nullptr, dc);
    DeleteObject(kept);
}

}  // namespace

namespace {

// Behaves like the 3.1 platform: "System" in a template is the one system
// font, whatever the size asked, so such a dialog's units are the system's.
TEST_F(DialogTest, ATemplatesSystemFontIsTheStockSystemFont) {
    struct Case {
        const char* face;
        int16_t points;
        bool stock;
    };
    // The face is matched without regard to case, and the sizes 8 and 10 both give the same stock
    // font.
    const Case cases[] = {{"System", 8, true}, {"system", 10, true}, {"Helv", 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        DialogTemplate t = Form();
        t.face = c.face;
        t.pointSize = c.points;
        RECT units{};
        HFONT font = nullptr;
        Steps({[&](HWND d) {
            // A rectangle of 4 by 8 units is exactly one base unit each way, so it maps to the
            // base width and height in pixels, such as 8 by 16.
            units = RECT{0, 0, 4, 8};
            MapDialogRect(d, &units);
            font = reinterpret_cast<HFONT>(SendMessage(d, WM_GETFONT, 0, 0));
            EndDialog(d, IDOK);
        }});
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, EndOnCommand, 0), IDOK);
        const DWORD base = GetDialogBaseUnits();
        if (c.stock) {
            // Only the handle's value is compared; by now the dialog that used the font is gone.
            EXPECT_EQ(font, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
            EXPECT_EQ(units.right, LOWORD(base));
            EXPECT_EQ(units.bottom, HIWORD(base));
        } else {
            EXPECT_NE(font, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        }
    }
}

}  // namespace
