// Text output: fonts as GDI objects, TextOut, ExtTextOut, tabs and DrawText.
#include <algorithm>
#include <cstring>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"

using namespace gdi_detail;

namespace gdi_detail {

// Resolves the font on first use and keeps the result in the font object, so every context that
// selects the same object shares one resolved Font. A selected handle that is no longer a live
// font falls back to the system font. The reference belongs to the object and must not outlive it.
Font& DCFont(DC* dc) {
    Object* o = Lookup(reinterpret_cast<HGDIOBJ>(dc->s.font), Kind::Font);
    if (!o) o = Lookup(GetStockObject(SYSTEM_FONT), Kind::Font);
    if (!o->font) o->font = ResolveFont(o->logFont);
    return *o->font;
}

}  // namespace gdi_detail

HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, const char* faceName) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Copies at most 31 characters. LOGFONT starts zeroed, so the last byte stays NUL for a longer
    // name, and a null faceName leaves the name empty.
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Only stores the description; the face is looked up later, when DCFont first needs it.
HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    auto o = std::make_unique<Object>();
    o->kind = Kind::Font;
    o->logFont = *lf;
    // The caller's structure may hold a name that fills all 32 bytes, so the copy is terminated
    // here before it is used as a string.
    o->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(NewObject(std::move(o)));
}

BOOL GetTextMetrics(HDC h, TEXTMETRIC* tm) {
    DC* dc = LookupDC(h);
    if (!dc || !tm) return FALSE;
    FontMetrics(DCFont(dc), tm);
    return TRUE;
}

// Returns the characters copied without the NUL. The name is cut to size - 1: a buffer of 5
// receives four letters of a five-letter name and the result is 4.
int16_t GetTextFace(HDC h, int16_t size, char* out) {
    DC* dc = LookupDC(h);
    if (!dc || !out || size <= 0) return 0;
    std::string face = FontFamily(DCFont(dc));
    size_t n = std::min(face.size(), size_t(size - 1));
    std::memcpy(out, face.data(), n);
    out[n] = 0;
    return int16_t(n);
}

namespace {

// A negative count means NUL-terminated text. A count of zero or more is taken as it is, without
// looking for a NUL, so the caller must supply that many characters.
int32_t Length(const char* text, int32_t count) {
    if (!text) return 0;
    if (count < 0) return int32_t(std::strlen(text));
    return count;
}

int32_t CellHeight(Font& f) {
    TEXTMETRIC tm;
    FontMetrics(f, &tm);
    return tm.tmHeight;
}

// Draws a run at device point (x, y) = top-left of the cell on the surface.
void DrawRun(DC* dc, int32_t x, int32_t y, const char* text, int32_t n, const int16_t* dx, const Region& clip,
             bool opaque) {
    Surface* s = DCSurface(dc);
    if (!s) return;
    Font& f = DCFont(dc);
    int32_t w = 0;
    // Explicit advances replace the font's own widths, so the background and the changed area
    // match the spacing that FontDraw uses.
    if (dx)
        for (int32_t i = 0; i < n; ++i) w += dx[i];
    else
        w = FontTextWidth(f, text, n);
    int32_t h = CellHeight(f);
    uint32_t text_px = ToPixel(dc->s.textColor);
    uint32_t bk_px = ToPixel(dc->s.bkColor);
    if (s->mono) {
        // Text on a monochrome surface: the background colour is white, anything else black.
        text_px = dc->s.textColor == dc->s.bkColor ? 0xFFFFFF : 0;
        bk_px = 0xFFFFFF;
    }
    // Must come before FontDraw, or the background would cover the glyphs.
    if (opaque) FillBox(*s, clip, Box{x, y, x + w, y + h}, bk_px);
    FontDraw(f, *s, clip, x, y, text, n, text_px, dx);
    MarkChanged(*s, Box{x, y, x + w, y + h});
}

// Logical point to surface point.
void ToSurface(DC* dc, int32_t lx, int32_t ly, int32_t* x, int32_t* y) {
    // LPtoDP works on a POINT, so the 32-bit inputs are first brought into the int16_t range. It
    // yields device coordinates; adding the context's origin turns these into surface coordinates.
    POINT p;
    p.x = Clamp16(lx);
    p.y = Clamp16(ly);
    LPtoDP(dc->handle, &p, 1);
    *x = p.x + dc->originX;
    *y = p.y + dc->originY;
}

// Common path of the text output calls: paints the optional rectangle, maps the reference point to
// the surface, shifts it by the alignment and lets DrawRun paint from the top-left of the cell.
// The alignment shifts are applied after mapping because the width and the font metrics are in
// pixels.
BOOL TextAt(DC* dc, int32_t x, int32_t y, UINT options, const RECT* rect, const char* text, int32_t n,
            const int16_t* dx) {
    Font& f = DCFont(dc);
    // A local copy, so narrowing it for ETO_CLIPPED below leaves the context's own clip as it was.
    Region clip = Clip(dc);
    Surface* s = DCSurface(dc);
    if (!s) return FALSE;
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        int32_t l, t, r, b;
        ToSurface(dc, rect->left, rect->top, &l, &t);
        ToSurface(dc, rect->right, rect->bottom, &r, &b);
        // A mapping mode may flip an axis, which would swap the mapped corners; Box needs l <= r
        // and t <= b or it counts as empty.
        Box box{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
        if (options & ETO_OPAQUE) FillBox(*s, clip, box, s->mono ? 0xFFFFFF : ToPixel(dc->s.bkColor));
        if (options & ETO_CLIPPED) RegionIntersect(clip, box);
    }
    int32_t w = 0;
    if (dx)
        for (int32_t i = 0; i < n; ++i) w += dx[i];
    else
        w = FontTextWidth(f, text, n);
    bool updateCP = dc->s.textAlign & TA_UPDATECP;
    // With TA_UPDATECP the x and y arguments are ignored and the run starts at the current
    // position.
    int32_t lx = updateCP ? dc->s.posX : x, ly = updateCP ? dc->s.posY : y;
    int32_t sx, sy;
    ToSurface(dc, lx, ly, &sx, &sy);
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the field is masked and compared as a
    // whole; testing single bits would take centred text for right-aligned.
    UINT h = dc->s.textAlign & TA_CENTER;
    if (h == TA_RIGHT) sx -= w;
    else if (h == TA_CENTER) sx -= w / 2;
    // The same holds here: TA_BASELINE (24) includes TA_BOTTOM (8).
    UINT v = dc->s.textAlign & TA_BASELINE;
    TEXTMETRIC tm;
    FontMetrics(f, &tm);
    if (v == TA_BASELINE) sy -= tm.tmAscent;
    else if (v == TA_BOTTOM) sy -= tm.tmHeight;
    // When ETO_OPAQUE has already filled the rectangle, the run paints no background of its own,
    // even in OPAQUE mode.
    DrawRun(dc, sx, sy, text, n, dx, clip, dc->s.bkMode == OPAQUE && !(options & ETO_OPAQUE && rect));
    // Left-aligned text moves the position past its end, right-aligned text moves it back to its
    // start, and centred text leaves it alone.
    if (updateCP) {
        if (h == TA_RIGHT) dc->s.posX -= w;
        else if (h != TA_CENTER) dc->s.posX += w;
    }
    return TRUE;
}

}  // namespace

// A negative count measures as empty text here, unlike GetTabbedTextExtent, which then reads up to
// the NUL. The height is a full cell even for empty text.
DWORD GetTextExtent(HDC h, const char* text, int16_t count) {
    DC* dc = LookupDC(h);
    if (!dc) return 0;
    Font& f = DCFont(dc);
    int32_t w = FontTextWidth(f, text, Length(text, count < 0 ? 0 : count));
    return MAKELONG(uint16_t(Clamp16(w)), uint16_t(CellHeight(f)));
}

// The 0 returned for an invalid context is also the value of TA_LEFT | TA_TOP, so the result alone
// does not tell failure from the default alignment.
UINT SetTextAlign(HDC h, UINT align) {
    DC* dc = LookupDC(h);
    if (!dc) return 0;
    UINT old = dc->s.textAlign;
    dc->s.textAlign = align;
    return old;
}

UINT GetTextAlign(HDC h) {
    DC* dc = LookupDC(h);
    return dc ? dc->s.textAlign : 0;
}

BOOL TextOut(HDC h, int16_t x, int16_t y, const char* text, int16_t count) {
    DC* dc = LookupDC(h);
    if (!dc || !text || count < 0) return FALSE;
    return TextAt(dc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL ExtTextOut(HDC h, int16_t x, int16_t y, UINT options, const RECT* rect, const char* text, UINT count,
                const int16_t* dx) {
    DC* dc = LookupDC(h);
    if (!dc) return FALSE;
    // Null text becomes an empty run, whatever count says, so a call can still fill rect through
    // ETO_OPAQUE without drawing characters.
    return TextAt(dc, x, y, options, rect, text ? text : "", text ? int32_t(count) : 0, dx);
}

namespace {

// Tab stops: every 8 average widths, or the given stops (the last repeats).
int32_t NextTab(int32_t pos, int16_t tabCount, const int16_t* tabs, int32_t ave, int32_t origin) {
    // With an average width of 7 the step is 56: from origin 0, position 14 goes to 56, and
    // position 56 goes on to 112, since a tab moves at least one pixel. The minimum step of 1 also
    // prevents a division by zero.
    if (tabCount <= 0 || !tabs) {
        int32_t step = std::max(1, ave * 8);
        return origin + ((pos - origin) / step + 1) * step;
    }
    // A single stop is an interval, not a position: with 40, position 85 goes to 120.
    if (tabCount == 1) {
        int32_t step = std::max<int32_t>(1, tabs[0]);
        return origin + ((pos - origin) / step + 1) * step;
    }
    // Several stops are positions relative to origin, and the first one beyond pos wins, so they
    // need to be in ascending order.
    for (int16_t i = 0; i < tabCount; ++i)
        if (origin + tabs[i] > pos) return origin + tabs[i];
    // Past the last listed stop a tab moves on by one average width: with stops 50 and 100 and a
    // width of 7, position 120 goes to 127.
    return pos + std::max(1, ave);
}

int32_t TabbedWidth(Font& f, const char* text, int32_t n, int16_t tabCount, const int16_t* tabs, int32_t origin) {
    int32_t pos = origin;
    int32_t start = 0;
    TEXTMETRIC tm;
    FontMetrics(f, &tm);
    // Runs one step past the text so that the last segment is measured like those before a tab; i
    // == n is tested first, so text[n] is not read.
    for (int32_t i = 0; i <= n; ++i) {
        if (i == n || text[i] == '\t') {
            pos += FontTextWidth(f, text + start, i - start);
            if (i < n) pos = NextTab(pos, tabCount, tabs, tm.tmAveCharWidth, origin);
            start = i + 1;
        }
    }
    return pos - origin;
}

}  // namespace

DWORD GetTabbedTextExtent(HDC h, const char* text, int16_t count, int16_t tabCount, const int16_t* tabs) {
    DC* dc = LookupDC(h);
    if (!dc || !text) return 0;
    Font& f = DCFont(dc);
    return MAKELONG(uint16_t(Clamp16(TabbedWidth(f, text, Length(text, count), tabCount, tabs, 0))),
                    uint16_t(CellHeight(f)));
}

LONG TabbedTextOut(HDC h, int16_t x, int16_t y, const char* text, int16_t count, int16_t tabCount,
                   const int16_t* tabs, int16_t tabOrigin) {
    DC* dc = LookupDC(h);
    if (!dc || !text) return 0;
    Font& f = DCFont(dc);
    TEXTMETRIC tm;
    FontMetrics(f, &tm);
    int32_t n = Length(text, count);
    int32_t pos = x, start = 0;
    for (int32_t i = 0; i <= n; ++i) {
        if (i == n || text[i] == '\t') {
            // Each segment between tabs is a separate TextAt call, so the tab characters
            // themselves are not drawn.
            TextAt(dc, pos, y, 0, nullptr, text + start, i - start, nullptr);
            pos += FontTextWidth(f, text + start, i - start);
            if (i < n) {
                // Stops count from tabOrigin rather than x, so calls starting at different x can
                // share the same columns.
                int32_t next = NextTab(pos, tabCount, tabs, tm.tmAveCharWidth, tabOrigin);
                // TextAt paints the background only behind characters, so the gap left by the tab
                // is filled here.
                if (dc->s.bkMode == OPAQUE) {
                    int32_t sx, sy, ex, ey;
                    ToSurface(dc, pos, y, &sx, &sy);
                    ToSurface(dc, next, y, &ex, &ey);
                    if (Surface* s = DCSurface(dc))
                        FillBox(*s, Clip(dc), Box{sx, sy, ex, sy + tm.tmHeight}, ToPixel(dc->s.bkColor));
                }
                pos = next;
            }
            start = i + 1;
        }
    }
    return LONG(MAKELONG(uint16_t(Clamp16(pos - x)), uint16_t(tm.tmHeight)));
}

namespace {

// One line ready to draw, with its prefixes already removed. prefixAt indexes this text, not the
// caller's string, and -1 means no underline.
struct Line {
    std::string text;
    int32_t prefixAt = -1;  // index of the underlined character
};

// Removes the "&" prefixes: "&&" is one "&", "&x" underlines x.
Line StripPrefix(const std::string& s) {
    Line l;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            // Taken before the character is appended, so it is the index in the stripped text:
            // "Save &As" gives "Save As" and 5. With several prefixes the last one wins.
            if (s[i] != '&') l.prefixAt = int32_t(l.text.size());
        } else if (s[i] == '&') {
            // A lone "&" at the very end is dropped.
            continue;
        }
        l.text += s[i];
    }
    return l;
}

// Tab stops are measured from the start of the line at the default spacing, as DrawText draws
// them.
int32_t LineWidth(Font& f, const std::string& s, bool tabs) {
    if (tabs) return TabbedWidth(f, s.data(), int32_t(s.size()), 0, nullptr, 0);
    return FontTextWidth(f, s.data(), int32_t(s.size()));
}

// Breaks a paragraph at blanks so that lines fit in width; a word longer than
// the width stays whole on its own line. Gives (start, length) pairs.
void WrapParagraph(Font& f, const std::string& para, int32_t width, bool tabs,
                   std::vector<std::pair<size_t, size_t>>& out) {
    size_t n = para.size();
    size_t pos = 0;
    // An empty paragraph still gives one line, so blank lines keep their height.
    if (n == 0) out.push_back({0, 0});
    while (pos < n) {
        size_t end = pos;
        bool first = true;
        // Adds one word at a time, with the blanks before it, while the stretch from pos still
        // fits. At 10 pixels a character and a width of 55, "aa bb cc" gives (0, 5) and (6, 2):
        // "aa bb" takes 50, all three words 80.
        for (;;) {
            size_t j = end;
            while (j < n && para[j] == ' ') ++j;
            if (j >= n) break;
            while (j < n && para[j] != ' ') ++j;
            bool fits = LineWidth(f, para.substr(pos, j - pos), tabs) <= width;
            // The first word is accepted even when too wide, so each line makes progress and the
            // outer loop ends.
            if (!first && !fits) break;
            end = j;
            first = false;
            if (!fits || j >= n) break;
        }
        // No word was found, which happens when the paragraph is all blanks; it becomes one line.
        if (end == pos) end = n;
        out.push_back({pos, end - pos});
        // Blanks at a break belong to no line, so the next line starts with a word.
        pos = end;
        while (pos < n && para[pos] == ' ') ++pos;
    }
}

}  // namespace

// Splits the text into paragraphs and then lines, measures them all, and either reports the size
// (DT_CALCRECT) or draws line by line. The height returned covers every line, including any that
// the clip hides.
int16_t DrawText(HDC h, const char* text, int16_t count, RECT* rect, UINT format) {
    DC* dc = LookupDC(h);
    if (!dc || !text || !rect) return 0;
    Font& f = DCFont(dc);
    TEXTMETRIC tm;
    FontMetrics(f, &tm);
    int32_t lineH = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    std::string all(text, size_t(Length(text, count)));
    bool tabs = format & DT_EXPANDTABS;
    int32_t width = rect->right - rect->left;
    // Paragraphs, then lines.
    std::vector<std::string> paras;
    if (format & DT_SINGLELINE) {
        paras.push_back(all);
    } else {
        std::string cur;
        for (size_t i = 0; i < all.size(); ++i) {
            char c = all[i];
            if (c == '\r' || c == '\n') {
                paras.push_back(cur);
                cur.clear();
                // CR LF is a single break, while a lone CR or LF is a break of its own.
                if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
            } else {
                cur += c;
            }
        }
        // Pushed even when empty, so empty text counts as one line and a trailing break adds an
        // empty one.
        paras.push_back(cur);
    }
    std::vector<Line> lines;
    for (const std::string& p : paras) {
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            Line whole;
            if (format & DT_NOPREFIX) whole.text = p;
            else whole = StripPrefix(p);
            std::vector<std::pair<size_t, size_t>> parts;
            WrapParagraph(f, whole.text, width, tabs, parts);
            for (const auto& [start, len] : parts) {
                Line l;
                l.text = whole.text.substr(start, len);
                // Moves the underline to the line that holds the character: index 8 in a line
                // starting at 6 becomes 2.
                if (whole.prefixAt >= int32_t(start) && whole.prefixAt < int32_t(start + len))
                    l.prefixAt = whole.prefixAt - int32_t(start);
                lines.push_back(l);
            }
        } else {
            Line l;
            if (format & DT_NOPREFIX) l.text = p;
            else l = StripPrefix(p);
            lines.push_back(l);
        }
    }
    int32_t total = lineH * int32_t(lines.size());
    int32_t maxW = 0;
    for (const Line& l : lines) maxW = std::max(maxW, LineWidth(f, l.text, tabs));
    // Only right and bottom change. The width is that of the widest line, which may exceed the
    // given one when a long word did not fit.
    if (format & DT_CALCRECT) {
        rect->right = Clamp16(int32_t(rect->left) + maxW);
        rect->bottom = Clamp16(int32_t(rect->top) + total);
        return Clamp16(total);
    }
    int32_t y = rect->top;
    if (format & DT_SINGLELINE) {
        // Text taller than the rectangle starts above it: a line of 30 in a height of 20 begins at
        // top - 5.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineH) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineH;
    }
    // The clip and the alignment are changed below for this call only; the saved copy brings both
    // back at the end.
    DCState keep = dc->s;
    if (!(format & DT_NOCLIP)) IntersectClipRect(h, rect->left, rect->top, rect->right, rect->bottom);
    // x and y below are the top-left of each line, so the caller's alignment must not shift them
    // and the current position must not replace them.
    dc->s.textAlign = TA_LEFT | TA_TOP;
    for (const Line& l : lines) {
        int32_t w = LineWidth(f, l.text, tabs);
        int32_t x = rect->left;
        if (format & DT_CENTER) x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        // The line's own x is the tab origin, so the stops agree with the widths that LineWidth
        // measured from 0.
        if (tabs) TabbedTextOut(h, Clamp16(x), Clamp16(y), l.text.data(), int16_t(l.text.size()), 0, nullptr, Clamp16(x));
        else TextAt(dc, x, y, 0, nullptr, l.text.data(), int32_t(l.text.size()), nullptr);
        if (l.prefixAt >= 0 && l.prefixAt < int32_t(l.text.size())) {
            int32_t ux = x + LineWidth(f, l.text.substr(0, size_t(l.prefixAt)), tabs);
            int32_t uw = FontCharWidth(f, uint8_t(l.text[size_t(l.prefixAt)]));
            int32_t sx, sy, ex, ey;
            // The underline is one unit high, just below the baseline: with y 100 and an ascent of
            // 12 it covers 113 up to, but not including, 114.
            ToSurface(dc, ux, y + tm.tmAscent + 1, &sx, &sy);
            ToSurface(dc, ux + uw, y + tm.tmAscent + 2, &ex, &ey);
            if (Surface* s = DCSurface(dc))
                FillBox(*s, Clip(dc), Box{sx, sy, ex, ey}, s->mono ? 0 : ToPixel(dc->s.textColor));
        }
        y += lineH;
    }
    dc->s = keep;
    return Clamp16(total);
}
