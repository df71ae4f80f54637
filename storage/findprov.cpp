/*
 * Turns line numbers and search texts into bytes of the data file. Open and OpenAliases lead to
 * Setup, which reads the header, loads the index table and calls SelectIndex; that builds the
 * group index, the string index and a block cache sized for the chosen index. Line requests go
 * through BlockOfLine to LoadGroup, which takes a block from the cache or reads it and finds its
 * line starts, while FindLine gets its first group from the string index. mOpen and mReady guard
 * these paths, and a damaged block clears mReady until an index is selected again.
 */
#include "storage/findprov.h"

#include <cstring>
#include <memory>

#include "core/diag.h"
#include "core/except.h"
#include "core/stdext.h"
#include "storage/alias.h"
#include "storage/blkcache.h"
#include "storage/fileutil.h"
#include "storage/rgi.h"
#include "storage/strind.h"

namespace {

const char* const kModule = "findprov";
constexpr int16_t kIdName = 20404;
constexpr int16_t kIdDataExt = 20405;
constexpr int16_t kIdIndexExt = 20406;
constexpr int16_t kIdCannotDeal = 20407;
constexpr int16_t kIdNotInBlock = 20412;
constexpr int16_t kIdPrematureEnd = 20413;
constexpr int16_t kIdByPosition = 20414;
constexpr int16_t kIdAtOffset = 20415;
constexpr int16_t kIdButSize = 20416;
constexpr int16_t kIdOlderStyle = 20418;
constexpr int16_t kIdNativeStyle = 20419;
constexpr int16_t kIdNonNativeStyle = 20420;
constexpr uint8_t kCR = 13;

class zFindChannel : public zDiagChannel {
public:
    const char* Name() const override { return GetResString(kIdName); }
};
zFindChannel gChannel;

void StyleMessage(int16_t id) {
    if (gChannel.On() && DiagStreamExists()) Diag() << GetResString(id);
}

// Handed to the block cache as its release function. The cache holds blocks as void pointers, so
// the cast back to the real type has to happen here.
void PuntBlock(void* block) { delete static_cast<zFindBlock*>(block); }

// Folds ASCII letters only; bytes above 127 compare as they are.
uint8_t Fold(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

void Reverse(uint8_t* p, int n) {
    for (int i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
}

// Closes the provider unless dismissed: an Open that fails leaves nothing open.
class zCloseGuard {
public:
    explicit zCloseGuard(zFindProvider& p) : mProvider(&p) {}
    ~zCloseGuard() {
        if (mProvider) mProvider->Close();
    }
    void Dismiss() { mProvider = nullptr; }

private:
    zFindProvider* mProvider;
};

}  // namespace

zFindProvider::zFindProvider()
    : mTable(nullptr),
      mStringIndex(nullptr),
      mCache(nullptr),
      mGroupIndex(nullptr),
      mBudget(kFindBudget),
      mOpenCount(0),
      mLastLine(-1),
      mLastBlock(nullptr),
      mNative(0),
      mColumns(0),
      mReady(0),
      mLineCount(0),
      mOpen(0) {}

zFindProvider::~zFindProvider() { Close(); }

void zFindProvider::Open(const zStr& baseName) {
    Close();
    mBaseName = baseName;
    // Created after the first Close and dismissed only after Setup, so an error anywhere between
    // them closes both files again.
    zCloseGuard guard(*this);
    zStr data(baseName), index(baseName);
    data += GetResString(kIdDataExt);
    index += GetResString(kIdIndexExt);
    mDataFile.OpenReport(data, zFile::kReadOnly);
    mIndexFile.OpenReport(index, zFile::kReadOnly);
    Setup(0);
    guard.Dismiss();
}

void zFindProvider::OpenAliases(uint16_t dataAlias, uint16_t indexAlias, int16_t indexId) {
    Close();
    zStr path = AliasToPath(dataAlias);
    const char* text = path.CStr();
    const char* dot = std::strrchr(text, '.');
    const char* slash = std::strrchr(text, '\\');
    // Cuts the extension only if the dot comes after the last backslash: "C:\DB\X.DAT" becomes
    // "C:\DB\X", but "C:\A.B\X" stays whole. SelectIndex later adds ".tre" to this base name.
    if (dot && (!slash || dot > slash)) path.Truncate(int32_t(dot - text));
    mBaseName = path;
    zCloseGuard guard(*this);
    mDataFile.OpenReport(dataAlias, zFile::kReadOnly);
    mIndexFile.OpenReport(indexAlias, zFile::kReadOnly);
    Setup(indexId);
    guard.Dismiss();
}

void zFindProvider::Setup(int16_t indexId) {
    ++mOpenCount;
    // The header comes first because both the kind of table and its loading depend on it.
    ReadHeader();
    delete mTable;
    // Cleared before Make, so that an error there does not make Close delete the old table a
    // second time.
    mTable = nullptr;
    mTable = zMultiIndex::Make(mHeader);
    mTable->Load(mIndexFile, mHeader, mParams);
    mOpen = 1;
    mReady = 1;
    SelectIndex(indexId);
}

// Frees what belongs to the selected index but keeps the table and the files, so another index can
// follow. Every pointer is nulled, which makes repeated calls harmless.
void zFindProvider::DropIndex() {
    mReady = 0;
    mLastLine = -1;
    mLastBlock = nullptr;
    delete mCache;
    mCache = nullptr;
    delete mStringIndex;
    mStringIndex = nullptr;
    delete mGroupIndex;
    mGroupIndex = nullptr;
}

void zFindProvider::Close() {
    DropIndex();
    mOpen = 0;
    delete mTable;
    mTable = nullptr;
    mLineCount = 0;
    // Each file has its own zTry, so a failure on one does not keep the other open, and no error
    // gets out into the destructor or the close guard.
    zTry([&] { mDataFile.Close(); });
    zTry([&] { mIndexFile.Close(); });
}

void zFindProvider::ReadHeader() {
    mHeader = zFindHeader();
    mNative = mColumns = 0;
    uint8_t raw[kFindHeaderSize] = {};
    int32_t count = kFindHeaderSize;
    // FileRead lowers count to the bytes obtained. The older header needs only 14 bytes; the newer
    // one must be complete, which is checked further down.
    if (!FileSeek(&mIndexFile, 0) || !FileRead(&mIndexFile, count, raw) || count < 14)
        ReportErrorId(kErrGeneral, kModule, 376, kIdCannotDeal);
    // Put together from single bytes, high byte first, so the test does not depend on the byte
    // order of the machine.
    uint32_t magic = uint32_t(raw[0]) << 24 | uint32_t(raw[1]) << 16 | uint32_t(raw[2]) << 8 | raw[3];
    int16_t version = int16_t(raw[4] << 8 | raw[5]);
    if (magic == kFindMagicOlder && version == 8) {
        zFindHeader& h = mHeader;
        // The older fields are stored again low byte first, the order in which the native header
        // is read. This style has no columns, so mColumns stays 0.
        for (int i = 0; i < 4; ++i) h.bytes[i] = uint8_t(magic >> (8 * i));
        h.SetI16(4, version);
        h.SetI16(6, raw[6]);
        h.SetI16(8, int16_t(raw[8] << 8 | raw[9]));
        uint32_t at = uint32_t(raw[10]) << 24 | uint32_t(raw[11]) << 16 | uint32_t(raw[12]) << 8 | raw[13];
        for (int i = 0; i < 4; ++i) h.bytes[10 + i] = uint8_t(at >> (8 * i));
        h.older = true;
        StyleMessage(kIdOlderStyle);
        return;
    }
    if (count != kFindHeaderSize) ReportErrorId(kErrGeneral, kModule, 376, kIdCannotDeal);
    std::memcpy(mHeader.bytes, raw, kFindHeaderSize);
    if (mHeader.Magic() == kFindMagicFCWL && mHeader.Version() == 1) {
        mNative = mColumns = 1;
        mHeader.native = mHeader.columns = true;
        StyleMessage(kIdNativeStyle);
    } else {
        // The first reading did not match, so each multi-byte field is turned around and the magic
        // and version are tested once more. Only the offsets listed here change; other bytes stay
        // as read.
        Reverse(mHeader.bytes + 0, 4);
        Reverse(mHeader.bytes + 10, 4);
        for (int at : {4, 6, 8, 16, 18, 20, 22, 24, 26}) Reverse(mHeader.bytes + at, 2);
        if (mHeader.Magic() != kFindMagicFCWL || mHeader.Version() != 1)
            ReportErrorId(kErrGeneral, kModule, 376, kIdCannotDeal);
        mColumns = 1;
        mHeader.columns = true;
        StyleMessage(kIdNonNativeStyle);
    }
    // Behaves unlike the original, which asserted on the count alone: the
    // columns must fit a 32-bit value and the record column must exist.
    const zFindHeader& h = mHeader;
    int16_t n = h.ColumnCount();
    if (n < 0 || n >= kFindMaxColumns) FindIndexRefused(kModule, int16_t(mNative ? 355 : 369));
    for (int16_t i = 0; i < n; ++i)
        if (h.ColumnWidth(i) > 4) FindIndexRefused(kModule, 372);
    // A record column of -1 means there is none; LineToRecord then returns the line number itself.
    if (h.RecordColumn() < -1 || h.RecordColumn() >= n) FindIndexRefused(kModule, 373);
    // Both values are added to line starts, so a negative one would point before the line.
    if (h.PrefixLength() < 0 || h.KeyOffset() < 0) FindIndexRefused(kModule, 374);
}

void zFindProvider::SelectIndex(int16_t id) {
    if (!mTable) AssertFailure(kModule, 483);
    // The last-block pointer goes with the cache that holds its block.
    DropIndex();
    mTable->Select(id, mParams);
    mLineCount = mParams.lineCount;
    // The older header carries no index type, key offset or prefix length, so they come from the
    // selected index. They must be set before IndexType is read below.
    if (mHeader.older) {
        mHeader.SetI16(18, mParams.indexType);
        mHeader.SetI16(24, mParams.keyOffset);
        mHeader.SetI16(22, mParams.prefixLength);
    }
    int16_t type = mHeader.IndexType();
    mGroupIndex = new zRecordGroupIndex(type, mIndexFile, mParams, mNative != 0);
    zStr trie(mBaseName);
    trie += ".tre";
    mStringIndex = new zStringIndex(type, trie, mGroupIndex->GroupCount());
    // The largest block the cache may have to hold: its data plus two bytes per line for the
    // 16-bit line starts. Type 0 is sized from the whole index, other types from the largest group
    // figures. The sums are 64-bit so they cannot overflow.
    int64_t largest = type == 0 ? int64_t(mParams.dataSize) + 2 * int64_t(mParams.lineCount)
                                : int64_t(mGroupIndex->LargestDataSize()) + 2 * int64_t(mGroupIndex->LargestLineCount());
    if (largest <= 0) FindIndexRefused(kModule, 520);
    // With a budget of 200000 and a largest block of 30000 this gives 6 slots. The count is then
    // kept between 1 and the smaller of the group count and INT16_MAX.
    int64_t slots = mBudget / largest;
    if (slots > mGroupIndex->GroupCount()) slots = mGroupIndex->GroupCount();
    if (slots > INT16_MAX) slots = INT16_MAX;
    if (slots < 1) slots = 1;
    mCache = new zBlockCache(int16_t(slots), mBudget, &PuntBlock);
    // Set before the client is told, because LineCount answers 0 and LineText gives empty text
    // while it is clear.
    mReady = 1;
    NotifyClient();
}

// Clearing mReady first makes later requests see an empty provider instead of reading the damaged
// data again.
void zFindProvider::Fail(int16_t line, int16_t stringId) {
    mReady = 0;
    ReportErrorId(kErrGeneral, kModule, line, stringId);
}

void zFindProvider::ComputeOffsets(zFindBlock& block) {
    int32_t at = 0;
    int32_t prefix = mHeader.PrefixLength();
    block.offsets.resize(size_t(block.lineCount) + 1);
    for (int32_t i = 0; i < block.lineCount; ++i) {
        block.offsets[size_t(i)] = uint16_t(at);
        // The search for the CR starts after the prefix, since prefix bytes may hold the value 13
        // themselves. With a prefix of 4 and lines "AB" and "C", the starts are 0 and 7 and the
        // closing entry is 13.
        int32_t scan = at + prefix;
        while (scan < block.dataSize && block.data[size_t(scan)] != kCR) ++scan;
        if (scan >= block.dataSize) {
            // The data ended before all the lines were found, so the block is given up and the
            // provider stops serving lines.
            mReady = 0;
            if (DiagStreamExists())
                Diag() << GetResString(kIdByPosition) << GetResString(kIdAtOffset) << at << GetResString(kIdButSize)
                       << block.dataSize << "\n"
                       << "Processed " << i << " of " << block.lineCount << " lines.\n";
            ReportErrorId(kErrGeneral, kModule, 1080, kIdPrematureEnd);
        }
        at = scan + 1;
    }
    // The extra entry lets each line's end be taken from the next start, the last line included.
    block.offsets[size_t(block.lineCount)] = uint16_t(at);
}

const zFindBlock& zFindProvider::LoadGroup(int32_t group) {
    if (void* cached = mCache->Find(group)) return *static_cast<zFindBlock*>(cached);
    int32_t first, lines, offset, size;
    mGroupIndex->RecordGroup(group, first, lines, offset, size);
    // Tested before anything is allocated. The limit also keeps every line start within the 16
    // bits that ComputeOffsets stores.
    if (kFindBlockHead + int64_t(size) + 2 * int64_t(lines) >= kFindMaxBlock) FindIndexRefused(kModule, 81);
    auto block = std::make_unique<zFindBlock>();
    block->firstLine = first;
    block->lineCount = lines;
    block->dataSize = size;
    block->data.resize(size_t(size) + 1);
    int32_t count = size;
    if (!FileSeek(&mDataFile, mParams.dataBase + offset) || !FileRead(&mDataFile, count, block->data.data()) ||
        count != size)
        Fail(1075, kIdPrematureEnd);
    ComputeOffsets(*block);
    // An insert may evict the block the last-line pointer names.
    mLastLine = -1;
    mLastBlock = nullptr;
    // The block is charged by the same formula as the size test above. The unique_ptr keeps
    // ownership until Insert has returned; after that the cache owns the block, and the reference
    // is good only until it is evicted.
    mCache->Insert(block.get(), kFindBlockHead + size + 2 * lines, group);
    return *block.release();
}

const zFindBlock& zFindProvider::BlockOfLine(int32_t line) {
    if (!mOpen || !mReady) AssertFailure(kModule, 875);
    if (line < 0 || line >= mLineCount) AssertFailure(kModule, 876);
    if (line == mLastLine && mLastBlock) return *mLastBlock;
    int32_t lo = 0, hi = mGroupIndex->GroupCount() - 1, found = -1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t first, lines, offset, size;
        mGroupIndex->RecordGroup(mid, first, lines, offset, size);
        if (line < first)
            hi = mid - 1;
        else if (line >= first + lines)
            lo = mid + 1;
        else {
            found = mid;
            break;
        }
    }
    if (found < 0) Fail(919, kIdNotInBlock);
    const zFindBlock& block = LoadGroup(found);
    // Set after LoadGroup, which resets both fields when it has to read a block.
    mLastLine = line;
    mLastBlock = &block;
    return block;
}

int32_t zFindProvider::LineCount() { return mOpen && mReady ? mLineCount : 0; }

void zFindProvider::LineText(int32_t line, zStr& text, zLineStyle*) {
    text = "";
    // A line out of range gives empty text here, whereas BlockOfLine would raise an assertion.
    if (!mOpen || !mReady || line < 0 || line >= mLineCount) return;
    const zFindBlock& b = BlockOfLine(line);
    int32_t i = line - b.firstLine;
    int32_t from = b.offsets[size_t(i)] + mHeader.PrefixLength();
    int32_t to = b.offsets[size_t(i) + 1] - 1;  // the CR
    int32_t n = to - from;
    if (n > kFindMaxLineText) n = kFindMaxLineText;
    if (n > 0) text.Append(reinterpret_cast<const char*>(b.data.data() + from), uint16_t(n));
}

// Returns 0 when the whole text matches the start of the key, so "AB" equals "ABC". A positive
// result means the text sorts after the line: "ABD" against "ABC" gives 1. The end of the line
// counts as a CR, so "ABC" against "AB" gives 67 - 13 = 54.
int16_t zFindProvider::Compare(const char* text, const zFindBlock& b, int32_t i) const {
    int32_t at = b.offsets[size_t(i)] + mHeader.KeyOffset();
    int32_t cr = b.offsets[size_t(i) + 1] - 1;
    for (;; ++at, ++text) {
        uint8_t s = Fold(uint8_t(*text));
        if (s == 0) return 0;
        uint8_t c = at < cr ? Fold(b.data[size_t(at)]) : kCR;
        if (s != c || c == kCR) return int16_t(s - c);
    }
}

bool zFindProvider::FindLine(const zStr& text, int32_t& line) {
    line = -1;
    if (!mOpen || !mReady || text.CStr()[0] == 0) return false;
    int32_t groups = mGroupIndex->GroupCount();
    int32_t g = mStringIndex->GroupOf(text);
    // The string index only suggests where to start, so its answer is brought into the valid range
    // first.
    if (g < 0) g = 0;
    if (g >= groups) g = groups - 1;
    bool found = false;
    for (int16_t round = 0; round < 2; ++round) {
        const zFindBlock& b = LoadGroup(g);
        int32_t passed = 0;
        int16_t cmp = 1;
        while (passed < b.lineCount && (cmp = Compare(text.CStr(), b, passed)) > 0) ++passed;
        line = b.firstLine + passed;
        if (passed < b.lineCount) {
            found = cmp == 0;
            break;
        }
        // Greater than every key here: once more in the next group that has lines.
        int32_t next = g + 1;
        int32_t first, lines, offset, size;
        while (next < groups && (mGroupIndex->RecordGroup(next, first, lines, offset, size), lines == 0)) ++next;
        if (next >= groups) break;
        g = next;
    }
    // Differs from the original, which could name the line after the last.
    if (line >= mLineCount) {
        line = mLineCount - 1;
        found = false;
    }
    return found;
}

int16_t zFindProvider::ColumnCount() { return mColumns ? mHeader.ColumnCount() : int16_t(0); }

int32_t zFindProvider::ColumnValue(int32_t line, int16_t column) {
    if (!mColumns || !mOpen || !mReady || line < 0 || line >= mLineCount) return 0;
    if (column < 0 || column >= mHeader.ColumnCount()) AssertFailure(kModule, 718);
    const zFindBlock& b = BlockOfLine(line);
    // Column offsets count from the start of the line, prefix included, unlike the text offsets in
    // LineText.
    int32_t start = b.offsets[size_t(line - b.firstLine)] + mHeader.ColumnOffset(column);
    int16_t width = mHeader.ColumnWidth(column);
    uint8_t v[4] = {0, 0, 0, 0};
    // Aligned columns are copied to the value's last bytes, so that values of
    // the other byte order come out right once reversed.
    int16_t to = mHeader.Alignment() ? int16_t(4 - width) : int16_t(0);
    // Bytes beyond the end of the block are left at zero.
    for (int16_t k = 0; k < width; ++k)
        if (start + k < b.dataSize) v[to + k] = b.data[size_t(start + k)];
    // For a file of the other byte order, an aligned two-byte column 01 02 is placed as 00 00 01
    // 02, reversed to 02 01 00 00 and read as 258. Narrow values are not sign-extended: FF FF
    // gives 65535.
    if (!mNative) Reverse(v, 4);
    return int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24);
}

int32_t zFindProvider::LineToRecord(int32_t line) {
    if (mColumns && mHeader.RecordColumn() >= 0) return ColumnValue(line, mHeader.RecordColumn());
    return line;
}
