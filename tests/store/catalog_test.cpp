// The catalogue: opening its files, showing cards by index (once each,
// raised when open), the previous card recorded once, the top card and its
// return after a close, and cards that cannot be shown or made.
#include "store/catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "platform/kernel.h"
#include "platform/owl_app.h"
#include "platform/owl_mdi.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "storage/file.h"
#include "store/cards.h"
#include "store/features.h"
#include "store/instpath.h"
#include "store/recent.h"
#include "tests/store/catalogue_fixture.h"
#include "tools/catbuild/catbuild.h"

namespace {

// Card indices: the cards in the order given, the top card last.
constexpr int16_t kGames = 0, kTools = 1, kChess = 2, kGo = 3, kSweep = 4, kTop = 5;
// The description names chess in both categories, yet it becomes one product record, so the file
// holds six cards: two categories, three products and the top. Moving a block changes the indices
// above, and with them the records that PatchCard alters.
const char* const kCatalogue =
    "cd-drive D\n"
    "top\n  title \"Software Shelf\"\n  text \"Pick a shelf.\"\n  children games tools\n"
    "category games\n  title \"Games\"\n  text \"Board games.\"\n  icon star ff0000\n  children chess go\n"
    "category tools\n  title \"Tools\"\n  text \"Helpers.\"\n  icon square 0000ff\n  children sweep chess\n"
    "product chess\n  title \"Chess Master\"\n  publisher \"Pawn Ltd\"\n  folder \\GAMES\\CHESS\n"
    "  summary \"9.99\"\n  price 1 \"one\" \"9.99\"\n  pitch \"Chess.\"\n"
    "product go\n  title \"Go Board\"\n  publisher \"Stone Inc\"\n  folder \\GAMES\\GO\n"
    "  summary \"5.00\"\n  price 1 \"one\" \"5.00\"\n"
    "product sweep\n  title \"Disk Sweeper\"\n  publisher \"Broom Co\"\n  folder \\TOOLS\\SWEEP\n"
    "  summary \"1.00\"\n  price 1 \"one\" \"1.00\"\n";

// Set-up builds the catalogue's files but does not open them, so a test can delete or patch a data
// file first and then call Open(). After that the tests work on the global gpCatalogue and
// gpRecentList, and the fixture's TearDown destroys the application before it closes the
// catalogue.
class CatalogueTest : public storetest::CatalogueFixture {
protected:
    // An ASSERT inside SetUpCatalogue only returns from that function. The wrapper makes SetUp
    // return as well, and the test body is then skipped instead of using a missing frame.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpCatalogue(kCatalogue)); }
    std::vector<HWND> CardWindows() { return ptest::FindWindows({"zQVCard", "", -1, nullptr, false}); }
    // The low word of the answer is the handle of the active MDI child, and the high word tells
    // whether it is maximised. Without LOWORD a maximised card would not compare equal to its own
    // window handle.
    HWND ActiveCard() {
        return MakeHandle<HWND>(LOWORD(uint32_t(SendMessage(frame_->ClientWnd->HWindow, WM_MDIGETACTIVE, 0, 0))));
    }
    // Copies the list in its own order, so one comparison checks the order, the length and the
    // absence of duplicates. The catalogue must be open, because gpRecentList is null otherwise.
    static std::vector<int16_t> Listed() {
        std::vector<int16_t> cards;
        for (int16_t i = 0; i < gpRecentList->Count(); ++i) cards.push_back(gpRecentList->CardAt(i));
        return cards;
    }
    // The message of the error an action raises ("" when none).
    static std::string ErrorOf(const std::function<void()>& action) {
        // The context is declared outside the action so that the handler can still read the first
        // message from it after the action has been left by an error.
        zErrorContext context("test");
        std::string message;
        zTry(action, [&](int16_t) { message = context.FirstMessageText(); });
        return message;
    }

};

// ---------------------------------------------------------------- opening

TEST_F(CatalogueTest, OpenPublishesTheFilesAndAnEmptyRecentList) {
    // A local catalogue is used instead of the fixture's Open(), because the state between
    // construction and opening is part of the check.
    zCatalogue catalogue(zStr("D:"));
    EXPECT_FALSE(catalogue.IsOpen());
    EXPECT_EQ(gpCardFile, nullptr) << "the constructor opens nothing";
    catalogue.Open();
    ASSERT_NE(gpCardFile, nullptr);
    EXPECT_EQ(catalogue.CardCount(), 6);
    EXPECT_NE(gpIconFile, nullptr);
    EXPECT_NE(gpPriceFile, nullptr);
    EXPECT_NE(gpTextFile, nullptr);
    EXPECT_NE(gpGrafikFile, nullptr);
    ASSERT_NE(gpRecentList, nullptr);
    EXPECT_EQ(gpRecentList, catalogue.RecentList());
    EXPECT_EQ(gpRecentList->Count(), 0);
    // The slot table is larger than the card file. The first slot, the last real card (5) and the
    // last slot of the table must all start with no window and with -1, the value for no previous
    // card.
    for (int16_t i : {int16_t(0), kTop, int16_t(kCatalogueSlots - 1)}) {
        EXPECT_EQ(catalogue.CardWindow(i), nullptr);
        EXPECT_EQ(catalogue.PreviousCard(i), -1);
    }
}

TEST_F(CatalogueTest, AMissingDataFileFailsTheOpenAndPublishesNothing) {
    // Opened in the order cards, icons, prices, texts, pictures: the last
    // one missing leaves four opened files to close.
    for (const char* name : {"qvcards.dat", "qvgrafik.dat"}) {
        SCOPED_TRACE(name);
        const std::string path = Host((std::string("D:\\") + name).c_str());
        // The contents are kept in memory and written back at the end of the pass. Without that,
        // the second pass would fail on qvcards.dat again and never reach the case where only the
        // pictures are missing.
        const std::string kept = testsupport::ReadFile(path);
        std::remove(path.c_str());
        ptest::ResetFiles();
        const int handles = ptest::OpenHandleCount();
        // The catalogue is still alive when the handles are counted below, so the failing Open()
        // itself must close what it opened; the destructor has not run yet.
        zCatalogue catalogue(zStr("D:"));
        const std::string message = ErrorOf([&] { catalogue.Open(); });
        EXPECT_NE(message.find("Couldn't get the size of"), std::string::npos) << message;
        EXPECT_NE(message.find(name), std::string::npos) << message;
        EXPECT_FALSE(catalogue.IsOpen());
        EXPECT_EQ(gpCardFile, nullptr);
        // In the second pass the texts open before the pictures fail, so a null pointer here shows
        // that a file opened successfully is still not left published after a failed open.
        EXPECT_EQ(gpTextFile, nullptr);
        EXPECT_EQ(gpRecentList, nullptr);
        EXPECT_EQ(ptest::OpenHandleCount(), handles) << "the files opened before it are closed";
        testsupport::WriteFile(path, kept);
    }
}

// ---------------------------------------------------------------- showing cards

TEST_F(CatalogueTest, TheTopCardIsTheLastCardAndListedUnderItsName) {
    Open();
    gpCatalogue->ShowTopCard();
    ptest::RunUntilIdle();
    zQVCard* top = gpCatalogue->CardWindow(kTop);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(static_cast<zQVCard*>(gpCatalogue->TopCard()), top);
    EXPECT_NE(dynamic_cast<zTopCard*>(top), nullptr);
    // The caption of the top card is fixed text, while its title control and its entry in the
    // recent list carry the title from the description.
    EXPECT_EQ(ptest::WindowText(top->HWindow), "Top/Main");
    EXPECT_EQ(ptest::WindowClass(top->HWindow), "zQVCard");
    EXPECT_EQ(GetParent(top->HWindow), frame_->ClientWnd->HWindow) << "an MDI child of the frame";
    EXPECT_EQ(ptest::WindowText(ptest::FindChild(top->HWindow, kCardTitleId)), "Software Shelf");
    EXPECT_EQ(top->CardIndex(), kTop);
    EXPECT_EQ(top->PreviousIndex(), -1);
    EXPECT_EQ(gpCatalogue->PreviousCard(kTop), -1);
    ASSERT_EQ(Listed(), std::vector<int16_t>{kTop});
    EXPECT_STREQ(gpRecentList->TitleAt(0), "Software Shelf");
}

TEST_F(CatalogueTest, EachCardTypeGetsItsClassAndItsNameAsTitle) {
    Open();
    struct Case {
        int16_t index;
        const char* title;
        bool category;
    };
    for (const Case& c : {Case{kGames, "Games", true}, Case{kChess, "Chess Master", false}}) {
        gpCatalogue->ShowCard(c.index, -1);
        // The slot is read without running the message loop first, so ShowCard must have created
        // and registered the card by the time it returns.
        zQVCard* card = gpCatalogue->CardWindow(c.index);
        ASSERT_NE(card, nullptr) << c.title;
        EXPECT_EQ(ptest::WindowText(card->HWindow), c.title);
        EXPECT_EQ(dynamic_cast<zCategoryCard*>(card) != nullptr, c.category) << c.title;
        EXPECT_EQ(dynamic_cast<zProductCard*>(card) != nullptr, !c.category) << c.title;
        EXPECT_EQ(dynamic_cast<zTopCard*>(card), nullptr);
    }
    EXPECT_EQ(gpCatalogue->TopCard(), nullptr);
    EXPECT_EQ(Listed(), (std::vector<int16_t>{kGames, kChess}));
}

TEST_F(CatalogueTest, AnOpenCardIsRestoredAndRaisedNotOpenedTwice) {
    Open();
    gpCatalogue->ShowCard(kGames, -1);
    gpCatalogue->ShowCard(kChess, kGames);
    gpCatalogue->ShowCard(kTools, -1);
    ptest::RunUntilIdle();
    zQVCard* games = gpCatalogue->CardWindow(kGames);
    ASSERT_NE(games, nullptr);
    // Each pass puts Games in another state, covers it with Tools and asks for it again. Minimised
    // and maximised must both end as a normal window, and the last pass tests raising alone.
    for (int16_t show : {SW_MINIMIZE, SW_MAXIMIZE, SW_SHOWNORMAL}) {
        SCOPED_TRACE(show);
        ShowWindow(games->HWindow, show);
        gpCatalogue->ShowCard(kTools, -1);  // Games behind the others
        ptest::RunUntilIdle();
        gpCatalogue->ShowCard(kGames, kTools);
        ptest::RunUntilIdle();
        EXPECT_EQ(gpCatalogue->CardWindow(kGames), games) << "the same window";
        EXPECT_FALSE(IsIconic(games->HWindow));
        EXPECT_FALSE(IsZoomed(games->HWindow));
        EXPECT_EQ(ActiveCard(), games->HWindow);
    }
    EXPECT_EQ(CardWindows().size(), 3u);
    EXPECT_EQ(Listed(), (std::vector<int16_t>{kGames, kChess, kTools})) << "nothing added for a raised card";
    // Games was first shown with -1, and each raise passed kTools. A rule that filled in the
    // previous card whenever it was still -1 would give 1 here.
    EXPECT_EQ(gpCatalogue->PreviousCard(kGames), -1) << "the previous card is not changed by a raise";
}

TEST_F(CatalogueTest, ThePreviousCardIsTheFirstOneAndIsKeptAfterAClose) {
    Open();
    gpCatalogue->ShowCard(kChess, kGames);
    zQVCard* chess = gpCatalogue->CardWindow(kChess);
    ASSERT_NE(chess, nullptr);
    EXPECT_EQ(chess->PreviousIndex(), kGames);
    // This destroys the card object, so the old pointer must not be used again and is fetched anew
    // from the slot below.
    chess->ShutDownWindow();
    EXPECT_EQ(gpCatalogue->CardWindow(kChess), nullptr) << "the card's destructor clears its slot";
    gpCatalogue->ShowCard(kChess, kTools);
    chess = gpCatalogue->CardWindow(kChess);
    ASSERT_NE(chess, nullptr);
    // The previous card is kept by the catalogue for the index and not by the window. The new
    // window therefore gets kGames from the first showing, although this call passed kTools.
    EXPECT_EQ(chess->PreviousIndex(), kGames);
    EXPECT_EQ(gpCatalogue->PreviousCard(kChess), kGames);
    EXPECT_EQ(Listed(), std::vector<int16_t>{kChess}) << "a card shown again is listed once";
}

TEST_F(CatalogueTest, IndicesOutsideTheCardFileAreErrorsThatTouchNoSlot) {
    Open();
    // The limit is the number of cards, not of slots: 6 is one past the last card, and
    // kCatalogueSlots - 1 is a valid slot without a card. The other values lie below and beyond
    // the whole table.
    for (int16_t index : {int16_t(-1), int16_t(6), int16_t(kCatalogueSlots - 1), int16_t(kCatalogueSlots),
                          int16_t(32767)}) {
        const std::string message = ErrorOf([&] { gpCatalogue->ShowCard(index, kGames); });
        EXPECT_EQ(message, "Card " + std::to_string(index) +
                               " does not exist in the catalogue, which holds 6 cards.\n");
    }
    // This slot exists and was asked for with kGames as previous card. It still holds -1, so the
    // index is checked before anything is recorded.
    EXPECT_EQ(gpCatalogue->PreviousCard(kCatalogueSlots - 1), -1);
    EXPECT_TRUE(CardWindows().empty());
    EXPECT_EQ(gpRecentList->Count(), 0);
}

TEST_F(CatalogueTest, AnUnknownCardTypeShowsNoCardButRecordsThePrevious) {
    // The type is patched before Open(), in the built file. The two bytes at offset 2 are the
    // card's type, low byte first, and both 0 and 4 must be refused.
    PatchCard(kGo, 2, {0, 0});
    PatchCard(kSweep, 2, {4, 0});
    Open();
    for (int16_t index : {kGo, kSweep}) {
        // The list of alerts is static and shared by the whole fixture, so it is emptied to count
        // only what this card reports.
        alerts.clear();
        gpCatalogue->ShowCard(index, kGames);
        EXPECT_EQ(gpCatalogue->CardWindow(index), nullptr);
        EXPECT_EQ(gpCatalogue->PreviousCard(index), kGames);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("unknown type"), std::string::npos) << alerts[0];
    }
    gpCatalogue->ShowCard(kGo, kTools);
    EXPECT_EQ(gpCatalogue->PreviousCard(kGo), kGames) << "kept from the first time";
    EXPECT_TRUE(CardWindows().empty());
    EXPECT_EQ(gpRecentList->Count(), 0);
}

// The bytes E7 03 are read low byte first as 0x03E7, which is the 999 named in the messages below.
TEST_F(CatalogueTest, ACardWhoseWindowCannotBeMadeLeavesNothingBehind) {
    // A picture index past the picture file fails the card's set-up.
    for (int16_t index : {kGames, kChess, kTop}) PatchCard(index, 6, {0xE7, 0x03});
    Open();
    struct Case {
        int16_t index;
        bool guarded;  // category cards show "Bad News" and go on
    };
    for (const Case& c : {Case{kGames, true}, Case{kChess, false}, Case{kTop, false}}) {
        SCOPED_TRACE(c.index);
        alerts.clear();
        const std::string message = ErrorOf([&] { gpCatalogue->ShowCard(c.index, -1); });
        if (c.guarded) {
            EXPECT_EQ(message, "");
            ASSERT_EQ(alerts.size(), 1u);
            // Searching backwards from position 0 can match only at the very start, so this checks
            // that the alert begins with the text, whatever follows it.
            EXPECT_EQ(alerts[0].rfind("Bad News\n\n(Object index 999 does not exist", 0), 0u) << alerts[0];
        } else {
            EXPECT_NE(message.find("Object index 999 does not exist"), std::string::npos) << message;
            EXPECT_TRUE(alerts.empty());
        }
        ptest::RunUntilIdle();
        EXPECT_EQ(gpCatalogue->CardWindow(c.index), nullptr);
        EXPECT_TRUE(CardWindows().empty());
        EXPECT_EQ(gpCatalogue->TopCard(), nullptr);
        EXPECT_EQ(gpRecentList->Count(), 0);
        // The failed card would be a child of the MDI client and the client is a child of the
        // frame, so both levels are counted to find a leftover object at either one.
        EXPECT_EQ(frame_->ClientWnd->Children().size(), 0u);
        EXPECT_EQ(frame_->Children().size(), 1u) << "only the client is left";
    }
}

// ---------------------------------------------------------------- the top card

TEST_F(CatalogueTest, MainMenuRaisesTheTopCardOrShowsItAgainAfterAClose) {
    Open();
    gpCatalogue->ShowTopCard();
    gpCatalogue->ShowCard(kGames, kTop);
    ptest::RunUntilIdle();
    zTopCard* top = gpCatalogue->TopCard();
    ASSERT_NE(top, nullptr);
    gpCatalogue->BringTopCardToFront();
    ptest::RunUntilIdle();
    EXPECT_EQ(ActiveCard(), top->HWindow);

    // The close destroys the top card, so the pointer taken above is stale from here on and each
    // later check asks the catalogue again.
    SendMessage(top->HWindow, WM_CLOSE, 0, 0);
    ptest::RunUntilIdle();
    EXPECT_EQ(gpCatalogue->TopCard(), nullptr) << "cleared with the card";
    EXPECT_EQ(gpCatalogue->CardWindow(kTop), nullptr);
    gpCatalogue->BringTopCardToFront();
    ptest::RunUntilIdle();
    ASSERT_NE(gpCatalogue->TopCard(), nullptr);
    EXPECT_EQ(ActiveCard(), gpCatalogue->TopCard()->HWindow);
    EXPECT_EQ(ptest::WindowText(gpCatalogue->TopCard()->HWindow), "Top/Main");
    // Games and the new top card. A third window would mean that the closed one had survived.
    EXPECT_EQ(CardWindows().size(), 2u);
}

// ---------------------------------------------------------------- the program's catalogue

TEST_F(CatalogueTest, ClosingTheCatalogueClosesItsCardsAndFiles) {
    // Counted before the first open, so the comparison at the end covers the files of both
    // catalogues.
    const int handles = ptest::OpenHandleCount();
    Open();
    gpCatalogue->ShowTopCard();
    gpCatalogue->ShowCard(kChess, kGames);
    ptest::RunUntilIdle();
    ASSERT_EQ(CardWindows().size(), 2u);
    ASSERT_TRUE(CatalogueOpen());
    // A second catalogue replaces the first with its cards.
    OpenCatalogue(zStr("D:"));
    EXPECT_TRUE(CardWindows().empty());
    EXPECT_EQ(gpRecentList->Count(), 0);
    gpCatalogue->ShowTopCard();
    EXPECT_EQ(CardWindows().size(), 1u);
    // TearDown calls CloseCatalogue again after this, so it must accept that no catalogue is open.
    CloseCatalogue();
    EXPECT_FALSE(CatalogueOpen());
    EXPECT_TRUE(CardWindows().empty());
    EXPECT_EQ(gpCardFile, nullptr);
    EXPECT_EQ(gpRecentList, nullptr);
    EXPECT_EQ(ptest::OpenHandleCount(), handles);
}

}  // namespace
