// Fonts: faces found through fontconfig, glyphs rendered monochrome by FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/gdi_internal.h"

namespace gdi_detail {

// A resolved font, shared by callers whose LOGFONT descriptions match. MakeFont fills the metrics
// once, in pixels, while the glyph table is filled by GlyphOf as characters are needed, which is
// why measuring and drawing take a non-const Font. When no face could be opened, ft stays null,
// the metrics are estimates and the glyphs stay blank.
struct Font {
    std::string family;
    std::string face;  // the name asked for
    FT_Face ft = nullptr;
    int32_t ppem = 0;
    // Pixels: ascent plus descent is the cell height, and extLeading is the extra gap between
    // lines, outside the cell.
    int32_t ascent = 0, descent = 0, extLeading = 0;
    int32_t aveWidth = 0, maxWidth = 0;
    int16_t weight = 400;
    bool italic = false, underline = false, strikeOut = false, fixed = false;
    BYTE family16 = 0;
    // Distance from the top of the cell down to the underline, not from the baseline.
    int32_t underlinePos = 0, underlineThick = 1;
    struct Glyph {
        // Set on the first attempt, even a failed one, so a glyph that cannot be rendered is not
        // tried again.
        bool loaded = false;
        int32_t advance = 0;
        // left runs from the pen position to the bitmap's left edge and top from the baseline up
        // to its first row. Both can be negative.
        int32_t left = 0, top = 0, w = 0, h = 0;
        std::vector<uint8_t> bits;  // one byte per pixel
    };
    Glyph glyphs[256];
};

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Only 0x80 to 0x9F go through the table; the other byte values equal their Unicode code points. A
// result of 0 for a byte in the table means there is no character, and GlyphOf then uses glyph
// index 0.
uint32_t ToUnicode(uint8_t c) {
    if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
    return c;
}

// Starts FreeType once, on first use. A failed start is remembered as null, so MakeFont then takes
// its path without a face.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// The family pointer refers to string literals in MapFace, so it stays valid after the function
// returns. bold counts only when the LOGFONT leaves its weight at 0.
struct Choice {
    const char* family;
    bool bold;
    bool fixed;
    BYTE family16;
};

// A null pointer gives an empty string. The cast to unsigned char matters because tolower is
// undefined for negative char values.
std::string Lower(const char* s) {
    std::string r;
    for (; s && *s; ++s) r += char(std::tolower(static_cast<unsigned char>(*s)));
    return r;
}

// Maps the requested name to one of three installed families by exact, case-insensitive
// comparison. An unknown name gets the sans family even if fixed pitch was requested.
Choice MapFace(const LOGFONT& lf) {
    std::string f = Lower(lf.lfFaceName);
    if (f == "system") return {"Liberation Sans", true, false, FF_SWISS};
    if (f == "tms rmn" || f == "times new roman" || f == "times" || f == "roman")
        return {"Liberation Serif", false, false, FF_ROMAN};
    if (f == "courier" || f == "courier new" || f == "fixedsys" || f == "terminal" || f == "modern")
        return {"Liberation Mono", false, true, FF_MODERN};
    if (f == "helv" || f == "arial" || f == "helvetica" || f == "ms sans serif" || f == "swiss")
        return {"Liberation Sans", false, false, FF_SWISS};
    // Pitch and family bits are consulted only when no name was given; fixed pitch wins over a
    // roman family.
    if (f.empty()) {
        if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
            return {"Liberation Mono", false, true, FF_MODERN};
        if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return {"Liberation Serif", false, false, FF_ROMAN};
    }
    return {"Liberation Sans", false, false, FF_SWISS};
}

// The file of a family and style; falls back to any file fontconfig offers.
std::string FindFile(const char* family, bool bold, bool italic, std::string* gotFamily) {
    // Loading the configuration is slow, so it is done once and kept until exit, where it is
    // destroyed before fontconfig itself is shut down.
    static FcConfig* config = [] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        std::atexit([] {
            FcConfigDestroy(config);
            FcFini();
        });
        return c;
    }();
    std::string file;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch, which expects a pattern already completed
    // with the configured rules and the defaults.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pat, &result);
    if (match) {
        FcChar8* s = nullptr;
        // The returned strings belong to the match, so they are copied before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch) file = reinterpret_cast<const char*>(s);
        if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch) *gotFamily = reinterpret_cast<const char*>(s);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    // fontconfig offers its closest font when the family is missing, so the names are compared to
    // detect a substitute. The set limits the message to one per requested family.
    if (*gotFamily != family) {
        static std::set<std::string> warned;
        if (warned.insert(family).second)
            std::fprintf(stderr, "font: \"%s\" not installed, using \"%s\"\n", family, gotFamily->c_str());
    }
    return file;
}

// Converts font units to pixels, rounding halves away from zero so that positive and negative
// values behave alike: 1000 units at 16 ppem and 2048 units per em give (16000 + 1024) / 2048 = 8.
// The 64-bit product avoids overflow. MakeFont also swaps the roles of the arguments to get the em
// from a cell height.
int32_t Scale(int64_t units, int32_t ppem, int32_t upem) {
    if (upem <= 0) return 0;
    int64_t v = units * ppem;
    return int32_t(v >= 0 ? (v + upem / 2) / upem : -((-v + upem / 2) / upem));
}

// Returns the cached glyph, rendering it at the face's current pixel size on first use. The size
// must therefore be set before the first call, since cached bitmaps are not rendered again.
Font::Glyph& GlyphOf(Font& f, uint8_t c) {
    Font::Glyph& g = f.glyphs[c];
    if (g.loaded) return g;
    g.loaded = true;
    if (!f.ft) return g;
    uint32_t cp = ToUnicode(c);
    FT_UInt index = cp ? FT_Get_Char_Index(f.ft, cp) : 0;
    if (FT_Load_Glyph(f.ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return g;
    FT_GlyphSlot slot = f.ft->glyph;
    // FreeType advances are in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel,
    // so 420 becomes 452 >> 6 = 7.
    g.advance = int32_t((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.w = int32_t(bm.width);
    g.h = int32_t(bm.rows);
    g.bits.assign(size_t(g.w) * size_t(g.h), 0);
    for (int32_t y = 0; y < g.h; ++y) {
        const uint8_t* row = bm.buffer + int64_t(y) * bm.pitch;
        for (int32_t x = 0; x < g.w; ++x) {
            // Monochrome rows hold eight pixels per byte with the leftmost in the top bit; other
            // bitmaps are read as one byte per pixel and cut at half intensity. Expanding to one
            // byte per pixel keeps the loop in FontDraw simple.
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) : row[x] >= 128;
            g.bits[size_t(y) * size_t(g.w) + size_t(x)] = on ? 1 : 0;
        }
    }
    return g;
}

std::shared_ptr<Font> MakeFont(const LOGFONT& lf) {
    auto f = std::make_shared<Font>();
    Choice c = MapFace(lf);
    f->face = lf.lfFaceName;
    // A weight of 0 means the caller does not care, so the mapped face decides. From 600 upwards
    // the bold file is requested.
    f->weight = lf.lfWeight == 0 ? (c.bold ? FW_BOLD : FW_NORMAL) : lf.lfWeight;
    bool bold = f->weight >= 600;
    f->italic = lf.lfItalic != 0;
    f->underline = lf.lfUnderline != 0;
    f->strikeOut = lf.lfStrikeOut != 0;
    f->fixed = c.fixed;
    f->family16 = c.family16;
    std::string file = FindFile(c.family, bold, f->italic, &f->family);
    // Height 0 selects a 16 pixel cell. The clamp bounds the glyph sizes and keeps the negation
    // further down within range.
    int32_t height = lf.lfHeight == 0 ? 16 : std::clamp<int32_t>(lf.lfHeight, -1000, 1000);
    if (!file.empty() && Library() && FT_New_Face(Library(), file.c_str(), 0, &f->ft) != 0) f->ft = nullptr;
    // Without a face the metrics are derived from the height alone, so layout still gets nonzero
    // values: 16 gives ascent 12, descent 4 and average width 8.
    if (!f->ft) {
        f->ppem = std::abs(height);
        f->ascent = f->ppem * 4 / 5;
        f->descent = f->ppem - f->ascent;
        f->aveWidth = f->maxWidth = std::max(1, f->ppem / 2);
        return f;
    }
    FT_Face ft = f->ft;
    int32_t upem = ft->units_per_EM ? ft->units_per_EM : 2048;
    int32_t winAsc = ft->ascender, winDesc = -ft->descender;
    int32_t lineGap = 0;
    // The Windows ascent and descent are preferred over the face's own values. FreeType marks a
    // missing OS/2 table with version 0xFFFF.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        winAsc = os2->usWinAscent;
        winDesc = os2->usWinDescent;
    }
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA)))
        lineGap = std::max<int32_t>(0, hhea->Ascender - hhea->Descender + hhea->Line_Gap - winAsc - winDesc);
    if (height > 0) {
        // Cell height given: the em is what remains after the internal leading.
        f->ppem = std::max(1, Scale(height, upem, winAsc + winDesc));
        // Descent takes the remainder, so ascent plus descent equals the requested height despite
        // rounding. With 2048 units per em, ascent 1854 and descent 434, height 16 gives ppem 14,
        // ascent 13 and descent 3.
        f->ascent = Scale(winAsc, f->ppem, upem);
        f->descent = height - f->ascent;
    } else {
        // A negative height states the em size itself, so the cell comes out as large as the
        // font's ascent and descent require.
        f->ppem = -height;
        f->ascent = Scale(winAsc, f->ppem, upem);
        f->descent = Scale(winDesc, f->ppem, upem);
    }
    f->extLeading = Scale(lineGap, f->ppem, upem);
    f->underlinePos = f->ascent - Scale(ft->underline_position, f->ppem, upem);
    f->underlineThick = std::max(1, Scale(ft->underline_thickness, f->ppem, upem));
    // Must precede the GlyphOf calls below, which render at this size and keep the result.
    FT_Set_Pixel_Sizes(ft, 0, FT_UInt(f->ppem));
    f->aveWidth = GlyphOf(*f, 'x').advance;
    // Finding the widest advance renders the characters from 0x20 up, so later drawing finds these
    // in the cache.
    for (int c2 = 0x20; c2 <= 0xFF; ++c2) f->maxWidth = std::max(f->maxWidth, GlyphOf(*f, uint8_t(c2)).advance);
    return f;
}

}  // namespace

// The key must hold each LOGFONT field that MakeFont reads; otherwise two different requests would
// share one Font. The name is compared in lower case, so the face name reported later is spelled
// as in the first request.
std::shared_ptr<Font> ResolveFont(const LOGFONT& lf) {
    // Fonts with the same description share faces and glyphs.
    using Key = std::tuple<int16_t, int16_t, BYTE, BYTE, BYTE, BYTE, std::string>;
    // Allocated and not freed, so fonts stay usable while static destructors run.
    static std::map<Key, std::shared_ptr<Font>>* cache = new std::map<Key, std::shared_ptr<Font>>;
    char face[LF_FACESIZE + 1] = {};
    // The extra zero byte in the buffer terminates a name that fills the whole field.
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    Key key{lf.lfHeight, lf.lfWeight, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfPitchAndFamily, Lower(face)};
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
    LOGFONT copy = lf;
    std::memcpy(copy.lfFaceName, face, LF_FACESIZE);
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    auto f = MakeFont(copy);
    (*cache)[key] = f;
    return f;
}

void FontMetrics(const Font& f, TEXTMETRIC* tm) {
    *tm = TEXTMETRIC{};
    tm->tmHeight = Clamp16(f.ascent + f.descent);
    tm->tmAscent = Clamp16(f.ascent);
    tm->tmDescent = Clamp16(f.descent);
    // The part of the cell beyond the em: a cell of 16 with ppem 14 gives 2.
    tm->tmInternalLeading = Clamp16(f.ascent + f.descent - f.ppem);
    tm->tmExternalLeading = Clamp16(f.extLeading);
    tm->tmAveCharWidth = Clamp16(f.aveWidth);
    tm->tmMaxCharWidth = Clamp16(f.maxWidth);
    tm->tmWeight = f.weight;
    tm->tmItalic = f.italic;
    tm->tmUnderlined = f.underline;
    tm->tmStruckOut = f.strikeOut;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x80;
    tm->tmBreakChar = 0x20;
    // Behaves like the 3.1 platform: the low bit set means a variable pitch.
    tm->tmPitchAndFamily = BYTE((f.fixed ? 0 : 1) | f.family16);
    tm->tmCharSet = ANSI_CHARSET;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
}

int32_t FontCharWidth(Font& f, uint8_t c) { return GlyphOf(f, c).advance; }

// Sums the rounded advances, as FontDraw does without a dx array, so measured and drawn widths
// agree. A count of 0 or less gives 0.
int32_t FontTextWidth(Font& f, const char* text, int32_t count) {
    int32_t w = 0;
    for (int32_t i = 0; i < count; ++i) w += GlyphOf(f, uint8_t(text[i])).advance;
    return w;
}

std::string FontFaceName(const Font& f) { return f.face; }
std::string FontFamily(const Font& f) { return f.family; }

// Draws glyph pixels and leaves the background alone. x and y are surface coordinates of the
// cell's top left corner, and pixel is written as given. If dx is supplied it must hold count
// entries, which replace the glyph advances.
void FontDraw(Font& f, Surface& s, const Region& clip, int32_t x, int32_t y, const char* text, int32_t count,
              uint32_t pixel, const int16_t* dx) {
    int32_t pen = x;
    int32_t baseline = y + f.ascent;
    Box bounds = RegionBounds(clip);
    bounds = Intersect(bounds, Box{0, 0, s.width, s.height});
    for (int32_t i = 0; i < count; ++i) {
        Font::Glyph& g = GlyphOf(f, uint8_t(text[i]));
        int32_t gx = pen + g.left, gy = baseline - g.top;
        // Skips glyphs outside the clip's bounds before walking its boxes. The pen still advances,
        // so later characters keep their places.
        if (gx < bounds.r && gx + g.w > bounds.l && gy < bounds.b && gy + g.h > bounds.t) {
            for (const Box& c : clip) {
                // Bounded by the surface, the clip box and the glyph box, so the indexes into the
                // glyph bits and the pixel rows stay in range.
                Box a = Intersect(Intersect(c, bounds), Box{gx, gy, gx + g.w, gy + g.h});
                for (int32_t yy = a.t; yy < a.b; ++yy) {
                    const uint8_t* src = &g.bits[size_t(yy - gy) * size_t(g.w)];
                    uint32_t* dst = s.pixels + size_t(yy) * size_t(s.width);
                    for (int32_t xx = a.l; xx < a.r; ++xx)
                        if (src[xx - gx]) dst[xx] = pixel;
                }
            }
        }
        pen += dx ? dx[i] : g.advance;
    }
    if (f.underline || f.strikeOut) {
        if (f.underline) {
            // Keeps the underline inside the cell when the font places it lower than the descent
            // allows. It runs from x to the final pen position, so dx spacing is covered too.
            int32_t uy = y + std::min(f.underlinePos, f.ascent + f.descent - f.underlineThick);
            FillBox(s, clip, Box{x, uy, pen, uy + f.underlineThick}, pixel);
        }
        if (f.strikeOut) {
            int32_t sy = y + f.ascent - f.ppem * 3 / 10;
            FillBox(s, clip, Box{x, sy, pen, sy + f.underlineThick}, pixel);
        }
    }
}

}  // namespace gdi_detail
