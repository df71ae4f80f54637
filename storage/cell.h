// Cell files: typed, named records of any length ("cells") in one area file
// with the areas "CELL" (header), "NAME" (empty), "CMAP" (the cell map) and
// "DATA" (the cells' blocks). A cell is addressed by type and id, or by type
// and name; its data is read, written, inserted and deleted at any point,
// and the blocks of the other cells move with it.
#pragma once

#include <cstdint>

#include "core/stdext.h"
#include "core/str.h"
#include "core/tvgen.h"
#include "storage/area.h"

struct zCellHeader {
    int32_t version = 0;
    uint32_t docId = 0;  // kept in the disk's order, least significant byte first
    int32_t count = 0;
    int32_t status = 0;
};

// The 14-byte fixed part of a cell map entry.
struct zCellMapEntry {
    static constexpr uint16_t kLength = 14;
    uint16_t length = 0;
    zFourCharCode type;
    uint16_t reserved = 0;
    int16_t id = 0;
    uint16_t blockCount = 0;
    int16_t nameLength = 0;
};

struct zCellBlockDesc {
    static constexpr uint16_t kLength = 16;
    int32_t capacity = 0;
    int32_t used = 0;
    int32_t offset = 0;  // from the start of the "DATA" area's data
    int32_t reserved = 0;
};

struct zCellInfo {
    zFourCharCode type;
    int16_t id = 0;
    zStr name;
    zCellBlockDesc block;
    uint16_t entryLength = 0;
    int32_t entryOffset = 0;  // from the start of the "CMAP" area's data
};

class zCellFile : public zAreaFile {
public:
    static constexpr int16_t kFirstNewId = 1024;
    static constexpr int16_t kLastNewId = 32767;

    // Opens the file in the mode, scans its areas and opens it as a cell file.
    zCellFile(const char* path, int16_t mode);
    zCellFile(const zStr& path, int16_t mode);
    zCellFile(const zFileSpec& spec, int16_t mode);
    ~zCellFile() override;

    // An empty file gets the four areas and a zeroed header; otherwise the
    // map is loaded.
    void Open();

    int32_t CellCount();
    void SetCellCount(int32_t count);
    void ReadHeader(zCellHeader& header);
    void WriteHeader(const zCellHeader& header);

    bool FindCellById(zFourCharCode type, int16_t id, int32_t& index) const;
    bool FindCellByName(zFourCharCode type, const zStr& name, int32_t& index) const;
    bool CellExistsById(zFourCharCode type, int16_t id) const;
    bool CellExistsByName(zFourCharCode type, const zStr& name) const;
    int32_t CellIndexById(zFourCharCode type, int16_t id) const;
    int32_t CellIndexByName(zFourCharCode type, const zStr& name) const;

    void CreateCell(zFourCharCode type, const zStr& name, int16_t id);
    bool TryCreateCell(zFourCharCode type, const zStr& name, int16_t id);
    int16_t FindUnusedCellId(zFourCharCode type, int16_t first, int16_t last) const;
    int16_t CreateCellWithNewId(zFourCharCode type, const zStr& name);
    bool TryCreateCellWithNewId(zFourCharCode type, const zStr& name, int16_t* id = nullptr);

    void DeleteCell(int32_t index);
    void DeleteCellById(zFourCharCode type, int16_t id);
    void DeleteCellByName(zFourCharCode type, const zStr& name);
    bool DeleteCellByIdIfExists(zFourCharCode type, int16_t id);
    bool DeleteCellByNameIfExists(zFourCharCode type, const zStr& name);

    zFourCharCode CellType(int32_t index) const;
    int32_t CellDataSize(int32_t index) const;
    int32_t CellDataSize(zFourCharCode type, int16_t id) const;

    int32_t ReadCellData(int32_t index, int32_t point, void* buffer, int32_t count);
    int32_t ReadCellData(int32_t index, void* buffer, int32_t count) { return ReadCellData(index, 0, buffer, count); }
    void WriteCellData(int32_t index, int32_t point, const void* buffer, int32_t count);
    void InsertCellSpace(int32_t index, int32_t point, int32_t count);
    void InsertCellData(int32_t index, int32_t point, const void* buffer, int32_t count);
    void DeleteCellData(int32_t index, int32_t point, int32_t count);

    int32_t ReadCellData(zFourCharCode type, int16_t id, int32_t point, void* buffer, int32_t count);
    int32_t ReadCellData(zFourCharCode type, int16_t id, void* buffer, int32_t count);
    void WriteCellData(zFourCharCode type, int16_t id, int32_t point, const void* buffer, int32_t count);
    void InsertCellSpace(zFourCharCode type, int16_t id, int32_t point, int32_t count);
    void InsertCellData(zFourCharCode type, int16_t id, int32_t point, const void* buffer, int32_t count);
    void DeleteCellData(zFourCharCode type, int16_t id, int32_t point, int32_t count);
    void SetCellData(zFourCharCode type, int16_t id, const void* buffer, int32_t count);

    void ReserveCellSpace(int32_t index, int32_t needed);
    void ReserveMapSpace(int32_t count);

    void DescribeHeader(zStr& out);
    void DumpCells(zStream& out);

    // The map entries' total length, computed when first needed.
    int32_t UsedMapLength();
    const zCellInfo& CellInfoAt(int32_t index) const { return Info(index); }

private:
    zCellInfo& Info(int32_t index) const;
    void FreeCells();
    void LoadMap();
    int32_t MapStart() const;
    int32_t DataStart() const;
    int32_t DataLength() const { return AreaDataSize(zFourCharCode("DATA")); }
    void ReadEntry(zCellMapEntry& entry);
    void WriteEntry(const zCellMapEntry& entry);
    void ReadBlock(zCellBlockDesc& block);
    void WriteBlock(const zCellBlockDesc& block);
    void RewriteBlock(int32_t index);
    // The end of the last block that holds room; a block without room is
    // placed there before it grows.
    int32_t DataEnd(int32_t except) const;
    void MoveBlocks(int32_t except, int32_t from, int32_t delta);

    int32_t mCount;
    zPVec mCells;
    int32_t mUsedMap;
};
