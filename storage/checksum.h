// The file checksum: an unsigned 32-bit sum of a file's little-endian words
// and trailing bytes, read in blocks of 4,096 bytes with retries.
#pragma once

#include <cstdint>

class zFile;
class zFileSpec;

constexpr int32_t kChecksumBlock = 4096;
constexpr int16_t kChecksumAttempts = 10;

uint32_t ChecksumBuffer(const void* buffer, uint32_t count);
// 0 when every block was read; the sum of what was read is stored either way.
int16_t ChecksumStream(zFile* file, uint32_t& sum);
// True when the checksum was computed.
bool ChecksumFile(const zFileSpec& spec, uint32_t& sum);
