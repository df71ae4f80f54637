// The non-client area: its layout and drawing, hit testing, icons and icon
// titles, the window scroll bars, system metrics.
#include "platform/user_nc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/controls.h"
#include "platform/resdata.h"
#include "platform/user.h"
#include "platform/user_focus.h"
#include "platform/user_internal.h"
#include "platform/user_paint.h"
#include "platform/user_tree.h"

using gdi_detail::Box;
using gdi_detail::Region;

namespace user_detail {

// Lays out, draws and hit-tests what surrounds a window's client area, and keeps the icons behind
// HICON handles. NcLayout is the base: it derives window-relative boxes from style, menu and size,
// and DrawNonClient, HitTest and the client coordinates all build on them, so a change there moves
// all of these together. Screen positions are found by climbing the parents up to the desktop. The
// scroll bar and menu functions change the window's state and then either mark the non-client area
// dirty or, when the client area changes size, invalidate the whole window and report its
// geometry.
struct Icon {
    gdi_detail::IconImage image;
};

struct IconStore {
    std::unordered_map<uintptr_t, std::unique_ptr<Icon>> icons;
    uintptr_t nextIcon = 0x0101;
};

IconStore& Icons() {
    // Never deleted, so handles still resolve while other static objects are destroyed at exit.
    static IconStore* s = new IconStore;
    return *s;
}

// Geometry.
Box ClientBoxInWindow(const Window* w) { return NcLayout(w).client; }

// Position of the client origin in the parent's client coordinates.
void ClientOrigin(const Window* w, int32_t* x, int32_t* y) {
    Box c = ClientBoxInWindow(w);
    *x = w->rect.l + c.l;
    *y = w->rect.t + c.t;
}

void ScreenOfClient(const Window* w, int32_t* x, int32_t* y) {
    // The desktop's client origin is the screen's, and this ends the climb: ClientScreenBox asks
    // WindowScreenBox, which comes back here with the parent.
    if (!w || !w->parent) {
        *x = 0;
        *y = 0;
        return;
    }
    Box b = ClientScreenBox(w);
    *x = b.l;
    *y = b.t;
}

Box ScreenSize() {
    // Read from the screen surface on each call, so a change of its size takes effect at once.
    gdi_detail::Surface& s = gdi_detail::Screen();
    return Box{0, 0, s.width, s.height};
}

// Minimised windows sit in slots along the bottom of their parent's client area.
Box IconSlot(Window* w) {
    Window* p = w->parent;
    Box pc = p == Desktop() ? ScreenSize() : ClientBoxInWindow(p);
    int32_t cw = pc.W();
    // At least one column, because a parent narrower than a cell would otherwise cause a division
    // by zero below.
    int32_t perRow = std::max<int32_t>(1, cw / kIconCellW);
    int32_t h = kIconBox + kIconTitleH;
    for (int32_t slot = 0;; ++slot) {
        int32_t x = (slot % perRow) * kIconCellW;
        // Slots fill from the bottom left, and further rows stack upwards. With 8 per row, slot 9
        // is column 1 of the second row, h + 8 pixels above the first. ArrangeIconicWindows uses
        // the same formula and must stay in step.
        int32_t y = pc.H() - h - 4 - (slot / perRow) * (h + 8);
        Box b{x, y, x + kIconCellW, y + h};
        bool used = false;
        // A slot is taken when a minimised sibling sits exactly at its origin; an icon moved off
        // the grid blocks none. The window itself is left out, so it may get its old slot again.
        for (Window* s : p->children)
            if (s != w && s->minimized && !s->destroyed && s->rect.l == b.l && s->rect.t == b.t) used = true;
        // The search is bounded: slot 201 is returned even when taken, so icons may then overlap.
        if (!used || slot > 200) return b;
    }
}

// System icons, drawn by code.
void DrawSystemIcon(int id, gdi_detail::IconImage& img) {
    img.width = img.height = 32;
    img.color.assign(32 * 32, 0);
    // Mask 1 with colour 0 is transparent in DrawIcon. The put helper clears the mask to make a
    // pixel opaque and ignores points outside the image.
    img.mask.assign(32 * 32, 1);
    auto put = [&](int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < 32 && y < 32) {
            img.color[size_t(y * 32 + x)] = c;
            img.mask[size_t(y * 32 + x)] = 0;
        }
    };
    // Works in doubled coordinates because the centre lies between pixels 15 and 16. On row 15, x
    // = 0 gives 961 + 1 = 962, beyond 900 and outside; x = 2 gives 730, at least 729 and so black
    // rim; x = 3 gives 626 and is filled.
    auto disc = [&](uint32_t fill) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int dx = 2 * x - 31, dy = 2 * y - 31;
                int d = dx * dx + dy * dy;
                if (d <= 30 * 30) put(x, y, d >= 27 * 27 ? 0x000000 : fill);
            }
    };
    // Right and bottom edges are exclusive, as with Box.
    auto box = [&](int l, int t, int r, int b, uint32_t c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) put(x, y, c);
    };
    switch (id) {
    case 32513:  // hand: a red stop disc with a white bar
        disc(0xFF0000);
        box(8, 14, 24, 18, 0xFFFFFF);
        break;
    case 32514:  // question
        disc(0xFFFFFF);
        box(12, 7, 20, 10, 0x000080);
        box(19, 9, 22, 16, 0x000080);
        box(15, 15, 20, 18, 0x000080);
        box(15, 17, 18, 21, 0x000080);
        box(15, 23, 18, 26, 0x000080);
        break;
    case 32515:  // exclamation
        for (int y = 2; y < 30; ++y) {
            // The triangle widens by one pixel on both sides every second row: half is 1 at y = 2
            // and 14 at y = 29. Its end pixels and the bottom row are black.
            int half = (y - 2) / 2 + 1;
            for (int x = 16 - half; x < 16 + half; ++x) put(x, y, (x == 16 - half || x == 15 + half || y == 29) ? 0 : 0xFFFF00);
        }
        box(15, 10, 18, 22, 0x000000);
        box(15, 24, 18, 27, 0x000000);
        break;
    case 32516:  // asterisk: information
        disc(0xFFFFFF);
        box(14, 7, 18, 11, 0x0000FF);
        box(14, 13, 18, 25, 0x0000FF);
        box(12, 24, 20, 26, 0x0000FF);
        break;
    default:  // application: a small window
        box(2, 4, 30, 28, 0x000000);
        box(3, 5, 29, 9, 0x000080);
        box(3, 10, 29, 27, 0xFFFFFF);
        break;
    }
}

// The store takes over the image and keeps it until DestroyIcon. Handle values go up in twos from
// 0x0101 and are not reused.
HICON NewIcon(gdi_detail::IconImage img) {
    uintptr_t v = Icons().nextIcon;
    Icons().nextIcon += 2;
    auto icon = std::make_unique<Icon>();
    icon->image = std::move(img);
    Icons().icons[v] = std::move(icon);
    return MakeHandle<HICON>(v);
}

// Null for an unknown or destroyed handle. The pointer stays good while other icons are added,
// since the map holds each icon by unique_ptr.
Icon* LookupIcon(HICON h) {
    auto it = Icons().icons.find(HandleValue(h));
    return it == Icons().icons.end() ? nullptr : it->second.get();
}

// A window's rect is relative to its parent's client area, so the parent's client origin on the
// screen is added. The desktop's rect is used as it is.
Box WindowScreenBox(const Window* w) {
    if (!w) return Box{};
    if (!w->parent) return w->rect;
    int32_t x, y;
    ScreenOfClient(w->parent, &x, &y);
    return gdi_detail::Offset(w->rect, x, y);
}

Box ClientScreenBox(const Window* w) {
    if (!w) return Box{};
    if (!w->parent) return w->rect;
    Box wb = WindowScreenBox(w);
    // The client box is relative to the window, not to the parent, hence the shift by the window's
    // own screen corner.
    return gdi_detail::Offset(ClientBoxInWindow(w), wb.l, wb.t);
}

// Peels the window from the outside in: frame, caption, menu bar, then scroll bars; what is left
// is the client area. Parts a window lacks stay empty boxes, and the drawing code tests for that.
Layout NcLayout(const Window* w) {
    Layout l;
    int32_t W = w->rect.W(), H = w->rect.H();
    if (!w->parent) {
        l.client = Box{0, 0, W, H};
        return l;
    }
    if (w->minimized) {
        // Minimised, the client area is just the icon square, centred at the top; the title lies
        // below it as non-client area.
        int32_t x = (W - kIconBox) / 2;
        l.client = Box{x, 0, x + kIconBox, kIconBox};
        return l;
    }
    DWORD s = w->style;
    l.thick = s & WS_THICKFRAME;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so this comparison means a dialog frame
    // without the border bit. A thick frame takes precedence.
    l.dlgFrame = !l.thick && ((s & WS_CAPTION) == WS_DLGFRAME || (w->exStyle & WS_EX_DLGMODALFRAME));
    l.frame = (l.thick || l.dlgFrame) ? kFrame : (s & WS_BORDER) ? 1 : 0;
    int32_t top = l.frame;
    if ((s & WS_CAPTION) == WS_CAPTION) {
        l.caption = Box{l.frame, l.frame, W - l.frame, l.frame + kCaption};
        // The extra row holds the black line that DrawNonClient draws under the caption.
        top += kCaption + 1;
    }
    // In a child window the menu field holds the child's id, so no bar may be made from it.
    if (!(s & WS_CHILD) && w->menu) {
        l.menuBar = Box{l.frame, top, W - l.frame, top + kMenuBar};
        top += kMenuBar + 1;
    }
    Box c{l.frame, top, W - l.frame, H - l.frame};
    if (s & WS_VSCROLL) {
        // Stops above the corner when there is a horizontal bar too. The vertical bar has to come
        // first: it narrows c, and the horizontal bar then ends short of the corner by itself.
        l.vscroll = Box{c.r - kScroll, c.t, c.r, c.b - ((s & WS_HSCROLL) ? kScroll : 0)};
        c.r -= kScroll;
    }
    if (s & WS_HSCROLL) {
        l.hscroll = Box{c.l, c.b - kScroll, c.r, c.b};
        c.b -= kScroll;
    }
    // Both bars have been cut off by now, so (c.r, c.b) is the top left of the corner between
    // them.
    if ((s & WS_VSCROLL) && (s & WS_HSCROLL)) l.sizeBox = Box{c.r, c.b, c.r + kScroll, c.b + kScroll};
    // A window smaller than its decorations gets an empty client area instead of a negative one.
    if (c.r < c.l) c.r = c.l;
    if (c.b < c.t) c.b = c.t;
    l.client = c;
    return l;
}

HBRUSH ClassBrush(Window* w) { return w->cls ? w->cls->wc.hbrBackground : nullptr; }

void FillBrush(HDC dc, const RECT& r, HBRUSH b) {
    if (b) FillRect(dc, &r, b);
}

// Takes pixels relative to the DC's origin and applies no mapping mode; clipping still holds. A
// handle that is no DC is ignored.
void Fill(HDC dc, const Box& b, COLORREF c) {
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    if (!d) return;
    gdi_detail::FillBox(*gdi_detail::DCSurface(d), gdi_detail::Clip(d), gdi_detail::Offset(b, d->originX, d->originY),
                        gdi_detail::ToPixel(c));
}

// A raised box of the 3.1 buttons: face, white top-left, grey bottom-right.
void RaisedBox(HDC dc, const Box& b, bool pressed) {
    Fill(dc, b, GetSysColor(COLOR_BTNFACE));
    // Pressed, the shadow moves to the top left and the lower edges merge into the face.
    COLORREF hi = pressed ? GetSysColor(COLOR_BTNSHADOW) : RGB(255, 255, 255);
    COLORREF lo = pressed ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_BTNSHADOW);
    Fill(dc, Box{b.l, b.t, b.r - 1, b.t + 1}, hi);
    Fill(dc, Box{b.l, b.t, b.l + 1, b.b - 1}, hi);
    Fill(dc, Box{b.l, b.b - 1, b.r, b.b}, lo);
    Fill(dc, Box{b.r - 1, b.t, b.r, b.b}, lo);
}

// Draws four strips of 1, 3, 5 and 7 pixels from the tip to the base. Pointing up at cy = 10, the
// tip is on row 8 and the base on row 11.
void Triangle(HDC dc, int32_t cx, int32_t cy, int dir, COLORREF c) {
    // dir 0 up, 1 down, 2 left, 3 right
    for (int32_t i = 0; i < 4; ++i) {
        int32_t len = 2 * i + 1;
        switch (dir) {
        case 0: Fill(dc, Box{cx - i, cy - 2 + i, cx - i + len, cy - 1 + i}, c); break;
        case 1: Fill(dc, Box{cx - i, cy + 1 - i, cx - i + len, cy + 2 - i}, c); break;
        case 2: Fill(dc, Box{cx - 2 + i, cy - i, cx - 1 + i, cy - i + len}, c); break;
        default: Fill(dc, Box{cx + 1 - i, cy - i, cx + 2 - i, cy - i + len}, c); break;
        }
    }
}

// The thumb's offset from the start of the track. With a range of 0 to 100, position 50, a track
// of 116 and a thumb of 16, it is 50 * 100 / 100 = 50. An empty range, or a track no longer than
// the thumb, gives 0.
int32_t ThumbPos(const ScrollBar& sb, int32_t trackLen, int32_t thumb) {
    int32_t range = int32_t(sb.max) - sb.min;
    if (range <= 0 || trackLen <= thumb) return 0;
    return int32_t(int64_t(sb.pos - sb.min) * (trackLen - thumb) / range);
}

void DrawScrollBar(HDC dc, const Box& b, const ScrollBar& sb, bool vertical, bool enabled) {
    if (b.Empty()) return;
    Fill(dc, b, GetSysColor(COLOR_SCROLLBAR));
    // The bar's thickness, used as the length of both arrow buttons and of the thumb, which makes
    // them square.
    int32_t a = vertical ? b.W() : b.H();
    Box first = vertical ? Box{b.l, b.t, b.r, b.t + a} : Box{b.l, b.t, b.l + a, b.b};
    Box last = vertical ? Box{b.l, b.b - a, b.r, b.b} : Box{b.r - a, b.t, b.r, b.b};
    COLORREF arrow = enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
    for (const Box& ab : {first, last}) {
        RaisedBox(dc, ab, false);
        // The black line goes on the side of the button that faces the track: the far side of the
        // first button, the near side of the last.
        Fill(dc, vertical ? Box{ab.l, ab.t == b.t ? ab.b - 1 : ab.t, ab.r, ab.t == b.t ? ab.b : ab.t + 1}
                          : Box{ab.l == b.l ? ab.r - 1 : ab.l, ab.t, ab.l == b.l ? ab.r : ab.l + 1, ab.b},
             RGB(0, 0, 0));
    }
    Triangle(dc, (first.l + first.r) / 2, (first.t + first.b) / 2, vertical ? 0 : 2, arrow);
    Triangle(dc, (last.l + last.r) / 2, (last.t + last.b) / 2, vertical ? 1 : 3, arrow);
    int32_t track = (vertical ? b.H() : b.W()) - 2 * a;
    // A disabled bar, an empty range or a track shorter than the thumb shows arrows only.
    if (enabled && sb.max > sb.min && track >= a) {
        int32_t p = ThumbPos(sb, track, a);
        // The offset counts from the end of the first button. In a bar 100 high and 16 wide the
        // track is 68, so position 50 of 0 to 100 gives p = 26 and a thumb from 42 to 58.
        Box t = vertical ? Box{b.l, b.t + a + p, b.r, b.t + 2 * a + p} : Box{b.l + a + p, b.t, b.l + 2 * a + p, b.b};
        RaisedBox(dc, t, false);
        Fill(dc, vertical ? Box{t.l, t.t, t.r, t.t + 1} : Box{t.l, t.t, t.l + 1, t.b}, RGB(0, 0, 0));
        Fill(dc, vertical ? Box{t.l, t.b - 1, t.r, t.b} : Box{t.r - 1, t.t, t.r, t.b}, RGB(0, 0, 0));
    }
    // The edge towards the client area, drawn last because the buttons and the thumb paint over
    // it.
    Fill(dc, vertical ? Box{b.l, b.t, b.l + 1, b.b} : Box{b.l, b.t, b.r, b.t + 1}, RGB(0, 0, 0));
}

void DrawIconTitle(HDC dc, Window* w, bool active) {
    Layout l = NcLayout(w);
    Box all{0, 0, w->rect.W(), w->rect.H()};
    Window* p = w->parent;
    // A null brush, on the desktop or for a class without one, falls back to the plain colour bg.
    HBRUSH pb = p == Desktop() ? nullptr : ClassBrush(p);
    COLORREF bg = p == Desktop() ? GetSysColor(COLOR_BACKGROUND) : GetSysColor(COLOR_APPWORKSPACE);
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    if (!d) return;
    // The parent's background around the icon.
    Region keep = d->visible;
    gdi_detail::RegionSubtract(d->visible, gdi_detail::Offset(l.client, d->originX, d->originY));
    if (pb) {
        RECT r = gdi_detail::ToRect(all);
        FillBrush(dc, r, pb);
    } else {
        Fill(dc, all, bg);
    }
    HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)));
    // The count is passed as int16_t, so at most 255 characters are measured.
    int32_t tw = LOWORD(GetTextExtent(dc, w->text.c_str(), int16_t(std::min<size_t>(w->text.size(), 255))));
    // Leaves 2 pixels on both sides of the text. In a cell 72 wide, a title of 40 gets a box from
    // 14 to 58; a longer title is held within the cell.
    int32_t x = std::max<int32_t>(0, (all.W() - tw) / 2 - 2);
    Box tb{x, kIconBox + 1, std::min<int32_t>(all.W(), x + tw + 4), all.b};
    if (active) Fill(dc, tb, GetSysColor(COLOR_ACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, active ? GetSysColor(COLOR_CAPTIONTEXT) : RGB(0, 0, 0));
    RECT tr = gdi_detail::ToRect(tb);
    DrawText(dc, w->text.c_str(), -1, &tr, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    SelectObject(dc, old);
    d->visible = keep;
}

void DrawNonClient(Window* w) {
    if (!IsShown(w) || !w->parent) return;
    HDC dc = MakeDC(w, false);
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    Layout l = NcLayout(w);
    // Only outside the client area.
    gdi_detail::RegionSubtract(d->visible, gdi_detail::Offset(l.client, d->originX, d->originY));
    // An active MDI child is drawn active although Focus().active names another window.
    bool active = Focus().active == w->hwnd || w->ncActive;
    int32_t W = w->rect.W(), H = w->rect.H();
    if (w->minimized) {
        DrawIconTitle(dc, w, active);
        gdi_detail::FreeDC(dc);
        return;
    }
    COLORREF black = RGB(0, 0, 0);
    if (l.frame == 1) {
        Fill(dc, Box{0, 0, W, 1}, black);
        Fill(dc, Box{0, H - 1, W, H}, black);
        Fill(dc, Box{0, 0, 1, H}, black);
        Fill(dc, Box{W - 1, 0, W, H}, black);
    } else if (l.frame > 1) {
        // A sizing border has its own active colour, while a dialog frame takes the colour of the
        // active caption.
        COLORREF band = l.thick ? GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                : (active ? GetSysColor(COLOR_ACTIVECAPTION) : GetSysColor(COLOR_INACTIVEBORDER));
        Box all{0, 0, W, H};
        // Filling the whole window is enough: the client area is already out of the visible
        // region, and caption, menu bar and scroll bars are painted over the band afterwards.
        Fill(dc, all, band);
        Fill(dc, Box{0, 0, W, 1}, black);
        Fill(dc, Box{0, H - 1, W, H}, black);
        Fill(dc, Box{0, 0, 1, H}, black);
        Fill(dc, Box{W - 1, 0, W, H}, black);
        // Offset of the second black outline, on the innermost pixel of the frame.
        int32_t f = l.frame - 1;
        Fill(dc, Box{f, f, W - f, f + 1}, black);
        Fill(dc, Box{f, H - f - 1, W - f, H - f}, black);
        Fill(dc, Box{f, f, f + 1, H - f}, black);
        Fill(dc, Box{W - f - 1, f, W - f, H - f}, black);
        if (l.thick) {
            // The corner marks of the sizing border.
            int32_t m = kCaption + l.frame;
            Fill(dc, Box{m, 0, m + 1, l.frame}, black);
            Fill(dc, Box{W - m - 1, 0, W - m, l.frame}, black);
            Fill(dc, Box{m, H - l.frame, m + 1, H}, black);
            Fill(dc, Box{W - m - 1, H - l.frame, W - m, H}, black);
            Fill(dc, Box{0, m, l.frame, m + 1}, black);
            Fill(dc, Box{0, H - m - 1, l.frame, H - m}, black);
            Fill(dc, Box{W - l.frame, m, W, m + 1}, black);
            Fill(dc, Box{W - l.frame, H - m - 1, W, H - m}, black);
        }
    }
    if (!l.caption.Empty()) {
        Box c = l.caption;
        Fill(dc, c, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        Fill(dc, Box{c.l, c.b, c.r, c.b + 1}, black);
        Box text = c;
        if (w->style & WS_SYSMENU) {
            Box sm{c.l, c.t, c.l + kCaption, c.b};
            Fill(dc, sm, GetSysColor(COLOR_BTNFACE));
            Fill(dc, Box{sm.r, c.t, sm.r + 1, c.b}, black);
            Box bar{sm.l + 3, sm.t + 7, sm.r - 3, sm.t + 10};
            Fill(dc, gdi_detail::Offset(bar, 1, 1), GetSysColor(COLOR_BTNSHADOW));
            Fill(dc, bar, RGB(255, 255, 255));
            Fill(dc, Box{bar.l, bar.t, bar.r, bar.t + 1}, black);
            Fill(dc, Box{bar.l, bar.b - 1, bar.r, bar.b}, black);
            Fill(dc, Box{bar.l, bar.t, bar.l + 1, bar.b}, black);
            Fill(dc, Box{bar.r - 1, bar.t, bar.r, bar.b}, black);
            text.l = sm.r + 1;
        }
        // Moves left past each button and its separator line, so the minimise box takes the right
        // end when there is no maximise box. HitTest repeats this walk and has to match it.
        int32_t right = c.r;
        if (w->style & WS_MAXIMIZEBOX) {
            Box mb{right - kCaption, c.t, right, c.b};
            RaisedBox(dc, mb, false);
            Fill(dc, Box{mb.l - 1, c.t, mb.l, c.b}, black);
            int32_t cx = (mb.l + mb.r) / 2, cy = (mb.t + mb.b) / 2;
            // Maximised, the button shows an up and a down triangle, the sign for restore.
            if (w->maximized) {
                Triangle(dc, cx, cy - 3, 0, black);
                Triangle(dc, cx, cy + 3, 1, black);
            } else {
                Triangle(dc, cx, cy, 0, black);
            }
            right = mb.l - 1;
        }
        if (w->style & WS_MINIMIZEBOX) {
            Box mb{right - kCaption, c.t, right, c.b};
            RaisedBox(dc, mb, false);
            Fill(dc, Box{mb.l - 1, c.t, mb.l, c.b}, black);
            Triangle(dc, (mb.l + mb.r) / 2, (mb.t + mb.b) / 2, 1, black);
            right = mb.l - 1;
        }
        text.r = right;
        RECT tr = gdi_detail::ToRect(text);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        // Keeps a long title off the caption buttons. The clip is dropped right after the text,
        // because the menu bar and scroll bars lie outside it.
        IntersectClipRect(dc, tr.left, tr.top, tr.right, tr.bottom);
        DrawText(dc, w->text.c_str(), -1, &tr, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectClipRgn(dc, nullptr);
    }
    if (!l.menuBar.Empty()) {
        Fill(dc, l.menuBar, GetSysColor(COLOR_MENU));
        Fill(dc, Box{l.menuBar.l, l.menuBar.b, l.menuBar.r, l.menuBar.b + 1}, black);
        // The core paints just the background and the line; the items come from whichever
        // extension handles menus.
        for (Extension* e : Extensions()) e->DrawMenuBar(dc, w, l.menuBar);
    }
    bool enabled = !(w->style & WS_DISABLED);
    if (!l.vscroll.Empty()) DrawScrollBar(dc, l.vscroll, w->vscroll, true, enabled);
    if (!l.hscroll.Empty()) DrawScrollBar(dc, l.hscroll, w->hscroll, false, enabled);
    if (!l.sizeBox.Empty()) Fill(dc, l.sizeBox, GetSysColor(COLOR_BTNFACE));
    gdi_detail::FreeDC(dc);
}

// Paints the client area of a minimised window: the parent's background colour, then the class
// icon. The window must have a class, since cls is used unchecked.
void PaintIcon(Window* w) {
    HDC dc = MakeDC(w, true);
    RECT r{};
    GetClientRect(w->hwnd, &r);
    Window* p = w->parent;
    COLORREF bg = p == Desktop() ? GetSysColor(COLOR_BACKGROUND) : GetSysColor(COLOR_APPWORKSPACE);
    Fill(dc, gdi_detail::FromRect(r), bg);
    DrawIcon(dc, 2, 2, w->cls->wc.hIcon);
    gdi_detail::FreeDC(dc);
}

// ---------------------------------------------------------------- DefWindowProc

int16_t HitTest(Window* w, int32_t x, int32_t y) {
    Box wb = WindowScreenBox(w);
    if (!wb.Contains(x, y)) return HTNOWHERE;
    // Icon and title alike count as caption, so no other part of a minimised window can be hit.
    if (w->minimized) return HTCAPTION;
    int32_t px = x - wb.l, py = y - wb.t;
    Layout l = NcLayout(w);
    if (l.client.Contains(px, py)) return HTCLIENT;
    int32_t W = wb.W(), H = wb.H();
    if (l.frame > 0 && (px < l.frame || py < l.frame || px >= W - l.frame || py >= H - l.frame)) {
        // A frame that cannot be sized, or one that is maximised, has no directions to report.
        if (!l.thick || w->maximized) return HTBORDER;
        // Corners reach m pixels along both edges, well beyond the frame's own width. On the top
        // frame, px < m is HTTOPLEFT, px >= W - m is HTTOPRIGHT, and between them is HTTOP.
        int32_t m = kCaption + l.frame;
        bool left = px < m, right = px >= W - m, top = py < m, bottom = py >= H - m;
        if (py < l.frame) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (py >= H - l.frame) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (px < l.frame) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // One pixel more than the caption, so the line under it belongs to the caption as well.
    if (!l.caption.Empty() && py < l.caption.b + 1) {
        if ((w->style & WS_SYSMENU) && px < l.caption.l + kCaption) return HTSYSMENU;
        int32_t right = l.caption.r;
        if (w->style & WS_MAXIMIZEBOX) {
            if (px >= right - kCaption) return HTMAXBUTTON;
            right -= kCaption + 1;
        }
        // The upper bound leaves out the separator beside the maximise box, which answers
        // HTCAPTION.
        if ((w->style & WS_MINIMIZEBOX) && px >= right - kCaption && px < right) return HTMINBUTTON;
        return HTCAPTION;
    }
    if (!l.menuBar.Empty() && py <= l.menuBar.b) return HTMENU;
    if (l.vscroll.Contains(px, py)) return HTVSCROLL;
    if (l.hscroll.Contains(px, py)) return HTHSCROLL;
    // In a sizable window the corner between the scroll bars acts as the bottom right of the
    // frame.
    if (l.sizeBox.Contains(px, py)) return l.thick ? HTBOTTOMRIGHT : HTGROWBOX;
    return HTNOWHERE;
}

// The system-menu box on the screen (the whole icon of a minimised window).
Box SysBoxScreen(Window* w) {
    Box wb = WindowScreenBox(w);
    if (w->minimized) return wb;
    Layout l = NcLayout(w);
    // Without a caption the box is empty but still carries the window's top left corner as a
    // position.
    if (l.caption.Empty()) return Box{wb.l, wb.t, wb.l, wb.t};
    return gdi_detail::Offset(Box{l.caption.l, l.caption.t, l.caption.l + kCaption, l.caption.b}, wb.l, wb.t);
}

// ---------------------------------------------------------------- scroll bars

ScrollBar* BarOf(Window* w, int16_t bar) {
    // Accepting null lets callers pass the result of Live straight in and test only the bar they
    // get back.
    if (!w) return nullptr;
    if (bar == SB_VERT) return &w->vscroll;
    if (bar == SB_HORZ) return &w->hscroll;
    return nullptr;
}

}  // namespace user_detail

using namespace user_detail;

// ---------------------------------------------------------------- metrics and colours

int16_t GetSystemMetrics(int16_t index) {
    Box s = ScreenSize();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return int16_t(s.W());
    case SM_CYSCREEN: return int16_t(s.H());
    // The screen height less what SM_CYCAPTION reports.
    case SM_CYFULLSCREEN: return int16_t(s.H() - kCaption - 2);
    case SM_CXVSCROLL:
    case SM_CYVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return int16_t(kScroll);
    case SM_CYCAPTION: return int16_t(kCaption + 2);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return int16_t(kFrame);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return int16_t(kMenuBar);
    case SM_CXMIN:
    case SM_CXMINTRACK: return 100;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return int16_t(kCaption);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: return int16_t(kIconCellW);
    // The distance between icon rows, the same h + 8 that IconSlot and ArrangeIconicWindows step
    // by.
    case SM_CYICONSPACING: return int16_t(kIconBox + kIconTitleH + 8);
    default: return 0;
    }
}

COLORREF GetSysColor(int16_t index) { return gdi_detail::SysColor(index); }

// No brush object is made: the handle is the colour index plus one, as in a window class's
// hbrBackground, so COLOR_WINDOW (5) gives 6.
HBRUSH GetSysColorBrush(int16_t index) { return MakeHandle<HBRUSH>(uintptr_t(index + 1)); }

UINT GetDoubleClickTime() { return 500; }

HICON LoadIcon(HINSTANCE instance, const char* name) {
    if (!name) return nullptr;
    if (!instance) {
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        if (!IS_INTRESOURCE(name) || id < 32512 || id > 32516) return nullptr;
        // Drawn on first use and then shared, so asking again for a system icon adds nothing to
        // the store.
        static HICON system[5] = {};
        if (!system[id - 32512]) {
            gdi_detail::IconImage img;
            DrawSystemIcon(int(id), img);
            system[id - 32512] = NewIcon(std::move(img));
        }
        return system[id - 32512];
    }
    const res::FileEntry* e = res::Find(res::kIcons, res::kIconCount, name);
    if (!e) return nullptr;
    gdi_detail::IconImage img;
    if (!gdi_detail::DecodeIcoFile(e->data, e->size, &img)) return nullptr;
    // Unlike a system icon, a resource icon is decoded anew on each call, and its handle lasts
    // until DestroyIcon.
    return NewIcon(std::move(img));
}

BOOL DrawIcon(HDC dc, int16_t x, int16_t y, HICON icon) {
    Icon* ic = LookupIcon(icon);
    gdi_detail::DC* d = gdi_detail::LookupDC(dc);
    if (!ic || !d) return FALSE;
    gdi_detail::Surface* s = gdi_detail::DCSurface(d);
    POINT p;
    p.x = x;
    p.y = y;
    // Only the position goes through the mapping mode; the image keeps its size in pixels.
    LPtoDP(dc, &p, 1);
    int32_t ox = p.x + d->originX, oy = p.y + d->originY;
    Region clip = gdi_detail::Clip(d);
    const auto& img = ic->image;
    for (const Box& c : clip) {
        // Cutting to the clip, the icon and the surface keeps both pixel indexes below in range.
        Box a = gdi_detail::Intersect(gdi_detail::Intersect(c, Box{ox, oy, ox + img.width, oy + img.height}),
                                      Box{0, 0, s->width, s->height});
        for (int32_t yy = a.t; yy < a.b; ++yy)
            for (int32_t xx = a.l; xx < a.r; ++xx) {
                size_t i = size_t(yy - oy) * size_t(img.width) + size_t(xx - ox);
                uint32_t& px = s->pixels[size_t(yy) * size_t(s->width) + size_t(xx)];
                // Mask 0 copies the colour. Mask 1 inverts the screen with it, and with colour 0
                // leaves the screen as it was.
                if (!img.mask[i]) px = img.color[i];
                else if (img.color[i]) px ^= img.color[i];
            }
    }
    gdi_detail::MarkChanged(*s, Box{ox, oy, ox + img.width, oy + img.height});
    return TRUE;
}

BOOL DestroyIcon(HICON icon) { return Icons().icons.erase(HandleValue(icon)) ? TRUE : FALSE; }

// The instance is ignored and names are looked up in the built-in table. A successful call makes a
// new bitmap object.
HBITMAP LoadBitmap(HINSTANCE, const char* name) {
    if (!name) return nullptr;
    const res::FileEntry* e = res::Find(res::kBitmaps, res::kBitmapCount, name);
    if (!e) return nullptr;
    auto surface = gdi_detail::DecodeBmpFile(e->data, e->size);
    if (!surface) return nullptr;
    auto o = std::make_unique<gdi_detail::Object>();
    o->kind = gdi_detail::Kind::Bitmap;
    o->surface = std::move(surface);
    return reinterpret_cast<HBITMAP>(gdi_detail::NewObject(std::move(o)));
}

void SetScrollRange(HWND h, int16_t bar, int16_t minPos, int16_t maxPos, BOOL redraw) {
    if (bar == SB_CTL) {
        // The minimum passes through uint16_t so that its sign does not spread over a wider
        // WPARAM: -5 travels as 65531.
        SendMessage(h, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(uint16_t(minPos)), LPARAM(maxPos));
        return;
    }
    Window* w = Live(h);
    ScrollBar* sb = BarOf(w, bar);
    if (!sb) return;
    sb->min = minPos;
    // A reversed range collapses to its minimum, so 10 to 5 becomes 10 to 10. The clamp on the
    // next line requires min <= max.
    sb->max = std::max(minPos, maxPos);
    sb->pos = std::clamp(sb->pos, sb->min, sb->max);
    // An empty range hides the bar; a range shows it.
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool show = maxPos > minPos;
    if (bool(w->style & bit) != show) {
        // Showing or hiding the bar repaints the whole visible window, so ncDirty is not needed,
        // and redraw plays no part here.
        ShowScrollBar(h, bar, show);
        return;
    }
    if (redraw) w->ncDirty = true;
}

void GetScrollRange(HWND h, int16_t bar, int16_t* minPos, int16_t* maxPos) {
    if (bar == SB_CTL) {
        int16_t lo = 0, hi = 0;
        // lo and hi start at 0, which is what a dead window answers.
        if (Live(h)) SendMessage(h, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
        if (minPos) *minPos = lo;
        if (maxPos) *maxPos = hi;
        return;
    }
    ScrollBar* sb = BarOf(Live(h), bar);
    if (minPos) *minPos = sb ? sb->min : 0;
    if (maxPos) *maxPos = sb ? sb->max : 0;
}

int16_t SetScrollPos(HWND h, int16_t bar, int16_t pos, BOOL redraw) {
    if (bar == SB_CTL) return int16_t(SendMessage(h, SBM_SETPOS, WPARAM(uint16_t(pos)), redraw ? 1 : 0));
    Window* w = Live(h);
    ScrollBar* sb = BarOf(w, bar);
    if (!sb) return 0;
    int16_t old = sb->pos;
    // Out-of-range positions are held to the range: 150 in 0 to 100 is stored as 100. The return
    // value is the position before the call.
    sb->pos = std::clamp(pos, sb->min, sb->max);
    if (redraw && sb->pos != old) w->ncDirty = true;
    return old;
}

int16_t GetScrollPos(HWND h, int16_t bar) {
    if (bar == SB_CTL) return int16_t(SendMessage(h, SBM_GETPOS, 0, 0));
    ScrollBar* sb = BarOf(Live(h), bar);
    return sb ? sb->pos : 0;
}

void ShowScrollBar(HWND h, int16_t bar, BOOL show) {
    Window* w = Live(h);
    if (!w) return;
    // An unknown bar value gives no bits, so the style stays the same and the function returns
    // early.
    DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : 0;
    DWORD old = w->style;
    if (show) w->style |= bits;
    else w->style &= ~bits;
    if (old == w->style) return;
    // The bar takes space from the client area, so all of it is repainted and the new client size
    // is reported.
    if (IsShown(w)) InvalidateWhole(w);
    NotifyGeometry(w);
}

// ---------------------------------------------------------------- menus (handles only)

HMENU GetMenu(HWND h) {
    Window* w = Live(h);
    // A child's menu field is its id, which must not be given out as a menu handle.
    return (w && !(w->style & WS_CHILD)) ? w->menu : nullptr;
}

BOOL SetMenu(HWND h, HMENU menu) {
    Window* w = Live(h);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    if (w->menu == menu) return TRUE;
    // The previous menu is only replaced, not destroyed.
    w->menu = menu;
    if (IsShown(w)) InvalidateWhole(w);
    NotifyGeometry(w);
    return TRUE;
}

HMENU GetSystemMenu(HWND h, BOOL revert) {
    Window* w = Live(h);
    // The first extension that returns a menu wins. With revert set, the menu is dropped and the
    // answer is null.
    for (Extension* e : Extensions())
        if (HMENU m = e->SystemMenu(w, revert != 0)) return m;
    return nullptr;
}

UINT ArrangeIconicWindows(HWND parent) {
    Window* p = parent ? Live(parent) : Desktop();
    if (!p) return 0;
    Box pc = p == Desktop() ? ScreenSize() : ClientBoxInWindow(p);
    int32_t perRow = std::max<int32_t>(1, pc.W() / kIconCellW);
    int32_t h = kIconBox + kIconTitleH;
    std::vector<Window*> icons;
    // Children are stored front first, so walking backwards gives slot 0 to the rearmost icon.
    // Hidden windows take no slot.
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
        if ((*it)->minimized && !(*it)->destroyed && ((*it)->style & WS_VISIBLE)) icons.push_back(*it);
    for (size_t i = 0; i < icons.size(); ++i) {
        // Slots are given out without gaps, whereas IconSlot looks for the first free one.
        int32_t slot = int32_t(i);
        int32_t x = (slot % perRow) * kIconCellW;
        int32_t y = pc.H() - h - 4 - (slot / perRow) * (h + 8);
        SetWindowBox(icons[i], Box{x, y, x + kIconCellW, y + h}, true);
        NotifyGeometry(icons[i]);
    }
    if (icons.empty()) return 0;
    // Rounds up: 9 icons at 8 per row make (9 + 7) / 8 = 2 rows. The result is the height those
    // rows take.
    int32_t rows = (int32_t(icons.size()) + perRow - 1) / perRow;
    return UINT(rows * (h + 8));
}
