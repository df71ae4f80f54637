/*
 * Checks byte reversal of single values and of whole records. SwapRecords takes the record size,
 * the number of records and the number of layout entries, and walks the layout once per record.
 * Sizes 2 and 4 are reversed, while other sizes and entries with the high bit set are stepped
 * over.
 */
#include "core/swap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/except.h"

namespace {

TEST(Swap, ValuesInPlace) {
    unsigned char two[2] = {0x12, 0x34};
    Swap2(two);
    EXPECT_EQ(two[0], 0x34);
    EXPECT_EQ(two[1], 0x12);
    unsigned char four[4] = {1, 2, 3, 4};
    Swap4(four);
    EXPECT_EQ(std::memcmp(four, "\x04\x03\x02\x01", 4), 0);

    int16_t s = 0x1234;
    SwapShort(s);
    EXPECT_EQ(s, 0x3412);
    uint32_t l = 0x11223344u;
    SwapLong(l);
    EXPECT_EQ(l, 0x44332211u);
    int32_t neg = int32_t(0x80000001u);
    // The sign bit must move like an ordinary bit: 80 00 00 01 becomes 01 00 00 80. A right shift
    // that extends the sign would leave stray ones in the result.
    SwapLong(neg);
    EXPECT_EQ(uint32_t(neg), 0x01000080u);
}

TEST(Swap, RecordsFollowTheirLayout) {
    // 4, 0x82, 2: reverse bytes 0-3, step over 4-5, swap 6-7 of every record.
    const char layout[] = {4, char(0x82), 2};
    unsigned char records[16];
    for (int i = 0; i < 16; ++i) records[i] = static_cast<unsigned char>(i);
    SwapRecords(records, layout, 8, 2, 3);
    const unsigned char expected[16] = {3, 2, 1, 0, 4, 5, 7, 6, 11, 10, 9, 8, 12, 13, 15, 14};
    EXPECT_EQ(std::memcmp(records, expected, 16), 0);
}

TEST(Swap, OtherFieldSizesAreSteppedOver) {
    const char layout[] = {1, 3, char(0x84), 2};  // 1 + 3 + 4 + 2 = 10
    unsigned char record[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SwapRecords(record, layout, 10, 1, 4);
    const unsigned char expected[10] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8};
    EXPECT_EQ(std::memcmp(record, expected, 10), 0);
}

TEST(Swap, LayoutThatDoesNotFillTheRecordIsAnAssertion) {
    const char layout[] = {4, 2, 1};  // 7 bytes for an 8-byte record
    unsigned char record[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    // zTry returns just the error code; the message is kept in this context, which therefore has
    // to outlive the call.
    zErrorContext context("T");
    EXPECT_EQ(zTry([&] { SwapRecords(record, layout, 8, 1, 3); }), kErrGeneral);
    EXPECT_STREQ(context.FirstMessageText(), "Assertion failure from file swap at line 61");
    EXPECT_EQ(record[0], 0);  // nothing was swapped
}

}  // namespace
