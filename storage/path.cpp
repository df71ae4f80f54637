/*
 * Keeps a path in two forms, text and parts, and converts between them only when one is asked for.
 * At least one form is valid at any time: mTextCurrent vouches for mText and mParseValid for
 * mParse. Getters go through Parsed, setters through ForChange, and Text joins the parts again
 * after a change. Since const getters may do this work, the fields are mutable and even reading
 * one object from two threads needs a lock. Pack and Unpack turn the path into a short fixed-size
 * record and back.
 */
#include "storage/path.h"

#include <cstring>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "storage/pathpars.h"

namespace {
constexpr const char* kModule = "path";
}

zPath::zPath() : mParse(nullptr), mTextCurrent(1), mParseValid(0) {}

zPath::zPath(const char* text) : mText(text != nullptr ? text : ""), mParse(nullptr), mTextCurrent(1), mParseValid(0) {}

zPath::zPath(const zStr& text) : mText(text), mParse(nullptr), mTextCurrent(1), mParseValid(0) {}

// The parts are copied only when the other path's text is stale, as they are then its only valid
// form. Otherwise the copy parses its own text when needed.
zPath::zPath(const zPath& other)
    : zObject(), mText(other.mText), mParse(nullptr), mTextCurrent(other.mTextCurrent), mParseValid(0) {
    if (!other.mTextCurrent) {
        if (other.mParse == nullptr || !other.mParseValid) AssertFailure(kModule, 66);
        mParse = new zPathParse(*other.mParse);
        mParseValid = 1;
    }
}

zPath& zPath::operator=(const zPath& other) {
    // Differs from the 3.1 platform because assigning a path with a stale
    // text to itself dropped the parts the text was to be rebuilt from.
    if (this == &other) return *this;
    // The new parts are built before the old ones are deleted, so a failure here leaves this path
    // unchanged.
    zPathParse* parse = nullptr;
    if (!other.mTextCurrent) {
        if (other.mParse == nullptr || !other.mParseValid) AssertFailure(kModule, 96);
        parse = new zPathParse(*other.mParse);
    }
    delete mParse;
    mParse = parse;
    mText = other.mText;
    mTextCurrent = other.mTextCurrent;
    mParseValid = parse != nullptr ? 1 : 0;
    return *this;
}

zPath::~zPath() { delete mParse; }

// Parses only after the text was replaced or when no parts exist yet. The object in mParse is kept
// and used again.
const zPathParse& zPath::Parsed() const {
    if (!mParseValid) {
        if (mParse == nullptr) mParse = new zPathParse;
        mParse->Parse(mText.CStr());
        mParseValid = 1;
    }
    return *mParse;
}

// Parsing comes before the text is marked stale, because a setter replaces only some parts and the
// others must come from the old text. The line goes into the assertion report.
zPathParse& zPath::ForChange(int16_t line) {
    Parsed();
    if (mParse == nullptr) AssertFailure(kModule, line);
    mTextCurrent = 0;
    return *mParse;
}

void zPath::SetText(const char* text) {
    mText = text != nullptr ? text : "";
    mTextCurrent = 1;
    // The old parts object stays allocated but is not read until Parsed has filled it again.
    mParseValid = 0;
}

zStr zPath::Text() const {
    if (!mTextCurrent) {
        if (mParse == nullptr) AssertFailure(kModule, 199);
        // Rebuilding can change the spelling: "README." comes back as "README" after a setter ran,
        // because an empty extension gets no dot.
        mText = mParse->Text();
        mTextCurrent = 1;
    }
    return mText;
}

zStr zPath::Drive() const { return Parsed().Drive(); }

zStr zPath::DriveDir() const {
    const zPathParse& p = Parsed();
    return p.Drive() + p.Dir();
}

zStr zPath::Dir() const { return Parsed().Dir(); }

zStr zPath::NameExt() const { return Parsed().NameExt(); }

zStr zPath::Name() const { return Parsed().Name(); }

zStr zPath::Extension() const { return Parsed().Extension(); }

zStr zPath::LastDir(bool fromRoot, int16_t count) const { return Parsed().LastDir(fromRoot, count); }

void zPath::SetDrive(const char* text) {
    zPathParse& p = ForChange(130);
    p.Drive() = text;
    size_t n = std::strlen(text);
    // "C" becomes "C:", while an empty text removes the drive and gets no colon.
    if (n > 0 && text[n - 1] != ':') p.Drive() += ":";
}

void zPath::SetDirPath(const char* text) {
    zPathParse& p = ForChange(140);
    zStr dir(text);
    AddTrailingBackslash(dir);
    // Parsed in a separate object because Parse clears all parts, and the name and extension of
    // this path must survive. "C:\DATA" sets drive "C:" and directory "\DATA\"; a text without a
    // drive clears the old one.
    zPathParse parsed;
    parsed.Parse(dir.CStr());
    p.Drive() = parsed.Drive();
    p.Dir() = parsed.Dir();
}

void zPath::SetDir(const char* text) {
    zPathParse& p = ForChange(150);
    p.Dir() = text;
    AddTrailingBackslash(p.Dir());
}

void zPath::AppendDir(const char* text, bool clearName) {
    zPathParse& p = ForChange(160);
    if (clearName) {
        p.Name().Clear();
        p.Extension().Clear();
    }
    // Joined without a separator, relying on the directory ending in a backslash: "\A\" and "B"
    // give "\A\B\".
    p.Dir() += text;
    AddTrailingBackslash(p.Dir());
}

void zPath::SetFileName(const char* text) {
    zPathParse& p = ForChange(170);
    SplitFileName(text, p.Name(), p.Extension());
}

void zPath::SetName(const char* text) { ForChange(177).Name() = text; }

// Pass the extension without its dot, which NameExt adds.
void zPath::SetExtension(const char* text) { ForChange(184).Extension() = text; }

bool zPath::IsValid() const {
    Parsed();
    return mParseValid != 0;
}

void zPath::Validate() const {
    if (IsValid()) return;
    Diag() << "The path <" << Text().CStr() << "> is not valid.\n";
    ReportError(kErrGeneral, kModule, 278, "Invalid path.\n");
}

// Writes the flag byte, the text and a NUL, so the buffer must hold maxLength bytes. A path that
// is too long gives up the front of its directory first, then the drive, then the end of the name.
void zPath::Pack(int16_t maxLength, uint8_t* buffer) const {
    if (maxLength > kPackedMax) {
        Diag() << "*** WARNING! zPath packing > than 64 bytes!\n";
        maxLength = kPackedMax;
    }
    if (maxLength < 2) {
        if (maxLength == 1) buffer[0] = 0;
        return;
    }
    const zPathParse& p = Parsed();
    zStr drive = p.Drive();
    zStr dir = p.Dir();
    zStr nameExt = p.NameExt();
    int32_t room = maxLength - 2;
    int32_t lenDrive = drive.Length();
    int32_t lenDir = dir.Length();
    int32_t lenName = nameExt.Length();
    zStr text;
    uint8_t flags = 0;
    if (lenDrive + lenDir + lenName <= room) {
        text = drive + dir + nameExt;
    } else {
        int32_t elision;
        if (lenName > room) {
            text.Assign(nameExt, uint16_t(room));
            elision = room;
        } else if (lenName + lenDrive > room) {
            // With room for 18 and a name of 17, one character of the drive is kept.
            elision = room - lenName;
            text.Assign(drive, uint16_t(elision));
            text += nameExt;
        } else {
            // With maxLength 20 the room is 18. "C:\PROJECTS\REPORTS\JAN.TXT" then keeps 18 - 2 -
            // 7 = 9 characters of directory and becomes "C:\REPORTS\JAN.TXT", with the cut marked
            // at 2.
            int32_t keep = room - lenDrive - lenName;
            text = drive;
            text += dir.CStr() + (lenDir - keep);
            text += nameExt;
            elision = lenDrive;
        }
        // The room is at most 62, so the position fits in the low six bits.
        flags = uint8_t(kPackElided | (elision & 0x3F));
    }
    // Differs from the 3.1 platform because its separator conversion did not
    // survive a round trip: the text is kept in DOS form, so bit 6 stays clear.
    buffer[0] = flags;
    std::memcpy(buffer + 1, text.CStr(), size_t(text.Length()) + 1);
}

bool zPath::Unpack(const uint8_t* buffer) {
    uint8_t flags = buffer[0];
    zStr text(reinterpret_cast<const char*>(buffer + 1), uint16_t(kPackedMax - 2));
    if (flags & kPackConverted) {
        // A form with colons for separators: every colon after the drive's.
        for (int32_t i = 2; i < text.Length(); ++i) {
            // Starting at index 2 leaves the drive's own colon alone.
            if (text[i] == ':') text[i] = '\\';
        }
    }
    bool elided = (flags & kPackElided) != 0;
    if (elided) {
        int32_t at = flags & 0x3F;
        // Keeps a position beyond the text from being used for the insertion.
        if (at > text.Length()) at = text.Length();
        text.Insert(zStr("..."), at);
    }
    SetText(text);
    return !elided;
}
