/*
 * Packs files with a two-pass Huffman code over bytes and unpacks them again. Packing counts byte
 * values into leaf weights, joins the leaves into a tree that gives the values their codes, writes
 * the header, then reads the source again to write the bits. Unpacking restores the tree from the
 * header, spreads it over a table indexed by the next 16 bits and gets one byte per lookup. The
 * steps pass their results on through the module's node array, root and table, so they must run in
 * that order, starting from reset nodes.
 */
#include "storage/huffman.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/except.h"
#include "platform/dos.h"
#include "storage/file.h"
#include "storage/fileutil.h"
#include "storage/huffbuf.h"
#include "storage/stephook.h"

namespace {

const char* const kModule = "huffman";
constexpr int32_t kCountChunk = 512;
constexpr int32_t kDecodeRound = 4096;
constexpr int16_t kFirstInner = 256;

// A leaf's index is its byte value, so the encoder finds a code with gNodes[byte]. A full tree
// over 256 leaves needs 255 of the inner nodes.
HuffNode gNodes[kHuffNodeCount];
HuffNode* gActive[256];
int16_t gActiveCount = 0;
int16_t gNextInner = kFirstInner;
HuffNode* gRoot = nullptr;
zHuffBitReader gReader;
zHuffBitWriter gWriter;
// Decoding table over the next 16 bits: value in bits 0-7, the code length
// in bits 8-12 (for a hole in an incomplete tree, the depth of the hole),
// bit 15 set for a value.
uint16_t gTable[1 << 16];
constexpr uint16_t kTableValue = 0x8000;

// Places are handed out in order; setting gNextInner back frees them all at once. Null when the
// array is full, which a damaged header can bring about.
HuffNode* NewInner() {
    if (gNextInner >= kHuffNodeCount) return nullptr;
    HuffNode* n = &gNodes[gNextInner++];
    n->value = 255;
    n->weight = 0;
    n->code = 0;
    n->depth = 0;
    n->inner = -1;
    n->left = n->right = nullptr;
    return n;
}

// The last entry fills the gap, which changes the list's order and so decides later ties; another
// order would give other codes. The list must not be empty.
HuffNode* TakeLightest() {
    // Of equal weights the last in the list is taken.
    int16_t best = int16_t(gActiveCount - 1);
    for (int16_t i = int16_t(gActiveCount - 2); i >= 0; --i)
        if (gActive[i]->weight < gActive[best]->weight) best = i;
    HuffNode* n = gActive[best];
    gActive[best] = gActive[gActiveCount - 1];
    --gActiveCount;
    return n;
}

// Preorder: left child code x 2, right x 2 + 1. Returns the deepest leaf.
int16_t AssignCodes(HuffNode* node, uint16_t code, uint16_t depth) {
    // In a tree deeper than 16, bits are lost from the code here. HuffBuildTree goes by the
    // returned depth and builds again before such codes are used.
    node->code = code;
    node->depth = depth;
    if (!node->inner) return int16_t(depth);
    int16_t a = AssignCodes(node->left, uint16_t(code << 1), uint16_t(depth + 1));
    int16_t b = AssignCodes(node->right, uint16_t(code << 1 | 1), uint16_t(depth + 1));
    return a > b ? a : b;
}

// One build over the leaves' weights; the depth of the deepest leaf.
int16_t BuildOnce() {
    gNextInner = kFirstInner;
    gActiveCount = 0;
    for (int16_t v = 0; v < 256; ++v) {
        HuffNode& leaf = gNodes[v];
        // Depth 0 marks a value without a code; the encoder and the code-table header rely on it.
        leaf.code = leaf.depth = 0;
        leaf.left = leaf.right = nullptr;
        leaf.inner = 0;
        if (leaf.weight > 0) gActive[gActiveCount++] = &leaf;
    }
    // Fewer than two values would give a code of length 0: weightless
    // leaves of the lowest free values complete the pair.
    for (int16_t v = 0; gActiveCount < 2 && v < 256; ++v) {
        if (gNodes[v].weight > 0) continue;
        int16_t at = gActiveCount;
        // Keeps the list in ascending value order. If 65 is the lone value counted, 0 goes in
        // before it, is taken first as the lighter and gets code 0, and 65 gets code 1. With
        // nothing counted, the pair is 0 and 1.
        while (at > 0 && gActive[at - 1]->value > v) {
            gActive[at] = gActive[at - 1];
            --at;
        }
        gActive[at] = &gNodes[v];
        ++gActiveCount;
    }
    // The node taken first becomes the left child. Weights 5, 2 and 1 in list order: 1 and 2 join
    // to 3, then 3 joins 5, giving the codes 00 for weight 1, 01 for weight 2 and 1 for weight 5.
    while (gActiveCount > 1) {
        HuffNode* a = TakeLightest();
        HuffNode* b = TakeLightest();
        HuffNode* n = NewInner();
        n->weight = a->weight + b->weight;
        n->left = a;
        n->right = b;
        gActive[gActiveCount++] = n;
    }
    gRoot = gActive[0];
    return AssignCodes(gRoot, 0, 0);
}

// A leaf at depth d owns the 2^(16-d) entries whose top d bits are its code: code 101 at depth 3
// fills 40960 to 49151. A missing child fills its range too, so nothing of an earlier table
// remains.
bool FillTable(HuffNode* node, uint32_t code, int16_t depth) {
    if (depth > 16) return false;
    if (!node || !node->inner) {
        // Value 65 at depth 3 becomes 0x8341: the flag, 3 from bit 8 and 0x41 below.
        uint16_t entry = uint16_t(depth << 8);
        if (node) entry = uint16_t(entry | kTableValue | node->value);
        uint32_t from = code << (16 - depth), to = (code + 1) << (16 - depth);
        for (uint32_t i = from; i < to; ++i) gTable[i] = entry;
        return true;
    }
    return FillTable(node->left, code << 1, int16_t(depth + 1)) &&
           FillTable(node->right, code << 1 | 1, int16_t(depth + 1));
}

// Type 3 shape bits, preorder.
struct TreeReader {
    const uint8_t* values;
    const uint8_t* shape;
    int16_t bit = 0;
    int16_t value = 0;

    HuffNode* Parse(int16_t depth) {
        // The depth limit also bounds the recursion. The 64 shape bytes hold 512 bits, and a full
        // tree over 256 values takes 511.
        if (depth > kHuffMaxCodeLength || bit >= 512) return nullptr;
        bool leaf = (shape[bit >> 3] >> (7 - (bit & 7))) & 1;
        ++bit;
        if (leaf) {
            if (depth == 0 || value >= 256) return nullptr;
            HuffNode* n = &gNodes[values[value++]];
            n->inner = 0;
            return n;
        }
        // Needs gNextInner set back beforehand, which HuffDecodeFile does through HuffResetNodes.
        HuffNode* n = NewInner();
        if (!n) return nullptr;
        if (!(n->left = Parse(int16_t(depth + 1)))) return nullptr;
        if (!(n->right = Parse(int16_t(depth + 1)))) return nullptr;
        return n;
    }
};

struct TreeWriter {
    uint8_t values[256] = {};
    uint8_t shape[64] = {};
    int16_t bit = 0;
    int16_t value = 0;

    // Writes a 1 bit for a leaf and a 0 bit for an inner node, with the leaf values in a list of
    // their own. The tree with codes 00, 01 and 1 gives 00111, a first shape byte of 0x38.
    void Walk(const HuffNode* node) {
        if (bit >= 512) AssertFailureExpr("gTypeIndex < 512", kModule, 560);
        if (!node) AssertFailureExpr("node != nil", kModule, 561);
        if (node < gNodes || node > &gNodes[kHuffNodeCount - 1])
            AssertFailureExpr("node <= &Nodes[N_CHAR_VALUES2]", kModule, 562);
        if (!node->inner) {
            shape[bit >> 3] = uint8_t(shape[bit >> 3] | 0x80 >> (bit & 7));
            ++bit;
            if (value >= 256) AssertFailureExpr("gBufIndex < 256", kModule, 563);
            values[value++] = node->value;
            return;
        }
        ++bit;
        Walk(node->left);
        Walk(node->right);
    }
};

// A short write is a failure. Zero bytes succeed without a call, as when the final flush leaves
// nothing to write.
bool WriteBytes(zFile& file, const void* data, int32_t n) {
    int32_t count = n;
    return n == 0 || (FileWrite(&file, count, data) && count == n);
}

bool ReadBytes(zFile& file, void* data, int32_t n) {
    int32_t count = n;
    return FileRead(&file, count, data) && count == n;
}

// Runs body; a raised error becomes false.
template <class Body>
bool Guarded(Body&& body) {
    bool ok = false;
    zTry([&] { ok = body(); });
    return ok;
}

// A name in dir that no file has yet.
zStr TempNameIn(const zStr& dir) {
    static uint16_t counter = 0;
    for (int16_t tries = 0; tries < 1000; ++tries) {
        char name[16];
        std::snprintf(name, sizeof name, "~HUF%04X.TMP", unsigned(++counter));
        zStr path(dir);
        path += name;
        if (dos::access(path.CStr(), 0) != 0) return path;
    }
    return zStr();
}

// A file created under a temporary name beside its destination and renamed
// into place by Commit; removed otherwise.
class zTempOutput {
public:
    explicit zTempOutput(const zFileSpec& destination) : mDestination(destination.FullName()) {
        mTemp = TempNameIn(destination.DirWithDrive());
        if (mTemp.CStr()[0] == 0) return;
        mFile = std::make_unique<zFile>();
        if (!mFile->Open(mTemp.CStr(), zFile::kCreate)) mFile.reset();
    }
    ~zTempOutput() {
        if (!mFile) return;
        mFile->Close();
        dos::remove(mTemp.CStr());
    }
    zFile* File() { return mFile.get(); }
    // Needs a non-null File(). Once mFile is reset the destructor does nothing, so each failing
    // way out removes the temporary file itself. An existing destination is deleted first to free
    // its name.
    bool Commit() {
        mFile->Close();
        mFile.reset();
        if (dos::access(mDestination.CStr(), 0) == 0 && dos::remove(mDestination.CStr()) != 0) {
            dos::remove(mTemp.CStr());
            return false;
        }
        if (dos::rename(mTemp.CStr(), mDestination.CStr()) != 0) {
            dos::remove(mTemp.CStr());
            return false;
        }
        return true;
    }

private:
    zStr mDestination;
    zStr mTemp;
    std::unique_ptr<zFile> mFile;
};

// Closes a FileOpenRead file on every way out.
struct zFileCloser {
    zFile* file;
    ~zFileCloser() { FileClose(file); }
};

}  // namespace

HuffNode* HuffNodes() { return gNodes; }

// Comes before a count or a header read: weights count up from 0, the tree parse needs free inner
// nodes, and a null root keeps HuffWriteHeader from using an old tree.
void HuffResetNodes() {
    for (int16_t i = 0; i < kHuffNodeCount; ++i) {
        HuffNode& n = gNodes[i];
        n.value = uint8_t(i < 256 ? i : 255);
        n.weight = 0;
        n.code = 0;
        n.depth = 0;
        n.inner = 0;
        n.left = n.right = nullptr;
    }
    gNextInner = kFirstInner;
    gActiveCount = 0;
    gRoot = nullptr;
}

// Starts at offset 0 even if packing begins later, so bytes before that start add to the weights
// too.
void HuffCountFile(zFile& file) {
    HuffResetNodes();
    uint8_t chunk[kCountChunk];
    FileSeek(&file, 0);
    for (;;) {
        int32_t count = kCountChunk;
        if (!FileRead(&file, count, chunk) || count <= 0) break;
        for (int32_t i = 0; i < count; ++i) ++gNodes[chunk[i]].weight;
        if (count < kCountChunk) break;
    }
}

HuffNode* HuffBuildTree() {
    // Behaves unlike the original, whose codes could pass 15 bits: the
    // weights are halved (staying above 0) until the tree fits.
    while (BuildOnce() > kHuffMaxCodeLength) {
        for (int16_t v = 0; v < 256; ++v)
            if (gNodes[v].weight > 0) gNodes[v].weight = (gNodes[v].weight + 1) / 2;
    }
    return gRoot;
}

HuffNode* HuffBuildTreeFromBuffer(const uint8_t* buffer, int32_t length) {
    HuffResetNodes();
    for (int32_t i = 0; i < length; ++i) ++gNodes[buffer[i]].weight;
    return HuffBuildTree();
}

bool HuffWriteHeader(zFile& output, const HuffParams& params) {
    if (!gRoot) return false;
    int32_t size = 0;
    if (!FileGetSize(&output, size)) return false;
    // An existing prefix is kept and a shorter file is filled with zeros: 100 bytes get 28 more.
    // Either way the header starts at 128.
    if (size < kHuffPrefixSize) {
        uint8_t zeros[kHuffPrefixSize] = {};
        if (!FileSeek(&output, size) || !WriteBytes(output, zeros, kHuffPrefixSize - size)) return false;
    }
    if (!FileSeek(&output, kHuffPrefixSize)) return false;
    if (params.type == kHuffTreeHeader) {
        TreeWriter w;
        w.Walk(gRoot);
        uint8_t header[kHuffTreeHeaderSize] = {};
        std::memcpy(header, w.values, 256);
        std::memcpy(header + 256, w.shape, 64);
        for (int i = 0; i < 4; ++i) header[320 + i] = uint8_t(params.length >> (8 * i));
        return WriteBytes(output, header, kHuffTreeHeaderSize);
    }
    // Codes take two bytes each, low byte first, up to offset 511; the 256 code lengths follow
    // from 512.
    uint8_t header[kHuffTableHeaderSize];
    for (int16_t v = 0; v < 256; ++v) {
        uint16_t code = gNodes[v].depth ? gNodes[v].code : 0;
        header[2 * v] = uint8_t(code);
        header[2 * v + 1] = uint8_t(code >> 8);
        header[512 + v] = uint8_t(gNodes[v].depth);
    }
    return WriteBytes(output, header, kHuffTableHeaderSize);
}

// params.type is input and decides the layout expected. A tree header leaves linked nodes in gRoot
// and sets params.length; a code table fills in codes and lengths alone, and HuffBuildDecodeTree
// links the nodes.
bool HuffReadHeader(zFile& input, HuffParams& params) {
    if (params.type == kHuffTreeHeader) {
        uint8_t header[kHuffTreeHeaderSize];
        if (!ReadBytes(input, header, kHuffTreeHeaderSize)) return false;
        TreeReader r{header, header + 256};
        gRoot = r.Parse(0);
        if (!gRoot) return false;
        params.length = uint32_t(header[320]) | uint32_t(header[321]) << 8 | uint32_t(header[322]) << 16 |
                        uint32_t(header[323]) << 24;
        return true;
    }
    uint8_t header[kHuffTableHeaderSize];
    if (!ReadBytes(input, header, kHuffTableHeaderSize)) return false;
    for (int16_t v = 0; v < 256; ++v) {
        if (header[512 + v] > kHuffMaxCodeLength) return false;
        gNodes[v].code = uint16_t(header[2 * v] | header[2 * v + 1] << 8);
        gNodes[v].depth = header[512 + v];
    }
    return true;
}

bool HuffBuildDecodeTree(int16_t type) {
    if (type == kHuffTreeHeader) {
        if (!gRoot || AssignCodes(gRoot, 0, 0) > kHuffMaxCodeLength) return false;
    } else {
        gNextInner = kFirstInner;
        gRoot = NewInner();
        bool any = false;
        for (int16_t v = 0; v < 256; ++v) {
            HuffNode& leaf = gNodes[v];
            if (leaf.depth == 0) continue;
            any = true;
            HuffNode* at = gRoot;
            // Follows the code from its top bit, adding missing inner nodes, and leaves the last
            // bit for the slot below. Code 110 of length 3 goes right, right, then into the left
            // slot.
            for (int16_t k = int16_t(leaf.depth - 1); k >= 1; --k) {
                HuffNode*& next = (leaf.code >> k) & 1 ? at->right : at->left;
                if (!next && !(next = NewInner())) return false;
                // A place already taken by a leaf: codes that are prefixes of others.
                if (!next->inner) return false;
                at = next;
            }
            HuffNode*& slot = leaf.code & 1 ? at->right : at->left;
            // Taken already: the same code twice, or a code that begins a longer one entered
            // before.
            if (slot) return false;
            leaf.inner = 0;
            slot = &leaf;
        }
        if (!any) return false;
    }
    return FillTable(gRoot, 0, 0);
}

bool HuffDecodeStream(zFile& input, zFile& output, uint32_t length) {
    gReader.Start(&input);
    uint8_t buffer[kDecodeRound];
    uint32_t total = 0;
    for (;;) {
        int32_t n = 0;
        while (n < kDecodeRound) {
            // Tested before each byte so that the zero bits padding the last byte are not decoded.
            // A value with the code 0 would otherwise come out several times more.
            if (length && total + uint32_t(n) == length) break;
            int16_t available = gReader.Available();
            if (available == 0) break;
            uint16_t entry = gTable[gReader.Peek16()];
            int16_t depth = int16_t((entry >> 8) & 0x1F);
            // Peek16 fills up with zeros, so a code can match that is longer than the bits left.
            if (depth > available) break;  // the stream has ended
            if (!(entry & kTableValue)) {
                // A hole of an incomplete code: corrupt, unless it lies in
                // the padding of the last byte.
                if (available < 8) break;
                return false;
            }
            buffer[n++] = uint8_t(entry);
            gReader.Consume(depth);
        }
        // Tested before the write, so that a read error does not pass for the end of the stream.
        if (gReader.Failed()) return false;
        if (n == 0) break;
        if (!WriteBytes(output, buffer, n)) return false;
        total += uint32_t(n);
        if (!StorageProgressStep(n)) return false;
        if (length && total == length) break;
    }
    return length == 0 || total == length;
}

bool HuffDecodeFile(zFile& input, zFile& output, HuffParams& params) {
    int32_t start = output.Tell();
    bool ok = Guarded([&] {
        HuffResetNodes();
        return HuffReadHeader(input, params) && HuffBuildDecodeTree(params.type) &&
               HuffDecodeStream(input, output, params.length);
    });
    if (!ok) {
        // Has its own zTry, so an error while cutting back does not escape and the result stays
        // false.
        zTry([&] {
            FileSetSize(&output, start);
            FileSeek(&output, start);
        });
    }
    return ok;
}

// start applies to the input; the output goes on from its current position. The codes must already
// be in gNodes from HuffBuildTree.
bool HuffEncodeStream(zFile& input, zFile& output, int32_t start) {
    if (!FileSeek(&input, start)) return false;
    gWriter.Reset();
    uint8_t chunk[kCountChunk];
    for (;;) {
        int32_t count = kCountChunk;
        if (!FileRead(&input, count, chunk)) return false;
        if (count <= 0) break;
        for (int32_t i = 0; i < count; ++i) {
            const HuffNode& leaf = gNodes[chunk[i]];
            // A byte that was not counted has no code.
            if (leaf.depth < 1 || leaf.depth > 16) return false;
            gWriter.Put(leaf.code, int16_t(leaf.depth));
        }
        // Written out after each chunk because the buffer is sized for one: 512 bytes at 15 bits
        // make 960. Pending bits run on into the next chunk's first byte.
        if (!WriteBytes(output, gWriter.Bytes(), gWriter.Count())) return false;
        gWriter.TakeBytes();
        if (!StorageProgressStep(count)) return false;
        if (count < kCountChunk) break;
    }
    // Padding goes in once, after the last code; between chunks it would split the stream.
    gWriter.Flush();
    bool ok = WriteBytes(output, gWriter.Bytes(), gWriter.Count());
    gWriter.TakeBytes();
    return ok;
}

bool HuffPackFile(const zFileSpec& source, const zFileSpec& destination, int32_t start, HuffParams& params) {
    return Guarded([&] {
        zFile* in = FileOpenRead(source);
        if (!in) return false;
        zFileCloser closeIn{in};
        int32_t size = 0;
        if (start < 0 || !FileGetSize(in, size) || start > size) return false;
        HuffCountFile(*in);
        HuffBuildTree();
        // Set before HuffWriteHeader, which stores it in a tree header. Bytes before start are not
        // included.
        params.length = uint32_t(size - start);
        zTempOutput out(destination);
        if (!out.File()) return false;
        if (!HuffWriteHeader(*out.File(), params) || !HuffEncodeStream(*in, *out.File(), start)) return false;
        return out.Commit();
    });
}

bool HuffUnpackFile(const zFileSpec& source, const zFileSpec& destination, HuffParams& params) {
    return Guarded([&] {
        zFile* in = FileOpenRead(source);
        if (!in) return false;
        zFileCloser closeIn{in};
        uint8_t prefix[kHuffPrefixSize];
        if (!FileSeek(in, 0) || !ReadBytes(*in, prefix, kHuffPrefixSize)) return false;
        zTempOutput out(destination);
        if (!out.File()) return false;
        if (!WriteBytes(*out.File(), prefix, kHuffPrefixSize)) return false;
        // The input now stands at 128, where the code header begins. params.type must be the type
        // the file was packed with.
        if (!HuffDecodeFile(*in, *out.File(), params)) return false;
        return out.Commit();
    });
}

zFileSpec HuffDecodedSpec(const zFileSpec& source, const zFileSpec& destinationDir, const zStr& extension) {
    zStr path = destinationDir.FullName();
    uint16_t n = path.Length();
    // A path ending in a colon gets no backslash, so it stays relative to that drive's current
    // directory.
    if (n > 0 && path[n - 1] != '\\' && path[n - 1] != ':') path += '\\';
    path += source.Name();
    if (extension.CStr()[0] != 0 && extension.CStr()[0] != '.') path += '.';
    path += extension;
    return zFileSpec(path);
}
