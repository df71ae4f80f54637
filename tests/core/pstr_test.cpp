/*
 * Checks appending, comparing and copying of strings whose first byte holds the length, and the
 * fixed product texts. The string tests build their buffers with P, pass the bytes to the function
 * under test, then judge the outcome by the count byte or by Text().
 */
#include "core/pstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A length-prefixed copy of text in a 256-byte buffer.
struct P {
    explicit P(const std::string& text) {
        // The count is one byte, so text may have at most 255 characters; with the count they fill
        // the 256 bytes exactly.
        bytes[0] = uint8_t(text.size());
        text.copy(reinterpret_cast<char*>(bytes + 1), text.size());
    }
    std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]); }
    unsigned char bytes[256] = {};
};

}  // namespace

TEST(PStr, AppendStopsAt255) {
    P a(std::string(200, 'a'));
    P b(std::string(100, 'b'));
    EXPECT_EQ(PStrAppend(a.bytes, b.bytes), a.bytes);
    EXPECT_EQ(a.bytes[0], 255);
    // 200 and 100 would make 300, so only 55 of the b's fit before the count reaches 255.
    EXPECT_EQ(a.Text(), std::string(200, 'a') + std::string(55, 'b'));
    PStrAppend(a.bytes, b.bytes);
    EXPECT_EQ(a.bytes[0], 255);

    P c("ab");
    PStrAppend(c.bytes, P("cd").bytes);
    EXPECT_EQ(c.Text(), "abcd");
    PStrAppend(c.bytes, P("").bytes);
    EXPECT_EQ(c.Text(), "abcd");
}

TEST(PStr, CompareTable) {
    struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "abcd", -1}, {"abd", "abcd", 1}, {"abc", "abc", 0}, {"", "", 0},
        {"", "a", -1},       {"b", "a", 1},      {"\xE9", "z", 1},  {"a", "\xE9", -1},
    };
    for (auto& c : cases) {
        int16_t r = PStrCompare(P(c.a).bytes, P(c.b).bytes);
        // Only the sign is compared, so PStrCompare may return any magnitude. The \xE9 rows need
        // bytes ordered as unsigned: read as signed, 0xE9 would sort below 'z'.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(PStr, CopyTakesCountPlusOneBytes) {
    P dst("xxxxx");
    EXPECT_EQ(PStrCopy(dst.bytes, P("").bytes), dst.bytes);
    EXPECT_EQ(dst.bytes[0], 0);
    EXPECT_EQ(dst.bytes[1], 'x') << "only the count byte is copied";
    PStrCopy(dst.bytes, P(std::string(255, 'q')).bytes);
    EXPECT_EQ(dst.Text(), std::string(255, 'q'));
    zStr s(dst.bytes);
    EXPECT_EQ(s.Length(), 255);
}

TEST(ProductIdentity, FixedTexts) {
    EXPECT_STREQ(ProductShortName().CStr(), "Halvorn");
    EXPECT_STREQ(ProductShortName2().CStr(), "Halvorn");
    EXPECT_STREQ(ProductName().CStr(), "Halvorn Business");
    EXPECT_STREQ(ProductTitle().CStr(), "Halvorn Business 2.0 for Windows");
    EXPECT_STREQ(CompanyName().CStr(), "Halvorn Information Corp.");
    EXPECT_STREQ(SupportLineName().CStr(), "Halvorn Sales and Support");
    EXPECT_GT(SalesPhone().LengthConst(), 0);
    EXPECT_GT(SupportPhone().LengthConst(), 0);
    EXPECT_GT(SupportHoursShort().LengthConst(), 0);
    EXPECT_GT(SupportHours().LengthConst(), SupportHoursShort().LengthConst());
}
