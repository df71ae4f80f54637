/*
 * Compares the file checksum with sums worked out by hand or by the fixture's own routine, then
 * makes reads fail to test the retries. The sum adds little-endian 32-bit words and then the
 * leftover bytes one by one, modulo 2^32. Files are summed in blocks of 4,096 bytes, and a failing
 * block is tried up to ten times before the stream routine gives up with a nonzero result.
 * Injected faults are shared state, so TearDown clears them.
 */
#include "storage/checksum.h"

#include <gtest/gtest.h>

#include <string>

#include "core/except.h"
#include "platform/testing_files.h"
#include "storage/file.h"
#include "storage/fileutil.h"
#include "tests/fixtures/archive_gen.h"
#include "tests/fixtures/drive_env.h"
#include "tests/support/test_support.h"

namespace {

class Checksum : public ::testing::Test {
protected:
    void SetUp() override { env_.Start(); }
    void TearDown() override {
        ptest::ClearFileFaults();
        env_.Stop();
    }
    // Rewrites the same file on each call, so one test can sum many contents; the result tells
    // whether the checksum succeeded.
    bool SumOf(const std::string& bytes, uint32_t& sum) {
        testsupport::WriteFile(env_.Host("c/F.BIN"), bytes);
        return ChecksumFile(zFileSpec("C:\\F.BIN"), sum);
    }
    fixture::DriveEnv env_;
};

TEST_F(Checksum, BufferSumsWordsThenTrailingBytes) {
    const unsigned char five[] = {1, 2, 3, 4, 5};
    // The first four bytes form 0x04030201, and the leftover 5 is added as a single byte.
    EXPECT_EQ(ChecksumBuffer(five, 5), 0x04030206u);
    EXPECT_EQ(ChecksumBuffer(five, 0), 0u);
    const unsigned char high[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    // Two words of 0xFFFFFFFF add up to 0xFFFFFFFE; adding 0xFE wraps to 0xFC.
    EXPECT_EQ(ChecksumBuffer(high, 9), 0xFFFFFFFEu + 0xFEu) << "the sum wraps modulo 2^32";
}

TEST_F(Checksum, FilesOfEdgeSizes) {
    // Starting at 1 proves that an empty file sets the sum to 0 and does not just leave it alone.
    uint32_t sum = 1;
    ASSERT_TRUE(SumOf("", sum));
    EXPECT_EQ(sum, 0u);
    ASSERT_TRUE(SumOf(std::string("\x01\x02\x03\x04\x05", 5), sum));
    EXPECT_EQ(sum, 0x04030206u);
    // 4,097 bytes: a block of 4,096 and a block of 1; a block boundary that
    // is not a word boundary of the whole file would change the sum.
    for (size_t n : {size_t(4095), size_t(4096), size_t(4097), size_t(4099), size_t(10000)}) {
        std::string data = fixture::Pattern(n, unsigned(n));
        ASSERT_TRUE(SumOf(data, sum)) << n;
        EXPECT_EQ(sum, fixture::Sum(data)) << n;
    }
}

TEST_F(Checksum, AFailedReadIsRetriedAndReported) {
    std::string data = fixture::Pattern(9000, 5);
    testsupport::WriteFile(env_.Host("c/F.BIN"), data);
    zFile* file = FileOpenRead(zFileSpec("C:\\F.BIN"));
    ASSERT_NE(file, nullptr);
    ptest::FailRead(2);  // the second block's first read
    testing::internal::CaptureStdout();
    uint32_t sum = 0;
    // A block that succeeds on a retry still counts as success, and its bytes are added once.
    EXPECT_EQ(ChecksumStream(file, sum), 0);
    std::string out = testing::internal::GetCapturedStdout();
    FileClose(file);
    EXPECT_EQ(sum, fixture::Sum(data));
    EXPECT_EQ(out,
              "\n\n**** After 1 retries, successfully read the current block.\n"
              "The drive or media may be questionable.");
}

// A file whose reads fail from the n-th on, for a count of failures.
class FlakyFile : public zFile {
public:
    FlakyFile(const zFileSpec& spec, int failFrom, int failures)
        : zFile(spec, zFile::kReadOnly), mFailFrom(failFrom), mFailures(failures) {}
    int32_t RawRead(void* buffer, int32_t n, bool exact) override {
        // The count goes up before the test, so failed attempts are included in mCalls. The error
        // is raised ahead of the real read, so a retry finds the same block still unread.
        if (++mCalls >= mFailFrom && mFailures > 0) {
            --mFailures;
            Error("Couldn't read from {name}.");
        }
        return zFile::RawRead(buffer, n, exact);
    }
    int mCalls = 0;

private:
    int mFailFrom;
    int mFailures;
};

TEST_F(Checksum, NineFailuresStillSucceedTenGiveUp) {
    std::string data = fixture::Pattern(5000, 6);
    testsupport::WriteFile(env_.Host("c/F.BIN"), data);
    {
        // The 5,000 bytes make two blocks: call 1 reads the first, calls 2 to 10 fail and call 11
        // succeeds.
        FlakyFile file(zFileSpec("C:\\F.BIN"), 2, 9);
        testing::internal::CaptureStdout();
        uint32_t sum = 0;
        EXPECT_EQ(ChecksumStream(&file, sum), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sum, fixture::Sum(data));
        EXPECT_NE(out.find("After 9 retries"), std::string::npos) << out;
        EXPECT_EQ(file.mCalls, 11) << "one block read, nine failures, one success";
    }
    {
        // More failures than the limit: calls 2 to 11 all fail, and the tenth error ends the
        // attempt.
        FlakyFile file(zFileSpec("C:\\F.BIN"), 2, 1000);
        testing::internal::CaptureStdout();
        uint32_t sum = 0;
        EXPECT_NE(ChecksumStream(&file, sum), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out,
                  "\n\nGot the maximum (10) number of errors\nwhile reading a block from disk.\nLast error was:");
        EXPECT_EQ(file.mCalls, 11) << "ten attempts at the second block";
        EXPECT_EQ(sum, fixture::Sum(data.substr(0, 4096))) << "the sum of what was read";
    }
}

TEST_F(Checksum, MissingFileRaisesTheOpenError) {
    uint32_t sum = 0;
    // The context has to exist before the error is raised, since the message is read back from it.
    zErrorContext context("test");
    EXPECT_NE(zTry([&] { ChecksumFile(zFileSpec("C:\\NONE.BIN"), sum); }), 0);
    EXPECT_NE(std::string(context.LastMessageText()).find("Couldn't open"), std::string::npos);
}

}  // namespace
