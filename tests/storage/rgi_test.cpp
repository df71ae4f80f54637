/*
 * Checks how an index is divided into record groups and what a group reports: its first line, line
 * count, offset and size. Type 0 gets its single group from the parameters, while type 1 reads
 * stored groups from a generated file. Errors are caught with their code and message.
 */
#include "storage/rgi.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/file.h"
#include "storage/mi.h"
#include "tests/fixtures/drive_env.h"
#include "tests/fixtures/findidx_gen.h"
#include "tests/support/raised.h"
#include "tests/support/test_support.h"

namespace {

class RecordGroups : public ::testing::Test {
protected:
    void SetUp() override { env_.Start(); }
    void TearDown() override { env_.Stop(); }
    fixture::DriveEnv env_;
};

TEST_F(RecordGroups, CountsOfEachType) {
    // Types 1 and 2 group by one or two letters, 26 and 26 * 26 = 676; types 3 and 4 by two or
    // three digits, 100 and 1000.
    const int32_t counts[] = {1, 26, 676, 100, 1000};
    for (int16_t t = 0; t <= 4; ++t) EXPECT_EQ(zRecordGroupIndex::TypeGroupCount(t), counts[t]);
    auto r = testsupport::Catch([] { zRecordGroupIndex::TypeGroupCount(5); });
    EXPECT_NE(r.message.find("Attempted count on unsupported record group index."), std::string::npos);
}

TEST_F(RecordGroups, TypeZeroIsTheWholeIndexAndGroupsOutsideAreRefused) {
    // Sixteen zero bytes are enough: the numbers of type 0 come from params and not from the file.
    testsupport::WriteFile(env_.Host("c/X.IND"), std::string(16, '\0'));
    zFile index("C:\\X.IND", zFile::kReadOnly);
    zFindIndexParams params;
    params.lineCount = 123456;  // more than the 16-bit fields of a stored group hold
    params.dataSize = 7000000;
    zRecordGroupIndex rgi(0, index, params, true);
    EXPECT_EQ(rgi.GroupCount(), 1);
    int32_t first = -1, lines = 0, offset = -1, size = 0;
    rgi.RecordGroup(0, first, lines, offset, size);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(lines, 123456);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(size, 7000000);
    // With one group only number 0 is valid, so both neighbours raise code 2.
    EXPECT_EQ(testsupport::Catch([&] { rgi.RecordGroup(1, first, lines, offset, size); }).code, 2);
    EXPECT_EQ(testsupport::Catch([&] { rgi.RecordGroup(-1, first, lines, offset, size); }).code, 2);
    auto r = testsupport::Catch([&] { zRecordGroupIndex bad(6, index, params, true); });
    EXPECT_NE(r.message.find("Unimplemented index type."), std::string::npos);
}

TEST_F(RecordGroups, NonNativeGroupsAreReversedFieldByField) {
    fixture::FindFileSpec spec;
    spec.style = fixture::FindStyle::kNonNative;
    spec.type = 1;
    // Groups go by first letter: A holds two entries, B and C one each, and the other 23 none.
    // That makes 4 lines in all and 2 in the largest group.
    spec.indexes = {{0, 0, {"Apple", "Avocado", "Banana", "Cherry"}, {}}};
    testsupport::WriteFile(env_.Host("c/X.IND"), fixture::BuildFind(spec).ind);
    zFile index("C:\\X.IND", zFile::kReadOnly);
    zFindIndexParams params;
    params.lineCount = 4;
    params.dataSize = 26;
    params.groupIndexPosition = 68 + 20;
    params.groupIndexSize = 10 + 26 * 16;
    zRecordGroupIndex rgi(1, index, params, false);
    EXPECT_EQ(rgi.TotalLineCount(), 4);
    EXPECT_EQ(rgi.LargestLineCount(), 2);
    EXPECT_EQ(rgi.StoredGroupCount(), 26);
    int32_t first, lines, offset, size;
    rgi.RecordGroup(1, first, lines, offset, size);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(lines, 1);
    // The two A entries take 6 + 8 = 14 bytes with their line ends, and "Banana" takes 7.
    EXPECT_EQ(offset, 14);  // "Apple\r" "Avocado\r"
    EXPECT_EQ(size, 7);
    rgi.RecordGroup(25, first, lines, offset, size);
    // An empty group after the last entry starts at the total line count.
    EXPECT_EQ(first, 4);
    EXPECT_EQ(lines, 0);
}

}  // namespace
