// The retrieval end to end on a fixture catalogue: the space check, the
// Products to Retrieve dialog driven like a user, the files unpacked under
// the destination compared byte for byte, the order shrinking by the lines
// retrieved, and the products that are not retrieved.
#include "store/retrieve.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/stdext.h"
#include "platform/kernel.h"
#include "platform/owl.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "storage/askhook.h"
#include "storage/file.h"
#include "store/catalog.h"
#include "store/features.h"
#include "store/instpath.h"
#include "store/qvobjekt.h"
#include "store/storeprog.h"
#include "tests/fixtures/archive_gen.h"
#include "tests/store/catalogue_fixture.h"
#include "tools/catbuild/catbuild.h"

namespace {

// Products with their folders; two more whose titles stand in for folder
// texts that name no folder of their own.
const char* const kProducts[][3] = {
    {"chess", "Chess Master", "\\GAMES\\CHESS"},
    {"tiles", "Tile Garden", "\\GAMES\\TILES"},
    {"quill", "Quill Writer With A Name Longer Than Thirty", "\\OFFICE\\QUILL"},
    {"dots", "\\GAMES\\..", "\\ODD\\DOTS"},
    {"root", "\\", "\\ODD\\ROOT"},
};

// A text in the notation's quotes.
std::string Quoted(const std::string& text) {
    // Puts a backslash before each backslash and quote, so the title \GAMES\.. is written as
    // "\\GAMES\\..". Description quotes titles this way, while folder texts go in bare.
    std::string q = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') q += '\\';
        q += c;
    }
    return q + "\"";
}

// Writes the whole catalogue from kProducts, once as the children of the one category and once as
// product blocks. Each product gets the same two price lines, 9.99 at index 0 and 25.00 at index
// 1, which the tests choose by index.
std::string Description() {
    std::string d = "cd-drive D\ninstall C:\\ARBOLETA\n";
    d += "top\n  title \"Shelf\"\n  text \"The top.\"\n  children all\n";
    d += "category all\n  title \"All\"\n  text \"Everything.\"\n  icon star ff0000\n  children";
    for (const auto& p : kProducts) d += std::string(" ") + p[0];
    d += "\n";
    for (const auto& p : kProducts)
        d += std::string("product ") + p[0] + "\n  title " + Quoted(p[1]) + "\n  text \"About.\"\n  publisher \"Maker\"\n" +
             "  folder " + p[2] + "\n  summary \"9.99\"\n  price 1 \"one\" \"9.99\"\n  price 3 \"three\" \"25.00\"\n";
    return d;
}

// Reads four bytes, lowest first: 10 27 00 00 in hex gives 10000. The casts to uint8_t keep a byte
// above 7F from spreading its sign over the higher bits. The caller must make sure that four bytes
// exist at the offset.
uint32_t Get32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The reverse of Get32: 0xC0000000 is stored as 00 00 00 C0. It overwrites in place, so the text
// keeps its length and must already reach past the offset.
void Put32At(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The question handler is a plain function without access to the fixture, so what it records lives
// in globals, which SetUp resets for each test.
std::vector<std::string> gQuestions;
// The store progress as the unpacker's question found it.
struct ProgressSeen {
    // Starts as true so that a test expecting false cannot pass unless a question really came
    // while a progress existed.
    bool cancellable = true;
    std::string prompt;
    int32_t max = 0;
} gProgressSeen;

// Answers every question with false and keeps its text. The progress is copied at that moment
// because it is gone once the retrieval ends. A later question overwrites the earlier snapshot,
// and a question without a progress leaves it alone.
bool RecordQuestion(const zStr& message) {
    gQuestions.push_back(message.CStr());
    if (const zStoreProgress* progress = StoreProgress())
        gProgressSeen = {progress->Cancellable(), progress->Prompt().CStr(), progress->Max()};
    return false;
}

// A test puts archives on the CD where it needs special ones, fills order_ through Order, then
// calls RunDialog and looks at the recorded lines and alerts, the files under the destination and
// what is left in the order.
class RetrieveTest : public storetest::CatalogueFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SetUpCatalogue(Description(), "retrieve"));
        ptest::UseTestClock(1000);
        gQuestions.clear();
        gProgressSeen = ProgressSeen();
        SetAskNoYesHandlers(&RecordQuestion, &RecordQuestion);
        Open();
        DestinationDirectory() = zPath("C:\\DEST\\");
        // mkdir fails on a folder that already exists, so this also shows that the test starts
        // with a fresh destination. DestHost names the same folder from the host's side.
        ASSERT_EQ(::mkdir(Host("C:\\").append("/DEST").c_str(), 0777), 0);
    }
    // The handlers, the free space and the progress belong to the whole process, so they are put
    // back here before the base class closes the catalogue; otherwise the next test would inherit
    // them.
    void TearDown() override {
        StoreProgressStop();
        SetAskNoYesHandlers(nullptr, nullptr);
        ptest::SetFreeDiskSpace(-1);
        CatalogueFixture::TearDown();
    }

    // The card record of product i of kProducts.
    static CardRecord Card(size_t i) {
        // Searches by type and title instead of assuming that card indices match positions in
        // kProducts. When nothing matches, the test is marked as failed but goes on with a default
        // record.
        for (int16_t n = 0; n < gpCatalogue->CardCount(); ++n) {
            CardRecord r = gpCardFile->GetCard(n);
            if (r.mCardType == CardRecord::kProductCard && gpTextFile->Text(r.mName) == zStr(kProducts[i][1]))
                return r;
        }
        ADD_FAILURE() << "no card for " << kProducts[i][0];
        return CardRecord();
    }
    // Adds product i to the order with price line priceIndex; folder -1
    // takes the product's own folder text, else the text index given.
    void Order(size_t i, int16_t priceIndex = 0, int16_t folder = -1) {
        const CardRecord card = Card(i);
        PriceRecord price;
        ReadPriceRecord(price, card.mPrice);
        // The folder is passed as a text index, so any text of the catalogue can stand in for it,
        // a product's title included. Index 0 counts as a given folder, which is why -1 is the
        // value for the product's own.
        ASSERT_TRUE(order_.AddLineItem(price.mName, folder >= 0 ? folder : card.mFolder));
        // Sets the price on the line added last, so it has to follow AddLineItem directly.
        order_.SetLastPriceLine(PricePartOf(price.maLines[priceIndex]), priceIndex);
    }
    // Replaces product i's archive on the CD.
    void PutArchive(size_t i, const std::string& bytes) {
        // HostTail turns \GAMES\CHESS into /GAMES/CHESS with its leading slash, so no separator is
        // needed after the CD's folder.
        testsupport::WriteFile(cat_ + "/cd" + HostTail(kProducts[i][2]) + "/APPLIC.ENC", bytes);
    }
    static std::string HostTail(const std::string& dos) {
        std::string s = dos;
        for (char& c : s)
            if (c == '\\') c = '/';
        return s;
    }
    std::string DestHost(const std::string& tail) const { return cat_ + "/c/DEST/" + tail; }

    // Runs the dialog, pressing the button; the dialog's list and any store
    // alert shown after it are recorded.
    void RunDialog(int16_t button) {
        // Two handlers are queued before RunProducts, which runs its dialogs to the end before it
        // returns. The first serves the Products dialog, the second the message after it, so their
        // order matters.
        ptest::OnModalIdle([this, button](HWND dialog) {
            dialogShown_ = true;
            caption_ = ptest::WindowText(dialog);
            HWND list = ptest::FindChild(dialog, kProductsListId);
            lines_.clear();
            const int16_t count = int16_t(SendMessage(list, LB_GETCOUNT, 0, 0));
            for (int16_t i = 0; i < count; ++i) {
                char text[256] = {};
                SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
                lines_.push_back(text);
            }
            // Runs when the list has been read and the dialog is still open. Whatever a test
            // changes here meets the unpacking but not the space check or the listing before it.
            if (beforeClick_) beforeClick_();
            ptest::ClickWindow(ptest::FindChild(dialog, button));
            return true;
        });
        ptest::OnModalIdle([this](HWND alert) {
            qvAlert_ = ptest::WindowText(ptest::FindChild(alert, kQvAlertStaticId));
            ptest::ClickWindow(ptest::FindChild(alert, IDOK));
            return true;
        });
        RunProducts(order_);
        // A refused space check leaves both handlers unused, and a retrieval without success
        // leaves the second. Dropping them keeps them from answering the dialogs of a later call.
        ptest::ClearModalIdle();
    }
    std::vector<std::string> OrderNames() const {
        std::vector<std::string> names;
        for (int16_t i = 0; i < order_.NumLineItems(); ++i) names.push_back(order_.LineName(i));
        return names;
    }

    zOrder order_;
    std::function<void()> beforeClick_;
    bool dialogShown_ = false;
    std::string caption_;
    std::vector<std::string> lines_;
    std::string qvAlert_;
};

const std::string kOneText =
    "You have successfully downloaded one product. Please read the arboleta.txt file downloaded with your software "
    "for any special installation instructions.";

TEST_F(RetrieveTest, ChessIsRetrievedIntoItsFolderFileForFile) {
    fixture::ArcSpec arc;
    // The last two numbers are the parent folder and the folder's own number: CHESS is 1, DATA is
    // 2 inside 1, and OPENINGS is 3 inside 2. The third value of each file below names its folder
    // the same way, so SICILIAN.PGN ends up in CHESS/DATA/OPENINGS.
    arc.folders = {{"CHESS", "", 0, 1}, {"DATA", "", 1, 2}, {"OPENINGS", "", 2, 3}};
    arc.files = {{"README", "TXT", 1, "Chess Master\r\n"},
                  {"BOARD", "DAT", 2, fixture::Pattern(5000, 7)},
                  {"EMPTY", "", 2, ""},
                  {"SICILIAN", "PGN", 3, fixture::Pattern(1024, 9)}};
    PutArchive(0, fixture::BuildArchive(arc));
    Order(0);

    RunDialog(IDOK);
    ASSERT_TRUE(dialogShown_);
    EXPECT_EQ(caption_, "Products to Retrieve");
    ASSERT_EQ(lines_.size(), 1u);
    // Four fields separated by tabs: the number and label of the chosen price line, the title, and
    // the price padded on the left to 13 characters, here nine spaces and four characters.
    EXPECT_EQ(lines_[0], "1\tone\tChess Master\t         9.99");
    EXPECT_EQ(qvAlert_, kOneText);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_TRUE(gQuestions.empty()) << gQuestions.front();

    const struct {
        const char* path;
        const std::string& data;
    } files[] = {{"CHESS/README.TXT", arc.files[0].data},
                 {"CHESS/DATA/BOARD.DAT", arc.files[1].data},
                 {"CHESS/DATA/EMPTY", arc.files[2].data},
                 {"CHESS/DATA/OPENINGS/SICILIAN.PGN", arc.files[3].data}};
    // Comparing inside EXPECT_TRUE reports only the path on a mismatch and keeps thousands of
    // binary bytes out of the test output.
    for (const auto& f : files) EXPECT_TRUE(testsupport::ReadFile(DestHost(f.path)) == f.data) << f.path;
    EXPECT_EQ(order_.NumLineItems(), 0);
    EXPECT_EQ(StoreProgress(), nullptr);
    // The archive on the CD is left as it was.
    EXPECT_TRUE(testsupport::ReadFile(cat_ + "/cd/GAMES/CHESS/APPLIC.ENC") == fixture::BuildArchive(arc));
}

TEST_F(RetrieveTest, ThreeProductsAreCountedAndListed) {
    Order(0);
    // Price index 1 selects the second price line, which is why this line shows 3, three and
    // 25.00. The other two orders use index 0.
    Order(1, 1);
    Order(2);
    RunDialog(IDOK);
    ASSERT_EQ(lines_.size(), 3u);
    EXPECT_EQ(lines_[1], "3\tthree\tTile Garden\t        25.00");
    // The title has 43 characters. It is cut to its first 26 and three dots, 29 in all.
    EXPECT_EQ(lines_[2], "1\tone\tQuill Writer With A Name L...\t         9.99");
    EXPECT_EQ(qvAlert_,
              "You have successfully downloaded 3 products. Please read the arboleta.txt file downloaded with your "
              "software for any special installation instructions.");
    // Every line was retrieved, so the order ends up empty.
    EXPECT_EQ(order_.NumLineItems(), 0);
    for (const char* readMe : {"CHESS/ARBOLETA.TXT", "TILES/ARBOLETA.TXT", "QUILL/ARBOLETA.TXT"})
        EXPECT_FALSE(testsupport::ReadFile(DestHost(readMe)).empty()) << readMe;
}

TEST_F(RetrieveTest, TheSpaceCheckPassesAtExactlyTheNeedAndFailsOneByteShort) {
    // Two products whose needs together pass 32 bits.
    for (size_t i : {0, 1}) {
        fixture::ArcSpec arc;
        arc.folders = {{"X", "", 0, 1}};
        std::string bytes = fixture::BuildArchive(arc);
        // The space check takes a product's need from the four bytes at offset 12, so a small
        // archive can claim 3,221,225,472 bytes. Two of them make 6,442,450,944, while a 32-bit
        // sum would wrap to 2,147,483,648.
        Put32At(bytes, 12, 0xC0000000u);
        PutArchive(i, bytes);
        Order(i);
    }
    const int64_t need = 2 * int64_t(0xC0000000u);
    ptest::SetFreeDiskSpace(need - 1);
    // The check comes before the dialog, so on a refusal no button is pressed. The order must keep
    // both lines.
    RunDialog(IDCANCEL);
    EXPECT_FALSE(dialogShown_);
    ASSERT_EQ(alerts.size(), 1u);
    // Free space is reported up to 2,147,483,647.
    EXPECT_EQ(alerts[0], "6442450944 bytes needed for products, 2147483647 available.");
    EXPECT_EQ(order_.NumLineItems(), 2);

    // One product of 1,000 bytes: exactly enough passes, one byte less not.
    order_.RemoveLineItem(1);
    // Only the claimed need changes, the rest of the archive stays as written above. With one line
    // left in the order, the total is exactly 1,000.
    std::string bytes = testsupport::ReadFile(cat_ + "/cd/GAMES/CHESS/APPLIC.ENC");
    Put32At(bytes, 12, 1000);
    PutArchive(0, bytes);
    for (int64_t free : {int64_t(999), int64_t(1000)}) {
        SCOPED_TRACE(free);
        // The alerts would otherwise pile up over the two passes, and RunDialog sets dialogShown_
        // but does not clear it.
        alerts.clear();
        dialogShown_ = false;
        ptest::SetFreeDiskSpace(free);
        RunDialog(IDCANCEL);
        EXPECT_EQ(dialogShown_, free == 1000);
        const std::vector<std::string> expected =
            free == 999 ? std::vector<std::string>{"1000 bytes needed for products, 999 available."}
                        : std::vector<std::string>{};
        EXPECT_EQ(alerts, expected);
    }
    // Cancel Purchase leaves the order as it was.
    EXPECT_EQ(OrderNames(), std::vector<std::string>{"Chess Master"});
}

TEST_F(RetrieveTest, AFailedProductStaysInTheOrderAndTheOthersGo) {
    fixture::ArcSpec bad;
    bad.folders = {{"CHESS", "", 0, 1}};
    bad.files = {{"README", "TXT", 1, "text", 0x20, 0, true}};  // wrong checksum
    PutArchive(0, fixture::BuildArchive(bad));
    Order(0);
    Order(1);
    RunDialog(IDOK);
    // Chess comes first and fails on its checksum, so the snapshot below was taken while chess was
    // being unpacked and tiles was still to come.
    ASSERT_FALSE(gQuestions.empty()) << "the unpacker asks its own questions";
    EXPECT_FALSE(gProgressSeen.cancellable);
    EXPECT_EQ(gProgressSeen.prompt, "Retrieving: CHESS");
    // The 4 is the length of "text", the only file data in the faulty archive. For tiles the
    // matching number is read from offset 16 of its own archive.
    const uint32_t progress0 = 4, progress1 = Get32(testsupport::ReadFile(cat_ + "/cd/GAMES/TILES/APPLIC.ENC"), 16);
    const uint32_t sum = progress0 + progress1;
    // The range covers both products plus half as much again, in whole numbers: a sum of 5 would
    // give 5 + 2 = 7.
    EXPECT_EQ(gProgressSeen.max, int32_t(sum + sum / 2));
    // The message counts the products retrieved, not those ordered, so two lines with one failure
    // give the text for one product.
    EXPECT_EQ(qvAlert_, kOneText);
    EXPECT_EQ(OrderNames(), std::vector<std::string>{"Chess Master"});
    EXPECT_FALSE(testsupport::ReadFile(DestHost("TILES/ARBOLETA.TXT")).empty());
}

TEST_F(RetrieveTest, NothingRetrievedShowsNoMessage) {
    ::remove((cat_ + "/cd/GAMES/CHESS/APPLIC.ENC").c_str());
    Order(0);
    RunDialog(IDOK);
    ASSERT_TRUE(dialogShown_) << "a missing archive does not stop the dialog";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "The files of Chess Master cannot be found on the CD. The product stays in your order.");
    EXPECT_TRUE(gQuestions.empty()) << "the missing archive is not handed to the unpacker";
    // The success message did not come up, so the second handler of RunDialog was not called and
    // the text is still empty.
    EXPECT_EQ(qvAlert_, "");
    EXPECT_EQ(OrderNames(), std::vector<std::string>{"Chess Master"});
}

TEST_F(RetrieveTest, FoldersThatNameNoFolderOfTheirOwnAreRefused) {
    // Folder texts "\GAMES\.." and "\" (the titles of two products), then chess.
    Order(0, 0, Card(3).mName);
    // All three lines are chess by name and price and differ only in the folder text. The
    // remaining two lines are therefore told apart by the alerts, not by their names.
    Order(0, 0, Card(4).mName);
    Order(0);
    RunDialog(IDOK);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find("\\GAMES\\.."), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[1].find("folder \\ cannot"), std::string::npos) << alerts[1];
    EXPECT_EQ(qvAlert_, kOneText);
    EXPECT_EQ(order_.NumLineItems(), 2);
    // Only the chess folder was written: nothing beside or above it.
    EXPECT_TRUE(testsupport::ReadFile(cat_ + "/c/ARBOLETA.TXT").empty());
    EXPECT_TRUE(testsupport::ReadFile(DestHost("ARBOLETA.TXT")).empty());
    EXPECT_FALSE(testsupport::ReadFile(DestHost("CHESS/ARBOLETA.TXT")).empty());
}

// Faults while the second of two products is unpacked: the first stays
// retrieved and leaves the order, the second stays in it after the
// unpacker's failure question, its folder holds no partial file and no
// temporary file and is not left behind empty, and every file is closed.
struct RetrieveFault {
    // Also becomes the test's name, so it has to stay unique among the faults after the characters
    // are replaced.
    const char* what;
    // Takes the base fixture because RetrieveFaultTest is declared only after this struct and
    // itself needs the struct as its parameter. The cast back in the faults below holds because
    // the test passes its own object.
    std::function<void(RetrieveTest&)> arm;  // run just before Retrieve is pressed
    bool raises = false;                      // the unpack raises instead of asking
};

class RetrieveFaultTest : public RetrieveTest, public ::testing::WithParamInterface<RetrieveFault> {
public:
    // The faults are lambdas outside the class and cannot reach the protected cat_ and DestHost,
    // so these public methods hand out the paths they need.
    std::string ChessArchive() const { return cat_ + "/cd/GAMES/CHESS/APPLIC.ENC"; }
    std::string TilesArchive() const { return cat_ + "/cd/GAMES/TILES/APPLIC.ENC"; }
    std::string Dest(const std::string& tail) const { return DestHost(tail); }
};

TEST_P(RetrieveFaultTest, TheRetrievedProductLeavesTheOrderAndTheFailedOneStays) {
    namespace fs = std::filesystem;
    fixture::ArcSpec arc;
    arc.folders = {{"CHESS", "", 0, 1}};
    arc.files = {{"BIG", "DAT", 1, fixture::Pattern(3000, 5)}};
    PutArchive(0, fixture::BuildArchive(arc));
    // Order matters: tiles has to be finished before the fault strikes, so that the test can see a
    // retrieved and a failed product in one run.
    Order(1);  // tiles, sound
    Order(0);  // chess, the faulty one
    int16_t openBefore = 0;
    beforeClick_ = [this, &openBefore] {
        // Counted with the dialog open, so files already open at that point belong to the
        // baseline. The fault is armed only afterwards.
        openBefore = FileManagerOpenCount();
        GetParam().arm(*this);
    };
    RunDialog(IDOK);
    // A fault that has not been used up would otherwise hit the test's own reads below.
    ptest::ClearFileFaults();
    ASSERT_TRUE(dialogShown_);
    EXPECT_EQ(qvAlert_, kOneText);
    EXPECT_EQ(OrderNames(), std::vector<std::string>{"Chess Master"});
    if (GetParam().raises) {
        EXPECT_EQ(alerts, std::vector<std::string>{
                              "The files of Chess Master cannot be found on the CD. The product stays in your order."});
    } else {
        ASSERT_FALSE(gQuestions.empty());
        // Only the last question is compared, so questions asked before it do not matter.
        EXPECT_EQ(gQuestions.back(), GetResString(29739));
    }
    EXPECT_FALSE(testsupport::ReadFile(DestHost("TILES/ARBOLETA.TXT")).empty());
    const std::string chess = DestHost("CHESS");
    // The folder may be missing or may hold something, but not be empty. With the fault that puts
    // a folder at BIG.DAT it still exists, and the check for a regular file below keeps that
    // folder from being read as data.
    if (fs::exists(chess)) {
        EXPECT_FALSE(fs::is_empty(chess)) << "an empty folder is left behind";
        for (const auto& e : fs::recursive_directory_iterator(chess)) {
            // rfind with position 0 gives 0 only for a name that begins with ~UP, so any other
            // name passes.
            EXPECT_NE(e.path().filename().string().rfind("~UP", 0), 0u) << e.path();
            if (e.path().filename() == "BIG.DAT" && fs::is_regular_file(e.path()))
                EXPECT_TRUE(testsupport::ReadFile(e.path().string()) == arc.files[0].data) << "partial BIG.DAT";
        }
    }
    EXPECT_EQ(FileManagerOpenCount(), openBefore);
    EXPECT_LE(ptest::OpenHandleCount(), openBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RetrieveFaultTest,
    ::testing::Values(
        RetrieveFault{"disk full inside the second product",
                      [](RetrieveTest& t) {
                          auto& f = static_cast<RetrieveFaultTest&>(t);
                          // Leaves the need of tiles plus 2,000 bytes. Tiles fits, but BIG.DAT
                          // with its 3,000 bytes runs out on the way. Set any earlier, this would
                          // fail the space check and the dialog would not open.
                          ptest::SetFreeDiskSpace(Get32(testsupport::ReadFile(f.TilesArchive()), 12) + 2000);
                      }},
        // Reads of the archive: magic, two tables, the folder, the table
        // again, the entry, then the data's three blocks.
        RetrieveFault{"EIO on the archive inside a file",
                      [](RetrieveTest&) { ptest::FailRead(8, "CHESS\\APPLIC.ENC", true); }},
        RetrieveFault{"EIO writing the target", [](RetrieveTest&) { ptest::FailWrite(2, "\\CHESS\\"); }},
        RetrieveFault{"EIO on the read-back", [](RetrieveTest&) { ptest::FailRead(1, "\\CHESS\\~UP", true); }},
        RetrieveFault{"failing close of the target",
                      [](RetrieveTest&) { ptest::FailClose(1, "\\CHESS\\~UP", true); }},
        RetrieveFault{"a folder where the target goes",
                      [](RetrieveTest& t) {
                          // Creates BIG.DAT as a folder, and CHESS above it, so a file of that
                          // name cannot be put there.
                          std::filesystem::create_directories(static_cast<RetrieveFaultTest&>(t).Dest("CHESS/BIG.DAT"));
                      }},
        RetrieveFault{"the archive gone when its turn comes",
                      [](RetrieveTest& t) {
                          ::remove(static_cast<RetrieveFaultTest&>(t).ChessArchive().c_str());
                      },
                      true}),
    [](const ::testing::TestParamInfo<RetrieveFault>& info) {
        // Test names may hold only letters, digits and underscores, so "EIO on the read-back"
        // becomes EIO_on_the_read_back. The cast is needed because isalnum is undefined for
        // negative values.
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

TEST(RetrieveTexts, TargetFolderNames) {
    // The name is the last part of the folder text, and one closing backslash does not count.
    // Refused are an empty part, one or two dots, and a part with a slash or a colon.
    const struct {
        const char* folder;
        bool ok;
        const char* name;
    } cases[] = {
        {"\\games\\chess", true, "chess"}, {"\\games\\chess\\", true, "chess"}, {"\\CHESS", true, "CHESS"},
        {"", false, ""},                   {"\\", false, ""},                   {"\\games\\..", false, ".."},
        {"\\games\\.", false, "."},        {"\\games\\a/b", false, "a/b"},      {"\\games\\c:x", false, "c:x"},
    };
    for (const auto& c : cases) {
        zStr name;
        EXPECT_EQ(TargetFolderName(zStr(c.folder), name), c.ok) << c.folder;
        // The name is compared only for accepted folders, so what the call leaves in it after a
        // refusal is not laid down here.
        if (c.ok) {
            EXPECT_STREQ(name.CStr(), c.name) << c.folder;
        }
    }
}

}  // namespace
