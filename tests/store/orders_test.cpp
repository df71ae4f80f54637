// The order: its ten lines against a plain model, the assertion failures of
// indices outside them, price lines turned into copies and price texts into
// pence; and the card commands driven as a user would, from the licence
// question through Quantity and Purchase to the destination directory, on
// records of their own and on the sample catalogue.
#include "store/orders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "gui/muiwin.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_controls.h"
#include "platform/user.h"
#include "storage/file.h"
#include "store/catalog.h"
#include "store/features.h"
#include "store/instpath.h"
#include "store/orderdlg.h"
#include "store/storeprog.h"
#include "tests/support/drive_fixture.h"
#include "tools/catbuild/catbuild.h"
#include "tests/support/main_window.h"

namespace {

// ---------------------------------------------------------------- the lines

struct ModelLine {
    // A copy of the text, so a snapshot taken before a change to the order stays comparable after
    // it.
    std::string name;
    int16_t folder;
    // Taken from the line's price part; a line that has been added but given no price yet reads as
    // 0 here.
    int16_t copies;
};

// Takes a snapshot of the order through its public accessors alone, so comparing it with a model
// checks the count, the names, the folders and the price parts in one step.
std::vector<ModelLine> Lines(const zOrder& order) {
    std::vector<ModelLine> out;
    for (int16_t i = 0; i < order.NumLineItems(); ++i) {
        PricePart part;
        order.LinePrice(part, i);
        out.push_back({order.LineName(i), order.LineFolder(i), part.mCopies});
    }
    return out;
}

// Needed by the vector comparisons in the ASSERT_EQ and EXPECT_EQ calls; a field added to
// ModelLine goes unchecked until it is compared here too.
bool operator==(const ModelLine& a, const ModelLine& b) {
    return a.name == b.name && a.folder == b.folder && a.copies == b.copies;
}

// GoogleTest finds this by argument-dependent lookup and prints a differing line as, say, "Product
// 3/103/3" instead of its raw bytes.
void PrintTo(const ModelLine& line, std::ostream* os) { *os << line.name << "/" << line.folder << "/" << line.copies; }

// strncpy fills the rest of the field with NULs, but a text as long as the field leaves no
// terminator, so readers have to go by the size of the field.
PricePart Part(int16_t copies, const char* price) {
    PricePart part;
    part.mCopies = copies;
    std::strncpy(part.mPrice, price, sizeof part.mPrice);
    return part;
}

// Does each step on the order and on the model alike and compares both after it. The count runs
// from 0 up to the limit of ten, down to five, up to ten again and then down to nothing.
TEST(OrderLines, FollowAModelThroughAddsAndRemovals) {
    zOrder order;
    std::vector<ModelLine> model;
    EXPECT_EQ(order.NumLineItems(), 0);
    // The expected answer is worked out from the model before the line is added: with ten lines in
    // it the order must refuse. The number n goes into the name, the folder and the copies, so
    // parts that end up on the wrong line show in the comparison.
    auto add = [&](int16_t n) {
        const std::string name = "Product " + std::to_string(n);
        const bool added = order.AddLineItem(name.c_str(), int16_t(100 + n));
        EXPECT_EQ(added, model.size() < 10) << n;
        if (!added) return;
        // The price goes to whichever line is last, so this may only follow an add that succeeded.
        // After a refused one it would overwrite the price of the tenth line.
        order.SetLastPriceLine(Part(n, "1.00"), 0);
        model.push_back({name, int16_t(100 + n), n});
    };
    // After the erase the model's size is the index of the slot just vacated: removing any of ten
    // lines leaves nine, and slot 9 must carry the mark.
    auto remove = [&](int16_t index) {
        order.RemoveLineItem(index);
        model.erase(model.begin() + index);
        // The slot the removal left empty is marked.
        EXPECT_EQ(order.Line(int16_t(model.size())).mEmptied, 1);
    };
    // Two tries more than there is room for: n = 10 and n = 11 are refused and must leave the ten
    // lines as they were.
    for (int16_t n = 0; n < 12; ++n) {
        add(n);
        ASSERT_EQ(Lines(order), model);
    }
    EXPECT_TRUE(order.Full());
    // The first line of ten, the last of nine, the fourth of eight, the line that moved into its
    // place, and the last of six. Five lines remain.
    for (int16_t index : {0, 8, 3, 3, 5}) {
        remove(index);
        ASSERT_EQ(Lines(order), model) << "after removing " << index;
    }
    // Fills slots that were used and marked before: 20 to 24 find room beside the five remaining
    // lines, 25 to 29 are refused.
    for (int16_t n = 20; n < 30; ++n) add(n);
    ASSERT_EQ(Lines(order), model);
    // Removing the last line leaves nothing to move down, which also covers the step from one line
    // to none.
    while (!model.empty()) {
        remove(int16_t(model.size() - 1));
        ASSERT_EQ(Lines(order), model);
    }
    // Slot 0 was marked when the last line went, so this add has to clear the mark.
    EXPECT_TRUE(order.AddLineItem("again", 1));
    EXPECT_EQ(order.Line(0).mEmptied, 0) << "an added line is not marked";
}

// Each line gets its own copies, price text and price index (4, 5 and 6), so the test shows that
// whole lines move and not just their names.
TEST(OrderLines, RemovingLineZeroOfThreeMovesTheOthersDown) {
    zOrder order;
    for (int16_t i = 0; i < 3; ++i) {
        order.AddLineItem(std::string(1, char('A' + i)).c_str(), i);
        order.SetLastPriceLine(Part(int16_t(i + 1), std::to_string(i + 1).c_str()), int16_t(i + 4));
    }
    order.RemoveLineItem(0);
    ASSERT_EQ(order.NumLineItems(), 2);
    EXPECT_STREQ(order.LineName(0), "B");
    EXPECT_STREQ(order.LineName(1), "C");
    EXPECT_EQ(order.LinePriceIndex(0), 5);
    EXPECT_EQ(order.LinePriceIndex(1), 6);
    // The third line, C, was given the price "3"; it is now the second.
    EXPECT_STREQ(order.Line(1).mPrice.PriceText().CStr(), "3");
    // Line() is read here at an index beyond the count of two: it gives access to the slot, not
    // only to lines in use.
    EXPECT_EQ(order.Line(2).mEmptied, 1);
}

// The comparison reads LineName up to its first NUL, so it also shows that a terminator follows
// the 33rd byte when forty were given.
TEST(OrderLines, NamesKeepTheirFirst33Bytes) {
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    zOrder order;
    order.AddLineItem(forty.c_str(), 0);
    EXPECT_EQ(std::string(order.LineName(0)), forty.substr(0, 33));
    order.SetLastName("short");
    EXPECT_STREQ(order.LineName(0), "short");
    const LineItem& line = order.Line(0);
    // The slot held the 33 characters up to "w" before "short" was written, so bytes of the longer
    // name left behind would be found from index 5 on.
    for (size_t i = 5; i < sizeof line.mName; ++i) EXPECT_EQ(line.mName[i], 0) << "padded with NULs at " << i;
    order.SetLastName(forty.c_str());
    EXPECT_EQ(std::string(order.LineName(0)), forty.substr(0, 33));
}

TEST(OrderLines, IndicesOutsideTheLinesAreAssertionFailures) {
    zOrder order;
    order.AddLineItem("one", 1);
    order.AddLineItem("two", 2);
    zOrder empty;
    struct Case {
        const char* what;
        // Captures the orders by reference and runs later, inside zTry, so that its failure comes
        // back as an error code.
        std::function<void()> call;
        // The exact text expected, or nullptr where only its beginning and the file name are
        // checked.
        const char* message;
    };
    // With two lines, 2 is the first index outside; 10 is the first beyond the ten slots, and -1
    // and 32767 lie far from either.
    const Case cases[] = {
        {"remove the count", [&] { order.RemoveLineItem(2); },
         "Assertion failure of expression <index < mNumLineItems> from file orders at line 67"},
        {"remove 10", [&] { order.RemoveLineItem(10); },
         "Assertion failure of expression <index < mNumLineItems> from file orders at line 67"},
        {"remove -1", [&] { order.RemoveLineItem(-1); }, nullptr},
        {"name of 10", [&] { order.LineName(10); }, nullptr},
        {"folder of -1", [&] { order.LineFolder(-1); }, nullptr},
        {"price of 10", [&] {
             PricePart part;
             order.LinePrice(part, 10);
         },
         nullptr},
        {"price index of 32767", [&] { order.LinePriceIndex(32767); }, nullptr},
        {"last name of no line", [&] { empty.SetLastName("x"); }, nullptr},
        {"last price of no line", [&] { empty.SetLastPriceLine(PricePart(), 0); }, nullptr},
        {"remove from no line", [&] { empty.RemoveLineItem(0); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made before the call and anew for each case, so the message read afterwards belongs to
        // the case at hand.
        zErrorContext context("T");
        EXPECT_EQ(zTry(c.call), kErrGeneral);
        const std::string message = context.FirstMessageText();
        // Finding the text with rfind at position 0 is a test for "starts with".
        if (c.message != nullptr) EXPECT_EQ(message, c.message);
        else EXPECT_EQ(message.rfind("Assertion failure of expression <", 0), 0u) << message;
        EXPECT_NE(message.find("from file orders"), std::string::npos) << message;
        // No price was ever set on these two lines, hence the 0 copies. The check runs after each
        // case, so a call that changed something before failing is caught at once.
        EXPECT_EQ(Lines(order), (std::vector<ModelLine>{{"one", 1, 0}, {"two", 2, 0}})) << "unchanged";
        EXPECT_EQ(empty.NumLineItems(), 0);
    }
}

// ---------------------------------------------------------------- prices

TEST(PriceParts, TypesBecomeCopies) {
    // Positive types are the number of copies themselves, and -1 to -1000 are negated. Anything
    // below -1000 counts as one copy, which also covers -32768, whose negation does not fit in an
    // int16_t.
    const struct {
        int16_t type;
        int16_t copies;
    } cases[] = {
        {1, 1},      {5, 5},     {32767, 32767}, {0, 0},     {-1, 1},         {-3, 3},
        {-1000, 1000}, {-1001, 1}, {-1004, 1},   {-1005, 1}, {-1006, 1}, {-1007, 1}, {-32768, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CopiesOfType(c.type), c.copies) << c.type;
}

// The source field holds thirteen digits, while the part keeps twelve bytes and no terminator; its
// text accessors must therefore stop at the field's end by themselves.
TEST(PriceParts, CopyTheFirstTwelveBytesOfTheTexts) {
    PriceLine line;
    line.mType = -3;
    std::strcpy(line.mShortText, "three copies");  // 12 characters: no NUL in the field
    std::strcpy(line.mPrice, "1234567890123");    // 13 characters
    const PricePart part = PricePartOf(line);
    EXPECT_EQ(part.mCopies, 3);
    EXPECT_STREQ(part.PriceText().CStr(), "123456789012");
    EXPECT_STREQ(part.ShortText().CStr(), "three copies");
    EXPECT_EQ(std::memcmp(part.mPrice, "123456789012", 12), 0);
    // 123456789012 times 100. The size has to be passed because there is no NUL in the field to
    // stop at.
    EXPECT_EQ(ParsePrice(part.mPrice, sizeof part.mPrice), 12345678901200) << "read within the field";
}

TEST(ParsePriceText, ValueInPence) {
    // Sums too large for the type stop at this value instead of wrapping round.
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    // Commas are skipped, so "1,2,3" reads as 123, while a blank ends the number, so "1 234" is 1.
    // One decimal is scaled by ten more: "12.5" gives 1250. The largest value, 9223372036854775807
    // pence, is 92233720368547758.07. The pound sign stands in a literal of its own because a hex
    // escape would swallow the digits of "29.95".
    const struct {
        const char* text;
        int64_t pence;
    } cases[] = {
        {"1,234.50", 123450},
        {"99", 9900},
        {"12.5", 1250},
        {"12", 1200},
        {"12.3", 1230},
        {"12.345", 12345},  // two decimals are assumed
        {"0.05", 5},
        {".50", 50},  // a price that starts with its point
        {".5", 50},
        {"\xA3" ".05", 5},
        {"each.", 0},
        {"no. 12", 1200},  // a point without a digit after it is no price
        {"\xA3" "29.95", 2995},
        {"29.95 each", 2995},
        {"1 234", 100},
        {"1,2,3", 12300},
        {"abc", 0},
        {"", 0},
        {"123456789012345678901234567890", kMax},
        {"92233720368547758.07", kMax},
        {"92233720368547758.06", kMax - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePrice(c.text), c.pence) << c.text;
    // Only "123" is read, which makes 123 pounds.
    EXPECT_EQ(ParsePrice("12345", 3), 12300) << "read up to the length";
    EXPECT_EQ(ParsePrice(nullptr), 0);
    // The first sum reaches the limit exactly, the second would pass it by one and is held there.
    EXPECT_EQ(AddPence(kMax - 5, 5), kMax);
    EXPECT_EQ(AddPence(kMax - 5, 6), kMax);
    EXPECT_EQ(AddPence(kMax, ParsePrice("1")), kMax);
}

// ---------------------------------------------------------------- the commands

class OrderFlowTest : public testsupport::DriveFixture {
protected:
    // The drives come first, since the file layer and the install paths work on them, and the main
    // window comes last. Modal windows and the order are reset at the end so that each test starts
    // without either.
    void SetUp() override {
        DriveFixture::SetUp();
        FileAutoInit().Init();
        // Paths remembered from the drives of an earlier test would otherwise be used again.
        ForgetInstallPathsForTest();
        ptest::ClearRecords();
        ptest::ReleaseAllKeys();
        alerts.clear();
        // The handler has no captures, so it can only reach static members; that is why alerts is
        // static and has to be emptied for each test.
        oldAlert_ = SetAlertHandler([](const char* text, int16_t) {
            alerts.push_back(text);
            return true;
        });
        app_ = std::make_unique<TApplication>("orders", GetProgramInstance(), nullptr, "", SW_SHOWNORMAL);
        ASSERT_NE(testsupport::MakeMainWindow(*app_, 900, 700), nullptr);
        ptest::RunUntilIdle();
        seen_.clear();
        delete gpOrder;
        gpOrder = nullptr;
    }
    void TearDown() override {
        // Handlers left waiting hold a pointer to this fixture and must not outlive it.
        ptest::ClearModalIdle();
        ptest::ReleaseAllKeys();
        delete gpOrder;
        gpOrder = nullptr;
        // The application and its window go while the catalogue is still open, and the file layer
        // is shut down only after both.
        app_.reset();
        CloseCatalogue();
        SetAlertHandler(oldAlert_);
        FileAutoInit().Fini();
        DriveFixture::TearDown();
    }

    // What the user saw of one modal window.
    struct Seen {
        std::string caption;
        std::string text;  // the question's or alert's message
        // The lines of the Purchase list; empty for windows that have no such list.
        std::vector<std::string> items;
    };
    // The next modal window: recorded, then act answers it.
    void Then(std::function<void(HWND)> act) {
        // Tests queue several of these before they start a command, and each handles one modal
        // window in turn. The lambda runs after Then has returned, so it holds its own copy of
        // act.
        ptest::OnModalIdle([this, act](HWND modal) {
            Seen seen{ptest::WindowText(modal), "", {}};
            // A question and an alert keep their text under different ids; whichever is present is
            // taken, and the text stays empty when neither is.
            for (int16_t id : {kMessageStaticId, kQvAlertStaticId})
                if (HWND text = ptest::FindChild(modal, id)) seen.text = ptest::WindowText(text);
            if (HWND list = ptest::FindChild(modal, kPurchaseListId)) seen.items = ptest::ListItems(list);
            // Recorded before act runs, since act usually closes the window.
            seen_.push_back(seen);
            act(modal);
            return true;
        });
    }
    // The ASSERT only leaves this helper: without the button nothing is clicked, the failure is
    // noted and the caller goes on.
    static void Press(HWND modal, int16_t id) {
        HWND button = ptest::FindChild(modal, id);
        ASSERT_NE(button, nullptr) << id;
        ptest::ClickWindow(button);
    }
    // For windows whose buttons are known by their labels, such as Yes, No and OK.
    static void PressTitled(HWND modal, const char* title) {
        HWND button = ptest::FindByText(title, modal);
        ASSERT_NE(button, nullptr) << title;
        ptest::ClickWindow(button);
    }
    // Comparing the whole list checks which windows came, in which order, and that no further one
    // did.
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const Seen& s : seen_) out.push_back(s.caption);
        return out;
    }
    // Each pair is a type and a price text. The caller must keep to the number of lines and the
    // text lengths that the record has room for, as nothing is checked here.
    static PriceRecord Record(const char* name, std::vector<std::pair<int16_t, const char*>> lines) {
        PriceRecord r;
        std::strcpy(r.mName, name);
        r.mLineCount = int16_t(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            r.maLines[i].mType = lines[i].first;
            std::strcpy(r.maLines[i].mPrice, lines[i].second);
        }
        return r;
    }
    HWND Main() const { return app_->MainWindow->HWindow; }

    static std::vector<std::string> alerts;
    zAlertHandler oldAlert_ = nullptr;
    std::unique_ptr<TApplication> app_;
    // In the order the windows came up, so back() is the latest.
    std::vector<Seen> seen_;
};

std::vector<std::string> OrderFlowTest::alerts;

TEST_F(OrderFlowTest, TheOrderIsMadeOnce) {
    // The second call must return the same object with its line still in it, and gpOrder must
    // point to that object as well.
    zOrder* order = MakeOrder();
    ASSERT_NE(order, nullptr);
    order->AddLineItem("kept", 0);
    EXPECT_EQ(MakeOrder(), order);
    EXPECT_EQ(gpOrder->NumLineItems(), 1);
}

TEST_F(OrderFlowTest, LicenceIsAskedOnlyWhenItsFileExists) {
    // With no file at this path the answer is yes at once, with neither help nor a question shown.
    const zStr missing("C:\\NOLIC\\license.hlp");
    EXPECT_TRUE(LicenceAccepted(Main(), missing));
    EXPECT_TRUE(ptest::HelpCalls().empty());
    EXPECT_TRUE(seen_.empty()) << "no question";

    // c_ is the directory behind drive C, so the program finds this file as C:\license.hlp.
    Touch(c_ + "/license.hlp", "Licence terms.\r\n");
    const zStr licence("C:\\license.hlp");
    struct Case {
        bool shift;
        const char* answer;
        bool accepted;
        const char* helpFile;
    };
    // Without Shift the help file is opened in the window named after the ">"; with Shift held the
    // plain file name is passed. The answer alone decides the result.
    for (const Case& c : {Case{false, "Yes", true, "C:\\license.hlp>License"},
                          Case{false, "No", false, "C:\\license.hlp>License"},
                          Case{true, "Yes", true, "C:\\license.hlp"}}) {
        SCOPED_TRACE(std::string(c.answer) + (c.shift ? " with Shift" : ""));
        // Help calls of the round before would otherwise spoil the count of one below.
        ptest::ClearRecords();
        seen_.clear();
        ptest::SetKeyDown(VK_SHIFT, c.shift);
        Then([&](HWND modal) { PressTitled(modal, c.answer); });
        EXPECT_EQ(LicenceAccepted(Main(), licence), c.accepted);
        ptest::SetKeyDown(VK_SHIFT, false);
        ASSERT_EQ(ptest::HelpCalls().size(), 1u);
        EXPECT_EQ(ptest::HelpCalls()[0].file, c.helpFile);
        EXPECT_EQ(ptest::HelpCalls()[0].command, 9u);
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_EQ(seen_[0].text, "I accept the conditions of the licence.");
    }
}

TEST_F(OrderFlowTest, RefusedLicenceAddsNothing) {
    Touch(c_ + "/license.hlp", "Licence terms.\r\n");
    Then([](HWND modal) { PressTitled(modal, "No"); });
    RunPurchaseOf(Main(), zStr("C:\\license.hlp"), Record("Chess", {{1, "9.99"}}), 7);
    // MakeOrder gives an order to count in even if the refused purchase never made one.
    EXPECT_EQ(MakeOrder()->NumLineItems(), 0);
    EXPECT_EQ(Captions().size(), 1u) << "no Quantity dialog";
}

TEST_F(OrderFlowTest, QuantityEndsDecideTheLineAndTheWayOn) {
    const PriceRecord chess = Record("Chess", {{1, "9.99"}, {-3, "24.00"}});
    // Nothing exists at this path, so no licence question comes first and the captions start with
    // Quantity.
    const zStr noLicence("C:\\NONE\\license.hlp");
    struct Case {
        const char* what;
        int16_t button;
        int16_t lines;               // in the order afterwards
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {"Cancel", IDCANCEL, 1, {"Quantity"}},
        {"Add to Order", IDOK, 2, {"Quantity"}},
        {"Purchase Now", kQuantityPurchaseNowId, 2, {"Quantity", "Purchase"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new order for each case, with one line in it already, so the purchased product must
        // land at index 1 and leave index 0 alone.
        delete gpOrder;
        gpOrder = nullptr;
        MakeOrder()->AddLineItem("Earlier", 3);
        seen_.clear();
        Then([&](HWND modal) {
            // Chooses the second price line, the one of type -3, before the dialog is ended.
            Press(modal, int16_t(kQuantityFirstLineId + 1));
            Press(modal, c.button);
        });
        Then([&](HWND modal) { Press(modal, IDCANCEL); });  // the Purchase dialog, when it comes
        RunPurchaseOf(Main(), noLicence, chess, 7);
        // After Cancel and Add to Order the second handler is still waiting; left there, it would
        // answer the Quantity dialog of the next case.
        ptest::ClearModalIdle();
        EXPECT_EQ(Captions(), c.captions);
        ASSERT_EQ(gpOrder->NumLineItems(), c.lines);
        EXPECT_STREQ(gpOrder->LineName(0), "Earlier");
        if (c.lines == 2) {
            // The chosen line is kept by its index 1 in the record, and its type -3 has become 3
            // copies.
            const LineItem& line = gpOrder->Line(1);
            EXPECT_STREQ(line.mName, "Chess");
            EXPECT_EQ(line.mFolder, 7);
            EXPECT_EQ(line.mPriceIndex, 1);
            EXPECT_EQ(line.mPrice.mCopies, 3);
            EXPECT_STREQ(line.mPrice.PriceText().CStr(), "24.00");
        }
        if (c.captions.size() == 2) {
            // Both the earlier line and the new one, so the line is added before the Purchase
            // dialog opens.
            EXPECT_EQ(seen_[1].items.size(), 2u) << "the order listed";
        }
    }
}

TEST_F(OrderFlowTest, AFullOrderIsToldSoAndRunsNoDialog) {
    zOrder* order = MakeOrder();
    for (int16_t i = 0; i < 10; ++i) order->AddLineItem("Filler", i);
    Then([](HWND modal) { PressTitled(modal, "OK"); });
    RunPurchaseOf(Main(), zStr("C:\\NONE\\license.hlp"), Record("Chess", {{1, "9.99"}}), 7);
    // One window only: the notice takes the place of the Quantity dialog.
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, GetResString(kIdOrderFullText));
    EXPECT_EQ(order->NumLineItems(), 10);
    for (int16_t i = 0; i < 10; ++i) EXPECT_STREQ(order->LineName(i), "Filler");
}

TEST_F(OrderFlowTest, OrderNowWithoutLinesShowsTheAlert) {
    // First with gpOrder null, then with an order that has no lines; both must lead to the same
    // alert.
    for (bool made : {false, true}) {
        SCOPED_TRACE(made);
        seen_.clear();
        if (made) MakeOrder();
        // Answered from the keyboard, by Return, instead of by a click.
        Then([](HWND) { ptest::PressKey(VK_RETURN); });
        RunOrderNow(gpOrder);
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_EQ(seen_[0].caption, "");
        EXPECT_EQ(seen_[0].text, "No products are selected for purchase. Please select a product.");
    }
}

TEST_F(OrderFlowTest, OrderNowLeadsThroughPurchaseAndTheDirectoryToTheRetrieval) {
    zOrder* order = MakeOrder();
    order->AddLineItem("Chess", 1);
    order->SetLastPriceLine(Part(1, "9.99"), 0);
    order->AddLineItem("Draughts", 2);
    order->SetLastPriceLine(Part(2, "15.00"), 1);

    // Cancel in Purchase stops there.
    Then([](HWND modal) { Press(modal, IDCANCEL); });
    RunOrderNow(order);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Purchase"});
    EXPECT_TRUE(alerts.empty());

    // "Purchase", then OK in the directory picker, which opens at c:\.
    seen_.clear();
    // Three handlers for three windows, in the order the command brings them up: Purchase, the
    // directory picker and the list of products.
    Then([](HWND modal) { Press(modal, IDOK); });
    Then([](HWND modal) { Press(modal, IDOK); });
    Then([](HWND modal) { Press(modal, IDCANCEL); });
    RunOrderNow(order);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Purchase", "Drive and Directory Listboxes", "Products to Retrieve"}));
    EXPECT_STREQ(DestinationDirectory().Text().CStr(), "c:\\");
    // These lines name no product folder of a catalogue: each is named and kept.
    ASSERT_EQ(alerts.size(), 2u);
    for (const std::string& a : alerts) EXPECT_NE(a.find("cannot be retrieved"), std::string::npos) << a;
    EXPECT_EQ(order->NumLineItems(), 2) << "nothing retrieved";

    // Removing every line in Purchase ends the way there.
    seen_.clear();
    alerts.clear();
    Then([](HWND modal) {
        HWND list = ptest::FindChild(modal, kPurchaseListId);
        // After the first removal the second line has moved to index 0, so the same index is
        // selected again. The pending messages are run before the next round.
        for (int i = 0; i < 2; ++i) {
            SendMessage(list, LB_SETCURSEL, 0, 0);
            Press(modal, kPurchaseRemoveId);
            ptest::RunUntilIdle();
        }
        Press(modal, IDCANCEL);
    });
    RunOrderNow(order);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Purchase"});
    EXPECT_EQ(order->NumLineItems(), 0);
    EXPECT_TRUE(alerts.empty());
}

// The sample catalogue: two products ordered from their cards' records.
TEST_F(OrderFlowTest, ProductsOfTheSampleCatalogueAreOrderedWithTheirTotal) {
    // The directory of the sources, which the test run has to provide in the environment.
    const char* source = std::getenv("ARBOLET_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    const std::string cat = base_ + "/sample";
    // The builder returns its error text, so an empty string means success.
    ASSERT_EQ(catbuild::BuildCatalogueFile(std::string(source) + "/sample/catalogue.txt", cat), "");
    // The new drives must be in place and the old paths forgotten before GetCDPath is asked where
    // the catalogue is.
    Use("C=" + cat + "/c;D=" + cat + "/cd:cdrom");
    ForgetInstallPathsForTest();
    OpenCatalogue(GetCDPath());
    ASSERT_TRUE(CatalogueOpen());

    // The product cards by their names.
    auto card = [](const char* title) {
        // Only product cards count, so a card of another type with the same title is passed over.
        for (int16_t n = 0; n < gpCardFile->Count(); ++n) {
            const CardRecord r = gpCardFile->GetCard(n);
            if (r.mCardType == CardRecord::kProductCard && gpTextFile->Text(r.mName) == zStr(title)) return r;
        }
        // ASSERT cannot be used in a lambda that returns a value, so the failure is noted and an
        // empty record returned.
        ADD_FAILURE() << title;
        return CardRecord();
    };
    const CardRecord starfall = card("Starfall Odyssey");
    const CardRecord marble = card("Marble Run");
    auto licence = [](const CardRecord& r) {
        // The path is put together from the CD path, the product's folder and the file name, so
        // each product brings its own licence.
        zStr path = GetCDPath();
        path += gpTextFile->Text(r.mFolder);
        path += "\\license.hlp";
        return path;
    };

    // Starfall: its licence accepted, five copies, added to the order.
    Then([](HWND modal) { PressTitled(modal, "Yes"); });
    Then([](HWND modal) {
        EXPECT_EQ(ptest::WindowText(ptest::FindChild(modal, kQuantityProductId)), "Starfall Odyssey");
        EXPECT_EQ(ptest::WindowText(ptest::FindChild(modal, kQuantityFirstLineId + 1)),
                  " 5 - copies, total price: 119.00");
        Press(modal, int16_t(kQuantityFirstLineId + 1));
        Press(modal, IDOK);
    });
    RunProductPurchase(Main(), licence(starfall), starfall);
    ASSERT_EQ(gpOrder->NumLineItems(), 1);

    // Marble Run: its licence, its first price line, then Purchase Now lists both.
    std::string total;
    Then([](HWND modal) { PressTitled(modal, "Yes"); });
    Then([](HWND modal) {
        // The second line is only read here, not chosen; the purchase takes the preselected first
        // line, one copy at 19.95.
        EXPECT_EQ(ptest::WindowText(ptest::FindChild(modal, kQuantityFirstLineId + 1)),
                  " Other - contact Arbolet for details.");
        Press(modal, kQuantityPurchaseNowId);
    });
    Then([&](HWND modal) {
        // Read before Cancel, as the window is gone afterwards.
        total = ptest::WindowText(ptest::FindChild(modal, kPurchaseTotalId));
        Press(modal, IDCANCEL);
    });
    RunProductPurchase(Main(), licence(marble), marble);
    // The licence questions have no caption, hence the empty strings.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"", "Quantity", "", "Quantity", "Purchase"}));
    ASSERT_EQ(gpOrder->NumLineItems(), 2);
    const Seen& purchase = seen_.back();
    // Copies, name and price are separated by tabs, the price right-aligned to 13 characters. The
    // 119.00 is already the price of all five copies, so the total is 119.00 + 19.95 = 138.95 with
    // no multiplication.
    EXPECT_EQ(purchase.items,
              (std::vector<std::string>{"5\tStarfall Odyssey\t       119.00", "1\tMarble Run\t        19.95"}));
    EXPECT_EQ(total, "138.95");
}

}  // namespace
