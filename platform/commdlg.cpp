// The Open and Save As dialogs, built over the dialog manager, the standard
// controls and the DOS layer.
#include "platform/commdlg.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/user.h"

namespace {

// Shared by all calls: Run clears it on entry and Fail sets it. A cancelled dialog leaves it at 0,
// which is how a caller tells Cancel from a failure, since both return FALSE.
DWORD gLastError = 0;

const char* const kSessionProp = "ArboletFileDialog";

struct Filter {
    std::string description;
    std::string patterns;  // ';' separated
};

// The state of one dialog. It lives on Run's stack and the window holds only a pointer to it, so
// it must outlast the dialog; that holds because the dialog is modal. The dialog writes chosen and
// filterIndex, and Deliver reads them after it has closed.
struct Session {
    OPENFILENAME* ofn = nullptr;
    bool save = false;
    HWND dlg = nullptr;
    std::vector<Filter> filters;
    int16_t filterIndex = 0;  // 0-based, -1 when there is no filter
    std::string patterns = "*.*";
    std::string dir;          // "C:\" or "C:\DIR"
    std::string startName;
    std::string chosen;       // the full path, once OK has taken it
    bool hookLive = false;    // from the hook's WM_INITDIALOG on
};

// Changes ASCII letters only; bytes above 127 in a name stay as they are, whatever the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Empty parts are dropped, so "*.txt; *.doc;" gives "*.txt" and "*.doc". Setting start to one past
// the end of the string is what ends the loop.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(sep, start);
        if (end == std::string::npos) end = s.size();
        std::string part = Trim(s.substr(start, end - start));
        if (!part.empty()) out.push_back(part);
        start = end + 1;
    }
    return out;
}

// The pairs up to the double NUL; a description without a pattern ends them.
std::vector<Filter> ParseFilters(const char* p) {
    std::vector<Filter> out;
    if (!p) return out;
    // Each step skips a string and its NUL. "Text\0*.txt\0\0" gives one filter, and the loop then
    // stops on the second NUL in a row.
    while (*p) {
        Filter f;
        f.description = p;
        p += f.description.size() + 1;
        if (!*p) break;
        f.patterns = p;
        p += f.patterns.size() + 1;
        out.push_back(std::move(f));
    }
    return out;
}

// A root directory already ends in a backslash and a deeper one does not: "C:\" and "A.TXT" give
// "C:\A.TXT", while "C:\DIR" gives "C:\DIR\A.TXT".
std::string Join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '\\') return dir + name;
    return dir + "\\" + name;
}

bool IsDirectory(const std::string& path) {
    dos::FileInfo info;
    return dos::GetInfo(path.c_str(), info) && (info.attrib & dos::kAttrDirectory);
}

// False for a directory as well as for a missing path, so a false here does not mean that the name
// is free.
bool IsFile(const std::string& path) {
    dos::FileInfo info;
    return dos::GetInfo(path.c_str(), info) && !(info.attrib & dos::kAttrDirectory);
}

// The full path of what the user typed, relative to the dialog's directory.
bool Resolve(const Session& s, const std::string& typed, std::string& full) {
    std::string path;
    // With the dialog in "C:\WORK", "D:A.TXT" is passed on as it is, "\TEMP" takes the drive and
    // becomes "C:\TEMP", and "SUB\A.TXT" becomes "C:\WORK\SUB\A.TXT".
    if (typed.size() >= 2 && typed[1] == ':') path = typed;           // drive given
    else if (!typed.empty() && typed[0] == '\\') path = s.dir.substr(0, 2) + typed;
    else path = Join(s.dir, typed);
    return dos::FullPath(path.c_str(), full);
}

// The index just past the last backslash or colon: 2 for "C:A.TXT", 0 for a bare name, and the
// full length for "C:\DIR\", whose name part is then empty.
size_t NameStart(const std::string& path) {
    size_t p = path.find_last_of("\\:");
    return p == std::string::npos ? 0 : p + 1;
}

// A DOS 8.3 name: one to eight characters, an optional extension of up to three.
bool IsValidName(const std::string& name) {
    static const char* const kBad = "\"*+,/:;<=>?[\\]|";
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // "A.B.C" splits into "A" and "B.C"; that extension is three characters long, so only the
    // search for a second dot rejects it.
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
    // The test for blanks and control characters has to come before strchr, which would find the
    // terminating NUL if c were 0.
    for (unsigned char c : name)
        if (c <= ' ' || (c != '.' && std::strchr(kBad, c))) return false;
    return true;
}

std::string ItemText(HWND dlg, int16_t id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return "";
    int16_t n = GetWindowTextLength(c);
    // One byte more than the text, for the NUL the control writes; the resize below cuts it off
    // again. A negative count is treated as empty.
    std::string text(size_t(std::max<int16_t>(n, 0)) + 1, '\0');
    int16_t got = GetWindowText(c, &text[0], int16_t(text.size()));
    text.resize(size_t(std::max<int16_t>(got, 0)));
    return text;
}

// The caller passes the length and text messages, so the same code reads list boxes (LB_) and
// combo boxes (CB_). A negative length, the controls' error answer, gives an empty string.
std::string ListText(HWND list, LRESULT index, UINT getLen, UINT getText) {
    LRESULT n = SendMessage(list, getLen, WPARAM(index), 0);
    if (n < 0) return "";
    std::string text(size_t(n) + 1, '\0');
    LRESULT got = SendMessage(list, getText, WPARAM(index), LPARAM(&text[0]));
    text.resize(got < 0 ? 0 : std::min(size_t(got), size_t(n)));
    return text;
}

void FillFiles(Session& s) {
    // The set sorts the names and merges those matched by more than one pattern, as "*.txt;a*.*"
    // would do for "a.txt". Names are lowered before they go in, so case affects neither the order
    // nor the merging.
    std::set<std::string> names;
    for (const std::string& pattern : Split(s.patterns, ';')) {
        std::string spec = Join(s.dir, pattern);
        ffblk ff;
        for (int16_t r = findfirst(spec.c_str(), &ff, 0); r == 0; r = findnext(&ff))
            if (!(ff.ff_attrib & (FA_DIREC | FA_LABEL))) names.insert(Lower(ff.ff_name));
        findclose(&ff);
    }
    HWND list = GetDlgItem(s.dlg, kFileDlgFileList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& n : names) SendMessage(list, LB_ADDSTRING, 0, LPARAM(n.c_str()));
}

void FillDirectories(Session& s) {
    std::vector<std::string> dirs;
    std::string spec = Join(s.dir, "*.*");
    ffblk ff;
    // FA_DIREC adds directories to the search but does not leave out files, hence the attribute
    // test. "." is skipped and ".." is kept as the way up.
    for (int16_t r = findfirst(spec.c_str(), &ff, FA_DIREC); r == 0; r = findnext(&ff))
        if ((ff.ff_attrib & FA_DIREC) && std::strcmp(ff.ff_name, ".") != 0) dirs.push_back(Lower(ff.ff_name));
    findclose(&ff);
    // The parent entry is forced to the top; by plain character order a name such as "#tmp" would
    // come before "..".
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
        return (a == "..") != (b == "..") ? a == ".." : a < b;
    });
    HWND list = GetDlgItem(s.dlg, kFileDlgDirList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // The brackets mark a directory in the list, and Command strips them again on a double-click;
    // the two must agree.
    for (const std::string& d : dirs) SendMessage(list, LB_ADDSTRING, 0, LPARAM(("[" + d + "]").c_str()));
}

void FillDrives(Session& s) {
    HWND combo = GetDlgItem(s.dlg, kFileDlgDriveCombo);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    // Drives count from 0 for A here, so s.dir has to start with an upper-case letter for its
    // drive to be selected.
    int16_t current = int16_t(s.dir[0] - 'A');
    for (int16_t d = 0; d < 26; ++d) {
        if (dos::DriveType(d) == dos::kDriveNone) continue;
        char text[3] = {char('a' + d), ':', '\0'};
        LRESULT at = SendMessage(combo, CB_ADDSTRING, 0, LPARAM(text));
        // The selection uses the position the combo returned, not d, because absent drives leave
        // gaps: with only A and C present, C is drive 2 at position 1.
        if (d == current) SendMessage(combo, CB_SETCURSEL, WPARAM(at), 0);
    }
}

// Moves the dialog to an existing directory; false (and nothing changed) otherwise.
bool SetDirectory(Session& s, const std::string& path) {
    std::string full;
    // Everything is checked before s.dir changes. The three fill functions below read s.dir, so it
    // has to be set before they run.
    if (!dos::FullPath(path.c_str(), full) || !IsDirectory(full)) return false;
    s.dir = full;
    SetDlgItemText(s.dlg, kFileDlgDirText, Lower(full).c_str());
    FillFiles(s);
    FillDirectories(s);
    FillDrives(s);
    return true;
}

void SetNameText(Session& s, const std::string& text) {
    SetDlgItemText(s.dlg, kFileDlgNameEdit, text.c_str());
    // Selects the whole text, from 0 to 0xFFFF, so that the next key typed replaces it.
    SendDlgItemMessage(s.dlg, kFileDlgNameEdit, EM_SETSEL, 0, LPARAM(MAKELONG(0, 0xFFFF)));
}

const char* Caption(const Session& s) {
    if (s.ofn->lpstrTitle) return s.ofn->lpstrTitle;
    return s.save ? "Save As" : "Open";
}

// Leaves the dialog open. The message box took the focus, so it is given back to the name edit
// with the text selected, ready to be typed over.
void Complain(Session& s, const std::string& text) {
    MessageBox(s.dlg, text.c_str(), Caption(s), MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(s.dlg, kFileDlgNameEdit));
    SendDlgItemMessage(s.dlg, kFileDlgNameEdit, EM_SETSEL, 0, LPARAM(MAKELONG(0, 0xFFFF)));
}

void Init(Session& s) {
    HWND combo = GetDlgItem(s.dlg, kFileDlgTypeCombo);
    for (const Filter& f : s.filters) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(f.description.c_str()));
    if (s.filterIndex >= 0) SendMessage(combo, CB_SETCURSEL, WPARAM(s.filterIndex), 0);
    std::string cwd;
    dos::FullPath(".", cwd);
    // Tries the starting directory, then the current one, then the root of C. A failed try changes
    // nothing, so the next starts from the same state.
    if (!SetDirectory(s, s.dir) && !SetDirectory(s, cwd)) SetDirectory(s, "C:\\");
    SetNameText(s, s.startName.empty() ? s.patterns : s.startName);
    SetFocus(GetDlgItem(s.dlg, kFileDlgNameEdit));
}

// The name edit's text (or the file list's double-clicked entry) on OK.
void TakeName(Session& s, const std::string& typedText) {
    // Blank input is ignored, a wildcard changes the listed pattern, and a directory is opened;
    // all three keep the dialog up. Only a file name that passes every check below is stored and
    // ends it.
    std::string typed = Trim(typedText);
    if (typed.empty()) return;
    if (HasWildcard(typed)) {
        size_t at = NameStart(typed);
        if (at > 0) {
            std::string dirPart = typed.substr(0, at);
            std::string full;
            // "sub\" loses its backslash before the lookup, but "\" and "c:\" keep theirs, because
            // there it stands for the root.
            if (dirPart.size() > 1 && dirPart.back() == '\\' && dirPart[dirPart.size() - 2] != ':') dirPart.pop_back();
            if (!Resolve(s, dirPart, full) || !IsDirectory(full)) {
                Complain(s, typed + "\nPath does not exist.\nPlease verify that the correct path was given.");
                return;
            }
            // Has to be set before SetDirectory, which fills the file list from s.patterns.
            s.patterns = typed.substr(at);
            SetDirectory(s, full);
        } else {
            s.patterns = typed;
            FillFiles(s);
        }
        SetNameText(s, s.patterns);
        return;
    }
    std::string full;
    if (!Resolve(s, typed, full)) {
        Complain(s, typed + "\nThis filename is not valid.");
        return;
    }
    // Tested before the default extension is added, so typing "sub" opens an existing directory of
    // that name and does not turn into "sub.txt".
    if (IsDirectory(full)) {
        SetDirectory(s, full);
        SetNameText(s, s.patterns);
        return;
    }
    size_t at = NameStart(full);
    std::string name = full.substr(at);
    std::string dir = full.substr(0, at);
    // A name typed with a final dot has no extension and gets none.
    bool typedDot = typed.substr(NameStart(typed)).find('.') != std::string::npos;
    // With a default extension of "txt", "notes" becomes "notes.txt" and "report.doc" stays as it
    // is. "notes." gets no extension, and the next line removes a dot left at its end.
    if (!typedDot && s.ofn->lpstrDefExt && *s.ofn->lpstrDefExt) name += std::string(".") + s.ofn->lpstrDefExt;
    if (!name.empty() && name.back() == '.') name.pop_back();
    full = dir + name;
    // Runs on the completed name, so a default extension of more than three characters is refused
    // here too.
    if (!IsValidName(name)) {
        Complain(s, Lower(name) + "\nThis filename is not valid.");
        return;
    }
    DWORD flags = s.ofn->Flags;
    // OFN_FILEMUSTEXIST checks the directory as well, so a wrong path gets its own message and not
    // "File not found".
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsDirectory(dir)) {
        Complain(s, Lower(full) + "\nPath does not exist.\nPlease verify that the correct path was given.");
        return;
    }
    bool exists = IsFile(full);
    if ((flags & OFN_FILEMUSTEXIST) && !exists) {
        Complain(s, Lower(name) + "\nFile not found.\nPlease verify the correct filename was given.");
        return;
    }
    // Asked only when saving. Any answer but Yes returns to the dialog with the typed name
    // unchanged.
    if (s.save && (flags & OFN_OVERWRITEPROMPT) && exists) {
        std::string text = Lower(full) + " already exists.\nDo you want to replace it?";
        if (MessageBox(s.dlg, text.c_str(), Caption(s), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            SetFocus(GetDlgItem(s.dlg, kFileDlgNameEdit));
            return;
        }
    }
    // Behaves like the 3.1 platform: the path comes back in lower case.
    s.chosen = Lower(full);
    EndDialog(s.dlg, IDOK);
}

void Command(Session& s, WPARAM wp, LPARAM lp) {
    int16_t id = int16_t(uint16_t(wp));
    // In the 16-bit form of WM_COMMAND, wp holds the control id and the high word of lp holds the
    // notification code.
    WORD code = HIWORD(uint32_t(lp));
    switch (id) {
    case IDOK: TakeName(s, ItemText(s.dlg, kFileDlgNameEdit)); break;
    case IDCANCEL: EndDialog(s.dlg, IDCANCEL); break;
    case kFileDlgFileList: {
        HWND list = GetDlgItem(s.dlg, kFileDlgFileList);
        LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
        // A negative index means nothing is selected.
        if (sel < 0) break;
        std::string name = ListText(list, sel, LB_GETTEXTLEN, LB_GETTEXT);
        if (code == LBN_SELCHANGE) SetNameText(s, name);
        else if (code == LBN_DBLCLK) TakeName(s, name);
        break;
    }
    case kFileDlgDirList:
        if (code == LBN_DBLCLK) {
            HWND list = GetDlgItem(s.dlg, kFileDlgDirList);
            LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
            std::string entry = sel < 0 ? "" : ListText(list, sel, LB_GETTEXTLEN, LB_GETTEXT);
            // Takes the brackets off, so "[sub]" in "C:\WORK" leads to "C:\WORK\sub". The ".."
            // entry goes the same way and is left for dos::FullPath to resolve.
            if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']')
                SetDirectory(s, Join(s.dir, entry.substr(1, entry.size() - 2)));
        }
        break;
    case kFileDlgDriveCombo:
        if (code == CBN_SELCHANGE) {
            HWND combo = GetDlgItem(s.dlg, kFileDlgDriveCombo);
            LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
            std::string entry = sel < 0 ? "" : ListText(combo, sel, CB_GETLBTEXTLEN, CB_GETLBTEXT);
            if (entry.size() >= 2 && entry[1] == ':') {
                char cwd[260];
                // getdcwd counts drives from 1 for A, unlike DriveType and SetCurrentDrive, which
                // count from 0; "c:" gives 3. Setting bit 0x20 makes the letter lower case first.
                int16_t drive = int16_t((entry[0] | 0x20) - 'a' + 1);
                // A new drive opens in its own current directory. If that cannot be read or
                // entered, s.dir is unchanged and the combo has to be put back.
                if (dos::getdcwd(drive, cwd, int16_t(sizeof cwd)) && SetDirectory(s, cwd)) break;
                FillDrives(s);  // back to the drive still in use
            }
        }
        break;
    case kFileDlgTypeCombo:
        if (code == CBN_SELCHANGE) {
            LRESULT sel = SendDlgItemMessage(s.dlg, kFileDlgTypeCombo, CB_GETCURSEL, 0, 0);
            // The combo position serves as the index into s.filters. This works because Init adds
            // the descriptions in that order and the combo has no sort style.
            if (sel >= 0 && size_t(sel) < s.filters.size()) {
                s.filterIndex = int16_t(sel);
                s.patterns = s.filters[size_t(sel)].patterns;
                FillFiles(s);
                SetNameText(s, s.patterns);
            }
        }
        break;
    default: break;
    }
}

// Null before WM_INITDIALOG has stored the pointer and after WM_NCDESTROY has removed it;
// FileDialogProc then leaves the message alone.
Session* SessionOf(HWND dlg) { return reinterpret_cast<Session*>(GetProp(dlg, kSessionProp)); }

UINT CallHook(Session& s, HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (!s.hookLive || !(s.ofn->Flags & OFN_ENABLEHOOK) || !s.ofn->lpfnHook) return 0;
    return s.ofn->lpfnHook(dlg, msg, wp, lp);
}

// Behaves like the 3.1 platform: the hook gets the messages from
// WM_INITDIALOG on, and its WM_INITDIALOG carries the OPENFILENAME.
BOOL FileDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* s = reinterpret_cast<Session*>(lp);
        s->dlg = dlg;
        // The window and the property must be in place before Init: it looks up controls through
        // s->dlg, and notifications sent while they are filled find the session through the
        // property.
        SetProp(dlg, kSessionProp, reinterpret_cast<HANDLE>(s));
        Init(*s);
        // Set only after Init, so the hook sees none of the messages caused by filling the
        // controls and finds them complete at its own WM_INITDIALOG.
        s->hookLive = true;
        // FALSE tells the dialog manager to keep the focus Init put on the name edit; a nonzero
        // answer from the hook lets it set the default focus.
        return CallHook(*s, dlg, msg, wp, reinterpret_cast<LPARAM>(s->ofn)) ? TRUE : FALSE;
    }
    Session* s = SessionOf(dlg);
    if (!s) return FALSE;
    if (msg == WM_NCDESTROY) {
        // The hook still gets this message through the local pointer; later messages find no
        // session.
        RemoveProp(dlg, kSessionProp);
        CallHook(*s, dlg, msg, wp, lp);
        return FALSE;
    }
    // A nonzero answer from the hook ends the handling, so a hook can take over even OK and
    // Cancel.
    if (CallHook(*s, dlg, msg, wp, lp)) return TRUE;
    if (msg == WM_COMMAND) {
        Command(*s, wp, lp);
        return TRUE;
    }
    return FALSE;
}

DialogItemTemplate Item(const char* cls, const char* text, int16_t id, DWORD style, int16_t x, int16_t y,
                        int16_t cx, int16_t cy) {
    DialogItemTemplate it;
    it.className = cls;
    it.text = text;
    it.id = id;
    it.style = WS_VISIBLE | style;
    it.x = x;
    it.y = y;
    it.cx = cx;
    it.cy = cy;
    return it;
}

DialogTemplate Template(const Session& s) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 36;
    t.y = 24;
    t.cx = 268;
    t.cy = 134;
    t.caption = Caption(s);
    t.pointSize = 8;
    t.face = "Helv";
    // Tab order is creation order: the name first.
    t.items.push_back(Item("STATIC", "File &Name:", kFileDlgNameLabel, SS_LEFT, 6, 6, 76, 9));
    t.items.push_back(Item("EDIT", "", kFileDlgNameEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 6, 16,
                           90, 12));
    t.items.push_back(Item("LISTBOX", "", kFileDlgFileList,
                           LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 32, 90, 68));
    t.items.push_back(Item("STATIC", "&Directories:", kFileDlgDirLabel, SS_LEFT, 110, 6, 92, 9));
    // SS_NOPREFIX shows an "&" in a directory name as it is, not as an underline under the next
    // letter.
    t.items.push_back(Item("STATIC", "", kFileDlgDirText, SS_LEFT | SS_NOPREFIX, 110, 18, 92, 9));
    t.items.push_back(Item("LISTBOX", "", kFileDlgDirList,
                           LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 110, 32, 92, 68));
    t.items.push_back(Item("STATIC", "List Files of &Type:", kFileDlgTypeLabel, SS_LEFT, 6, 104, 90, 9));
    t.items.push_back(Item("COMBOBOX", "", kFileDlgTypeCombo,
                           CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 114, 90, 36));
    t.items.push_back(Item("STATIC", "Dri&ves:", kFileDlgDriveLabel, SS_LEFT, 110, 104, 92, 9));
    // The height of a combo box includes its dropped-down list, so these 68 units are not the
    // height of the closed control.
    t.items.push_back(Item("COMBOBOX", "", kFileDlgDriveCombo,
                           CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 110, 114, 92,
                           68));
    t.items.push_back(Item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 6, 50, 14));
    t.items.push_back(Item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 24, 50, 14));
    return t;
}

// The caller's text, read no further than max bytes.
std::string Bounded(const char* text, DWORD max) {
    if (!text) return "";
    size_t n = 0;
    while (n < max && text[n]) ++n;
    return std::string(text, n);
}

BOOL Fail(DWORD code) {
    gLastError = code;
    return FALSE;
}

// Copies the result out; FNERR_BUFFERTOOSMALL leaves everything past the
// size word untouched.
BOOL Deliver(Session& s) {
    OPENFILENAME* ofn = s.ofn;
    size_t at = NameStart(s.chosen);
    std::string title = s.chosen.substr(at);
    // Both buffers are measured, with room for the NUL, before anything is copied, so a title that
    // does not fit also keeps the path from being written.
    if (s.chosen.size() + 1 > ofn->nMaxFile || (ofn->lpstrFileTitle && title.size() + 1 > ofn->nMaxFileTitle)) {
        size_t need = s.chosen.size() + 1;
        if (ofn->nMaxFile >= 2) {
            // The size needed goes out low byte first: 300 is stored as 0x2C, 0x01. A one-byte
            // buffer cannot hold it and is left alone.
            ofn->lpstrFile[0] = char(need & 0xFF);
            ofn->lpstrFile[1] = char((need >> 8) & 0xFF);
        }
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(ofn->lpstrFile, s.chosen.c_str(), s.chosen.size() + 1);
    if (ofn->lpstrFileTitle) std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    ofn->nFileOffset = UINT(at);
    size_t dot = title.find('.');
    // For "c:\dir\notes.txt" the name starts at 7 and the extension at 7 + 5 + 1 = 13. Without a
    // dot the offset points at the terminating NUL.
    ofn->nFileExtension = UINT(dot == std::string::npos ? s.chosen.size() : at + dot + 1);
    if (s.filterIndex >= 0) ofn->nFilterIndex = DWORD(s.filterIndex + 1);
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
        std::string dir = s.chosen.substr(0, at);
        if (dir.size() > 3) dir.pop_back();  // "c:\dir\" -> "c:\dir"
        // DOS keeps a current directory for each drive and chdir does not switch drives, so both
        // calls are needed. Drives count from 0 here: "c" gives 2.
        dos::SetCurrentDrive(int16_t((dir[0] | 0x20) - 'a'));
        dos::chdir(dir.c_str());
    }
    gLastError = 0;
    return TRUE;
}

BOOL Run(OPENFILENAME* ofn, bool save) {
    gLastError = 0;
    if (!ofn || (ofn->lStructSize != kOpenFileNameSize31 && ofn->lStructSize != sizeof(OPENFILENAME)))
        return Fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) return Fail(CDERR_NOHOOK);
    if (!RegisterControlClasses()) return Fail(CDERR_DIALOGFAILURE);

    Session s;
    s.ofn = ofn;
    s.save = save;
    s.filters = ParseFilters(ofn->lpstrFilter);
    if (!s.filters.empty()) {
        DWORD index = ofn->nFilterIndex;
        // The caller counts filters from 1, so 2 selects index 1. Zero or a number past the end
        // falls back to the first filter.
        s.filterIndex = int16_t(index >= 1 && index <= s.filters.size() ? index - 1 : 0);
        s.patterns = s.filters[size_t(s.filterIndex)].patterns;
    } else {
        s.filterIndex = -1;
    }
    // The starting directory: the path in lpstrFile, else lpstrInitialDir, else the current one.
    std::string start = Trim(Bounded(ofn->lpstrFile, ofn->nMaxFile));
    std::string cwd;
    dos::FullPath(".", cwd);
    s.dir = cwd;
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        std::string full;
        // An initial directory that does not exist is passed over, and the current one stays.
        if (dos::FullPath(ofn->lpstrInitialDir, full) && IsDirectory(full)) s.dir = full;
    }
    if (!start.empty()) {
        std::string full;
        if (dos::FullPath(start.c_str(), full) && IsDirectory(full)) {
            s.dir = full;
        } else {
            // "c:\docs\*.txt" splits at 8: the directory is used if it exists, and the wildcard
            // replaces the filter's patterns. startName then stays empty, which makes Init show
            // the pattern in the name edit.
            size_t at = NameStart(start);
            std::string dirPart = start.substr(0, at);
            if (at > 0 && dos::FullPath(dirPart.c_str(), full) && IsDirectory(full)) s.dir = full;
            start = start.substr(at);
            if (HasWildcard(start)) {
                s.patterns = start;
                start.clear();
            }
            s.startName = Lower(start);
        }
    }

    DialogTemplate t = Template(s);
    // Returns only once the dialog has ended, which keeps the addresses of s and t valid for as
    // long as the window uses them.
    int16_t result = DialogBoxIndirectParam(nullptr, &t, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&s));
    if (result == -1) return Fail(CDERR_DIALOGFAILURE);
    // Cancel ends here with gLastError still 0.
    if (result != IDOK || s.chosen.empty()) return FALSE;
    return Deliver(s);
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return Run(ofn, false); }

BOOL GetSaveFileName(OPENFILENAME* ofn) { return Run(ofn, true); }

// Holds the result of the latest call only; the next one clears it before checking its arguments.
DWORD CommDlgExtendedError() { return gLastError; }
