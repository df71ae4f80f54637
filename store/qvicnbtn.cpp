/*
 * Turns bitmap file images from a stream or a disk file into device bitmaps and paints them, along
 * with the faces and texts of two owner-drawn buttons. ReadDib loads the bytes into a zDibBlock
 * and DibFits checks them; DibToBitmap then converts them and DrawBitmapCentred puts the result on
 * screen. ReadHeader and DibBitsPointer do no checking, so DibFits has to accept a block before
 * its fields or bits are relied on. Conversion and palette-aware drawing share one palette, which
 * RealizeCubePalette has to set up beforehand.
 */
#include "store/qvicnbtn.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stream.h"
#include "gui/osfntwin.h"
#include "gui/owlshell.h"
#include "platform/kfile.h"
#include "platform/owl_app.h"
#include "platform/user.h"
#include "store/qvobjekt.h"

namespace {

const char kModule[] = "qvicnbtn";
constexpr int32_t kFileHeader = 14;
// Stays below 0xFFFF, the count _lread returns on failure, so a full chunk cannot be mistaken for
// an error.
constexpr int32_t kChunk = 32768;
// Compression codes of the header.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
// The platform's DIB calls draw no bigger bitmap.
constexpr int64_t kMaxPixels = int64_t(64) * 1024 * 1024;

// Null until RealizeCubePalette succeeds, and owned here: SharedPalette only lends the handle,
// which dies at the next successful RealizeCubePalette call.
HPALETTE gSharedPalette = nullptr;

// Assembling the value byte by byte needs no alignment and no particular host byte order; the
// bytes 0x28, 0x01 give 0x0128.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

zStr Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
zStr Printed(const char* format, ...) {
    char buf[200];
    va_list args;
    va_start(args, format);
    // Text beyond 199 characters is cut, and the buffer still ends in a zero.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return zStr(buf);
}

// What a DIB's header says, read field by field.
struct DibHeader {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t imageSize = 0;
    uint32_t usedColours = 0;
    uint32_t tableEntries = 0;
    uint32_t entrySize = 4;
};

// Header fields of a block at least headerSize bytes long (12 or 16 or more).
DibHeader ReadHeader(const uint8_t* p) {
    DibHeader h;
    h.headerSize = Le32(p);
    if (h.headerSize == 12) {
        // The 12-byte header keeps its sizes in 16 bits and its colour table in three-byte
        // entries, and has no compression or colour count, so those keep their defaults.
        h.width = Le16(p + 4);
        h.height = Le16(p + 6);
        h.planes = Le16(p + 8);
        h.bitCount = Le16(p + 10);
        h.entrySize = 3;
        h.tableEntries = h.bitCount <= 8 ? (1u << h.bitCount) : 0;
        return h;
    }
    h.width = int32_t(Le32(p + 4));
    // A top-down bitmap has a negative height; the sign is kept here so that DibFits can refuse
    // it.
    h.height = int32_t(Le32(p + 8));
    h.planes = Le16(p + 12);
    h.bitCount = Le16(p + 14);
    // A header may end early, so a field is read only when headerSize covers it; otherwise its
    // default stands. A 16-byte header therefore counts as uncompressed.
    if (h.headerSize >= 20) h.compression = Le32(p + 16);
    if (h.headerSize >= 24) h.imageSize = Le32(p + 20);
    if (h.headerSize > 35) h.usedColours = Le32(p + 32);
    // A stated colour count wins over the bit count. With a count of 0, a 4-bit bitmap has 16
    // entries and a 24-bit one has none.
    if (h.usedColours != 0) h.tableEntries = h.usedColours;
    else h.tableEntries = h.bitCount < 16 ? (1u << h.bitCount) : 0;
    return h;
}

// ---- reading bitmap file images ----

class StreamSource {
public:
    explicit StreamSource(zStream& stream) : mStream(stream), mStart(stream.Tell()) {}
    int32_t Read(void* buffer, int32_t n) { return mStream.ReadSome(buffer, n); }
    int64_t Remaining() { return int64_t(mStream.Size()) - mStream.Tell(); }
    zStr Name() {
        zStr name = Printed("Picture at %ld in ", static_cast<long>(mStart));
        name += mStream.Describe();
        return name;
    }

private:
    zStream& mStream;
    int32_t mStart;
};

class FileSource {
public:
    // The path is kept as a pointer for Name, so the caller's string has to outlive this object.
    explicit FileSource(const char* path) : mPath(path), mFile(_lopen(path, READ)) {}
    ~FileSource() {
        if (mFile != HFILE_ERROR) _lclose(mFile);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool Open() const { return mFile != HFILE_ERROR; }
    int32_t Read(void* buffer, int32_t n) {
        UINT got = _lread(mFile, buffer, UINT(n));
        // A read error becomes 0 bytes, which ReadDib handles like any other short read.
        return got == 0xFFFF ? 0 : int32_t(got);
    }
    int64_t Remaining() {
        // The size is found by seeking to the end, so the old position is put back before the next
        // Read.
        LONG here = _llseek(mFile, 0, 1);
        LONG end = _llseek(mFile, 0, 2);
        _llseek(mFile, here, 0);
        return here < 0 || end < here ? 0 : int64_t(end) - here;
    }
    zStr Name() {
        zStr name("Picture ");
        name += mPath;
        return name;
    }

private:
    const char* mPath;
    HFILE mFile;
};

template <class Source>
bool Refuse(Source& source, const zStr& reason) {
    Diag() << source.Name().CStr() << " refused: " << reason.CStr() << "\n";
    return false;
}

template <class Source>
bool ReadDib(Source& source, zDibBlock& out) {
    out.Reset();
    uint8_t head[kFileHeader];
    if (source.Read(head, kFileHeader) < kFileHeader || head[0] != 'B' || head[1] != 'M')
        return Refuse(source, "it is not a bitmap file image.");
    // The stored total includes the 14-byte file header: 1078 leaves 1064 bytes for the DIB. At
    // least 4 are needed for the header size that DibFits reads first. The 64-bit type lets a
    // total below 14 go negative instead of wrapping.
    int64_t n = int64_t(Le32(head + 2)) - kFileHeader;
    if (n < 4) return Refuse(source, Printed("its total size %lu leaves no room for a bitmap.", (unsigned long)Le32(head + 2)));
    int64_t left = source.Remaining();
    // Comparing with the bytes really left comes before the allocation, so a false size in the
    // header cannot claim memory.
    if (n > left)
        return Refuse(source, Printed("its total size %lu runs past the %lld bytes that follow its header.",
                                      (unsigned long)Le32(head + 2), (long long)left));
    uint8_t* data = out.Allocate(int32_t(n));
    if (!data) return Refuse(source, "there is no memory for it.");
    // Reads in pieces of at most 32768 bytes: 70000 bytes arrive as 32768, 32768 and 4464. On
    // success the source stands just behind the image; on failure out is empty again.
    for (int32_t done = 0; done < n;) {
        int32_t want = int32_t(std::min<int64_t>(kChunk, n - done));
        int32_t got = source.Read(data + done, want);
        if (got < want) {
            out.Reset();
            return Refuse(source, "its data ends early.");
        }
        done += got;
    }
    zStr reason;
    if (!DibFits(data, int32_t(n), &reason)) {
        out.Reset();
        return Refuse(source, reason);
    }
    return true;
}

// Puts the memory context's state back and deletes it on every way out.
class MemoryDC {
public:
    explicit MemoryDC(HDC like) : mDC(CreateCompatibleDC(like)) {}
    ~MemoryDC() {
        if (!mDC) return;
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first and the caller's bitmap is free again.
        if (mOldBitmap) SelectObject(mDC, mOldBitmap);
        if (mOldPalette) SelectPalette(mDC, mOldPalette, FALSE);
        DeleteDC(mDC);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC Get() const { return mDC; }
    void Select(HBITMAP bitmap) { mOldBitmap = SelectObject(mDC, bitmap); }
    void Realize(HPALETTE palette) {
        mOldPalette = SelectPalette(mDC, palette, FALSE);
        RealizePalette(mDC);
    }

private:
    HDC mDC;
    HBITMAP mOldBitmap = nullptr;
    HPALETTE mOldPalette = nullptr;
};

// Registered with the icon file from a module initialiser.
struct RegisterIconLoader {
    RegisterIconLoader() { SetIconBitmapLoader(&LoadBitmapFromStream); }
} sRegisterIconLoader;

HINSTANCE AppInstance() {
    TApplication* app = GetApplicationObject();
    return app ? app->hInstance : nullptr;
}

// The button's title, or "".
const char* TitleOf(const TWindowsObject& w) { return w.Title ? w.Title : ""; }

}  // namespace

// ---- zDibBlock ----

// A heap-manager failure in here is reported, never let out.
zDibBlock::~zDibBlock() { zTry([&] { Reset(); }); }

void zDibBlock::Reset() {
    if (mHdl == 0) return;
    HMHdl hdl = mHdl;
    // The members are cleared before the heap calls, so if one of them throws, the block already
    // counts as empty and the destructor does not free the handle a second time.
    mHdl = 0;
    mpData = nullptr;
    mlSize = 0;
    HMUnlock(hdl, kModule, 210);
    HMFree(hdl, kModule, 211);
}

uint8_t* zDibBlock::Allocate(int32_t size) {
    Reset();
    HMHdl hdl = HMAlloc(size, kHMLarge, kHMNoFill, kModule, 220);
    if (hdl == 0) return nullptr;
    // Until the lock has succeeded the handle belongs to owner, not to the block. Afterwards it
    // moves to mHdl and owner is zeroed, which leaves one owner. The new bytes are not
    // initialised.
    zHMHandle owner(hdl);
    mpData = static_cast<uint8_t*>(HMLock(hdl, kModule, 221));
    mHdl = owner.Ref();
    owner.Ref() = 0;
    mlSize = size;
    return mpData;
}

// ---- checks and conversions ----

bool DibFits(const uint8_t* p, int32_t size, zStr* reason) {
    auto refuse = [&](const zStr& why) {
        if (reason) *reason = why;
        return false;
    };
    // The checks build on one another: four bytes for the header size, then the whole header, and
    // only then ReadHeader. Changing that order could read past the block.
    if (!p || size < 4) return refuse("it has no bitmap header.");
    uint32_t hs = Le32(p);
    if (hs != 12 && hs < 16) return refuse(Printed("its header size %lu is neither 12 nor 16 or more.", (unsigned long)hs));
    if (hs > uint32_t(size))
        return refuse(Printed("its header of %lu bytes runs past its %ld bytes.", (unsigned long)hs, (long)size));
    DibHeader h = ReadHeader(p);
    if (h.planes != 1) return refuse(Printed("it has %u planes.", unsigned(h.planes)));
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
        return refuse(Printed("its bit count %u is not supported.", unsigned(h.bitCount)));
    bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (h.compression != kRgb && !(h.compression == kRle8 && h.bitCount == 8) &&
        !(h.compression == kRle4 && h.bitCount == 4))
        return refuse(Printed("its compression %lu is not supported at %u bits.", (unsigned long)h.compression,
                              unsigned(h.bitCount)));
    // Bottom-up only, as the 3.1 platform drew them; the sizes fit 16 bits.
    if (h.width <= 0 || h.height <= 0 || h.width > 32767 || h.height > 32767 ||
        int64_t(h.width) * h.height > kMaxPixels)
        return refuse(Printed("its size %ld x %ld is not one a bitmap can have.", (long)h.width, (long)h.height));
    // The table may not exceed what the bit count can address, 16 entries at 4 bits. A 24-bit
    // bitmap needs no table but may carry up to 256 entries, which still have to be skipped to
    // reach the bits.
    uint32_t tableLimit = h.bitCount <= 8 ? (1u << h.bitCount) : 256;
    if (h.tableEntries > tableLimit)
        return refuse(Printed("its colour table of %lu entries is too long for %u bits.",
                              (unsigned long)h.tableEntries, unsigned(h.bitCount)));
    // Table and row sizes are computed in 64 bits, so large header values cannot wrap round and
    // pass the comparison.
    uint64_t table = uint64_t(h.tableEntries) * h.entrySize;
    uint64_t left = uint64_t(size) - hs;
    if (table > left) return refuse(Printed("its colour table of %lu entries runs past its bytes.", (unsigned long)h.tableEntries));
    left -= table;
    if (rle) {
        // The length of run-length coded rows does not follow from the width, so the header has to
        // state it.
        if (h.imageSize == 0) return refuse("its compressed bits have no size.");
        if (h.imageSize > left)
            return refuse(Printed("its compressed bits of %lu bytes run past its %llu bytes.",
                                  (unsigned long)h.imageSize, (unsigned long long)left));
        return true;
    }
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, which gives
    // (120 + 31) / 32 = 4 words, or 16 bytes.
    uint64_t stride = ((uint64_t(h.width) * h.bitCount + 31) / 32) * 4;
    if (stride * uint64_t(h.height) > left)
        return refuse(Printed("its %ld rows of %llu bytes run past its %llu bytes.", (long)h.height,
                              (unsigned long long)stride, (unsigned long long)left));
    return true;
}

bool ReadDibFromStream(zStream& stream, zDibBlock& out) {
    StreamSource source(stream);
    return ReadDib(source, out);
}

bool ReadDibFile(const char* path, zDibBlock& out) {
    // ReadDib empties the block too, but is not reached when the file fails to open; this way out
    // is empty after that failure as well.
    out.Reset();
    FileSource source(path ? path : "");
    if (!source.Open()) return Refuse(source, "the file cannot be opened.");
    return ReadDib(source, out);
}

// Expects a block that DibFits has accepted. The bits are taken to start right behind the colour
// table: a 40-byte header with 256 four-byte entries puts them at offset 1064.
const uint8_t* DibBitsPointer(const uint8_t* dib) {
    DibHeader h = ReadHeader(dib);
    return dib + h.headerSize + size_t(h.tableEntries) * h.entrySize;
}

HBITMAP DibToBitmap(HDC dc, const uint8_t* dib, int32_t size) {
    zStr reason;
    if (!DibFits(dib, size, &reason)) {
        Diag() << "Bitmap refused: " << reason.CStr() << "\n";
        return nullptr;
    }
    DibHeader h = ReadHeader(dib);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, int16_t(h.width), int16_t(h.height));
    if (!bitmap) return nullptr;
    // SetDIBits matches the bitmap's colours to the palette realized in dc, so this has to come
    // first. The palette is still selected in dc on return.
    SelectPalette(dc, gSharedPalette, FALSE);
    RealizePalette(dc);
    if (SetDIBits(dc, bitmap, 0, UINT(h.height), DibBitsPointer(dib), reinterpret_cast<const BITMAPINFO*>(dib),
                  DIB_RGB_COLORS) == 0) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

// The bitmap has its own copy of the pixels, so the block can be freed on return. The caller owns
// the bitmap; null means the image was refused or could not be converted.
HBITMAP LoadBitmapFromStream(HDC dc, zStream& stream) {
    zDibBlock dib;
    if (!ReadDibFromStream(stream, dib)) return nullptr;
    return DibToBitmap(dc, dib.Data(), dib.Size());
}

HBITMAP LoadBitmapFile(HDC dc, const char* path) {
    zDibBlock dib;
    if (!ReadDibFile(path, dib)) return nullptr;
    return DibToBitmap(dc, dib.Data(), dib.Size());
}

// ---- palettes ----

namespace {

// A logical palette with room for n entries (LOGPALETTE declares one).
template <uint16_t N>
struct LogPalette {
    WORD palVersion = 0x300;
    WORD palNumEntries = N;
    PALETTEENTRY entries[N];
    const LOGPALETTE* Get() const { return reinterpret_cast<const LOGPALETTE*>(this); }
};
// Get passes this struct off as a LOGPALETTE, which works only if the entries begin at the same
// offset in both.
static_assert(offsetof(LogPalette<2>, entries) == offsetof(LOGPALETTE, palPalEntry), "palette layout");

}  // namespace

HPALETTE CreateDibPalette(const uint8_t* dib) {
    DibHeader h = ReadHeader(dib);
    // Without a stated colour count the stock palette is returned; otherwise the caller gets a new
    // palette to delete. A 12-byte header has no such count and ends here too, so the loop below
    // can rely on four-byte entries.
    if (h.usedColours == 0) return reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    auto lp = std::make_unique<LogPalette<256>>();
    lp->palNumEntries = WORD(std::min<uint32_t>(h.usedColours, 256));
    const uint8_t* table = dib + h.headerSize;
    for (uint16_t i = 0; i < lp->palNumEntries; ++i, table += 4) {
        // The table stores blue, green, red and a spare byte, hence the reversed indices.
        lp->entries[i].peRed = table[2];
        lp->entries[i].peGreen = table[1];
        lp->entries[i].peBlue = table[0];
        lp->entries[i].peFlags = 0;
    }
    return CreatePalette(lp->Get());
}

HPALETTE CreateCubePalette() {
    LogPalette<216> lp;
    int i = 0;
    // Six levels per channel, 255 down to 0 in steps of 51, give 6 * 6 * 6 = 216 entries, from
    // white at 0 to black at 215. Red 204, green 255, blue 0 lands at 36 + 0 + 5 = 41.
    for (int r = 255; r >= 0; r -= 51)
        for (int g = 255; g >= 0; g -= 51)
            for (int b = 255; b >= 0; b -= 51, ++i) {
                lp.entries[i].peRed = BYTE(r);
                lp.entries[i].peGreen = BYTE(g);
                lp.entries[i].peBlue = BYTE(b);
                lp.entries[i].peFlags = 0;
            }
    return CreatePalette(lp.Get());
}

void RealizeCubePalette(HWND window) {
    HPALETTE cube = CreateCubePalette();
    // If no new palette can be made, the previous one stays in use.
    if (!cube) return;
    HPALETTE old = gSharedPalette;
    gSharedPalette = cube;
    HDC dc = GetDC(window);
    if (dc) {
        SelectPalette(dc, cube, FALSE);
        RealizePalette(dc);
        ReleaseDC(window, dc);
    }
    // The old palette goes last, once the shared handle and the window's context have moved to the
    // new one.
    if (old) DeleteObject(old);
}

HPALETTE SharedPalette() { return gSharedPalette; }

// Copies at most limit pixels each way from the middle of the bitmap to the middle of item,
// without scaling. The item is taken to start at 0, 0, with right and bottom as its width and
// height. A 120-pixel-wide bitmap with limit 96 in a 100-pixel item is copied from x 12 to x 2.
bool DrawBitmapCentred(HDC dc, const RECT& item, HBITMAP bitmap, int16_t limit, bool withPalette) {
    BITMAP bm;
    if (!bitmap || GetObject(bitmap, int16_t(sizeof bm), &bm) == 0) return false;
    MemoryDC memory(dc);
    if (!memory.Get()) return false;
    if (withPalette) memory.Realize(gSharedPalette);
    memory.Select(bitmap);
    // Pairs with RestoreDC below, so the caller's context gets its mapping mode back.
    int16_t savedLevel = SaveDC(dc);
    SetMapMode(memory.Get(), MM_ISOTROPIC);
    SetMapMode(dc, MM_ISOTROPIC);
    POINT size{std::min<int16_t>(bm.bmWidth, limit), std::min<int16_t>(bm.bmHeight, limit)};
    POINT source{int16_t(bm.bmWidth > limit ? (bm.bmWidth - limit) / 2 : 0),
                 int16_t(bm.bmHeight > limit ? (bm.bmHeight - limit) / 2 : 0)};
    POINT dest{int16_t(size.x < item.right ? (item.right - size.x) / 2 : 0),
               int16_t(size.y < item.bottom ? (item.bottom - size.y) / 2 : 0)};
    // The sizes above are in pixels but BitBlt takes logical units, so each point is converted in
    // the context it is used with.
    DPtoLP(dc, &dest, 1);
    DPtoLP(dc, &size, 1);
    DPtoLP(memory.Get(), &source, 1);
    BitBlt(dc, dest.x, dest.y, size.x, size.y, memory.Get(), source.x, source.y, SRCCOPY);
    RestoreDC(dc, savedLevel);
    return true;
}

// ---- zIconButton ----

zIconButton::zIconButton(zWin* parent, int16_t id, const char* label, HBITMAP icon, int16_t x, int16_t y)
    : zBmpButton(parent, id, label, x, y, kSize, kSize, false, id, POINT{kLabelX, kLabelY}),
      mIcon(icon),
      mShowFace(true),
      mShowText(true) {
    SetDrawText(true);
    SetDrawFace(true);
    SetFrameWidth(2);
}

zIconButton::~zIconButton() {
    if (mIcon) DeleteObject(mIcon);
}

void zIconButton::ODADrawEntire(DRAWITEMSTRUCT& dis) { Draw(dis); }

void zIconButton::Draw(DRAWITEMSTRUCT& dis) {
    // The face goes first because the label and icon are painted over it.
    if (mShowFace) DrawFace(dis.hDC, dis);
    if (mShowText) DrawLabel();
    DrawBitmapCentred(dis.hDC, dis.rcItem, mIcon, kIconLimit, false);
}

void zIconButton::DrawLabel() {
    if (!HWindow || !Title) return;
    // Characters 18 to 20 of the stored title itself become "...".
    if (std::strlen(Title) > size_t(kLabelMax)) std::memcpy(Title + 17, "...", 3);
    // The title keeps its full length after the dots are written, so this count does the cutting.
    // Later draws write the same dots again and change nothing.
    int16_t count = int16_t(std::min<size_t>(std::strlen(Title), size_t(kLabelMax)));
    // The label lies right of the button, outside its own clipping. The 3.1
    // button class clips to its parent (CS_PARENTDC); our GetDC does not, so
    // the label goes through the parent's context at the button's offset,
    // which gives the same pixels.
    HWND parent = GetParent(HWindow);
    POINT at{kLabelX, kLabelY};
    if (parent) MapWindowPoints(HWindow, parent, &at, 1);
    zScopeDrawEnv env(*this, parent ? parent : HWindow);
    zScopeFont font(env.Dc(), Font(), true);
    SetBkColor(env.Dc(), RGB(191, 191, 191));
    TextOut(env.Dc(), at.x, at.y, Title, count);
}

// ---- zPurchaseButton ----

zPurchaseButton::zPurchaseButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y)
    : zBmpButton(parent, id, text, x, y, kWidth, kHeight, false, id, POINT{0, 0}),
      mBrush(nullptr),
      mTextOrigin{0, 0},
      mShowFace(true),
      mShowText(true) {
    SetDrawText(true);
    SetDrawFace(true);
    SetFrameWidth(2);
    // Without the picture the face stays plain.
    if (HBITMAP pattern = LoadBitmap(AppInstance(), "PurchaseBrush")) {
        mBrush = CreatePatternBrush(pattern);
        // The brush does not need the bitmap once it is made, so the bitmap is deleted at once.
        DeleteObject(pattern);
    }
}

zPurchaseButton::~zPurchaseButton() {
    if (mBrush) DeleteObject(mBrush);
}

// Measuring needs a window and its font, so the text position is worked out here and not in the
// constructor. It is computed once; a later change of title or font does not move it.
void zPurchaseButton::SetupWindow() {
    zBmpButton::SetupWindow();
    RECT text{0, 0, 32767, 32767};
    {
        zScopeDrawEnv env(*this);
        zScopeFont font(env.Dc(), Font(), true);
        // DT_CALCRECT draws nothing and shrinks the oversized rectangle to the extent of the text.
        DrawText(env.Dc(), TitleOf(*this), -1, &text, DT_CALCRECT);
    }
    RECT client;
    ::GetClientRect(HWindow, &client);
    int32_t dx = int32_t(client.right - client.left) - (text.right - text.left);
    int32_t dy = int32_t(client.bottom - client.top) - (text.bottom - text.top);
    // Half the spare room goes on each side: a 60-pixel text in a 100-pixel client starts at 20.
    // Text that leaves no room starts at a fixed 2 across or 10 down.
    mTextOrigin.x = int16_t(dx > 0 ? dx / 2 : 2);
    mTextOrigin.y = int16_t(dy > 0 ? dy / 2 : 10);
}

void zPurchaseButton::ODADrawEntire(DRAWITEMSTRUCT& dis) { Draw(dis); }

void zPurchaseButton::Draw(DRAWITEMSTRUCT& dis) {
    if (mShowFace) {
        bool disabled = (dis.itemState & ODS_DISABLED) != 0;
        RECT rect = dis.rcItem;
        DrawBorder(dis.hDC, rect, disabled);
        DrawBevel(dis.hDC, rect, disabled, (dis.itemState & ODS_SELECTED) != 0);
        // The fill starts three pixels in, so it leaves the outer ring with the border and bevel
        // just drawn.
        InflateRect(&rect, -3, -3);
        FillRect(dis.hDC, &rect, mBrush ? mBrush : reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    }
    if (mShowText) {
        zScopeDrawEnv env(*this);
        zScopeFont font(env.Dc(), Font(), true);
        SetBkColor(env.Dc(), RGB(0, 255, 0));
        const char* text = TitleOf(*this);
        // A title longer than kTextMax is cut without dots, and a missing one counts as empty.
        TextOut(env.Dc(), mTextOrigin.x, mTextOrigin.y, text,
                int16_t(std::min<size_t>(std::strlen(text), size_t(kTextMax))));
    }
}
