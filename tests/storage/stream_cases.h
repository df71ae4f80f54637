// Cases every stream must pass, run on an in-memory stream made of only the
// primitives (tests/core/stream_test.cpp) and on zFile (file_test.cpp).
//
// A maker M provides: static std::unique_ptr<zStream> Make(const std::string& bytes).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "core/except.h"
#include "core/str.h"
#include "core/stream.h"
#include "tests/storage/memstream.h"

namespace streamcases {

// Streams come only from M::Make, so the same cases hold for whatever class the maker returns.
template <class M>
class StreamCases : public ::testing::Test {
protected:
    std::unique_ptr<zStream> Make(const std::string& bytes) { return M::Make(bytes); }
};

// The suite is only a pattern here; a source file that includes this header instantiates it with
// its own maker.
TYPED_TEST_SUITE_P(StreamCases);

TYPED_TEST_P(StreamCases, SeekBeforeStartClampsAndNamesPositionAndStream) {
    auto s = this->Make("abcdef");
    // Leaving position 0 first makes the clamp back to 0 visible.
    s->Seek(3);
    std::string message = ErrorOf([&] { s->Seek(-5, 0); });
    EXPECT_EQ(s->Tell(), 0);
    EXPECT_NE(message.find("Position -5 is out of range for "), std::string::npos) << message;
    EXPECT_NE(message.find(s->Describe().CStr()), std::string::npos) << message;
    s->Seek(3);
    // SeekClamp moves to the same place as Seek but reports the clamp by returning false instead
    // of raising.
    EXPECT_FALSE(s->SeekClamp(-5, 0));
    EXPECT_EQ(s->Tell(), 0);
}

TYPED_TEST_P(StreamCases, SeekPastEndClampsToSize) {
    auto s = this->Make("abcdef");
    // The second argument picks the origin: 0 the start, 1 the current position, 2 the end.
    EXPECT_TRUE(s->Seek(0, 2));
    EXPECT_EQ(s->Tell(), 6);
    EXPECT_TRUE(s->Seek(-2, 1));
    EXPECT_EQ(s->Tell(), 4);
    // From 4, a step of 3 would reach 7 in a stream of 6. The message names the 3 that was passed,
    // not the 7.
    EXPECT_NE(ErrorOf([&] { s->Seek(3, 1); }).find("Position 3 is out of range"), std::string::npos);
    EXPECT_EQ(s->Tell(), 6);
    s->Rewind();
    EXPECT_FALSE(s->SeekClamp(100, 0));
    EXPECT_EQ(s->Tell(), 6);
    s->Rewind();
    EXPECT_TRUE(s->SeekEnd());
    EXPECT_EQ(s->Tell(), 6);
}

TYPED_TEST_P(StreamCases, ErrorWithoutNameGetsDescriptionInBrackets) {
    auto s = this->Make("");
    std::string desc = s->Describe().CStr();
    // A message without {name} still has to say which stream failed, so the description is added
    // at its end.
    EXPECT_EQ(ErrorOf([&] { s->Error("Plain trouble."); }), "Plain trouble. [" + desc + "]");
    EXPECT_EQ(ErrorOf([&] { s->Error("In {name}, twice {name}."); }), "In " + desc + ", twice " + desc + ".");
}

TYPED_TEST_P(StreamCases, InsertAndDeleteInTheMiddle) {
    auto s = this->Make("012345");
    s->Seek(2);
    s->Insert("abc", 3);
    EXPECT_EQ(Contents(*s), "01abc2345");
    // The position stays in front of the inserted bytes, so a caller who wants to go on behind
    // them has to seek.
    EXPECT_EQ(s->Tell(), 2);
    auto t = this->Make("012345");
    t->Seek(1);
    t->Delete(2);
    EXPECT_EQ(Contents(*t), "0345");
    EXPECT_EQ(t->Size(), 4);
    EXPECT_EQ(t->Tell(), 1);
}

TYPED_TEST_P(StreamCases, InsertFillAndSpace) {
    auto s = this->Make("0123");
    s->Seek(4);
    // Inserting at the very end is valid and appends.
    s->InsertFill(3, 'x');
    EXPECT_EQ(Contents(*s), "0123xxx");
    EXPECT_EQ(s->Tell(), 4);
    s->Seek(0);
    s->InsertSpace(2);
    EXPECT_EQ(s->Size(), 9);
    // What the two new bytes hold is left open; only the old contents behind them are checked.
    EXPECT_EQ(Contents(*s).substr(2), "0123xxx");
    EXPECT_EQ(s->Tell(), 0);
}

TYPED_TEST_P(StreamCases, OverlongDeleteIsRefusedAndKeepsData) {
    auto s = this->Make("012345");
    s->Seek(4);
    // From 4 only 2 bytes remain. Asking for 3 must fail before anything is moved, while exactly 2
    // is fine.
    std::string message = ErrorOf([&] { s->Delete(3); });
    EXPECT_NE(message.find("Cannot delete more bytes"), std::string::npos) << message;
    EXPECT_EQ(Contents(*s), "012345");
    s->Seek(4);
    s->Delete(2);
    EXPECT_EQ(Contents(*s), "0123");
}

TYPED_TEST_P(StreamCases, NegativeCountsAreErrors) {
    auto s = this->Make("012345");
    EXPECT_NE(ErrorOf([&] { s->Delete(-1); }).find("negative number of bytes"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { s->InsertSpace(-1); }).find("negative number of bytes"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { s->Resize(-1); }).find("Cannot set size to a negative value"), std::string::npos);
    // The refused calls must not have touched the data.
    EXPECT_EQ(Contents(*s), "012345");
}

// Inserts and deletes of a 150,000-byte stream move the tail in several
// chunks; checked against a string model at both ends and in the middle.
TYPED_TEST_P(StreamCases, InsertDeleteAcrossChunksMatchesModel) {
    std::string model = Pattern(150000, 7);
    auto s = this->Make(model);
    struct Step {
        int32_t at;
        int32_t n;
        bool del;
    };
    // The size goes from 150000 to 220000, 220005, 286005, 220704, 90704, 90703 and 90706, and the
    // last step deletes nothing. An at of -1 stands for the end.
    const Step steps[] = {{0, 70000, false},      {220000, 5, false}, {100001, 66000, false},
                          {0, 65301, true},        {1, 130000, true},  {12345, 1, true},
                          {int32_t(-1), 3, false}, {3, 0, true}};
    uint32_t seed = 100;
    for (const Step& step : steps) {
        int32_t at = step.at < 0 ? int32_t(model.size()) : std::min<int32_t>(step.at, int32_t(model.size()));
        s->Seek(at);
        if (step.del) {
            // The count is cut to what is left, since an overlong delete would raise an error.
            int32_t n = std::min<int32_t>(step.n, int32_t(model.size()) - at);
            s->Delete(n);
            model.erase(size_t(at), size_t(n));
        } else {
            // A new seed for each piece gives different bytes, so a chunk put in the wrong place
            // shows up.
            std::string piece = Pattern(size_t(step.n), seed++);
            s->Insert(piece.data(), step.n);
            model.insert(size_t(at), piece);
        }
        ASSERT_EQ(s->Tell(), at);
        ASSERT_EQ(s->Size(), int32_t(model.size()));
        // Comparing with == inside ASSERT_TRUE keeps hundreds of kilobytes out of a failure
        // message.
        ASSERT_TRUE(Contents(*s) == model) << "after step at " << at;
    }
}

TYPED_TEST_P(StreamCases, TypedValuesInBothByteOrders) {
    auto s = this->Make("");
    // A new stream writes the high byte first: 0x1234 becomes 12 34. After SetByteOrder(0) the low
    // byte comes first, 34 12.
    s->WriteShort(uint16_t(0x1234));
    s->WriteLong(uint32_t(0x89ABCDEF));
    s->SetByteOrder(0);
    s->WriteShort(int16_t(0x1234));
    s->WriteLong(int32_t(-2));
    s->WriteChar(int8_t(-1)).WriteChar(uint8_t(0x7F));
    // The length 14 is 2 + 4 + 2 + 4 + 1 + 1 bytes.
    EXPECT_EQ(Contents(*s), std::string("\x12\x34\x89\xAB\xCD\xEF\x34\x12\xFE\xFF\xFF\xFF\xFF\x7F", 14));
    s->Rewind();
    s->SetByteOrder(1);
    uint16_t us = 0;
    int32_t sl = 0;
    uint32_t ul = 0;
    int16_t ss = 0;
    s->ReadShort(us).ReadLong(ul);
    EXPECT_EQ(us, 0x1234);
    EXPECT_EQ(ul, 0x89ABCDEFu);
    // Back to the first long, to read the same four bytes as a signed value.
    s->Seek(2);
    s->ReadLong(sl);
    EXPECT_EQ(sl, int32_t(0x89ABCDEF));
    s->SetByteOrder(0);
    s->ReadShort(ss).ReadLong(sl);
    EXPECT_EQ(ss, 0x1234);
    EXPECT_EQ(sl, -2);
    int8_t sc = 0;
    uint8_t uc = 0;
    s->ReadChar(sc).ReadChar(uc);
    EXPECT_EQ(sc, -1);
    EXPECT_EQ(uc, 0x7F);
    // All 14 bytes are used up, so a further read must raise instead of returning a short count.
    EXPECT_NE(ErrorOf([&] { s->ReadShort(us); }), "");
}

TYPED_TEST_P(StreamCases, WriteStrWritesCharactersOnly) {
    auto s = this->Make("");
    s->WriteStr(zStr("abc"));
    // Neither a terminator nor a length is written, so an empty string adds nothing.
    s->WriteStr(zStr(""));
    EXPECT_EQ(Contents(*s), "abc");
}

TYPED_TEST_P(StreamCases, ResizeKeepsOrClampsPosition) {
    auto s = this->Make("0123456789");
    s->Seek(8);
    // The position 8 lies beyond the new end and is pulled back to 5; a position still inside
    // stays.
    s->Resize(5);
    EXPECT_EQ(Contents(*s), "01234");
    EXPECT_EQ(s->Tell(), 5);
    s->Seek(2);
    s->Resize(8);
    EXPECT_EQ(s->Size(), 8);
    EXPECT_EQ(s->Tell(), 2);
    // Only the five old bytes are compared; the contents of the three added ones are left open.
    EXPECT_EQ(Contents(*s).substr(0, 5), "01234");
    s->Seek(1);
    s->Resize(3);
    EXPECT_EQ(s->Tell(), 1);
}

TYPED_TEST_P(StreamCases, CopyBlockOverlapsBothWays) {
    auto s = this->Make("0123456789");
    // The arguments are count, source and destination. 01234 lands on positions 3 to 7,
    // overlapping its own source, so bytes must not be overwritten before they are read.
    s->CopyBlock(5, 0, 3);
    EXPECT_EQ(Contents(*s), "0120123489");
    auto t = this->Make("0123456789");
    t->CopyBlock(5, 3, 0);
    EXPECT_EQ(Contents(*t), "3456756789");
    // 6 + 5 = 11 passes the end at 10. A count of 0 starting right at the end is allowed.
    EXPECT_NE(ErrorOf([&] { t->CopyBlock(5, 6, 0); }).find("Attempted block copy past end"), std::string::npos);
    t->CopyBlock(0, 10, 0);
    EXPECT_EQ(Contents(*t), "3456756789");
    std::string big = Pattern(70000, 3);
    auto u = this->Make(big);
    u->CopyBlock(60000, 0, 9000);
    std::string expect = big;
    // The model copies out of the untouched original, so overlap can't affect what is expected.
    std::copy(big.begin(), big.begin() + 60000, expect.begin() + 9000);
    EXPECT_TRUE(Contents(*u) == expect);
}

TYPED_TEST_P(StreamCases, CompareStreamsFromCurrentPositions) {
    std::string a = Pattern(6000, 1);
    std::string b = a;
    // One flipped bit at 4999 is the only difference, so the reported position must be exact.
    b[4999] ^= 1;
    auto sa = this->Make(a);
    auto sb = this->Make(b);
    zStr text("unchanged");
    EXPECT_FALSE(CompareStreams(*sa, *sb, text));
    EXPECT_STREQ(text.CStr(), "Streams are different at position 4999.");
    // Equal remainders of streams of different total sizes are equal.
    auto sc = this->Make("xx" + a.substr(0, 100));
    auto sd = this->Make(a.substr(0, 100));
    sc->Seek(2);
    text = "unchanged";
    EXPECT_TRUE(CompareStreams(*sc, *sd, text));
    EXPECT_STREQ(text.CStr(), "unchanged");
    // One byte earlier leaves 101 bytes against 100, and the sizes that count are those of the
    // remainders.
    sc->Seek(1);
    sd->Seek(0);
    EXPECT_FALSE(CompareStreams(*sc, *sd, text));
    EXPECT_STREQ(text.CStr(), "Streams have different sizes.");
    // Both start behind the differing byte, so it is never seen.
    sa->Seek(5000);
    sb->Seek(5000);
    EXPECT_TRUE(CompareStreams(*sa, *sb));
}

TYPED_TEST_P(StreamCases, CopyStreamKeepsSourcePositionAndDestinationTail) {
    auto src = this->Make("abc");
    auto dst = this->Make("0123456");
    // Neither position matters: the copy runs from the start of the source to the start of the
    // destination. Only the first three bytes are replaced, and the longer destination isn't cut.
    src->Seek(2);
    dst->Seek(5);
    CopyStream(*src, *dst);
    EXPECT_EQ(Contents(*dst), "abc3456");
    EXPECT_EQ(src->Tell(), 2);
    std::string big = Pattern(100000, 9);
    auto bigSrc = this->Make(big);
    auto bigDst = this->Make("");
    CopyStream(*bigSrc, *bigDst);
    EXPECT_TRUE(Contents(*bigDst) == big);
}

// A new case must be named here as well, or it isn't part of the registered suite.
REGISTER_TYPED_TEST_SUITE_P(StreamCases, SeekBeforeStartClampsAndNamesPositionAndStream, SeekPastEndClampsToSize,
                            ErrorWithoutNameGetsDescriptionInBrackets, InsertAndDeleteInTheMiddle,
                            InsertFillAndSpace, OverlongDeleteIsRefusedAndKeepsData, NegativeCountsAreErrors,
                            InsertDeleteAcrossChunksMatchesModel, TypedValuesInBothByteOrders,
                            WriteStrWritesCharactersOnly, ResizeKeepsOrClampsPosition, CopyBlockOverlapsBothWays,
                            CompareStreamsFromCurrentPositions, CopyStreamKeepsSourcePositionAndDestinationTail);

}  // namespace streamcases
