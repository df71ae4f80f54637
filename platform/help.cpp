// WinHelp over a plain text window or an outside viewer.
#include "platform/help.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "platform/winexec.h"

namespace {

constexpr const char* kClass = "ArboletHelp";

// One shown help text and its scroll state. lines is the number of newlines plus one, and top
// stays within 0..lines-1, so at least one line can be painted.
struct HelpWindow {
    HWND hwnd = nullptr;
    std::string text;
    int32_t top = 0;  // first line shown
    int32_t lines = 0;
};

// Allocated once and never destroyed, so a window torn down late in program exit still finds the
// map. Map nodes do not move, so a pointer from Of stays good until that entry itself is erased.
std::map<std::string, HelpWindow>& Windows() {
    static auto* w = new std::map<std::string, HelpWindow>;
    return *w;
}

// Returns null while CreateWindow is still running, because WinHelp stores the handle only after
// it returns; HelpProc must therefore cope with a null result.
HelpWindow* Of(HWND h) {
    for (auto& kv : Windows())
        if (kv.second.hwnd == h) return &kv.second;
    return nullptr;
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

LRESULT HelpProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    HelpWindow* w = Of(h);
    switch (msg) {
    case WM_PAINT: {
        // BeginPaint and EndPaint run even without an entry, since otherwise the window would stay
        // invalid and keep receiving WM_PAINT.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (w) {
            RECT r;
            GetClientRect(h, &r);
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            int32_t lh = tm.tmHeight > 0 ? tm.tmHeight : 16;
            size_t pos = 0;
            int32_t line = 0;
            int32_t y = 4;
            // The <= lets a text ending in a newline yield a last empty line, matching the count
            // in WinHelp: "a\nb\n" gives three lines, at positions 0, 2 and 4. Lines above top are
            // scanned but take no height.
            while (pos <= w->text.size() && y < r.bottom) {
                size_t end = w->text.find('\n', pos);
                if (end == std::string::npos) end = w->text.size();
                std::string s = w->text.substr(pos, end - pos);
                if (!s.empty() && s.back() == '\r') s.pop_back();
                if (line >= w->top) {
                    // The length is capped so that it fits the 16-bit count.
                    TextOut(dc, 4, int16_t(y), s.c_str(), int16_t(std::min<size_t>(s.size(), 32000)));
                    y += lh;
                }
                ++line;
                pos = end + 1;
            }
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_VSCROLL: {
        if (!w) break;
        int32_t top = w->top;
        switch (wp) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= 10; break;
        case SB_PAGEDOWN: top += 10; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: top = int16_t(LOWORD(uint32_t(lp))); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = w->lines; break;
        default: break;
        }
        // Clamping here lets the cases above overshoot: with 30 lines, a page down from 25 gives
        // 35 and ends at 29, as does SB_BOTTOM.
        top = std::max<int32_t>(0, std::min<int32_t>(top, std::max<int32_t>(0, w->lines - 1)));
        if (top != w->top) {
            w->top = top;
            SetScrollPos(h, SB_VERT, int16_t(std::min<int32_t>(top, 32767)), TRUE);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_NCDESTROY:
        for (auto it = Windows().begin(); it != Windows().end(); ++it)
            if (it->second.hwnd == h) {
                // Erasing invalidates both the iterator and w, so the loop stops at once and
                // neither is used afterwards.
                Windows().erase(it);
                break;
            }
        break;
    default: break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

bool Registered() {
    // Registering a class name twice fails, so an existing class counts as success.
    WNDCLASS wc;
    if (GetClassInfo(nullptr, kClass, &wc)) return true;
    wc = WNDCLASS{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HelpProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour stands in for a brush as its index plus one, which keeps index 0 distinct
    // from no brush.
    wc.hbrBackground = MakeHandle<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
    wc.lpszClassName = kClass;
    return RegisterClass(&wc) != 0;
}

// Whether the bytes look like text: no NUL and few control characters.
bool LooksLikeText(const std::string& s) {
    size_t odd = 0;
    for (unsigned char c : s) {
        if (c == 0) return false;
        if (c < 32 && c != '\n' && c != '\r' && c != '\t' && c != '\f') ++odd;
    }
    // Allows up to 5% control characters: 100 bytes may hold 5 (5 * 20 = 100) but not 6. An empty
    // string passes.
    return odd * 20 <= s.size();
}

// Appends to out and stops at 4 MB (1 << 22 bytes), so a longer file is shown cut short. Returns
// false only when the file cannot be opened.
bool ReadHost(const std::string& host, std::string& out) {
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < (1u << 22)) out.append(buf, n);
    std::fclose(f);
    return true;
}

void QuitAll() {
    // The handles are copied first because DestroyWindow sends WM_NCDESTROY, whose handler erases
    // from the map and would break a loop running over it.
    std::vector<HWND> all;
    for (auto& kv : Windows()) all.push_back(kv.second.hwnd);
    for (HWND h : all)
        if (IsWindow(h)) DestroyWindow(h);
    Windows().clear();
}

}  // namespace

BOOL WinHelp(HWND, const char* helpFile, UINT command, DWORD data) {
    std::string spec = helpFile ? helpFile : "";
    // Recorded before any check, so quits and calls that fail are seen too.
    ptest::RecordHelpCall({spec, command, data});
    if (command == HELP_QUIT) {
        QuitAll();
        return TRUE;
    }
    std::string file = spec, secondary;
    // "guide.hlp>notes" splits into the file "guide.hlp" and the secondary window "notes".
    size_t gt = spec.find('>');
    if (gt != std::string::npos) {
        file = spec.substr(0, gt);
        secondary = spec.substr(gt + 1);
    }
    std::string host;
    struct stat st;
    if (file.empty() || !dos::ToHostPath(file.c_str(), host) || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FALSE;
    // A non-empty ARBOLET_HELP takes over entirely: the viewer gets only the host path, not the
    // topic or the secondary window name.
    if (const char* viewer = std::getenv("ARBOLET_HELP"); viewer && *viewer)
        return winexec_detail::Spawn({viewer, host}) == 0 ? TRUE : FALSE;

    std::string contents;
    ReadHost(host, contents);
    std::string full;
    dos::FullPath(file.c_str(), full);
    std::string shown;
    if (LooksLikeText(contents)) {
        shown = contents;
    } else {
        char topic[64];
        std::snprintf(topic, sizeof topic, "%u", unsigned(data));
        shown = "Help file: " + full + "\nTopic: " + topic;
    }
    if (!Registered()) return FALSE;
    // Behaves like the 3.1 help program: one main window shows whichever file
    // was asked for last, a new topic or file replacing the one shown; each
    // named secondary window is a window of its own.
    std::string key = secondary.empty() ? std::string() : ">" + Upper(secondary);
    // Creates an entry with a null hwnd on first use. Secondary names are upper-cased in the key,
    // so "notes" and "Notes" share a window.
    HelpWindow& w = Windows()[key];
    w.text = shown;
    w.top = 0;
    w.lines = 1;
    for (char c : shown)
        if (c == '\n') ++w.lines;
    std::string title = secondary.empty() ? "Help - " + full : secondary;
    if (!w.hwnd || !IsWindow(w.hwnd)) {
        w.hwnd = CreateWindow(kClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        if (!w.hwnd) {
            // Removes the entry made above, which would otherwise stay in the map without a
            // window.
            Windows().erase(key);
            return FALSE;
        }
    } else {
        SetWindowText(w.hwnd, title.c_str());
        InvalidateRect(w.hwnd, nullptr, TRUE);
    }
    // The upper end matches the clamp in WM_VSCROLL. No redraw is asked for here because
    // SetScrollPos does it next.
    SetScrollRange(w.hwnd, SB_VERT, 0, int16_t(std::min<int32_t>(std::max<int32_t>(0, w.lines - 1), 32767)), FALSE);
    SetScrollPos(w.hwnd, SB_VERT, 0, TRUE);
    ShowWindow(w.hwnd, SW_SHOWNORMAL);
    return TRUE;
}
