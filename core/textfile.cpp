/*
 * Reads lines and blank-separated fields of text from a stream, beginning at the stream's current
 * position. Attach loads a stream below kWholeFileLimit into memory if asked, and mPosition then
 * marks the place; otherwise text passes through a window buffer and the stream's own position
 * counts. ReadLine and ReadField look ahead through a View and move the position only by Consume,
 * so a failed read leaves it alone. What is too long for one piece is cut, and SkipRest passes
 * over the remainder. The zTextFileOnFile constructors need SetTextFileOpeners to have been called
 * first.
 */
#include "core/textfile.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"
#include "core/stream.h"

namespace {

constexpr const char* kModule = "textfile";
constexpr char kCRChar = '\r';
constexpr char kLFChar = '\n';
// The first read of a line or field in window mode; more is read as needed.
constexpr int32_t kFirstRead = 256;

zTextFileOpeners gOpeners = {nullptr, nullptr, nullptr};

// CR and LF count whatever SetLineEnds says, so fields run on across lines. The -1 that View::At
// gives at the end is no separator.
bool IsFieldSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first CR or LF in [p, end), or end.
const char* FindCROrLF(const char* p, const char* end) {
#ifdef __SSE2__
    if (end - p >= 16) {
        const __m128i cr = _mm_set1_epi8(kCRChar);
        const __m128i lf = _mm_set1_epi8(kLFChar);
        auto mask = [&](const char* at) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        };
        for (; end - p >= 16; p += 16) {
            if (unsigned m = mask(p)) return p + __builtin_ctz(m);
        }
        if (p == end) return end;
        // The last 16 bytes again, without those already looked at.
        const char* tail = end - 16;
        // Bit k of the mask stands for byte k, so the shift drops bytes already searched. With 20
        // bytes, p is at 16 and tail at 4: shifting by 12 leaves bit 0 for byte 16.
        unsigned m = mask(tail) >> (p - tail);
        return m != 0 ? p + __builtin_ctz(m) : end;
    }
#endif
    while (p < end && *p != kCRChar && *p != kLFChar) ++p;
    return p;
}

}  // namespace

void SetTextFileOpeners(const zTextFileOpeners& openers) { gOpeners = openers; }

// The text from the reading position on, up to the end of the stream or
// kMaxPiece + 2 bytes. Whole-file mode sees it in the buffer;
// window mode reads it from the stream as far as it is looked at, and puts
// the stream back where it was unless the read is consumed.
class zTextFile::View {
public:
    explicit View(zTextFile& reader) : mReader(reader), mData(nullptr), mLength(0), mFinal(true), mStart(0) {
        // Everything is in memory already, so mFinal stays true and Load is never called.
        if (reader.mWholeFile) {
            int32_t position = std::min(reader.mPosition, reader.mSize);
            mData = reader.mBuffer + position;
            // A NUL byte is a character like any other: the text runs on.
            mLength = reader.mSize - position;
            return;
        }
        mStart = reader.mStream->Tell();
        mData = reader.mBuffer;
        mData[0] = '\0';
        mCapacity = kWindow;
        mLeft = std::max<int32_t>(0, std::min<int32_t>(reader.mSize - mStart, kMaxPiece + 2));
        mFinal = mLeft == 0;
        // A short line costs one small read; Available then at least doubles the length while text
        // remains, asking for 512, 1024 and so on.
        if (!mFinal) Load(kFirstRead);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View() {
        try {
            ReleaseExtra();
            if (!mReader.mWholeFile && !mConsumed) mReader.mStream->SeekClamp(mStart);
        } catch (...) {
        }
    }

    // Makes at least n bytes visible when there are so many; returns how many are.
    int32_t Available(int32_t n) {
        while (mLength < n && !mFinal) Load(std::max(n, 2 * mLength));
        return mLength;
    }
    // Bytes come back as 0 to 255, so 0xFF cannot be mistaken for the -1 that marks the end.
    int At(int32_t i) { return Available(i + 1) > i ? static_cast<unsigned char>(mData[i]) : -1; }
    // Fetch this again after Available or At: Load may have moved the text to a larger block.
    const char* Data() const { return mData; }
    int32_t Length() const { return mLength; }
    // Whether the stream goes on beyond what the view can hold.
    bool CutShort() {
        Available(mLength + 1);
        return !mReader.mWholeFile && mStart + mLength < mReader.mSize;
    }

    // Counts n from the start of the view, since the stream has been read ahead: a view begun at
    // 100 that loaded 256 bytes and consumes 12 leaves the stream at 112.
    void Consume(int32_t n) {
        if (mReader.mWholeFile) {
            mReader.mPosition += n;
        } else {
            // The bytes were just read, so the position lies inside the stream.
            mConsumed = true;
            mReader.mStream->RawSeek(mStart + n, true);
        }
    }

private:
    // Here want is the total length to reach, not the bytes to add. When it exceeds the capacity
    // the text moves to a block at least twice as large, so a long line is not recopied at each
    // step.
    void Load(int32_t want) {
        want = std::min(want, mLength + mLeft);
        if (want > mCapacity) {
            int32_t capacity = std::max(want, 2 * mCapacity);
            HMHdl block = HMAlloc(capacity + 1, 0, kHMNoFill, kModule, 330);
            char* data = static_cast<char*>(HMLock(block, kModule, 331));
            std::memcpy(data, mData, size_t(mLength) + 1);
            // Only after the memcpy, because mData may point into the block released here.
            ReleaseExtra();
            mExtra = block;
            mData = data;
            mCapacity = capacity;
        }
        while (mLength < want && !mFinal) {
            int32_t got = mReader.mStream->ReadSome(mData + mLength, want - mLength);
            if (got <= 0) {
                mFinal = true;
                break;
            }
            mLeft -= got;
            mLength += got;
            if (mLeft <= 0) mFinal = true;
        }
        mData[mLength] = '\0';
    }

    void ReleaseExtra() {
        if (mExtra == 0) return;
        HMUnlock(mExtra, kModule, 340);
        HMFree(mExtra, kModule, 341);
        mExtra = 0;
    }

    zTextFile& mReader;
    char* mData;
    int32_t mLength;
    // Set once no more bytes can be loaded, by the end of the text, the view's limit or a read
    // that gave nothing.
    bool mFinal;
    int32_t mStart;
    // Counts text bytes only; the block has one more for the NUL.
    int32_t mCapacity = 0;
    // How many bytes the view may still take from the stream.
    int32_t mLeft = 0;
    bool mConsumed = false;
    // Zero while the text still fits in the reader's own buffer.
    HMHdl mExtra = 0;
};

zTextFile::zTextFile(zStream* stream) : zTextFile(stream, true) {}

zTextFile::zTextFile(zStream* stream, bool wholeFile)
    : mStream(nullptr), mCR(1), mLF(1), mCRLF(1), mLFCR(1), mBlock(0), mBuffer(nullptr), mPosition(0),
      mBufferLength(0), mSize(0), mWholeFile(0) {
    Attach(stream, wholeFile);
}

zTextFile::~zTextFile() {
    try {
        FreeBuffer(90);
    } catch (...) {
        // Destructors never throw; the heap manager has reported it.
        mBlock = 0;
        mBuffer = nullptr;
    }
}

void zTextFile::FreeBuffer(int32_t line) {
    if (mBlock != 0) HMFree(mBlock, kModule, line);
    mBlock = 0;
    mBuffer = nullptr;
}

// A null stream just detaches the old one. The size is taken once, here, so growth of the stream
// later on goes unnoticed. Loading moves the stream, so its position is saved first and put back
// at the end; in whole-file mode reads then advance mPosition alone.
void zTextFile::Attach(zStream* stream, bool wholeFile) {
    FreeBuffer(96);
    mStream = stream;
    mPosition = 0;
    mSize = 0;
    mBufferLength = 0;
    mWholeFile = 0;
    if (stream == nullptr) return;
    mSize = stream->Size();
    int32_t kept = stream->Tell();
    stream->Seek(0);
    if (wholeFile && mSize < kWholeFileLimit) {
        mWholeFile = 1;
        mBufferLength = mSize;
    } else {
        mBufferLength = kWindow;
    }
    mBlock = HMAlloc(mBufferLength + 1, 0, kHMNoFill, kModule, 118);
    mBuffer = static_cast<char*>(HMLock(mBlock, kModule, 119));
    mBuffer[0] = '\0';
    if (mWholeFile) {
        stream->Read(mBuffer, mSize);
        mBuffer[mSize] = '\0';
    }
    stream->Seek(kept);
    mPosition = kept;
}

void zTextFile::SetLineEnds(int16_t flags) {
    mCR = (flags & kCR) ? 1 : 0;
    mLF = (flags & kLF) ? 1 : 0;
    mCRLF = (flags & kCRLF) ? 1 : 0;
    mLFCR = (flags & kLFCR) ? 1 : 0;
}

int32_t zTextFile::Tell() {
    if (mStream == nullptr) return 0;
    return mWholeFile ? mPosition : mStream->Tell();
}

void zTextFile::SetPosition(int32_t position) {
    if (mWholeFile) {
        mPosition = position;
    } else {
        mStream->Seek(position);
    }
}

void zTextFile::Seek(int32_t offset, int16_t whence) {
    if (mStream == nullptr) return;
    // 64 bits, so that adding the offset to the position or size cannot overflow. A target equal
    // to mSize is valid; one outside the text moves to the nearer end before the error is raised.
    int64_t target = offset;
    if (whence == 1) target += Tell();
    if (whence == 2) target += mSize;
    if (target > mSize) {
        if (mWholeFile) mPosition = mSize; else mStream->SeekClamp(mSize);
        InternalInconsistency(kErrGeneral, kModule, 159);
    }
    if (target < 0) {
        if (mWholeFile) mPosition = 0; else mStream->SeekClamp(0);
        InternalInconsistency(kErrGeneral, kModule, 164);
    }
    SetPosition(int32_t(target));
}

bool zTextFile::SeekClamped(int32_t offset, int16_t whence) {
    if (mStream == nullptr) return false;
    int64_t target = offset;
    if (whence == 1) target += Tell();
    if (whence == 2) target += mSize;
    bool inside = target >= 0 && target <= mSize;
    target = std::max<int64_t>(0, std::min<int64_t>(target, mSize));
    if (mWholeFile) {
        mPosition = int32_t(target);
        return inside;
    }
    // The seek stands first so that it happens even for a target outside: in a text of 100 bytes,
    // offset 150 goes to 100 and returns false.
    return mStream->SeekClamp(int32_t(target)) && inside;
}

// Pairs are tried before single characters. With all kinds on, CR LF is one end of length 2; with
// mCRLF off it is two ends of length 1, and a reader sees an empty line between them.
int16_t zTextFile::LineEndIn(const char* p, int32_t available) const {
    if (available <= 0) return 0;
    if (available >= 2) {
        if (mCRLF && p[0] == kCRChar && p[1] == kLFChar) return 2;
        if (mLFCR && p[0] == kLFChar && p[1] == kCRChar) return 2;
    }
    if (mCR && p[0] == kCRChar) return 1;
    if (mLF && p[0] == kLFChar) return 1;
    return 0;
}

bool zTextFile::LineEndAt(const char* text, int16_t& length) const {
    // The byte after a NUL may lie outside the text, so only one byte is offered there.
    length = LineEndIn(text, text[0] != '\0' ? 2 : 1);
    return length != 0;
}

const char* zTextFile::FindLineEnd(const char* text, int16_t& length) const {
    for (const char* p = text; *p != '\0'; ++p) {
        if (LineEndAt(p, length)) return p;
    }
    length = 0;
    return nullptr;
}

// Passes n line ends, so from the start n = 0 is the first line and n = 2 the third. When there
// are too few, the position returns to where the search began, which is 0 if fromStart is set.
bool zTextFile::GotoLine(int32_t n, bool fromStart, int16_t* lineEndLength, bool mustExist) {
    if (mStream != nullptr && fromStart) SetPosition(0);
    if (n <= 0) return true;
    if (mStream != nullptr) {
        int32_t start = Tell();
        int32_t found = 0;
        if (mWholeFile) {
            for (int32_t i = start; i < mSize;) {
                int16_t length = LineEndIn(mBuffer + i, mSize - i);
                if (length == 0) {
                    ++i;
                    continue;
                }
                i += length;
                if (++found == n) {
                    mPosition = i;
                    if (lineEndLength != nullptr) *lineEndLength = length;
                    return true;
                }
            }
        } else {
            int32_t offset = start;
            while (offset < mSize) {
                int32_t want = std::min(kWindow, mSize - offset);
                int32_t got = 0;
                while (got < want) {
                    int32_t some = mStream->ReadSome(mBuffer + got, want - got);
                    if (some <= 0) break;
                    got += some;
                }
                if (got == 0) break;
                mBuffer[got] = '\0';
                bool more = offset + got < mSize;
                int32_t i = 0;
                while (i < got) {
                    // Differs from the 3.1 platform because it held back every
                    // trailing line-end byte, so a chunk of only line ends never
                    // advanced: one byte is enough to see a pair whole.
                    if (more && i == got - 1 && i > 0 && (mBuffer[i] == kCRChar || mBuffer[i] == kLFChar)) break;
                    int16_t length = LineEndIn(mBuffer + i, got - i);
                    if (length == 0) {
                        ++i;
                        continue;
                    }
                    i += length;
                    if (++found == n) {
                        mStream->Seek(offset + i);
                        if (lineEndLength != nullptr) *lineEndLength = length;
                        return true;
                    }
                }
                offset += i;
                // A line-end byte was held back, so the stream is ahead of offset; the next chunk
                // must begin with that byte.
                if (i < got) mStream->Seek(offset);
            }
            mStream->Seek(start);
        }
    }
    if (mustExist) ReportError(kErrGeneral, kModule, 420, "Requested line number not found in a text file.\n");
    return false;
}

// Starts at the stream's position, so the view must be consumed first. It also reads into mBuffer,
// which can overwrite the view's text. For a field it stops at the first byte of the next one, as
// ParseField does.
void zTextFile::SkipRest(bool field, bool inQuotes) {
    // Window mode only: whole-file mode sees every byte in its view.
    int32_t offset = mStream->Tell();
    // Outlives the chunk, as the separators after a field may run on into the next one.
    bool afterField = false;
    while (offset < mSize) {
        int32_t got = mStream->ReadSome(mBuffer, std::min(kWindow, mSize - offset));
        if (got <= 0) break;
        bool more = offset + got < mSize;
        int32_t i = 0;
        for (; i < got; ++i) {
            const char c = mBuffer[i];
            if (!field) {
                if (more && i == got - 1 && c == kCRChar) break;  // a pair may straddle the chunk
                int16_t length = LineEndIn(mBuffer + i, got - i);
                if (length != 0) {
                    mStream->Seek(offset + i + length);
                    return;
                }
            } else if (afterField) {
                if (!IsFieldSeparator(static_cast<unsigned char>(c))) {
                    mStream->Seek(offset + i);
                    return;
                }
            } else if (inQuotes) {
                if (c == '\\' && i + 1 < got && mBuffer[i + 1] == '"') {
                    ++i;
                } else if (c == '"') {
                    afterField = true;
                }
            } else if (IsFieldSeparator(static_cast<unsigned char>(c))) {
                afterField = true;
            }
        }
        offset += i;
        mStream->Seek(offset);
    }
    mStream->Seek(mSize);
}

// Passes the line end and steps back over it: from 0 in abc CR LF it goes to 5, then to 3. On a
// last line without an end the position does not change.
void zTextFile::ToLineEnd() {
    int16_t length = 0;
    if (GotoLine(1, false, &length, false)) SetPosition(Tell() - length);
}

// Moves cursor over leading separators, one field and the separators after it; a null out skips
// the field. False means that only separators were left. When the view's limit falls inside the
// field, cut becomes 1, or 2 within quotes, and out holds the part seen.
bool zTextFile::ParseField(View& view, int32_t& cursor, zStr* out, int16_t* cut) {
    if (cut != nullptr) *cut = 0;
    int c;
    while ((c = view.At(cursor)) != -1 && IsFieldSeparator(c)) ++cursor;
    if (c == -1) return false;
    int32_t begin = cursor;
    if (c == '"') {
        ++cursor;
        for (;;) {
            c = view.At(cursor);
            if (c == -1) {
                // A quoted field longer than the view is cut, not unmatched.
                if (cut != nullptr && view.CutShort()) {
                    *cut = 2;
                    return true;
                }
                Diag() << "Unmatched quote in: <" << view.Data() + begin << ">\n";
                ReportError(kErrGeneral, kModule, 773, "Unmatched quote in text file while parsing fields\n");
            }
            // Tested before the closing quote, so "a\"b c" gives a"b c. A backslash before
            // anything else is kept as text.
            if (c == '\\' && view.At(cursor + 1) == '"') {
                if (out != nullptr) *out += '"';
                cursor += 2;
                continue;
            }
            ++cursor;
            if (c == '"') break;
            if (out != nullptr) *out += char(c);
        }
    } else {
        while ((c = view.At(cursor)) != -1 && !IsFieldSeparator(c)) {
            if (c == '\\' && view.At(cursor + 1) == '"') {
                if (out != nullptr) *out += '"';
                cursor += 2;
                continue;
            }
            if (out != nullptr) *out += char(c);
            ++cursor;
        }
        // A field that stops at the real end of the text is complete; only one stopped by the
        // view's limit is cut.
        if (c == -1 && cut != nullptr && view.CutShort()) {
            *cut = 1;
            return true;
        }
    }
    while ((c = view.At(cursor)) != -1 && IsFieldSeparator(c)) ++cursor;
    return true;
}

bool zTextFile::Read(zStr& out, bool gotoLine, int32_t line, bool fieldMode, int16_t field, bool mustExist) {
    if (mStream == nullptr) return false;
    if (gotoLine) GotoLine(line, true, nullptr, true);
    return fieldMode ? ReadField(out, field, mustExist) : ReadLine(out, mustExist);
}

// Counts fields from the current position, 0 being the next one, and collects only the one asked
// for. On failure out is untouched, and the view puts the stream back.
bool zTextFile::ReadField(zStr& out, int16_t field, bool mustExist) {
    View view(*this);
    int32_t cursor = 0;
    zStr value;
    int16_t cut = 0;
    for (int16_t k = 0; k <= field; ++k) {
        // A cut in an earlier field means the view ended there, so the wanted field cannot be
        // reached.
        if (cut != 0 || !ParseField(view, cursor, k == field ? &value : nullptr, &cut)) {
            if (!mustExist) return false;
            Diag() << "Requested field number: " << field << ", does not exist on line:\n" << view.Data();
            ReportError(kErrGeneral, kModule, 577, "Line in a text file has less than the requested field number.\n");
        }
    }
    // A field that runs past what the view holds is one field all the
    // same: its rest is passed over.
    out = value;
    view.Consume(cursor);
    if (cut != 0) SkipRest(true, cut == 2);
    return true;
}

// False means the text is at its end; an empty line returns true with an empty out.
bool zTextFile::ReadLine(zStr& out, bool mustExist) {
    View view(*this);
    if (view.Available(1) == 0) return false;
    int32_t i = 0;
    int16_t length = 0;
    // Includes kMaxPiece itself, so that a line of exactly that length still has its line end
    // recognised.
    while (i <= kMaxPiece) {
        int32_t available = view.Available(i + 2);
        // The text ended without a line end: what was gathered is the last line, and length stays
        // 0.
        if (available <= i) break;
        const char* data = view.Data();
        // Only CR and LF end a line, and one is looked at only with the byte
        // after it in view (or at the end), so a pair is seen whole.
        int32_t last = std::min(kMaxPiece, available - 2);
        // The search stops one byte short of what is in view. With 10 bytes available, last is 8;
        // byte 9 waits until more is loaded or, at the end of the text, is looked at alone.
        if (last >= i) {
            int32_t found = int32_t(FindCROrLF(data + i, data + last + 1) - data);
            if (found > last) {
                i = last + 1;
                continue;
            }
            i = found;
        } else if (data[i] != kCRChar && data[i] != kLFChar) {
            ++i;
            continue;
        }
        length = LineEndIn(data + i, available - i);
        if (length != 0) break;
        // A CR or LF that SetLineEnds turned off is ordinary text and stays in the line.
        ++i;
    }
    if (i > kMaxPiece) {
        // A line longer than any piece is cut to one piece; the rest of it
        // is passed over, so the next read is the next line.
        i = kMaxPiece;
        if (mustExist) {
            Diag() << "Encountered a text line longer than " << kMaxPiece << " chars\n";
            ReportError(kErrGeneral, kModule, 622, "Encountered a suspiciously long text line: file corrupted?\n");
        }
        // Copied before SkipRest, which can reuse the buffer the view points into.
        out.AssignBytes(view.Data(), uint16_t(i));
        view.Consume(i);
        SkipRest(false, false);
        return true;
    }
    out.AssignBytes(view.Data(), uint16_t(i));
    view.Consume(i + length);
    return true;
}

// The base starts without a stream, because the file exists only once the opener has run. If the
// opener returns null, Attach leaves the reader detached and Read returns false.
zTextFileOnFile::zTextFileOnFile(const zFileSpec& spec, int16_t mode) : zTextFile(nullptr), mFile(nullptr) {
    if (gOpeners.bySpec == nullptr) ReportError(kErrGeneral, kModule, 800, "No file layer to open text files.\n");
    mFile = gOpeners.bySpec(spec, mode);
    try {
        Attach(mFile, true);
    } catch (...) {
        // When a constructor throws, its own destructor does not run, so the file must be deleted
        // here.
        delete mFile;
        throw;
    }
}

zTextFileOnFile::zTextFileOnFile(const zStr& path, int16_t mode) : zTextFile(nullptr), mFile(nullptr) {
    if (gOpeners.byPath == nullptr) ReportError(kErrGeneral, kModule, 810, "No file layer to open text files.\n");
    mFile = gOpeners.byPath(path, mode);
    try {
        Attach(mFile, true);
    } catch (...) {
        delete mFile;
        throw;
    }
}

zTextFileOnFile::zTextFileOnFile(uint16_t aliasId, int16_t mode) : zTextFile(nullptr), mFile(nullptr) {
    if (gOpeners.byAlias == nullptr) ReportError(kErrGeneral, kModule, 820, "No file layer to open text files.\n");
    mFile = gOpeners.byAlias(aliasId, mode);
    try {
        Attach(mFile, true);
    } catch (...) {
        delete mFile;
        throw;
    }
}

// Runs before the base destructor, which frees only the buffer and does not touch the stream
// deleted here.
zTextFileOnFile::~zTextFileOnFile() {
    delete mFile;
    mFile = nullptr;
}
