// GDI internals shared by USER, the display and the test interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace gdi_detail {

// Rectangles in 32-bit device coordinates (right and bottom exclusive).
struct Box {
    int32_t l = 0, t = 0, r = 0, b = 0;
    bool Empty() const { return r <= l || b <= t; }
    int32_t W() const { return r - l; }
    int32_t H() const { return b - t; }
    bool Contains(int32_t x, int32_t y) const { return x >= l && x < r && y >= t && y < b; }
};
Box Intersect(const Box& a, const Box& b);
Box Unite(const Box& a, const Box& b);
Box Offset(const Box& a, int32_t dx, int32_t dy);
Box FromRect(const RECT& r);
RECT ToRect(const Box& b);
int16_t Clamp16(int64_t v);

// A set of disjoint boxes.
using Region = std::vector<Box>;
void RegionIntersect(Region& region, const Box& box);
void RegionSubtract(Region& region, const Box& box);
Box RegionBounds(const Region& region);

// Pixels 0x00RRGGBB; a monochrome surface holds only 0 and 0xFFFFFF.
struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    bool mono = false;
    uint32_t* pixels = nullptr;  // rows of width pixels
    std::vector<uint32_t> storage;
};
uint32_t ToPixel(COLORREF c);
// The system colours (GetSysColor).
COLORREF SysColor(int16_t index);
COLORREF ToColor(uint32_t pixel);

// The screen surface (owned by the display).
Surface& Screen();
// Marks part of the screen as changed (for the display to present).
void ScreenChanged(const Box& box);
// ScreenChanged when s is the screen.
void MarkChanged(Surface& s, const Box& box);

enum class Kind : uint8_t { None, Pen, Brush, Font, Bitmap, Palette, Region };

struct Font;
struct Object {
    Kind kind = Kind::None;
    bool stock = false;
    int selected = 0;        // device contexts holding it
    bool deletePending = false;
    // Pen, brush
    int16_t style = 0;
    int16_t width = 0;
    COLORREF color = 0;
    // Pattern brush: 8x8 pixels, with mono telling how to colour it.
    std::vector<uint32_t> pattern;
    bool patternMono = false;
    // Bitmap
    std::shared_ptr<Surface> surface;
    // Font
    LOGFONT logFont;
    std::shared_ptr<Font> font;
    // Palette
    std::vector<PALETTEENTRY> entries;
    Box rgn;
};

Object* Lookup(HGDIOBJ h, Kind kind = Kind::None);
HGDIOBJ NewObject(std::unique_ptr<Object> object);

struct DCState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int16_t bkMode = OPAQUE;
    UINT textAlign = 0;
    int16_t rop2 = R2_COPYPEN;
    int16_t stretchMode = BLACKONWHITE;
    int32_t posX = 0, posY = 0;
    int16_t mapMode = MM_TEXT;
    int32_t winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    int32_t vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    int32_t brushOrgX = 0, brushOrgY = 0;
    bool hasAppClip = false;
    Region appClip;  // device coordinates of the surface
};

struct DC {
    HDC handle = nullptr;
    HWND hwnd = nullptr;  // window DCs; 0 for memory and screen DCs
    bool memory = false;
    std::shared_ptr<Surface> memSurface;  // the selected bitmap of a memory DC
    int32_t originX = 0, originY = 0;     // device origin on the surface
    Region visible;                       // system clip, surface coordinates
    DCState s;
    std::vector<DCState> saved;
};

// Window DCs are made by USER with their origin and visible region.
HDC NewWindowDC(HWND hwnd, int32_t originX, int32_t originY, const Region& visible);
void FreeDC(HDC dc);
DC* LookupDC(HDC dc);
Surface* DCSurface(DC* dc);
// The clip of the context in surface coordinates.
Region Clip(DC* dc);

// Primitive painting on a surface, clipped.
void FillBox(Surface& s, const Region& clip, const Box& box, uint32_t pixel);
void InvertBox(Surface& s, const Region& clip, const Box& box);
// Fills with a brush (solid or pattern) honouring the brush origin.
void FillWithBrush(DC* dc, const Box& deviceBox, HBRUSH brush);
uint32_t BrushPixel(DC* dc, Object* brush, int32_t x, int32_t y);

// Fonts (font.cpp).
struct TextRun {
    int32_t width = 0;
};
std::shared_ptr<Font> ResolveFont(const LOGFONT& lf);
void FontMetrics(const Font& font, TEXTMETRIC* tm);
int32_t FontTextWidth(Font& font, const char* text, int32_t count);
int32_t FontCharWidth(Font& font, uint8_t c);
std::string FontFaceName(const Font& font);
std::string FontFamily(const Font& font);
// Draws the glyphs with the top of the cell at y (surface coordinates).
void FontDraw(Font& font, Surface& s, const Region& clip, int32_t x, int32_t y, const char* text, int32_t count,
              uint32_t pixel, const int16_t* dx);
Font& DCFont(DC* dc);

// Device-independent bitmaps (dib.cpp): every size checked against the data.
// Compression codes of the header; RLE8 goes with 8 bits, RLE4 with 4.
constexpr uint32_t kDibRgb = 0;
constexpr uint32_t kDibRle8 = 1;
constexpr uint32_t kDibRle4 = 2;
struct DibInfo {
    int32_t width = 0;
    int32_t height = 0;  // positive
    bool topDown = false;
    int16_t bitCount = 0;
    uint32_t compression = kDibRgb;
    uint32_t imageSize = 0;  // bytes of the compressed bits (RLE only)
    uint32_t headerSize = 0;
    uint32_t tableBytes = 0;
    uint32_t stride = 0;
    std::vector<uint32_t> colors;  // pixels of the colour table
    // Colour indexes of RLE bits, decoded on first use by DibPixel.
    struct RleCache {
        const uint8_t* source = nullptr;
        std::vector<uint8_t> indexes;
    };
    mutable std::shared_ptr<RleCache> rle;
};
// Parses header and colour table from the bytes [info, info + infoSize).
bool ParseDibHeader(const uint8_t* info, size_t infoSize, DibInfo* out);
// Bytes of bits the header describes for rows lines; for RLE bits the whole
// compressed stream, whatever rows says.
uint64_t DibBitsSize(const DibInfo& info, uint32_t rows);
// Pixel of column x in stored row number row (0 = first stored row). RLE bits
// are decoded once per DibInfo and bits pointer; what a faulty stream leaves
// undecoded is colour 0.
uint32_t DibPixel(const DibInfo& info, const uint8_t* bits, uint32_t row, int32_t x);
// Decodes RLE bits of size bytes into one colour index per pixel, stored rows
// first to last, width by height. Codes past the bitmap are clipped; false
// when a code runs past the end of the bytes (what came before is kept).
bool DecodeRle(const DibInfo& info, const uint8_t* bits, size_t size, std::vector<uint8_t>* indexes);
// A packed DIB (header, colour table, bits), e.g. a BMP file without its 14-byte file header.
std::shared_ptr<Surface> DecodePackedDib(const uint8_t* data, size_t size);
// A BMP file image ("BM" header first).
std::shared_ptr<Surface> DecodeBmpFile(const uint8_t* data, size_t size);
// An icon image: colour pixels and a mask (1 = transparent).
struct IconImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> color;
    std::vector<uint8_t> mask;
};
// An ICO file: picks the image closest to 32x32 with the most colours.
bool DecodeIcoFile(const uint8_t* data, size_t size, IconImage* out);

}  // namespace gdi_detail
