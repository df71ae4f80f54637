// Fonts, the font cache and the "font" start-up step.
#include "gui/osfntwin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/mapgen.h"
#include "core/stdext.h"
#include "gui/owlshell.h"
#include "platform/gdi.h"

namespace {

// Walks the list of registered steps by name, because the tests have no other handle on the "font"
// step. It returns null when no step has that name, so each caller asserts on the result before
// using it.
zAutoInit* FindStep(const char* name) {
    for (zAutoInit* s = zAutoInit::First(); s != nullptr; s = s->NextItem())
        if (std::strcmp(s->Name(), name) == 0) return s;
    return nullptr;
}

// The font a handle describes; lfHeight 0 and an empty face when it is not a live font.
LOGFONT Described(HFONT font) {
    LOGFONT lf;
    if (GetObject(font, int16_t(sizeof lf), &lf) == 0) lf = LOGFONT{};
    return lf;
}

// Judges a font by its handle alone: GetObject returns 0 once the font is deleted. The tests can
// therefore ask about a font after the zFont that held it is gone.
bool Alive(HFONT font) {
    LOGFONT lf;
    return GetObject(font, int16_t(sizeof lf), &lf) != 0;
}

// Runs the step as start-up would, and always ends it.
class FontCacheTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, but TearDown still runs. That is why
    // mStep may be null there.
    void SetUp() override {
        mStep = FindStep("font");
        ASSERT_NE(mStep, nullptr);
        mStep->Init();
        ASSERT_NE(FontCache(), nullptr);
    }
    void TearDown() override {
        // mStep is also null when a test has ended the step itself, which keeps Fini from running
        // a second time.
        if (mStep) mStep->Fini();
    }
    zAutoInit* mStep = nullptr;
};

TEST(FontStep, IsRegisteredLast) {
    zAutoInit* step = FindStep("font");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->Priority(), 2001);
    // This test doesn't use the fixture, so it also relies on other tests in the same process
    // having ended the step and left no cache behind.
    EXPECT_EQ(FontCache(), nullptr) << "no cache before the step";
}

TEST(FontStep, RunsThroughAutoInitAndAutoFini) {
    zAutoInit* step = FindStep("font");
    ASSERT_NE(step, nullptr);
    AutoInitResetForTest();
    // The step is registered again after the reset and before RunAutoInit, which is expected to
    // run it and so create the cache.
    step->Register();
    // Starts at a value other than 0, so that reading 0 afterwards shows RunAutoInit wrote it.
    uint8_t status = 9;
    ASSERT_TRUE(RunAutoInit(status, nullptr));
    EXPECT_EQ(status, 0);
    ASSERT_NE(FontCache(), nullptr);
    EXPECT_EQ(FontCache()->Count(), 0);

    // Declared outside the inner block so the handle can still be checked after the zFont that
    // gave it has been destroyed.
    HFONT shared = nullptr;
    {
        zFont a(0, 15, 0);
        shared = a.Handle();
        EXPECT_FALSE(a.Owned());
    }
    EXPECT_TRUE(Alive(shared)) << "the cache keeps its fonts";
    EXPECT_TRUE(RunAutoFini());
    EXPECT_EQ(FontCache(), nullptr);
    EXPECT_FALSE(Alive(shared)) << "Fini deletes the cached fonts";
}

// ---------------------------------------------------------------- LOGFONT

TEST(FontFlags, StyleToLogFont) {
    // The lowest set bit among the low eight decides the weight: 0x03 gives 100 and 0xC0 gives
    // 800, while no weight bit gives 400. 0x100, 0x200 and 0x400 switch on italic, underline and
    // strike-out, so 0x120 is weight 700 in italic. The bits in 0xF800 have no effect.
    const struct {
        uint16_t style;
        int16_t weight;
        BYTE italic, underline, strikeOut;
    } cases[] = {
        {0, 400, 0, 0, 0},         {0x01, 100, 0, 0, 0}, {0x02, 200, 0, 0, 0},  {0x03, 100, 0, 0, 0},
        {0x04, 300, 0, 0, 0},      {0x08, 500, 0, 0, 0}, {0x10, 600, 0, 0, 0},  {0x20, 700, 0, 0, 0},
        {0x40, 800, 0, 0, 0},      {0x80, 900, 0, 0, 0}, {0xC0, 800, 0, 0, 0},  {0x120, 700, 1, 0, 0},
        {0x200, 400, 0, 1, 0},     {0x400, 400, 0, 0, 1}, {0x7FF, 100, 1, 1, 1}, {0xF800, 400, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LOGFONT lf;
        // The fields are filled with odd values first. The three 7s must be overwritten even when
        // the style bit is clear, while height, quality and face name must come through untouched.
        lf.lfHeight = 33;
        lf.lfItalic = lf.lfUnderline = lf.lfStrikeOut = 7;
        lf.lfQuality = 2;
        std::strcpy(lf.lfFaceName, "keep");
        FontFlagsToLogFont(c.style, lf);
        EXPECT_EQ(lf.lfWeight, c.weight) << c.style;
        EXPECT_EQ(lf.lfItalic, c.italic) << c.style;
        EXPECT_EQ(lf.lfUnderline, c.underline) << c.style;
        EXPECT_EQ(lf.lfStrikeOut, c.strikeOut) << c.style;
        EXPECT_EQ(lf.lfHeight, 33);
        EXPECT_EQ(lf.lfQuality, 2);
        EXPECT_STREQ(lf.lfFaceName, "keep");
    }
}

TEST(FontFlags, FaceNames) {
    // Faces 0 to 4 have names; for other numbers the buffer keeps what it held. 256 must not be
    // cut to its low byte, which would make it face 0.
    const struct {
        int16_t face;
        const char* name;
    } cases[] = {{0, "helv"},     {1, "tms rmn"}, {2, "courier"}, {3, "Arial"}, {4, "Times New Roman"},
                 {5, "keep"},     {7, "keep"},    {-1, "keep"},   {256, "keep"}};
    for (const auto& c : cases) {
        LOGFONT lf;
        std::strcpy(lf.lfFaceName, "keep");
        FontFaceName(c.face, lf);
        EXPECT_STREQ(lf.lfFaceName, c.name) << c.face;
    }
}

TEST(Font, CreatedLogFont) {
    // Face 1 at height 15 with style 0x120, which is 0x20 for weight 700 plus 0x100 for italic.
    zFont f(1, 15, 0x120);
    ASSERT_NE(f.Handle(), nullptr);
    EXPECT_TRUE(f.Owned()) << "no cache outside the step";
    const LOGFONT lf = Described(f.Handle());
    EXPECT_EQ(lf.lfHeight, 15);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfQuality, DRAFT_QUALITY);
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(lf.lfOutPrecision, 0);
    EXPECT_EQ(lf.lfPitchAndFamily, 0);
    EXPECT_STREQ(lf.lfFaceName, "tms rmn");

    // FontFaceName leaves the name alone for face 7, so the empty face read back shows that zFont
    // starts from an empty name. The negative height must reach the font with its sign.
    zFont unknown(7, -12, 0);
    EXPECT_STREQ(Described(unknown.Handle()).lfFaceName, "");
    EXPECT_EQ(Described(unknown.Handle()).lfHeight, -12);
}

TEST(Font, StockFontIsNotOwned) {
    // A zFont built without arguments holds the stock system font. It must not count as owned, or
    // its destructor would delete an object that belongs to the system.
    HFONT stock = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    { zFont f; EXPECT_EQ(f.Handle(), stock); EXPECT_FALSE(f.Owned()); }
    EXPECT_TRUE(Alive(stock));
}

TEST(Font, OwnedFontsAreDeletedWithoutTheCache) {
    HFONT first = nullptr, replaced = nullptr;
    {
        zFont f(0, 15, 0);
        first = f.Handle();
        EXPECT_TRUE(f.Owned());
        zFont g(0, 15, 0);
        EXPECT_NE(g.Handle(), first) << "no sharing without the cache";
        // Remakes f in place. The font it owned has to be deleted at this point, since nothing
        // else holds that handle any more.
        create_font(f, 2, 20, 0);
        replaced = f.Handle();
        EXPECT_FALSE(Alive(first)) << "remaking deletes the owned font";
    }
    EXPECT_FALSE(Alive(replaced));
}

// ---------------------------------------------------------------- cache

TEST_F(FontCacheTest, SameFaceHeightAndStyleShareOneFont) {
    // Held by pointer so that it can be destroyed while b still uses the same handle.
    auto a = std::make_unique<zFont>(0, 15, 0);
    zFont b(0, 15, 0);
    EXPECT_EQ(a->Handle(), b.Handle());
    EXPECT_FALSE(a->Owned());
    EXPECT_FALSE(b.Owned());
    EXPECT_EQ(FontCache()->Count(), 1);

    // Each of these differs from the first font in one part of the key: style, face or height.
    // With the shared entry that makes 4.
    zFont bold(0, 15, 32), other(1, 15, 0), taller(0, 16, 0);
    EXPECT_NE(bold.Handle(), b.Handle());
    EXPECT_NE(other.Handle(), b.Handle());
    EXPECT_NE(taller.Handle(), b.Handle());
    EXPECT_EQ(FontCache()->Count(), 4);

    a.reset();  // one window goes away
    EXPECT_TRUE(Alive(b.Handle()));
    EXPECT_EQ(Described(b.Handle()).lfHeight, 15);
    zFont again(0, 15, 0);
    EXPECT_EQ(again.Handle(), b.Handle());
}

TEST_F(FontCacheTest, KeyLayout) {
    zFont f(3, -20, 0x120);
    int32_t value = 0;
    // The face sits in the top byte, the height in the next and the style in the low 16 bits. For
    // face 3, height -20 and style 0x120 the height byte is 0xEC, so the key is 0x03EC0120.
    // Without the cast to uint8_t the sign of -20 would spread into the face byte.
    const int32_t key = int32_t((uint32_t(3) << 24) | (uint32_t(uint8_t(-20)) << 16) | 0x120u);
    ASSERT_TRUE(FontCache()->Find(key, value));
    // The cache stores the handle as a signed 32-bit number. Going through uint32_t keeps a set
    // top bit from being extended when it is widened.
    EXPECT_EQ(uintptr_t(uint32_t(value)), HandleValue(f.Handle()));
}

TEST_F(FontCacheTest, OnlyHeightsAndFacesThatFitTheKeyAreCached) {
    // A height has to fit a signed byte, -128 to 127, and a face an unsigned one, 0 to 255. Faces
    // -1 and 511 both end in 0xFF like the valid face 255, so they must be turned away and not cut
    // down.
    const struct {
        int16_t face, height;
        bool cached;
    } cases[] = {
        {0, 127, true},  {0, -128, true},  {255, 15, true}, {0, 0, true},
        {0, 128, false}, {0, 130, false},  {0, -129, false}, {0, 300, false},
        {256, 15, false}, {-1, 15, false}, {511, 127, false},
    };
    for (const auto& c : cases) {
        HFONT handle = nullptr;
        {
            // Two fonts with the same values: equal handles mean the cache served both, different
            // handles mean each zFont made its own.
            zFont a(c.face, c.height, 0), b(c.face, c.height, 0);
            handle = a.Handle();
            EXPECT_EQ(a.Owned(), !c.cached) << c.face << "/" << c.height;
            EXPECT_EQ(a.Handle() == b.Handle(), c.cached) << c.face << "/" << c.height;
            EXPECT_EQ(Described(a.Handle()).lfHeight, c.height);
        }
        EXPECT_EQ(Alive(handle), c.cached) << "uncached fonts go with their zFont: " << c.face << "/" << c.height;
    }
}

TEST_F(FontCacheTest, ValuesThatShareLowBitsGetTheirOwnFonts) {
    // 127 is 0x007F and -129 is 0xFF7F, so a key built from the low byte alone would hand the
    // second zFont a font of the wrong height.
    zFont small(0, 127, 0), large(0, -129, 0);  // both 0x7F in 8 bits
    EXPECT_NE(small.Handle(), large.Handle());
    EXPECT_EQ(Described(small.Handle()).lfHeight, 127);
    EXPECT_EQ(Described(large.Handle()).lfHeight, -129);
    zFont helv(0, 15, 0), wide(256, 15, 0);  // faces 0 and 256 share the low byte
    EXPECT_NE(helv.Handle(), wide.Handle());
    EXPECT_STREQ(Described(helv.Handle()).lfFaceName, "helv");
    EXPECT_STREQ(Described(wide.Handle()).lfFaceName, "");
}

// Ownership has to follow each remake: a goes from the shared font to one of its own and back.
// Deleting the shared font on the way would leave b with a dead handle.
TEST_F(FontCacheTest, RemakingFromACachedFontNeverDeletesIt) {
    zFont a(0, 15, 0), b(0, 15, 0);
    HFONT shared = a.Handle();
    create_font(a, 0, 200, 0);  // uncached: a owns this one
    EXPECT_TRUE(a.Owned());
    HFONT big = a.Handle();
    create_font(a, 0, 15, 0);  // back to the shared font
    EXPECT_EQ(a.Handle(), shared);
    EXPECT_FALSE(a.Owned());
    EXPECT_FALSE(Alive(big));
    EXPECT_TRUE(Alive(shared));
}

TEST_F(FontCacheTest, FiniDeletesEveryCachedFontAndLaterFontsAreOwned) {
    std::vector<HFONT> cached;
    {
        zFont a(0, 15, 0), b(1, 12, 0x200), c(2, -10, 0x400);
        cached = {a.Handle(), b.Handle(), c.Handle()};
    }
    for (HFONT h : cached) EXPECT_TRUE(Alive(h));
    mStep->Fini();
    // Tells TearDown that the step has already ended.
    mStep = nullptr;
    EXPECT_EQ(FontCache(), nullptr);
    for (HFONT h : cached) EXPECT_FALSE(Alive(h));
    HFONT later = nullptr;
    {
        zFont a(0, 15, 0);
        later = a.Handle();
        EXPECT_TRUE(a.Owned());
    }
    EXPECT_FALSE(Alive(later));
}

// ---------------------------------------------------------------- selecting and measuring

TEST(ScopeFont, RestoresThePreviousFontWhenAsked) {
    zDrawEnv env(HWND(nullptr));
    HDC dc = env.Dc();
    zFont mono(2, 16, 0);
    char face[64];
    GetTextFace(dc, 64, face);
    const std::string before = face;
    {
        zScopeFont scope(dc, mono, true);
        GetTextFace(dc, 64, face);
        EXPECT_STREQ(face, "Liberation Mono");
    }
    GetTextFace(dc, 64, face);
    EXPECT_EQ(before, face);
    {
        zScopeFont scope(dc, mono, false);
        EXPECT_NE(scope.Previous(), nullptr);
    }
    // SelectObject returns the object it replaces, so this call shows that mono was still selected
    // and also takes it off the device context before mono is destroyed.
    EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), reinterpret_cast<HGDIOBJ>(mono.Handle()))
        << "left selected without restore";
}

TEST(FontMetrics, KnownTextInEachFace) {
    zDrawEnv env(HWND(nullptr));
    HDC dc = env.Dc();
    const struct {
        int16_t face;
        const char* family;
    } faces[] = {{0, "Liberation Sans"},
                 {1, "Liberation Serif"},
                 {2, "Liberation Mono"},
                 {3, "Liberation Sans"},
                 {4, "Liberation Serif"}};
    int32_t widths[5] = {};
    for (const auto& f : faces) {
        // A negative height asks for the em height, so the cell height less the internal leading
        // must come to 20.
        zFont font(f.face, -20, 0);
        zScopeFont scope(dc, font, true);
        char name[64];
        GetTextFace(dc, 64, name);
        EXPECT_STREQ(name, f.family) << f.face;
        widths[f.face] = LOWORD(GetTextExtent(dc, "Hello, World", 12));
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20) << "em height " << f.face;
        EXPECT_EQ(tm.tmWeight, 400);
    }
    // Faces 0 and 3 resolve to the same family, as do 1 and 4, so their widths must agree.
    EXPECT_EQ(widths[0], widths[3]);
    EXPECT_EQ(widths[1], widths[4]);
    // 0.6 of a 20 pixel em is 12 pixels, times the 12 characters of the text: 144.
    EXPECT_EQ(widths[2], 12 * 12) << "Liberation Mono is 0.6 em a character";
    // Hinted advances of the Liberation 2 faces at 20 pixels to the em.
    EXPECT_EQ(widths[0], 107);
    EXPECT_EQ(widths[1], 106);


    zFont cell(0, 20, 0);
    zScopeFont scope(dc, cell, true);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 20) << "a positive height is the cell height";
    zFont bold(0, 20, 32);
    // Nested in the first scope. Destruction runs in reverse order, so each font is deselected
    // before its zFont goes.
    zScopeFont boldScope(dc, bold, true);
    EXPECT_GT(int32_t(LOWORD(GetTextExtent(dc, "Hello, World", 12))), 0);
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmWeight, 700);
}

}  // namespace
