// A stream of bytes in memory made of nothing but the primitives, and a
// helper that gives the message of an error.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "core/except.h"
#include "core/str.h"
#include "core/stream.h"

namespace streamcases {

// The message of the error f raises, "" when it raises none.
template <class F>
std::string ErrorOf(F&& f) {
    zErrorContext context("test");
    int16_t code = zTry(f);
    return code != 0 ? std::string(context.LastMessageText()) : std::string();
}

// The whole contents, read through the stream; the position is kept.
inline std::string Contents(zStream& s) {
    int32_t kept = s.Tell();
    s.Seek(0);
    std::string bytes(size_t(s.Size()), '\0');
    if (!bytes.empty()) s.Read(&bytes[0], int32_t(bytes.size()));
    s.Seek(kept);
    return bytes;
}

inline std::string Pattern(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

// A stream that is nothing but bytes in memory and the primitives.
class MemStream : public zStream {
public:
    explicit MemStream(std::string bytes = std::string()) : mData(std::move(bytes)), mPos(0) {}
    zStr Describe() override { return zStr("memory stream"); }
    void Write(const void* buffer, int32_t n) override {
        if (size_t(mPos) + size_t(n) > mData.size()) mData.resize(size_t(mPos) + size_t(n));
        if (n > 0) std::memcpy(&mData[size_t(mPos)], buffer, size_t(n));
        mPos += n;
    }
    int32_t Tell() override { return mPos; }
    int32_t Size() override { return int32_t(mData.size()); }
    void SetSize(int32_t size) override { mData.resize(size_t(size)); }
    int32_t RawRead(void* buffer, int32_t n, bool exact) override {
        int32_t c = std::max<int32_t>(0, std::min<int32_t>(n, Size() - mPos));
        if (exact && c < n) Error("Couldn't read from {name}.");
        if (c > 0) std::memcpy(buffer, &mData[size_t(mPos)], size_t(c));
        mPos += c;
        return c;
    }
    bool RawSeek(int32_t position, bool) override {
        mPos = position;
        return true;
    }
    const std::string& Data() const { return mData; }

private:
    std::string mData;
    int32_t mPos;
};

struct MemMaker {
    static std::unique_ptr<zStream> Make(const std::string& bytes) { return std::make_unique<MemStream>(bytes); }
};

}  // namespace streamcases
