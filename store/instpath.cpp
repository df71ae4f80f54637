/*
 * Reads two paths from the profile and runs a modal dialog in which the user walks drives and
 * directories. The walking is done with the process's own current drive and directory: a choice
 * changes them, the result is read back into gCurrentDir, and the list is filled again from it.
 * Each line carries two numbers packed in its item data, which the double-click handling and the
 * drawing both rely on. The bitmaps must exist before the dialog is made and are deleted after it
 * ends. The caller's file spec changes only when the dialog ends with OK.
 */
#include "store/instpath.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/modinit.h"
#include "platform/controls.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/gdi.h"
#include "platform/kfile.h"
#include "platform/network.h"
#include "platform/owl_app.h"
#include "platform/owl_window.h"
#include "platform/profile.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"

namespace {

constexpr const char* kIniFile = "qv.ini";
constexpr const char* kSection = "Parameters";
// Both sizes count the terminating null, so a CD path can have 99 characters and an install path
// 199.
constexpr int16_t kCDPathSize = 100;
constexpr int16_t kInstallPathSize = 200;

constexpr int16_t kDriveCombo = 100;
constexpr int16_t kDirList = 101;
// A scratch list: LB_DIR fills it, and its lines are then reworked and copied into the other two
// controls.
constexpr int16_t kWorkList = 102;

// Line kinds, kept in the high word of a directory line's item data. BitmapOf needs the three to
// be consecutive and in this order.
constexpr int16_t kKindSubdir = 10;
constexpr int16_t kKindAbove = 11;
constexpr int16_t kKindCurrent = 12;

// Kept as plain strings so that no heap-manager block lives for the whole run.
std::string gCDPath;
std::string gInstallPath;

// Picker state.
std::string gCurrentDir;
HINSTANCE gInstance = nullptr;
// A flag of its own, because a null instance is also an answer and must not be looked up again.
bool gHaveInstance = false;
// Zero until the first measurement, then kept for later runs of the dialog too.
int16_t gItemHeight = 0;
HBITMAP gBitmaps[8] = {};  // drive types 2 to 6, then line kinds 10 to 12

// A missing key gives an empty string, and a longer value is cut to size - 1 characters.
std::string ReadParameter(const char* key, int16_t size) {
    std::vector<char> buf(size_t(size), '\0');
    GetPrivateProfileString(kSection, key, "", buf.data(), size, kIniFile);
    return std::string(buf.data());
}

std::string Lower(std::string s) {
    // The cast matters for letters above 127: tolower is undefined for a negative char.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ItemText(HWND dialog, int16_t id, int16_t index, bool combo) {
    LRESULT len = SendDlgItemMessage(dialog, id, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(index), 0);
    // LB_ERR and CB_ERR are negative, so a bad index ends here as an empty string and never sizes
    // the buffer.
    if (len < 0) return std::string();
    std::vector<char> buf(size_t(len) + 1, '\0');
    SendDlgItemMessage(dialog, id, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(index), LPARAM(buf.data()));
    return std::string(buf.data());
}

// On failure out keeps its old value; callers still pass a temporary, so gCurrentDir changes only
// once every check has passed.
bool CurrentDirectory(std::string& out) {
    char buf[260];
    if (dos::getcwd(buf, int16_t(sizeof buf)) == nullptr) return false;
    out = buf;
    return true;
}

// The volume label of the drive, lower case, name and extension joined.
std::string VolumeLabel(char letter) {
    // "c:\*.*" takes 6 characters and the null, which fits in 8.
    char pattern[8];
    std::snprintf(pattern, sizeof pattern, "%c:\\*.*", letter);
    ffblk f;
    std::string label;
    if (findfirst(pattern, &f, FA_LABEL) == 0) {
        // A label comes back in the 8.3 form of a file name, so one of more than eight characters
        // has a dot in it: "MYPROGRA.MCD" becomes "myprogramcd".
        for (const char* p = f.ff_name; *p; ++p)
            if (*p != '.') label += char(std::tolower(static_cast<unsigned char>(*p)));
    }
    findclose(&f);
    return label;
}

// The bitmaps are drawn here: a shape on pure blue, the transparent colour.
HBITMAP MakeBitmap(int16_t index) {
    constexpr int16_t kSize = 16;
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, kSize, kSize);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP old = SelectObject(dc, bmp);
    auto fill = [dc](int16_t l, int16_t t, int16_t r, int16_t b, COLORREF c) {
        RECT rc{l, t, r, b};
        HBRUSH br = CreateSolidBrush(c);
        FillRect(dc, &rc, br);
        DeleteObject(br);
    };
    // The whole square starts in the colour that DrawPickerItem names as transparent, so no shape
    // below may use pure blue.
    fill(0, 0, kSize, kSize, RGB(0, 0, 255));
    // Slots 0 to 4 are a drive box whose lamp colour tells the type; 5 to 7 are a folder with a
    // tab, lighter for slot 7, the current directory.
    if (index < 5) {
        static const COLORREF kLamp[5] = {RGB(0, 160, 0), RGB(0, 200, 0), RGB(200, 0, 0), RGB(200, 200, 0),
                                          RGB(0, 200, 200)};
        fill(1, 5, 15, 12, RGB(0, 0, 0));
        fill(2, 6, 14, 11, RGB(192, 192, 192));
        fill(11, 8, 13, 10, kLamp[index]);
    } else {
        COLORREF body = index == 7 ? RGB(255, 255, 128) : RGB(224, 192, 0);
        fill(1, 3, 7, 5, RGB(128, 96, 0));
        fill(1, 4, 15, 14, RGB(128, 96, 0));
        fill(2, 5, 14, 13, body);
    }
    // The bitmap must leave the device context before that is deleted; the caller then owns it and
    // has to delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bmp;
}

// Overwrites the handles without deleting them, so each call needs a DeleteBitmaps before the next
// one.
void LoadBitmaps() {
    for (int16_t i = 0; i < 8; ++i) gBitmaps[i] = MakeBitmap(i);
}

void DeleteBitmaps() {
    for (HBITMAP& b : gBitmaps) {
        if (b) DeleteObject(b);
        // Cleared so that a second call deletes nothing twice and BitmapOf gives null between
        // runs.
        b = nullptr;
    }
}

// Turns a drive type or line kind into its slot: type 5 gives slot 3, kind 11 gives 5 + 11 - 10 =
// 6. Other values give null, and the line is drawn without a picture.
HBITMAP BitmapOf(bool driveList, int16_t value) {
    if (driveList) return value >= 2 && value <= 6 ? gBitmaps[value - 2] : nullptr;
    return value >= kKindSubdir && value <= kKindCurrent ? gBitmaps[5 + value - kKindSubdir] : nullptr;
}

void MeasureItem(HWND dialog, MEASUREITEMSTRUCT* mis) {
    // The row must hold both the text and the picture, so the larger height wins: a 13-pixel font
    // with 16-pixel bitmaps gives 16, a 20-pixel font gives 20.
    if (gItemHeight == 0) {
        HDC dc = GetDC(dialog);
        HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
        // A null answer to WM_GETFONT means that the dialog uses the system font.
        HGDIOBJ old = SelectObject(dc, font ? reinterpret_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        int16_t height = int16_t(tm.tmHeight);
        BITMAP bm{};
        if (gBitmaps[0] && GetObject(gBitmaps[0], int16_t(sizeof bm), &bm) && bm.bmHeight > height)
            height = int16_t(bm.bmHeight);
        gItemHeight = height;
    }
    mis->itemHeight = UINT(gItemHeight);
}

void DriveChanged(HWND dialog) {
    LRESULT sel = SendDlgItemMessage(dialog, kDriveCombo, CB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    std::string text = ItemText(dialog, kDriveCombo, int16_t(sel), true);
    // getdisk counts from 0 and _chdrive from 1: drive c is 2 here and 3 there, hence the + 1 when
    // going back.
    int16_t oldDrive = getdisk();
    // A drive without a disk can still be made current here, so its
    // directory is also checked.
    std::string reached;
    // The order matters: the letter is checked before it is turned into a number ('c' gives 3),
    // and the directory can be read only after the drive has been made current.
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) &&
        _chdrive(int16_t(std::tolower(static_cast<unsigned char>(text[0])) - 'a' + 1)) == 0 &&
        CurrentDirectory(reached) && IsDirectory(reached.c_str())) {
        gCurrentDir = reached;
        FillDirs(dialog, gCurrentDir.c_str());
        // FillDirs scrolls a deep path down to its end; after a change of drive the list is shown
        // from the root instead.
        SendDlgItemMessage(dialog, kDirList, LB_SETTOPINDEX, 0, 0);
        return;
    }
    // The new drive failed, so the old one is made current again and its line reselected. Lines
    // begin with the letter and a colon, which is the prefix CB_SELECTSTRING searches for.
    // gCurrentDir and the directory list were not touched and still fit.
    _chdrive(int16_t(oldDrive + 1));
    char name[3] = {char('a' + oldDrive), ':', '\0'};
    SendDlgItemMessage(dialog, kDriveCombo, CB_SELECTSTRING, WPARAM(-1), LPARAM(name));
}

// The path of directory line index: the first line and the names after it.
std::string PathOfLine(HWND dialog, int16_t index) {
    // With the lines "c:\", "qv" and "data", index 2 gives "c:\qv\data"; the root's own backslash
    // is not doubled. The list must keep the order in which FillDirs added the lines.
    std::string path = ItemText(dialog, kDirList, 0, false);
    for (int16_t i = 1; i <= index; ++i) {
        if (path.empty() || path.back() != '\\') path += '\\';
        path += ItemText(dialog, kDirList, i, false);
    }
    return path;
}

void DirChosen(HWND dialog) {
    LRESULT sel = SendDlgItemMessage(dialog, kDirList, LB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    LRESULT data = SendDlgItemMessage(dialog, kDirList, LB_GETITEMDATA, WPARAM(sel), 0);
    // The low word is the level and the high word the kind, as FillDirs packed them.
    int16_t level = int16_t(LOWORD(DWORD(data)));
    int16_t kind = int16_t(HIWORD(DWORD(data)));
    if (kind == kKindCurrent) return;
    std::string target;
    if (kind == kKindAbove) {
        target = PathOfLine(dialog, int16_t(sel));
    } else {
        target = PathOfLine(dialog, int16_t(level - 1));
        if (target.back() != '\\') target += '\\';
        target += ItemText(dialog, kDirList, int16_t(sel), false);
    }
    std::string reached;
    // If the directory cannot be entered, the list and gCurrentDir stay as they were.
    if (dos::chdir(target.c_str()) == 0 && CurrentDirectory(reached)) {
        gCurrentDir = reached;
        FillDirs(dialog, gCurrentDir.c_str());
    }
}

}  // namespace

zStr GetCDPath() {
    if (gCDPath.empty()) gCDPath = ReadParameter("CDPath", kCDPathSize);
    return zStr(gCDPath.c_str());
}

zStr GetInstallPath() {
    if (gInstallPath.empty()) gInstallPath = ReadParameter("ArboletaPath", kInstallPathSize);
    // The fallback below is not stored in gInstallPath, so the profile is asked again on the next
    // call.
    if (!gInstallPath.empty()) return zStr(gInstallPath.c_str());
    // Differs from the 3.1 platform because an empty path meant the root of
    // whatever drive was current: the program's directory is used instead.
    std::string dir = StandardDirectory(0)->DirWithDrive().CStr();
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return zStr(dir.c_str());
}

void ForgetInstallPathsForTest() {
    gCDPath.clear();
    gInstallPath.clear();
}

zStr PickerDirectory() { return zStr(gCurrentDir.c_str()); }

void FillDrives(HWND dialog) {
    SendDlgItemMessage(dialog, kDriveCombo, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(dialog, kWorkList, LB_RESETCONTENT, 0, 0);
    // With DDL_EXCLUSIVE only drives are listed, each in the form "[-c-]".
    SendDlgItemMessage(dialog, kWorkList, LB_DIR, DDL_DRIVES | DDL_EXCLUSIVE, LPARAM("*"));
    _chdrive(3);
    LRESULT count = SendDlgItemMessage(dialog, kWorkList, LB_GETCOUNT, 0, 0);
    for (int16_t i = 0; i < count; ++i) {
        std::string listed = ItemText(dialog, kWorkList, i, false);
        // The letter is the third character of "[-c-]"; shorter text has none.
        if (listed.size() < 3) continue;
        char letter = char(std::tolower(static_cast<unsigned char>(listed[2])));
        int16_t drive = int16_t(letter - 'a');
        int16_t type = drive >= 0 && drive < 26 ? int16_t(GetDriveType(drive)) : int16_t(-1);
        // Windows answers 0 for a drive it cannot identify and 1 for one without a root directory;
        // neither gets a line.
        if (type == 0 || type == 1) continue;
        std::string text;
        text += letter;
        text += ":  ";
        // Only types 3 and 6 have their label read, and type 4 shows its network name; the others
        // show the letter alone.
        if (type == 3 || type == 6) {
            text += VolumeLabel(letter);
        } else if (type == 4) {
            char local[3] = {letter, ':', '\0'};
            // Zeroed and one byte longer than the size passed on, so the text is always
            // terminated.
            char remote[65] = {};
            UINT size = 64;
            if (WNetGetConnection(local, remote, &size) == WN_SUCCESS) text += Lower(remote);
        }
        LRESULT at = SendDlgItemMessage(dialog, kDriveCombo, CB_ADDSTRING, 0, LPARAM(text.c_str()));
        // A negative answer means that no line was added, so there is no index to attach data to.
        if (at < 0) continue;
        // Low word the drive number from 0, high word the type: drive c of type 3 is stored as
        // MAKELONG(2, 3). DrawPickerItem picks the bitmap from the high word.
        SendDlgItemMessage(dialog, kDriveCombo, CB_SETITEMDATA, WPARAM(at),
                           LPARAM(MAKELONG(WORD(drive), WORD(type))));
        // Drive 2 is c, where the dialog starts.
        if (drive == 2) SendDlgItemMessage(dialog, kDriveCombo, CB_SETCURSEL, WPARAM(at), 0);
    }
}

void FillDirs(HWND dialog, const char* pathText) {
    std::string path = Lower(pathText ? pathText : "");
    // "c:\" becomes "c:", so that the search pattern further down is "c:\*.*" without a double
    // backslash.
    if (!path.empty() && path.back() == '\\') path.pop_back();
    HWND list = GetDlgItem(dialog, kDirList);
    // No painting while the lines change; it must be switched on again below or the list stays
    // blank.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(dialog, kWorkList, LB_RESETCONTENT, 0, 0);
    SetWindowText(list, path.c_str());

    std::vector<std::string> parts;
    size_t start = 0;
    // Cuts the path at its backslashes and drops empty pieces: "c:\qv\data" gives "c:", "qv" and
    // "data".
    while (start <= path.size()) {
        size_t cut = path.find('\\', start);
        if (cut == std::string::npos) cut = path.size();
        if (cut > start) parts.push_back(path.substr(start, cut - start));
        start = cut + 1;
    }
    // An empty path still gives one line, so level is at least 1 and level - 1 is a valid index.
    if (parts.empty()) parts.push_back(path);
    int16_t level = int16_t(parts.size());
    for (int16_t i = 0; i < level; ++i) {
        // The first line gets its backslash back, because PathOfLine starts from it and "c:" alone
        // would not name the root.
        std::string line = i == 0 ? parts[0] + "\\" : parts[size_t(i)];
        LRESULT at = SendMessage(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
        WORD kind = WORD(i + 1 < level ? kKindAbove : kKindCurrent);
        SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(MAKELONG(WORD(i), kind)));
    }

    std::string pattern = path + "\\*.*";
    SendDlgItemMessage(dialog, kWorkList, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, LPARAM(pattern.c_str()));
    LRESULT count = SendDlgItemMessage(dialog, kWorkList, LB_GETCOUNT, 0, 0);
    for (int16_t i = 0; i < count; ++i) {
        std::string name = ItemText(dialog, kWorkList, i, false);
        // Skips "[.]" and "[..]", and guards the cut below against text too short to hold brackets
        // and a name.
        if (name.size() < 3 || name[1] == '.') continue;
        // Takes off the brackets: "[data]" has 6 characters, and 4 from the second on are "data".
        name = name.substr(1, name.size() - 2);
        LRESULT at = SendMessage(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
        // All subdirectories carry the same level, one past the last path line; DirChosen finds
        // their parent from it.
        SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(MAKELONG(WORD(level), WORD(kKindSubdir))));
    }

    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    // Keeps the parent and the current directory in view: at level 5 the top line is 3, the
    // parent, followed by 4, the current one.
    SendMessage(list, LB_SETTOPINDEX, WPARAM(level < 3 ? 0 : level - 2), 0);
    SendMessage(list, LB_SETCURSEL, WPARAM(level - 1), 0);
}

// Joins two pictures that are black wherever the other has something to show. Transparent pixels
// get the background colour set in dc, not what is on the screen there, so the caller must set
// that colour first.
void DrawTransparentBitmap(HDC dc, int16_t x, int16_t y, HBITMAP bitmap, COLORREF transparent) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, int16_t(sizeof bm), &bm)) return;
    int16_t w = int16_t(bm.bmWidth), h = int16_t(bm.bmHeight);
    HDC src = CreateCompatibleDC(dc);
    HDC mask = CreateCompatibleDC(dc);
    HDC work = CreateCompatibleDC(dc);
    HDC back = CreateCompatibleDC(dc);
    HBITMAP maskBmp = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP workBmp = CreateCompatibleBitmap(dc, w, h);
    HBITMAP backBmp = CreateCompatibleBitmap(dc, w, h);
    HBITMAP oldSrc = SelectObject(src, bitmap);
    HBITMAP oldMask = SelectObject(mask, maskBmp);
    HBITMAP oldWork = SelectObject(work, workBmp);
    HBITMAP oldBack = SelectObject(back, backBmp);

    // Mask: 1 where the bitmap has the transparent colour.
    COLORREF oldSrcBk = SetBkColor(src, transparent);
    // Copying from colour to one bit per pixel, GDI gives 1 where a pixel equals the source's
    // background colour and 0 elsewhere.
    BitBlt(mask, 0, 0, w, h, src, 0, 0, SRCCOPY);
    SetBkColor(src, oldSrcBk);
    // The bitmap with its transparent pixels black.
    BitBlt(work, 0, 0, w, h, src, 0, 0, SRCCOPY);
    // Copying the mask to colour, GDI draws its 1 bits in the background colour and its 0 bits in
    // the text colour. Black and white this way round make the AND clear the transparent pixels
    // and keep the shape.
    SetBkColor(work, RGB(0, 0, 0));
    SetTextColor(work, RGB(255, 255, 255));
    BitBlt(work, 0, 0, w, h, mask, 0, 0, SRCAND);
    // The background colour where the mask is set, black elsewhere.
    RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(GetBkColor(dc));
    FillRect(back, &all, brush);
    DeleteObject(brush);
    // The colours are swapped, so the same mask now keeps the transparent places and clears the
    // shape.
    SetBkColor(back, RGB(255, 255, 255));
    SetTextColor(back, RGB(0, 0, 0));
    BitBlt(back, 0, 0, w, h, mask, 0, 0, SRCAND);
    // One side is black at each pixel, so OR just picks the other: a lamp pixel stays as it is,
    // and a blue one becomes the background.
    BitBlt(work, 0, 0, w, h, back, 0, 0, SRCPAINT);
    BitBlt(dc, x, y, w, h, work, 0, 0, SRCCOPY);

    // The bitmaps must be out of their device contexts before they are deleted. The caller's
    // bitmap is only released, not deleted.
    SelectObject(src, oldSrc);
    SelectObject(mask, oldMask);
    SelectObject(work, oldWork);
    SelectObject(back, oldBack);
    DeleteObject(maskBmp);
    DeleteObject(workBmp);
    DeleteObject(backBmp);
    DeleteDC(src);
    DeleteDC(mask);
    DeleteDC(work);
    DeleteDC(back);
}

void DrawPickerItem(const DRAWITEMSTRUCT* item, bool driveList) {
    // An empty control asks for its focus to be drawn with item -1, which has no text or data.
    if (item == nullptr || int16_t(item->itemID) < 0) return;
    HDC dc = item->hDC;
    const RECT& rc = item->rcItem;
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        HWND ctl = item->hwndItem;
        WPARAM index = WPARAM(item->itemID);
        DWORD data = DWORD(SendMessage(ctl, driveList ? CB_GETITEMDATA : LB_GETITEMDATA, index, 0));
        LRESULT len = SendMessage(ctl, driveList ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
        // At least one byte, so the text is an empty string even when the length could not be had.
        std::vector<char> text(size_t(len > 0 ? len : 0) + 1, '\0');
        if (len > 0) SendMessage(ctl, driveList ? CB_GETLBTEXT : LB_GETTEXT, index, LPARAM(text.data()));
        bool selected = (item->itemState & ODS_SELECTED) != 0;
        COLORREF oldText = 0, oldBk = 0;
        // Set before anything is drawn: the text call fills the row with the background colour,
        // and the bitmap takes its transparent places from it.
        if (selected) {
            oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            oldBk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        }
        HBITMAP bmp = BitmapOf(driveList, int16_t(HIWORD(data)));
        // Drives start at the left edge; directories move 4 pixels per level, so level 0 starts at
        // 4 and level 2 at 12.
        int16_t x = int16_t(rc.left + (driveList ? 0 : (int16_t(LOWORD(data)) + 1) * 4));
        BITMAP bm{};
        if (bmp) GetObject(bmp, int16_t(sizeof bm), &bm);
        // ETO_OPAQUE fills the whole row, so the bitmap has to be drawn after the text. Without a
        // bitmap the width in bm is zero and the text moves left.
        ExtTextOut(dc, int16_t(x + bm.bmWidth + 4), int16_t(rc.top), ETO_OPAQUE | ETO_CLIPPED, &rc, text.data(),
                   UINT(std::strlen(text.data())), nullptr);
        if (bmp) {
            int16_t y = int16_t(rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2);
            DrawTransparentBitmap(dc, x, y, bmp, RGB(0, 0, 255));
        }
        if (selected) {
            SetTextColor(dc, oldText);
            SetBkColor(dc, oldBk);
        }
    }
    // DrawFocusRect inverts pixels, so a change of focus alone switches the frame on or off. After
    // a repaint, which wiped the frame, the state puts it back.
    if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &rc);
}

BOOL DirPickerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // Shown before the lists are filled, so the dialog is on screen while the drives are
            // read.
            ShowWindow(dialog, SW_SHOW);
            UpdateWindow(dialog);
            FillDrives(dialog);
            gCurrentDir = "c:\\";
            // The process's drive and directory are brought in line with gCurrentDir, since later
            // choices start from them.
            _chdrive(3);
            dos::chdir(gCurrentDir.c_str());
            FillDirs(dialog, gCurrentDir.c_str());
            return TRUE;
        case WM_MEASUREITEM:
            MeasureItem(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // The control's id decides between combo box and list box messages when the line is
            // read.
            DrawPickerItem(dis, dis->CtlID == UINT(kDriveCombo));
            return TRUE;
        }
        case WM_COMMAND: {
            // The notification code is in the high word of lParam, and the control's id is in
            // wParam.
            WORD code = HIWORD(DWORD(lParam));
            switch (int16_t(wParam)) {
                case IDOK: EndDialog(dialog, 1); return TRUE;
                case kDriveCombo:
                    if (code == CBN_SELCHANGE) DriveChanged(dialog);
                    return TRUE;
                case kDirList:
                    if (code == LBN_DBLCLK) DirChosen(dialog);
                    return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}

int16_t RunDirPicker(HWND owner) {
    if (!gHaveInstance) {
        TApplication* app = GetApplicationObject();
        gInstance = app ? app->hInstance : nullptr;
        gHaveInstance = true;
    }
    // Must come before DialogBox: WM_MEASUREITEM arrives while the controls are being made and
    // looks at the first bitmap.
    LoadBitmaps();
    DLGPROC proc = MakeProcInstance(&DirPickerDlgProc, gInstance);
    int16_t result = DialogBox(gInstance, MAKEINTRESOURCE(10), owner, proc);
    // DialogBox returns only when the dialog has ended, so the procedure instance and the bitmaps
    // are no longer in use.
    FreeProcInstance(proc);
    DeleteBitmaps();
    return result;
}

bool ChooseDirectory(zFileSpec& spec) {
    TApplication* app = GetApplicationObject();
    HWND owner = app && app->MainWindow ? app->MainWindow->HWindow : nullptr;
    // Only OK changes the zFileSpec: a dialog that could not be made must not
    // look like a chosen directory.
    if (RunDirPicker(owner) != 1) return false;
    std::string dir = gCurrentDir;
    // "c:\qv" becomes "c:\qv\", while the root "c:\" already ends as needed.
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    spec.SetPath(dir.c_str());
    return true;
}
