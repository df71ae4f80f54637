// Reading text lines and fields from a stream. A stream shorter than 8,096
// bytes is read into memory whole; a longer one through a window. Both modes
// give the same results on every input.
#pragma once

#include <cstdint>

#include "core/hm.h"
#include "core/object.h"

class zStr;
class zStream;
class zFileSpec;

class zTextFile : public zObject {
public:
    // Line-end flags of SetLineEnds.
    static constexpr int16_t kCR = 1;
    static constexpr int16_t kLF = 2;
    static constexpr int16_t kCRLF = 4;
    static constexpr int16_t kLFCR = 8;
    static constexpr int32_t kWholeFileLimit = 8096;
    static constexpr int32_t kWindow = 4096;
    // The longest line or field delivered in one piece (far beyond what
    // whole-file mode can hold).
    static constexpr int32_t kMaxPiece = 16384;

    explicit zTextFile(zStream* stream);
    zTextFile(zStream* stream, bool wholeFile);
    zTextFile(const zTextFile&) = delete;
    zTextFile& operator=(const zTextFile&) = delete;
    ~zTextFile() override;

    void Attach(zStream* stream, bool wholeFile);
    void SetLineEnds(int16_t flags);
    int32_t Tell();
    void Seek(int32_t offset, int16_t whence);
    bool SeekClamped(int32_t offset, int16_t whence);
    bool GotoLine(int32_t n, bool fromStart, int16_t* lineEndLength = nullptr, bool mustExist = false);
    void ToLineEnd();
    bool LineEndAt(const char* text, int16_t& length) const;
    const char* FindLineEnd(const char* text, int16_t& length) const;
    // The buffer's heap-manager block (0 when there is none).
    HMHdl BufferBlock() const { return mBlock; }
    // Reads the next line (or with fieldMode the field'th field from here);
    // true when something was read.
    bool Read(zStr& out, bool gotoLine = false, int32_t line = 0, bool fieldMode = false, int16_t field = 0,
              bool mustExist = false);

    bool WholeFile() const { return mWholeFile != 0; }
    zStream* Stream() const { return mStream; }
    int32_t Size() const { return mSize; }

private:
    class View;
    friend class View;

    int16_t LineEndIn(const char* p, int32_t available) const;
    bool ReadLine(zStr& out, bool mustExist);
    bool ReadField(zStr& out, int16_t field, bool mustExist);
    // cut (when given) becomes 1 or 2 when the field, unquoted or quoted,
    // runs on beyond the view.
    bool ParseField(View& view, int32_t& cursor, zStr* out, int16_t* cut = nullptr);
    // Passes over the rest of a line, or of a field (inside its quotes or
    // not) and the separators after it, from the stream's position.
    void SkipRest(bool field, bool inQuotes);
    void SetPosition(int32_t position);
    void FreeBuffer(int32_t line);

    zStream* mStream;
    uint8_t mCR;
    uint8_t mLF;
    uint8_t mCRLF;
    uint8_t mLFCR;
    HMHdl mBlock;
    char* mBuffer;
    int32_t mPosition;
    int32_t mBufferLength;
    int32_t mSize;
    uint8_t mWholeFile;
};

// A text reader that opens and owns the file it reads. Files belong to the
// storage layer, which registers how they are opened.
class zTextFileOnFile : public zTextFile {
public:
    zTextFileOnFile(const zFileSpec& spec, int16_t mode);
    zTextFileOnFile(const zStr& path, int16_t mode);
    zTextFileOnFile(uint16_t aliasId, int16_t mode);
    ~zTextFileOnFile() override;

    zStream& File() { return *mFile; }

private:
    zStream* mFile;
};

struct zTextFileOpeners {
    zStream* (*bySpec)(const zFileSpec& spec, int16_t mode);
    zStream* (*byPath)(const zStr& path, int16_t mode);
    zStream* (*byAlias)(uint16_t aliasId, int16_t mode);
};
void SetTextFileOpeners(const zTextFileOpeners& openers);
