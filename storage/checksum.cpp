/*
 * Computes a 32-bit sum over a file, tolerating passing read errors. ChecksumFile opens the file
 * and hands it to ChecksumStream, which fetches one block at a time through ReadBlock and adds up
 * the ChecksumBuffer result of each. Adding per block matches one sum over the whole content
 * because the block length is a multiple of 4, so no word straddles two blocks.
 */
#include "storage/checksum.h"

#include <cstdio>

#include "core/except.h"
#include "core/hm.h"
#include "core/modinit.h"
#include "storage/file.h"
#include "storage/fileutil.h"

namespace {
const char kModule[] = "checksum";

// One read of a whole block; a file error or a short read is a failed read.
bool ReadBlock(zFile* file, int32_t position, int32_t count, void* buffer, bool reposition) {
    // Stays false unless the lambda reaches its last line, so a refused seek also counts as a
    // failed read.
    bool ok = false;
    zTry([&] {
        if (reposition && !FileSeek(file, position)) return;
        // Goes in as the number of bytes wanted and is compared afterwards as the number read.
        int32_t got = count;
        FileRead(file, got, buffer);
        ok = got == count;
    });
    return ok;
}
}  // namespace

// Words are built byte by byte, so the host's byte order and the buffer's alignment do not matter.
// The bytes 1, 2, 3, 4, 5 give 0x04030201 + 5 = 0x04030206. The sum wraps at 32 bits.
uint32_t ChecksumBuffer(const void* buffer, uint32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint32_t sum = 0;
    uint32_t words = count / 4;
    for (uint32_t i = 0; i < words; ++i, p += 4)
        sum += uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    for (uint32_t i = 0; i < count % 4; ++i) sum += p[i];
    return sum;
}

// The file must stand at its start, because first attempts read on without seeking.
int16_t ChecksumStream(zFile* file, uint32_t& sum) {
    int32_t size = 0;
    FileGetSize(file, size);
    HMHdl hdl = HMAlloc(kChecksumBlock, 0, kHMNoFill, kModule, 145);
    zHMHandle owner(hdl);
    zHMLock lock(hdl);
    char* buffer = lock.As<char>();
    uint32_t total = 0;
    int32_t position = 0;
    int16_t status = 0;
    int32_t remaining = size;
    while (remaining > 0) {
        int32_t count = remaining < kChecksumBlock ? remaining : kChecksumBlock;
        int16_t failed = 0;
        // Only retries seek, since a failed read may have moved the file position. The first read
        // and up to nine retries make ten attempts; success on the third leaves failed at 2, the
        // number of retries.
        bool ok = ReadBlock(file, position, count, buffer, false);
        while (!ok && ++failed < kChecksumAttempts) ok = ReadBlock(file, position, count, buffer, true);
        if (!ok) {
            std::printf("\n\nGot the maximum (%d) number of errors\nwhile reading a block from disk.\nLast error was:",
                        int(kChecksumAttempts));
            std::fflush(stdout);
            status = 1;
            break;
        }
        if (failed > 0) {
            std::printf("\n\n**** After %d retries, successfully read the current block.\n"
                        "The drive or media may be questionable.",
                        int(failed));
            std::fflush(stdout);
        }
        total += ChecksumBuffer(buffer, uint32_t(count));
        position += count;
        remaining -= count;
    }
    sum = total;
    return status;
}

bool ChecksumFile(const zFileSpec& spec, uint32_t& sum) {
    zFile* file = FileOpenRead(spec);
    if (!file) {
        std::printf("Can't open the  file '%s' for checksumming", spec.FileName().CStr());
        std::fflush(stdout);
        return false;
    }
    int16_t status = 1;
    // The file is closed on every path out, an error of the size query included.
    struct Closer {
        zFile* f;
        ~Closer() { FileClose(f); }
    } closer{file};
    status = ChecksumStream(file, sum);
    return status == 0;
}
