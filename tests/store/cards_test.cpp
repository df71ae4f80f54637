// The card windows driven like a user: the controls of each card type and
// record flags, the font heights at the text-length thresholds, the etched
// separators, and the buttons (child cards, Previous, Main Menu, Exit,
// Product Info and the features not built yet).
#include "store/cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "platform/kernel.h"
#include "platform/owl_app.h"
#include "platform/owl_mdi.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "storage/file.h"
#include "store/catalog.h"
#include "store/features.h"
#include "store/instpath.h"
#include "store/orders.h"
#include "store/qvgrafik.h"
#include "store/qvicnbtn.h"
#include "store/recent.h"
#include "tests/store/catalogue_fixture.h"
#include "tools/catbuild/catbuild.h"

namespace {

// Card indices: the two categories, the ten products, the top card last.
constexpr int16_t kTen = 0, kEmpty = 1, kFirstProduct = 2, kTop = 12;
// Turns the number in a product's id into its card index: p0 is card 2 and p9 is card 11, just
// before the top card at 12.
constexpr int16_t Product(int16_t i) { return int16_t(kFirstProduct + i); }

// These pairs lie on both sides of a length limit. A title of 21 characters gets the large font
// and one of 22 the smaller; for the summary the step is between 43 and 44.
const std::string kTitle21(21, 'T');
const std::string kTitle22(22, 'W');
const std::string kSummary43(43, 's');
const std::string kSummary44(44, 'S');

// p0: title of 21, summary of 43, a demo and product information;
// p1: title of 22, summary of 44, neither; the others plain.
std::string Description() {
    std::string d = "cd-drive D\n";
    d += "top\n  title \"Shelf\"\n  text \"The top.\"\n  children ten empty\n";
    d += "category ten\n  title \"Ten Things\"\n  text \"All ten.\"\n  icon star ff0000\n  children";
    // The order of this list is also the order of the icon buttons on the category card, so button
    // i opens product i.
    for (int i = 0; i < 10; ++i) d += " p" + std::to_string(i);
    d += "\ncategory empty\n  title \"Nothing Here\"\n  text \"None.\"\n  icon ring 00ff00\n";
    for (int i = 0; i < 10; ++i) {
        const std::string id = "p" + std::to_string(i);
        const std::string title = i == 0 ? kTitle21 : i == 1 ? kTitle22 : "Product " + std::to_string(i);
        const std::string summary = i == 0 ? kSummary43 : i == 1 ? kSummary44 : "1.00";
        d += "product " + id + "\n  title \"" + title + "\"\n  text \"About " + id + ".\"\n  publisher \"Maker " +
             id + "\"\n  folder \\TEN\\" + id + "\n  summary \"" + summary + "\"\n  price 1 \"one\" \"1.00\"\n";
        // Only p0 gets a demo and a pitch, so the other products show how the Demo and Product
        // Info buttons look without them.
        if (i == 0) d += "  demo \"A demo.\"\n  pitch \"A pitch.\"\n";
    }
    return d;
}

// Builds the catalogue in SetUp but leaves opening it to each test, so that a test can first
// change a record or remove a product's file.
class CardsTest : public storetest::CatalogueFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SetUpCatalogue(Description()));
        ptest::ClearRecords();
        ptest::UseTestClock(1000);
    }
    void PatchCard(int16_t n, size_t offset, uint8_t value) { CatalogueFixture::PatchCard(n, offset, {value}); }
    // Opens the card, or brings it forward if it is open, and lets its messages run so that the
    // controls exist on return. A previous index of -1 means that the card was not opened from
    // another one.
    zQVCard* Show(int16_t index, int16_t previous = -1) {
        gpCatalogue->ShowCard(index, previous);
        ptest::RunUntilIdle();
        return gpCatalogue->CardWindow(index);
    }
    // The control's rectangle in the card's client coordinates.
    static RECT InCard(HWND card, HWND control) {
        // Both rectangles are taken in screen coordinates, and the card's client origin is then
        // subtracted. The results do not depend on where the frame stands or how thick its borders
        // are.
        const POINT origin = ptest::ClientPointOnScreen(card, 0, 0);
        RECT r = ptest::WindowScreenRect(control);
        OffsetRect(&r, int16_t(-origin.x), int16_t(-origin.y));
        return r;
    }
    // Clicks a button of the card, which comes to the front first.
    void Click(HWND card, int16_t id) {
        HWND button = ptest::FindChild(card, id);
        ASSERT_NE(button, nullptr) << id;
        // Cards open at the same place and in the same size, so they cover each other. The click
        // is made at a place on the screen, and without this a card in front would receive it.
        BringWindowToTop(card);
        ptest::RunUntilIdle();
        ptest::ClickWindow(button);
        ptest::RunUntilIdle();
    }
    HWND ActiveCard() {
        // The message returns the active child's handle in the low word of its result; the high
        // word holds other information and is cut off.
        return MakeHandle<HWND>(LOWORD(uint32_t(SendMessage(frame_->ClientWnd->HWindow, WM_MDIGETACTIVE, 0, 0))));
    }
    std::vector<HWND> CardWindows() { return ptest::FindWindows({"zQVCard", "", -1, nullptr, false}); }
};

// ---------------------------------------------------------------- controls

TEST_F(CardsTest, EachCardTypeHasItsControlsInTheirPlaces) {
    Open();
    HWND top = Show(kTop)->HWindow;
    HWND category = Show(kTen, kTop)->HWindow;
    HWND product = Show(Product(0), kTen)->HWindow;
    RECT client;
    GetClientRect(top, &client);
    // The upper line keeps a margin of 10 pixels on both sides, so its length is the client width
    // less 20.
    const LONG separator = client.right - 20;

    struct Control {
        int16_t id;
        const char* className;
        const char* text;  // null: not checked
        RECT rect;         // in the card's client area
        bool onTop, onCategory, onProduct;
    };
    // The description has two rows because its place depends on the card: on a product it starts
    // at 122 instead of 50, below the publisher and price lines. The title and Order Now texts
    // differ from card to card, so they are null here and checked after the loop.
    const Control controls[] = {
        {kCardFindId, "BUTTON", "Find", {10, 260, 110, 285}, true, true, true},
        {kCardOrderNowId, "BUTTON", nullptr, {10, 196, 110, 236}, true, true, true},
        {kCardMainMenuId, "BUTTON", "Main Menu", {10, 297, 110, 322}, false, true, true},
        {kCardPreviousId, "BUTTON", "Previous", {10, 334, 110, 359}, false, true, true},
        {kCardExitId, "BUTTON", "Exit", {10, 122, 110, 162}, true, false, false},
        {kCardProductInfoId, "BUTTON", "Product Info", {10, 122, 110, 147}, false, false, true},
        {kCardDemoId, "BUTTON", "Demo", {10, 159, 110, 184}, false, false, true},
        {kCardTitleId, "zQVTitle", nullptr, {130, 10, 595, 50}, true, true, true},
        {kCardDescriptionId, "zQVStatic", nullptr, {130, 50, 530, 100}, true, true, false},
        {kCardDescriptionId, "zQVStatic", "About p0.", {130, 122, 530, 422}, false, false, true},
        {kCardPublisherId, "zQVTitle", "Maker p0", {130, 46, 595, 76}, false, false, true},
        {kCardPriceId, "zQVTitle", kSummary43.c_str(), {130, 72, 595, 102}, false, false, true},
        {0, "BUTTON", "", {5, 5, 105, 105}, true, true, true},
    };
    struct Card {
        HWND hwnd;
        const char* name;
    };
    for (const Card& card : {Card{top, "top"}, Card{category, "category"}, Card{product, "product"}}) {
        for (const Control& c : controls) {
            SCOPED_TRACE(std::string(card.name) + " " + std::to_string(c.id) + " " + c.className);
            const bool expected = card.hwnd == top ? c.onTop : card.hwnd == category ? c.onCategory : c.onProduct;
            HWND h = ptest::FindChild(card.hwnd, c.id);
            if (!expected) {
                // The description is on every card, placed by the card's type.
                if (c.id != kCardDescriptionId) {
                    // A row that does not apply to this card means that the control is absent. The
                    // description is the exception: the same id is found on the card, but at the
                    // place given by its other row.
                    EXPECT_EQ(h, nullptr);
                }
                continue;
            }
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(ptest::WindowClass(h), c.className);
            if (c.text != nullptr) {
                EXPECT_EQ(ptest::WindowText(h), c.text);
            }
            const RECT r = InCard(card.hwnd, h);
            EXPECT_EQ(r.left, c.rect.left);
            EXPECT_EQ(r.top, c.rect.top);
            EXPECT_EQ(r.right, c.rect.right);
            EXPECT_EQ(r.bottom, c.rect.bottom);
        }
        // The etched lines: the upper one spans the card.
        std::vector<RECT> lines;
        // The etched lines have the same window class as the push buttons, so all children of that
        // class are collected and the lines are picked out by their rectangles.
        for (HWND h : ptest::FindWindows({"BUTTON", "", -1, card.hwnd, false})) lines.push_back(InCard(card.hwnd, h));
        int found = 0;
        for (const RECT& r : lines) {
            // Each line sets its own bit, 1 for the upper and 2 for the lower, so 3 means that
            // both were found, in whatever order the windows are listed. Both are 2 pixels high.
            if (r.left == 10 && r.top == 110 && r.right == 10 + separator && r.bottom == 112) found |= 1;
            if (r.left == 10 && r.top == 248 && r.right == 110 && r.bottom == 250) found |= 2;
        }
        EXPECT_EQ(found, 3) << card.name;
    }
    EXPECT_EQ(ptest::WindowText(ptest::FindChild(top, kCardTitleId)), "Shelf");
    EXPECT_EQ(ptest::WindowText(ptest::FindChild(top, kCardDescriptionId)), "The top.");
    EXPECT_EQ(ptest::WindowText(ptest::FindChild(category, kCardTitleId)), "Ten Things");
    EXPECT_EQ(ptest::WindowText(ptest::FindChild(product, kCardTitleId)), kTitle21);
    // The same control is labelled by card type: a category offers "Order Now", a product
    // "Purchase".
    EXPECT_EQ(ptest::WindowText(ptest::FindChild(category, kCardOrderNowId)), "Order Now");
    EXPECT_EQ(ptest::WindowText(ptest::FindChild(product, kCardOrderNowId)), "Purchase");
}

TEST_F(CardsTest, CardWindowsAreFixedSizeChildrenOfTheFrame) {
    Open();
    HWND card = Show(kTen)->HWindow;
    const DWORD style = DWORD(GetWindowLong(card, GWL_STYLE));
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);
    EXPECT_EQ(style & WS_THICKFRAME, 0u);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
    EXPECT_NE(style & WS_SYSMENU, 0u);
    const RECT r = ptest::WindowScreenRect(card);
    // A card's position is measured from the client area of the MDI client window, its parent, not
    // from the frame. A new card opens in the top left corner of that area.
    const POINT origin = ptest::ClientPointOnScreen(frame_->ClientWnd->HWindow, 0, 0);
    EXPECT_EQ(r.left - origin.x, 0);
    EXPECT_EQ(r.top - origin.y, 0);
    EXPECT_EQ(r.right - r.left, kCardWidth);
    EXPECT_EQ(r.bottom - r.top, kCardHeight);
    for (int16_t id : {kCardTitleId, kCardDescriptionId})
        EXPECT_NE(GetWindowLong(ptest::FindChild(card, id), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0) << id;
}

TEST_F(CardsTest, IconButtonsOpenTheChildrenInTwoColumnsOfFive) {
    Open();
    auto* ten = dynamic_cast<zCategoryCard*>(Show(kTen));
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->IconCount(), 10);
    for (int16_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // A child's button id is the first child id plus its place in the list, which is also how
        // the click further down chooses product 7.
        HWND h = ptest::FindChild(ten->HWindow, kCardChildFirstId + i);
        ASSERT_NE(h, nullptr);
        const RECT r = InCard(ten->HWindow, h);
        // The first five buttons fill the left column from top to bottom, the rest the right one.
        // Button 7 stands at left 360 and top 120 + 50 * 2 = 220.
        EXPECT_EQ(r.left, i < 5 ? 130 : 360);
        EXPECT_EQ(r.top, 120 + 50 * (i % 5));
        EXPECT_EQ(r.right - r.left, 38);
        EXPECT_EQ(r.bottom - r.top, 38);
        const std::string label = i == 0 ? kTitle21 : i == 1 ? kTitle22 : "Product " + std::to_string(i);
        // Only the first 17 characters are compared, which matters for the titles of 21 and 22. A
        // short label such as "Product 3" is compared whole.
        EXPECT_EQ(ptest::WindowText(h).substr(0, 17), label.substr(0, 17)) << "the child's name is its label";
        EXPECT_NE(ten->IconButton(i)->Icon(), nullptr);
    }
    auto* empty = dynamic_cast<zCategoryCard*>(Show(kEmpty));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->IconCount(), 0);
    // A category without children is a valid card: it opens, but has no button even at the first
    // child id.
    EXPECT_EQ(ptest::FindChild(empty->HWindow, kCardChildFirstId), nullptr);

    // A click opens the child from this card, which stays open.
    Click(ten->HWindow, kCardChildFirstId + 7);
    zQVCard* child = gpCatalogue->CardWindow(Product(7));
    ASSERT_NE(child, nullptr);
    // The child remembers the card whose button opened it; its own Previous button leads back
    // there.
    EXPECT_EQ(child->PreviousIndex(), kTen);
    EXPECT_EQ(ActiveCard(), child->HWindow);
    EXPECT_EQ(gpCatalogue->CardWindow(kTen), ten);
    EXPECT_EQ(ptest::WindowText(child->HWindow), "Product 7");
}

TEST_F(CardsTest, FontHeightsFollowTheTextLengths) {
    Open();
    struct Case {
        int16_t product;
        int16_t titleHeight;
        int16_t priceHeight;
    };
    // Product 0 has the longest texts that still get the large fonts, 21 and 43 characters.
    // Product 1 has one character more in each, which lowers the title from 36 to 27 and the price
    // from 24 to 20.
    for (const Case& c : {Case{0, 36, 24}, Case{1, 27, 20}}) {
        SCOPED_TRACE(c.product);
        auto* card = dynamic_cast<zProductCard*>(Show(Product(c.product)));
        ASSERT_NE(card, nullptr);
        struct Font {
            zWin* control;
            int16_t height;
        };
        // The publisher line and the description keep their heights in both cases, although the
        // title and price beside them change.
        for (const Font& f : {Font{card->TitleControl(), c.titleHeight}, Font{card->PriceTitle(), c.priceHeight},
                              Font{card->PublisherTitle(), 24}, Font{card->Description(), 14}}) {
            EXPECT_EQ(f.control->FontFace(), 3);
            EXPECT_EQ(f.control->FontSize(), f.height);
            EXPECT_EQ(f.control->FontStyle(), 32);
            // The font object itself is read back as well, so the test covers the font that was
            // really created and not only the numbers the control reports. A weight of 700 is
            // bold.
            LOGFONT lf{};
            ASSERT_NE(GetObject(f.control->Font().Handle(), int16_t(sizeof lf), &lf), 0);
            EXPECT_EQ(lf.lfHeight, f.height);
            EXPECT_EQ(lf.lfWeight, 700);
        }
    }
    zQVCard* top = Show(kTop);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->TitleControl()->FontSize(), 36) << "the top card's title is its name, not \"Top/Main\"";
}

TEST_F(CardsTest, ProductButtonsFollowTheRecordAndTheProductFolder) {
    // Changed in the record before the catalogue is opened. With this value the Demo button is
    // shown but cannot be pressed, a state that the description written above does not produce.
    PatchCard(Product(2), 80, 2);  // has-demonstration 2
    // The purchase button depends on this file in the product's folder: with it gone the button is
    // hidden on p3, while its siblings keep theirs.
    ASSERT_EQ(std::remove(Host("D:\\TEN\\P3\\applic.enc").c_str()), 0);
    Open();
    struct Case {
        int16_t product;
        bool demoShown, demoEnabled, infoEnabled, purchaseShown;
    };
    // The buttons show a missing feature in different ways. Demo disappears when the record has
    // none, Product Info stays visible but disabled, and Purchase is hidden without being
    // disabled.
    const Case cases[] = {
        {0, true, true, true, true},
        {1, false, false, false, true},
        {2, true, false, false, true},
        {3, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        zQVCard* card = Show(Product(c.product));
        ASSERT_NE(card, nullptr);
        HWND demo = ptest::FindChild(card->HWindow, kCardDemoId);
        HWND info = ptest::FindChild(card->HWindow, kCardProductInfoId);
        HWND purchase = ptest::FindChild(card->HWindow, kCardOrderNowId);
        EXPECT_EQ(ptest::IsVisible(demo), c.demoShown);
        EXPECT_EQ(ptest::IsEnabled(demo), c.demoEnabled);
        EXPECT_TRUE(ptest::IsVisible(info));
        EXPECT_EQ(ptest::IsEnabled(info), c.infoEnabled);
        EXPECT_EQ(ptest::IsVisible(purchase), c.purchaseShown);
        EXPECT_TRUE(ptest::IsEnabled(purchase));
    }
}

TEST_F(CardsTest, ThePictureViewShowsTheCardsPictureAndTakesNoClicks) {
    Open();
    // One card of each type, as all three must fill the picture view in the same way.
    for (int16_t index : {kTop, kTen, Product(4)}) {
        SCOPED_TRACE(index);
        zQVCard* card = Show(index);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->PictureBitmap(), nullptr);
        // The view shows the card's own bitmap and not a copy: both hold the same handle.
        EXPECT_EQ(card->PictureView()->Picture(), card->PictureBitmap());
        BITMAP bm{};
        ASSERT_NE(GetObject(card->PictureBitmap(), int16_t(sizeof bm), &bm), 0);
        EXPECT_EQ(bm.bmWidth, 96);
        EXPECT_EQ(bm.bmHeight, 96);
        HWND view = ptest::FindChild(card->HWindow, 0);
        // A disabled window gets no mouse input, which is how the picture is kept from taking
        // clicks.
        EXPECT_FALSE(ptest::IsEnabled(view));
        EXPECT_TRUE(ptest::IsVisible(view));
    }
}

TEST_F(CardsTest, SeparatorsAreEtchedLines) {
    Open();
    HWND card = Show(kTen)->HWindow;
    const ptest::Image shot = ptest::Screenshot(card);
    const RECT window = ptest::WindowScreenRect(card);
    const POINT client = ptest::ClientPointOnScreen(card, 0, 0);
    // The screenshot covers the whole window with caption and borders, while the lines are given
    // in client coordinates. dx and dy are the distance between the two origins and are added to
    // every point.
    const int32_t dx = client.x - window.left;
    const int32_t dy = client.y - window.top;
    for (int32_t y : {110, 248}) {
        SCOPED_TRACE(y);
        // The first, a middle and the last pixel column of the lower line, which runs from 10 up
        // to but not including 110. The upper line is longer and covers the same columns.
        for (int32_t x : {10, 60, 109}) {
            // The etched look comes from two rows, dark gray above white. The row after them must
            // already be background, which limits the line to 2 pixels.
            EXPECT_EQ(shot.At(dx + x, dy + y), 0x808080u) << x;
            EXPECT_EQ(shot.At(dx + x, dy + y + 1), 0xFFFFFFu) << x;
        }
        EXPECT_EQ(shot.At(dx + 60, dy + y + 2), 0xC0C0C0u) << "the card's gray below";
    }
}

// ---------------------------------------------------------------- buttons

TEST_F(CardsTest, PreviousShowsThePreviousCardAndClosesItsOwn) {
    Open();
    Show(kTen);
    zQVCard* product = Show(Product(5), kTen);
    ASSERT_NE(product, nullptr);
    HWND productWindow = product->HWindow;
    // With another card in front of Ten, Previous has to raise Ten itself. Otherwise Ten could
    // become active merely by being next in line when the product closes.
    Show(kEmpty);  // in front of Ten
    ASSERT_NE(ActiveCard(), gpCatalogue->CardWindow(kTen)->HWindow);
    // Brings the open product forward again. The -1 does not replace the previous card it was
    // opened with, as the click below still leads to Ten.
    gpCatalogue->ShowCard(Product(5), -1);
    ptest::RunUntilIdle();
    Click(productWindow, kCardPreviousId);
    // The window's handle was kept from before, because the card object is gone after the click
    // and must not be used any more.
    EXPECT_FALSE(IsWindow(productWindow));
    EXPECT_EQ(gpCatalogue->CardWindow(Product(5)), nullptr) << "deleted after its handler";
    EXPECT_EQ(ActiveCard(), gpCatalogue->CardWindow(kTen)->HWindow);

    // Opened with no previous card: Previous only closes it.
    HWND lone = Show(Product(6))->HWindow;
    // Counted before the click, so that the check afterwards shows that exactly one card closed
    // and no other was opened in its place.
    const size_t before = CardWindows().size();
    Click(lone, kCardPreviousId);
    EXPECT_FALSE(IsWindow(lone));
    EXPECT_EQ(gpCatalogue->CardWindow(Product(6)), nullptr);
    EXPECT_EQ(CardWindows().size(), before - 1);
}

TEST_F(CardsTest, MainMenuRaisesTheTopCardAndBringsItBackAfterAClose) {
    Open();
    zQVCard* top = Show(kTop);
    ASSERT_NE(top, nullptr);
    // Ten is named as the previous card but is not open. Main Menu does not depend on it and goes
    // to the top card all the same.
    HWND product = Show(Product(2), kTen)->HWindow;
    Click(product, kCardMainMenuId);
    EXPECT_EQ(ActiveCard(), top->HWindow);

    // Closing the top card removes it from the catalogue's windows, so the second click has to
    // create a new one. The old pointer in top is not valid from here on.
    SendMessage(top->HWindow, WM_CLOSE, 0, 0);
    ptest::RunUntilIdle();
    ASSERT_EQ(gpCatalogue->CardWindow(kTop), nullptr);
    Click(product, kCardMainMenuId);
    zQVCard* again = gpCatalogue->CardWindow(kTop);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ActiveCard(), again->HWindow);
    // The window's caption is "Top/Main", while the title control inside the card shows the name
    // from the catalogue, "Shelf".
    EXPECT_EQ(ptest::WindowText(again->HWindow), "Top/Main");
}

TEST_F(CardsTest, ExitOnTheTopCardClosesTheMainWindow) {
    Open();
    HWND top = Show(kTop)->HWindow;
    // A second card is open, so the test can show that Exit closes all cards and not just the one
    // that was clicked.
    Show(kTen, kTop);
    // The handle is fetched before the click, since the frame must not be asked for it once it has
    // been closed.
    HWND frame = frame_->HWindow;
    Click(top, kCardExitId);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(app_->MainWindow, nullptr);
    EXPECT_TRUE(CardWindows().empty());
    EXPECT_EQ(gpCatalogue->CardWindow(kTop), nullptr);
    EXPECT_EQ(gpCatalogue->CardWindow(kTen), nullptr);
    EXPECT_EQ(gpCatalogue->TopCard(), nullptr);
    MSG msg;
    // The quit message is also removed here, so that it does not stay in the queue for the next
    // test.
    EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program ends";
}

TEST_F(CardsTest, ProductInfoOpensThePitchOfTheProductFolder) {
    Open();
    HWND card = Show(Product(0))->HWindow;
    // Forgets the help calls made so far, so that the first one recorded is the answer to the
    // click.
    ptest::ClearRecords();
    Click(card, kCardProductInfoId);
    ASSERT_FALSE(ptest::HelpCalls().empty());
    // The path is put together from the drive in the catalogue's first line, the product's folder
    // and the name of the pitch file.
    EXPECT_EQ(ptest::HelpCalls()[0].file, "D:\\TEN\\p0\\pitch.hlp");
    EXPECT_EQ(ptest::HelpCalls()[0].command, HELP_FORCEFILE);
    EXPECT_EQ(ptest::HelpCalls()[0].data, 0u);
}

// Order Now and Demo lead into the order and the demonstration: with nothing
// ordered the store alert says so; the demonstration asks for its directory.
TEST_F(CardsTest, OrderNowAndDemoLeadIntoTheirDialogs) {
    Open();
    MakeOrder();
    HWND category = Show(kTen)->HWindow;
    HWND product = Show(Product(0))->HWindow;
    struct Case {
        HWND card;
        int16_t id;
        const char* shown;  // a text of the dialog that opens
    };
    for (const Case& c : {Case{category, kCardOrderNowId, "No products are selected for purchase. Please select a product."},
                          Case{product, kCardDemoId, "Drive and Directory Listboxes"}}) {
        SCOPED_TRACE(c.id);
        std::vector<std::string> texts;
        // The dialog runs its own message loop inside the click, so its texts must be gathered
        // from this callback. It takes the text of the dialog and of its direct children, then
        // cancels, which lets Click() return.
        ptest::OnModalIdle([&](HWND modal) {
            texts.push_back(ptest::WindowText(modal));
            for (HWND w = GetWindow(modal, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
                texts.push_back(ptest::WindowText(w));
            PostMessage(modal, WM_COMMAND, WPARAM(IDCANCEL), 0);
            return true;
        });
        Click(c.card, c.id);
        // The callback refers to the local list of texts, so it is removed before that list goes
        // out of scope.
        ptest::ClearModalIdle();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.shown), texts.end());
        // Both messages must come in a dialog, where the callback reads them, and not through the
        // alert handler that fills this list.
        EXPECT_TRUE(alerts.empty());
    }
    // After both dialogs are cancelled the two cards are still open and no other has been added.
    EXPECT_EQ(CardWindows().size(), 2u);
}

}  // namespace
