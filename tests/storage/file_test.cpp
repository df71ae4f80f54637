/*
 * Exercises zFile on DOS paths that lead to host directories, and the file manager that shares ten
 * host handles among the open files. Most tests put files on the host side, open them by DOS name,
 * and then compare bytes, positions and error texts with what was put there. The manager's open,
 * handle and eviction counts belong to the whole process, so tests that check them close or
 * destroy their files first. Faults such as a failed read or a full disk are injected through
 * ptest, and ErrorOf turns a raised error into its text, empty when nothing was raised.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/str.h"
#include "core/textfile.h"
#include "platform/testing_files.h"
#include "storage/file.h"
#include "storage/osfwin.h"
#include "tests/support/diag_capture.h"
#include "tests/storage/drives.h"
#include "tests/storage/stream_cases.h"

using streamcases::ErrorOf;

namespace {

// zFile under the common stream cases: each stream a new file on C:.
struct FileMaker {
    // The drive is set up once, on the first call, and the static counter then gives each stream a
    // name of its own: C:\S1.BIN, C:\S2.BIN and so on. The bytes are written through zFile itself,
    // and Rewind puts the position back to 0, where a case expects to start reading.
    static std::unique_ptr<zStream> Make(const std::string& bytes) {
        static int n = 0;
        static bool ready = false;
        if (!ready) {
            std::string root = testsupport::FreshDir("streamcases");
            std::filesystem::create_directories(root + "/c");
            setenv("ARBOLET_DRIVES", ("C=" + root + "/c").c_str(), 1);
            ptest::ResetFiles();
            ready = true;
        }
        // Asked at each call and not only in the one-time block, so that a manager shut down
        // between two streams is started again before a file is created.
        if (!FileManagerActive()) FileAutoInit().Init();
        std::string name = "C:\\S" + std::to_string(++n) + ".BIN";
        auto file = std::make_unique<zFile>(name.c_str(), zFile::kCreate);
        file->Write(bytes.data(), int32_t(bytes.size()));
        file->Rewind();
        return file;
    }
};

class File : public drives::Fixture {};


}  // namespace

namespace streamcases {
// The macro looks up the registered suite by its plain name, so it has to stand inside the
// namespace streamcases.
INSTANTIATE_TYPED_TEST_SUITE_P(DiskFile, StreamCases, FileMaker);
}

// 11 files read in turn: the eleventh read's sweep marks the ten files with
// handles, wraps and evicts the first; reading the first again reopens it
// where it was and evicts the next.
TEST_F(File, ElevenFilesShareTenHandles) {
    std::vector<std::unique_ptr<zFile>> files;
    for (int i = 0; i < 11; ++i) {
        std::string name = "F" + std::to_string(i) + ".DAT";
        Put(name, std::string(100, char('a' + i)));
        files.push_back(std::make_unique<zFile>(("C:\\" + name).c_str(), zFile::kReadOnly));
    }
    EXPECT_EQ(FileManagerOpenCount(), 11);
    // Opening a read-only file takes no host handle; the first use does. Eleven files can
    // therefore be open with a handle count of 0.
    EXPECT_EQ(FileManagerHandleCount(), 0);
    EXPECT_EQ(ptest::OpenHandleCount(), 0);
    char c = 0;
    for (int i = 0; i < 10; ++i) {
        files[size_t(i)]->Read(&c, 1);
        EXPECT_EQ(c, char('a' + i));
    }
    // This second read moves the first file to position 2, the value checked once it has lost its
    // handle. Being read last does not spare the file from eviction.
    files[0]->Read(&c, 1);
    EXPECT_EQ(FileManagerHandleCount(), 10);
    int16_t evictions = FileManagerEvictionCount();
    files[10]->Read(&c, 1);
    EXPECT_EQ(c, 'k');
    EXPECT_EQ(FileManagerEvictionCount(), evictions + 1);
    EXPECT_EQ(FileManagerHandleCount(), 10);
    EXPECT_LE(ptest::OpenHandleCount(), 10);
    EXPECT_FALSE(files[0]->HasHandle());
    EXPECT_TRUE(files[1]->HasHandle());
    // Tell needs the handle, so this call alone reopens the first file and takes the handle from
    // the second. That is why HasHandle is checked before and after it.
    EXPECT_EQ(files[0]->Tell(), 2);  // reopened at its former position
    EXPECT_TRUE(files[0]->HasHandle());
    EXPECT_FALSE(files[1]->HasHandle());
    files[0]->Read(&c, 1);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(FileManagerHandleCount(), 10);
}

// 15 files read and written at random against a model: never more than 10
// host handles, and every byte where it belongs.
TEST_F(File, FifteenFilesAtRandomKeepTheirData) {
    // Five files more than there are handles, so random access keeps forcing evictions and
    // reopens.
    const int kFiles = 15;
    std::vector<std::unique_ptr<zFile>> files;
    std::vector<std::string> model(kFiles);
    // A fixed seed repeats the same steps in each run, so a failing step number can be reproduced.
    std::mt19937 rng(5);
    for (int i = 0; i < kFiles; ++i) {
        model[size_t(i)] = streamcases::Pattern(3000, uint32_t(i));
        Put("R" + std::to_string(i) + ".DAT", model[size_t(i)]);
        files.push_back(std::make_unique<zFile>(("C:\\R" + std::to_string(i) + ".DAT").c_str(), zFile::kReadWrite));
    }
    for (int step = 0; step < 3000; ++step) {
        size_t i = rng() % kFiles;
        zFile& f = *files[i];
        std::string& m = model[i];
        int32_t at = int32_t(rng() % m.size());
        int32_t n = int32_t(rng() % 64);
        // Clipped to the end of the file, so the files keep their 3000 bytes and the model needs
        // no growing. At 2990 a length of 40 becomes 10. A length of 0 is possible and is kept
        // away from &got[0] below.
        n = std::min<int32_t>(n, int32_t(m.size()) - at);
        // The first draw sends a third of the steps to writing. The second halves the rest, so
        // writes, reads after a seek and reads without one each get about a third.
        if (rng() % 3 == 0) {
            std::string bytes = streamcases::Pattern(size_t(n), uint32_t(step));
            f.Seek(at);
            f.Write(bytes.data(), n);
            m.replace(size_t(at), size_t(n), bytes);
        } else if (rng() % 2 == 0) {
            f.Seek(at);
            std::string got(size_t(n), '\0');
            if (n > 0) f.Read(&got[0], n);
            ASSERT_EQ(got, m.substr(size_t(at), size_t(n))) << "file " << i << " step " << step;
        } else {
            // A read that goes on from wherever the file was left.
            int32_t pos = f.Tell();
            // At most 8 bytes, fewer near the end: at 2996 it is 4, and at 3000 it is 0 and
            // nothing is read. No Seek comes first, so a position lost by an eviction would show
            // as wrong data.
            int32_t k = std::min<int32_t>(8, int32_t(m.size()) - pos);
            std::string got(size_t(k), '\0');
            if (k > 0) f.Read(&got[0], k);
            ASSERT_EQ(got, m.substr(size_t(pos), size_t(k)));
        }
        ASSERT_LE(ptest::OpenHandleCount(), 10);
        ASSERT_LE(FileManagerHandleCount(), 10);
    }
    // Without an eviction the comparisons above would prove nothing about reopening.
    EXPECT_GT(FileManagerEvictionCount(), 0);
    for (int i = 0; i < kFiles; ++i) {
        // Closed before the host file is compared, so the check covers what really reached the
        // disk.
        files[size_t(i)]->Close();
        EXPECT_EQ(Get("R" + std::to_string(i) + ".DAT"), model[size_t(i)]);
    }
    EXPECT_EQ(ptest::OpenHandleCount(), 0);
    EXPECT_EQ(FileManagerOpenCount(), 0);
}

// A file opened by a relative name and evicted is reopened as the same file
// after the current directory has changed.
TEST_F(File, RelativeFileReopenedAfterChangeOfDirectory) {
    // The same name in two directories with different text: the bytes read later tell which of the
    // two was reopened.
    Put("A/REL.TXT", "from A");
    Put("B/REL.TXT", "from B");
    ChangeCurrentDir("C:\\A");
    zFile rel("REL.TXT", zFile::kReadOnly);
    char c = 0;
    rel.Read(&c, 1);
    ChangeCurrentDir("C:\\B");
    // Ten more files, each read once, make eleven users of ten handles, so rel, the earliest of
    // them, loses its own.
    std::vector<std::unique_ptr<zFile>> others;
    for (int i = 0; i < 10; ++i) {
        Put("O" + std::to_string(i), "x");
        others.push_back(std::make_unique<zFile>(("C:\\O" + std::to_string(i)).c_str(), zFile::kReadOnly));
        others.back()->Read(&c, 1);
    }
    // The file holds a single byte, already read, so it must be rewound before it can be read
    // again.
    others[0]->Rewind();
    others[0]->Read(&c, 1);
    ASSERT_FALSE(rel.HasHandle());
    char rest[6] = {};
    rel.Read(rest, 5);
    // The "f" was read before the eviction. "rom A" shows both the right file and the position 1
    // kept across the reopening.
    EXPECT_EQ(std::string(rest, 5), "rom A");
    EXPECT_STREQ(rel.Describe().CStr(), "file c:\\a\\rel.txt");
}

TEST_F(File, OpenModesTable) {
    // The state kReadOnly is a read-only file on the drive and hides nothing of zFile::kReadOnly,
    // which is an open mode and is written with its class.
    enum State { kExists, kMissing, kReadOnly, kOnCdrom };
    struct Case {
        int16_t mode;
        State state;
        bool opens;
        const char* contentsAfter;  // nullptr: the file does not exist afterwards
    };
    // Modes 0 to 2 need an existing file, 3 empties or creates it, 4 creates it only when missing.
    // Mode 5 works on a generated name, so the named file stays as it was: "old" if it existed,
    // still missing if it did not, and even a read-only one does not stop the open.
    const Case cases[] = {
        {0, kExists, true, "old"},    {0, kMissing, false, nullptr}, {0, kReadOnly, true, "old"},
        {0, kOnCdrom, true, "old"},   {1, kExists, true, "old"},     {1, kMissing, false, nullptr},
        {1, kReadOnly, false, "old"}, {1, kOnCdrom, false, "old"},   {2, kExists, true, "old"},
        {2, kMissing, false, nullptr}, {2, kReadOnly, false, "old"}, {2, kOnCdrom, false, "old"},
        {3, kExists, true, ""},       {3, kMissing, true, ""},       {3, kReadOnly, false, "old"},
        {3, kOnCdrom, false, "old"},  {4, kExists, true, "old"},     {4, kMissing, true, ""},
        {4, kReadOnly, false, "old"}, {4, kOnCdrom, false, "old"},   {5, kExists, true, "old"},
        {5, kMissing, true, nullptr}, {5, kReadOnly, true, "old"},
    };
    // Numbered names give each case a file of its own, untouched by the modes tried before it.
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "M" + std::to_string(n++) + ".TXT";
        char drive = c.state == kOnCdrom ? 'd' : 'c';
        if (c.state != kMissing) Put(name, "old", drive);
        std::string dos = std::string(drive == 'd' ? "D:\\" : "C:\\") + name;
        if (c.state == kReadOnly) {
            ASSERT_TRUE(MakeReadOnly(dos.c_str()));
        }
        zFile f;
        EXPECT_EQ(f.Open(dos.c_str(), c.mode), c.opens) << "mode " << c.mode << " state " << c.state;
        if (c.opens) f.Size();
        f.Close();
        if (c.contentsAfter == nullptr) {
            EXPECT_FALSE(HostExists(name, drive)) << "mode " << c.mode << " state " << c.state;
        } else {
            EXPECT_EQ(Get(name, drive), c.contentsAfter) << "mode " << c.mode << " state " << c.state;
        }
        // The constructor raises where Open returns false. It comes after the check of the
        // contents, because this second open may create or empty the file again.
        std::string message = ErrorOf([&] { zFile g(dos.c_str(), c.mode); });
        EXPECT_EQ(message.empty(), c.opens) << message;
        if (!c.opens) {
            // rfind with start 0 can match only at the beginning, so the result 0 means "starts
            // with". Only the start is compared, and it shows the drive letter in lower case.
            EXPECT_EQ(message.rfind("Couldn't open file " + std::string(1, drive) + ":\\", 0), 0u) << message;
        }
    }
}

TEST_F(File, TemporaryFileIsGoneAfterClose) {
    std::filesystem::create_directories(Host("TMPDIR"));
    setenv("TEMP", "C:\\TMPDIR", 1);
    zFile t("WRK", zFile::kTemporary);
    // The generated name is noted while the file is open, to look for it on the drive after Close.
    std::string path = t.Spec().FullName().CStr();
    // The name given becomes only part of the file's name: a "~" goes in front and the layer adds
    // the rest, so the test compares no more than the beginning.
    EXPECT_EQ(path.rfind("C:\\TMPDIR\\~WRK", 0), 0u) << path;
    t.Write("abc", 3);
    EXPECT_TRUE(FileExists(path.c_str(), 0));
    EXPECT_TRUE(t.IsWritableMode());
    t.Close();
    EXPECT_FALSE(FileExists(path.c_str(), 0));
    t.Close();
    // Opening another file over a temporary one deletes the temporary file.
    Put("KEEP.TXT", "keep");
    // The same zFile is opened again without a Close, so the open itself has to give up the
    // temporary file. KEEP.TXT must survive the later Close, since delete-on-close belongs to the
    // temporary file alone.
    zFile u("WRK", zFile::kTemporary);
    std::string second = u.Spec().FullName().CStr();
    EXPECT_TRUE(u.Open("C:\\KEEP.TXT", zFile::kReadOnly));
    EXPECT_FALSE(FileExists(second.c_str(), 0));
    u.Close();
    EXPECT_EQ(Get("KEEP.TXT"), "keep");
}

// A temporary name the layer made but could not open is not left behind.
TEST_F(File, TemporaryFileWhoseOpenFailsIsRemoved) {
    std::string dir = "C:";
    std::string host = "";
    // Thirteen levels of nine characters after "C:" give a directory of 2 + 13 * 9 = 119
    // characters before any file name is added. That depth is what sets it apart from the TEMP
    // directory of the test above, where the open succeeds.
    for (int i = 0; i < 13; ++i) {
        dir += "\\DIRECTRY";
        host += "/DIRECTRY";
    }
    // The leading slash is cut off because Host takes a path relative to the drive.
    std::filesystem::create_directories(Host(host.substr(1)));
    setenv("TEMP", dir.c_str(), 1);
    zFile t;
    EXPECT_FALSE(t.Open("WRK", zFile::kTemporary));
    EXPECT_TRUE(std::filesystem::is_empty(Host(host.substr(1))));
}

TEST_F(File, SeekAndReadErrors) {
    Put("S.DAT", "0123456789");
    zFile f("C:\\S.DAT", zFile::kReadOnly);
    // With false a seek out of range is reported by the result and stops at the nearer end: 20
    // goes to 10 in this ten-byte file, and -3 goes to 0. With true it raises.
    EXPECT_FALSE(f.RawSeek(20, false));
    EXPECT_EQ(f.Tell(), 10);
    EXPECT_EQ(ErrorOf([&] { f.RawSeek(20, true); }).rfind("Couldn't set position in file c:\\s.dat.", 0), 0u);
    EXPECT_FALSE(f.RawSeek(-3, false));
    EXPECT_EQ(f.Tell(), 0);
    char buf[20];
    f.Seek(8);
    // Read wants its full count and raises when only two of three bytes are left. ReadSome from
    // the same place returns the 2 it could get.
    EXPECT_EQ(ErrorOf([&] { f.Read(buf, 3); }).rfind("Couldn't read from file c:\\s.dat.", 0), 0u);
    // Set again, so that the next check does not depend on where the failed read left the
    // position.
    f.Seek(8);
    EXPECT_EQ(f.ReadSome(buf, 5), 2);
    EXPECT_EQ(ErrorOf([&] { f.Write("x", 1); }).rfind("Couldn't write to file c:\\s.dat.", 0), 0u);
    // The byte asked for after Rewind exists, so the error can come only from the injected fault.
    ptest::FailRead(1);
    f.Rewind();
    EXPECT_NE(ErrorOf([&] { f.Read(buf, 1); }), "");
}

TEST_F(File, HugeReadsAndWrites) {
    // 70000 bytes, and the 66000 written below, are more than a 16-bit count can hold, so both
    // directions must cope with larger sizes.
    std::string big = streamcases::Pattern(70000, 11);
    zFile f("C:\\BIG.DAT", zFile::kCreate);
    f.Write(big.data(), int32_t(big.size()));
    EXPECT_EQ(f.Size(), 70000);
    f.Rewind();
    std::string back(70000, '\0');
    f.Read(&back[0], 70000);
    // Compared as a bool, so that a failure does not print two strings of 70000 bytes.
    EXPECT_TRUE(back == big);
    // The read has left the position at 70000, so this write would lengthen the file and needs
    // space on the disk.
    ptest::SetDiskFull(true);
    EXPECT_EQ(ErrorOf([&] { f.Write(big.data(), 66000); }).rfind("Couldn't write to file c:\\big.dat.", 0), 0u);
}

TEST_F(File, OpenAgainClosesFirstAndCloseTwiceIsHarmless) {
    Put("ONE", "1");
    Put("TWO", "22");
    zFile f("C:\\ONE", zFile::kReadOnly);
    EXPECT_EQ(FileManagerOpenCount(), 1);
    EXPECT_TRUE(f.Open("C:\\TWO", zFile::kReadOnly));
    // Still 1: the second Open let go of ONE before it counted TWO. The size of 2 confirms which
    // file is open now.
    EXPECT_EQ(FileManagerOpenCount(), 1);
    EXPECT_EQ(f.Size(), 2);
    f.Close();
    f.Close();
    EXPECT_FALSE(f.IsOpened());
    EXPECT_EQ(FileManagerOpenCount(), 0);
    EXPECT_EQ(FileManagerHandleCount(), 0);
}

TEST_F(File, ShutdownClosesFilesLeftOpen) {
    Put("L1", "a");
    Put("L2", "b");
    auto a = std::make_unique<zFile>("C:\\L1", zFile::kReadOnly);
    auto b = std::make_unique<zFile>("C:\\L2", zFile::kReadOnly);
    // Uses the first file but not the second, so shutdown meets one file that has been at work and
    // one that was only opened.
    a->Size();
    FileAutoInit().Fini();
    EXPECT_FALSE(a->IsOpened());
    EXPECT_FALSE(b->IsOpened());
    EXPECT_EQ(ptest::OpenHandleCount(), 0);
    EXPECT_EQ(FileManagerOpenCount(), 0);
    // The objects outlive the manager's shutdown, and destroying them then must do no harm.
    a.reset();
    b.reset();
    // The manager is shared by the whole process, so it is started again for the tests that
    // follow.
    FileAutoInit().Init();
}

// Naming a file never raises and searches no PATH.
TEST_F(File, DescribeQualifiesWithoutRaising) {
    zFile f;
    // The failed open still leaves its name in the object, and Describe can give it although the
    // drive is not there.
    EXPECT_FALSE(f.Open("Q:\\NOWHERE\\X.TXT", zFile::kReadOnly));
    EXPECT_STREQ(f.Describe().CStr(), "file q:\\nowhere\\x.txt");
    ChangeCurrentDir("C:\\");
    Put("SUB/Y.TXT", "y");
    ChangeCurrentDir("C:\\SUB");
    zFile g("Y.TXT", zFile::kReadOnly);
    EXPECT_STREQ(g.Describe().CStr(), "file c:\\sub\\y.txt");
    EXPECT_STREQ(g.LowerFileName().CStr(), "y.txt");
    EXPECT_STREQ(g.LowerName().CStr(), "y.txt");
}

TEST_F(File, DateTimeAndCodes) {
    Put("T.DAT", "t");
    // DOS date and time packed in one number. The high half holds the year since 1980 from bit 9,
    // the month from bit 5 and the day. The low half holds the hour from bit 11, the minute from
    // bit 5 and the seconds halved, so 15 stands for 30. The result is 0x2A64528F.
    uint32_t stamp = (uint32_t((2001 - 1980) << 9 | 3 << 5 | 4) << 16) | (10 << 11 | 20 << 5 | 15);
    EXPECT_TRUE(SetFileDateTime("C:\\T.DAT", stamp));
    EXPECT_EQ(FileDateTime("C:\\T.DAT"), stamp);
    // A missing file raises here; it does not come back as false.
    EXPECT_EQ(ErrorOf([&] { SetFileDateTime("C:\\NONE.DAT", stamp); }).rfind("Couldn't open", 0), 0u);
    zFile f("C:\\T.DAT", zFile::kReadOnly);
    f.SetTypeAndCreatorCodes("TEXT", "ttxt");
    zFileSpec spec;
    f.GetSpec(spec);
    EXPECT_STREQ(spec.TypeCodeText().CStr(), "TEXT");
    EXPECT_TRUE(spec.CreatorCodeSet());
    EXPECT_FALSE(f.IsWritableMode());
}

TEST_F(File, ModeNames) {
    std::ostringstream out;
    // Runs one past each end of the modes 0 to 5, so -1 and 6 show the text for an unknown mode
    // with its number.
    for (int16_t m = -1; m <= 6; ++m) {
        FileModeName(out, m);
        out << "|";
    }
    EXPECT_EQ(out.str(),
              "unknown (-1)|Read Only|Write Only|Read/Write|Read/Write, truncate, create if doesn't exist|"
              "Read/Write, create if doesn't exist|Use temp dir, generate name, delete on close|unknown (6)|");
}

TEST_F(File, TextFileOnFileOwnsItsFile) {
    Put("LINES.TXT", "one\r\ntwo\r\n");
    {
        zTextFileOnFile reader(zStr("C:\\LINES.TXT"), 0);
        zStr line;
        ASSERT_TRUE(reader.Read(line));
        EXPECT_STREQ(line.CStr(), "one");
        EXPECT_EQ(FileManagerOpenCount(), 1);
        // A second reader on the same file starts on its own: with 1 as the last argument its
        // first Read gives the line after the first, "two", whatever the other reader has
        // consumed.
        zTextFileOnFile second(zFileSpec("C:\\LINES.TXT"), 0);
        EXPECT_TRUE(second.Read(line, true, 1));
        EXPECT_STREQ(line.CStr(), "two");
    }
    // Both readers are gone with the block, and each closed the file it had opened.
    EXPECT_EQ(FileManagerOpenCount(), 0);
    EXPECT_EQ(ErrorOf([] { zTextFileOnFile missing(zStr("C:\\MISSING.TXT"), 0); }).rfind("Couldn't open", 0), 0u);
    EXPECT_NE(ErrorOf([] { zTextFileOnFile byAlias(uint16_t(0x0401), 0); }), "");
}

TEST_F(File, FileIOChannelTellsOpensAndCloses) {
    Put("CH.TXT", "c");
    zDiagChannel* channel = FindDiagChannel("File IO");
    ASSERT_NE(channel, nullptr);
    // The channel is on and the capture in place before the file is made, since the constructor
    // already writes to the channel.
    channel->Set(true);
    testsupport::DiagCapture capture;
    {
        zFile f("C:\\CH.TXT", zFile::kReadOnly);
    }
    // Switched off after the file's destructor has told of its close, and so that later tests do
    // not write to the channel.
    channel->Set(false);
    // An open closes first, hence the leading "Closing" with 0 files although nothing was open.
    // The count in a closing message is taken before the file leaves it, so the last one still
    // says 1.
    EXPECT_EQ(capture.Text(),
              "Closing file C:\\CH.TXT\n0 files are currently opened.\n"
              "Opening file C:\\CH.TXT with mode Read Only\n1 file is currently opened.\n"
              "Closing file C:\\CH.TXT\n1 file is currently opened.\n");
}

// Names as DOS takes them: trailing blanks and dots name the same file, and
// a name of blanks alone names none.
TEST_F(File, TrailingBlanksAreDroppedAndBlankNamesRefused) {
    Put("FILE.TXT", "data");
    Put("DIR/IN.TXT", "in");
    for (const char* same : {"C:\\FILE.TXT ", "C:\\FILE.TXT  ", "C:\\FILE.TXT. ", "C:\\DIR \\IN.TXT"}) {
        zFile file;
        ASSERT_TRUE(file.Open(same, zFile::kReadOnly)) << same;
        char buf[8] = {};
        // The fourth character tells the two files apart: "D" begins DIR, whose IN.TXT holds 2
        // bytes, while FILE.TXT holds 4.
        EXPECT_EQ(file.ReadSome(buf, 8), same[3] == 'D' ? 2 : 4) << same;
    }
    for (const char* blank : {"C:\\ ", "C:\\   ", "C:\\ \\FILE.TXT", "C:\\ .", "C:\\DIR\\  "}) {
        zFile file;
        // This mode creates a missing file, so false here means that the name was refused and not
        // merely that nothing was found.
        EXPECT_FALSE(file.Open(blank, zFile::kOpenOrCreate)) << blank;
    }
    EXPECT_FALSE(FileExists("C:\\   ", 0));
    // Walks the whole drive, because a refused name could still have left a file or directory of
    // blanks on the host.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Host("")))
        EXPECT_EQ(e.path().filename().string().find(' '), std::string::npos) << e.path() << ": a name with blanks";
}

// A link that leads out of the drive is refused when the file is opened,
// created or reopened, and the file behind it is left as it was.
TEST_F(File, LinksOutOfTheDriveAreRefusedAtEveryOpen) {
    namespace fs = std::filesystem;
    // Written to the fixture's root, outside the directory that stands for drive C:.
    testsupport::WriteFile(mRoot + "/outside.txt", "outside");
    fs::create_symlink(mRoot + "/outside.txt", Host("OUT.TXT"));
    for (int16_t mode : {zFile::kReadOnly, zFile::kReadWrite, zFile::kCreate, zFile::kOpenOrCreate}) {
        zFile file;
        EXPECT_FALSE(file.Open("C:\\OUT.TXT", mode)) << mode;
    }
    // A file replaced by such a link after it was opened is not reopened through it.
    Put("SWAP.TXT", "swap");
    zFile file("C:\\SWAP.TXT", zFile::kReadWrite);
    fs::remove(Host("SWAP.TXT"));
    fs::create_symlink(mRoot + "/outside.txt", Host("SWAP.TXT"));
    // The first use after the swap has to go back to the host file by name, where it now meets the
    // link, and so raises.
    EXPECT_NE(ErrorOf([&] { file.Write("x", 1); }), "");
    file.Close();
    // Read after Close, so that bytes written only on closing would be noticed too.
    EXPECT_EQ(testsupport::ReadFile(mRoot + "/outside.txt"), "outside");
}

// A read-only file larger than its read-ahead block, read in every pattern
// its callers use: forward in small pieces, backwards block by block from the
// end, across the end, in reads larger than the block, with seeks out of
// range and while other files take its handle away.
TEST_F(File, ReadOnlyLargeFileReadAheadKeepsDataAndPosition) {
    // An odd size, so the last block of the file is a partial one.
    const int32_t size = 300001;
    std::string data = streamcases::Pattern(size_t(size), 7);
    Put("BIG.DAT", data);
    // With the big file these make eleven, one more than there are handles.
    std::vector<std::unique_ptr<zFile>> others;
    for (int i = 0; i < 10; ++i) {
        std::string name = "O" + std::to_string(i) + ".DAT";
        Put(name, "other " + std::to_string(i));
        others.push_back(std::make_unique<zFile>(("C:\\" + name).c_str(), zFile::kReadOnly));
    }
    zFile f("C:\\BIG.DAT", zFile::kReadOnly);
    EXPECT_EQ(f.Size(), size);
    std::vector<char> buf(80000);
    // Seeks, reads and checks the count, the bytes and the new position against the data in
    // memory. The expected count stops at the end: 100 bytes at 299991 give 10. An ASSERT leaves
    // only this lambda, so the loops calling it go on after a failure.
    auto readAt = [&](int32_t at, int32_t n) {
        ASSERT_TRUE(f.SeekClamp(at));
        int32_t want = std::min(n, size - at);
        ASSERT_EQ(f.ReadSome(buf.data(), n), want) << at << "+" << n;
        ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + want, data.begin() + at)) << at << "+" << n;
        ASSERT_EQ(f.Tell(), at + want);
    };
    for (int32_t at = 0; at < 100000; at += 1000) readAt(at, 1000);
    // Steps back 1024 bytes at a time. 300001 is 292 * 1024 + 993, so the last turn reads the 993
    // bytes at the start of the file.
    for (int32_t end = size; end > 0; end -= 1024) readAt(std::max(0, end - 1024), std::min(1024, end));
    // Ten bytes left of 100, none left of 5, reads far larger than the small ones above, a span
    // across 32768, and 65536 asked where 40000 remain. The largest, 70000, fits the buffer of
    // 80000.
    struct Case {
        int32_t at, n;
    } cases[] = {{size - 10, 100}, {size, 5}, {5, 70000}, {32760, 20}, {100, 32768}, {size - 40000, 65536}, {0, 1}};
    for (const Case& c : cases) readAt(c.at, c.n);
    // Another file's read takes the handle: the big file comes back where it was.
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        int32_t at = int32_t(random() % uint32_t(size));
        readAt(at, 1 + int32_t(random() % 3000));
        char c;
        // The ten small files take turns, so handles keep moving while the big file is read at
        // random. Each holds only seven bytes and is read 30 times, hence the Rewind.
        others[size_t(i) % others.size()]->Rewind();
        others[size_t(i) % others.size()]->Read(&c, 1);
        EXPECT_LE(FileManagerHandleCount(), 10);
    }
    EXPECT_FALSE(f.RawSeek(size + 1, false));
    EXPECT_EQ(f.Tell(), size);
    EXPECT_FALSE(f.RawSeek(-1, false));
    EXPECT_EQ(f.Tell(), 0);
    f.Seek(1000);
    EXPECT_EQ(ErrorOf([&] {
                  f.Seek(size - 2);
                  f.Read(buf.data(), 3);
              }).rfind("Couldn't read from file c:\\big.dat.", 0),
              0u);
    // The handle's user sees the stream's position, and the stream sees where
    // the user left the handle.
    f.Seek(12345);
    char one;
    f.Read(&one, 1);
    // Reading ahead may have moved the host handle past the stream's position. Handle must set it
    // back to 12346 before it is used directly; _llseek by 0 from the current place reports where
    // it stands.
    HFILE h = f.Handle();
    EXPECT_EQ(_llseek(h, 0, 1), 12346);
    EXPECT_EQ(_llseek(h, 200000, 0), 200000);
    // Tell must follow the handle moved from outside, and the read after it must not serve bytes
    // kept from the old position.
    EXPECT_EQ(f.Tell(), 200000);
    readAt(200000, 10);
}

// A read that fails while the block ahead is filled is the caller's failed
// read, at once and at every read after it.
TEST_F(File, ReadOnlyLargeFileReadFailureReachesTheCaller) {
    std::string data = streamcases::Pattern(200000, 9);
    Put("BIG.DAT", data);
    zFile f("C:\\BIG.DAT", zFile::kReadOnly);
    char buf[1024];
    // Reads the first 1024 bytes and with them the block ahead, before the fault is set.
    f.Read(buf, 1024);
    ptest::FailRead(1, "BIG.DAT", true);
    // What was read ahead is still served.
    f.Read(buf, 1024);
    EXPECT_TRUE(std::equal(buf, buf + 1024, data.begin() + 1024));
    // Far from the start, so the bytes cannot come from the block already read and the disk has to
    // be asked.
    f.Seek(150000);
    EXPECT_EQ(ErrorOf([&] { f.Read(buf, 1024); }).rfind("Couldn't read from file c:\\big.dat.", 0), 0u);
    f.Seek(100000);
    // A failed read raises from ReadSome as well. A short count would look like the end of the
    // file.
    EXPECT_EQ(ErrorOf([&] { f.ReadSome(buf, 10); }).rfind("Couldn't read from file c:\\big.dat.", 0), 0u);
    ptest::ClearFileFaults();
    // The place that failed is read again: a failure must leave no bad block behind to be served
    // once the disk works.
    f.Seek(150000);
    f.Read(buf, 1024);
    EXPECT_TRUE(std::equal(buf, buf + 1024, data.begin() + 150000));
}
