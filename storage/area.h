// Area files: a disk file divided into named areas laid end to end, each a
// 16-byte header (most significant byte first) followed by its data. Areas
// are created, grown, shrunk or cut anywhere inside their data and deleted;
// the rest of the file moves with them.
#pragma once

#include <cstdint>

#include "core/stdext.h"
#include "core/tvgen.h"
#include "storage/file.h"

class zStr;

struct zAreaHeader {
    static constexpr uint16_t kLength = 16;
    static constexpr uint16_t kMagic = 0x4146;  // 'A', 'F'

    zAreaHeader();

    // The checks of the native form: magic word, name, version, length.
    void Check() const;
    // 16 bytes at the stream's position.
    void Read(zStream& stream);
    void Write(zStream& stream) const;

    uint16_t wcbHdr;
    uint16_t wMagic;
    zFourCharCode name;
    int32_t lVers;
    int32_t lcbData;
};

struct zAreaDesc {
    zFourCharCode name;
    int32_t headerOffset;
    int32_t dataOffset;
    uint16_t headerLength;
    int32_t dataLength;
};

class zAreaFile : public zFile {
public:
    // Opens the file in the mode and scans its areas.
    zAreaFile(const char* path, int16_t mode);
    zAreaFile(const zStr& path, int16_t mode);
    zAreaFile(const zFileSpec& spec, int16_t mode);
    ~zAreaFile() override;

    // Once per opened file: the list is not cleared first.
    void ScanAreas();

    zAreaDesc* FindArea(zFourCharCode name) const;
    int32_t AreaDataSize(zFourCharCode name) const;
    bool SeekToArea(zFourCharCode name);
    bool ReadAreaHeader(zFourCharCode name, zAreaHeader& header);
    void ReadAreaHeaderOrFail(zFourCharCode name, zAreaHeader& header);
    void CreateArea(zFourCharCode name, int32_t length);
    void SetAreaSizeAt(zFourCharCode name, int32_t newLength, int32_t point);
    void SetAreaSize(zFourCharCode name, int32_t newLength);
    void GrowArea(zFourCharCode name, int32_t delta);
    void ResizeAreaAt(zFourCharCode name, int32_t delta, int32_t point);
    void DeleteArea(zFourCharCode name);
    void DescribeAreas(zStr& out);
    void Validate();

    int16_t AreaCount() const { return mAreas.Count(); }
    const zAreaDesc* AreaAt(int16_t i) const { return static_cast<const zAreaDesc*>(mAreas.GetItem(i)); }
    char NewAreaFill() const { return mNewFill; }
    char GrowthFill() const { return mGrowFill; }

private:
    void FreeAreas();
    // The headers from offset 0 to the end; each visited in turn. A data
    // length that is negative or runs past the file raises endMessage.
    template <class Visit>
    void WalkHeaders(const char* endMessage, Visit visit);

    char mNewFill;
    char mGrowFill;
    zPVec mAreas;
};
