// Find index headers and multi-index tables: the 68-byte header of an index
// file and the table that lists the indexes of one data file with their
// parameters. Three table forms: 12-byte entries ("FCWL" form 1), 20-byte
// entries ("FCWL" form 2) and the older style's 31-byte entries.
#pragma once

#include <cstdint>

#include "core/hm.h"
#include "core/object.h"

class zFile;

constexpr int32_t kFindHeaderSize = 68;
constexpr int16_t kFindMaxColumns = 20;
constexpr uint32_t kFindMagicFCWL = 0x4643574C;  // 'FCWL'
constexpr uint32_t kFindMagicOlder = 0xCAFEEFAC;

constexpr int16_t kIdMiNotInTable = 20400;
constexpr int16_t kIdMiOnlyOne = 20401;
constexpr int16_t kIdMiNewStyle = 20402;
constexpr int16_t kIdMiUnsupported = 20403;
constexpr int16_t kIdMiMedium = 20421;

// The header as native values (a non-native header already reversed).
struct zFindHeader {
    uint8_t bytes[kFindHeaderSize] = {};
    bool older = false;   // 0xCAFEEFAC, version 8
    bool native = false;  // "FCWL" least significant byte first
    bool columns = false; // the "FCWL" styles

    uint32_t Magic() const { return U32(0); }
    int16_t Version() const { return I16(4); }
    int16_t OlderForm() const { return I16(6); }
    int16_t EntryCount() const { return I16(8); }
    int32_t TablePosition() const { return int32_t(U32(10)); }
    int16_t Alignment() const { return I16(14); }
    int16_t RecordColumn() const { return I16(16); }
    int16_t IndexType() const { return I16(18); }
    int16_t TableForm() const { return I16(20); }
    int16_t PrefixLength() const { return I16(22); }
    int16_t KeyOffset() const { return I16(24); }
    int16_t ColumnCount() const { return I16(26); }
    uint8_t ColumnOffset(int16_t i) const { return bytes[28 + i]; }
    uint8_t ColumnWidth(int16_t i) const { return bytes[48 + i]; }
    void SetI16(int at, int16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(uint16_t(v) >> 8);
    }

    uint32_t U32(int at) const {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
    int16_t I16(int at) const { return int16_t(bytes[at] | bytes[at + 1] << 8); }
};

// The parameters of one index.
struct zFindIndexParams {
    int16_t id = 0;
    int32_t dataBase = 0;
    int32_t dataSize = 0;
    int32_t groupIndexPosition = 0;
    int32_t groupIndexSize = 0;
    int32_t lineCount = 0;
    int16_t keyOffset = 0;
    int16_t prefixLength = 0;
    int16_t further[2] = {0, 0};
    int16_t indexType = 0;  // the older style's own
};

class zMultiIndex : public zObject {
public:
    zMultiIndex();
    ~zMultiIndex() override;
    zMultiIndex(const zMultiIndex&) = delete;
    zMultiIndex& operator=(const zMultiIndex&) = delete;

    // Reads the table; out gets the first entry's parameters. A bad table
    // raises 20407.
    virtual void Load(zFile& index, const zFindHeader& header, zFindIndexParams& out) = 0;
    // SetMultiIndex, then the entry's parameters.
    virtual void Select(int16_t id, zFindIndexParams& out);
    // The entry of id (entries sorted by id): 20400 when absent, 20401
    // without a table block.
    virtual int16_t SetMultiIndex(int16_t id);
    virtual uint8_t* Lock();
    virtual void Unlock();
    virtual HMHdl Block() const { return mBlock; }
    virtual int16_t EntryId(int16_t i);

    int16_t Count() const { return mCount; }
    // The form's table object for the header; 20403 for any other form.
    static zMultiIndex* Make(const zFindHeader& header);

protected:
    virtual int16_t EntrySize() const = 0;
    virtual void Decode(const uint8_t* entry, zFindIndexParams& out) const = 0;
    // Reads count entries from the header's table position into a new block.
    void ReadEntries(zFile& index, int32_t line);

    zFindHeader mHeader;
    HMHdl mBlock;
    int16_t mCount;
    int16_t mLocks;
};

// Header form 1: 12-byte entries, used as stored; no record-group indexes.
class zNewMultiIndex : public zMultiIndex {
public:
    void Load(zFile& index, const zFindHeader& header, zFindIndexParams& out) override;

protected:
    int16_t EntrySize() const override { return 12; }
    void Decode(const uint8_t* entry, zFindIndexParams& out) const override;
};

// Header form 2: 20-byte entries in the file's byte order.
class zMediumMultiIndex : public zMultiIndex {
public:
    void Load(zFile& index, const zFindHeader& header, zFindIndexParams& out) override;

protected:
    int16_t EntrySize() const override { return 20; }
    void Decode(const uint8_t* entry, zFindIndexParams& out) const override;
};

// The older style: 31-byte entries, most significant byte first; a table of
// one entry keeps no block.
class zOlderMultiIndex : public zMultiIndex {
public:
    void Load(zFile& index, const zFindHeader& header, zFindIndexParams& out) override;
    void Select(int16_t id, zFindIndexParams& out) override;

protected:
    int16_t EntrySize() const override { return 31; }
    void Decode(const uint8_t* entry, zFindIndexParams& out) const override;

private:
    zFindIndexParams mSingle;
};

// Raises 20407, the error of an index file the provider cannot use.
[[noreturn]] void FindIndexRefused(const char* module, int16_t line);
