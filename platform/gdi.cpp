// GDI objects, device contexts, mapping modes, lines, rectangles and blits.
#include "platform/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/gdi_internal.h"

namespace gdi_detail {

// Boxes are half open: right and bottom lie just outside. Boxes that merely touch give an empty
// result, returned as a default Box so callers need not handle inverted edges. {0,0,10,10} with
// {5,5,20,20} gives {5,5,10,10}.
Box Intersect(const Box& a, const Box& b) {
    Box r{std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
    if (r.Empty()) return Box{};
    return r;
}

// An empty box is ignored instead of merged, since its coordinates would otherwise stretch the
// result. RegionBounds relies on this when it starts from an empty box.
Box Unite(const Box& a, const Box& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return Box{std::min(a.l, b.l), std::min(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

Box Offset(const Box& a, int32_t dx, int32_t dy) { return Box{a.l + dx, a.t + dy, a.r + dx, a.b + dy}; }

Box FromRect(const RECT& r) { return Box{r.left, r.top, r.right, r.bottom}; }

// Saturates instead of wrapping, so an oversized 32-bit result keeps its sign: 40000 becomes
// 32767.
int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

RECT ToRect(const Box& b) {
    RECT r;
    r.left = Clamp16(b.l);
    r.top = Clamp16(b.t);
    r.right = Clamp16(b.r);
    r.bottom = Clamp16(b.b);
    return r;
}

// Clips each box separately and drops the empty ones, so an empty vector means that nothing is
// left. Boxes that did not overlap before do not overlap afterwards.
void RegionIntersect(Region& region, const Box& box) {
    Region out;
    for (const Box& b : region) {
        Box i = Intersect(b, box);
        if (!i.Empty()) out.push_back(i);
    }
    region.swap(out);
}

// Splits each box touched by the cut into up to four pieces: full-width strips above and below,
// then the parts left and right. Cutting {3,3,6,6} from {0,0,10,10} leaves {0,0,10,3},
// {0,6,10,10}, {0,3,3,6} and {6,3,10,6}. The pieces do not overlap, which XOR drawing depends on.
void RegionSubtract(Region& region, const Box& cut) {
    if (cut.Empty()) return;
    Region out;
    for (const Box& b : region) {
        Box i = Intersect(b, cut);
        if (i.Empty()) {
            out.push_back(b);
            continue;
        }
        if (b.t < i.t) out.push_back(Box{b.l, b.t, b.r, i.t});
        if (i.b < b.b) out.push_back(Box{b.l, i.b, b.r, b.b});
        if (b.l < i.l) out.push_back(Box{b.l, i.t, i.l, i.b});
        if (i.r < b.r) out.push_back(Box{i.r, i.t, b.r, i.b});
    }
    region.swap(out);
}

Box RegionBounds(const Region& region) {
    Box r;
    for (const Box& b : region) r = Unite(r, b);
    return r;
}

// An index outside 0 to 20 gives black.
COLORREF SysColor(int16_t index) {
    // The 3.1 default scheme.
    static const COLORREF kColors[21] = {
        RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 128),     RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255)};
    return index >= 0 && index < 21 ? kColors[index] : 0;
}

// Only the screen needs to be told about changes; drawing into a bitmap reports nothing. The
// surface is recognised by its address.
void MarkChanged(Surface& s, const Box& box) {
    if (&s == &Screen()) ScreenChanged(box);
}

// COLORREF holds red in the low byte, while surfaces hold it in bits 16 to 23. RGB(255, 0, 0) is
// 0x0000FF and becomes the pixel 0xFF0000. ToColor is the reverse.
uint32_t ToPixel(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

COLORREF ToColor(uint32_t p) { return RGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)); }

namespace {

// Compares the plain sum of the channels with about half of 765: grey 128 sums to 384 and becomes
// white, while pure red sums to 255 and becomes black.
uint32_t MonoOf(uint32_t pixel) {
    // The nearer of black and white.
    uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum >= 384 ? 0xFFFFFF : 0;
}

void Changed(Surface& s, const Box& box) { MarkChanged(s, box); }

// Handles: objects and DCs share one numbering so that neither can be taken for the other.
struct Tables {
    // The tables own their objects and DCs; elsewhere there are just handles, or pointers that
    // last until the entry is erased.
    std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects;
    std::unordered_map<uintptr_t, std::unique_ptr<DC>> dcs;
    uintptr_t next = 0x2000;
    // Indexed by the stock constants. Slot 9 holds the internal bitmap for new memory DCs, and
    // GetStockObject refuses that index.
    HGDIOBJ stock[17] = {};
};

Tables& T() {
    static Tables* t = new Tables;  // lives to the end: static destructors may still delete objects
    return *t;
}

// Values run from 0x2000 in steps of 4 and wrap before 0xFFF0, skipping those still in use.
// Starting well above 32 lets FillRect tell a handle from a colour index.
uintptr_t NewHandleValue() {
    Tables& t = T();
    for (;;) {
        uintptr_t v = t.next;
        t.next += 4;
        if (t.next >= 0xFFF0) t.next = 0x2000;
        if (!t.objects.count(v) && !t.dcs.count(v)) return v;
    }
}

// Drops one reference held by a DC state. The last one also erases an object whose deletion was
// postponed by DeleteObject, so pointers to it must not be used afterwards. A null or unknown
// handle is ignored, which covers window DCs without a bitmap.
void Unselect(HGDIOBJ h) {
    auto& objs = T().objects;
    auto it = objs.find(HandleValue(h));
    if (it == objs.end()) return;
    Object* o = it->second.get();
    if (o->selected > 0) --o->selected;
    if (o->selected == 0 && o->deletePending) objs.erase(it);
}
// Searches the table directly instead of through Lookup, so an object already marked for deletion
// can still gain a reference when its state is saved.
void SelectRef(HGDIOBJ h) {
    auto& objs = T().objects;
    auto it = objs.find(HandleValue(h));
    if (it != objs.end()) ++it->second->selected;
}
// Must name the same handles as RefState. A handle missing from one of the two would leave counts
// too high or release an object too early.
void ReleaseState(const DCState& s) {
    Unselect(reinterpret_cast<HGDIOBJ>(s.pen));
    Unselect(reinterpret_cast<HGDIOBJ>(s.brush));
    Unselect(reinterpret_cast<HGDIOBJ>(s.font));
    Unselect(reinterpret_cast<HGDIOBJ>(s.bitmap));
    Unselect(reinterpret_cast<HGDIOBJ>(s.palette));
}
// Takes one reference per handle in the state. The current state and each saved copy count
// separately, so an object stays until the last of them lets go.
void RefState(const DCState& s) {
    SelectRef(reinterpret_cast<HGDIOBJ>(s.pen));
    SelectRef(reinterpret_cast<HGDIOBJ>(s.brush));
    SelectRef(reinterpret_cast<HGDIOBJ>(s.font));
    SelectRef(reinterpret_cast<HGDIOBJ>(s.bitmap));
    SelectRef(reinterpret_cast<HGDIOBJ>(s.palette));
}

// The stock flag makes DeleteObject refuse the object.
std::unique_ptr<Object> MakeStock(Kind kind) {
    auto o = std::make_unique<Object>();
    o->kind = kind;
    o->stock = true;
    return o;
}

void MakeStockObjects() {
    Tables& t = T();
    // The first slot filled shows that the set exists, so repeated calls do nothing. NewObject
    // does not call back into this function, so building the set cannot recurse.
    if (t.stock[WHITE_BRUSH]) return;
    struct B {
        int16_t index;
        COLORREF color;
    };
    const B brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)},
                         {LTGRAY_BRUSH, RGB(192, 192, 192)},
                         {GRAY_BRUSH, RGB(128, 128, 128)},
                         {DKGRAY_BRUSH, RGB(64, 64, 64)},
                         {BLACK_BRUSH, RGB(0, 0, 0)}};
    for (const B& b : brushes) {
        auto o = MakeStock(Kind::Brush);
        o->style = int16_t(BS_SOLID);
        o->color = b.color;
        t.stock[b.index] = NewObject(std::move(o));
    }
    auto nb = MakeStock(Kind::Brush);
    nb->style = int16_t(BS_NULL);
    t.stock[NULL_BRUSH] = NewObject(std::move(nb));
    const B pens[] = {{WHITE_PEN, RGB(255, 255, 255)}, {BLACK_PEN, RGB(0, 0, 0)}};
    for (const B& p : pens) {
        auto o = MakeStock(Kind::Pen);
        o->style = PS_SOLID;
        o->width = 1;
        o->color = p.color;
        t.stock[p.index] = NewObject(std::move(o));
    }
    auto np = MakeStock(Kind::Pen);
    np->style = PS_NULL;
    t.stock[NULL_PEN] = NewObject(std::move(np));
    struct F {
        int16_t index;
        int16_t height;
        int16_t weight;
        const char* face;
    };
    const F fonts[] = {{SYSTEM_FONT, 16, FW_BOLD, "System"},
                       {SYSTEM_FIXED_FONT, 16, FW_NORMAL, "Fixedsys"},
                       {ANSI_VAR_FONT, 13, FW_NORMAL, "MS Sans Serif"},
                       {ANSI_FIXED_FONT, 13, FW_NORMAL, "Courier"},
                       {OEM_FIXED_FONT, 12, FW_NORMAL, "Terminal"},
                       {DEVICE_DEFAULT_FONT, 16, FW_BOLD, "System"}};
    for (const F& f : fonts) {
        auto o = MakeStock(Kind::Font);
        o->logFont.lfHeight = f.height;
        o->logFont.lfWeight = f.weight;
        std::snprintf(o->logFont.lfFaceName, sizeof o->logFont.lfFaceName, "%s", f.face);
        // The pitch bits are set to match the fixed faces; MapFace looks at them only for an empty
        // name, but they remain visible through GetObject.
        if (f.index == SYSTEM_FIXED_FONT || f.index == ANSI_FIXED_FONT || f.index == OEM_FIXED_FONT)
            o->logFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        t.stock[f.index] = NewObject(std::move(o));
    }
    auto pal = MakeStock(Kind::Palette);
    const uint8_t vga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : vga) pal->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    t.stock[DEFAULT_PALETTE] = NewObject(std::move(pal));
    // The 1x1 monochrome bitmap a new memory DC holds.
    auto bm = MakeStock(Kind::Bitmap);
    bm->surface = std::make_shared<Surface>();
    bm->surface->width = bm->surface->height = 1;
    bm->surface->mono = true;
    bm->surface->storage.assign(1, 0);
    bm->surface->pixels = bm->surface->storage.data();
    t.stock[9] = NewObject(std::move(bm));
}

// Creates the set on demand. The index is not checked here, so callers pass a constant or a value
// already tested against the table.
HGDIOBJ Stock(int16_t i) {
    MakeStockObjects();
    return T().stock[i];
}

// Coordinates.
int32_t MulDivRound(int64_t v, int64_t num, int64_t den) {
    if (den == 0) return int32_t(v);
    int64_t r = v * num;
    r = r >= 0 ? (r + std::llabs(den) / 2) / den : (r - std::llabs(den) / 2) / den;
    return int32_t(std::clamp<int64_t>(r, INT32_MIN / 2, INT32_MAX / 2));
}

// Window origin, scale, then viewport origin. The result is relative to the DC; callers add
// originX to reach the surface. In MM_LOMETRIC, 254 units become 96 pixels.
int32_t LxToD(const DCState& s, int32_t x) { return MulDivRound(x - s.winOrgX, s.vpExtX, s.winExtX) + s.vpOrgX; }
int32_t LyToD(const DCState& s, int32_t y) { return MulDivRound(y - s.winOrgY, s.vpExtY, s.winExtY) + s.vpOrgY; }
// The inverse of LxToD, with the two extents swapped. Both directions round, so a round trip need
// not return the starting value.
int32_t DxToL(const DCState& s, int32_t x) { return MulDivRound(x - s.vpOrgX, s.winExtX, s.vpExtX) + s.winOrgX; }
int32_t DyToL(const DCState& s, int32_t y) { return MulDivRound(y - s.vpOrgY, s.winExtY, s.vpExtY) + s.winOrgY; }

// A logical rectangle on the surface, normalised.
Box LogicalBox(DC* dc, int32_t l, int32_t t, int32_t r, int32_t b) {
    int32_t x0 = LxToD(dc->s, l) + dc->originX, x1 = LxToD(dc->s, r) + dc->originX;
    int32_t y0 = LyToD(dc->s, t) + dc->originY, y1 = LyToD(dc->s, b) + dc->originY;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    return Box{x0, y0, x1, y1};
}

// The mode minus one is a truth table whose bit number is pen * 2 + destination. R2_XORPEN is 7,
// giving table 6: bits 1 and 2 are set, so the result is 1 where pen and destination differ. The
// caller must have checked that the point lies on the surface and in the clip.
void PutPixelRop2(Surface& s, int32_t x, int32_t y, uint32_t pen, int16_t rop2) {
    uint32_t& d = s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
    if (rop2 == R2_COPYPEN) {
        d = pen;
        return;
    }
    unsigned table = unsigned(rop2 - 1) & 15;
    uint32_t r = 0;
    for (unsigned i = 0; i < 4; ++i)
        if (table >> i & 1) r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? d : ~d);
    d = r & 0xFFFFFF;
}

bool InClip(const Region& clip, int32_t x, int32_t y) {
    for (const Box& b : clip)
        if (b.Contains(x, y)) return true;
    return false;
}

// On a monochrome surface the pen colour is reduced to black or white, as stored pixels there are
// one of the two.
uint32_t PenPixel(DC*, Surface& s, Object* pen) {
    uint32_t p = ToPixel(pen->color);
    return s.mono ? MonoOf(p) : p;
}

// A thin or wide line from (x0,y0) to (x1,y1), the end point excluded.
void DrawLine(DC* dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Object* pen = Lookup(reinterpret_cast<HGDIOBJ>(dc->s.pen), Kind::Pen);
    if (!pen || pen->style == PS_NULL || dc->s.rop2 == R2_NOP) return;
    Surface* s = DCSurface(dc);
    if (!s) return;
    Region clip = Clip(dc);
    uint32_t px = PenPixel(dc, *s, pen);
    int32_t w = std::max<int32_t>(1, pen->width);
    int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    int32_t x = x0, y = y0;
    int32_t step = 0;
    // Padded by the pen width, since the block drawn at each step extends beyond the line itself.
    Box changed{std::min(x0, x1) - w, std::min(y0, y1) - w, std::max(x0, x1) + w + 1, std::max(y0, y1) + w + 1};
    while (!(x == x1 && y == y1)) {
        bool on = true;
        // Dots alternate one pixel on and one off; dashes are 8 on and 4 off. The count follows
        // steps along the line, not its geometric length.
        if (pen->style == PS_DOT) on = (step % 2) == 0;
        if (pen->style == PS_DASH) on = (step % 12) < 8;
        if (on) {
            for (int32_t oy = 0; oy < w; ++oy)
                for (int32_t ox = 0; ox < w; ++ox) {
                    // Centres a square block on the point: width 3 covers x - 1 to x + 1, width 2
                    // covers x - 1 and x. The surface test comes before the clip test because the
                    // clip may reach beyond the surface.
                    int32_t X = x + ox - w / 2, Y = y + oy - w / 2;
                    if (X >= 0 && Y >= 0 && X < s->width && Y < s->height && InClip(clip, X, Y))
                        PutPixelRop2(*s, X, Y, px, dc->s.rop2);
                }
        }
        ++step;
        int32_t e2 = 2 * err;
        // Both tests use the error from before this step, so a diagonal move changes x and y
        // together.
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    Changed(*s, changed);
}

// The code is a truth table with bit number pattern * 4 + source * 2 + destination. The switch
// answers common codes directly; the loop builds the rest. Code 0x22 has bits 1 and 5 set, so it
// keeps the destination where the source is 0. Results are limited to 24 bits, so complements
// leave the top byte clear.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x5A: return p ^ d;
    case 0xAA: return d;
    default: break;
    }
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (code >> i & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & 0xFFFFFF;
}

// The source matters if the table half for source 1 differs from the half for source 0. For 0xCC
// these are 0x33 and 0, so it does; for 0xF0 both are 0x30, so it does not. RopUsesPattern
// compares the upper and lower four bits in the same way.
bool RopUsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool RopUsesPattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// The source pixel converted to the destination's format.
uint32_t ConvertPixel(uint32_t px, const Surface& src, DC* srcDC, const Surface& dst, DC* dstDC) {
    if (src.mono == dst.mono) return px;
    if (dst.mono) return px == ToPixel(srcDC ? srcDC->s.bkColor : RGB(255, 255, 255)) ? 0xFFFFFF : 0;
    return px ? ToPixel(dstDC->s.bkColor) : ToPixel(dstDC->s.textColor);
}

// The core of BitBlt, StretchBlt and the DIB calls: dst box on the destination
// surface, source box on src (may be mirrored by negative sizes).
void Blit(DC* dst, const Box& dstBox, bool flipX, bool flipY, const Surface* src, DC* srcDC, const Box& srcBox,
          uint8_t code) {
    Surface* ds = DCSurface(dst);
    if (!ds || dstBox.Empty()) return;
    bool useSrc = RopUsesSource(code);
    if (useSrc && (!src || srcBox.Empty())) return;
    bool usePat = RopUsesPattern(code);
    // Looked up only if the operation uses a pattern. If the brush is missing, pattern pixels
    // count as 0.
    Object* brush = usePat ? Lookup(reinterpret_cast<HGDIOBJ>(dst->s.brush), Kind::Brush) : nullptr;
    Region clip = Clip(dst);
    RegionIntersect(clip, Box{0, 0, ds->width, ds->height});
    // Copy the source first when it is the destination (scrolling).
    std::vector<uint32_t> copy;
    const uint32_t* sp = nullptr;
    int32_t sw = 0;
    Box sbox = srcBox;
    if (useSrc) {
        // srcBox stays unclipped for the scale and position arithmetic, while sbox limits which
        // pixels may be read.
        sbox = Intersect(srcBox, Box{0, 0, src->width, src->height});
        if (sbox.Empty()) return;
        // Overlapping areas would otherwise read pixels already overwritten in this call. From
        // here on, sp and sw describe either the copy or the surface, with sp at the top left of
        // sbox.
        if (src == ds) {
            copy.resize(size_t(sbox.W()) * size_t(sbox.H()));
            for (int32_t y = 0; y < sbox.H(); ++y)
                std::memcpy(&copy[size_t(y) * size_t(sbox.W())], &src->pixels[size_t(sbox.t + y) * size_t(src->width) + size_t(sbox.l)],
                            size_t(sbox.W()) * 4);
            sp = copy.data();
            sw = sbox.W();
        } else {
            sp = src->pixels + size_t(sbox.t) * size_t(src->width) + size_t(sbox.l);
            sw = src->width;
        }
    }
    int64_t dw = dstBox.W(), dh = dstBox.H();
    int64_t srw = srcBox.W(), srh = srcBox.H();
    bool identity = dw == srw && dh == srh && !flipX && !flipY;
    // Code 0xCC uses the source, so src has been checked by the time it is read here. Equal
    // formats mean that no pixel needs conversion.
    if (identity && code == 0xCC && src->mono == ds->mono) {
        // A plain copy: whole row pieces at once.
        const int64_t shift = int64_t(srcBox.l) - dstBox.l;
        for (const Box& cb : clip) {
            Box area = Intersect(cb, dstBox);
            // shift turns a destination column into a source column. With srcBox.l 30 and dstBox.l
            // 10 it is 20, so a source clipped to start at 35 begins at destination column 15.
            int64_t l = std::max<int64_t>(area.l, sbox.l - shift), r = std::min<int64_t>(area.r, sbox.r - shift);
            if (area.Empty() || l >= r) continue;
            for (int32_t y = area.t; y < area.b; ++y) {
                int64_t sy = int64_t(y) - dstBox.t + srcBox.t;
                if (sy < sbox.t || sy >= sbox.b) continue;
                std::memmove(ds->pixels + size_t(y) * size_t(ds->width) + size_t(l),
                             sp + size_t(sy - sbox.t) * size_t(sw) + size_t(l + shift - sbox.l), size_t(r - l) * 4);
            }
        }
        Changed(*ds, dstBox);
        return;
    }
    for (const Box& cb : clip) {
        Box area = Intersect(cb, dstBox);
        if (area.Empty()) continue;
        for (int32_t y = area.t; y < area.b; ++y) {
            int64_t sy = 0;
            if (useSrc) {
                int64_t ry = y - dstBox.t;
                if (flipY) ry = dh - 1 - ry;
                // Picks one source row by integer division: 2 rows stretched to 4 are read as 0,
                // 0, 1, 1, and shrinking skips rows. The flip is applied first, to the destination
                // offset.
                sy = identity ? ry : ry * srh / dh;
                sy += srcBox.t;
                if (sy < sbox.t || sy >= sbox.b) continue;
            }
            uint32_t* drow = ds->pixels + size_t(y) * size_t(ds->width);
            for (int32_t x = area.l; x < area.r; ++x) {
                uint32_t s = 0, p = 0;
                if (useSrc) {
                    int64_t rx = x - dstBox.l;
                    if (flipX) rx = dw - 1 - rx;
                    int64_t sx = (identity ? rx : rx * srw / dw) + srcBox.l;
                    // Outside the readable source the pixel is skipped and not treated as black.
                    if (sx < sbox.l || sx >= sbox.r) continue;
                    s = sp[size_t(sy - sbox.t) * size_t(sw) + size_t(sx - sbox.l)];
                    s = ConvertPixel(s, *src, srcDC, *ds, dst);
                }
                if (usePat) p = brush ? BrushPixel(dst, brush, x, y) : 0;
                drow[x] = Rop3(code, p, s, drow[x]);
            }
        }
    }
    Changed(*ds, dstBox);
}

}  // namespace

// Kind::None accepts objects of whatever kind. An object waiting for deletion is reported as
// missing, though it stays in the table until its last reference goes. The pointer belongs to the
// table.
Object* Lookup(HGDIOBJ h, Kind kind) {
    if (!h) return nullptr;
    auto& objs = T().objects;
    auto it = objs.find(HandleValue(h));
    if (it == objs.end() || it->second->deletePending) return nullptr;
    if (kind != Kind::None && it->second->kind != kind) return nullptr;
    return it->second.get();
}

// Takes ownership and returns the new handle; the caller sets the fields before handing the object
// over.
HGDIOBJ NewObject(std::unique_ptr<Object> object) {
    uintptr_t v = NewHandleValue();
    T().objects[v] = std::move(object);
    return MakeHandle<HGDIOBJ>(v);
}

// Starts a DC with the default pen, brush, font and palette. The origin places the window's
// coordinates on the screen, and visible is a region in screen pixels. CreateCompatibleDC builds
// on this and then turns the result into a memory DC.
HDC NewWindowDC(HWND hwnd, int32_t originX, int32_t originY, const Region& visible) {
    MakeStockObjects();
    auto dc = std::make_unique<DC>();
    uintptr_t v = NewHandleValue();
    dc->handle = MakeHandle<HDC>(v);
    dc->hwnd = hwnd;
    dc->originX = originX;
    dc->originY = originY;
    dc->visible = visible;
    dc->s.pen = reinterpret_cast<HPEN>(Stock(BLACK_PEN));
    dc->s.brush = reinterpret_cast<HBRUSH>(Stock(WHITE_BRUSH));
    dc->s.font = reinterpret_cast<HFONT>(Stock(SYSTEM_FONT));
    dc->s.palette = reinterpret_cast<HPALETTE>(Stock(DEFAULT_PALETTE));
    // Runs once the handles are in place, so that FreeDC releases exactly the references taken.
    RefState(dc->s);
    HDC h = dc->handle;
    T().dcs[v] = std::move(dc);
    return h;
}

DC* LookupDC(HDC h) {
    if (!h) return nullptr;
    auto& dcs = T().dcs;
    auto it = dcs.find(HandleValue(h));
    return it == dcs.end() ? nullptr : it->second.get();
}


void FreeDC(HDC h) {
    auto& dcs = T().dcs;
    auto it = dcs.find(HandleValue(h));
    if (it == dcs.end()) return;
    // The DC leaves the table before its references are released, so its handle is already unknown
    // at that point. Saved states hold references of their own and must be released as well.
    std::unique_ptr<DC> dc = std::move(it->second);
    dcs.erase(it);
    for (const DCState& s : dc->saved) ReleaseState(s);
    ReleaseState(dc->s);
}

// Null in, null out, so callers can test the surface alone. Window DCs draw straight to the
// screen, kept apart by origin and visible region.
Surface* DCSurface(DC* dc) {
    if (!dc) return nullptr;
    if (dc->memory) return dc->memSurface.get();
    return &Screen();
}

// The visible region cut by the application's clip, in surface pixels. hasAppClip distinguishes no
// clip from an empty clip, which hides everything. Intersecting the boxes pair by pair keeps them
// free of overlap if both inputs were. The result may still reach past the surface, so drawing
// code bounds it again.
Region Clip(DC* dc) {
    Region r = dc->visible;
    if (dc->s.hasAppClip) {
        Region out;
        for (const Box& a : dc->s.appClip)
            for (const Box& b : r) {
                Box i = Intersect(a, b);
                if (!i.Empty()) out.push_back(i);
            }
        r.swap(out);
    }
    return r;
}

// Writes the pixel value as given, without conversion for monochrome surfaces. An empty
// intersection has no rows and is skipped by the loop.
void FillBox(Surface& s, const Region& clip, const Box& box, uint32_t pixel) {
    Box bounded = Intersect(box, Box{0, 0, s.width, s.height});
    for (const Box& c : clip) {
        Box a = Intersect(c, bounded);
        for (int32_t y = a.t; y < a.b; ++y) std::fill_n(s.pixels + size_t(y) * size_t(s.width) + size_t(a.l), size_t(a.W()), pixel);
    }
    Changed(s, bounded);
}

// Flips the colour bits, so a second call with the same box and clip restores the picture. This
// needs clip boxes that do not overlap, or shared pixels would flip twice.
void InvertBox(Surface& s, const Region& clip, const Box& box) {
    Box bounded = Intersect(box, Box{0, 0, s.width, s.height});
    for (const Box& c : clip) {
        Box a = Intersect(c, bounded);
        for (int32_t y = a.t; y < a.b; ++y) {
            uint32_t* p = s.pixels + size_t(y) * size_t(s.width);
            for (int32_t x = a.l; x < a.r; ++x) p[x] ^= 0xFFFFFF;
        }
    }
    Changed(s, bounded);
}

// Takes surface coordinates. The 8 by 8 tile is anchored to the DC origin plus the brush origin,
// so it moves with its window.
uint32_t BrushPixel(DC* dc, Object* brush, int32_t x, int32_t y) {
    Surface* s = DCSurface(dc);
    bool mono = s && s->mono;
    if (brush->style == int16_t(BS_PATTERN) && brush->pattern.size() == 64) {
        // The second remainder handles points left of the origin: -3 % 8 is -3, then -3 + 8 gives
        // 5.
        int32_t px = ((x - dc->originX - dc->s.brushOrgX) % 8 + 8) % 8;
        int32_t py = ((y - dc->originY - dc->s.brushOrgY) % 8 + 8) % 8;
        uint32_t v = brush->pattern[size_t(py * 8 + px)];
        // A monochrome pattern has no colours of its own on a colour surface: set pixels take the
        // background colour and clear ones the text colour, read at drawing time.
        if (brush->patternMono && !mono) return v ? ToPixel(dc->s.bkColor) : ToPixel(dc->s.textColor);
        return mono ? MonoOf(v) : v;
    }
    uint32_t v = ToPixel(brush->color);
    return mono ? MonoOf(v) : v;
}

// An unknown handle or a null brush paints nothing.
void FillWithBrush(DC* dc, const Box& box, HBRUSH brush) {
    Object* b = Lookup(reinterpret_cast<HGDIOBJ>(brush), Kind::Brush);
    Surface* s = DCSurface(dc);
    if (!b || !s || b->style == int16_t(BS_NULL)) return;
    Region clip = Clip(dc);
    // Without a pattern the colour does not depend on position, so it is computed once and passed
    // to the faster fill.
    if (b->style != int16_t(BS_PATTERN)) {
        FillBox(*s, clip, box, BrushPixel(dc, b, 0, 0));
        return;
    }
    Box bounded = Intersect(box, Box{0, 0, s->width, s->height});
    for (const Box& c : clip) {
        Box a = Intersect(c, bounded);
        for (int32_t y = a.t; y < a.b; ++y) {
            uint32_t* p = s->pixels + size_t(y) * size_t(s->width);
            for (int32_t x = a.l; x < a.r; ++x) p[x] = BrushPixel(dc, b, x, y);
        }
    }
    Changed(*s, bounded);
}

}  // namespace gdi_detail

using namespace gdi_detail;

HGDIOBJ GetStockObject(int16_t index) {
    // 9 is the slot of the internal 1x1 bitmap, which is not a public stock object.
    if (index < 0 || index > 16 || index == 9) return nullptr;
    return Stock(index);
}

BOOL DeleteObject(HGDIOBJ h) {
    // Lookup hides objects already waiting for deletion, so deleting one twice returns FALSE the
    // second time.
    Object* o = Lookup(h);
    if (!o || o->stock) return FALSE;
    if (o->selected > 0) {
        // Behaves like the 3.1 platform: an object selected into a DC is not
        // deleted; we keep it until it is deselected, which is friendlier.
        o->deletePending = true;
        return TRUE;
    }
    T().objects.erase(HandleValue(h));
    return TRUE;
}

// Copies at most size bytes and returns the number. With a null out it copies nothing but returns
// the count it would have copied.
int16_t GetObject(HGDIOBJ h, int16_t size, void* out) {
    Object* o = Lookup(h);
    if (!o || size <= 0) return 0;
    auto put = [&](const void* data, size_t n) {
        size_t c = std::min(n, size_t(size));
        if (out) std::memcpy(out, data, c);
        return int16_t(c);
    };
    switch (o->kind) {
    case Kind::Bitmap: {
        BITMAP bm;
        bm.bmWidth = int16_t(o->surface->width);
        bm.bmHeight = int16_t(o->surface->height);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = o->surface->mono ? 1 : 32;
        // Monochrome rows are padded to 16 bits: a width of 17 gives (32 / 16) * 2 = 4 bytes.
        bm.bmWidthBytes = int16_t(o->surface->mono ? ((o->surface->width + 15) / 16) * 2 : o->surface->width * 4);
        return put(&bm, sizeof bm);
    }
    case Kind::Pen: {
        LOGPEN lp;
        lp.lopnStyle = UINT(o->style);
        lp.lopnWidth.x = o->width;
        lp.lopnColor = o->color;
        return put(&lp, sizeof lp);
    }
    case Kind::Brush: {
        LOGBRUSH lb;
        lb.lbStyle = UINT(o->style);
        lb.lbColor = o->color;
        return put(&lb, sizeof lb);
    }
    case Kind::Font: return put(&o->logFont, sizeof o->logFont);
    case Kind::Palette: {
        // A palette reports its number of entries, not the entries; those come from
        // GetPaletteEntries.
        WORD n = WORD(o->entries.size());
        return put(&n, sizeof n);
    }
    default: return 0;
    }
}

HDC CreateCompatibleDC(HDC) {
    HDC h = NewWindowDC(nullptr, 0, 0, Region{});
    DC* dc = LookupDC(h);
    dc->memory = true;
    dc->s.bitmap = reinterpret_cast<HBITMAP>(Stock(9));
    // NewWindowDC counted its references while the bitmap was still null, so the one for the
    // default bitmap is added here.
    SelectRef(reinterpret_cast<HGDIOBJ>(dc->s.bitmap));
    dc->memSurface = Lookup(reinterpret_cast<HGDIOBJ>(dc->s.bitmap))->surface;
    // A memory DC may draw on its whole bitmap. SelectObject and RestoreDC renew this whenever the
    // bitmap changes.
    dc->visible = Region{Box{0, 0, dc->memSurface->width, dc->memSurface->height}};
    return h;
}

BOOL DeleteDC(HDC h) {
    DC* dc = LookupDC(h);
    // Window DCs are refused, so this call frees nothing but memory DCs.
    if (!dc || !dc->memory) return FALSE;
    FreeDC(h);
    return TRUE;
}

int16_t SaveDC(HDC h) {
    DC* dc = LookupDC(h);
    if (!dc) return 0;
    dc->saved.push_back(dc->s);
    // The saved copy needs references of its own; without them, replacing an object afterwards
    // could destroy one that RestoreDC will bring back. The returned depth is a valid level for
    // RestoreDC.
    RefState(dc->s);
    return int16_t(dc->saved.size());
}

BOOL RestoreDC(HDC h, int16_t level) {
    DC* dc = LookupDC(h);
    if (!dc || level == 0) return FALSE;
    int32_t n = int32_t(dc->saved.size());
    // A positive level names a saved state counted from 1, a negative one counts back from the
    // newest. With three states, -1 gives 3 and -3 gives 1. Values outside the stack are refused
    // without changing anything.
    int32_t target = level < 0 ? n + level + 1 : level;
    if (target < 1 || target > n) return FALSE;
    // States above the target are discarded, and their references with them.
    while (int32_t(dc->saved.size()) > target) {
        ReleaseState(dc->saved.back());
        dc->saved.pop_back();
    }
    ReleaseState(dc->s);
    // The saved copy's references pass to the current state together with its handles, so no new
    // ones are taken. The old state must be released before it is overwritten.
    dc->s = dc->saved.back();
    dc->saved.pop_back();
    // The surface pointer and visible box are not part of the saved state, so they are derived
    // again from the restored bitmap.
    if (dc->memory) {
        Object* bm = Lookup(reinterpret_cast<HGDIOBJ>(dc->s.bitmap), Kind::Bitmap);
        if (bm) {
            dc->memSurface = bm->surface;
            dc->visible = Region{Box{0, 0, bm->surface->width, bm->surface->height}};
        }
    }
    return TRUE;
}

// The object's kind decides which slot it goes into, and the previous handle is returned so the
// caller can put it back. Palettes are refused here and go through SelectPalette.
HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
    DC* dc = LookupDC(h);
    Object* o = Lookup(object);
    if (!dc || !o) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
    case Kind::Pen: slot = reinterpret_cast<HGDIOBJ*>(&dc->s.pen); break;
    case Kind::Brush: slot = reinterpret_cast<HGDIOBJ*>(&dc->s.brush); break;
    case Kind::Font: slot = reinterpret_cast<HGDIOBJ*>(&dc->s.font); break;
    case Kind::Bitmap:
        // The surface of a window DC is the screen, so a bitmap cannot replace it.
        if (!dc->memory) return nullptr;
        slot = reinterpret_cast<HGDIOBJ*>(&dc->s.bitmap);
        break;
    case Kind::Region: {
        dc->s.hasAppClip = true;
        // The region is copied and moved by the DC origin without mapping, so its coordinates are
        // device pixels. The copy leaves the region object free for deletion, and the return value
        // is a region kind, not an old handle.
        dc->s.appClip = Region{Offset(o->rgn, dc->originX, dc->originY)};
        return reinterpret_cast<HGDIOBJ>(uintptr_t(SIMPLEREGION));
    }
    default: return nullptr;
    }
    HGDIOBJ old = *slot;
    // Selecting the same object again must leave its count unchanged.
    if (old == object) return old;
    *slot = object;
    SelectRef(object);
    if (o->kind == Kind::Bitmap) {
        // The DC shares ownership of the surface, so the pixels stay while it draws on them.
        dc->memSurface = o->surface;
        dc->visible = Region{Box{0, 0, o->surface->width, o->surface->height}};
    }
    // Comes last because it can erase the old object if its deletion was pending.
    Unselect(old);
    return old;
}

int16_t GetDeviceCaps(HDC h, int16_t index) {
    DC* dc = LookupDC(h);
    // An unknown DC gives a null surface; the size queries then answer for the screen.
    Surface* s = DCSurface(dc);
    switch (index) {
    case HORZRES: return s ? Clamp16(s->width) : Clamp16(Screen().width);
    case VERTRES: return s ? Clamp16(s->height) : Clamp16(Screen().height);
    case BITSPIXEL: return (s && s->mono) ? 1 : 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
    }
}

HPEN CreatePen(int16_t style, int16_t width, COLORREF color) {
    auto o = std::make_unique<Object>();
    o->kind = Kind::Pen;
    o->style = style;
    // Width 0 is kept as given and drawn one pixel wide. The upper limit bounds the square block
    // that DrawLine paints at each step.
    o->width = std::clamp<int16_t>(width, 0, 64);
    o->color = color & 0xFFFFFF;
    return reinterpret_cast<HPEN>(NewObject(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto o = std::make_unique<Object>();
    o->kind = Kind::Brush;
    o->style = int16_t(BS_SOLID);
    o->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(NewObject(std::move(o)));
}

// Copies the pixels, so the bitmap can be changed or deleted afterwards without affecting the
// brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Object* bm = Lookup(reinterpret_cast<HGDIOBJ>(bitmap), Kind::Bitmap);
    if (!bm) return nullptr;
    auto o = std::make_unique<Object>();
    o->kind = Kind::Brush;
    o->style = int16_t(BS_PATTERN);
    o->patternMono = bm->surface->mono;
    o->pattern.assign(64, 0xFFFFFF);
    const Surface& s = *bm->surface;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            o->pattern[size_t(y * 8 + x)] = s.pixels[size_t(y % s.height) * size_t(s.width) + size_t(x % s.width)];
    return reinterpret_cast<HBRUSH>(NewObject(std::move(o)));
}

// Expects a parameter named h and declares dc for the rest of the function. It expands to two
// statements, so it belongs at the start of a body and not under an if without braces.
#define DC_OR(ret)          \
    DC* dc = LookupDC(h);   \
    if (!dc) return ret

// Returns the previous colour so callers can restore it. The mask drops the top byte, so stored
// colours compare equal when their channels do.
COLORREF SetTextColor(HDC h, COLORREF c) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc->s.textColor;
    dc->s.textColor = c & 0xFFFFFF;
    return old;
}
COLORREF GetTextColor(HDC h) {
    DC_OR(0);
    return dc->s.textColor;
}
COLORREF SetBkColor(HDC h, COLORREF c) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc->s.bkColor;
    dc->s.bkColor = c & 0xFFFFFF;
    return old;
}
COLORREF GetBkColor(HDC h) {
    DC_OR(0);
    return dc->s.bkColor;
}
int16_t SetBkMode(HDC h, int16_t mode) {
    DC_OR(0);
    // Other modes are refused with 0 and leave the state untouched.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    int16_t old = dc->s.bkMode;
    dc->s.bkMode = mode;
    return old;
}
int16_t GetBkMode(HDC h) {
    DC_OR(0);
    return dc->s.bkMode;
}
int16_t SetROP2(HDC h, int16_t mode) {
    DC_OR(0);
    // Modes map one to one to the 16 truth tables in PutPixelRop2, which subtracts one.
    if (mode < 1 || mode > 16) return 0;
    int16_t old = dc->s.rop2;
    dc->s.rop2 = mode;
    return old;
}
int16_t GetROP2(HDC h) {
    DC_OR(0);
    return dc->s.rop2;
}
int16_t SetStretchBltMode(HDC h, int16_t mode) {
    DC_OR(0);
    int16_t old = dc->s.stretchMode;
    dc->s.stretchMode = mode;
    return old;
}
DWORD SetBrushOrg(HDC h, int16_t x, int16_t y) {
    DC_OR(0);
    // x goes in the low word and y in the high one. Casting to 16 bits first prevents a negative x
    // from spilling its sign into y.
    DWORD old = MAKELONG(uint16_t(dc->s.brushOrgX), uint16_t(dc->s.brushOrgY));
    dc->s.brushOrgX = x;
    dc->s.brushOrgY = y;
    return old;
}

// Sets extents only; the origins stay as they were. The previous mode is returned.
int16_t SetMapMode(HDC h, int16_t mode) {
    DC_OR(0);
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int16_t old = dc->s.mapMode;
    dc->s.mapMode = mode;
    DCState& s = dc->s;
    // Logical units per 96 device pixels.
    auto fixed = [&](int32_t perInch) {
        s.winExtX = perInch;
        s.winExtY = perInch;
        s.vpExtX = 96;
        // The negative extent makes y grow upwards in the fixed modes. In MM_LOENGLISH, y = 100
        // maps to -96.
        s.vpExtY = -96;
    };
    switch (mode) {
    case MM_TEXT: s.winExtX = s.winExtY = s.vpExtX = s.vpExtY = 1; break;
    case MM_LOMETRIC: fixed(254); break;
    case MM_HIMETRIC: fixed(2540); break;
    case MM_LOENGLISH: fixed(100); break;
    case MM_HIENGLISH: fixed(1000); break;
    case MM_TWIPS: fixed(1440); break;
    default:
        // Isotropic and anisotropic keep the extents until they are set.
        if (old < MM_ISOTROPIC) s.winExtX = s.winExtY = s.vpExtX = s.vpExtY = 1;
        break;
    }
    return old;
}
int16_t GetMapMode(HDC h) {
    DC_OR(0);
    return dc->s.mapMode;
}

namespace {
// Clamps before packing, so a viewport extent that grew past 16 bits saturates instead of
// wrapping.
DWORD Pack(int32_t x, int32_t y) { return MAKELONG(uint16_t(Clamp16(x)), uint16_t(Clamp16(y))); }
// Shrinks the viewport extent of the axis with the larger scale and leaves the window extents
// alone. Window 100 by 100 with viewport 200 by 100 compares 20000 with 10000 and reduces the
// viewport width to 100. Signs are kept, so the direction of the axes survives. Cross multiplying
// avoids fractions in the comparison.
void FixIsotropic(DCState& s) {
    if (s.mapMode != MM_ISOTROPIC || s.winExtX == 0 || s.winExtY == 0) return;
    // Keeps one logical unit the same size across and down.
    int64_t ax = std::llabs(int64_t(s.vpExtX)) * std::llabs(int64_t(s.winExtY));
    int64_t ay = std::llabs(int64_t(s.vpExtY)) * std::llabs(int64_t(s.winExtX));
    if (ax > ay) s.vpExtX = int32_t((s.vpExtX < 0 ? -1 : 1) * std::llabs(int64_t(s.vpExtY)) * std::llabs(int64_t(s.winExtX)) / std::llabs(int64_t(s.winExtY)));
    else if (ay > ax) s.vpExtY = int32_t((s.vpExtY < 0 ? -1 : 1) * std::llabs(int64_t(s.vpExtX)) * std::llabs(int64_t(s.winExtY)) / std::llabs(int64_t(s.winExtX)));
}
}  // namespace

DWORD SetWindowOrg(HDC h, int16_t x, int16_t y) {
    DC_OR(0);
    DWORD old = Pack(dc->s.winOrgX, dc->s.winOrgY);
    dc->s.winOrgX = x;
    dc->s.winOrgY = y;
    return old;
}
DWORD SetViewportOrg(HDC h, int16_t x, int16_t y) {
    DC_OR(0);
    DWORD old = Pack(dc->s.vpOrgX, dc->s.vpOrgY);
    dc->s.vpOrgX = x;
    dc->s.vpOrgY = y;
    return old;
}
// Returns the old extents even when the change is refused. Modes with fixed extents ignore the
// call, and zero is refused because the extents serve as divisors in the mapping.
DWORD SetWindowExt(HDC h, int16_t x, int16_t y) {
    DC_OR(0);
    DWORD old = Pack(dc->s.winExtX, dc->s.winExtY);
    if (dc->s.mapMode < MM_ISOTROPIC || x == 0 || y == 0) return old;
    dc->s.winExtX = x;
    dc->s.winExtY = y;
    FixIsotropic(dc->s);
    return old;
}
DWORD SetViewportExt(HDC h, int16_t x, int16_t y) {
    DC_OR(0);
    DWORD old = Pack(dc->s.vpExtX, dc->s.vpExtY);
    if (dc->s.mapMode < MM_ISOTROPIC || x == 0 || y == 0) return old;
    dc->s.vpExtX = x;
    dc->s.vpExtY = y;
    // Because just the viewport is adjusted, isotropic callers get the largest fit by setting the
    // window extents first and the viewport extents after them.
    FixIsotropic(dc->s);
    return old;
}
// Device points are relative to the DC, so the origin on the screen is not involved. Points are
// converted in place, and results beyond 16 bits saturate.
BOOL DPtoLP(HDC h, POINT* p, int16_t count) {
    DC_OR(FALSE);
    for (int16_t i = 0; i < count; ++i) {
        p[i].x = Clamp16(DxToL(dc->s, p[i].x));
        p[i].y = Clamp16(DyToL(dc->s, p[i].y));
    }
    return TRUE;
}
BOOL LPtoDP(HDC h, POINT* p, int16_t count) {
    DC_OR(FALSE);
    for (int16_t i = 0; i < count; ++i) {
        p[i].x = Clamp16(LxToD(dc->s, p[i].x));
        p[i].y = Clamp16(LyToD(dc->s, p[i].y));
    }
    return TRUE;
}

namespace {
// Judges the effective clip and not just the application's part, so a fully covered window reports
// NULLREGION.
int16_t ClipKind(DC* dc) {
    Region r = Clip(dc);
    if (r.empty()) return NULLREGION;
    return r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

// The rectangle is mapped at once and kept in surface pixels, so later changes of mapping mode do
// not move the clip. Repeated calls can only make it smaller.
int16_t IntersectClipRect(HDC h, int16_t l, int16_t t, int16_t r, int16_t b) {
    DC_OR(ERROR);
    Box box = LogicalBox(dc, l, t, r, b);
    if (!dc->s.hasAppClip) {
        dc->s.hasAppClip = true;
        dc->s.appClip = Region{box};
    } else {
        RegionIntersect(dc->s.appClip, box);
    }
    return ClipKind(dc);
}

int16_t ExcludeClipRect(HDC h, int16_t l, int16_t t, int16_t r, int16_t b) {
    DC_OR(ERROR);
    if (!dc->s.hasAppClip) {
        dc->s.hasAppClip = true;
        dc->s.appClip = Region{RegionBounds(dc->visible)};
        if (Surface* s = DCSurface(dc)) dc->s.appClip = Region{Box{0, 0, s->width, s->height}};
    }
    // Without an earlier clip, subtraction starts from the whole surface, since an unset clip has
    // no boxes to cut from. Removing a hole can leave several boxes and thus a complex region.
    RegionSubtract(dc->s.appClip, LogicalBox(dc, l, t, r, b));
    return ClipKind(dc);
}

int16_t GetClipBox(HDC h, RECT* rect) {
    DC_OR(ERROR);
    Box b = RegionBounds(Clip(dc));
    if (rect) {
        // Goes the opposite way to LogicalBox: first off the surface origin, then back to logical
        // units. An empty clip yields an empty box at the origin before conversion.
        Box d = Offset(b, -dc->originX, -dc->originY);
        *rect = ToRect(Box{DxToL(dc->s, d.l), DyToL(dc->s, d.t), DxToL(dc->s, d.r), DyToL(dc->s, d.b)});
    }
    return ClipKind(dc);
}

// Removes the application's clip, so drawing is limited by the visible region alone.
int16_t SelectClipRgn(HDC h, HRGN) {
    DC_OR(ERROR);
    dc->s.hasAppClip = false;
    dc->s.appClip.clear();
    return ClipKind(dc);
}

BOOL PtVisible(HDC h, int16_t x, int16_t y) {
    DC_OR(FALSE);
    return InClip(Clip(dc), LxToD(dc->s, x) + dc->originX, LyToD(dc->s, y) + dc->originY) ? TRUE : FALSE;
}

void SetRect(RECT* r, int16_t l, int16_t t, int16_t rt, int16_t b) {
    if (!r) return;
    r->left = l;
    r->top = t;
    r->right = rt;
    r->bottom = b;
}
void SetRectEmpty(RECT* r) { SetRect(r, 0, 0, 0, 0); }
void CopyRect(RECT* d, const RECT* s) {
    if (d && s) *d = *s;
}
// A null pointer counts as empty, and so does a rectangle with reversed edges.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Left and top belong to the rectangle, right and bottom do not, so a point on a shared edge lies
// in just one of two neighbours.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
// Adds in 32 bits and saturates on the way back: a right edge of 32760 moved by 10 stops at 32767,
// which makes the rectangle narrower.
void OffsetRect(RECT* r, int16_t dx, int16_t dy) {
    if (!r) return;
    *r = ToRect(Offset(FromRect(*r), dx, dy));
}
// Negative amounts shrink the rectangle and can turn its edges around, which IsRectEmpty then
// reports as empty.
void InflateRect(RECT* r, int16_t dx, int16_t dy) {
    if (!r) return;
    *r = ToRect(Box{r->left - dx, r->top - dy, r->right + dx, r->bottom + dy});
}
// The result is computed before it is stored, so d may be the same rectangle as a or b. Without an
// overlap it becomes all zeros.
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    Box i = Intersect(FromRect(*a), FromRect(*b));
    *d = ToRect(i);
    return i.Empty() ? FALSE : TRUE;
}
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    // Empty inputs are replaced by a default box because Unite returns its second argument
    // unchanged if the first is empty; two empty inputs thus give zeros instead of stray
    // coordinates.
    Box u = Unite(FromRect(*a).Empty() ? Box{} : FromRect(*a), FromRect(*b).Empty() ? Box{} : FromRect(*b));
    *d = ToRect(u);
    return u.Empty() ? FALSE : TRUE;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

int16_t FillRect(HDC h, const RECT* rect, HBRUSH brush) {
    DC_OR(0);
    if (!rect) return 0;
    Box box = LogicalBox(dc, rect->left, rect->top, rect->right, rect->bottom);
    // A class-brush value (colour index + 1) paints with that system colour.
    uintptr_t v = HandleValue(brush);
    // Handles start at 0x2000, so a value this small cannot be one. Value 6 paints with system
    // colour 5.
    if (v > 0 && v <= 32) {
        Surface* s = DCSurface(dc);
        if (s) FillBox(*s, Clip(dc), box, ToPixel(SysColor(int16_t(v - 1))));
        return 1;
    }
    FillWithBrush(dc, box, brush);
    return 1;
}

// The frame is one device pixel thick whatever the mapping. The side strips leave out the first
// and last rows, so the four strips share no corner, and for a box one pixel high they are empty.
int16_t FrameRect(HDC h, const RECT* rect, HBRUSH brush) {
    DC_OR(0);
    if (!rect) return 0;
    Box b = LogicalBox(dc, rect->left, rect->top, rect->right, rect->bottom);
    if (b.Empty()) return 0;
    FillWithBrush(dc, Box{b.l, b.t, b.r, b.t + 1}, brush);
    FillWithBrush(dc, Box{b.l, b.b - 1, b.r, b.b}, brush);
    FillWithBrush(dc, Box{b.l, b.t + 1, b.l + 1, b.b - 1}, brush);
    FillWithBrush(dc, Box{b.r - 1, b.t + 1, b.r, b.b - 1}, brush);
    return 1;
}

void InvertRect(HDC h, const RECT* rect) {
    DC* dc = LookupDC(h);
    Surface* s = DCSurface(dc);
    if (!s || !rect) return;
    InvertBox(*s, Clip(dc), LogicalBox(dc, rect->left, rect->top, rect->right, rect->bottom));
}

void DrawFocusRect(HDC h, const RECT* rect) {
    DC* dc = LookupDC(h);
    Surface* s = DCSurface(dc);
    if (!s || !rect) return;
    Box b = LogicalBox(dc, rect->left, rect->top, rect->right, rect->bottom);
    if (b.Empty()) return;
    Region clip = Clip(dc);
    // The lambda writes to the pixels directly, so the clip must already lie within the surface.
    RegionIntersect(clip, Box{0, 0, s->width, s->height});
    // A dotted frame drawn by XOR, so drawing it twice removes it.
    auto dot = [&](int32_t x, int32_t y) {
        // The dots follow surface coordinates and not the corner of the frame, so the same
        // rectangle drawn again hits the same pixels.
        if (((x + y) & 1) == 0 && InClip(clip, x, y)) s->pixels[size_t(y) * size_t(s->width) + size_t(x)] ^= 0xFFFFFF;
    };
    for (int32_t x = b.l; x < b.r; ++x) {
        dot(x, b.t);
        // In a frame one pixel high both edges are the same row, and a second XOR would erase it.
        // The test for the columns below does the same for a width of one.
        if (b.b - 1 != b.t) dot(x, b.b - 1);
    }
    for (int32_t y = b.t + 1; y < b.b - 1; ++y) {
        dot(b.l, y);
        if (b.r - 1 != b.l) dot(b.r - 1, y);
    }
    Changed(*s, b);
}

// Fills the inside with the brush and then draws the border within the box. An empty box counts as
// success.
BOOL Rectangle(HDC h, int16_t l, int16_t t, int16_t r, int16_t b) {
    DC_OR(FALSE);
    Box box = LogicalBox(dc, l, t, r, b);
    if (box.Empty()) return TRUE;
    Object* pen = Lookup(reinterpret_cast<HGDIOBJ>(dc->s.pen), Kind::Pen);
    // The pen width is in device pixels and is not scaled. A null or missing pen gives 0, and the
    // brush then covers the whole box.
    int32_t pw = (pen && pen->style != PS_NULL) ? std::max<int32_t>(1, pen->width) : 0;
    FillWithBrush(dc, Box{box.l + pw, box.t + pw, box.r - pw, box.b - pw}, dc->s.brush);
    if (pw > 0) {
        if (pen->style == PS_SOLID || pen->style == PS_INSIDEFRAME || pw > 1) {
            Surface* s = DCSurface(dc);
            uint32_t px = PenPixel(dc, *s, pen);
            Region clip = Clip(dc);
            // Filled strips replace the destination, so they suit R2_COPYPEN alone. Other modes,
            // and thin dotted or dashed pens, go through DrawLine below.
            if (dc->s.rop2 == R2_COPYPEN) {
                FillBox(*s, clip, Box{box.l, box.t, box.r, box.t + pw}, px);
                FillBox(*s, clip, Box{box.l, box.b - pw, box.r, box.b}, px);
                FillBox(*s, clip, Box{box.l, box.t + pw, box.l + pw, box.b - pw}, px);
                FillBox(*s, clip, Box{box.r - pw, box.t + pw, box.r, box.b - pw}, px);
                return TRUE;
            }
        }
        DCState keep = dc->s;
        int32_t x0 = box.l - dc->originX, y0 = box.t - dc->originY, x1 = box.r - 1 - dc->originX, y1 = box.b - 1 - dc->originY;
        DCState& s = dc->s;
        s.mapMode = MM_TEXT;
        s.winOrgX = s.winOrgY = s.vpOrgX = s.vpOrgY = 0;
        s.winExtX = s.winExtY = s.vpExtX = s.vpExtY = 1;
        // The four sides run round the box, each starting where the previous one ended. As
        // DrawLine omits the end point, each corner of a thin border is plotted once. The far
        // corner is right - 1 and bottom - 1, the last pixels inside the box.
        DrawLine(dc, x0 + dc->originX, y0 + dc->originY, x1 + dc->originX, y0 + dc->originY);
        DrawLine(dc, x1 + dc->originX, y0 + dc->originY, x1 + dc->originX, y1 + dc->originY);
        DrawLine(dc, x1 + dc->originX, y1 + dc->originY, x0 + dc->originX, y1 + dc->originY);
        DrawLine(dc, x0 + dc->originX, y1 + dc->originY, x0 + dc->originX, y0 + dc->originY);
        dc->s = keep;
    }
    return TRUE;
}

// Tests each pixel of the box against the ellipse equation, using the centre of the pixel grid.
// For l = 0 and r = 10 the centre is 4.5 and the radius 5, so columns 0 and 9 are still inside at
// mid-height.
BOOL Ellipse(HDC h, int16_t l, int16_t t, int16_t r, int16_t b) {
    DC_OR(FALSE);
    Box box = LogicalBox(dc, l, t, r, b);
    Surface* s = DCSurface(dc);
    if (box.Empty() || !s) return TRUE;
    Object* brush = Lookup(reinterpret_cast<HGDIOBJ>(dc->s.brush), Kind::Brush);
    Object* pen = Lookup(reinterpret_cast<HGDIOBJ>(dc->s.pen), Kind::Pen);
    Region clip = Clip(dc);
    double cx = (box.l + box.r - 1) / 2.0, cy = (box.t + box.b - 1) / 2.0;
    double rx = box.W() / 2.0, ry = box.H() / 2.0;
    for (int32_t y = box.t; y < box.b; ++y) {
        if (y < 0 || y >= s->height) continue;
        for (int32_t x = box.l; x < box.r; ++x) {
            if (x < 0 || x >= s->width || !InClip(clip, x, y)) continue;
            double nx = (x - cx) / rx, ny = (y - cy) / ry;
            double d = nx * nx + ny * ny;
            if (d > 1.0) continue;
            // A second ellipse, one pixel smaller in each radius, separates border from inside, so
            // the outline is about one pixel thick whatever the pen width. The minimum of 0.5
            // prevents division by zero in boxes two pixels wide or high.
            double ix = (x - cx) / std::max(0.5, rx - 1), iy = (y - cy) / std::max(0.5, ry - 1);
            bool edge = ix * ix + iy * iy > 1.0;
            uint32_t& p = s->pixels[size_t(y) * size_t(s->width) + size_t(x)];
            if (edge && pen && pen->style != PS_NULL) p = PenPixel(dc, *s, pen);
            else if (brush && brush->style != int16_t(BS_NULL)) p = BrushPixel(dc, brush, x, y);
        }
    }
    Changed(*s, box);
    return TRUE;
}

// Stores the position in logical units and draws nothing.
DWORD MoveTo(HDC h, int16_t x, int16_t y) {
    DC_OR(0);
    DWORD old = Pack(dc->s.posX, dc->s.posY);
    dc->s.posX = x;
    dc->s.posY = y;
    return old;
}

BOOL LineTo(HDC h, int16_t x, int16_t y) {
    DC_OR(FALSE);
    // Both ends are mapped now, so a change of mapping after MoveTo also affects the starting
    // point. The end pixel is left for the next segment, which begins there.
    DrawLine(dc, LxToD(dc->s, dc->s.posX) + dc->originX, LyToD(dc->s, dc->s.posY) + dc->originY,
             LxToD(dc->s, x) + dc->originX, LyToD(dc->s, y) + dc->originY);
    dc->s.posX = x;
    dc->s.posY = y;
    return TRUE;
}

DWORD GetCurrentPosition(HDC h) {
    DC_OR(0);
    return Pack(dc->s.posX, dc->s.posY);
}

COLORREF SetPixel(HDC h, int16_t x, int16_t y, COLORREF color) {
    DC_OR(CLR_INVALID);
    Surface* s = DCSurface(dc);
    int32_t X = LxToD(dc->s, x) + dc->originX, Y = LyToD(dc->s, y) + dc->originY;
    // Points outside the surface or the clip are reported as CLR_INVALID, and the surface is not
    // touched.
    if (!s || X < 0 || Y < 0 || X >= s->width || Y >= s->height || !InClip(Clip(dc), X, Y)) return CLR_INVALID;
    uint32_t px = ToPixel(color);
    if (s->mono) px = MonoOf(px);
    s->pixels[size_t(Y) * size_t(s->width) + size_t(X)] = px;
    Changed(*s, Box{X, Y, X + 1, Y + 1});
    // Returns the colour actually stored, which on a monochrome surface is black or white.
    return ToColor(px);
}

COLORREF GetPixel(HDC h, int16_t x, int16_t y) {
    DC_OR(CLR_INVALID);
    Surface* s = DCSurface(dc);
    int32_t X = LxToD(dc->s, x) + dc->originX, Y = LyToD(dc->s, y) + dc->originY;
    if (!s || X < 0 || Y < 0 || X >= s->width || Y >= s->height || !InClip(Clip(dc), X, Y)) return CLR_INVALID;
    return ToColor(s->pixels[size_t(Y) * size_t(s->width) + size_t(X)]);
}

BOOL PatBlt(HDC h, int16_t x, int16_t y, int16_t w, int16_t ht, DWORD rop) {
    DC_OR(FALSE);
    // The operation code sits in bits 16 to 23; the low word is not needed.
    uint8_t code = uint8_t(rop >> 16);
    // There is no source DC here, so codes that depend on one are refused.
    if (RopUsesSource(code)) return FALSE;
    // Widened to 32 bits before adding, so x + w cannot wrap. A negative width or height is put in
    // order by LogicalBox.
    Box box = LogicalBox(dc, x, y, int32_t(x) + w, int32_t(y) + ht);
    Blit(dc, box, false, false, nullptr, nullptr, Box{}, code);
    return TRUE;
}

// The size is given in logical units to both DCs. If their mappings scale differently, the copy is
// stretched even though w and h are the same.
BOOL BitBlt(HDC dst, int16_t x, int16_t y, int16_t w, int16_t h, HDC src, int16_t xs, int16_t ys, DWORD rop) {
    return StretchBlt(dst, x, y, w, h, src, xs, ys, w, h, rop);
}

BOOL StretchBlt(HDC dstH, int16_t x, int16_t y, int16_t w, int16_t h, HDC srcH, int16_t xs, int16_t ys, int16_t sw,
                int16_t sh, DWORD rop) {
    DC* dst = LookupDC(dstH);
    if (!dst) return FALSE;
    uint8_t code = uint8_t(rop >> 16);
    DC* src = LookupDC(srcH);
    if (RopUsesSource(code) && !src) return FALSE;
    int32_t dx0 = LxToD(dst->s, x) + dst->originX, dx1 = LxToD(dst->s, int32_t(x) + w) + dst->originX;
    int32_t dy0 = LyToD(dst->s, y) + dst->originY, dy1 = LyToD(dst->s, int32_t(y) + h) + dst->originY;
    // Mirroring is read from the mapped corners, so it covers negative sizes as well as axes that
    // run backwards.
    bool flipX = dx1 < dx0, flipY = dy1 < dy0;
    Box dbox{std::min(dx0, dx1), std::min(dy0, dy1), std::max(dx0, dx1), std::max(dy0, dy1)};
    Box sbox;
    if (src) {
        int32_t sx0 = LxToD(src->s, xs) + src->originX, sx1 = LxToD(src->s, int32_t(xs) + sw) + src->originX;
        int32_t sy0 = LyToD(src->s, ys) + src->originY, sy1 = LyToD(src->s, int32_t(ys) + sh) + src->originY;
        // A reversal on the source side cancels one on the destination side, so two DCs that both
        // have y pointing up copy without mirroring.
        if (sx1 < sx0) flipX = !flipX;
        if (sy1 < sy0) flipY = !flipY;
        sbox = Box{std::min(sx0, sx1), std::min(sy0, sy1), std::max(sx0, sx1), std::max(sy0, sy1)};
    }
    Blit(dst, dbox, flipX, flipY, src ? DCSurface(src) : nullptr, src, sbox, code);
    return TRUE;
}

// dx and dy are device pixels and are not mapped. Without a scroll rectangle the area is the clip
// rectangle, or the bounds of the current clip if there is none.
BOOL ScrollDC(HDC h, int16_t dx, int16_t dy, const RECT* scroll, const RECT* clip, HRGN, RECT* updateRect) {
    DC_OR(FALSE);
    Surface* s = DCSurface(dc);
    if (!s) return FALSE;
    Box area = scroll ? LogicalBox(dc, scroll->left, scroll->top, scroll->right, scroll->bottom)
                      : RegionBounds(Clip(dc));
    Box limit = clip ? LogicalBox(dc, clip->left, clip->top, clip->right, clip->bottom) : area;
    if (!scroll && clip) area = limit;
    // Moving {0,0,100,100} by dy = -10 within itself gives the destination {0,0,100,90} and the
    // source {0,10,100,100}. Deriving the source from the clipped destination keeps both the same
    // size, so Blit does not scale.
    Box dstBox = Intersect(Offset(area, dx, dy), limit);
    Box srcBox = Offset(dstBox, -dx, -dy);
    DCState keep = dc->s;
    dc->s.hasAppClip = true;
    dc->s.appClip = Region{limit};
    // Source and destination are the same surface, so Blit copies the pixels aside before writing.
    // The clip is replaced just for this call, and since the object handles do not change, the
    // state can be saved and restored without touching reference counts.
    Blit(dc, dstBox, false, false, s, dc, srcBox, 0xCC);
    dc->s = keep;
    if (updateRect) {
        // The part of the limit that the moved contents no longer cover.
        Region r{Intersect(area, limit)};
        // In the example above this leaves {0,90,100,100}, the strip to repaint. A diagonal scroll
        // exposes two strips, and their bounding box is returned.
        RegionSubtract(r, dstBox);
        Box u = Offset(RegionBounds(r), -dc->originX, -dc->originY);
        *updateRect = ToRect(Box{DxToL(dc->s, u.l), DyToL(dc->s, u.t), DxToL(dc->s, u.r), DyToL(dc->s, u.b)});
    }
    return TRUE;
}

namespace {
HBITMAP NewBitmap(int32_t w, int32_t h, bool mono) {
    // Refuses sizes that are not positive and more than 64 Mi pixels, at four bytes each. The
    // product is taken in 64 bits so it cannot wrap below the limit.
    if (w <= 0 || h <= 0 || int64_t(w) * h > 64 * 1024 * 1024) return nullptr;
    auto o = std::make_unique<Object>();
    o->kind = Kind::Bitmap;
    o->surface = std::make_shared<Surface>();
    o->surface->width = w;
    o->surface->height = h;
    o->surface->mono = mono;
    o->surface->storage.assign(size_t(w) * size_t(h), 0);
    // pixels points into storage, so storage must not be resized after this. Zero filling makes a
    // new bitmap black.
    o->surface->pixels = o->surface->storage.data();
    return reinterpret_cast<HBITMAP>(NewObject(std::move(o)));
}
}  // namespace

HBITMAP CreateBitmap(int16_t w, int16_t h, BYTE planes, BYTE bpp, const void* bits) {
    // A zero size becomes a 1x1 bitmap; negative sizes fail later in NewBitmap.
    if (w == 0 || h == 0) {
        w = 1;
        h = 1;
    }
    bool mono = planes * bpp == 1;
    if (!mono && planes * bpp != 24 && planes * bpp != 32) return nullptr;
    HBITMAP b = NewBitmap(w, h, mono);
    // The maximum count stands for all rows, so bits must hold the complete bitmap.
    if (b && bits) SetBitmapBits(b, 0xFFFFFFFF, bits);
    return b;
}

HBITMAP CreateCompatibleBitmap(HDC h, int16_t w, int16_t ht) {
    DC* dc = LookupDC(h);
    if (!dc) return nullptr;
    if (w == 0 || ht == 0) return NewBitmap(1, 1, true);
    // Behaves like the 3.1 platform: compatible with the bitmap a memory DC
    // holds, so a fresh memory DC gives a monochrome bitmap.
    Surface* s = DCSurface(dc);
    return NewBitmap(w, ht, s && s->mono);
}

// Copies complete rows and ignores a partial one at the end. For a monochrome width of 10 the
// stride is 2 bytes, so a count of 7 stores 3 rows and returns 6.
DWORD SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
    Object* o = Lookup(reinterpret_cast<HGDIOBJ>(bitmap), Kind::Bitmap);
    if (!o || !bits) return 0;
    Surface& s = *o->surface;
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    uint64_t stride = s.mono ? ((uint64_t(s.width) + 15) / 16) * 2 : uint64_t(s.width) * 4;
    uint64_t rows = std::min<uint64_t>(uint64_t(s.height), count / stride);
    for (uint64_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            const uint8_t* row = p + y * stride;
            uint32_t v;
            // The leftmost pixel is the top bit of its byte. Colour pixels are stored blue, green,
            // red, with the fourth byte ignored.
            if (s.mono) v = (row[x / 8] >> (7 - x % 8) & 1) ? 0xFFFFFF : 0;
            else v = uint32_t(row[x * 4]) | (uint32_t(row[x * 4 + 1]) << 8) | (uint32_t(row[x * 4 + 2]) << 16);
            s.pixels[y * uint64_t(s.width) + uint64_t(x)] = v;
        }
    return DWORD(rows * stride);
}

DWORD GetBitmapBits(HBITMAP bitmap, DWORD count, void* bits) {
    Object* o = Lookup(reinterpret_cast<HGDIOBJ>(bitmap), Kind::Bitmap);
    if (!o || !bits) return 0;
    Surface& s = *o->surface;
    uint8_t* p = static_cast<uint8_t*>(bits);
    uint64_t stride = s.mono ? ((uint64_t(s.width) + 15) / 16) * 2 : uint64_t(s.width) * 4;
    uint64_t rows = std::min<uint64_t>(uint64_t(s.height), count / stride);
    // Clearing first is required because monochrome pixels are set by OR. It also zeroes the
    // padding and the fourth byte of colour pixels.
    std::memset(p, 0, size_t(rows * stride));
    for (uint64_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            uint8_t* row = p + y * stride;
            uint32_t v = s.pixels[y * uint64_t(s.width) + uint64_t(x)];
            if (s.mono) {
                if (v) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else {
                row[x * 4] = uint8_t(v);
                row[x * 4 + 1] = uint8_t(v >> 8);
                row[x * 4 + 2] = uint8_t(v >> 16);
            }
        }
    return DWORD(rows * stride);
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // At least one and at most 1024 entries are accepted. They are copied, so the caller keeps its
    // own structure.
    if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return nullptr;
    auto o = std::make_unique<Object>();
    o->kind = Kind::Palette;
    o->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return reinterpret_cast<HPALETTE>(NewObject(std::move(o)));
}

HPALETTE SelectPalette(HDC h, HPALETTE palette, BOOL) {
    DC* dc = LookupDC(h);
    if (!dc || !Lookup(reinterpret_cast<HGDIOBJ>(palette), Kind::Palette)) return nullptr;
    HPALETTE old = dc->s.palette;
    if (old == palette) return old;
    dc->s.palette = palette;
    // The new palette gains its reference before the old one loses its own, which may erase the
    // old object.
    SelectRef(reinterpret_cast<HGDIOBJ>(palette));
    Unselect(reinterpret_cast<HGDIOBJ>(old));
    return old;
}

UINT RealizePalette(HDC) { return 0; }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    Object* o = Lookup(reinterpret_cast<HGDIOBJ>(palette), Kind::Palette);
    if (!o) return 0;
    // With no output array the answer is the total number of entries.
    if (!out) return UINT(o->entries.size());
    UINT n = 0;
    for (UINT i = start; i < o->entries.size() && n < count; ++i, ++n) out[n] = o->entries[i];
    return n;
}

// DIB calls: the decoding lives in dib.cpp.
namespace {

// The caller of the public calls vouches for the header's bytes, as on the 3.1 platform.
constexpr size_t kTrustedHeader = size_t(1) << 20;

// The colour table with DIB_PAL_COLORS: 16-bit indexes into the selected palette.
void ApplyPalColors(DC* dc, const uint8_t* info, DibInfo& di, UINT use) {
    if (use != DIB_PAL_COLORS || !dc) return;
    Object* pal = Lookup(reinterpret_cast<HGDIOBJ>(dc->s.palette), Kind::Palette);
    size_t n = di.colors.size();
    for (size_t i = 0; i < n; ++i) {
        uint16_t idx = uint16_t(info[di.headerSize + i * 2] | (info[di.headerSize + i * 2 + 1] << 8));
        uint32_t px = 0;
        if (pal && idx < pal->entries.size()) {
            const PALETTEENTRY& e = pal->entries[idx];
            px = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
        }
        di.colors[i] = px;
    }
}

bool ParsePublic(DC* dc, const BITMAPINFO* info, UINT use, DibInfo* di) {
    if (!info) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(info);
    // Parsing comes first because ApplyPalColors needs the header size and the number of colours
    // from it.
    if (!ParseDibHeader(p, kTrustedHeader, di)) return false;
    ApplyPalColors(dc, p, *di, use);
    return true;
}

// Decodes stored rows [first, first + count) of the DIB into a top-down surface of its full size.
std::shared_ptr<Surface> DibToSurface(const DibInfo& di, const uint8_t* bits, uint32_t first, uint32_t count) {
    auto s = std::make_shared<Surface>();
    s->width = di.width;
    s->height = di.height;
    s->storage.assign(size_t(di.width) * size_t(di.height), 0);
    s->pixels = s->storage.data();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t row = first + i;
        if (row >= uint32_t(di.height)) break;
        int32_t y = di.topDown ? int32_t(row) : di.height - 1 - int32_t(row);
        uint32_t* out = s->pixels + size_t(y) * size_t(di.width);
        for (int32_t x = 0; x < di.width; ++x) out[x] = DibPixel(di, bits, i, x);
    }
    return s;
}

}  // namespace

// Writes into the bitmap without any scaling or clip. Lines and columns beyond the bitmap are
// dropped, yet the return value counts the rows taken from the DIB. The DC serves only to resolve
// palette indexes, so it may be unknown.
int16_t SetDIBits(HDC h, HBITMAP bitmap, UINT start, UINT count, const void* bits, const BITMAPINFO* info, UINT use) {
    Object* o = Lookup(reinterpret_cast<HGDIOBJ>(bitmap), Kind::Bitmap);
    DibInfo di;
    if (!o || !bits || !ParsePublic(LookupDC(h), info, use, &di)) return 0;
    if (start >= uint32_t(di.height)) return 0;
    // Computed as height minus start, after start was checked, so the sum of the two cannot
    // overflow.
    count = UINT(std::min<uint32_t>(count, uint32_t(di.height) - start));
    Surface& s = *o->surface;
    const uint8_t* b = static_cast<const uint8_t*>(bits);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t row = start + i;
        int32_t y = di.topDown ? int32_t(row) : di.height - 1 - int32_t(row);
        if (y < 0 || y >= s.height) continue;
        int32_t w = std::min(di.width, s.width);
        uint32_t* out = s.pixels + size_t(y) * size_t(s.width);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t px = DibPixel(di, b, i, x);
            out[x] = s.mono ? MonoOf(px) : px;
        }
    }
    return int16_t(count);
}

int16_t SetDIBitsToDevice(HDC h, int16_t x, int16_t y, int16_t w, int16_t ht, int16_t xs, int16_t ys, UINT start,
                          UINT count, const void* bits, const BITMAPINFO* info, UINT use) {
    DC* dc = LookupDC(h);
    DibInfo di;
    if (!dc || !bits || !ParsePublic(dc, info, use, &di) || w <= 0 || ht <= 0) return 0;
    if (start >= uint32_t(di.height)) return 0;
    count = UINT(std::min<uint32_t>(count, uint32_t(di.height) - start));
    auto s = DibToSurface(di, static_cast<const uint8_t*>(bits), start, count);
    // Source origin: bottom-left for bottom-up DIBs.
    int32_t top = di.topDown ? ys : di.height - (int32_t(ys) + ht);
    // Just the position is mapped; width and height are added as device pixels, so one DIB pixel
    // covers one surface pixel in each mapping mode.
    Box dbox = LogicalBox(dc, x, y, x, y);
    dbox.r = dbox.l + w;
    dbox.b = dbox.t + ht;
    Blit(dc, dbox, false, false, s.get(), nullptr, Box{xs, top, int32_t(xs) + w, top + ht}, 0xCC);
    return int16_t(count);
}

int16_t StretchDIBits(HDC h, int16_t x, int16_t y, int16_t w, int16_t ht, int16_t xs, int16_t ys, int16_t sw,
                      int16_t sh, const void* bits, const BITMAPINFO* info, UINT use, DWORD rop) {
    DC* dc = LookupDC(h);
    DibInfo di;
    if (!dc || !bits || !ParsePublic(dc, info, use, &di)) return 0;
    auto s = DibToSurface(di, static_cast<const uint8_t*>(bits), 0, uint32_t(di.height));
    // A mirror results when exactly one of the two sizes is negative; two negative signs cancel.
    bool flipX = (w < 0) != (sw < 0), flipY = (ht < 0) != (sh < 0);
    int32_t asw = std::abs(int32_t(sw)), ash = std::abs(int32_t(sh));
    // A negative source size extends back from the start: xs 50 with sw -20 reads columns 30 to
    // 49.
    int32_t sx = sw < 0 ? xs - asw : xs;
    int32_t syb = sh < 0 ? ys - ash : ys;
    // Converts from counting upwards from the bottom line to the top-down layout made by
    // DibToSurface.
    int32_t top = di.topDown ? syb : di.height - (syb + ash);
    int32_t x0 = LxToD(dc->s, x) + dc->originX, x1 = LxToD(dc->s, int32_t(x) + w) + dc->originX;
    int32_t y0 = LyToD(dc->s, y) + dc->originY, y1 = LyToD(dc->s, int32_t(y) + ht) + dc->originY;
    Box dbox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    Blit(dc, dbox, flipX, flipY, s.get(), nullptr, Box{sx, top, sx + asw, top + ash}, uint8_t(rop >> 16));
    return int16_t(ash);
}

HBITMAP CreateDIBitmap(HDC h, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT use) {
    if (!header) return nullptr;
    DibInfo di;
    // The header is needed for the size alone at this point; the colours are read from info later,
    // by SetDIBits.
    if (!ParseDibHeader(reinterpret_cast<const uint8_t*>(header), kTrustedHeader, &di)) {
        // A bare header without its table is enough for the size.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(header);
        uint32_t hs = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        if (hs != 12 && hs < 16) return nullptr;
        // The 12-byte header has 16-bit sizes, the longer ones 32-bit sizes. A negative height
        // there marks a top-down image, so its absolute value is used.
        if (hs == 12) {
            di.width = int32_t(p[4] | (p[5] << 8));
            di.height = int32_t(p[6] | (p[7] << 8));
        } else {
            di.width = int32_t(uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24));
            di.height = std::abs(int32_t(uint32_t(p[8]) | (uint32_t(p[9]) << 8) | (uint32_t(p[10]) << 16) | (uint32_t(p[11]) << 24)));
        }
    }
    // The sizes are passed on as int16_t, so larger ones must be refused before the casts.
    if (di.width <= 0 || di.height <= 0 || di.width > 32767 || di.height > 32767) return nullptr;
    HBITMAP b = CreateCompatibleBitmap(h, int16_t(di.width), int16_t(di.height));
    // Pixels are loaded only if CBM_INIT is set and both bits and info are present; otherwise the
    // bitmap stays black. The bitmap's format follows the DC and not the DIB.
    if (b && (init & CBM_INIT) && bits && info) SetDIBits(h, b, 0, UINT(di.height), bits, info, use);
    return b;
}
