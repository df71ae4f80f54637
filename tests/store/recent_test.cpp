// The recently used list: the 20-entry ring against a plain model, and the
// Recently Used dialog over the cards the catalogue has shown.
#include "store/recent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/except.h"
#include "platform/kernel.h"
#include "platform/owl_app.h"
#include "platform/owl_mdi.h"
#include "platform/testing.h"
#include "platform/testing_controls.h"
#include "platform/user.h"
#include "storage/file.h"
#include "store/cards.h"
#include "store/catalog.h"
#include "store/features.h"
#include "store/instpath.h"
#include "tests/store/catalogue_fixture.h"
#include "tools/catbuild/catbuild.h"

namespace {

using Entries = std::vector<std::pair<int16_t, std::string>>;

// Copies the list through its public calls into pairs of index and title, position 0 first, so
// that one comparison covers the order, the cards and the titles together.
Entries Listed(const zRecentList& list) {
    Entries out;
    for (int16_t i = 0; i < list.Count(); ++i) out.emplace_back(list.CardAt(i), list.TitleAt(i));
    return out;
}

// ---------------------------------------------------------------- the ring

TEST(RecentList, FollowsAModelOfTheLastTwentyDistinctCards) {
    zRecentList list;
    std::deque<std::pair<int16_t, std::string>> model;
    // Repeats among new cards, and the ring wrapping more than once.
    std::vector<int16_t> shown;
    // 7 and 45 share no factor, so the first 45 steps give 45 different cards and step 45 comes
    // back to card 0. By then 44 other cards have followed it, so it has left the 20 entries and
    // must be added as new.
    for (int16_t i = 0; i < 70; ++i) shown.push_back(int16_t((i * 7) % 45));
    for (int16_t card : shown) {
        const std::string title = "Card " + std::to_string(card);
        list.Add(card, title.c_str());
        const bool listed = std::any_of(model.begin(), model.end(), [&](const auto& e) { return e.first == card; });
        // The model states the rule for Add: a card already listed is neither moved nor retitled,
        // and a new card pushes out the oldest once 20 are held.
        if (!listed) {
            if (model.size() == 20) model.pop_front();
            model.emplace_back(card, title);
        }
        ASSERT_EQ(Listed(list), Entries(model.begin(), model.end())) << "after " << card;
        // Asks about cards that were dropped or not yet shown as well as the listed ones, so a
        // stale entry left in the ring would show up here.
        for (int16_t c = 0; c < 45; ++c) {
            const bool inModel = std::any_of(model.begin(), model.end(), [&](const auto& e) { return e.first == c; });
            ASSERT_EQ(list.Contains(c), inModel) << c;
        }
    }
}

TEST(RecentList, TheTwentyFirstCardDropsTheFirstAndRepeatsKeepTheirPlace) {
    zRecentList list;
    EXPECT_EQ(list.Count(), 0);
    // Card 0 is a valid index, so an empty list must not mistake unused entries for it.
    EXPECT_FALSE(list.Contains(0));
    for (int16_t card = 100; card < 120; ++card) list.Add(card, "x");
    // At this point card 105 is at position 5 and card 100 at position 0. The different title
    // makes a rewrite visible, and the positions make a move visible.
    list.Add(105, "again");
    list.Add(100, "again");
    ASSERT_EQ(list.Count(), 20);
    EXPECT_EQ(list.CardAt(0), 100);
    EXPECT_STREQ(list.TitleAt(5), "x") << "a listed card is not written again";
    // The repeat of card 100 did not renew it, so it is still the oldest and goes first. Card 101
    // moves to position 0 and card 120 takes position 19.
    list.Add(120, "x");
    EXPECT_EQ(list.Count(), 20);
    EXPECT_FALSE(list.Contains(100));
    EXPECT_EQ(list.CardAt(0), 101);
    EXPECT_EQ(list.CardAt(19), 120);
}

TEST(RecentList, TitlesKeepTheirFirst31Characters) {
    zRecentList list;
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // The cut falls after the ten digits and the letters a to u.
    const std::string thirtyOne = forty.substr(0, 31);
    list.Add(1, forty.c_str());
    // A title of exactly 31 characters is the boundary and must come back whole. An empty title
    // still makes an entry.
    list.Add(2, thirtyOne.c_str());
    list.Add(3, "");
    EXPECT_EQ(Listed(list), (Entries{{1, thirtyOne}, {2, thirtyOne}, {3, ""}}));
}

// ---------------------------------------------------------------- the dialog

// Card indices: the products in the order given, the top card last.
const char* const kCatalogue =
    "cd-drive D\n"
    "top\n  title \"The Whole Catalogue Of Programs\"\n  text \"Top.\"\n  children tools\n"
    "category tools\n  title \"Tools\"\n  text \"Helpers.\"\n  icon square 0000ff\n  children a b\n"
    "product a\n  title \"Alpha\"\n  publisher \"P\"\n  folder \\A\n  summary \"1\"\n  price 1 \"one\" \"1\"\n"
    "product b\n  title \"Beta\"\n  publisher \"P\"\n  folder \\B\n  summary \"1\"\n  price 1 \"one\" \"1\"\n";
// These follow the order of the blocks in kCatalogue, so adding or moving a block there means
// changing them too.
constexpr int16_t kTools = 0, kAlpha = 1, kBeta = 2, kTop = 3;

class RecentUiTest : public storetest::CatalogueFixture {
protected:
    void SetUp() override {
        // A fatal failure inside the helper only returns from the helper. The macro ends SetUp as
        // well, so Open does not run without a catalogue.
        ASSERT_NO_FATAL_FAILURE(SetUpCatalogue(kCatalogue, "recent"));
        Open();
    }
    // Runs the dialog; act gets its window and the list box, reads them and
    // ends the dialog.
    bool Run(std::function<void(HWND dialog, HWND list)> act) {
        ranDialog_ = false;
        // The handler must be in place before RunRecentUi, which does not return until the dialog
        // has ended. Caption and items are copied before act runs, because act presses the button
        // that closes the dialog.
        ptest::OnModalIdle([this, act](HWND dialog) {
            ranDialog_ = true;
            caption_ = ptest::WindowText(dialog);
            items_ = ptest::ListItems(ptest::FindChild(dialog, kRecentListBoxId));
            act(dialog, ptest::FindChild(dialog, kRecentListBoxId));
            return true;
        });
        const bool ok = RunRecentUi();
        ptest::RunUntilIdle();
        EXPECT_TRUE(ranDialog_);
        return ok;
    }
    static void Press(HWND dialog, int16_t id) {
        ptest::ClickWindow(ptest::FindChild(dialog, id));
    }

    bool ranDialog_ = false;
    std::string caption_;
    std::vector<std::string> items_;
};

TEST_F(RecentUiTest, ListsTheShownCardsOldestFirstAndShowsTheChosenOne) {
    // The cards are shown in the order 3, 0, 2, 1, so a list sorted by card index would not match
    // the expected titles.
    gpCatalogue->ShowTopCard();
    gpCatalogue->ShowCard(kTools, kTop);
    gpCatalogue->ShowCard(kBeta, kTools);
    gpCatalogue->ShowCard(kAlpha, kTools);
    ptest::RunUntilIdle();
    gpCatalogue->CardWindow(kBeta)->ShutDownWindow();  // closed cards stay listed

    const bool ok = Run([](HWND dialog, HWND list) {
        // Selections count from 0, so 2 is the third line, Beta, whose window was closed above.
        // Finding its window afterwards shows that the dialog opened it.
        SendMessage(list, LB_SETCURSEL, 2, 0);
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(caption_, "Recently Used");
    EXPECT_EQ(items_, (std::vector<std::string>{"The Whole Catalogue Of Programs", "Tools", "Beta", "Alpha"}))
        << "the top card under its name";
    zQVCard* beta = gpCatalogue->CardWindow(kBeta);
    ASSERT_NE(beta, nullptr) << "shown again";
    EXPECT_EQ(beta->PreviousIndex(), kTools) << "the previous card of its first showing";
    EXPECT_EQ(gpRecentList->Count(), 4) << "a listed card keeps its place";
    EXPECT_EQ(gpRecentList->CardAt(2), kBeta);
}

TEST_F(RecentUiTest, ShowWithNothingSelectedOrCancelShowsNothing) {
    gpCatalogue->ShowCard(kAlpha, -1);
    gpCatalogue->CardWindow(kAlpha)->ShutDownWindow();
    struct Case {
        int16_t button;
        bool ok;
    };
    // Neither button opens a card here. They differ in the result alone: OK gives true even
    // without a selection, Cancel gives false.
    for (const Case& c : {Case{IDOK, true}, Case{IDCANCEL, false}}) {
        SCOPED_TRACE(c.button);
        const bool ok = Run([&](HWND dialog, HWND list) {
            EXPECT_TRUE(ptest::ListSelection(list).empty());
            Press(dialog, c.button);
        });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(items_, std::vector<std::string>{"Alpha"});
        EXPECT_EQ(gpCatalogue->CardWindow(kAlpha), nullptr);
    }
}

TEST_F(RecentUiTest, AnEmptyListShowsAnEmptyDialog) {
    // No card has been shown since the catalogue was opened. The dialog still appears, and OK
    // neither fails nor opens a card.
    EXPECT_TRUE(Run([](HWND dialog, HWND) { Press(dialog, IDOK); }));
    EXPECT_TRUE(items_.empty());
    EXPECT_TRUE(ptest::FindWindows({"zQVCard", "", -1, nullptr, false}).empty());
}

}  // namespace
