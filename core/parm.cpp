/*
 * Reads name and value pairs from parm.txt and answers typed queries about them. The raw text goes
 * into one fixed buffer, and Parser turns it into a table of NUL-terminated strings, name and
 * value in turn, which lookups walk from the start. ParmReload and ParmLoadBytes replace the whole
 * table, and a query can ask for a reload first. Pointers handed out lead into that table, so
 * their text changes with the next load.
 */
#include "core/parm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/diag.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "core/str.h"
#include "platform/dos.h"

namespace {

constexpr uint16_t kMaxRead = 2048;
// The extra byte takes the line end that TakeRaw puts after a file of full size.
constexpr uint16_t kRawSize = kMaxRead + 1;
// Each pair stores at most one byte more than it reads (two NULs for at
// least one separator), and every pair but the last reads two bytes or more:
// the table needs about 1.5 times the raw buffer.
constexpr uint16_t kTableSize = kRawSize + kRawSize / 2 + 8;

char sPath[256];
char sRaw[kRawSize];
uint16_t sRawLength = 0;
// The line "Width 80" is stored as Width, NUL, 80, NUL: 9 bytes.
char sTable[kTableSize];
uint16_t sTableLength = 0;
uint8_t sEnabled = 1;

// Built on first use: the heap manager's start asks for parameters from
// inside another module's static initialiser, maybe before this module's.
zDiagChannel& ParmChannel() {
    static zNamedDiagChannel channel("Parm");
    return channel;
}
[[maybe_unused]] zDiagChannel& sParmChannel = ParmChannel();

// Everything else separates words: blanks, control characters and bytes above 0x7E.
bool IsVisible(unsigned char c) { return c >= 0x21 && c <= 0x7E; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Walks the raw buffer and writes the table.
class Parser {
public:
    Parser(const char* raw, uint16_t length) : mRaw(raw), mEnd(length) {}

    // Each pass makes progress, since SkipSpace returns true only at a visible character that
    // starts no comment.
    uint16_t Run() {
        while (SkipSpace()) ParsePair();
        return mOut;
    }

private:
    bool AtEnd() const { return mPos >= mEnd; }

    // A comment starts with one of these characters doubled, even inside a word: "ab--c" is read
    // as "ab", while the single minus in "-5" is ordinary text.
    bool CommentAt(uint16_t p) const {
        if (p + 1 >= mEnd) return false;
        char c = mRaw[p];
        return (c == ':' || c == ';' || c == '/' || c == '-') && mRaw[p + 1] == c;
    }

    // Stops at the line end without consuming it, so ParseValue's callers still see the line as
    // ended.
    void SkipComment() {
        while (!AtEnd() && !IsLineEnd(mRaw[mPos])) ++mPos;
    }

    void ConsumeLineEnd() {
        if (!AtEnd() && IsLineEnd(mRaw[mPos])) ++mPos;
    }

    // A full table ends the parse; the table is sized so that it never fills.
    void Put(char c) {
        if (mOut < kTableSize) sTable[mOut++] = c;
    }

    bool SkipSpace() {
        while (!AtEnd()) {
            if (CommentAt(mPos)) {
                SkipComment();
            } else if (!IsVisible(uint8_t(mRaw[mPos]))) {
                ++mPos;
            } else {
                return true;
            }
        }
        return false;
    }

    // Stores both terminators even when there is no value, because the table walk expects two
    // strings for each pair.
    void ParsePair() {
        uint16_t pairStart = mOut;
        while (!AtEnd() && IsVisible(uint8_t(mRaw[mPos])) && !CommentAt(mPos)) Put(mRaw[mPos++]);
        Put('\0');
        ParseValue();
        Put('\0');
        // Put drops characters once the table is full, so a pair that reaches the end may be cut
        // and is taken back.
        if (mOut >= kTableSize) {
            // Keep whole pairs only.
            mOut = pairStart;
            mPos = mEnd;
        }
    }

    // Reads the value on the name's own line; if there is none, it stays empty. An unquoted value
    // is one word and the rest of its line is ignored: "Width 80 wide" gives 80. A quoted value
    // may hold blanks, and another pair may follow it on the same line.
    void ParseValue() {
        if (CommentAt(mPos)) {
            SkipComment();
            return;
        }
        if (AtEnd()) return;
        if (IsLineEnd(mRaw[mPos])) {
            ++mPos;
            return;
        }
        while (!AtEnd() && !IsVisible(uint8_t(mRaw[mPos])) && !IsLineEnd(mRaw[mPos])) ++mPos;
        if (AtEnd()) return;
        // Stopping here keeps the first word of the next line from being taken as this name's
        // value.
        if (IsLineEnd(mRaw[mPos])) {
            ++mPos;
            return;
        }
        if (CommentAt(mPos)) {
            SkipComment();
            return;
        }
        if (mRaw[mPos] == '"') {
            ++mPos;
            while (!AtEnd()) {
                char c = mRaw[mPos];
                if (c == '"') {
                    ++mPos;  // the pair ends here; the line goes on
                    return;
                }
                // A NUL byte would split the stored pair: it ends the value
                // like a line end.
                if (IsLineEnd(c) || c == '\0') {
                    ++mPos;
                    return;
                }
                // Comment marks also count inside quotes: "a//b" in quotes gives a.
                if (CommentAt(mPos)) {
                    SkipComment();
                    return;
                }
                Put(c);
                ++mPos;
            }
            return;
        }
        while (!AtEnd() && IsVisible(uint8_t(mRaw[mPos])) && !CommentAt(mPos)) Put(mRaw[mPos++]);
        // The rest of the line is ignored.
        SkipComment();
        ConsumeLineEnd();
    }

    const char* mRaw;
    uint16_t mEnd;
    uint16_t mPos = 0;
    uint16_t mOut = 0;
};

// Takes count bytes of sRaw; whole says they are the whole file.
void TakeRaw(uint16_t count, bool whole) {
    sRawLength = 0;
    if (count == 0) return;
    if (whole) {
        // Written just past the counted bytes; the parser stops at sRawLength.
        sRaw[count] = '\r';
        sRawLength = count;
        return;
    }
    // Only lines that end within the bytes read count.
    for (uint16_t i = count; i > 0; --i) {
        // A last line that may be cut off is dropped. If the last line end among 2048 bytes is at
        // index 2039, the length becomes 2039; with no line end at all it stays 0.
        if (IsLineEnd(sRaw[i - 1])) {
            sRawLength = uint16_t(i - 1);
            return;
        }
    }
}

// Any failure leaves the length at 0, so the parse that follows yields an empty table.
void ParmReadFile() {
    sRawLength = 0;
    const char* path = ParmFilePath();
    if (path[0] == '\0') return;
    FILE* f = dos::fopen(path, "rb");
    if (f == nullptr) return;
    long size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0) size = 0;
    std::fseek(f, 0, SEEK_SET);
    size_t want = size > kMaxRead ? kMaxRead : size_t(size);
    size_t got = want > 0 ? std::fread(sRaw, 1, want, f) : 0;
    std::fclose(f);
    // A file over 2048 bytes, or one read short, counts as partial.
    TakeRaw(uint16_t(got), long(got) == size);
}

void ParmParse() { sTableLength = Parser(sRaw, sRawLength).Run(); }

bool ParmDumpOn() { return ParmChannel().On(); }

void ParmDump() {
    Diag() << "----- start of parameter dump:\n";
    // Steps over two strings at a time, the name and its value.
    for (uint16_t p = 0; p < sTableLength;) {
        const char* name = sTable + p;
        const char* value = name + std::strlen(name) + 1;
        Diag() << name << " = <" << value << ">\n";
        p = uint16_t(value + std::strlen(value) + 1 - sTable);
    }
    Diag() << "\n----- end of parameter dump.\n";
}

void ParseAndDump() {
    ParmParse();
    if (ParmDumpOn()) ParmDump();
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Ignores case for ASCII letters. One test for NUL is enough, as both characters are known to be
// equal there.
bool ParmNameEqual(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (UpperAscii(*a) != UpperAscii(*b)) return false;
        if (*a == '\0') return true;
    }
}

// The first pair of that name wins, so a later duplicate has no effect.
const char* ParmFind(const char* name) {
    for (uint16_t p = 0; p < sTableLength;) {
        const char* pairName = sTable + p;
        const char* value = pairName + std::strlen(pairName) + 1;
        if (ParmNameEqual(pairName, name)) return pairName;
        p = uint16_t(value + std::strlen(value) + 1 - sTable);
    }
    return nullptr;
}

// Null means missing or disabled; an empty value is a pointer to an empty string. While disabled,
// a requested reload is skipped too.
const char* ParmLookup(const char* name, bool reload) {
    if (!sEnabled || name == nullptr) return nullptr;
    if (reload) ParmReload();
    const char* pair = ParmFind(name);
    return pair ? pair + std::strlen(pair) + 1 : nullptr;
}

// strtol of the 3.1 platform's run time: 32 bits, saturating.
int32_t StrToLong32(const char* text, char** end) {
    errno = 0;
    long long v = std::strtoll(text, end, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// strtoul likewise: a minus sign negates modulo 2^32.
uint32_t StrToULong32(const char* text, char** end) {
    errno = 0;
    unsigned long long v = std::strtoull(text, end, 10);
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    // strtoull has already negated the number in 64 bits, so this recovers its size for the range
    // check. For "-1" the magnitude is 1 and the result 4294967295.
    unsigned long long magnitude = negative ? 0ull - v : v;
    if (errno == ERANGE || magnitude > UINT32_MAX) return UINT32_MAX;
    return negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
}

int16_t Leftover(const char* end) {
    size_t n = std::strlen(end);
    return int16_t(n > 0x7FFF ? 0x7FFF : n);
}

}  // namespace

// Builds the path once. While the program's directory is unknown the path stays empty, and the
// next call tries again.
const char* ParmFilePath() {
    if (sPath[0] == '\0') {
        const char* dir = ExeDir();  // known before the "Exe Dir" step runs
        if (dir != nullptr && dir[0] != '\0') std::snprintf(sPath, sizeof sPath, "%sparm.txt", dir);
    }
    return sPath;
}

void ParmReload() {
    ParmReadFile();
    ParseAndDump();
}

void ParmLoadBytes(const void* bytes, uint32_t size) {
    // Clamped before the copy, which keeps it within sRaw; of longer input, only complete lines
    // count.
    uint16_t count = uint16_t(size > kMaxRead ? kMaxRead : size);
    if (count > 0) std::memcpy(sRaw, bytes, count);
    TakeRaw(count, size <= kMaxRead);
    ParseAndDump();
}

uint16_t ParmTableLength() { return sTableLength; }
const char* ParmTable() { return sTable; }

// Switching off keeps the table: every name then looks absent until it is switched on again.
void ParmEnable(bool on) { sEnabled = on ? 1 : 0; }

bool ParmValue(const char* name, const char*& value, bool reload) {
    const char* v = ParmLookup(name, reload);
    if (v == nullptr) return false;
    value = v;
    return true;
}

bool ParmPresent(const char* name, bool reload) { return ParmLookup(name, reload) != nullptr; }

bool ParmAbsent(const char* name, bool reload) { return !ParmPresent(name, reload); }

bool ParmString(const char* name, zStr& out, bool reload) {
    const char* v = ParmLookup(name, reload);
    if (v == nullptr) return false;
    out = v;
    return true;
}

// Returns the number of characters that could not be read as a number. "12ab" returns 2 and leaves
// value alone. A missing or empty parameter returns 0, also without touching value, so the caller
// can preset a default.
int16_t ParmLong(const char* name, int32_t& value, bool reload) {
    const char* v = ParmLookup(name, reload);
    if (v == nullptr || *v == '\0') return 0;
    char* end = nullptr;
    int32_t n = StrToLong32(v, &end);
    if (*end != '\0') return Leftover(end);
    value = n;
    return 0;
}

int16_t ParmShort(const char* name, int16_t& value, bool reload) {
    int32_t v = value;
    int16_t left = ParmLong(name, v, reload);
    // Keeps the low 16 bits: 70000 becomes 4464. When nothing was read, the preset value comes
    // back unchanged.
    value = int16_t(uint16_t(uint32_t(v)));
    return left;
}

int16_t ParmChar(const char* name, int8_t& value, bool reload) {
    int32_t v = value;
    int16_t left = ParmLong(name, v, reload);
    // Keeps the low 8 bits as a signed number: 200 becomes -56.
    value = int8_t(uint8_t(uint32_t(v)));
    return left;
}

// Follows the same rules as ParmLong, with the unsigned range.
int16_t ParmULong(const char* name, uint32_t& value, bool reload) {
    const char* v = ParmLookup(name, reload);
    if (v == nullptr || *v == '\0') return 0;
    char* end = nullptr;
    uint32_t n = StrToULong32(v, &end);
    if (*end != '\0') return Leftover(end);
    value = n;
    return 0;
}

int16_t ParmUShort(const char* name, uint16_t& value, bool reload) {
    uint32_t v = value;
    int16_t left = ParmULong(name, v, reload);
    value = uint16_t(v);
    return left;
}

int16_t ParmUChar(const char* name, uint8_t& value, bool reload) {
    uint32_t v = value;
    int16_t left = ParmULong(name, v, reload);
    // Keeps the low 8 bits: 300 becomes 44.
    value = uint8_t(v);
    return left;
}
