/*
 * Shows the common open and save dialogs and, through a hook, adds an area to them that describes
 * the file selected in the list. The public dialog calls all end in RunFileDialog, which runs the
 * dialog and copies the chosen name back. Meanwhile FileInfoHook makes the area on WM_INITDIALOG
 * and refreshes it on a selection change, asking the provider of the newest zFileInfoFrame, so
 * that frame has to exist before the dialog opens. gInfoArea and gHookInOpen are shared by these
 * steps.
 */
#include "gui/filedlg.h"

#include <algorithm>
#include <cstring>

#include "core/diag.h"
#include "core/except.h"
#include "core/parm.h"
#include "core/pstr.h"
#include "gui/muiwin.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/owl_app.h"
#include "platform/user.h"

namespace {

constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
constexpr DWORD kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
constexpr int16_t kInfoGap = 10;
constexpr int16_t kMaxListName = 128;

// A function static is built on first use, so other static initializers can ask for the channel in
// whatever order they run.
zDiagChannel& FileDialogChannel() {
    static zNamedDiagChannel channel("File dialogs");
    return channel;
}
[[maybe_unused]] zDiagChannel& sFileDialogChannel = FileDialogChannel();

zFileInfoFrame* gTopFrame = nullptr;

// The hook's state for the one dialog that can be open at a time.
HWND gInfoArea = nullptr;
bool gHookInOpen = true;

RECT ChildRectInDialog(HWND dialog, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, dialog, corners, 2);
    r.left = corners[0].x;
    r.top = corners[0].y;
    r.right = corners[1].x;
    r.bottom = corners[1].y;
    return r;
}

// tmHeight of the control's own font, or 0 without text metrics.
int16_t TextHeightOf(HWND control) {
    HDC dc = GetDC(control);
    if (dc == nullptr) return 0;
    HGDIOBJ old = nullptr;
    // A fresh DC holds the system font, so the control's own font is selected before measuring. A
    // null answer to WM_GETFONT means the system font is right.
    if (auto font = reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
    TEXTMETRIC tm;
    const bool got = GetTextMetrics(dc, &tm) != FALSE;
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return got ? int16_t(tm.tmHeight) : int16_t(0);
}

// Makes the dialog taller and puts a static text in the new strip. Without the type label nothing
// changes and gInfoArea stays null, so the hook ignores selections.
void MakeInfoArea(HWND dialog, zFileInfoProvider& provider) {
    HWND label = GetDlgItem(dialog, kFileDlgTypeLabel);
    if (label == nullptr) return;
    const RECT r = ChildRectInDialog(dialog, label);
    const int32_t labelHeight = r.bottom - r.top;
    const int32_t lines = std::max<int32_t>(provider.LineCount(), 0);
    const int32_t t = TextHeightOf(label);
    // The label's height beyond one text line is counted once, as padding: a label of 16 with a
    // text height of 13 and 3 lines gives (16 - 13) + 3 * 13 = 42. Without text metrics each line
    // counts as a whole label, here 48.
    int32_t h = t > 0 ? (labelHeight - t) + lines * t : lines * labelHeight;
    h = std::clamp<int32_t>(h, 0, 2000);

    RECT window;
    GetWindowRect(dialog, &window);
    MoveWindow(dialog, int16_t(window.left), int16_t(window.top), int16_t(window.right - window.left),
               int16_t(window.bottom - window.top + h + kInfoGap), TRUE);
    RECT client;
    // Read after the resize, so the bottom includes the added h + kInfoGap. The area therefore
    // starts at the old client bottom and leaves a gap of 10 below it.
    GetClientRect(dialog, &client);
    gInfoArea = CreateWindow("STATIC", "", WS_CHILD, kInfoGap, int16_t(client.bottom - h - kInfoGap),
                             int16_t(client.right - 2 * kInfoGap), int16_t(h), dialog, nullptr, nullptr, nullptr);
    if (gInfoArea == nullptr) return;
    // The area is created hidden and takes the file list's font before it is first shown.
    if (HWND list = GetDlgItem(dialog, kFileDlgFileList))
        SendMessage(gInfoArea, WM_SETFONT, WPARAM(SendMessage(list, WM_GETFONT, 0, 0)), 0);
    ShowWindow(gInfoArea, SW_SHOW);
}

zStr ItemText(HWND window) {
    const int16_t n = GetWindowTextLength(window);
    std::string text(size_t(std::max<int16_t>(n, 0)) + 1, '\0');
    const int16_t got = GetWindowText(window, &text[0], int16_t(text.size()));
    text.resize(size_t(std::clamp<int16_t>(got, 0, std::max<int16_t>(n, 0))));
    return zStr(text.c_str());
}

// The list's selected name, read into a buffer of the entry's own length.
bool SelectedName(HWND list, zStr& name) {
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return false;
    const LRESULT len = SendMessage(list, LB_GETTEXTLEN, WPARAM(sel), 0);
    if (len < 0) return false;
    std::string text(size_t(len) + 1, '\0');
    const LRESULT got = SendMessage(list, LB_GETTEXT, WPARAM(sel), LPARAM(&text[0]));
    if (got < 0) return false;
    text.resize(std::min<size_t>({size_t(got), size_t(len), size_t(kMaxListName)}));
    name = text.c_str();
    return true;
}

void DescribeSelection(HWND dialog) {
    zFileInfoProvider* provider = TopFileInfoProvider();
    HWND list = GetDlgItem(dialog, kFileDlgFileList);
    zStr name;
    if (provider == nullptr || list == nullptr || !SelectedName(list, name)) return;
    zStr path;
    if (HWND dir = GetDlgItem(dialog, kFileDlgDirText)) path = ItemText(dir);
    const uint16_t n = path.Length();
    if (n > 0 && path[int32_t(n - 1)] != '\\') path += "\\";
    path += name;

    zStr text;
    bool described = false;
    // described turns true only when Describe returns true, so a call ended by an exception also
    // gets the fallback text.
    zTry([&] { described = provider->Describe(path, text); });
    if (!described) {
        text = ProductShortName();
        text += " can't get info from that file.";
    }
    SetWindowText(gInfoArea, text.CStr() != nullptr ? text.CStr() : "");
    if (FileDialogChannel().On()) Diag() << "file info:  " << (text.CStr() ? text.CStr() : "") << "\n";
    // In an open dialog OK is enabled only for a file that was described; a save dialog's button
    // is left alone.
    if (gHookInOpen)
        if (HWND ok = GetDlgItem(dialog, IDOK)) EnableWindow(ok, described ? TRUE : FALSE);
}

bool IsQuietMessage(UINT message) {
    return message == WM_SETCURSOR || message == WM_NCHITTEST || message == WM_MOUSEMOVE ||
           message == WM_LBUTTONDOWN || message == WM_LBUTTONUP;
}

// The caller's path, cut to what the dialog's buffer holds.
void CopyBounded(const zStr& path, char (&buffer)[kFileDialogBuffer]) {
    const char* text = path.CStr() != nullptr ? path.CStr() : "";
    size_t n = 0;
    while (n + 1 < sizeof buffer && text[n] != '\0') ++n;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

bool RunFileDialog(zStr& path, const char* extension, const char* filter, bool save) {
    zArrowCursor arrow;
    zModalDisable disable;
    char file[kFileDialogBuffer];
    CopyBounded(path, file);
    // The structure holds only pointers, so ext, like file, has to live until the dialog returns.
    const zStr ext(extension != nullptr ? extension : "", kMaxExtension);

    OPENFILENAME ofn;
    ofn.lStructSize = kOpenFileNameSize31;
    ofn.hwndOwner = GetMainWindowHandle();
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kFileDialogBuffer;
    ofn.Flags = save ? kSaveFlags : kOpenFlags;
    if (!ParmPresent("noFileInfo")) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = &FileInfoHook;
    }
    ofn.lpstrDefExt = ext.CStr() != nullptr ? ext.CStr() : "";

    gHookInOpen = !save;
    const BOOL chosen = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    gInfoArea = nullptr;
    if (chosen) {
        path = file;
        return true;
    }
    // The dialogs return FALSE for a cancel as well as for a failure. Code 0 means the user
    // cancelled, and nothing is reported.
    const DWORD code = CommDlgExtendedError();
    if (code != 0) {
        Diag() << "CommDlgExtendedError: " << code << "\n";
        Alert(zStr(save ? "An error occurred while trying to bring up the File Save Dialog"
                        : "An error occurred while trying to bring up the File Open Dialog"),
              0);
    }
    return false;
}

}  // namespace

zFileFilter::zFileFilter(const char* extension) : mExtension(extension != nullptr ? extension : "", kMaxExtension) {
    if (mExtension.Length() == 0) mExtension = kDocExtension;
    const std::string ext = mExtension.CStr();
    mText = "Halvorn files(*." + ext + ")";
    // The NULs are appended as single characters, because appending a C string would stop at its
    // first NUL.
    mText += '\0';
    mText += "*." + ext;
    mText += '\0';
    mText += '\0';
}

// The filter lives through the whole call, as the dialog reads its text by pointer. Its
// Extension() is passed instead of the argument, so an empty argument still gives the default
// extension hvb.
bool OpenFileDialog(zStr& path, const char* extension) {
    const zFileFilter filter(extension);
    return RunOpenFileDialog(path, filter.Extension().CStr(), filter.Data());
}

bool SaveFileDialog(zStr& path, const char* extension) {
    const zFileFilter filter(extension);
    return RunSaveFileDialog(path, filter.Extension().CStr(), filter.Data());
}

bool RunOpenFileDialog(zStr& path, const char* extension, const char* filter) {
    return RunFileDialog(path, extension, filter, false);
}

bool RunSaveFileDialog(zStr& path, const char* extension, const char* filter) {
    return RunFileDialog(path, extension, filter, true);
}

HWND GetMainWindowHandle() {
    TApplication* app = GetApplicationObject();
    if (app == nullptr || app->MainWindow == nullptr) return nullptr;
    return app->MainWindow->HWindow;
}

// ---------------------------------------------------------------- providers

zFileInfoFrame::zFileInfoFrame(zFileInfoProvider& provider) : mProvider(&provider), mBelow(gTopFrame) {
    // mBelow already holds the former top. The provider is only pointed to and has to outlive the
    // frame.
    gTopFrame = this;
}

zFileInfoFrame::~zFileInfoFrame() {
    // Frames end in reverse order; one ending out of order is unlinked where it is.
    for (zFileInfoFrame** link = &gTopFrame; *link != nullptr; link = &(*link)->mBelow) {
        // With frames A, B and C pushed in that order, ending B first makes C's mBelow point to A
        // and leaves C on top.
        if (*link == this) {
            *link = mBelow;
            break;
        }
    }
}

zFileInfoProvider* TopFileInfoProvider() { return gTopFrame != nullptr ? gTopFrame->Provider() : nullptr; }

// ---------------------------------------------------------------- hook

UINT FileInfoHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (FileDialogChannel().On() && !IsQuietMessage(message))
        Diag() << "wMsg=" << message << " wParam=" << uint32_t(wParam) << " lParam=" << int64_t(lParam) << "\n";
    switch (message) {
    case WM_INITDIALOG:
        gInfoArea = nullptr;
        if (zFileInfoProvider* provider = TopFileInfoProvider()) MakeInfoArea(dialog, *provider);
        break;
    case WM_COMMAND:
        // The control's id comes in wParam and the notification code in the high word of lParam,
        // as in 16-bit Windows. A null gInfoArea means there is nowhere to show a description.
        if (gInfoArea != nullptr && int16_t(uint16_t(wParam)) == kFileDlgFileList &&
            HIWORD(uint32_t(lParam)) == LBN_SELCHANGE)
            DescribeSelection(dialog);
        break;
    case WM_NCDESTROY: gInfoArea = nullptr; break;
    default: break;
    }
    // 0 lets the common dialog go on with its own handling of the message.
    return 0;
}
