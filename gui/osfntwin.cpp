/*
 * Makes GDI fonts from a face index, a height and a style word, and shares them between zFont
 * objects through one map. create_font looks up the packed key, builds a LOGFONT on a miss and
 * hands the new handle to the map. Sharing needs the start-up step to have run; without the map,
 * each new font is owned by its zFont.
 */
#include "gui/osfntwin.h"

#include <cstring>
#include <new>

#include "core/except.h"
#include "core/mapgen.h"
#include "core/modinit.h"
#include "core/stdext.h"

namespace {

const char kModule[] = "osfntwin";

zMap<int32_t, int32_t>* gFontCache = nullptr;

const char* const kFaceNames[] = {"helv", "tms rmn", "courier", "Arial", "Times New Roman"};

// The key keeps 8 bits of face and height: only values that fit are cached,
// so no two fonts share a key.
bool Cacheable(int16_t face, int16_t height) {
    return face >= 0 && face <= 255 && height >= -128 && height <= 127;
}

int32_t CacheKey(int16_t face, int16_t height, uint16_t style) {
    // Face 3, height -12 and style 0x120 give 0x03F40120: the mask turns -12 into 0xF4, so a
    // negative height cannot spill into the face bits.
    const uint32_t key = (uint32_t(uint16_t(face) & 0xFF) << 24) | (uint32_t(uint16_t(height) & 0xFF) << 16) | style;
    return int32_t(key);
}

class FontStep : public zAutoInit {
public:
    void Init() override {
        if (gFontCache != nullptr) return;
        gFontCache = new (std::nothrow) zMap<int32_t, int32_t>();
        if (gFontCache == nullptr) ThrowCode(kErrGeneral, kModule, 0);
    }
    void Fini() override {
        zMap<int32_t, int32_t>* cache = gFontCache;
        // The global is cleared first, so a font made from here on is owned by its zFont. Handles
        // that zFont objects took from the map are deleted below and must not be used afterwards.
        gFontCache = nullptr;
        if (cache == nullptr) return;
        const zLVec& handles = cache->Values();
        for (int16_t i = 0; i < handles.Count(); ++i) {
            const int32_t value = handles.GetItem(i);
            if (value != 0) DeleteObject(MakeHandle<HGDIOBJ>(uintptr_t(uint32_t(value))));
        }
        delete cache;
    }
    const char* Name() const override { return "font"; }
    int16_t Priority() const override { return 2001; }
};

FontStep gFontStep;
[[maybe_unused]] const bool kFontStepRegistered = (gFontStep.Register(), true);

}  // namespace

zMap<int32_t, int32_t>* FontCache() { return gFontCache; }

// ---------------------------------------------------------------- zFont

zFont::zFont() : mFont(reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT))), mOwned(0) {}

zFont::zFont(int16_t face, int16_t height, uint16_t style) : mFont(nullptr), mOwned(0) {
    create_font(*this, face, height, style);
}

zFont::~zFont() {
    // Stock and cached handles have mOwned 0: other zFont objects may hold the same one.
    if (mOwned && mFont != nullptr) DeleteObject(mFont);
}

HGDIOBJ zFont::Select(HDC dc) const { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(mFont)); }

void create_font(zFont& f, int16_t face, int16_t height, uint16_t style) {
    // A reused object gives up its own font first; the cleared fields keep the destructor from
    // deleting it twice if a later step throws.
    if (f.mOwned && f.mFont != nullptr) DeleteObject(f.mFont);
    f.mFont = nullptr;
    f.mOwned = 0;

    const bool cached = gFontCache != nullptr && Cacheable(face, height);
    const int32_t key = CacheKey(face, height, style);
    int32_t value = 0;
    if (cached && gFontCache->Find(key, value)) {
        f.mFont = MakeHandle<HFONT>(uintptr_t(uint32_t(value)));
        return;
    }

    LOGFONT lf{};  // all fields zero
    FontFlagsToLogFont(style, lf);
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfHeight = height;
    lf.lfCharSet = ANSI_CHARSET;
    FontFaceName(face, lf);
    HFONT h = CreateFontIndirect(&lf);
    if (h == nullptr) {
        Diag() << "Can't create font <" << face << ">\n";
        InternalInconsistency(kErrGeneral, kModule, 176);
    }
    // Owned until the cache holds it, so a failing insert cannot lose it.
    f.mFont = h;
    f.mOwned = 1;
    if (cached) {
        gFontCache->Set(key, int32_t(uint32_t(HandleValue(h))));
        f.mOwned = 0;
    }
}

// ---------------------------------------------------------------- zScopeFont

zScopeFont::zScopeFont(HDC dc, const zFont& font, bool restore)
    : mRestore(restore ? 1 : 0), mDc(dc), mPrevious(font.Select(dc)) {}

zScopeFont::~zScopeFont() {
    if (mRestore) SelectObject(mDc, mPrevious);
}

// ---------------------------------------------------------------- LOGFONT

void FontFlagsToLogFont(uint16_t style, LOGFONT& lf) {
    static const int16_t kWeights[8] = {100, 200, 300, 500, 600, 700, 800, 900};
    lf.lfWeight = 400;
    for (int bit = 0; bit < 8; ++bit) {
        // The lowest set bit wins: 0x28 has bits 3 and 5 and gives 500, not 700.
        if (style & (1u << bit)) {
            lf.lfWeight = kWeights[bit];
            break;
        }
    }
    lf.lfItalic = (style & kFontItalic) ? 1 : 0;
    lf.lfUnderline = (style & kFontUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style & kFontStrikeOut) ? 1 : 0;
}

void FontFaceName(int16_t face, LOGFONT& lf) {
    // An unknown face leaves the name as it was; create_font passes a zeroed LOGFONT, so GDI then
    // chooses by the other fields.
    if (face < 0 || face > 4) return;
    std::strncpy(lf.lfFaceName, kFaceNames[face], LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
}
