// The find provider: a line provider over a sorted data file (".dat", lines
// ending in CR) and its index file (".ind": a 68-byte header, a multi-index
// table and per index a record-group index). Each group is read as one find
// data block and kept in a block cache; the provider gives line counts, line
// texts, a case-insensitive prefix search and fixed binary columns.
#pragma once

#include <cstdint>
#include <vector>

#include "core/lineprov.h"
#include "core/str.h"
#include "storage/file.h"
#include "storage/mi.h"

class zBlockCache;
class zRecordGroupIndex;
class zStringIndex;

constexpr int32_t kFindBudget = 200000;
constexpr int32_t kFindBlockHead = 14;
constexpr int32_t kFindMaxBlock = 65300;
constexpr int16_t kFindMaxLineText = 255;

// One group of lines as read from the data file.
struct zFindBlock {
    int32_t firstLine = 0;
    int32_t dataSize = 0;
    int32_t lineCount = 0;
    // Line starts, and after the last line the end of its CR.
    std::vector<uint16_t> offsets;
    std::vector<uint8_t> data;
};

class zFindProvider : public zLineProvider {
public:
    zFindProvider();
    ~zFindProvider() override;

    // Opens base ".dat" and base ".ind" and selects index 0; an error closes
    // what was opened.
    void Open(const zStr& baseName);
    void OpenAliases(uint16_t dataAlias, uint16_t indexAlias, int16_t indexId);
    void Setup(int16_t indexId);
    void Close();
    // Makes another index current and refreshes the client.
    void SelectIndex(int16_t id);

    void LineText(int32_t line, zStr& text, zLineStyle* style = nullptr) override;
    bool FindLine(const zStr& text, int32_t& line) override;
    int32_t LineCount() override;
    int32_t LineToRecord(int32_t line) override;
    int16_t ColumnCount() override;
    int32_t ColumnValue(int32_t line, int16_t column) override;

    bool IsOpen() const { return mOpen != 0; }
    bool IsReady() const { return mReady != 0; }
    bool Native() const { return mNative != 0; }
    bool HasColumns() const { return mColumns != 0; }
    const zFindHeader& Header() const { return mHeader; }
    const zFindIndexParams& Params() const { return mParams; }
    const zBlockCache* Cache() const { return mCache; }
    const zRecordGroupIndex* GroupIndex() const { return mGroupIndex; }
    const zStr& BaseName() const { return mBaseName; }

private:
    void ReadHeader();
    void DropIndex();
    const zFindBlock& BlockOfLine(int32_t line);
    const zFindBlock& LoadGroup(int32_t group);
    void ComputeOffsets(zFindBlock& block);
    int16_t Compare(const char* text, const zFindBlock& block, int32_t i) const;
    [[noreturn]] void Fail(int16_t line, int16_t stringId);

    zMultiIndex* mTable;
    zStringIndex* mStringIndex;
    zBlockCache* mCache;
    zRecordGroupIndex* mGroupIndex;
    zStr mBaseName;
    zFile mDataFile;
    zFile mIndexFile;
    int32_t mBudget;
    int32_t mOpenCount;
    int32_t mLastLine;
    const zFindBlock* mLastBlock;
    uint8_t mNative;
    uint8_t mColumns;
    uint8_t mReady;
    int32_t mLineCount;
    zFindIndexParams mParams;
    zFindHeader mHeader;
    uint8_t mOpen;
};
