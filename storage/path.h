// A DOS path: its text and its parsed form, built on first use. Getters parse
// the text when needed; setters change the parts and mark the text stale, and
// the text is rebuilt when next asked for.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/str.h"

class zPathParse;

class zPath : public zObject {
public:
    // The packed form: a flag byte, at most 62 characters and a NUL.
    static constexpr int16_t kPackedMax = 64;
    static constexpr uint8_t kPackElided = 0x80;
    static constexpr uint8_t kPackConverted = 0x40;

    zPath();
    zPath(const char* text);
    zPath(const zStr& text);
    zPath(const zPath& other);
    zPath& operator=(const zPath& other);
    ~zPath() override;

    void SetText(const char* text);
    void SetText(const zStr& text) { SetText(text.CStr()); }
    zStr Text() const;

    zStr Drive() const;
    zStr DriveDir() const;
    zStr Dir() const;
    zStr NameExt() const;
    zStr Name() const;
    zStr Extension() const;
    zStr LastDir(bool fromRoot = false, int16_t count = 1) const;

    void SetDrive(const char* text);
    void SetDirPath(const char* text);
    void SetDir(const char* text);
    void AppendDir(const char* text, bool clearName);
    void SetFileName(const char* text);
    void SetName(const char* text);
    void SetExtension(const char* text);

    bool IsValid() const;
    void Validate() const;

    void Pack(int16_t maxLength, uint8_t* buffer) const;
    // Sets the text from a packed form; false when the form was elided
    // (the text then holds "..." where characters were left out).
    bool Unpack(const uint8_t* buffer);

    bool TextCurrent() const { return mTextCurrent != 0; }
    bool ParseValid() const { return mParseValid != 0; }

private:
    const zPathParse& Parsed() const;
    zPathParse& ForChange(int16_t line);

    mutable zStr mText;
    mutable zPathParse* mParse;
    mutable uint8_t mTextCurrent;
    mutable uint8_t mParseValid;
};
