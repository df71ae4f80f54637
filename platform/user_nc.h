// The non-client area: its layout and drawing, hit testing, icons and icon
// titles, the window scroll bars, system metrics.
#pragma once

#include "platform/user_internal.h"

namespace user_detail {

// Sizes of the 3.1 look at 96 dpi.
constexpr int32_t kFrame = 4;
constexpr int32_t kCaption = 18;  // the bar; a line follows it
constexpr int32_t kMenuBar = 18;
constexpr int32_t kScroll = 17;
constexpr int32_t kIconCellW = 76;
constexpr int32_t kIconBox = 36;
constexpr int32_t kIconTitleH = 16;

Box ClientBoxInWindow(const Window* w);
// Position of the client origin in the parent's client coordinates.
void ClientOrigin(const Window* w, int32_t* x, int32_t* y);
void ScreenOfClient(const Window* w, int32_t* x, int32_t* y);
Box ScreenSize();
// Minimised windows sit in slots along the bottom of their parent's client area.
Box IconSlot(Window* w);
HBRUSH ClassBrush(Window* w);
void FillBrush(HDC dc, const RECT& r, HBRUSH b);
void Fill(HDC dc, const Box& b, COLORREF c);
// A raised box of the 3.1 buttons: face, white top-left, grey bottom-right.
void RaisedBox(HDC dc, const Box& b, bool pressed);
void Triangle(HDC dc, int32_t cx, int32_t cy, int dir, COLORREF c);
int32_t ThumbPos(const ScrollBar& sb, int32_t trackLen, int32_t thumb);
void DrawNonClient(Window* w);
void PaintIcon(Window* w);
int16_t HitTest(Window* w, int32_t x, int32_t y);
// The system-menu box on the screen (the whole icon of a minimised window).
Box SysBoxScreen(Window* w);

}  // namespace user_detail
