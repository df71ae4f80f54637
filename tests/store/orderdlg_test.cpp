// The Quantity and Purchase dialogs driven as a user would: price lines as
// radio buttons and what the choice writes into the order; the order listed
// with its total, lines removed, and the total's text by "iCurrDigits".
#include "store/orderdlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/osguiext.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "platform/testing_controls.h"
#include "platform/user.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/main_window.h"

namespace {

// Types 0, 1, -1, -1004, -1006 and -1007 have wordings of their own. Other positive types read as
// a number of copies, and other negative ones as that number without manuals. For -32768 the count
// must come out as 32768, which does not fit in int16_t.
TEST(QuantityLineText, TextByLineType) {
    const struct {
        int16_t type;
        const char* text;
    } cases[] = {
        {0, " Other - contact Arbolet for details."},
        {1, " 1 - copy,   total price: 12.50"},
        {-1, " 1 - copy (no manuals),   total price: 12.50"},
        {-1004, " upgrade,   total price: 12.50"},
        {-1006, " competitive upgrade,   total price: 12.50"},
        {-1007, " hardware  bundle,   total price: 12.50"},
        {5, " 5 - copies, total price: 12.50"},
        {-3, " 3 - copies (no manuals), total price: 12.50"},
        {-1005, " 1005 - copies (no manuals), total price: 12.50"},
        {-32768, " 32768 - copies (no manuals), total price: 12.50"},
    };
    for (const auto& c : cases) {
        PriceLine line;
        line.mType = c.type;
        std::strcpy(line.mPrice, "12.50");
        EXPECT_STREQ(QuantityLineText(line).CStr(), c.text) << c.type;
    }
    PriceLine full;
    full.mType = 1;
    // Thirteen characters and the closing NUL, so the text must come through uncut at the field's
    // limit.
    std::strcpy(full.mPrice, "12345678.9012");  // all 14 bytes of the field
    EXPECT_STREQ(QuantityLineText(full).CStr(), " 1 - copy,   total price: 12345678.9012");
}

class OrderDialogTest : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        ::mkdir((c_ + "/WINDOWS").c_str(), 0777);
        app_ = std::make_unique<TApplication>("orderdlg", GetProgramInstance(), nullptr, "", SW_SHOWNORMAL);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can count on a
        // main window.
        ASSERT_NE(testsupport::MakeMainWindow(*app_, 900, 700), nullptr);
        ptest::RunUntilIdle();
    }
    // The idle handler goes first: if its dialog did not open, it would still hold references to
    // the finished test's locals. The application is destroyed before the base fixture takes its
    // part down.
    void TearDown() override {
        ptest::ClearModalIdle();
        app_.reset();
        DriveFixture::TearDown();
    }
    // The next modal window goes to act.
    static void Then(std::function<void(HWND)> act) {
        ptest::OnModalIdle([act](HWND modal) {
            act(modal);
            return true;
        });
    }
    // The assertion leaves just this function, so a handler goes on after a missing button.
    // Running until idle lets the click take effect before the caller looks at the window again.
    static void Press(HWND modal, int16_t id) {
        HWND button = ptest::FindChild(modal, id);
        ASSERT_NE(button, nullptr) << id;
        ptest::ClickWindow(button);
        ptest::RunUntilIdle();
    }
    static PriceRecord Record(const char* name, std::vector<std::pair<int16_t, const char*>> lines) {
        PriceRecord r;
        std::strcpy(r.mName, name);
        r.mLineCount = int16_t(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            r.maLines[i].mType = lines[i].first;
            std::snprintf(r.maLines[i].mShortText, sizeof r.maLines[i].mShortText, "line %d", int(i));
            std::strcpy(r.maLines[i].mPrice, lines[i].second);
        }
        return r;
    }
    // Button ids run on from kQuantityFirstLineId, so element i of the result belongs to price
    // line i.
    static std::vector<bool> Checks(HWND modal, int16_t count) {
        std::vector<bool> out;
        for (int16_t i = 0; i < count; ++i) out.push_back(ptest::IsChecked(ptest::FindChild(modal, kQuantityFirstLineId + i)));
        return out;
    }

    std::unique_ptr<TApplication> app_;
};

// ---------------------------------------------------------------- Quantity

TEST_F(OrderDialogTest, QuantityShowsOneButtonPerPriceLineAndStoresTheChoice) {
    const PriceRecord record = Record("Chess Master", {{1, "9.99"}, {-3, "24.00"}, {-1006, "5.00"}});
    zOrder order;
    // The line must be in the order before the dialog runs, because the choice is written into the
    // last line. Its name differs from the record's so that the replacement can be seen, while
    // folder 4 has to survive.
    order.AddLineItem("Chess", 4);
    std::vector<std::string> texts;
    std::vector<std::vector<bool>> checks;
    std::string product, caption;
    int16_t fontSize = 0;
    Then([&](HWND modal) {
        caption = ptest::WindowText(modal);
        HWND name = ptest::FindChild(modal, kQuantityProductId);
        product = ptest::WindowText(name);
        // If the control is not a zBoldStatic the size stays 0 and the expectation of 30 fails.
        if (auto* win = dynamic_cast<zBoldStatic*>(GetObjectPtr(name))) fontSize = win->FontSize();
        // Asks for one id more than the record has lines, so a surplus button would show up as a
        // fourth text.
        for (int16_t i = 0; i < 4; ++i)
            if (HWND b = ptest::FindChild(modal, kQuantityFirstLineId + i)) texts.push_back(ptest::WindowText(b));
        checks.push_back(Checks(modal, 3));
        Press(modal, kQuantityFirstLineId + 2);
        checks.push_back(Checks(modal, 3));
        Press(modal, kQuantityFirstLineId + 1);
        checks.push_back(Checks(modal, 3));
        Press(modal, IDOK);
    });
    // False although the line was accepted: true is kept for Purchase Now, as the cases of the
    // next test show.
    EXPECT_FALSE(RunQuantity(record, order));
    EXPECT_EQ(caption, "Quantity");
    EXPECT_EQ(product, "Chess Master");
    EXPECT_EQ(fontSize, 30);
    EXPECT_EQ(texts, (std::vector<std::string>{" 1 - copy,   total price: 9.99",
                                               " 3 - copies (no manuals), total price: 24.00",
                                               " competitive upgrade,   total price: 5.00"}));
    // The first button is checked at the start, and each press moves the single mark: to the
    // third, then to the second.
    EXPECT_EQ(checks, (std::vector<std::vector<bool>>{{true, false, false}, {false, false, true}, {false, true, false}}));
    ASSERT_EQ(order.NumLineItems(), 1);
    const LineItem& line = order.Line(0);
    EXPECT_STREQ(line.mName, "Chess Master") << "the record's name replaces the card's";
    EXPECT_EQ(line.mFolder, 4);
    EXPECT_EQ(line.mPriceIndex, 1);
    // The second button gives index 1, and its type -3 is stored as 3 copies: the sign marks the
    // missing manuals and does not reach the count.
    EXPECT_EQ(line.mPrice.mCopies, 3);
    EXPECT_STREQ(line.mPrice.ShortText().CStr(), "line 1");
    EXPECT_STREQ(line.mPrice.PriceText().CStr(), "24.00");
}

// Cancel and Escape take back the line that was added before the dialog opened, so the order
// shrinks from two lines to one. The earlier line has to stay in all five cases.
TEST_F(OrderDialogTest, QuantityKeepsTheLineOnlyForItsOwnEnds) {
    const PriceRecord record = Record("Chess", {{-1005, "30.00"}});
    struct Case {
        const char* what;
        std::function<void(HWND)> end;
        bool purchaseNow;
        int16_t lines;
    };
    // The two key cases ignore the window they are given and send the key as typed input, so they
    // also test that Enter means Add to Order and Escape means Cancel.
    const Case cases[] = {
        {"Add to Order", [](HWND m) { Press(m, IDOK); }, false, 2},
        {"Enter", [](HWND) { ptest::PressKey(VK_RETURN); }, false, 2},
        {"Purchase Now", [](HWND m) { Press(m, kQuantityPurchaseNowId); }, true, 2},
        {"Cancel", [](HWND m) { Press(m, IDCANCEL); }, false, 1},
        {"Escape", [](HWND) { ptest::PressKey(VK_ESCAPE); }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zOrder order;
        order.AddLineItem("Earlier", 1);
        // SetLastPriceLine writes to the last line, so this has to come before "Chess" is added.
        order.SetLastPriceLine(PricePartOf(record.maLines[0]), 0);
        order.AddLineItem("Chess", 2);
        Then(c.end);
        EXPECT_EQ(RunQuantity(record, order), c.purchaseNow);
        // Fatal on purpose, since Line(1) below must exist when two lines are expected.
        ASSERT_EQ(order.NumLineItems(), c.lines);
        EXPECT_STREQ(order.LineName(0), "Earlier");
        if (c.lines == 2) {
            EXPECT_EQ(order.Line(1).mPrice.mCopies, 1) << "type -1005 is one copy";
            EXPECT_STREQ(order.Line(1).mPrice.PriceText().CStr(), "30.00");
        }
    }
}

TEST_F(OrderDialogTest, QuantityMakesAtMostTenButtons) {
    // The count in the record is not trusted as it stands: 12 and 32767 are cut to 10 buttons, and
    // -3 counts as none.
    const struct {
        int16_t count;
        int16_t buttons;
    } cases[] = {{0, 0}, {10, 10}, {12, 10}, {32767, 10}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        PriceRecord record = Record("Many", {});
        // The slots are filled whatever the count says, with type i + 1, so the stored copies tell
        // which slot was taken. With a count of 12 the last button is index 9 and gives 10 copies.
        for (int16_t i = 0; i < PriceRecord::kMaxLines; ++i) {
            record.maLines[i].mType = int16_t(i + 1);
            std::snprintf(record.maLines[i].mPrice, sizeof record.maLines[i].mPrice, "%d.00", i + 1);
        }
        record.mLineCount = c.count;
        EXPECT_EQ(UsablePriceLines(record), c.buttons);
        zOrder order;
        order.AddLineItem("Many", 0);
        int16_t found = 0;
        // Starts as true so that the test fails if the handler does not run.
        bool eleventh = true;
        Then([&](HWND modal) {
            for (int16_t i = 0; i < 10; ++i) found = int16_t(found + (ptest::FindChild(modal, kQuantityFirstLineId + i) != nullptr));
            eleventh = ptest::FindChild(modal, kQuantityFirstLineId + 10) != nullptr;
            // Chooses the last button, to reach the upper limit. Without buttons there is nothing
            // to press, and the id worked out here would lie before the first line's.
            if (c.buttons > 0) Press(modal, int16_t(kQuantityFirstLineId + c.buttons - 1));
            Press(modal, IDOK);
        });
        RunQuantity(record, order);
        EXPECT_EQ(found, c.buttons);
        EXPECT_FALSE(eleventh);
        ASSERT_EQ(order.NumLineItems(), 1);
        // Without lines the first slot of the record is stored as it is.
        const int16_t chosen = c.buttons > 0 ? int16_t(c.buttons - 1) : 0;
        EXPECT_EQ(order.LinePriceIndex(0), chosen);
        EXPECT_EQ(order.Line(0).mPrice.mCopies, chosen + 1);
    }
}

// ---------------------------------------------------------------- Purchase

// A full order: line i has i + 1 copies and costs (i + 1) x 10.50.
void FillOrder(zOrder& order) {
    for (int16_t i = 0; i < zOrder::kMaxLines; ++i) {
        const std::string name = "Product " + std::to_string(i);
        order.AddLineItem(name.c_str(), i);
        PricePart part;
        part.mCopies = int16_t(i + 1);
        std::snprintf(part.mPrice, sizeof part.mPrice, "%d.%02d", (i + 1) * 1050 / 100, (i + 1) * 1050 % 100);
        order.SetLastPriceLine(part, 0);
    }
}

// The price is set to the right in 13 places: "10.50" gets 8 blanks before it. A price longer than
// 13 would make the unsigned subtraction wrap round.
std::string ListLine(int16_t copies, const std::string& name, const std::string& price) {
    return std::to_string(copies) + "\t" + name + "\t" + std::string(13 - price.size(), ' ') + price;
}

TEST_F(OrderDialogTest, PurchaseListsTheOrderAndRemovesLinesWithTheTotal) {
    zOrder order;
    FillOrder(order);
    // What the dialog shows at one moment. The handler gathers these while the dialog is open, and
    // they are compared after it has closed.
    struct Step {
        std::vector<std::string> items;
        std::string total;
        bool purchaseEnabled;
    };
    std::vector<Step> steps;
    std::string caption;
    auto look = [&](HWND modal) {
        steps.push_back({ptest::ListItems(ptest::FindChild(modal, kPurchaseListId)),
                         ptest::WindowText(ptest::FindChild(modal, kPurchaseTotalId)),
                         ptest::IsEnabled(ptest::FindChild(modal, IDOK))});
    };
    // LB_SETCURSEL sends the dialog no selection message, so nothing changes until Remove is
    // pressed. The index counts within the list as it is now, not as it was at first.
    auto removeLine = [&](HWND modal, int16_t index) {
        SendMessage(ptest::FindChild(modal, kPurchaseListId), LB_SETCURSEL, WPARAM(index), 0);
        Press(modal, kPurchaseRemoveId);
        look(modal);
    };
    Then([&](HWND modal) {
        caption = ptest::WindowText(modal);
        look(modal);
        Press(modal, kPurchaseRemoveId);  // nothing selected: nothing removed
        look(modal);
        removeLine(modal, 0);
        removeLine(modal, 8);  // the last
        // By now products 0 and 9 are gone, so index 3 is product 4. Seven lines are left for the
        // loop and the last removal.
        removeLine(modal, 3);
        while (ptest::ListItems(ptest::FindChild(modal, kPurchaseListId)).size() > 1) removeLine(modal, 0);
        removeLine(modal, 0);
        Press(modal, IDCANCEL);
    });
    EXPECT_FALSE(RunPurchase(order));
    EXPECT_EQ(caption, "Purchase");
    // The steps are read from both ends below, so a handler that broke off early must stop the
    // test here.
    ASSERT_GE(steps.size(), 3u);

    // A shadow of the list, changed like the order.
    std::vector<int16_t> shadow{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Works out from the shadow what the dialog should show. It reads the shadow by reference, so
    // it must be called after the removal for that step.
    auto expected = [&] {
        std::vector<std::string> items;
        int32_t pence = 0;
        for (int16_t i : shadow) {
            const int32_t p = (i + 1) * 1050;
            items.push_back(ListLine(int16_t(i + 1), "Product " + std::to_string(i),
                                     std::to_string(p / 100) + "." + (p % 100 < 10 ? "0" : "") + std::to_string(p % 100)));
            pence += p;
        }
        // Two digits at least are needed before the point goes in: 0 becomes "00" and then ".00",
        // while 57750 becomes "577.50".
        std::string total = std::to_string(pence);
        while (total.size() < 2) total.insert(0, "0");
        total.insert(total.size() - 2, ".");
        return Step{items, total, !shadow.empty()};
    };
    // Entry s - 1 is what led to step s. The -1 stands for the press with nothing selected, and
    // the rest is filled with 0 because the later removals took the top line.
    std::vector<int16_t> removals{-1, 0, 8, 3};
    while (removals.size() + 1 < steps.size()) removals.push_back(0);
    for (size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(s);
        if (s > 0 && removals[s - 1] >= 0) shadow.erase(shadow.begin() + removals[s - 1]);
        const Step want = expected();
        EXPECT_EQ(steps[s].items, want.items);
        EXPECT_EQ(steps[s].total, want.total);
        EXPECT_EQ(steps[s].purchaseEnabled, want.purchaseEnabled);
    }
    // The copies add up to 1 + 2 + ... + 10 = 55, and 55 x 10.50 is 577.50.
    EXPECT_EQ(steps.front().total, "577.50");
    EXPECT_EQ(steps.back().total, ".00");
    EXPECT_TRUE(steps.back().items.empty());
    // The dialog ended with Cancel, yet the order is empty: removals act on the order at once and
    // Cancel does not bring them back.
    EXPECT_EQ(order.NumLineItems(), 0) << "the removals reached the order";
}

TEST_F(OrderDialogTest, PurchaseEndsTrueOnlyForPurchase) {
    // Both ends leave the line in the order, so only the return value tells a purchase from a
    // cancel.
    for (int16_t button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        zOrder order;
        order.AddLineItem("One", 0);
        Then([&](HWND modal) { Press(modal, button); });
        EXPECT_EQ(RunPurchase(order), button == IDOK);
        EXPECT_EQ(order.NumLineItems(), 1);
    }
}

TEST_F(OrderDialogTest, PurchaseListLinesCutLongNamesAndPadPrices) {
    const std::string name29(29, 'n');
    const std::string name30 = "abcdefghijklmnopqrstuvwxyz0123";
    const std::string name33(33, 'x');
    // A name of 29 characters stays whole. From 30 on, the first 26 are kept and three dots added,
    // which makes 29 again. The price is padded to 13 places, so an empty one gives 13 blanks and
    // a full one of 12 gives one.
    const struct {
        std::string name;
        int16_t copies;
        const char* price;  // 12 bytes at most; a price filling its field has no NUL
        std::string line;
    } cases[] = {
        {name29, 1, "9.99", "1\t" + name29 + "\t         9.99"},
        {name30, 3, "24.00", "3\tabcdefghijklmnopqrstuvwxyz...\t        24.00"},
        {name33, 0, "call", "0\t" + std::string(26, 'x') + "...\t         call"},
        {"", 12, "123456789012", "12\t\t 123456789012"},
        {"Free", 1, "", "1\tFree\t             "},
    };
    for (const auto& c : cases) {
        zOrder order;
        order.AddLineItem(c.name.c_str(), 0);
        PricePart part;
        part.mCopies = c.copies;
        // Copied without a NUL so that the longest price can fill the field. Shorter prices depend
        // on the rest of a new PricePart being zero.
        std::memcpy(part.mPrice, c.price, std::strlen(c.price));
        order.SetLastPriceLine(part, 0);
        EXPECT_EQ(PurchaseListLine(order.Line(0)).CStr(), c.line) << c.name;
    }
}

TEST_F(OrderDialogTest, TotalTextFollowsCurrencyDigits) {
    // Only "0" drops the pence, and it cuts rather than rounds: 99 becomes "0". With "1" the text
    // still has two decimals, the same as with "2" or no key. The last case is the largest
    // int64_t.
    const struct {
        const char* digits;  // null: no such key
        int64_t pence;
        const char* text;
    } cases[] = {
        {nullptr, 0, ".00"},    {nullptr, 5, ".05"},    {nullptr, 50, ".50"},   {nullptr, 123450, "1234.50"},
        {"1", 0, ".00"},        {"1", 5, ".05"},        {"1", 123450, "1234.50"}, {"2", 123450, "1234.50"},
        {"0", 0, "0"},          {"0", 5, "0"},          {"0", 99, "0"},         {"0", 123450, "1234"},
        {nullptr, 9223372036854775807, "92233720368547758.07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.digits ? c.digits : "missing") + " " + std::to_string(c.pence));
        // A null value deletes the key, so nothing is left over from the case before. The odd
        // default of 77 in the next line proves that the key is really gone.
        WriteProfileString("intl", "iCurrDigits", c.digits);
        EXPECT_EQ(GetProfileInt("intl", "iCurrDigits", 77), c.digits ? UINT(std::atoi(c.digits)) : 77u);
        EXPECT_STREQ(FormatTotal(c.pence).CStr(), c.text);
    }
    // The dialog shows it.
    WriteProfileString("intl", "iCurrDigits", "0");
    zOrder order;
    order.AddLineItem("One", 0);
    // The comma must be passed over when the price is added up: "1,234.50" counts as 123450 pence,
    // and without currency digits the dialog shows "1234".
    order.SetLastPriceLine([] {
        PricePart p;
        std::strcpy(p.mPrice, "1,234.50");
        return p;
    }(), 0);
    std::string shown;
    Then([&](HWND modal) {
        shown = ptest::WindowText(ptest::FindChild(modal, kPurchaseTotalId));
        Press(modal, IDCANCEL);
    });
    RunPurchase(order);
    EXPECT_EQ(shown, "1234");
}

}  // namespace
