// Reads the input as a text file in whole-file mode and in window mode,
// line by line, field by field and by line number; both modes must agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "core/stream.h"
#include "core/textfile.h"

namespace {

// A stream over a private copy of the input, so that zTextFile can read from memory as it would
// from a file.
class Bytes : public zStream {
public:
    explicit Bytes(std::string data) : mData(std::move(data)) {}
    zStr Describe() override { return zStr("fuzz input"); }
    void Write(const void* b, int32_t n) override {
        if (size_t(mPos) + size_t(n) > mData.size()) mData.resize(size_t(mPos) + size_t(n));
        std::memcpy(&mData[size_t(mPos)], b, size_t(n));
        mPos += n;
    }
    int32_t Tell() override { return mPos; }
    int32_t Size() override { return int32_t(mData.size()); }
    void SetSize(int32_t s) override { mData.resize(size_t(s)); }
    int32_t RawRead(void* b, int32_t n, bool exact) override {
        // RawSeek() accepts a position past the end; the difference is then negative and counts as
        // 0 bytes available.
        int32_t c = std::min<int32_t>(n, Size() - mPos);
        if (c < 0) c = 0;
        // An exact read that falls short is reported before a byte is copied or the position
        // moves.
        if (exact && c < n) Error("Short read from {name}.");
        if (c > 0) std::memcpy(b, &mData[size_t(mPos)], size_t(c));
        mPos += c;
        return c;
    }
    bool RawSeek(int32_t p, bool) override {
        mPos = p;
        return true;
    }

private:
    std::string mData;
    int32_t mPos = 0;
};

// Plays one reading script and returns a transcript of the texts and positions it met. Two runs
// that differ only in whole must give equal transcripts, so a wrong position shows up even when
// the text is right.
std::vector<std::string> Run(const std::string& text, bool whole, int16_t flags, int script) {
    std::vector<std::string> out;
    Bytes stream(text);
    zErrorContext context("fuzz");
    int16_t code = zTry([&] {
        zTextFile reader(&stream, whole);
        reader.SetLineEnds(flags);
        zStr s;
        switch (script) {
            case 0:
                while (reader.Read(s)) out.push_back(std::string(s.CStr()) + "@" + std::to_string(reader.Tell()));
                break;
            case 1:
                while (reader.Read(s, false, 0, true, 0))
                    out.push_back(std::string(s.CStr()) + "@" + std::to_string(reader.Tell()));
                break;
            case 2:
                for (int32_t n = 1; n <= 300; ++n) {
                    int16_t length = 0;
                    if (!reader.GotoLine(n, true, &length)) break;
                    out.push_back(std::to_string(reader.Tell()) + "/" + std::to_string(length));
                }
                break;
            default:
                // Each round reads a field, skips to the line end and reads a line, with the last
                // argument going through 0, 1 and 2. A failed field read is noted as "-" and the
                // round goes on; only a failed line read stops the loop.
                for (int i = 0; i < 50; ++i) {
                    bool got = reader.Read(s, false, 0, true, int16_t(i % 3));
                    out.push_back((got ? std::string(s.CStr()) : "-") + "@" + std::to_string(reader.Tell()));
                    reader.ToLineEnd();
                    out.push_back(std::to_string(reader.Tell()));
                    if (!reader.Read(s)) break;
                    out.push_back(std::string(s.CStr()) + "@" + std::to_string(reader.Tell()));
                }
                break;
        }
    });
    // Entries made before the error stay in the transcript, so both modes must fail at the same
    // point and with the same message.
    if (code != 0) out.push_back(std::string("error ") + context.LastMessageText());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte is the control byte: bits 0 to 3 are the line-end flags, bits 4 and 5 the
    // script, bit 6 asks for the large run. 0x53 means flags 3, script 1 and a large run.
    int16_t flags = int16_t(data[0] & 0x0F);
    int script = (data[0] >> 4) & 3;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (Run(text, true, flags, script) != Run(text, false, flags, script)) {
        std::fprintf(stderr, "whole-file and window mode differ (flags %d, script %d)\n", flags, script);
        std::abort();
    }
    // Beyond the whole-file limit both readers use the window: look for crashes.
    if (!text.empty() && (data[0] & 0x40)) {
        // The text is repeated until it has at least 9000 bytes; an empty text would never get
        // there, hence the test above.
        std::string big;
        while (big.size() < 9000) big += text;
        // The mask leaves only the two sequential scripts: 2 becomes 0 and 3 becomes 1.
        Run(big, true, flags, script & 1);
    }
    return 0;
}
