// Shared parts of the standard controls: per-window state, fonts, notices to
// the parent, colours from WM_CTLCOLOR and the flat 3.1 drawing helpers.
#pragma once

#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace ctl_detail {

// State of one control window, kept in a window property and freed at WM_NCDESTROY.
struct CtlState {
    virtual ~CtlState() = default;
    HFONT font = nullptr;  // 0: the system font
};
CtlState* GetState(HWND h);
void SetState(HWND h, CtlState* state);  // takes ownership
void FreeState(HWND h);
template <class T>
T* StateOf(HWND h) { return dynamic_cast<T*>(GetState(h)); }

// The procedures of the classes.
LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
constexpr const char* kComboListClass = "ComboLBox";
// A dropped list hands its mouse messages to its combo box: wParam the message, lParam its point.
constexpr UINT kComboListMouse = WM_USER + 0x7F00;
// The list state behind a combo box's dropped list.
struct ListState;

HFONT FontOf(HWND h);
// WM_SETFONT and WM_GETFONT for every control; true when handled.
bool FontMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
int16_t FontHeight(HDC dc);
int16_t AveCharWidth(HFONT font);

DWORD Style(HWND h);
// WM_COMMAND to the parent: wParam the id, lParam MAKELONG(control, code).
void Notify(HWND h, WORD code);
// The parent's WM_CTLCOLOR brush (the DC's colours set by it).
HBRUSH CtlColor(HWND h, HDC dc, WORD type);

// Drawing.
void FillColor(HDC dc, const RECT& r, COLORREF c);
void FillBox(HDC dc, int16_t l, int16_t t, int16_t r, int16_t b, COLORREF c);
void FrameColor(HDC dc, const RECT& r, COLORREF c);
// The 3.1 raised face: face colour, white top-left, shadow bottom-right.
void Raised(HDC dc, const RECT& r, int16_t depth);
// A small filled triangle (dir 0 up, 1 down, 2 left, 3 right).
void Arrow(HDC dc, int16_t cx, int16_t cy, int dir, COLORREF c);
// A scroll-bar button face with its arrow (pressed: flat, arrow shifted).
void ArrowButton(HDC dc, const RECT& r, int dir, bool pressed, bool enabled);

bool EqualNoCase(const std::string& a, const std::string& b);
// <0, 0, >0 comparing without case, as lstrcmpi.
int CompareNoCase(const std::string& a, const std::string& b);
bool StartsNoCase(const std::string& text, const std::string& prefix);

}  // namespace ctl_detail
