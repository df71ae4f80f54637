// Object files, the container of the catalogue's five data files: numbered
// objects back to back from offset 4, a directory at the end (offset 0 holds
// its offset), all numbers unsigned 32-bit little-endian. And the records
// kept in them: cards, prices and price lines.
#pragma once

#include <cstdint>

#include "core/hm.h"
#include "core/object.h"
#include "platform/wintypes.h"
#include "storage/file.h"
#include "storage/filespec.h"

class zStream;

constexpr int16_t kObjectFileMaxObjects = 500;
constexpr int32_t kObjectDirectoryBytes = 6000;  // 500 entries of 12 bytes
constexpr int16_t kObjectFileOpenExisting = 0;
constexpr int16_t kObjectFileCreate = 4;

// One entry of the in-memory directory; only offset and size are stored.
struct zObjectEntry {
    uint32_t mlOffset;
    uint32_t mlSize;
    uint16_t mwFlags;    // cleared when the object is added
    uint8_t mbWritten;   // 1 once the object's bytes are written
    uint8_t mbSpare;     // cleared when the object is added
};

// A loaded object: a locked heap-manager block that the holder owns; it is
// unlocked and freed when the holder is destroyed or reset.
class zObjectBlock : public zObject {
public:
    zObjectBlock() : mHdl(0), mpData(nullptr), mlSize(0) {}
    ~zObjectBlock() override;
    zObjectBlock(const zObjectBlock&) = delete;
    zObjectBlock& operator=(const zObjectBlock&) = delete;

    void Reset();
    // Hands the locked block over: the caller unlocks and frees it.
    HMHdl Release();
    HMHdl Handle() const { return mHdl; }
    void* Data() const { return mpData; }
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(mpData); }
    int32_t Size() const { return mlSize; }  // the object's bytes

private:
    friend class zObjectFile;
    HMHdl mHdl;
    void* mpData;
    int32_t mlSize;
};

class zObjectFile : public zObject {
public:
    zObjectFile(const zFileSpec& spec, int16_t mode);
    ~zObjectFile() override;
    zObjectFile(const zObjectFile&) = delete;
    zObjectFile& operator=(const zObjectFile&) = delete;

    virtual int16_t AddFile(const zFileSpec& spec);
    virtual int16_t AddObject(const void* data, int32_t size);
    virtual bool CopyFileIn(const zFileSpec& spec, int16_t index);
    virtual bool Open();
    virtual void Close();
    virtual bool Flush();

    uint32_t ObjectOffset(int16_t n) const;
    int16_t Count() const { return mCount; }
    uint32_t ObjectSize(int16_t n);
    // Loads object n's bytes into a new block (extra bytes more, cleared).
    // An index outside 0..count-1 is an error.
    void LoadObject(int16_t n, zObjectBlock& out, int32_t extra = 0);
    zFile& File() { return mFile; }

protected:
    // Positions the file at object n; its size goes to size.
    void SeekObject(int16_t n, uint32_t& size);

private:
    void ReadDirectory();
    bool EnsureDirectory();
    void CheckIndex(int16_t n);
    zObjectEntry& Entry(int16_t n) { return mpDirectory[n]; }

    zObjectEntry* mpDirectory;
    zFile mFile;
    zFileSpec mSpec;
    int16_t mCount;
    int16_t mMode;
    [[maybe_unused]] uint8_t mbWritable;  // kept with the record; nothing reads it yet
    HMHdl mDirectoryHdl;
};

// PriceLine: 28 bytes.
struct PriceLine {
    static constexpr int32_t kSize = 28;
    static constexpr int32_t kShortText = 12;
    static constexpr int32_t kPriceText = 14;

    int16_t mType = 0;
    char mShortText[kShortText + 1] = {};  // one byte more, always 0
    char mPrice[kPriceText + 1] = {};

    void FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* bytes) const;
};

// PriceRecord: 401 bytes.
struct PriceRecord {
    static constexpr int32_t kSize = 401;
    static constexpr int32_t kTextField = 34;
    static constexpr int32_t kSummaryField = 51;
    static constexpr int16_t kMaxLines = 10;

    int16_t mLineCount = 0;
    char mName[kTextField + 1] = {};
    char mSecondText[kTextField + 1] = {};
    char mSummary[kSummaryField + 1] = {};
    PriceLine maLines[kMaxLines];

    void FromBytes(const uint8_t* bytes, int32_t available = kSize);
    void ToBytes(uint8_t* bytes) const;
};

// CardRecord: 82 bytes.
struct CardRecord {
    static constexpr int32_t kSize = 82;
    static constexpr int16_t kMaxChildren = 10;
    static constexpr int16_t kTopCard = 1;
    static constexpr int16_t kCategoryCard = 2;
    static constexpr int16_t kProductCard = 3;

    int16_t mUnused0 = 0;
    int16_t mCardType = 0;
    int16_t mUnused4 = 0;
    int16_t mPicture = 0;
    int16_t mDescription = 0;
    int16_t maChildren[kMaxChildren] = {};
    int16_t maIcons[kMaxChildren] = {};
    int16_t maLabels[kMaxChildren] = {};
    int16_t mName = 0;
    int16_t mPrice = 0;
    int16_t mCategory = 0;
    int16_t mPublisher = 0;
    int16_t mFolder = 0;
    uint8_t mHasDemo = 0;
    uint8_t mHasInfo = 0;

    void FromBytes(const uint8_t* bytes, int32_t available = kSize);
    void ToBytes(uint8_t* bytes) const;
    // Children before the first -1 (10 when the list is full).
    int16_t ChildCount() const;
    // A negative picture index means picture 0.
    int16_t PictureIndex() const { return mPicture < 0 ? 0 : mPicture; }
};

class zIconObjectFile : public zObjectFile {
public:
    zIconObjectFile(const zFileSpec& spec, int16_t mode) : zObjectFile(spec, mode) {}
    HBITMAP GetIconBitmap(HDC dc, int16_t n);
};

class zPriceObjectFile : public zObjectFile {
public:
    zPriceObjectFile(const zFileSpec& spec, int16_t mode) : zObjectFile(spec, mode) {}
    PriceRecord GetPrice(int16_t n);
};

class zTextObjectFile : public zObjectFile {
public:
    zTextObjectFile(const zFileSpec& spec, int16_t mode) : zObjectFile(spec, mode) {}
    // The text in out's block, always NUL-terminated.
    const char* GetText(int16_t n, zObjectBlock& out);
    zStr Text(int16_t n);
};

class zGrafikObjectFile : public zObjectFile {
public:
    zGrafikObjectFile(const zFileSpec& spec, int16_t mode) : zObjectFile(spec, mode) {}
    // The bitmap file image in out's block (the device context is not used).
    const uint8_t* GetPicture(HDC dc, int16_t n, zObjectBlock& out);
};

class zCardObjectFile : public zObjectFile {
public:
    zCardObjectFile(const zFileSpec& spec, int16_t mode) : zObjectFile(spec, mode) {}
    CardRecord GetCard(int16_t n);
};

// The bitmap loader of the icon file: a device bitmap from the stream
// positioned at a bitmap file image (0 when it is none). The card pictures'
// module registers it.
using zBitmapFromStream = HBITMAP (*)(HDC dc, zStream& stream);
void SetIconBitmapLoader(zBitmapFromStream loader);

// The catalogue's data files, set once all five are open.
extern zIconObjectFile* gpIconFile;
extern zPriceObjectFile* gpPriceFile;
extern zTextObjectFile* gpTextFile;
extern zGrafikObjectFile* gpGrafikFile;
extern zCardObjectFile* gpCardFile;

// Price record n of the global price file.
void ReadPriceRecord(PriceRecord& destination, int16_t n);
// Fills a record from a text file: three lines, then up to ten price lines
// of three fields (short text, type, price). False when there is no file.
bool ParsePriceText(const zFileSpec& spec, PriceRecord& record);
