// The product finder: its index built from the card file and written, or
// read from the CD (and then not written), a damaged CD index rebuilt, a
// failed write that the program survives; the filters and the type-ahead
// search over names sorted with case; the dialog's lists and "Find".
#include "store/qvfind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "platform/controls.h"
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
#include "tests/support/diag_capture.h"
#include "tests/support/drive_fixture.h"
#include "tools/catbuild/catbuild.h"

namespace {

// Card indices: the cards in the order given, the top card last.
constexpr int16_t kChess = 2, kGo = 3, kSweep = 4, kAtlas = 5, kZed = 6, kBolt = 7, kTop = 8;
// Names sorted with case: "Chess Master", "Disk Sweeper", "Zed Editor",
// "atlas of maps", "bolt", "go board". "bolt" is in no category (its
// category text is ""); text 0, which stands for "all", is the first card's.
const char* const kCatalogue =
    "cd-drive D\n"
    "top\n  title \"Shelf\"\n  children games tools\n"
    "category games\n  title \"Games\"\n  text \"Board games.\"\n  children chess go\n"
    "category tools\n  title \"Tools\"\n  children sweep atlas zed\n"
    "product chess\n  title \"Chess Master\"\n  publisher \"Pawn Ltd\"\n  folder \\GAMES\\CHESS\n"
    "product go\n  title \"go board\"\n  publisher \"Stone Inc\"\n  folder \\GAMES\\GO\n"
    "product sweep\n  title \"Disk Sweeper\"\n  publisher \"Broom Co\"\n  folder \\TOOLS\\SWEEP\n"
    "product atlas\n  title \"atlas of maps\"\n  publisher \"Pawn Ltd\"\n  folder \\TOOLS\\ATLAS\n"
    "product zed\n  title \"Zed Editor\"\n  publisher \"Broom Co\"\n  folder \\TOOLS\\ZED\n"
    "product bolt\n  title \"bolt\"\n  publisher \"Stone Inc\"\n  folder \\BOLT\n";

// Capitals have lower character codes than small letters, so "Zed Editor" (Z is 90) stands before
// "atlas of maps" (a is 97). kSortedCards runs parallel to this list, so the two have to be
// reordered together.
const std::vector<std::string> kSortedNames = {"Chess Master", "Disk Sweeper",  "Zed Editor",
                                               "atlas of maps", "bolt",         "go board"};
const std::vector<int16_t> kSortedCards = {kChess, kSweep, kZed, kAtlas, kBolt, kGo};

// Frame window that makes its MDI client by a direct CreateWindowEx call, as a child of its own
// window, and leaves other children to TMDIFrame.
class TestFrame : public TMDIFrame {
public:
    TestFrame() : TMDIFrame("Frame", nullptr) {}
    HWND CreateMDIChild(TWindow* child) override {
        // The null test comes first in case ClientWnd is null too; a null child would then equal
        // it and be dereferenced below.
        if (child == nullptr || child != ClientWnd) return TMDIFrame::CreateMDIChild(child);
        return CreateWindowEx(child->Attr.ExStyle, child->GetClassName(), "", child->Attr.Style, child->Attr.X,
                              child->Attr.Y, child->Attr.W, child->Attr.H, HWindow, nullptr, GetProgramInstance(),
                              child->Attr.Param);
    }
};

std::vector<std::string> Names(zProductLineProvider& p) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < p.LineCount(); ++i) {
        zStr text;
        p.LineText(i, text);
        out.push_back(text.CStr());
    }
    return out;
}

std::vector<int16_t> Cards(zProductLineProvider& p) {
    std::vector<int16_t> out;
    for (int32_t i = 0; i < p.LineCount(); ++i) out.push_back(p.LineToCard(i));
    return out;
}

// Stores v low byte first. The cast to uint16_t makes the shift work on the bit pattern of a
// negative value: -1 becomes FF FF, and 501 (0x01F5) becomes F5 01. The string must already hold
// the byte at + 1.
void Put16(std::string& b, size_t at, int16_t v) {
    b[at] = char(uint16_t(v) & 0xFF);
    b[at + 1] = char(uint16_t(v) >> 8);
}

// Inverse of Put16. Going through uint8_t keeps a byte of 0x80 or more from being sign-extended
// where char is signed, which would spoil the other half.
int16_t Get16(const std::string& b, size_t at) { return int16_t(uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8)); }

class FinderTest : public testsupport::DriveFixture {
protected:
    // The order counts: the files and the drive mapping come first, then the file layer, the
    // application with its frame, and last the catalogue read from D:. An ASSERT that fails here
    // ends SetUp early and the test body is not run, though TearDown still is.
    void SetUp() override {
        DriveFixture::SetUp();
        cat_ = base_ + "/cat";
        ASSERT_EQ(catbuild::BuildCatalogue(Description(), cat_), "");
        // The install directory has to exist for the index to be written;
        // AFailedWriteIsLoggedAndStartUpGoesOn removes it again to force the failure.
        std::filesystem::create_directories(cat_ + "/c/ARBOLETA");
        Use("C=" + cat_ + "/c;D=" + cat_ + "/cd:cdrom");
        FileAutoInit().Init();
        ForgetInstallPathsForTest();
        app_ = std::make_unique<TApplication>("finder", GetProgramInstance(), nullptr, "", SW_SHOWNORMAL);
        frame_ = new TestFrame;
        frame_->Attr.X = 0;
        frame_->Attr.Y = 0;
        frame_->Attr.W = 1000;
        frame_->Attr.H = 740;
        app_->MainWindow = app_->MakeWindow(frame_);
        ASSERT_NE(app_->MainWindow, nullptr);
        ShowWindow(frame_->HWindow, SW_SHOWNORMAL);
        OpenCatalogue(zStr("D:"));
        ASSERT_NE(gpCatalogue, nullptr);
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        // The handler given to OnModalIdle holds a copy of the test's lambda, which refers to
        // locals of the finished test body, so it must not run again.
        ptest::ClearModalIdle();
        app_.reset();
        CloseCatalogue();
        FileAutoInit().Fini();
        DriveFixture::TearDown();
    }
    // Virtual so that a derived fixture can bring its own catalogue. SetUp calls it, not a
    // constructor, so the override is the one that runs.
    virtual std::string Description() { return kCatalogue; }

    std::string CdIndexHost() const { return cat_ + "/cd/qvfind.idx"; }
    // The file layer names what it makes in capitals.
    std::string InstallIndexHost() const { return cat_ + "/c/ARBOLETA/QVFIND.IDX"; }
    // Tells that the file exists, not which run wrote it; a test that checks several runs has to
    // delete the file in between.
    bool InstallIndexWritten() const { return std::filesystem::exists(InstallIndexHost()); }

    // The category, publisher and name in a card are indices into the text file. Taking them from
    // the built card file keeps the tests free of the numbers that the catalogue builder happens
    // to give out.
    static int16_t CategoryOf(int16_t card) { return gpCardFile->GetCard(card).mCategory; }
    static int16_t PublisherOf(int16_t card) { return gpCardFile->GetCard(card).mPublisher; }
    static int16_t NameOf(int16_t card) { return gpCardFile->GetCard(card).mName; }

    // An index file: count, the entries given, the rest of the 4,000 bytes as fill.
    static std::string IndexFile(int16_t count, const std::vector<zFindEntry>& entries, char fill = '\0') {
        std::string b(size_t(kFindIndexBytes), fill);
        // The count is written as given and need not match entries.size(), which lets the damaged
        // cases claim -1 or 501 entries.
        Put16(b, 0, count);
        for (size_t i = 0; i < entries.size(); ++i) {
            // Entry i takes the eight bytes from 2 + 8 * i, four numbers of two bytes. For i = 1
            // the card is at 10, the name at 12, the publisher at 14 and the category at 16.
            Put16(b, 2 + 8 * i, entries[i].mCard);
            Put16(b, 4 + 8 * i, entries[i].mName);
            Put16(b, 6 + 8 * i, entries[i].mPublisher);
            Put16(b, 8 + 8 * i, entries[i].mCategory);
        }
        return b;
    }
    static zFindEntry EntryOf(int16_t card) { return {card, NameOf(card), PublisherOf(card), CategoryOf(card)}; }

    // Runs the finder; act gets the dialog once it is idle and ends it.
    bool RunFinder(const std::function<void(HWND)>& act) {
        // Registered before the dialog starts, since RunQvFindUi does not return until the dialog
        // has ended. act must therefore close it, by clicking OK or posting IDCANCEL. The result
        // is true after OK, even with no line selected, and false after Cancel.
        ptest::OnModalIdle([act](HWND modal) {
            act(modal);
            return true;
        });
        return RunQvFindUi();
    }
    static zQvFindUi* Dialog(HWND modal) {
        return dynamic_cast<zQvFindUi*>(GetObjectPtr(modal));
    }
    static std::vector<std::pair<std::string, int16_t>> Items(zFinderComboBox* combo) {
        std::vector<std::pair<std::string, int16_t>> out;
        const std::vector<std::string> texts = ptest::ListItems(combo->HWindow);
        for (size_t i = 0; i < texts.size(); ++i) out.emplace_back(texts[i], combo->KeyOfItem(int16_t(i)));
        return out;
    }
    // Selects the item with this text in a drop-down list as the user's choice does.
    static void Choose(HWND modal, int16_t id, const std::string& text) {
        HWND combo = GetDlgItem(modal, id);
        const std::vector<std::string> items = ptest::ListItems(combo);
        const auto item = std::find(items.begin(), items.end(), text);
        ASSERT_NE(item, items.end()) << text;
        // CB_SETCURSEL changes the selection without notifying the parent, so the next line sends
        // the CBN_SELCHANGE that a user's choice would cause.
        SendMessage(combo, CB_SETCURSEL, WPARAM(item - items.begin()), 0);
        // Uses the 16-bit message layout: the control's id in wParam, its handle in the low word
        // of lParam and the notification code in the high word.
        SendMessage(modal, WM_COMMAND, WPARAM(id), LPARAM(MAKELONG(uint16_t(HandleValue(combo)), CBN_SELCHANGE)));
        ptest::RunUntilIdle();
    }

    std::string cat_;
    std::unique_ptr<TApplication> app_;
    TestFrame* frame_ = nullptr;
};

// ---------------------------------------------------------------- the index

TEST_F(FinderTest, BuildsTheIndexSortedByNameWithCaseAndWritesIt) {
    {
        // The block ends the provider's life. The index is written by its destructor, so the
        // checks of the file have to stand after the block.
        zProductLineProvider provider;
        EXPECT_FALSE(provider.ReadFromCD());
        EXPECT_EQ(provider.EntryCount(), 6) << "the top and category cards are left out";
        EXPECT_EQ(Names(provider), kSortedNames);
        EXPECT_EQ(Cards(provider), kSortedCards);
        for (int16_t i = 0; i < provider.EntryCount(); ++i) {
            const zFindEntry& e = provider.EntryAt(i);
            EXPECT_EQ(e.mName, NameOf(e.mCard));
            EXPECT_EQ(e.mPublisher, PublisherOf(e.mCard));
            EXPECT_EQ(e.mCategory, CategoryOf(e.mCard));
        }
        EXPECT_FALSE(InstallIndexWritten()) << "written when the provider goes";
    }
    ASSERT_TRUE(InstallIndexWritten());
    const std::string file = testsupport::ReadFile(InstallIndexHost());
    // The expected bytes come from the cards themselves in sorted order, and the whole file is
    // compared, so a wrong length or byte order shows as well as a wrong entry.
    std::vector<zFindEntry> expected;
    for (int16_t card : kSortedCards) expected.push_back(EntryOf(card));
    EXPECT_EQ(file, IndexFile(6, expected)) << "little-endian, the unused tail zero-filled";
    EXPECT_FALSE(std::filesystem::exists(CdIndexHost()));
}

TEST_F(FinderTest, BuildFindIndexWritesTheIndexOnceAtStartUp) {
    BuildFindIndex();
    ASSERT_TRUE(InstallIndexWritten());
    EXPECT_EQ(Get16(testsupport::ReadFile(InstallIndexHost()), 0), 6);
}

TEST_F(FinderTest, ASoundCdIndexIsReadAndNotWritten) {
    // Two entries in an order the builder would not give, so reading shows.
    testsupport::WriteFile(CdIndexHost(), IndexFile(2, {EntryOf(kZed), EntryOf(kGo)}, '\x7f'));
    {
        // Taken as entries, the 7F fill would give indices of 0x7F7F = 32639, so the provider has
        // to stop after the two entries that the count announces.
        zProductLineProvider provider;
        EXPECT_TRUE(provider.ReadFromCD());
        EXPECT_EQ(Names(provider), (std::vector<std::string>{"Zed Editor", "go board"}));
        EXPECT_EQ(Cards(provider), (std::vector<int16_t>{kZed, kGo}));
    }
    EXPECT_FALSE(InstallIndexWritten());
}

TEST_F(FinderTest, ADamagedCdIndexIsRebuiltAndWritten) {
    // A count is the first index past the end, so it is the smallest value above the range that
    // has to be refused.
    const int16_t cards = gpCardFile->Count();
    const int16_t texts = gpTextFile->Count();
    const std::string good = IndexFile(1, {EntryOf(kGo)});
    struct Case {
        const char* name;
        std::string file;
    };
    // The cases with a bad index change one field of an otherwise sound entry, so that only the
    // check of that field can refuse the file. The short file keeps 14 bytes: the count, the first
    // entry and half of the second.
    const std::vector<Case> cases = {
        {"negative count", IndexFile(-1, {})},
        {"count above 500", IndexFile(501, {EntryOf(kGo)})},
        {"card index past the card file", IndexFile(1, {{cards, NameOf(kGo), PublisherOf(kGo), CategoryOf(kGo)}})},
        {"negative card index", IndexFile(1, {{-1, NameOf(kGo), PublisherOf(kGo), CategoryOf(kGo)}})},
        {"name past the text file", IndexFile(1, {{kGo, texts, PublisherOf(kGo), CategoryOf(kGo)}})},
        {"negative publisher", IndexFile(1, {{kGo, NameOf(kGo), -1, CategoryOf(kGo)}})},
        {"category past the text file", IndexFile(1, {{kGo, NameOf(kGo), PublisherOf(kGo), texts}})},
        // The count promises two entries, the file ends inside the second.
        {"short file", IndexFile(2, {EntryOf(kGo), EntryOf(kGo)}).substr(0, 2 + 8 + 4)},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the file written for the case before would satisfy the last check. On the
        // first pass there is nothing to remove, which is no error.
        std::filesystem::remove(InstallIndexHost());
        testsupport::WriteFile(CdIndexHost(), c.file);
        testsupport::DiagCapture diag;
        {
            zProductLineProvider provider;
            EXPECT_FALSE(provider.ReadFromCD());
            EXPECT_EQ(Names(provider), kSortedNames);
        }
        EXPECT_NE(diag.Text().find("qvfind.idx"), std::string::npos) << diag.Text();
        EXPECT_TRUE(InstallIndexWritten());
    }
    // The same file with sound indices is trusted.
    testsupport::WriteFile(CdIndexHost(), good);
    zProductLineProvider provider;
    EXPECT_TRUE(provider.ReadFromCD());
    EXPECT_EQ(Names(provider), std::vector<std::string>{"go board"});
}

TEST_F(FinderTest, AnEmptyCdIndexListsNothing) {
    // A count of 0 is a valid index and not damage, so the provider keeps it and does not build
    // the six entries.
    testsupport::WriteFile(CdIndexHost(), IndexFile(0, {}));
    zProductLineProvider provider;
    EXPECT_TRUE(provider.ReadFromCD());
    EXPECT_EQ(provider.LineCount(), 0);
    // Starts at a value other than -1, so the check proves that FindLine sets it. With no lines
    // there is nothing to point at and -1 comes back; a miss in a filled list gives a shown line
    // instead.
    int32_t line = 7;
    EXPECT_FALSE(provider.FindLine(zStr("a"), line));
    EXPECT_EQ(line, -1);
}

TEST_F(FinderTest, AFailedWriteIsLoggedAndStartUpGoesOn) {
    std::filesystem::remove_all(cat_ + "/c/ARBOLETA");
    testsupport::DiagCapture diag;
    zErrorContext context("test");
    // zTry gives the code of an error that left the lambda, or 0. ShowTopCard runs only if
    // BuildFindIndex returned normally, so the window of kTop checked below proves that the failed
    // write stopped nothing.
    int16_t caught = zTry([] {
        BuildFindIndex();
        gpCatalogue->ShowTopCard();
    });
    EXPECT_EQ(caught, 0) << "no error leaves the provider's destruction";
    EXPECT_NE(diag.Text().find("The product index was not written"), std::string::npos) << diag.Text();
    EXPECT_NE(diag.Text().find("qvfind.idx"), std::string::npos) << diag.Text();
    EXPECT_NE(gpCatalogue->CardWindow(kTop), nullptr) << "the top card is shown after all";
}

// ---------------------------------------------------------------- filters and search

TEST_F(FinderTest, FiltersByCategoryAndPublisher) {
    zProductLineProvider p;
    const int16_t games = CategoryOf(kChess), tools = CategoryOf(kSweep);
    const int16_t pawn = PublisherOf(kChess), stone = PublisherOf(kGo);
    struct Case {
        int16_t category, publisher;
        std::vector<int16_t> cards;
    };
    // Both conditions have to hold: "bolt" is from Stone Inc but not in games, so games with stone
    // leaves only "go board", and tools with stone leaves nothing. The lines that remain keep the
    // order of the index.
    const std::vector<Case> cases = {
        {games, 0, {kChess, kGo}},
        {tools, 0, {kSweep, kZed, kAtlas}},
        {0, stone, {kBolt, kGo}},
        {games, stone, {kGo}},
        {tools, stone, {}},
        {0, pawn, {kChess, kAtlas}},
        {0, 0, kSortedCards},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "/" << c.publisher);
        p.SetFilter(c.category, c.publisher);
        EXPECT_EQ(Cards(p), c.cards);
        // Outside the lines there is no card and no text.
        for (int32_t line : {int32_t(-1), p.LineCount(), int32_t(499), int32_t(500)}) {
            zStr text("x");
            p.LineText(line, text);
            EXPECT_STREQ(text.CStr(), "") << line;
            EXPECT_EQ(p.LineToCard(line), -1) << line;
        }
    }
}

TEST_F(FinderTest, FindLineSearchesTheShownLinesWithoutCase) {
    zProductLineProvider p;
    const int16_t tools = CategoryOf(kSweep), broom = PublisherOf(kSweep), pawn = PublisherOf(kChess);
    struct Case {
        int16_t category, publisher;
        const char* typed;
        bool found;
        int32_t line;  // the shown line found
    };
    const std::vector<Case> cases = {
        // All six: "Chess Master", "Disk Sweeper", "Zed Editor", "atlas of maps", "bolt", "go board".
        {0, 0, "chess", true, 0},
        {0, 0, "CHESS M", true, 0},
        {0, 0, "d", true, 1},
        {0, 0, "z", true, 2},
        {0, 0, "ATLAS", true, 3},
        {0, 0, "Bolt", true, 4},  // before "Chess" without case, after it with case
        {0, 0, "GO", true, 5},
        {0, 0, "go board!", false, -2},
        {0, 0, "x", false, -2},
        // Tools: "Disk Sweeper", "Zed Editor", "atlas of maps".
        {tools, 0, "atlas", true, 2},
        {tools, 0, "D", true, 0},
        {tools, 0, "zed", true, 1},
        {tools, 0, "chess", false, -2},
        // Pawn Ltd: "Chess Master", "atlas of maps".
        {0, pawn, "A", true, 1},
        {0, pawn, "c", true, 0},
        // Tools by Broom Co: "Disk Sweeper", "Zed Editor".
        {tools, broom, "ZE", true, 1},
        {tools, broom, "atlas", false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "/" << c.publisher << " \"" << c.typed << "\"");
        p.SetFilter(c.category, c.publisher);
        int32_t line = -7;
        EXPECT_EQ(p.FindLine(zStr(c.typed), line), c.found);
        if (c.found) {
            EXPECT_EQ(line, c.line);
        } else {
            // Can be asked because each filter in the table leaves at least two lines; an empty
            // list would give -1.
            EXPECT_GE(line, 0) << "a shown line";
            EXPECT_LT(line, p.LineCount());
        }
    }
}

// ---------------------------------------------------------------- the dialog

TEST_F(FinderTest, TheListsOfferEachCategoryAndPublisherOnce) {
    std::vector<std::pair<std::string, int16_t>> categories, publishers;
    int32_t lines = -1;
    bool ok = RunFinder([&](HWND modal) {
        zQvFindUi* d = Dialog(modal);
        ASSERT_NE(d, nullptr);
        categories = Items(d->CategoryList());
        publishers = Items(d->PublisherList());
        EXPECT_EQ(ptest::SelectedText(d->CategoryList()->HWindow), " all products");
        EXPECT_EQ(ptest::SelectedText(d->PublisherList()->HWindow), " all publishers");
        lines = d->ProductList()->LineCount();
        // Posted rather than sent, so the dialog closes after this handler has returned.
        PostMessage(modal, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(lines, 6);
    // Index of an empty text, which has to differ from 0, since key 0 turns the filter off.
    const int16_t none = CategoryOf(kBolt);
    // The empty category of a product no category lists sorts first; " all products" is still chosen.
    EXPECT_EQ(categories, (std::vector<std::pair<std::string, int16_t>>{
                              {"", none}, {" all products", 0}, {"Games", CategoryOf(kChess)}, {"Tools", CategoryOf(kSweep)}}));
    EXPECT_EQ(publishers, (std::vector<std::pair<std::string, int16_t>>{{" all publishers", 0},
                                                                        {"Broom Co", PublisherOf(kSweep)},
                                                                        {"Pawn Ltd", PublisherOf(kChess)},
                                                                        {"Stone Inc", PublisherOf(kGo)}}));
}

TEST_F(FinderTest, ChoosingAFilterReloadsTheListAndAllProductsUndoesIt) {
    // The five steps give: Tools alone 3; with Broom Co 2; Broom Co in all categories still 2, as
    // undoing one filter leaves the other; no filter 6; the empty category 1, which is "bolt".
    std::vector<int32_t> counts;
    RunFinder([&](HWND modal) {
        zQvFindUi* d = Dialog(modal);
        ASSERT_NE(d, nullptr);
        Choose(modal, kFinderCategoryId, "Tools");
        counts.push_back(d->ProductList()->LineCount());
        EXPECT_EQ(d->Provider().CategoryFilter(), CategoryOf(kSweep));
        Choose(modal, kFinderPublisherId, "Broom Co");
        counts.push_back(d->ProductList()->LineCount());
        Choose(modal, kFinderCategoryId, " all products");
        counts.push_back(d->ProductList()->LineCount());
        EXPECT_EQ(d->Provider().CategoryFilter(), 0);
        Choose(modal, kFinderPublisherId, " all publishers");
        counts.push_back(d->ProductList()->LineCount());
        Choose(modal, kFinderCategoryId, "");
        counts.push_back(d->ProductList()->LineCount());
        EXPECT_EQ(d->Provider().LineToCard(0), kBolt) << "the product no category lists";
        PostMessage(modal, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 2, 2, 6, 1}));
}

TEST_F(FinderTest, FindShowsTheCardOfTheSelectedShownLine) {
    // Tools by Broom Co: line 1 is "Zed Editor".
    bool ok = RunFinder([&](HWND modal) {
        zQvFindUi* d = Dialog(modal);
        ASSERT_NE(d, nullptr);
        // This sets the filter past the combo boxes, so the product list has to be refreshed
        // before a line of the new list can be selected.
        d->Provider().SetFilter(CategoryOf(kSweep), PublisherOf(kSweep));
        d->ProductList()->Refresh();
        d->ProductList()->SelectLine(1);
        ptest::ClickWindow(GetDlgItem(modal, IDOK));
    });
    EXPECT_TRUE(ok);
    ptest::RunUntilIdle();
    EXPECT_NE(gpCatalogue->CardWindow(kZed), nullptr);
    EXPECT_EQ(gpCatalogue->CardWindow(kSweep), nullptr);
}

TEST_F(FinderTest, FindWithoutASelectionShowsNoCard) {
    bool ok = RunFinder([&](HWND modal) { ptest::ClickWindow(GetDlgItem(modal, IDOK)); });
    EXPECT_TRUE(ok);
    ptest::RunUntilIdle();
    for (int16_t card : kSortedCards) EXPECT_EQ(gpCatalogue->CardWindow(card), nullptr) << card;
}

TEST_F(FinderTest, TypingInTheEditLineSelectsAMatchingLine) {
    std::vector<std::string> selected;
    RunFinder([&](HWND modal) {
        zQvFindUi* d = Dialog(modal);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->ProductList()->EditLine(), nullptr);
        HWND edit = d->ProductList()->EditLine()->HWindow;
        for (const char* typed : {"BO", "atl"}) {
            // TypeText sends keys to the window with the focus, and the line is emptied first so
            // that the second word does not become "BOatl".
            SetFocus(edit);
            SetWindowText(edit, "");
            ptest::TypeText(typed);
            ptest::RunUntilIdle();
            zStr text;
            d->Provider().LineText(d->ProductList()->GetSelection(), text);
            selected.push_back(text.CStr());
        }
        PostMessage(modal, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(selected, (std::vector<std::string>{"bolt", "atlas of maps"}));
}

TEST_F(FinderTest, EachRunOfTheFinderWritesTheBuiltIndexAgain) {
    RunFinder([&](HWND modal) {
        // The provider lives as long as the dialog, and its destructor does the writing, so the
        // file is there only after RunFinder returns.
        EXPECT_FALSE(InstallIndexWritten()) << "not while the dialog is open";
        PostMessage(modal, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(InstallIndexWritten());
}

// Texts that are equal without case, and more publishers than the list holds.
class CrowdedFinderTest : public FinderTest {
protected:
    // Thirty products from thirty publishers. p0 and p1 are in "GAMES", p2 is in "games", and the
    // other 27 are in no category, which brings the empty category text into the list.
    std::string Description() override {
        std::string d = "cd-drive D\ntop\n  title \"Shelf\"\n  children upper lower\n"
                        "category upper\n  title \"GAMES\"\n  text \"Loud.\"\n  children p0 p1\n"
                        "category lower\n  title \"games\"\n  children p2\n";
        for (int i = 0; i < 30; ++i) {
            char name[8];
            // Two digits make the text order equal to the number order: unpadded, "Product 10"
            // would sort before "Product 2".
            std::snprintf(name, sizeof name, "%02d", i);
            d += std::string("product p") + std::to_string(i) + "\n  title \"Product " + name +
                 "\"\n  publisher \"Maker " + name + "\"\n  folder \\P" + std::to_string(i) + "\n";
        }
        return d;
    }
};

TEST_F(CrowdedFinderTest, KeysStayWithTheirTextsAndLaterPublishersAreDropped) {
    std::vector<std::pair<std::string, int16_t>> categories;
    std::vector<std::string> publishers;
    RunFinder([&](HWND modal) {
        zQvFindUi* d = Dialog(modal);
        ASSERT_NE(d, nullptr);
        categories = Items(d->CategoryList());
        publishers = ptest::ListItems(d->PublisherList()->HWindow);
        PostMessage(modal, WM_COMMAND, IDCANCEL, 0);
    });
    // "", " all products", "GAMES" and "games" in either order; each item's
    // key is the text index of exactly its own text.
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories[1], (std::pair<std::string, int16_t>{" all products", 0}));
    // Item 1 is left out because its key 0 stands for all and is not the index of its text.
    for (size_t i : {0u, 2u, 3u})
        EXPECT_STREQ(gpTextFile->Text(categories[i].second).CStr(), categories[i].first.c_str()) << i;
    // Two texts that differ only in case keep two keys; a list that compared them without case
    // could drop one or give both the same key.
    EXPECT_NE(categories[2].second, categories[3].second);
    std::vector<std::string> expected{" all publishers"};
    for (int i = 0; i < 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Maker %02d", i);
        expected.push_back(name);
    }
    EXPECT_EQ(publishers, expected) << "the first 24 met in name order";
}

}  // namespace
