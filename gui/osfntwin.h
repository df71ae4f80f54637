// Fonts by face index, height and style word, shared through the font cache
// that lives from the "font" start-up step to its shutdown.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "platform/gdi.h"

template <class K, class V>
class zMap;

// Face indices: 0 "helv", 1 "tms rmn", 2 "courier", 3 "Arial", 4 "Times New Roman".
// Style word: bits 0-7 weight (lowest set bit: 100, 200, 300, 500, 600, 700,
// 800, 900; none 400), 0x100 italic, 0x200 underline, 0x400 strikeout.
constexpr uint16_t kFontItalic = 0x100;
constexpr uint16_t kFontUnderline = 0x200;
constexpr uint16_t kFontStrikeOut = 0x400;

class zFont : public zObject {
public:
    // The stock system font, not owned.
    zFont();
    zFont(int16_t face, int16_t height, uint16_t style);
    ~zFont() override;
    zFont(const zFont&) = delete;
    zFont& operator=(const zFont&) = delete;

    // Returns the previously selected object.
    HGDIOBJ Select(HDC dc) const;
    HFONT Handle() const { return mFont; }
    bool Owned() const { return mOwned != 0; }

private:
    friend void create_font(zFont& font, int16_t face, int16_t height, uint16_t style);
    HFONT mFont;
    uint8_t mOwned;
};

// Makes font's handle for face, height and style, from the cache when it can.
void create_font(zFont& font, int16_t face, int16_t height, uint16_t style);

// Selects a font into a context for a scope; restores the previous object
// at the end when asked.
class zScopeFont : public zObject {
public:
    zScopeFont(HDC dc, const zFont& font, bool restore);
    ~zScopeFont() override;
    zScopeFont(const zScopeFont&) = delete;
    zScopeFont& operator=(const zScopeFont&) = delete;

    HGDIOBJ Previous() const { return mPrevious; }

private:
    uint8_t mRestore;
    HDC mDc;
    HGDIOBJ mPrevious;
};

void FontFlagsToLogFont(uint16_t style, LOGFONT& logFont);
void FontFaceName(int16_t face, LOGFONT& logFont);

// The font cache: key face (bits 24-31), height (16-23), style (0-15); value
// the font handle. Null outside the "font" step.
zMap<int32_t, int32_t>* FontCache();
