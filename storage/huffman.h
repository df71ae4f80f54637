// The static (two-pass) Huffman coder over bytes and packed files.
//
// A packed file: a 128-byte prefix the coder leaves alone, a code header
// (type 3: the serialised tree, 324 bytes; any other type: a code table, 768
// bytes), then the bit stream. The node table and bit buffers are
// module-wide, so one coding runs at a time.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "storage/filespec.h"

class zFile;

constexpr int32_t kHuffPrefixSize = 128;
constexpr int32_t kHuffTreeHeaderSize = 324;
constexpr int32_t kHuffTableHeaderSize = 768;
constexpr int16_t kHuffTreeHeader = 3;
constexpr int16_t kHuffNodeCount = 513;

// The caller's parameter record. length is the unpacked length: written by
// the packer, stored in a type-3 header's last 4 bytes (little-endian), and
// given by the caller for a code-table header; 0 means unknown, and decoding
// then runs to the end of the stream.
struct HuffParams {
    int16_t type = kHuffTreeHeader;
    uint32_t length = 0;
};

struct HuffNode {
    uint8_t value;
    uint32_t weight;
    uint16_t code;
    uint16_t depth;
    int16_t inner;  // -1 inner, 0 leaf
    HuffNode* left;   // bit 0
    HuffNode* right;  // bit 1
};

// The node table (0 to 255 the leaves, inner nodes from 256).
HuffNode* HuffNodes();
void HuffResetNodes();

bool HuffPackFile(const zFileSpec& source, const zFileSpec& destination, int32_t start, HuffParams& params);
// The inverse: the source's 128-byte prefix is copied as it is, then the rest
// decoded. The output is written under a temporary name and renamed into
// place when complete; a failure leaves nothing.
bool HuffUnpackFile(const zFileSpec& source, const zFileSpec& destination, HuffParams& params);

// Counts every byte of the file, the partial last chunk included.
void HuffCountFile(zFile& file);
// Joins the two lightest nodes until one is left; the codes are at most 15
// bits long, and a single distinct value still gets a 1-bit code. Null when
// nothing was counted.
HuffNode* HuffBuildTree();
HuffNode* HuffBuildTreeFromBuffer(const uint8_t* buffer, int32_t length);

bool HuffWriteHeader(zFile& output, const HuffParams& params);
// False for a corrupt header (nothing of it is followed).
bool HuffReadHeader(zFile& input, HuffParams& params);
bool HuffBuildDecodeTree(int16_t type);

// input positioned at the code header. A failure cuts the output back to
// where it started.
bool HuffDecodeFile(zFile& input, zFile& output, HuffParams& params);
// Decodes from the input's position; length 0 runs to the end of the stream.
bool HuffDecodeStream(zFile& input, zFile& output, uint32_t length = 0);
bool HuffEncodeStream(zFile& input, zFile& output, int32_t start);

// The destination directory's path with the source's name and the extension.
zFileSpec HuffDecodedSpec(const zFileSpec& source, const zFileSpec& destinationDir, const zStr& extension);
