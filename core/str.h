// The string class zStr: text in a locked heap-manager block, growing in
// steps of 64 characters, with the framework's small text toolkit.
//
// Text is bytes (Windows-1252). Comparisons are strcmp order on unsigned bytes;
// case operations and letter tests know only ASCII.
#pragma once

#include <cstdint>

#include "core/object.h"

class zFourCharCode;
class zTwoCharCode;

// A string-table id, kept apart from numbers so an id never formats as one.
struct zStrId {
    explicit constexpr zStrId(int16_t value) : id(value) {}
    int16_t id;
};

class zStr : public zObject {
public:
    static constexpr uint16_t kAll = 0xFFFE;         // maxLen meaning "all of it"
    static constexpr uint32_t kMaxLength = 65280;    // longest text
    static constexpr uint16_t kBlockExtra = 7;       // recorded block size = capacity + 7

    // Construction.
    zStr();
    zStr(const char* text, uint16_t maxLen = kAll);
    zStr(const zStr& other);
    zStr(const zStr& other, uint16_t maxLen);
    zStr(const unsigned char* pstr);  // length-prefixed text
    zStr(zStrId id);
    ~zStr() override;

    // Assignment.
    zStr& operator=(const zStr& other);
    zStr& operator=(const char* text);
    zStr& operator=(const unsigned char* pstr);
    zStr& operator=(zStrId id);
    zStr& operator=(signed char v);     // "%d"
    zStr& operator=(int16_t v);         // "%d"
    zStr& operator=(unsigned char v);   // "%u"
    zStr& operator=(uint16_t v);        // "%u"
    zStr& operator=(int32_t v);         // "%ld"
    zStr& operator=(uint32_t v);        // "%lu"
    zStr& operator=(const void* p);     // "%p"
    zStr& operator=(const zFourCharCode& code);
    zStr& operator=(const zTwoCharCode& code);
    zStr& Assign(const char* text, uint16_t maxLen);
    zStr& Assign(const zStr& other, uint16_t maxLen);
    zStr& Assign(const unsigned char* pstr, uint16_t maxLen);

    // Appending.
    zStr& operator+=(const zStr& other);
    zStr& operator+=(const char* text);
    zStr& operator+=(const unsigned char* pstr);
    zStr& operator+=(zStrId id);
    zStr& operator+=(char c);           // the character; NUL appends nothing
    zStr& operator+=(signed char c);
    zStr& operator+=(unsigned char c);
    zStr& operator+=(int16_t v);        // "%d"
    zStr& operator+=(uint16_t v);       // "%u"
    zStr& operator+=(int32_t v);        // "%ld"
    zStr& operator+=(uint32_t v);       // "%lu"
    zStr& operator+=(const void* p);    // "%p"
    zStr& AppendChar(char c);
    zStr& AppendChar(signed char c);
    zStr& AppendChar(unsigned char c);
    zStr& AppendTag(uint32_t value);    // bytes lowest address first, up to a zero byte
    zStr& AppendTag(int16_t value);
    zStr& Append(const char* text, uint16_t maxLen);
    zStr& Append(const zStr& other, uint16_t maxLen);
    zStr& AppendWithCommas(int32_t value);
    zStr& AppendQuoted(zStr text);

    // Access.
    const char* CStr() const { return mText; }
    uint16_t Length();
    uint16_t LengthConst() const;
    uint16_t LengthConst2() const { return LengthConst(); }
    char operator[](int32_t i) const;   // 0 <= i <= length
    char& operator[](int32_t i);        // for writing; clears the length-valid flag
    void CopyTo(char* buffer, uint16_t size) const;
    void CopyTo256(char* buffer, uint16_t size) const;
    void CopyChars(char* buffer, uint16_t n) const;
    uint16_t BlockSize() const;         // recorded size of the text block

    // Editing.
    void Truncate(int32_t n);
    void SetLength(int32_t n) { Truncate(n); }
    void DropRight(int32_t n);
    void DropLeft(int32_t n);
    void DropBoth(int32_t n);
    void Delete(int32_t pos, int32_t n);
    void InsertChars(int32_t pos, int32_t n, char ch);
    void Insert(const zStr& other, int32_t pos);
    void InsertEvery(const zStr& separator, int32_t n);
    void RemoveChar(char ch);
    int32_t ReplaceChar(char from, char to);
    int32_t ReplaceAll(const char* find, const char* repl);
    int32_t ReplaceAll(const zStr& find, const zStr& repl);
    int32_t ReplaceAll(const char* find, const zStr& repl);
    int32_t ReplaceAll(const zStr& find, const char* repl);
    void EscapeQuotes();
    void Quote();
    void DoubleAmpersands();
    void ToUpper();
    void ToLower();
    void KeepAlphanumerics();
    void Right(int32_t n);
    void Clear();
    // Exactly n bytes, NUL bytes included.
    zStr& AssignBytes(const char* bytes, uint16_t n);
    void SetExtension(const zStr& extension);
    void AddThousandsCommas();

    // Numbers.
    int32_t ToLong() const;
    bool IsNumber(int16_t type, int32_t& value) const;
    int32_t ToLongOrThrow() const;

    // Matching: flags 1 ignore case, 0x10 letters and digits only,
    // 4 prefix, 8 substring.
    bool Match(const zStr& other, int16_t flags) const;

    // Words: blank-separated, or double-quoted with \" for a quote.
    bool Word(int16_t n, zStr& out) const;
    int16_t WordCount() const;
    // Parses the word at cursor into word and moves cursor behind it and the
    // blanks that follow; false when no word is left.
    static bool ParseWord(const char*& cursor, zStr& word);

    // Block management.
    static uint16_t Capacity(uint32_t n);
    void Reserve(uint32_t n);

private:
    void Allocate(uint32_t n);
    void Grow(uint32_t k);
    void SetText(const char* text, uint32_t n);
    void AppendBytes(const char* text, uint32_t n);
    void AppendNumber(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AssignNumber(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t ReplaceAllText(const char* find, const char* repl);

    char* mText;
    uint16_t mLength;
    uint8_t mLengthValid;
};

zStr operator+(const zStr& a, const zStr& b);
zStr operator+(const zStr& a, const char* b);
zStr operator+(const char* a, const zStr& b);
bool operator==(const zStr& a, const zStr& b);
bool operator!=(const zStr& a, const zStr& b);
bool operator<(const zStr& a, const zStr& b);
bool operator>(const zStr& a, const zStr& b);

// Whether text is a number of the type: 0 signed integer, 1 unsigned integer,
// 2 integer from 1 to 2,147,483,647, 3 signed decimal.
bool TValidNum(const zStr& text, int16_t type);

// Word n of text; a missing word is an error.
zStr zW(const zStr& text, int16_t n);
