// GDI: device contexts, pens, brushes, fonts, text, bitmaps, DIBs, palettes,
// mapping modes and blits. The rectangle painting calls of USER (FillRect,
// FrameRect, InvertRect, DrawFocusRect, DrawText) live here too.
#pragma once

#include "platform/wintypes.h"

using COLORREF = DWORD;
inline constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
inline constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c & 0xFF); }
inline constexpr uint8_t GetGValue(COLORREF c) { return uint8_t((c >> 8) & 0xFF); }
inline constexpr uint8_t GetBValue(COLORREF c) { return uint8_t((c >> 16) & 0xFF); }

// Stock objects.
constexpr int16_t WHITE_BRUSH = 0;
constexpr int16_t LTGRAY_BRUSH = 1;
constexpr int16_t GRAY_BRUSH = 2;
constexpr int16_t DKGRAY_BRUSH = 3;
constexpr int16_t BLACK_BRUSH = 4;
constexpr int16_t NULL_BRUSH = 5;
constexpr int16_t HOLLOW_BRUSH = NULL_BRUSH;
constexpr int16_t WHITE_PEN = 6;
constexpr int16_t BLACK_PEN = 7;
constexpr int16_t NULL_PEN = 8;
constexpr int16_t OEM_FIXED_FONT = 10;
constexpr int16_t ANSI_FIXED_FONT = 11;
constexpr int16_t ANSI_VAR_FONT = 12;
constexpr int16_t SYSTEM_FONT = 13;
constexpr int16_t DEVICE_DEFAULT_FONT = 14;
constexpr int16_t DEFAULT_PALETTE = 15;
constexpr int16_t SYSTEM_FIXED_FONT = 16;

HGDIOBJ GetStockObject(int16_t index);
// 0 for a handle that is not a live object; stock objects are never deleted.
BOOL DeleteObject(HGDIOBJ object);
// Fills the object's description (BITMAP, LOGPEN, LOGBRUSH, LOGFONT); returns the bytes written, 0 on failure.
int16_t GetObject(HGDIOBJ object, int16_t size, void* out);
template <class H>
inline BOOL DeleteObject(H object) { return DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }
template <class H>
inline int16_t GetObject(H object, int16_t size, void* out) { return GetObject(reinterpret_cast<HGDIOBJ>(object), size, out); }

// Device contexts.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int16_t SaveDC(HDC dc);
// A negative level counts back from the newest saved state.
BOOL RestoreDC(HDC dc, int16_t level);
// Returns the previous object of the same kind, 0 for an invalid or deleted handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
template <class H>
inline H SelectObject(HDC dc, H object) {
    return reinterpret_cast<H>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(object)));
}

constexpr int16_t HORZRES = 8;
constexpr int16_t VERTRES = 10;
constexpr int16_t BITSPIXEL = 12;
constexpr int16_t PLANES = 14;
constexpr int16_t NUMCOLORS = 24;
constexpr int16_t RASTERCAPS = 38;
constexpr int16_t LOGPIXELSX = 88;
constexpr int16_t LOGPIXELSY = 90;
constexpr int16_t SIZEPALETTE = 104;
constexpr int16_t RC_BITBLT = 0x0001;
constexpr int16_t RC_PALETTE = 0x0100;
constexpr int16_t RC_DI_BITMAP = 0x0080;
constexpr int16_t RC_STRETCHBLT = 0x0800;
constexpr int16_t RC_STRETCHDIB = 0x2000;
int16_t GetDeviceCaps(HDC dc, int16_t index);

// Pens and brushes.
constexpr int16_t PS_SOLID = 0;
constexpr int16_t PS_DASH = 1;
constexpr int16_t PS_DOT = 2;
constexpr int16_t PS_NULL = 5;
constexpr int16_t PS_INSIDEFRAME = 6;
struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_PATTERN = 3;
struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    int16_t lbHatch = 0;
};
HPEN CreatePen(int16_t style, int16_t width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// An 8 by 8 pattern from the top-left corner of the bitmap (copied; the bitmap may be deleted after).
HBRUSH CreatePatternBrush(HBITMAP bitmap);

// Colours and modes.
constexpr int16_t TRANSPARENT = 1;
constexpr int16_t OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int16_t SetBkMode(HDC dc, int16_t mode);
int16_t GetBkMode(HDC dc);
constexpr int16_t R2_BLACK = 1;
constexpr int16_t R2_NOT = 6;
constexpr int16_t R2_XORPEN = 7;
constexpr int16_t R2_NOP = 11;
constexpr int16_t R2_COPYPEN = 13;
constexpr int16_t R2_WHITE = 16;
int16_t SetROP2(HDC dc, int16_t mode);
int16_t GetROP2(HDC dc);
constexpr int16_t BLACKONWHITE = 1;
constexpr int16_t WHITEONBLACK = 2;
constexpr int16_t COLORONCOLOR = 3;
int16_t SetStretchBltMode(HDC dc, int16_t mode);
DWORD SetBrushOrg(HDC dc, int16_t x, int16_t y);

// Mapping modes.
constexpr int16_t MM_TEXT = 1;
constexpr int16_t MM_LOMETRIC = 2;
constexpr int16_t MM_HIMETRIC = 3;
constexpr int16_t MM_LOENGLISH = 4;
constexpr int16_t MM_HIENGLISH = 5;
constexpr int16_t MM_TWIPS = 6;
constexpr int16_t MM_ISOTROPIC = 7;
constexpr int16_t MM_ANISOTROPIC = 8;
int16_t SetMapMode(HDC dc, int16_t mode);
int16_t GetMapMode(HDC dc);
DWORD SetWindowOrg(HDC dc, int16_t x, int16_t y);
DWORD SetWindowExt(HDC dc, int16_t x, int16_t y);
DWORD SetViewportOrg(HDC dc, int16_t x, int16_t y);
DWORD SetViewportExt(HDC dc, int16_t x, int16_t y);
BOOL DPtoLP(HDC dc, POINT* points, int16_t count);
BOOL LPtoDP(HDC dc, POINT* points, int16_t count);

// Clipping (rectangles only).
constexpr int16_t ERROR = 0;
constexpr int16_t NULLREGION = 1;
constexpr int16_t SIMPLEREGION = 2;
constexpr int16_t COMPLEXREGION = 3;
int16_t IntersectClipRect(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t ExcludeClipRect(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t GetClipBox(HDC dc, RECT* rect);
// Only a null region (no clip) is supported.
int16_t SelectClipRgn(HDC dc, HRGN region);
BOOL PtVisible(HDC dc, int16_t x, int16_t y);

// Rectangle helpers (USER).
void SetRect(RECT* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
void SetRectEmpty(RECT* r);
void CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT p);
void OffsetRect(RECT* r, int16_t dx, int16_t dy);
void InflateRect(RECT* r, int16_t dx, int16_t dy);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);

// Drawing.
int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC dc, const RECT* rect);
void DrawFocusRect(HDC dc, const RECT* rect);
BOOL Rectangle(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom);
BOOL Ellipse(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom);
DWORD MoveTo(HDC dc, int16_t x, int16_t y);
BOOL LineTo(HDC dc, int16_t x, int16_t y);
DWORD GetCurrentPosition(HDC dc);
COLORREF SetPixel(HDC dc, int16_t x, int16_t y, COLORREF color);
// CLR_INVALID outside the clip or the surface.
COLORREF GetPixel(HDC dc, int16_t x, int16_t y);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
BOOL PatBlt(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop);
// Colour to monochrome: a source pixel equal to the source context's background
// colour becomes 1 (white), any other 0. Monochrome to colour: 1 becomes the
// destination's background colour, 0 its text colour.
BOOL BitBlt(HDC dst, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t xSrc, int16_t ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t xSrc, int16_t ySrc,
                int16_t srcWidth, int16_t srcHeight, DWORD rop);
BOOL ScrollDC(HDC dc, int16_t dx, int16_t dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);

// Bitmaps.
struct BITMAP {
    int16_t bmType = 0;
    int16_t bmWidth = 0;
    int16_t bmHeight = 0;
    int16_t bmWidthBytes = 0;
    BYTE bmPlanes = 0;
    BYTE bmBitsPixel = 0;
    void* bmBits = nullptr;
};
// Only monochrome (1 plane, 1 bit) and 24/32-bit colour bitmaps are made; bits
// are rows of WORD-aligned bytes, top row first (may be null).
HBITMAP CreateBitmap(int16_t width, int16_t height, BYTE planes, BYTE bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int16_t width, int16_t height);
DWORD SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
DWORD GetBitmapBits(HBITMAP bitmap, DWORD count, void* bits);

// Device-independent bitmaps.
struct BITMAPCOREHEADER {
    DWORD bcSize = 12;
    WORD bcWidth = 0;
    WORD bcHeight = 0;
    WORD bcPlanes = 1;
    WORD bcBitCount = 0;
};
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
struct RGBTRIPLE {
    BYTE rgbtBlue = 0;
    BYTE rgbtGreen = 0;
    BYTE rgbtRed = 0;
};
// The in-memory header is read byte by byte in its stored little-endian layout,
// so a BITMAPINFO may point at a header read from a file. Its colour table follows.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;
// Header and colour table are read from the bytes at info in their stored
// layout; the caller guarantees the bytes of bits that the header describes.
int16_t SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanCount, const void* bits, const BITMAPINFO* info,
                  UINT colorUse);
int16_t SetDIBitsToDevice(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, int16_t xSrc, int16_t ySrc,
                          UINT startScan, UINT scanCount, const void* bits, const BITMAPINFO* info, UINT colorUse);
int16_t StretchDIBits(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, int16_t xSrc, int16_t ySrc,
                      int16_t srcWidth, int16_t srcHeight, const void* bits, const BITMAPINFO* info, UINT colorUse,
                      DWORD rop);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT colorUse);

// Palettes: the screen is true colour, so realising changes no colour.
struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[1];
};
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);

// Fonts and text.
constexpr int16_t LF_FACESIZE = 32;
struct LOGFONT {
    int16_t lfHeight = 0;
    int16_t lfWidth = 0;
    int16_t lfEscapement = 0;
    int16_t lfOrientation = 0;
    int16_t lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
constexpr int16_t FW_DONTCARE = 0;
constexpr int16_t FW_NORMAL = 400;
constexpr int16_t FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
struct TEXTMETRIC {
    int16_t tmHeight = 0;
    int16_t tmAscent = 0;
    int16_t tmDescent = 0;
    int16_t tmInternalLeading = 0;
    int16_t tmExternalLeading = 0;
    int16_t tmAveCharWidth = 0;
    int16_t tmMaxCharWidth = 0;
    int16_t tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
    int16_t tmOverhang = 0;
    int16_t tmDigitizedAspectX = 0;
    int16_t tmDigitizedAspectY = 0;
};
// Heights are pixels: above zero the cell height, below zero the em height.
// "helv" and "Arial" are Liberation Sans, "tms rmn" and "Times New Roman"
// Liberation Serif, "courier" Liberation Mono.
HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, const char* faceName);
HFONT CreateFontIndirect(const LOGFONT* font);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
int16_t GetTextFace(HDC dc, int16_t size, char* out);
// Width in the low word, height in the high word.
DWORD GetTextExtent(HDC dc, const char* text, int16_t count);

constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL TextOut(HDC dc, int16_t x, int16_t y, const char* text, int16_t count);
constexpr UINT ETO_GRAYED = 1;
constexpr UINT ETO_OPAQUE = 2;
constexpr UINT ETO_CLIPPED = 4;
BOOL ExtTextOut(HDC dc, int16_t x, int16_t y, UINT options, const RECT* rect, const char* text, UINT count,
                const int16_t* dx);
DWORD GetTabbedTextExtent(HDC dc, const char* text, int16_t count, int16_t tabCount, const int16_t* tabs);
LONG TabbedTextOut(HDC dc, int16_t x, int16_t y, const char* text, int16_t count, int16_t tabCount,
                   const int16_t* tabs, int16_t tabOrigin);

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_TABSTOP = 0x0080;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
// count -1: up to the NUL. Returns the height of the text drawn (or measured).
int16_t DrawText(HDC dc, const char* text, int16_t count, RECT* rect, UINT format);
