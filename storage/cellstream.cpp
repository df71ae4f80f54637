/*
 * Presents one cell's data as a stream by pairing the cell's type and id with a position kept
 * here. The constructors check that the cell exists, the second turning a name into an id. After
 * that the work is handed to the cell file together with type, id and position. Reading and
 * writing move the position on, while inserting and deleting work at it without advancing.
 */
#include "storage/cellstream.h"

#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "storage/cell.h"

namespace {

constexpr const char* kModule = "cellstream";

constexpr int16_t kIdQuoteEnd = 1408;
constexpr int16_t kIdIdIs = 1411;
constexpr int16_t kIdIdEnd = 1412;
constexpr int16_t kIdNoCellOfType = 1426;
constexpr int16_t kIdNoCellNamed = 1427;
constexpr int16_t kIdBadReadCount = 1429;

}  // namespace

// The stream does not own the file, which must outlive it. The null test stands first so that the
// lookup never runs on a null file.
zCellStream::zCellStream(zCellFile* file, zFourCharCode type, int16_t id)
    : mFile(file), mType(type), mId(id), mPosition(0) {
    if (file == nullptr || !file->CellExistsById(type, id)) {
        zStr text(zStrId{kIdNoCellOfType});
        text += FourCharCodeText(type);
        text += zStrId(kIdIdIs);
        text += id;
        text += zStrId(kIdIdEnd);
        ReportError(kErrGeneral, kModule, __LINE__, text.CStr());
    }
}

zCellStream::zCellStream(zCellFile* file, zFourCharCode type, const zStr& name)
    : mFile(file), mType(type), mId(0), mPosition(0) {
    int32_t index = 0;
    if (file == nullptr || !file->FindCellByName(type, name, index)) {
        zStr text(zStrId{kIdNoCellNamed});
        text += name;
        text += zStrId(kIdQuoteEnd);
        ReportError(kErrGeneral, kModule, __LINE__, text.CStr());
    }
    // The id is kept, not the index or the name, so later calls take the same path as for a stream
    // opened by id.
    mId = file->CellInfoAt(index).id;
}

zCellStream::~zCellStream() = default;

zStr zCellStream::Describe() {
    zStr text("'");
    text += FourCharCodeText(mType);
    text += "' cell #";
    text += mId;
    text += " in ";
    if (mFile != nullptr) {
        text += mFile->Describe();
    } else {
        text += "[NIL]";
    }
    return text;
}

bool zCellStream::RawSeek(int32_t position, bool) {
    mPosition = position;
    return true;
}

int32_t zCellStream::Tell() { return mPosition; }

int32_t zCellStream::Size() { return mFile->CellDataSize(mType, mId); }

void zCellStream::SetSize(int32_t size) { Resize(size); }

// The position advances by what was delivered, not by what was asked for, and does so before any
// error. At position 10, a request for 8 bytes that yields 3 leaves it at 13.
int32_t zCellStream::RawRead(void* buffer, int32_t n, bool exact) {
    int32_t got = mFile->ReadCellData(mType, mId, mPosition, buffer, n);
    mPosition += got;
    if (exact && got < n) Error(zStr(zStrId(kIdBadReadCount)));
    return got;
}

void zCellStream::Write(const void* buffer, int32_t n) {
    mFile->WriteCellData(mType, mId, mPosition, buffer, n);
    mPosition += n;
}

// The position stays at the start of the inserted bytes, so a second Insert goes to the same
// point.
void zCellStream::Insert(const void* buffer, int32_t n) { mFile->InsertCellData(mType, mId, mPosition, buffer, n); }

void zCellStream::InsertSpace(int32_t n) { mFile->InsertCellSpace(mType, mId, mPosition, n); }

void zCellStream::Delete(int32_t n) {
    mFile->DeleteCellData(mType, mId, mPosition, n);
    // The size is taken after the deletion, so a position of 12 over 10 remaining bytes becomes
    // 10.
    int32_t size = Size();
    if (mPosition > size) mPosition = size;
}

void CellFileSelfTest() {
    zCellFile file("hack.cel", zFile::kCreate);
    file.CreateCell(zFourCharCode("TST3"), zStr("We"), 0);
    zCellStream stream(&file, zFourCharCode("TST3"), int16_t(0));
    stream.WriteLong(int32_t(32767));
}
