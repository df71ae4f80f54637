/*
 * Keeps named areas of data end to end in one file, each behind a fixed-length header, most
 * significant byte first, that gives its name and data length. Opening a file walks the headers
 * from offset 0 and builds mAreas, a directory in file order that lookups by name use instead of
 * searching the file. Creating, resizing or deleting an area changes the file first and then
 * brings the directory's offsets into line with it. Bad headers and impossible sizes are raised as
 * errors, while a lookup of a missing name just reports that it found nothing.
 */
#include "storage/area.h"

#include <cstdint>
#include <memory>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "core/swap.h"

namespace {

constexpr const char* kModule = "area";
// Marks a header whose name was never set; Check refuses it, so a default-constructed header
// cannot be written until it is given a name.
const zFourCharCode kNoName("????");

[[noreturn]] void Raise(int line, const zStr& text) { ReportError(kErrGeneral, kModule, int16_t(line), text.CStr()); }

[[noreturn]] void RaiseNamed(int line, const char* before, zFourCharCode name, const char* after) {
    zStr text(before);
    text += FourCharCodeText(name);
    text += after;
    Raise(line, text);
}

// Looks at the raw bytes rather than the decoded number, so a magic word stored in the wrong byte
// order is caught on reading and on writing.
void CheckDiskMagic(const uint8_t* bytes) {
    if (bytes[2] != 'A' || bytes[3] != 'F') Raise(__LINE__, "Area header magic word not valid for disk!\n");
}

}  // namespace

// ------------------------------------------------------------ zAreaHeader

zAreaHeader::zAreaHeader() : wcbHdr(kLength), wMagic(kMagic), name(kNoName), lVers(0), lcbData(0) {}

// lcbData is not judged here, because its limit depends on the file's size; WalkHeaders checks it.
void zAreaHeader::Check() const {
    if (wMagic != kMagic) Raise(__LINE__, "Incorrect area header magic word!\n");
    if (name == kNoName) Raise(__LINE__, "Area has no name!\n");
    if (lVers != 0) Raise(__LINE__, "Incorrect area header version number!\n");
    if (wcbHdr != kLength) Raise(__LINE__, "Incorrect area header length!\n");
}

// Leaves the stream just behind the header, at the area's first data byte; SetAreaSizeAt and
// DeleteArea take their positions from that. The fields are filled before Check runs, so they hold
// the rejected values when it raises.
void zAreaHeader::Read(zStream& stream) {
    uint8_t bytes[kLength];
    stream.Read(bytes, kLength);
    CheckDiskMagic(bytes);
    wcbHdr = GetShortMsbFirst(bytes);
    wMagic = GetShortMsbFirst(bytes + 2);
    name = zFourCharCode(GetLongMsbFirst(bytes + 4));
    lVers = int32_t(GetLongMsbFirst(bytes + 8));
    lcbData = int32_t(GetLongMsbFirst(bytes + 12));
    Check();
}

void zAreaHeader::Write(zStream& stream) const {
    Check();
    uint8_t bytes[kLength];
    PutShortMsbFirst(bytes, wcbHdr);
    PutShortMsbFirst(bytes + 2, wMagic);
    PutLongMsbFirst(bytes + 4, name.Value());
    PutLongMsbFirst(bytes + 8, uint32_t(lVers));
    PutLongMsbFirst(bytes + 12, uint32_t(lcbData));
    CheckDiskMagic(bytes);
    stream.Write(bytes, kLength);
}

// -------------------------------------------------------------- zAreaFile

zAreaFile::zAreaFile(const char* path, int16_t mode) : zFile(path, mode), mNewFill(0), mGrowFill(0), mAreas(0, true) {
    // The destructor does not run for an object whose constructor throws, so descriptors already
    // listed must be freed here.
    try {
        ScanAreas();
    } catch (...) {
        FreeAreas();
        throw;
    }
}

zAreaFile::zAreaFile(const zStr& path, int16_t mode) : zAreaFile(path.CStr(), mode) {}

zAreaFile::zAreaFile(const zFileSpec& spec, int16_t mode)
    : zFile(spec, mode), mNewFill(0), mGrowFill(0), mAreas(0, true) {
    try {
        ScanAreas();
    } catch (...) {
        FreeAreas();
        throw;
    }
}

zAreaFile::~zAreaFile() { FreeAreas(); }

// Deletes the descriptors itself because the list hands them back as untyped items that need a
// cast.
void zAreaFile::FreeAreas() {
    for (int16_t i = 0; i < mAreas.Count(); ++i) delete static_cast<zAreaDesc*>(mAreas.GetItem(i));
    mAreas.SetSize(0);
}

// Calls visit for each header in file order, once its extent is known to fit. With a 16-byte
// header at 0 and 20 data bytes, the next header is looked for at 36. The size is read once before
// the loop, so visit must not change the file's length. An empty file gives no calls.
template <class Visit>
void zAreaFile::WalkHeaders(const char* endMessage, Visit visit) {
    int32_t size = Size();
    int32_t position = 0;
    while (position < size) {
        // Differs from the original because a negative or over-long data
        // length made the walk go back or past the end, and loop for ever.
        if (size - position < zAreaHeader::kLength) Raise(__LINE__, endMessage);
        Seek(position);
        zAreaHeader header;
        header.Read(*this);
        // Summed in 64 bits so that a huge lcbData cannot wrap round and pass the comparison with
        // size.
        int64_t next = int64_t(position) + header.wcbHdr + header.lcbData;
        if (header.lcbData < 0 || next > size) Raise(__LINE__, endMessage);
        visit(position, header);
        position = int32_t(next);
    }
}

void zAreaFile::ScanAreas() {
    mNewFill = '-';
    mGrowFill = '=';
    WalkHeaders("Inconsistent end of area file!\n", [&](int32_t position, const zAreaHeader& header) {
        auto desc = std::make_unique<zAreaDesc>();
        desc->name = header.name;
        desc->headerOffset = position;
        desc->dataOffset = position + header.wcbHdr;
        desc->headerLength = header.wcbHdr;
        desc->dataLength = header.lcbData;
        // The unique_ptr keeps ownership until the insertion has returned; releasing earlier would
        // leak the descriptor if InsertItem threw.
        mAreas.InsertItem(mAreas.Count(), desc.get());
        desc.release();
    });
}

// If a scanned file holds two areas of one name, the first in file order is the one found.
zAreaDesc* zAreaFile::FindArea(zFourCharCode name) const {
    for (int16_t i = 0; i < mAreas.Count(); ++i) {
        auto* desc = static_cast<zAreaDesc*>(mAreas.GetItem(i));
        if (desc->name == name) return desc;
    }
    return nullptr;
}

// A missing area and an empty one both give 0, which lets GrowArea start from nothing.
int32_t zAreaFile::AreaDataSize(zFourCharCode name) const {
    const zAreaDesc* desc = FindArea(name);
    return desc != nullptr ? desc->dataLength : 0;
}

bool zAreaFile::SeekToArea(zFourCharCode name) {
    const zAreaDesc* desc = FindArea(name);
    if (desc == nullptr) return false;
    Seek(desc->dataOffset);
    return true;
}

bool zAreaFile::ReadAreaHeader(zFourCharCode name, zAreaHeader& header) {
    const zAreaDesc* desc = FindArea(name);
    if (desc == nullptr) return false;
    Seek(desc->headerOffset);
    header.Read(*this);
    return true;
}

void zAreaFile::ReadAreaHeaderOrFail(zFourCharCode name, zAreaHeader& header) {
    if (!ReadAreaHeader(name, header)) RaiseNamed(__LINE__, "Can't position to area '", name, "'!\n");
}

// New areas go at the end of the file, so appending the descriptor keeps the directory in file
// order. The duplicate, sign and size checks come before the first write, and the descriptor is
// listed only after header and fill are written.
void zAreaFile::CreateArea(zFourCharCode name, int32_t length) {
    int32_t headerOffset = Size();
    if (FindArea(name) != nullptr) RaiseNamed(__LINE__, "Can't duplicate existing area '", name, "'!\n");
    if (length < 0) RaiseNamed(__LINE__, "Can't set data size of area ", name, " below zero!\n");
    if (int64_t(headerOffset) + zAreaHeader::kLength + length > INT32_MAX) Raise(__LINE__, "Area file too large!\n");
    auto desc = std::make_unique<zAreaDesc>();
    desc->name = name;
    desc->headerOffset = headerOffset;
    desc->dataOffset = headerOffset + zAreaHeader::kLength;
    desc->headerLength = zAreaHeader::kLength;
    desc->dataLength = length;
    SeekEnd();
    zAreaHeader header;
    header.name = name;
    header.lcbData = length;
    header.Write(*this);
    InsertFill(length, mNewFill);
    mAreas.InsertItem(mAreas.Count(), desc.get());
    desc.release();
}

// Inserts or removes bytes at point, an offset within the area's data. Cutting 100 bytes to 60 at
// point 20 removes bytes 20 to 59 and closes the gap. A missing area is created at newLength, and
// point is then ignored.
void zAreaFile::SetAreaSizeAt(zFourCharCode name, int32_t newLength, int32_t point) {
    if (newLength < 0) RaiseNamed(__LINE__, "Can't set data size of area ", name, " below zero!\n");
    if (FindArea(name) == nullptr) {
        CreateArea(name, newLength);
        return;
    }
    zAreaHeader header;
    ReadAreaHeader(name, header);
    int32_t present = header.lcbData;
    if (newLength == present) return;
    int32_t dataPosition = Tell();
    int32_t delta = newLength - present;
    if (point < 0 || point > present) {
        zStr text("Area insertion point out of range!\n");
        text += "  Area name:  '";
        text += FourCharCodeText(name);
        text += "'";
        text += "  insertion pt=";
        text += point;
        text += "  current size=";
        text += present;
        text += "  desired size=";
        text += newLength;
        text += "\n";
        Raise(__LINE__, text);
    }
    if (delta > 0 && int64_t(Size()) + delta > INT32_MAX) Raise(__LINE__, "Area file too large!\n");
    Seek(dataPosition + point + (header.wcbHdr - zAreaHeader::kLength));
    if (delta > 0) {
        InsertFill(delta, mGrowFill);
    } else {
        int32_t count = present - newLength;
        // A cut must end inside the area, or it would eat into the next header: going from 100 to
        // 30 at point 50 would remove 70 bytes up to 120, and is refused.
        if (int64_t(point) + count > present) RaiseNamed(__LINE__, "Can't delete past end of area '", name, "'!\n");
        zStream::Delete(count);
    }
    // The header lies before the changed bytes, so its own offset has not moved and it can be
    // rewritten in place.
    Seek(dataPosition - zAreaHeader::kLength);
    header.lcbData = newLength;
    header.Write(*this);
    // Descriptors are in file order, so those behind the resized area shift by delta, which is
    // negative for a cut; the area itself keeps its offsets.
    bool after = false;
    for (int16_t i = 0; i < mAreas.Count(); ++i) {
        auto* desc = static_cast<zAreaDesc*>(mAreas.GetItem(i));
        if (after) {
            desc->headerOffset += delta;
            desc->dataOffset += delta;
        } else if (desc->name == name) {
            desc->dataLength = newLength;
            after = true;
        }
    }
}

void zAreaFile::SetAreaSize(zFourCharCode name, int32_t newLength) {
    GrowArea(name, int32_t(int64_t(newLength) - AreaDataSize(name)));
}

// Changes the area at its tail. Growth inserts at the present end; a cut starts at the new end, so
// 100 with delta -30 removes bytes 70 to 99. A missing area counts as 0 bytes long and is created,
// even for a delta of 0.
void zAreaFile::GrowArea(zFourCharCode name, int32_t delta) {
    int32_t present = AreaDataSize(name);
    int64_t target = int64_t(present) + delta;
    if (target < 0) RaiseNamed(__LINE__, "Can't set data size of area ", name, " below zero!\n");
    if (target > INT32_MAX) Raise(__LINE__, "Area file too large!\n");
    SetAreaSizeAt(name, int32_t(target), delta > 0 ? present : int32_t(target));
}

// Unlike GrowArea, the caller picks where bytes go in or out; SetAreaSizeAt checks that point lies
// within the data.
void zAreaFile::ResizeAreaAt(zFourCharCode name, int32_t delta, int32_t point) {
    int64_t target = int64_t(AreaDataSize(name)) + delta;
    if (target < 0) RaiseNamed(__LINE__, "Can't set data size of area ", name, " below zero!\n");
    if (target > INT32_MAX) Raise(__LINE__, "Area file too large!\n");
    SetAreaSizeAt(name, int32_t(target), point);
}

void zAreaFile::DeleteArea(zFourCharCode name) {
    if (FindArea(name) == nullptr) RaiseNamed(__LINE__, "Can't delete non-existent area '", name, "'!\n");
    zAreaHeader header;
    ReadAreaHeader(name, header);
    // Reading the header left the position behind it, so stepping back by its length gives the
    // start of the range to remove.
    int32_t headerOffset = Tell() - header.wcbHdr;
    int32_t count = header.wcbHdr + header.lcbData;
    Seek(headerOffset);
    zStream::Delete(count);
    bool after = false;
    for (int16_t i = 0; i < mAreas.Count();) {
        auto* desc = static_cast<zAreaDesc*>(mAreas.GetItem(i));
        if (after) {
            desc->headerOffset -= count;
            desc->dataOffset -= count;
        } else if (desc->name == name) {
            mAreas.DeleteItem(i);
            delete desc;
            after = true;
            // The next descriptor has moved into slot i, so i must stay put or that one would miss
            // its offset correction.
            continue;
        }
        ++i;
    }
}

// Reads the headers from the file, not from the directory, and numbers the areas from 0. If a
// header is bad the walk raises, with out holding the areas described so far.
void zAreaFile::DescribeAreas(zStr& out) {
    out.Clear();
    if (Size() == 0) {
        out = "Empty area file.\n";
        Diag() << out.CStr();
        return;
    }
    int32_t number = 0;
    WalkHeaders("Inconsistent end of area file!\n", [&](int32_t, const zAreaHeader& header) {
        out += "Area #";
        out += number++;
        out += " '";
        out += FourCharCodeText(header.name);
        out += "'";
        out += ";  wcbHdr = ";
        out += header.wcbHdr;
        out += ":  wMagic = ";
        out += header.wMagic;
        out += ";  lVers = ";
        out += header.lVers;
        out += ":  lcbData = ";
        out += header.lcbData;
        out += "\n";
    });
}

void zAreaFile::Validate() {
    if (Size() == 0) {
        Diag() << "Validating empty area file.\n";
        return;
    }
    // The visitor does nothing because the checks are made by the walk and by zAreaHeader::Read;
    // returning normally means the headers chain exactly to the file's end.
    WalkHeaders("Can't validate end of area file!\n", [](int32_t, const zAreaHeader&) {});
}
