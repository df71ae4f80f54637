// The card's picture view on the headless screen: frame, crop and centring.
#include "store/qvgrafik.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "store/qvicnbtn.h"
#include "tests/fixtures/dib_gen.h"
#include "tests/store/card_stand_in.h"

namespace {

// A card of this test's size.
class Parent : public storetest::CardStandIn {
public:
    // The width of 360 leaves room for views of 100 pixels at x 5, 120 and 230, the places the
    // tests use.
    Parent() : CardStandIn(50, 50, 360, 140) {}
};

// Red grows with x and green with y by 2 a pixel, so a shift by one pixel shows. Both wrap only
// after 128 pixels, more than the 96 that a view shows.
uint32_t Gradient(int32_t x, int32_t y) { return uint32_t(x * 2 & 0xFF) << 16 | uint32_t(y * 2 & 0xFF) << 8 | 0x55; }

HBITMAP Picture(int32_t w, int32_t h) {
    std::string dib = dibgen::Dib(dibgen::Make(w, h, Gradient), 24, {});
    HDC screen = GetDC(nullptr);
    HBITMAP b = DibToBitmap(screen, reinterpret_cast<const uint8_t*>(dib.data()), int32_t(dib.size()));
    ReleaseDC(nullptr, screen);
    return b;
}

class GrafikView : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<TApplication>("pictures", nullptr, nullptr, "", SW_SHOW);
        parent_ = new Parent;
        ASSERT_NE(parent_->zWin::Create(), nullptr);
    }
    // Views that a test leaves open are children of parent_ and go with it, before the application
    // does.
    void TearDown() override {
        delete parent_;
        app_.reset();
    }
    zGrafikView* View(HBITMAP picture, int16_t x) {
        auto* view = new zGrafikView(parent_, picture, x, 5);
        EXPECT_NE(view->zWin::Create(), nullptr);
        ptest::RunUntilIdle();
        return view;
    }
    std::unique_ptr<TApplication> app_;
    Parent* parent_ = nullptr;
};

// Frame: white top row and left column, grey bottom row and right column,
// each without its end pixels; light grey inside.
void ExpectFrame(const ptest::Image& shot, int32_t left, int32_t top) {
    for (int32_t i = 1; i < 99; ++i) {
        ASSERT_EQ(shot.At(left + i, top), 0xFFFFFFu) << "top " << i;
        ASSERT_EQ(shot.At(left, top + i), 0xFFFFFFu) << "left " << i;
        ASSERT_EQ(shot.At(left + i, top + 99), 0x808080u) << "bottom " << i;
        ASSERT_EQ(shot.At(left + 99, top + i), 0x808080u) << "right " << i;
    }
}

TEST_F(GrafikView, PictureIsCroppedToNinetySixAndCentred) {
    struct Case {
        const char* name;
        int32_t w, h;
        int32_t destX, destY, srcX, srcY, shownW, shownH;
    };
    // The inside is 96 x 96 at offset 2. An excess is cut as (size - 96) / 2: 120 gives srcX 12,
    // 101 gives 5 / 2 = 2. A shortfall moves the picture in: 50 wide starts at 2 + 46 / 2 = 25.
    const std::vector<Case> cases = {
        {"120 x 80: middle 96 columns, all rows, centred vertically", 120, 80, 2, 10, 12, 0, 96, 80},
        {"96 x 96 fills the inside", 96, 96, 2, 2, 0, 0, 96, 96},
        {"200 x 150 shows its middle", 200, 150, 2, 2, 52, 27, 96, 96},
        {"50 x 30 is centred", 50, 30, 25, 35, 0, 0, 50, 30},
        {"101 x 97: odd excess rounds down", 101, 97, 2, 2, 2, 0, 96, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zGrafikView* view = View(Picture(c.w, c.h), 5);
        ptest::Image shot = ptest::Screenshot(parent_->HWindow);
        ExpectFrame(shot, 5, 5);
        // Covers 1 to 98, so the ring between frame and inside is checked as light grey too.
        for (int32_t y = 1; y < 99; ++y)
            for (int32_t x = 1; x < 99; ++x) {
                bool inPicture = x >= c.destX && x < c.destX + c.shownW && y >= c.destY && y < c.destY + c.shownH;
                uint32_t want = inPicture ? Gradient(x - c.destX + c.srcX, y - c.destY + c.srcY) : 0xC0C0C0u;
                ASSERT_EQ(shot.At(5 + x, 5 + y), want) << x << "," << y;
            }
        // The cases share x 5, so this view has to be gone before the next is made.
        view->ShutDownWindow();
        ptest::RunUntilIdle();
    }
}

TEST_F(GrafikView, WithoutAPictureOnlyTheFrameShowsAndClicksAreIgnored) {
    zGrafikView* view = View(nullptr, 120);
    EXPECT_FALSE(ptest::IsEnabled(view->HWindow));
    EXPECT_EQ(view->FrameWidth(), 1);
    ptest::Image shot = ptest::Screenshot(parent_->HWindow);
    ExpectFrame(shot, 120, 5);
    for (int32_t y = 1; y < 99; ++y)
        for (int32_t x = 1; x < 99; ++x) ASSERT_EQ(shot.At(120 + x, 5 + y), 0xC0C0C0u) << x << "," << y;
    // A disabled window gets no mouse input, so the click must not reach the parent as a command.
    ptest::ClickWindow(view->HWindow);
    ptest::RunUntilIdle();
    EXPECT_TRUE(parent_->commands.empty());
}

TEST_F(GrafikView, SetPictureShowsTheNewOneAndDeletesTheOld) {
    HBITMAP first = Picture(10, 10);
    zGrafikView* view = View(first, 230);
    HBITMAP second = Picture(96, 96);
    view->SetPicture(second);
    ptest::RunUntilIdle();
    BITMAP bm;
    // GetObject gives 0 for a handle that no longer names an object, so this shows that SetPicture
    // deleted the first bitmap. The test must not delete either bitmap itself.
    EXPECT_EQ(GetObject(first, int16_t(sizeof bm), &bm), 0);
    EXPECT_EQ(view->Picture(), second);
    // The first picture of 10 x 10 would start at 2 + 43 = 45 and leave this pixel light grey.
    EXPECT_EQ(ptest::Screenshot(parent_->HWindow).At(230 + 2, 5 + 2), Gradient(0, 0));
    view->ShutDownWindow();
    ptest::RunUntilIdle();
    EXPECT_EQ(GetObject(second, int16_t(sizeof bm), &bm), 0) << "the picture goes with the view";
}

}  // namespace
