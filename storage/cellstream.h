// A zStream over the data of one cell of a cell file, held by its type and
// id; every operation goes to the cell file at the stream's own position.
#pragma once

#include <cstdint>

#include "core/stdext.h"
#include "core/stream.h"

class zCellFile;
class zStr;

class zCellStream : public zStream {
public:
    zCellStream(zCellFile* file, zFourCharCode type, int16_t id);
    zCellStream(zCellFile* file, zFourCharCode type, const zStr& name);
    ~zCellStream() override;

    zStr Describe() override;
    void Write(const void* buffer, int32_t n) override;
    void Insert(const void* buffer, int32_t n) override;
    void InsertSpace(int32_t n) override;
    void Delete(int32_t n) override;
    int32_t Tell() override;
    int32_t Size() override;
    void SetSize(int32_t size) override;
    int32_t RawRead(void* buffer, int32_t n, bool exact) override;
    bool RawSeek(int32_t position, bool report) override;

    zCellFile* File() const { return mFile; }
    zFourCharCode Type() const { return mType; }
    int16_t Id() const { return mId; }

private:
    zCellFile* mFile;
    zFourCharCode mType;
    int16_t mId;
    int32_t mPosition;
};

// The cell file's self-test: creates "hack.cel" in the current directory with
// one cell of type "TST3" named "We" holding the 32-bit value 32,767.
void CellFileSelfTest();
