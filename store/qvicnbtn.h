// Bitmap operations of the cards (bitmap file images read from streams and
// files, checked and turned into device bitmaps; the 216-colour palette) and
// the cards' bitmap buttons: the icon buttons that open child cards and the
// Order Now / Purchase button painted with a pattern brush.
#pragma once

#include <cstdint>

#include "core/hm.h"
#include "core/object.h"
#include "core/str.h"
#include "gui/osguiext.h"
#include "platform/gdi.h"

class zStream;

// The device-independent bitmap of a bitmap file image (header, colour
// table, bits) in a locked heap-manager block; empty when none was read.
// Unlocked and freed when destroyed or reset.
class zDibBlock : public zObject {
public:
    zDibBlock() : mHdl(0), mpData(nullptr), mlSize(0) {}
    ~zDibBlock() override;
    zDibBlock(const zDibBlock&) = delete;
    zDibBlock& operator=(const zDibBlock&) = delete;

    void Reset();
    // A new locked block of size bytes (not filled) in place of the old one.
    uint8_t* Allocate(int32_t size);
    bool Empty() const { return mpData == nullptr; }
    const uint8_t* Data() const { return mpData; }
    uint8_t* Data() { return mpData; }
    int32_t Size() const { return mlSize; }

private:
    HMHdl mHdl;
    uint8_t* mpData;
    int32_t mlSize;
};

// Whether the DIB's header, colour table and bits lie within its size bytes
// and are of a kind the platform draws (1, 4, 8 or 24 bits uncompressed, RLE8
// at 8 bits, RLE4 at 4); when not, reason says why.
bool DibFits(const uint8_t* dib, int32_t size, zStr* reason);

// Reads the bitmap file image at the stream's position into out. False when
// the image is refused (no "BM" header, a size that runs past the data, a
// DIB that does not fit its bytes); a diagnostic line then names the picture
// by its stream and position.
bool ReadDibFromStream(zStream& stream, zDibBlock& out);
// The same from a file (a DOS path).
bool ReadDibFile(const char* path, zDibBlock& out);
// The first byte of the bits of a DIB that fits its bytes.
const uint8_t* DibBitsPointer(const uint8_t* dib);
// A device bitmap compatible with dc holding the DIB (the shared palette
// selected and realised in dc first); 0 when the DIB does not fit its size
// bytes or the bitmap cannot be made.
HBITMAP DibToBitmap(HDC dc, const uint8_t* dib, int32_t size);
// ReadDibFromStream, then DibToBitmap; 0 when either fails.
HBITMAP LoadBitmapFromStream(HDC dc, zStream& stream);
HBITMAP LoadBitmapFile(HDC dc, const char* path);

// A palette of the DIB's used colours; the stock default palette when it
// names no used-colour count.
HPALETTE CreateDibPalette(const uint8_t* dib);
// 216 colours: red, green and blue each from 255 down to 0 in steps of 51,
// blue varying fastest.
HPALETTE CreateCubePalette();
// Makes the cube palette the shared palette and realises it on the window.
void RealizeCubePalette(HWND window);
// The shared palette (null until RealizeCubePalette).
HPALETTE SharedPalette();

// Draws the bitmap centred in item through a memory context: at most
// limit x limit pixels of it, its middle when it is larger. False (nothing
// drawn) when the bitmap is not one.
bool DrawBitmapCentred(HDC dc, const RECT& item, HBITMAP bitmap, int16_t limit, bool withPalette);

// 38 by 38 button of a child card: its icon (the middle 32 by 32) on the
// face and its label drawn on the card to the right of the button.
class zIconButton : public zBmpButton {
public:
    static constexpr int16_t kSize = 38;
    static constexpr int16_t kIconLimit = 32;
    static constexpr int16_t kLabelMax = 20;
    static constexpr int16_t kLabelX = 43;  // text origin, right of the button
    static constexpr int16_t kLabelY = 11;

    // icon: a device bitmap the button takes over (deleted with it; 0: none).
    zIconButton(zWin* parent, int16_t id, const char* label, HBITMAP icon, int16_t x, int16_t y);
    ~zIconButton() override;

    void ODADrawEntire(DRAWITEMSTRUCT& dis) override;
    virtual void Draw(DRAWITEMSTRUCT& dis);
    void DrawLabel();
    HBITMAP Icon() const { return mIcon; }

private:
    HBITMAP mIcon;
    // zBmpButton keeps its draw flags private.
    bool mShowFace;
    bool mShowText;
};

// The 100 by 40 Order Now / Purchase button: border, bevel and a pattern
// brush face, the text centred on it.
class zPurchaseButton : public zBmpButton {
public:
    static constexpr int16_t kWidth = 100;
    static constexpr int16_t kHeight = 40;
    static constexpr int16_t kTextMax = 20;

    zPurchaseButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y);
    ~zPurchaseButton() override;

    // The button's set-up, then the text origin centred on the client area.
    void SetupWindow() override;
    void ODADrawEntire(DRAWITEMSTRUCT& dis) override;
    virtual void Draw(DRAWITEMSTRUCT& dis);

    POINT TextOrigin() const { return mTextOrigin; }
    void SetTextOrigin(POINT origin) { mTextOrigin = origin; }
    HBRUSH Brush() const { return mBrush; }

private:
    HBRUSH mBrush;  // 0 when "PurchaseBrush" cannot be loaded: a plain face
    POINT mTextOrigin;
    bool mShowFace;
    bool mShowText;
};
