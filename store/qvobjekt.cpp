/*
 * Stores numbered objects in one file and turns their bytes into price and card records, texts,
 * pictures and icon bitmaps. Open reads the directory of an existing file into memory; the typed
 * getters then rely on SeekObject to check the index and position the file, and all but the icon
 * getter have LoadObject copy the bytes into a block that its holder frees. While a file is built,
 * AddObject and AddFile write the bytes at once but keep offset and size in memory only, so Flush
 * must follow the last addition and precede Close.
 */
#include "store/qvobjekt.h"

#include <cstdio>
#include <cstring>

#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "core/textfile.h"
#include "storage/osfwin.h"

namespace {

const char kModule[] = "qvobjekt";
constexpr int32_t kCopyBuffer = 6144;

// Null until SetIconBitmapLoader is called; GetIconBitmap then yields no bitmap.
zBitmapFromStream gBitmapLoader = nullptr;

// The bytes FF FF give 65535 here; the record readers cast that to int16_t and get -1, the mark
// that ends a child list.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(uint8_t* p, int16_t v) {
    p[0] = uint8_t(uint16_t(v));
    p[1] = uint8_t(uint16_t(v) >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A text field: copied as stored, the extra last byte of the copy stays 0.
void GetField(char* out, const uint8_t* p, int32_t size) {
    std::memcpy(out, p, size_t(size));
    out[size] = '\0';
}

// Copies at most max characters of text and a NUL into a cleared field.
void SetText(char* field, int32_t fieldSize, const zStr& text, int32_t max) {
    std::memset(field, 0, size_t(fieldSize));
    int32_t n = text.LengthConst();
    if (n > max) n = max;
    std::memcpy(field, text.CStr(), size_t(n));
}

// Both numbers are passed as long long, so the format must use conversions of that width. The
// {name} in the callers' formats is no conversion and comes through unchanged for mFile.Error.
// Text beyond 159 characters is cut.
zStr Formatted(const char* format, int64_t a, int64_t b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, (long long)a, (long long)b);
    return zStr(buf);
}

}  // namespace

zIconObjectFile* gpIconFile = nullptr;
zPriceObjectFile* gpPriceFile = nullptr;
zTextObjectFile* gpTextFile = nullptr;
zGrafikObjectFile* gpGrafikFile = nullptr;
zCardObjectFile* gpCardFile = nullptr;

void SetIconBitmapLoader(zBitmapFromStream loader) { gBitmapLoader = loader; }

// ---- records ----

void PriceLine::FromBytes(const uint8_t* bytes) {
    mType = int16_t(Get16(bytes));
    GetField(mShortText, bytes + 2, kShortText);
    GetField(mPrice, bytes + 14, kPriceText);
}

void PriceLine::ToBytes(uint8_t* bytes) const {
    Put16(bytes, mType);
    std::memcpy(bytes + 2, mShortText, kShortText);
    std::memcpy(bytes + 14, mPrice, kPriceText);
}

// Decodes from a zeroed copy of full size, so a short object leaves its missing fields 0 or empty
// and surplus bytes are ignored. A negative available counts as 0.
void PriceRecord::FromBytes(const uint8_t* bytes, int32_t available) {
    uint8_t raw[kSize] = {};
    std::memcpy(raw, bytes, size_t(available < kSize ? (available < 0 ? 0 : available) : kSize));
    mLineCount = int16_t(Get16(raw));
    GetField(mName, raw + 2, kTextField);
    GetField(mSecondText, raw + 36, kTextField);
    GetField(mSummary, raw + 70, kSummaryField);
    // The lines fill the rest of the record: 121 + 28 * 9 = 373 for the last one, which ends at
    // 401. All ten are decoded whatever the line count says.
    for (int16_t i = 0; i < kMaxLines; ++i) maLines[i].FromBytes(raw + 121 + PriceLine::kSize * i);
}

// bytes must have room for kSize bytes. The extra NUL behind each text in memory is not stored,
// which keeps the offsets equal to those in FromBytes.
void PriceRecord::ToBytes(uint8_t* bytes) const {
    Put16(bytes, mLineCount);
    std::memcpy(bytes + 2, mName, kTextField);
    std::memcpy(bytes + 36, mSecondText, kTextField);
    std::memcpy(bytes + 70, mSummary, kSummaryField);
    for (int16_t i = 0; i < kMaxLines; ++i) maLines[i].ToBytes(bytes + 121 + PriceLine::kSize * i);
}

// Pads short input with zeros in the same way as PriceRecord::FromBytes; a child slot that is
// missing from the input therefore reads as 0, not as -1.
void CardRecord::FromBytes(const uint8_t* bytes, int32_t available) {
    uint8_t raw[kSize] = {};
    std::memcpy(raw, bytes, size_t(available < kSize ? (available < 0 ? 0 : available) : kSize));
    mUnused0 = int16_t(Get16(raw + 0));
    mCardType = int16_t(Get16(raw + 2));
    mUnused4 = int16_t(Get16(raw + 4));
    mPicture = int16_t(Get16(raw + 6));
    mDescription = int16_t(Get16(raw + 8));
    // Children, icons and labels are three separate arrays of ten, not interleaved: child 3 has
    // its card at 16, its icon at 36 and its label at 56.
    for (int16_t i = 0; i < kMaxChildren; ++i) {
        maChildren[i] = int16_t(Get16(raw + 10 + 2 * i));
        maIcons[i] = int16_t(Get16(raw + 30 + 2 * i));
        maLabels[i] = int16_t(Get16(raw + 50 + 2 * i));
    }
    mName = int16_t(Get16(raw + 70));
    mPrice = int16_t(Get16(raw + 72));
    mCategory = int16_t(Get16(raw + 74));
    mPublisher = int16_t(Get16(raw + 76));
    mFolder = int16_t(Get16(raw + 78));
    mHasDemo = raw[80];
    mHasInfo = raw[81];
}

void CardRecord::ToBytes(uint8_t* bytes) const {
    Put16(bytes + 0, mUnused0);
    Put16(bytes + 2, mCardType);
    Put16(bytes + 4, mUnused4);
    Put16(bytes + 6, mPicture);
    Put16(bytes + 8, mDescription);
    for (int16_t i = 0; i < kMaxChildren; ++i) {
        Put16(bytes + 10 + 2 * i, maChildren[i]);
        Put16(bytes + 30 + 2 * i, maIcons[i]);
        Put16(bytes + 50 + 2 * i, maLabels[i]);
    }
    Put16(bytes + 70, mName);
    Put16(bytes + 72, mPrice);
    Put16(bytes + 74, mCategory);
    Put16(bytes + 76, mPublisher);
    Put16(bytes + 78, mFolder);
    bytes[80] = mHasDemo;
    bytes[81] = mHasInfo;
}

// Stops at the first -1, so 5, 9, -1, 7 counts as 2 and the 7 is not reached. 0 is a valid object
// index and counts as a child.
int16_t CardRecord::ChildCount() const {
    int16_t n = 0;
    while (n < kMaxChildren && maChildren[n] != -1) ++n;
    return n;
}

// ---- the object file ----

zObjectFile::zObjectFile(const zFileSpec& spec, int16_t mode)
    : mpDirectory(nullptr), mSpec(spec), mCount(0), mMode(mode), mbWritable(mode != 0 ? 1 : 0), mDirectoryHdl(0) {}

// Closing does not write the directory; objects added since the last Flush would be missing from
// the stored one.
zObjectFile::~zObjectFile() {
    zTry([&] { Close(); });
    // Differs from the 3.1 platform because the directory block is freed with
    // its file, so a closed catalogue leaves nothing behind.
    if (mDirectoryHdl != 0) {
        zTry([&] {
            HMUnlock(mDirectoryHdl, kModule, 0);
            HMFree(mDirectoryHdl, kModule, 0);
        });
        mDirectoryHdl = 0;
        mpDirectory = nullptr;
    }
}

bool zObjectFile::Open() {
    bool opened;
    if (mMode == kObjectFileOpenExisting) {
        opened = mFile.Open(mSpec, zFile::kReadOnly);
        ReadDirectory();
    } else {
        opened = mFile.Open(mSpec, zFile::kOpenOrCreate);
        // Cuts off old contents and reserves the first four bytes for the directory offset, which
        // Flush fills in. The first object then starts at 4.
        if (opened && mMode == kObjectFileCreate) mFile.SetSize(4);
    }
    return opened;
}

void zObjectFile::Close() { mFile.Close(); }

// Does nothing when the block is already there, so entries survive repeated calls. The block stays
// locked until the destructor, which keeps mpDirectory valid for the life of the object.
bool zObjectFile::EnsureDirectory() {
    if (mpDirectory) return true;
    mDirectoryHdl = HMAlloc(kObjectDirectoryBytes, 0, kHMNoFill, kModule, 120);
    if (mDirectoryHdl == 0) return false;
    mpDirectory = static_cast<zObjectEntry*>(HMLock(mDirectoryHdl, kModule, 121));
    std::memset(mpDirectory, 0, size_t(kObjectDirectoryBytes));
    return true;
}

void zObjectFile::ReadDirectory() {
    if (!mFile.IsOpened()) mFile.Error(zStr("Couldn't get the size of {name}."));
    uint8_t word[4];
    mFile.Seek(0, 0);
    mFile.Read(word, 4);
    uint32_t directory = Get32(word);
    // Seek takes a signed 32-bit position, so a larger offset would turn negative in the cast.
    if (directory > 0x7FFFFFFFu) mFile.Error(Formatted("Position %lld is out of range for {name}.\n", int64_t(directory)));
    mFile.Seek(int32_t(directory), 0);
    mFile.Read(word, 4);
    uint32_t count = Get32(word);
    // The directory in memory has room for 500 entries; a larger count is a
    // damaged file, not something to read past.
    if (count > uint32_t(kObjectFileMaxObjects))
        mFile.Error(Formatted("The directory of {name} lists %llu objects; an object file holds at most %lld.\n",
                              int64_t(count), int64_t(kObjectFileMaxObjects)));
    EnsureDirectory();
    // The count stays 0 until the entries are filled in, so CheckIndex refuses every index if
    // reading them fails.
    mCount = 0;
    if (count > 0) {
        uint8_t entries[8 * kObjectFileMaxObjects];
        mFile.Read(entries, int32_t(8 * count));
        for (uint32_t i = 0; i < count; ++i) {
            zObjectEntry& e = mpDirectory[i];
            e.mlOffset = Get32(entries + 8 * i);
            e.mlSize = Get32(entries + 8 * i + 4);
            e.mwFlags = 0;
            e.mbWritten = 1;
            e.mbSpare = 0;
        }
    }
    mCount = int16_t(count);
}

// Gives the end of object n - 1, which is where object n starts when objects lie back to back.
// With objects of 10 and 20 bytes the results for n = 0, 1 and 2 are 4, 14 and 34.
uint32_t zObjectFile::ObjectOffset(int16_t n) const {
    if (n <= 0 || !mpDirectory) return 4;
    const zObjectEntry& e = mpDirectory[n - 1];
    return e.mlOffset + e.mlSize;
}

void zObjectFile::CheckIndex(int16_t n) {
    if (n < 0 || n >= mCount || !mpDirectory)
        mFile.Error(Formatted("Object index %lld does not exist in {name}, which holds %lld objects.\n", int64_t(n),
                              int64_t(mCount)));
}

uint32_t zObjectFile::ObjectSize(int16_t n) {
    CheckIndex(n);
    return Entry(n).mlSize;
}

// The size check also keeps the size within a signed 32-bit number, which LoadObject relies on
// when it adds its extra bytes and casts.
void zObjectFile::SeekObject(int16_t n, uint32_t& size) {
    CheckIndex(n);
    const zObjectEntry& e = Entry(n);
    // An object larger than its whole file is a damaged directory; an object
    // that only runs past the end reads short.
    if (e.mlSize > uint32_t(mFile.Size()))
        mFile.Error(Formatted("Object %lld of {name} is larger than the file.\n", int64_t(n)));
    if (e.mlOffset > 0x7FFFFFFFu)
        mFile.Error(Formatted("Position %lld is out of range for {name}.\n", int64_t(e.mlOffset)));
    mFile.Seek(int32_t(e.mlOffset), 0);
    size = e.mlSize;
}

void zObjectFile::LoadObject(int16_t n, zObjectBlock& out, int32_t extra) {
    out.Reset();
    uint32_t size = 0;
    SeekObject(n, size);
    int32_t total = int32_t(size) + extra;
    // An empty object still gets a block of one cleared byte, so the holder has a valid pointer
    // with a Size of 0.
    if (total < 1) total = 1;
    int16_t flags = total > kHMMaxBlock ? kHMLarge : 0;
    out.mHdl = HMAlloc(total, flags, kHMNoFill, kModule, 230);
    out.mpData = HMLock(out.mHdl, kModule, 231);
    // Size leaves out the extra bytes, so record decoding sees only what the directory lists.
    out.mlSize = int32_t(size);
    char* data = static_cast<char*>(out.mpData);
    int32_t got = size > 0 ? mFile.ReadSome(data, int32_t(size)) : 0;
    // A short read is not an error here; the rest of the block is cleared.
    std::memset(data + got, 0, size_t(total - got));
}

int16_t zObjectFile::AddObject(const void* data, int32_t size) {
    if (!EnsureDirectory()) return -1;
    if (mCount >= kObjectFileMaxObjects)
        mFile.Error(Formatted("{name} already holds %lld objects; no more can be added.\n", int64_t(mCount)));
    int16_t index = mCount++;
    zObjectEntry& e = Entry(index);
    e.mwFlags = 0;
    e.mbSpare = 0;
    e.mlSize = uint32_t(size);
    // Depends only on the entry before this one, so the new entry need not be complete yet. For
    // the first object it gives 4.
    e.mlOffset = ObjectOffset(index);
    mFile.Seek(int32_t(e.mlOffset), 0);
    mFile.Write(data, size);
    e.mbWritten = 1;
    return index;
}

int16_t zObjectFile::AddFile(const zFileSpec& spec) {
    if (!EnsureDirectory()) return -1;
    if (mCount >= kObjectFileMaxObjects)
        mFile.Error(Formatted("{name} already holds %lld objects; no more can be added.\n", int64_t(mCount)));
    int16_t index = mCount++;
    zFileSpec copy(spec);
    // Fills in the entry's offset and size, so only the remaining fields are set below.
    CopyFileIn(copy, index);
    zObjectEntry& e = Entry(index);
    e.mwFlags = 0;
    e.mbSpare = 0;
    e.mbWritten = 1;
    return index;
}

// Needs the directory block and a valid index, both of which AddFile prepares. The copy goes to
// the current end of the file, not to the end of the previous object.
bool zObjectFile::CopyFileIn(const zFileSpec& spec, int16_t index) {
    zFile source(spec, zFile::kReadOnly);
    zObjectEntry& e = Entry(index);
    int32_t size = source.Size();
    e.mlSize = uint32_t(size);
    e.mlOffset = uint32_t(mFile.Size());
    mFile.Seek(int32_t(e.mlOffset), 0);
    source.Rewind();
    HMHdl hdl = HMAlloc(kCopyBuffer, 0, kHMNoFill, kModule, 300);
    zHMHandle owner(hdl);
    // Declared after owner and so destroyed before it: the block is unlocked first and then freed.
    zHMLock lock(hdl);
    int32_t remaining = size;
    while (remaining > 0) {
        // A source of 15000 bytes is copied in pieces of 6144, 6144 and 2712; an empty one skips
        // the loop.
        int32_t n = remaining < kCopyBuffer ? remaining : kCopyBuffer;
        source.Read(lock.Ptr(), n);
        mFile.Write(lock.Ptr(), n);
        remaining -= n;
    }
    return true;
}

// The directory goes behind everything written so far. Objects of 10 and 20 bytes end at 34, so 34
// is stored at offset 0 and the directory takes 4 + 8 * 2 = 20 bytes from there.
bool zObjectFile::Flush() {
    uint32_t directory = uint32_t(mFile.Size());
    uint8_t word[4];
    Put32(word, directory);
    mFile.Seek(0, 0);
    mFile.Write(word, 4);
    mFile.Seek(int32_t(directory), 0);
    uint8_t bytes[4 + 8 * kObjectFileMaxObjects];
    Put32(bytes, uint32_t(int32_t(mCount)));
    for (int16_t i = 0; i < mCount; ++i) {
        Put32(bytes + 4 + 8 * i, mpDirectory[i].mlOffset);
        Put32(bytes + 8 + 8 * i, mpDirectory[i].mlSize);
    }
    mFile.Write(bytes, 4 + 8 * int32_t(mCount));
    return true;
}

zObjectBlock::~zObjectBlock() { zTry([&] { Reset(); }); }

// The members are cleared before the block is given back, so an error in unlocking or freeing
// cannot make the destructor free it a second time.
void zObjectBlock::Reset() {
    if (mHdl == 0) return;
    HMHdl hdl = mHdl;
    mHdl = 0;
    mpData = nullptr;
    mlSize = 0;
    HMUnlock(hdl, kModule, 400);
    HMFree(hdl, kModule, 401);
}

HMHdl zObjectBlock::Release() {
    HMHdl hdl = mHdl;
    mHdl = 0;
    mpData = nullptr;
    mlSize = 0;
    return hdl;
}

// ---- the five kinds ----

HBITMAP zIconObjectFile::GetIconBitmap(HDC dc, int16_t n) {
    uint32_t size = 0;
    SeekObject(n, size);
    // The loader gets the file itself and reads from the position SeekObject has set; nothing may
    // move that position in between. The object's size is not passed on.
    return gBitmapLoader ? gBitmapLoader(dc, File()) : nullptr;
}

PriceRecord zPriceObjectFile::GetPrice(int16_t n) {
    zObjectBlock block;
    LoadObject(n, block);
    PriceRecord record;
    record.FromBytes(block.Bytes(), block.Size());
    return record;
}

const char* zTextObjectFile::GetText(int16_t n, zObjectBlock& out) {
    // The one extra cleared byte ends the text, since the stored object need not contain a NUL.
    // The pointer is good only while out keeps its block.
    LoadObject(n, out, 1);
    return static_cast<const char*>(out.Data());
}

zStr zTextObjectFile::Text(int16_t n) {
    zObjectBlock block;
    return zStr(GetText(n, block));
}

const uint8_t* zGrafikObjectFile::GetPicture(HDC, int16_t n, zObjectBlock& out) {
    LoadObject(n, out);
    return out.Bytes();
}

CardRecord zCardObjectFile::GetCard(int16_t n) {
    zObjectBlock block;
    LoadObject(n, block);
    CardRecord record;
    record.FromBytes(block.Bytes(), block.Size());
    return record;
}

void ReadPriceRecord(PriceRecord& destination, int16_t n) {
    if (!gpPriceFile) ReportError(kErrGeneral, kModule, 500, "The price file is not open.\n");
    destination = gpPriceFile->GetPrice(n);
}

bool ParsePriceText(const zFileSpec& spec, PriceRecord& record) {
    // Clears the record before the file is looked for, so the caller's old contents are gone even
    // when the result is false.
    record = PriceRecord();
    if (!FileExists(spec, 0)) return false;
    zTextFileOnFile text(spec, zFile::kReadOnly);
    zStr line;
    // The text file has these two lines in the opposite order to the record: the first fills
    // mSecondText, the second mName.
    if (text.Read(line)) SetText(record.mSecondText, PriceRecord::kTextField, line, 32);
    line.Clear();
    if (text.Read(line)) SetText(record.mName, PriceRecord::kTextField, line, 32);
    line.Clear();
    if (text.Read(line)) SetText(record.mSummary, PriceRecord::kSummaryField, line, 49);
    int16_t count = 0;
    while (count < PriceRecord::kMaxLines) {
        zStr field;
        // Only a missing short text ends the list. A line whose type is missing or not a number
        // keeps type 0, one without a price keeps an empty price, and both still count.
        if (!text.Read(field, false, 0, true, 0)) break;
        PriceLine& price = record.maLines[count];
        SetText(price.mShortText, PriceLine::kShortText, field, 10);
        field.Clear();
        if (text.Read(field, false, 0, true, 0) && TValidNum(field, 0)) price.mType = int16_t(field.ToLong());
        field.Clear();
        if (text.Read(field, false, 0, true, 0)) SetText(price.mPrice, PriceLine::kPriceText, field, 12);
        ++count;
    }
    record.mLineCount = count;
    return true;
}
