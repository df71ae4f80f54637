/*
 * The program's MDI main frame: it restores its place from the profile, opens the catalogue,
 * answers the menu and hosts the diagnostic window. The constructor sets only attributes, since no
 * window exists yet; what needs a handle waits for SetupWindow, and the place is written back once
 * closing is agreed. Messages and commands reach their handlers through the response table at the
 * end. WMCommand first picks out the ids of the diagnostic channels and leaves the rest to the
 * base class. Menu records, channel numbers and command ids are tied by position, so they must be
 * built and decoded by the same rule.
 */
#include "store/mainfrm.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/console.h"
#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "gui/diagwin.h"
#include "gui/muiwin.h"
#include "platform/dos.h"
#include "platform/help.h"
#include "platform/kernel.h"
#include "platform/menu.h"
#include "platform/owl_app.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "store/browser.h"
#include "store/catalog.h"
#include "store/features.h"
#include "store/helpfile.h"
#include "store/instpath.h"
#include "store/orders.h"

namespace {

constexpr const char* kIniFile = "qv.ini";
constexpr const char* kPlacementSection = "hvb";
constexpr const char* kPlacementKey = "frame";
constexpr int16_t kPlacementSize = 30;
// Counted from 0, so this is the fourth menu of the bar.
constexpr int16_t kWindowMenuPos = 3;
constexpr uint16_t kTestScriptAlias = 2165;

// Menu command ids; the response table adds CM_FIRST to them to reach the handlers.
constexpr uint16_t kCmExit = 101;
constexpr uint16_t kCmAbout = 999;
constexpr uint16_t kCmNew = 1001;
constexpr uint16_t kCmOpen = 1002;
constexpr uint16_t kCmSave = 1005;
constexpr uint16_t kCmSaveAs = 1006;
constexpr uint16_t kCmCopy = 1009;
constexpr uint16_t kCmFind = 3001;
constexpr uint16_t kCmRecentlyUsed = 3002;
constexpr uint16_t kCmRerunAutoScript = 4010;
constexpr uint16_t kCmRunTestScript = 4011;
constexpr uint16_t kCmRunScript = 4012;
constexpr uint16_t kCmShowDiagnostics = 6001;

constexpr int16_t kIdSaveText = 24210;
constexpr int16_t kIdCopyText = 24211;
constexpr int16_t kIdTestScriptQuestion = 24249;

// A word that is a whole number in the range of a 16-bit value.
bool ToShort(const char* word, int16_t& out) {
    // strtol reports overflow only through errno, so an error left from earlier must be cleared or
    // it would reject a good word.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(word, &end, 10);
    // Refuses a word without digits and one with something after them, such as "12x".
    if (end == word || *end != '\0' || errno != 0) return false;
    // A value like 40000 fits a long but not 16 bits, and would turn negative in the cast. out is
    // written only when the word passes.
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) return false;
    out = int16_t(v);
    return true;
}

// Alerts go through the framework's alert hook, where the message dialogs
// register Alert.
constexpr int16_t kCommandAlertSeconds = 30;  // Alert's own default
void ShowAlert(const char* text, int16_t seconds) { CallAlert(text, seconds); }

// Mode 4 asks for read permission.
bool FileReadable(const char* path) { return dos::access(path, 4) == 0; }

}  // namespace

// Looks at the minor version, the second byte of the answer: 3.10 gives 10 and passes, 3.0 gives 0
// and does not. Drag and drop calls are made only when it passes.
bool IsWin31OrLater() { return ((GetVersion() >> 8) & 0xFF) >= 1; }

zMainFrame::zMainFrame(TWindowsObject*, const char* title)
    : TMDIFrame(title, MAKEINTRESOURCE(1000)),
      mSavedShow(SW_RESTORE),
      mRecords{},
      mpDiagWindow(nullptr),
      mDebugMenuAdded(0),
      mVerboseMenu(0) {
    // mSavedShow already holds its default here, so ReadPlacement replaces it only for a maximised
    // frame.
    ReadPlacement();
    // Keeps the frame's own painting off its child windows.
    Attr.Style |= WS_CLIPCHILDREN;
    ChildMenuPos = kWindowMenuPos;
}

zMainFrame::~zMainFrame() { BrowserFrameGone(this); }

// Takes the line that CanClose writes, five numbers for left, top, width, height and state, either
// whole or not at all; any bad word leads to the default place.
void zMainFrame::ReadPlacement() {
    char buf[kPlacementSize];
    GetPrivateProfileString(kPlacementSection, kPlacementKey, "", buf, kPlacementSize, kIniFile);
    // Six slots for five words: a sixth word makes n 6, so a line that is too long is refused, not
    // cut.
    char* words[6];
    int n = 0;
    for (char* p = std::strtok(buf, " "); p != nullptr && n < 6; p = std::strtok(nullptr, " ")) words[n++] = p;
    int16_t v[5];
    bool ok = n == 5;
    for (int i = 0; ok && i < 5; ++i) ok = ToShort(words[i], v[i]);
    if (ok) {
        Attr.X = v[0];
        Attr.Y = v[1];
        Attr.W = v[2];
        Attr.H = v[3];
        // States 0 and 2 both keep SW_RESTORE, so a frame closed as an icon comes back at its
        // normal size.
        if (v[4] == 1) mSavedShow = SW_SHOWMAXIMIZED;
        return;
    }
    RECT desk;
    GetClientRect(GetDesktopWindow(), &desk);
    // At most 640 by 480, centred across, with a third of the spare height above. A 1024 by 768
    // desktop gives X = 384 / 2 = 192 and Y = 288 / 3 = 96.
    int16_t w = int16_t(std::min<int32_t>(desk.right, 640));
    int16_t h = int16_t(std::min<int32_t>(desk.bottom, 480));
    Attr.W = w;
    Attr.H = h;
    Attr.X = int16_t((desk.right - desk.left - w) / 2);
    Attr.Y = int16_t((desk.bottom - desk.top - h) / 3);
}

void zMainFrame::GetWindowClass(WNDCLASS& wc) {
    // The base class fills the whole structure, so the icon has to be set after it.
    TMDIFrame::GetWindowClass(wc);
    TApplication* app = GetApplication();
    wc.hIcon = LoadIcon(app != nullptr ? app->hInstance : nullptr, "CwlIcon");
}

void zMainFrame::SetupWindow() {
    // Goes first, so that the base class has finished its own set-up before menus and child
    // windows are added.
    TMDIFrame::SetupWindow();
    // The file only has to be there and be readable; its content is not looked at. The same holds
    // for the diagnostic window below, which the Ctrl key also opens.
    if (FileReadable("c:\\evilmenu")) AddDebugMenu();
    if (CtrlKeyDown() || FileReadable("c:\\diagwin")) ShowDiagWindow();
    // Taken back in CanClose.
    if (IsWin31OrLater()) DragAcceptFiles(HWindow, TRUE);
}

BOOL zMainFrame::CanClose() {
    // When the base class refuses, nothing is saved and the frame is left as it is.
    if (!TMDIFrame::CanClose()) return FALSE;
    // Both states are read before the window is restored, because ShowWindow changes them.
    bool minimised = IsIconic(HWindow) != 0;
    bool maximised = IsZoomed(HWindow) != 0;
    // The rectangle of an icon or a full-screen window is not the normal place, so the frame is
    // restored before it is measured.
    ShowWindow(HWindow, SW_RESTORE);
    // An icon that was maximised restores to maximised first; the normal place is one step further.
    if (IsZoomed(HWindow)) ShowWindow(HWindow, SW_RESTORE);
    RECT r;
    GetWindowRect(HWindow, &r);
    char text[64];
    // The order ReadPlacement expects, with width and height, not the right and bottom edges: a
    // frame from 192, 96 to 832, 576 gives "192 96 640 480 0". Maximised wins over minimised.
    std::snprintf(text, sizeof text, "%d %d %d %d %d", int(r.left), int(r.top), int(r.right - r.left),
                  int(r.bottom - r.top), maximised ? 1 : (minimised ? 2 : 0));
    WritePrivateProfileString(kPlacementSection, kPlacementKey, text, kIniFile);
    if (IsWin31OrLater()) DragAcceptFiles(HWindow, FALSE);
    return TRUE;
}

// The class library asks the frame to make its own client window as an MDI
// child (the client is a child of an MDI frame too): it is a plain child.
HWND zMainFrame::CreateMDIChild(TWindow* child) {
    // Ordinary children, and null, take the base class's way; only the client window is made here.
    if (child == nullptr || child != ClientWnd) return TMDIFrame::CreateMDIChild(child);
    TApplication* app = GetApplication();
    // For a child window the menu argument carries its id, hence the cast of Attr.Id to a menu
    // handle.
    return CreateWindowEx(child->Attr.ExStyle, child->GetClassName(), "", child->Attr.Style, child->Attr.X,
                          child->Attr.Y, child->Attr.W, child->Attr.H, HWindow,
                          MakeHandle<HMENU>(uintptr_t(uint16_t(child->Attr.Id))), app != nullptr ? app->hInstance : nullptr,
                          child->Attr.Param);
}

// ---------------------------------------------------------------- the catalogue

void zMainFrame::NewDocument() {
    zWaitCursor wait;
    zStr cd = GetCDPath();
    // Built in a second string, because cd itself is still needed to open the catalogue.
    zStr splash(cd);
    splash += "\\splash.hlp";
    // The splash is optional: without a readable file the catalogue opens all the same.
    if (FileReadable(splash.CStr())) WinHelp(HWindow, splash.CStr(), HELP_FORCEFILE, 0);
    // A second New closes the first catalogue before the new one is made.
    MakeOrder();
    CloseCatalogue();
    // The index and the top card come after this, as they belong to the new catalogue. Opening may
    // leave none, so the pointer is tested before the card is shown.
    OpenCatalogue(cd);
    BuildFindIndex();
    if (gpCatalogue != nullptr) gpCatalogue->ShowTopCard();
}

// ---------------------------------------------------------------- diagnostics menu

void zMainFrame::AddDebugMenu() {
    // Adds the menu once only; a second call would append it again.
    if (mDebugMenuAdded) return;
    HMENU bar = GetMenu(HWindow);
    if (bar == nullptr) return;
    HMENU help = nullptr;
    for (int16_t i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
        char name[32];
        GetMenuString(bar, UINT(i), name, int16_t(sizeof name), MF_BYPOSITION);
        // The menu text still holds its "&" mark, so the comparison has to include it.
        if (std::strcmp(name, "&Help") == 0) help = GetSubMenu(bar, i);
    }
    // Leaves before the flag is set, so a later call can try again once there is a Help menu.
    if (help == nullptr) return;
    mDebugMenuAdded = 1;
    HMENU evil = CreatePopupMenu();
    HMENU verbose = BuildVerboseMenu();
    AppendMenu(help, MF_SEPARATOR, 0, nullptr);
    // With MF_POPUP the id argument carries the submenu's handle. The submenu then belongs to the
    // Help menu and is destroyed with it.
    AppendMenu(help, MF_POPUP, uintptr_t(HandleValue(evil)), "Evil");
    AppendMenu(evil, MF_STRING, kCmShowDiagnostics, "Show Diagnostics");
    // Null means that there are no channels, and the entry is left out.
    if (verbose != nullptr) AppendMenu(evil, MF_POPUP, uintptr_t(HandleValue(verbose)), "Verbose Control");
    AppendMenu(evil, MF_SEPARATOR, 0, nullptr);
    AppendMenu(evil, MF_STRING, kCmRunTestScript, "Run &test script");
    AppendMenu(evil, MF_STRING, kCmRunScript, "Run &script...");
    DrawMenuBar(HWindow);
}

// Channels past the last whole block of ids get no items, and a channel
// gets at most one item per id of its block, so ids never collide.
HMENU zMainFrame::BuildVerboseMenu() {
    // Made with the first channel, so null is returned when there is none.
    HMENU popup = nullptr;
    HMENU bar = GetMenu(HWindow);
    int16_t j = 0;
    for (zDiagChannel* c = zDiagChannel::Head(); c != nullptr && j < kVerboseMaxChannels && j < kMenuRecords;
         c = c->Next(), ++j) {
        // Each channel owns a block of ids: channel 2 starts at kVerboseFirstId plus twice
        // kVerboseIdsPerChannel. WMCommand divides by the same number to get the channel back.
        uint16_t base = uint16_t(kVerboseFirstId + kVerboseIdsPerChannel * j);
        int16_t levels = std::min<int16_t>(c->LevelCount(), kVerboseIdsPerChannel);
        const char* name = c->Name();
        if (name == nullptr || *name == '\0') name = "No Name";
        if (popup == nullptr) popup = CreatePopupMenu();
        // Holds the menu bar, not the popup: a search by command goes through submenus as well, so
        // ToggleChannel can reach the item from the bar.
        mRecords[j] = MenuRecord{0, 1, bar, base};
        if (levels > 1) {
            // Levels count from 1 and ids from base: three levels give "name 1" to "name 3" with
            // the ids base to base + 2.
            for (int16_t i = 1; i <= levels; ++i) {
                char text[96];
                std::snprintf(text, sizeof text, "%s %d", name, int(i));
                AppendMenu(popup, MF_STRING | MF_UNCHECKED, uint16_t(base + i - 1), text);
            }
        } else {
            AppendMenu(popup, MF_STRING | MF_UNCHECKED, base, name);
        }
    }
    // Until this is set, WMCommand leaves ids in the channel range to the base class.
    if (popup != nullptr) mVerboseMenu = 1;
    return popup;
}

void zMainFrame::ToggleChannel(int16_t j) {
    // Ids past the channels listed have no valid record, and no channel may be looked up for them.
    // j indexes both the records and the channels, so the channel order must stay as it was when
    // the menu was built.
    if (j < 0 || j >= kMenuRecords || !mRecords[j].valid) return;
    zDiagChannel* channel = DiagChannelAt(j);
    MenuRecord& r = mRecords[j];
    if (channel->On()) {
        channel->Set(false);
        r.checked = 0;
        CheckMenuItem(r.menu, r.id, MF_BYCOMMAND | MF_UNCHECKED);
    } else {
        channel->Set(true);
        r.checked = 1;
        CheckMenuItem(r.menu, r.id, MF_BYCOMMAND | MF_CHECKED);
    }
}

void zMainFrame::WMCommand(TMessage& msg) {
    uint16_t id = uint16_t(msg.WParam);
    // A zero low word means that the command comes from a menu or an accelerator; a control would
    // put its handle there.
    if (mVerboseMenu && msg.LParamLo() == 0 && id >= kVerboseFirstId && id <= kVerboseLastId) {
        // Whole division maps every id of a block to its channel: the first id plus 2 blocks plus
        // 1 gives channel 2.
        ToggleChannel(int16_t((id - kVerboseFirstId) / kVerboseIdsPerChannel));
        return;
    }
    TMDIFrame::WMCommand(msg);
}

// ---------------------------------------------------------------- Diagnostic Output window

zWindow* zMainFrame::DiagWindow() const {
    // The window object may have gone (closed by the user) while the frame lives.
    const auto& kids = Children();
    // The kept pointer is only compared with the live children and not followed, so one left
    // behind by a closed window gives null.
    return std::find(kids.begin(), kids.end(), mpDiagWindow) != kids.end() ? mpDiagWindow : nullptr;
}

// A strip along the bottom of the client area with a margin of 5 pixels and a height of at most
// 250. A 640 by 400 area gives left 5, top 145, right 635, bottom 395; at a height of 200 the
// strip is 190 high, from 5 to 195.
RECT zMainFrame::DiagStripRect() const {
    RECT c{0, 0, 0, 0};
    if (HWindow != nullptr) GetClientRect(HWindow, &c);
    int32_t height = std::min<int32_t>(c.bottom - c.top - 10, 250);
    RECT r;
    r.left = int16_t(c.left + 5);
    r.right = int16_t(c.right - 5);
    r.bottom = int16_t(c.bottom - 5);
    r.top = int16_t(r.bottom - height);
    return r;
}

void zMainFrame::ShowDiagWindow() {
    // One window at most: an existing one is brought back to normal size, and no second one is
    // made.
    if (zWindow* w = DiagWindow()) {
        if (w->HWindow != nullptr) ShowWindow(w->HWindow, SW_SHOWNORMAL);
        return;
    }
    auto* w = new zDiagWindow("Diagnostic Output");
    // WS_MINIMIZE makes it start as an icon, which WMSize leaves alone until the user opens it.
    w->Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                    WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_MINIMIZE;
    RECT r = DiagStripRect();
    w->Attr.X = int16_t(r.left);
    w->Attr.Y = int16_t(r.top);
    w->Attr.W = int16_t(r.right - r.left);
    w->Attr.H = int16_t(r.bottom - r.top);
    TApplication* app = GetApplication();
    TWindowsObject* made = nullptr;
    if (app != nullptr) {
        made = app->MakeWindow(w);  // deletes w when its window cannot be made
    } else if (w->TWindow::Create()) {
        made = w;
    } else {
        delete w;
    }
    // w has already been deleted on this path, so it must be neither stored nor used.
    if (made == nullptr) return;
    mpDiagWindow = w;
    // The console needs the window's handle, which exists only now.
    ConsoleAttach(w->HWindow);
}

void zMainFrame::WMSize(TMessage& msg) {
    // The base class goes first; the strip is then worked out from the frame's new client area.
    TMDIFrame::WMSize(msg);
    zWindow* w = DiagWindow();
    if (w == nullptr || w->HWindow == nullptr) return;
    // An icon or a maximised window keeps its state; moving it would spoil that.
    if (IsIconic(w->HWindow) || IsZoomed(w->HWindow)) return;
    RECT r = DiagStripRect();
    MoveWindow(w->HWindow, int16_t(r.left), int16_t(r.top), int16_t(r.right - r.left), int16_t(r.bottom - r.top),
               TRUE);
}

// ---------------------------------------------------------------- dropped files

void zMainFrame::WMDropFiles(TMessage& msg) {
    if (!IsWin31OrLater()) return;
    HDROP drop = MakeHandle<HDROP>(uintptr_t(msg.WParam));
    // The index 0xFFFF asks for the number of files, not for a name.
    UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char name[257];
        DragQueryFile(drop, i, name, UINT(sizeof name));
        OpenDroppedFile(zFileSpec(name));
    }
    // Frees the memory behind the handle, so it must follow the last query.
    DragFinish(drop);
}

bool zMainFrame::OpenDroppedFile(const zFileSpec&) { return false; }

// ---------------------------------------------------------------- commands

void zMainFrame::CmExit(TMessage&) {
    // Deleted by the platform once this dispatch has returned.
    CloseWindow();
}

void zMainFrame::CmNew(TMessage&) { NewDocument(); }
void zMainFrame::CmOpen(TMessage&) {}
void zMainFrame::CmSave(TMessage&) { ShowAlert(GetResString(kIdSaveText), kCommandAlertSeconds); }
void zMainFrame::CmSaveAs(TMessage&) { ShowAlert(GetResString(kIdSaveText), kCommandAlertSeconds); }
void zMainFrame::CmCopy(TMessage&) { ShowAlert(GetResString(kIdCopyText), kCommandAlertSeconds); }

// The finder and the list show cards of the catalogue: none without one.
void zMainFrame::CmFind(TMessage&) {
    if (!CatalogueOpen()) {
        ShowAlert(kNoCatalogueText, 0);
        return;
    }
    RunQvFindUi();
}

void zMainFrame::CmRecentlyUsed(TMessage&) {
    if (!CatalogueOpen()) {
        ShowAlert(kNoCatalogueText, 0);
        return;
    }
    RunRecentUi();
}

void zMainFrame::CmRerunAutoScript(TMessage&) { RunAutoScript(); }

void zMainFrame::CmRunTestScript(TMessage&) {
    // A "no" ends the command before the script is looked up.
    if (!AskNoYesDefaultYes(zStr(GetResString(kIdTestScriptQuestion)))) return;
    zFileSpec script = AliasToFileSpec(kTestScriptAlias);
    // No alias names the test script while aliases are not resolved.
    if (script.FullName().LengthConst() == 0) {
        CallAlert("Running scripts is not available in this version of Arbolet.", 0);
        return;
    }
    RunScript(script);
}

void zMainFrame::CmRunScript(TMessage&) {
    // Pairs of a description and a pattern, each ended by a null. The literal's own null after the
    // last one gives the double null that closes the list.
    static const char kFilter[] = "Script files (*.scr)\0*.scr\0All files (*.*)\0*.*\0";
    zFileSpec spec("auto.scr");
    // Nothing runs when the dialog does not answer with a file.
    if (RunOpenFileDialog(spec, "scr", kFilter)) RunScript(spec);
}

// Serves the six commands 5001 to 5006: the id in the message picks the topic, and topic 0 opens
// nothing.
void zMainFrame::CmHelpTopic(TMessage& msg) { ShowHelpTopic(HelpTopicOfCommand(uint16_t(msg.WParam))); }

void zMainFrame::CmHowToGetHelp(TMessage&) { ShowAlert("For general help, use the Help menu or press F1.", kCommandAlertSeconds); }

void zMainFrame::CmShowDiagnostics(TMessage&) { ShowDiagWindow(); }

void zMainFrame::CmAbout(TMessage&) {}

// WM_FIRST and CM_FIRST keep window messages and menu commands apart in one table. A new command
// needs a line here as well as a method, or it has no handler in this class.
DEFINE_RESPONSE_TABLE(zMainFrame, TMDIFrame)
    RESPONSE(WM_FIRST + WM_COMMAND, &zMainFrame::WMCommand),
    RESPONSE(WM_FIRST + WM_DROPFILES, &zMainFrame::WMDropFiles),
    RESPONSE(WM_FIRST + WM_SIZE, &zMainFrame::WMSize),
    RESPONSE(CM_FIRST + kCmExit, &zMainFrame::CmExit),
    RESPONSE(CM_FIRST + kCmNew, &zMainFrame::CmNew),
    RESPONSE(CM_FIRST + kCmOpen, &zMainFrame::CmOpen),
    RESPONSE(CM_FIRST + kCmSave, &zMainFrame::CmSave),
    RESPONSE(CM_FIRST + kCmSaveAs, &zMainFrame::CmSaveAs),
    RESPONSE(CM_FIRST + kCmCopy, &zMainFrame::CmCopy),
    RESPONSE(CM_FIRST + kCmFind, &zMainFrame::CmFind),
    RESPONSE(CM_FIRST + kCmRecentlyUsed, &zMainFrame::CmRecentlyUsed),
    RESPONSE(CM_FIRST + kCmRerunAutoScript, &zMainFrame::CmRerunAutoScript),
    RESPONSE(CM_FIRST + kCmRunTestScript, &zMainFrame::CmRunTestScript),
    RESPONSE(CM_FIRST + kCmRunScript, &zMainFrame::CmRunScript),
    RESPONSE(CM_FIRST + 5001, &zMainFrame::CmHelpTopic),
    RESPONSE(CM_FIRST + 5002, &zMainFrame::CmHelpTopic),
    RESPONSE(CM_FIRST + 5003, &zMainFrame::CmHelpTopic),
    RESPONSE(CM_FIRST + 5004, &zMainFrame::CmHelpTopic),
    RESPONSE(CM_FIRST + 5005, &zMainFrame::CmHelpTopic),
    RESPONSE(CM_FIRST + 5006, &zMainFrame::CmHelpTopic),
    RESPONSE(CM_FIRST + 5007, &zMainFrame::CmHowToGetHelp),
    RESPONSE(CM_FIRST + kCmShowDiagnostics, &zMainFrame::CmShowDiagnostics),
    RESPONSE(CM_FIRST + kCmAbout, &zMainFrame::CmAbout),
END_RESPONSE_TABLE
