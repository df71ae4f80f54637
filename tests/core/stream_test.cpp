/*
 * Runs the typed cases of StreamCases on the in-memory stream and adds checks of origin names,
 * short reads and failing primitives. ErrorOf turns a raised error into its text, so a test
 * compares messages directly. FailingWrite makes one primitive raise in the middle of a compound
 * operation.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/str.h"
#include "core/stream.h"
#include "tests/storage/stream_cases.h"

using streamcases::ErrorOf;
using streamcases::MemMaker;
using streamcases::MemStream;

namespace streamcases {
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, StreamCases, MemMaker);
}

TEST(Stream, SeekOriginNames) {
    zStr text;
    for (int16_t w : {0, 1, 2, 7}) {
        SeekOriginName(text, w);
        text += "|";
    }
    EXPECT_STREQ(text.CStr(), "beginning of stream|current position|end of stream|unknown (7)|");
    std::ostringstream out;
    SeekOriginName(out, -1);
    EXPECT_EQ(out.str(), "unknown (-1)");
}

TEST(Stream, ShortReadOfTheConcreteStreamIsItsError) {
    MemStream s("ab");
    char buf[4];
    EXPECT_EQ(s.ReadSome(buf, 4), 2);
    s.Rewind();
    EXPECT_EQ(ErrorOf([&] { s.Read(buf, 3); }), "Couldn't read from memory stream.");
}

// The temporary buffer of a move is freed when a primitive fails part way.
class FailingWrite : public MemStream {
public:
    using MemStream::MemStream;
    void Write(const void* buffer, int32_t n) override {
        if (mFailNext) Error("Write failed in {name}.");
        MemStream::Write(buffer, n);
    }
    void SetSize(int32_t size) override {
        MemStream::SetSize(size);
        // Armed after the base call, so the resize itself succeeds and the next Write fails:
        // InsertSpace has by then grown the stream but not finished moving its tail.
        mFailNext = true;
    }
    bool mFailNext = false;
};

TEST(Stream, PrimitiveErrorDuringInsertPassesThrough) {
    FailingWrite s("0123456789");
    s.Seek(3);
    EXPECT_EQ(ErrorOf([&] { s.InsertSpace(4); }), "Write failed in memory stream.");
}
