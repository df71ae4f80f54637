// arbolet_rc: compiles the resource script into C++ tables.
//
//   arbolet_rc OUTPUT.cpp INPUT.rc...
//
// Several scripts may be given; they share one set of tables.
// The script is UTF-8; every quoted text is stored as Windows-1252 bytes.
// Supported statements: STRINGTABLE blocks of `id, "text"` lines (ids may be
// numbers or names defined with #define), #define NAME NUMBER, comments, and
//   name DIALOG x, y, cx, cy  [STYLE, EXSTYLE, CAPTION, FONT, MENU, CLASS]  BEGIN controls END
//   name MENU BEGIN POPUP/MENUITEM/SEPARATOR END
//   name BITMAP "file.bmp"    name ICON "file.ico"
// Files are found relative to the folder of the script that names them. A
// file ending in ".pic" is a picture in text (see PicToBmp) and is stored as
// a 24-bit bitmap file or a one-image icon file.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
    enum Kind { kEnd, kWord, kNumber, kString, kPunct } kind = kEnd;
    std::string text;  // word, punctuation, or the Windows-1252 bytes of a string
    long number = 0;
    int line = 0;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: error: %s\n", file.c_str(), line, what.c_str());
    std::exit(1);
}

// A picture in text:
//   # comment
//   size W H
//   color X RRGGBB      one character per colour; "color X clear" for an
//                       icon's transparent pixels
//   pixels              then H rows of W characters, top row first
struct Picture {
    int width = 0, height = 0, line = 0;
    bool hasClear = false;
    std::vector<uint32_t> rgb;  // top row first
    std::vector<uint8_t> clear;
};

bool ParsePicture(const std::string& text, Picture* pic, std::string* error) {
    std::istringstream in(text);
    std::string ln;
    std::map<char, long> colours;  // -1 clear
    bool inPixels = false;
    int row = 0;
    pic->line = 0;
    while (std::getline(in, ln)) {
        ++pic->line;
        if (!ln.empty() && ln.back() == '\r') ln.pop_back();
        if (!inPixels) {
            std::istringstream words(ln);
            std::string w;
            if (!(words >> w) || w[0] == '#') continue;
            if (w == "size") {
                if (!(words >> pic->width >> pic->height) || pic->width < 1 || pic->height < 1 || pic->width > 256 ||
                    pic->height > 256) {
                    *error = "size W H, 1 to 256";
                    return false;
                }
            } else if (w == "color") {
                std::string key, value;
                if (!(words >> key >> value) || key.size() != 1) {
                    *error = "color X RRGGBB";
                    return false;
                }
                if (value == "clear") {
                    colours[key[0]] = -1;
                } else {
                    char* end = nullptr;
                    long v = std::strtol(value.c_str(), &end, 16);
                    if (value.size() != 6 || *end != 0) {
                        *error = "colour must be six hex digits";
                        return false;
                    }
                    colours[key[0]] = v;
                }
            } else if (w == "pixels") {
                if (pic->width == 0) {
                    *error = "size before pixels";
                    return false;
                }
                inPixels = true;
                pic->rgb.assign(size_t(pic->width) * size_t(pic->height), 0);
                pic->clear.assign(pic->rgb.size(), 0);
            } else {
                *error = "unknown word '" + w + "'";
                return false;
            }
            continue;
        }
        if (row >= pic->height) {
            if (ln.find_first_not_of(' ') == std::string::npos) continue;
            *error = "more rows than the size says";
            return false;
        }
        if (int(ln.size()) != pic->width) {
            *error = "row of " + std::to_string(ln.size()) + " pixels, " + std::to_string(pic->width) + " expected";
            return false;
        }
        for (int x = 0; x < pic->width; ++x) {
            auto c = colours.find(ln[size_t(x)]);
            if (c == colours.end()) {
                *error = std::string("no colour for '") + ln[size_t(x)] + "'";
                return false;
            }
            size_t i = size_t(row) * size_t(pic->width) + size_t(x);
            if (c->second < 0) {
                pic->clear[i] = 1;
                pic->hasClear = true;
            } else {
                pic->rgb[i] = uint32_t(c->second);
            }
        }
        ++row;
    }
    if (!inPixels || row != pic->height) {
        *error = "fewer rows than the size says";
        return false;
    }
    return true;
}

void Put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The 40-byte header and the bottom-up 24-bit rows (and for an icon the mask).
std::string PicDib(const Picture& pic, bool withMask) {
    std::string s;
    Put32(s, 40);
    Put32(s, uint32_t(pic.width));
    Put32(s, uint32_t(withMask ? pic.height * 2 : pic.height));
    Put16(s, 1);
    Put16(s, 24);
    for (int i = 0; i < 6; ++i) Put32(s, 0);
    size_t stride = (size_t(pic.width) * 3 + 3) / 4 * 4;
    for (int y = pic.height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < pic.width; ++x) {
            uint32_t c = pic.rgb[size_t(y) * size_t(pic.width) + size_t(x)];
            row += char(c & 0xFF);
            row += char((c >> 8) & 0xFF);
            row += char((c >> 16) & 0xFF);
        }
        row.resize(stride, '\0');
        s += row;
    }
    if (withMask) {
        size_t maskStride = (size_t(pic.width) + 31) / 32 * 4;
        for (int y = pic.height - 1; y >= 0; --y) {
            std::string row(maskStride, '\0');
            for (int x = 0; x < pic.width; ++x)
                if (pic.clear[size_t(y) * size_t(pic.width) + size_t(x)]) row[size_t(x) >> 3] |= char(0x80 >> (x & 7));
            s += row;
        }
    }
    return s;
}

std::string PicToBmp(const Picture& pic) {
    std::string dib = PicDib(pic, false);
    std::string s = "BM";
    Put32(s, uint32_t(14 + dib.size()));
    Put32(s, 0);
    Put32(s, 14 + 40);
    return s + dib;
}

std::string PicToIco(const Picture& pic) {
    std::string dib = PicDib(pic, true);
    std::string s;
    Put16(s, 0);
    Put16(s, 1);
    Put16(s, 1);
    s += char(pic.width & 0xFF);
    s += char(pic.height & 0xFF);
    s += char(0);
    s += char(0);
    Put16(s, 1);
    Put16(s, 24);
    Put32(s, uint32_t(dib.size()));
    Put32(s, 6 + 16);
    return s + dib;
}

// Windows-1252 bytes 0x80..0x9F that are not the same code point in Unicode.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int ToCp1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

class Lexer {
public:
    Lexer(std::string file, std::string text) : mFile(std::move(file)), mText(std::move(text)) {}

    Token Next() {
        SkipSpace();
        Token t;
        t.line = mLine;
        if (mPos >= mText.size()) return t;
        char c = mText[mPos];
        if (c == '"') {
            t.kind = Token::kString;
            t.text = ReadString();
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && mPos + 1 < mText.size() &&
                   std::isdigit(static_cast<unsigned char>(mText[mPos + 1])))) {
            size_t end = mPos;
            t.kind = Token::kNumber;
            t.number = std::strtol(mText.c_str() + mPos, nullptr, 0);
            ++end;
            while (end < mText.size() && std::isalnum(static_cast<unsigned char>(mText[end]))) ++end;
            t.text = mText.substr(mPos, end - mPos);
            mPos = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#') {
            size_t end = mPos + 1;
            while (end < mText.size() && (std::isalnum(static_cast<unsigned char>(mText[end])) || mText[end] == '_'))
                ++end;
            t.kind = Token::kWord;
            t.text = mText.substr(mPos, end - mPos);
            mPos = end;
        } else {
            t.kind = Token::kPunct;
            t.text = std::string(1, c);
            ++mPos;
        }
        return t;
    }

    int Line() const { return mLine; }
    const std::string& File() const { return mFile; }
    // The raw text from the current position to the end of the line (unquoted file names).
    std::string RestOfLine() {
        size_t end = mText.find('\n', mPos);
        if (end == std::string::npos) end = mText.size();
        size_t start = mPos;
        while (start < end && (mText[start] == ' ' || mText[start] == '\t')) ++start;
        std::string r = mText.substr(start, end - start);
        mPos = end;
        while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
        return r;
    }

private:
    void SkipSpace() {
        while (mPos < mText.size()) {
            char c = mText[mPos];
            if (c == '\n') {
                ++mLine;
                ++mPos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++mPos;
            } else if (mText.compare(mPos, 2, "//") == 0) {
                while (mPos < mText.size() && mText[mPos] != '\n') ++mPos;
            } else if (mText.compare(mPos, 2, "/*") == 0) {
                size_t end = mText.find("*/", mPos + 2);
                if (end == std::string::npos) Fail(mFile, mLine, "unclosed comment");
                for (size_t i = mPos; i < end; ++i)
                    if (mText[i] == '\n') ++mLine;
                mPos = end + 2;
            } else {
                break;
            }
        }
    }

    // Reads a quoted text; "" and \" stand for a quote, \n \t \r \\ \xHH for their bytes.
    std::string ReadString() {
        std::string out;
        ++mPos;
        for (;;) {
            if (mPos >= mText.size() || mText[mPos] == '\n') Fail(mFile, mLine, "unclosed string");
            unsigned char c = static_cast<unsigned char>(mText[mPos]);
            if (c == '"') {
                if (mPos + 1 < mText.size() && mText[mPos + 1] == '"') {
                    out += '"';
                    mPos += 2;
                    continue;
                }
                ++mPos;
                return out;
            }
            if (c == '\\') {
                if (mPos + 1 >= mText.size()) Fail(mFile, mLine, "bad escape");
                char e = mText[mPos + 1];
                mPos += 2;
                switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'x': {
                    size_t used = 0;
                    int value = std::stoi(mText.substr(mPos, 2), &used, 16);
                    mPos += used;
                    out += char(value);
                    break;
                }
                default: Fail(mFile, mLine, std::string("unknown escape \\") + e);
                }
                continue;
            }
            // One UTF-8 sequence.
            uint32_t cp = c;
            int extra = 0;
            if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
            else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
            else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
            else if (c >= 0x80) Fail(mFile, mLine, "invalid UTF-8");
            ++mPos;
            for (int i = 0; i < extra; ++i, ++mPos) {
                if (mPos >= mText.size() || (static_cast<unsigned char>(mText[mPos]) & 0xC0) != 0x80)
                    Fail(mFile, mLine, "invalid UTF-8");
                cp = (cp << 6) | (static_cast<unsigned char>(mText[mPos]) & 0x3F);
            }
            int b = ToCp1252(cp);
            if (b < 0) Fail(mFile, mLine, "character not in Windows-1252");
            out += char(b);
        }
    }

    std::string mFile;
    std::string mText;
    size_t mPos = 0;
    int mLine = 1;
};

std::string Upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// C++ literal for arbitrary bytes.
std::string Literal(const std::string& bytes) {
    std::string out = "\"";
    bool lastHex = false;
    for (unsigned char c : bytes) {
        bool plain = c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?';
        if (plain && lastHex && std::isxdigit(c)) out += "\"\"";
        if (plain) {
            out += char(c);
            lastHex = false;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
            lastHex = true;
        }
    }
    return out + "\"";
}

struct DialogItem {
    std::string className, text;
    long id = 0;
    uint32_t style = 0, exStyle = 0;
    long x = 0, y = 0, cx = 0, cy = 0;
};
struct Dialog {
    std::string name;
    long id = 0;
    uint32_t style = 0, exStyle = 0;
    long x = 0, y = 0, cx = 0, cy = 0;
    std::string caption, menu, className, face;
    long pointSize = 0;
    std::vector<DialogItem> items;
};
struct MenuItem {
    uint16_t flags = 0;
    long id = 0;
    std::string text;
};
struct Menu {
    std::string name;
    long id = 0;
    std::vector<MenuItem> items;
};
struct FileRes {
    std::string name;
    long id = 0;
    std::string bytes;
};

// The style names a script may use.
const std::map<std::string, uint32_t>& StyleNames() {
    static const std::map<std::string, uint32_t> names = {
        {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000}, {"WS_CHILDWINDOW", 0x40000000},
        {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
        {"WS_EX_ACCEPTFILES", 0x10}, {"WS_EX_TRANSPARENT", 0x20},
        {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100},
        {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
        {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7}, {"BS_USERBUTTON", 8},
        {"BS_AUTORADIOBUTTON", 9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20},
        {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_UPPERCASE", 8},
        {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
        {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
        {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_ICON", 3}, {"SS_BLACKRECT", 4}, {"SS_GRAYRECT", 5},
        {"SS_WHITERECT", 6}, {"SS_BLACKFRAME", 7}, {"SS_GRAYFRAME", 8}, {"SS_WHITEFRAME", 9}, {"SS_SIMPLE", 0xB},
        {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_NOPREFIX", 0x80},
        {"LBS_NOTIFY", 1}, {"LBS_SORT", 2}, {"LBS_NOREDRAW", 4}, {"LBS_MULTIPLESEL", 8},
        {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
        {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
        {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
        {"LBS_STANDARD", 0x00A00003},
        {"CBS_SIMPLE", 1}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_OWNERDRAWFIXED", 0x10},
        {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80}, {"CBS_SORT", 0x100},
        {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
        {"SBS_HORZ", 0}, {"SBS_VERT", 1}};
    return names;
}

constexpr uint32_t kChildVisible = 0x50000000;  // WS_CHILD | WS_VISIBLE

std::string Dir(const std::string& file) {
    size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

struct Compiler {
    Lexer lex{"", ""};
    Token tok;
    std::map<std::string, long> defines;
    std::map<long, std::string> strings;
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<FileRes> bitmaps, icons;

    void Compile(Lexer l) {
        lex = std::move(l);
        tok = lex.Next();
        Run();
    }

    void Advance() { tok = lex.Next(); }
    [[noreturn]] void Error(const std::string& what) { Fail(lex.File(), tok.line, what); }

    bool IsWord(const char* w) const { return tok.kind == Token::kWord && Upper(tok.text) == w; }
    bool IsPunct(char c) const { return tok.kind == Token::kPunct && tok.text[0] == c; }
    void Comma() {
        if (IsPunct(',')) Advance();
    }

    long Number() {
        long v = 0;
        bool neg = false;
        if (IsPunct('-')) {
            neg = true;
            Advance();
        }
        if (tok.kind == Token::kNumber) v = tok.number;
        else if (tok.kind == Token::kWord && defines.count(tok.text)) v = defines[tok.text];
        else Error("number expected, found '" + tok.text + "'");
        Advance();
        // Simple sums of numbers and names (x + 10).
        while (IsPunct('+') || IsPunct('-')) {
            bool minus = IsPunct('-');
            Advance();
            long w = Number();
            v = minus ? v - w : v + w;
        }
        return neg ? -v : v;
    }

    // Style: terms joined by "|"; "NOT term" clears bits of the base.
    uint32_t Style(uint32_t base) {
        uint32_t set = 0, clear = 0;
        for (;;) {
            bool notTerm = false;
            if (IsWord("NOT")) {
                notTerm = true;
                Advance();
            }
            uint32_t v;
            if (tok.kind == Token::kWord && StyleNames().count(Upper(tok.text)) && !defines.count(tok.text)) {
                v = StyleNames().at(Upper(tok.text));
                Advance();
            } else if (IsPunct('(')) {
                Advance();
                v = Style(0);
                if (!IsPunct(')')) Error("')' expected");
                Advance();
            } else {
                v = uint32_t(Number());
            }
            if (notTerm) clear |= v;
            else set |= v;
            if (!IsPunct('|')) break;
            Advance();
        }
        return (base & ~clear) | set;
    }

    std::string Text() {
        if (tok.kind != Token::kString) Error("text expected");
        std::string t = tok.text;
        Advance();
        return t;
    }

    void Begin() {
        if (IsWord("BEGIN") || IsPunct('{')) Advance();
        else Error("BEGIN expected");
    }
    bool AtEnd() const { return IsWord("END") || IsPunct('}'); }

    void StringTable() {
        Advance();
        SkipMemoryOptions();
        Begin();
        while (!AtEnd()) {
            if (tok.kind == Token::kEnd) Error("END expected");
            int line = tok.line;
            long id = Number();
            if (IsPunct(',')) Advance();
            if (tok.kind != Token::kString) Error("string expected");
            std::string text = tok.text;
            Advance();
            if (id < 0 || id > 65535) Fail(lex.File(), line, "string id out of range");
            if (strings.count(id)) Fail(lex.File(), line, "string id " + std::to_string(id) + " defined twice");
            strings[id] = text;
        }
        Advance();
    }

    void SkipMemoryOptions() {
        static const char* opts[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL"};
        for (;;) {
            bool any = false;
            for (const char* o : opts)
                if (IsWord(o)) any = true;
            if (!any) return;
            Advance();
        }
    }

    // A resource's name: a number (or a #define'd name) or a name compared without case.
    void Name(const Token& t, std::string* name, long* id) {
        if (t.kind == Token::kNumber) {
            *id = t.number;
        } else if (t.kind == Token::kWord && defines.count(t.text)) {
            *id = defines[t.text];
        } else {
            *name = Upper(t.text);
        }
        if (name->empty() && (*id < 0 || *id > 65535)) Fail(lex.File(), t.line, "resource id out of range");
    }

    template <class T>
    void CheckUnique(const std::vector<T>& list, const T& r, const char* type, int line) {
        for (const T& o : list)
            if (o.name == r.name && (r.name.empty() ? o.id == r.id : true))
                Fail(lex.File(), line, std::string(type) + " " + (r.name.empty() ? std::to_string(r.id) : r.name) +
                                           " defined twice");
    }

    void DialogStatement(const Token& nameTok) {
        Dialog d;
        Name(nameTok, &d.name, &d.id);
        Advance();
        SkipMemoryOptions();
        d.x = Number();
        Comma();
        d.y = Number();
        Comma();
        d.cx = Number();
        Comma();
        d.cy = Number();
        bool haveStyle = false;
        d.style = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
        for (;;) {
            if (IsWord("STYLE")) {
                Advance();
                d.style = Style(0);
                haveStyle = true;
            } else if (IsWord("EXSTYLE")) {
                Advance();
                d.exStyle = Style(0);
            } else if (IsWord("CAPTION")) {
                Advance();
                d.caption = Text();
                if (!haveStyle) d.style |= 0x00C00000;
            } else if (IsWord("FONT")) {
                Advance();
                d.pointSize = Number();
                Comma();
                d.face = Text();
                d.style |= 0x40;
            } else if (IsWord("MENU")) {
                Advance();
                if (tok.kind == Token::kString) d.menu = Upper(Text());
                else if (tok.kind == Token::kNumber || defines.count(tok.text)) d.menu = "#" + std::to_string(Number());
                else {
                    d.menu = Upper(tok.text);
                    Advance();
                }
            } else if (IsWord("CLASS")) {
                Advance();
                d.className = Text();
            } else {
                break;
            }
        }
        if (d.pointSize) d.style |= 0x40;
        Begin();
        while (!AtEnd()) {
            if (tok.kind == Token::kEnd) Error("END expected");
            d.items.push_back(Control());
        }
        Advance();
        CheckUnique(dialogs, d, "dialog", nameTok.line);
        dialogs.push_back(d);
    }

    DialogItem Control() {
        struct Kind {
            const char* word;
            const char* cls;
            uint32_t style;
            bool text;
        };
        static const Kind kinds[] = {
            {"LTEXT", "STATIC", 0x00020000, true},          {"RTEXT", "STATIC", 0x00020002, true},
            {"CTEXT", "STATIC", 0x00020001, true},          {"PUSHBUTTON", "BUTTON", 0x00010000, true},
            {"DEFPUSHBUTTON", "BUTTON", 0x00010001, true},  {"CHECKBOX", "BUTTON", 0x00010002, true},
            {"AUTOCHECKBOX", "BUTTON", 0x00010003, true},   {"RADIOBUTTON", "BUTTON", 0x00000004, true},
            {"AUTORADIOBUTTON", "BUTTON", 0x00000009, true}, {"STATE3", "BUTTON", 0x00010005, true},
            {"AUTO3STATE", "BUTTON", 0x00010006, true},     {"GROUPBOX", "BUTTON", 0x00000007, true},
            {"EDITTEXT", "EDIT", 0x00810000, false},        {"LISTBOX", "LISTBOX", 0x00800001, false},
            {"COMBOBOX", "COMBOBOX", 0x00010001, false},    {"SCROLLBAR", "SCROLLBAR", 0x00000000, false},
            {"ICON", "STATIC", 0x00000003, true}};
        DialogItem it;
        if (IsWord("CONTROL")) {
            Advance();
            it.text = tok.kind == Token::kString ? Text() : std::to_string(Number());
            Comma();
            it.id = Number();
            Comma();
            if (tok.kind == Token::kString) it.className = Text();
            else {
                it.className = Upper(tok.text);
                Advance();
            }
            Comma();
            it.style = Style(kChildVisible);
            Comma();
            it.x = Number();
            Comma();
            it.y = Number();
            Comma();
            it.cx = Number();
            Comma();
            it.cy = Number();
            if (IsPunct(',')) {
                Advance();
                it.exStyle = Style(0);
            }
            return it;
        }
        for (const Kind& k : kinds) {
            if (!IsWord(k.word)) continue;
            bool icon = std::string(k.word) == "ICON";
            Advance();
            it.className = k.cls;
            if (k.text) {
                if (tok.kind == Token::kString) it.text = Text();
                else if (icon && tok.kind == Token::kWord && !defines.count(tok.text)) {
                    it.text = tok.text;
                    Advance();
                } else it.text = std::to_string(Number());
                Comma();
            }
            it.id = Number();
            Comma();
            it.x = Number();
            Comma();
            it.y = Number();
            if (icon && !IsPunct(',')) {
                it.style = kChildVisible | k.style;
                return it;
            }
            Comma();
            it.cx = Number();
            Comma();
            it.cy = Number();
            it.style = kChildVisible | k.style;
            if (IsPunct(',')) {
                Advance();
                it.style = Style(it.style);
                if (IsPunct(',')) {
                    Advance();
                    it.exStyle = Style(0);
                }
            }
            return it;
        }
        Error("control expected, found '" + tok.text + "'");
    }

    void MenuStatement(const Token& nameTok) {
        Menu m;
        Name(nameTok, &m.name, &m.id);
        Advance();
        SkipMemoryOptions();
        MenuLevel(m.items);
        if (m.items.empty()) Fail(lex.File(), nameTok.line, "empty menu");
        CheckUnique(menus, m, "menu", nameTok.line);
        menus.push_back(m);
    }

    uint16_t MenuOptions() {
        uint16_t f = 0;
        for (;;) {
            if (IsPunct(',')) Advance();
            if (IsWord("GRAYED")) f |= 0x0001;
            else if (IsWord("INACTIVE")) f |= 0x0002;
            else if (IsWord("CHECKED")) f |= 0x0008;
            else if (IsWord("MENUBARBREAK")) f |= 0x0020;
            else if (IsWord("MENUBREAK")) f |= 0x0040;
            else if (IsWord("HELP")) f |= 0x4000;
            else return f;
            Advance();
        }
    }

    void MenuLevel(std::vector<MenuItem>& out) {
        Begin();
        size_t last = size_t(-1);
        while (!AtEnd()) {
            if (tok.kind == Token::kEnd) Error("END expected");
            MenuItem it;
            if (IsWord("MENUITEM")) {
                Advance();
                if (IsWord("SEPARATOR")) {
                    Advance();
                    it.flags = 0x0800;
                } else {
                    it.text = Text();
                    Comma();
                    it.id = Number();
                    it.flags = MenuOptions();
                }
                last = out.size();
                out.push_back(it);
            } else if (IsWord("POPUP")) {
                Advance();
                it.text = Text();
                it.flags = uint16_t(0x0010 | MenuOptions());
                last = out.size();
                out.push_back(it);
                std::vector<MenuItem> sub;
                MenuLevel(sub);
                if (sub.empty()) Error("empty popup");
                out.insert(out.end(), sub.begin(), sub.end());
            } else {
                Error("MENUITEM or POPUP expected, found '" + tok.text + "'");
            }
        }
        Advance();
        if (last != size_t(-1)) out[last].flags |= 0x0080;
    }

    void FileStatement(const Token& nameTok, std::vector<FileRes>& list, const char* type) {
        FileRes r;
        Name(nameTok, &r.name, &r.id);
        int line = tok.line;
        std::string file;
        // The file name may be quoted or bare to the end of the line.
        {
            Lexer probe = lex;
            Token t = probe.Next();
            while (t.kind == Token::kWord && (Upper(t.text) == "DISCARDABLE" || Upper(t.text) == "MOVEABLE" ||
                                              Upper(t.text) == "PURE" || Upper(t.text) == "LOADONCALL" ||
                                              Upper(t.text) == "PRELOAD" || Upper(t.text) == "FIXED")) {
                lex = probe;
                t = probe.Next();
            }
            if (t.kind == Token::kString) {
                lex = probe;
                file = t.text;
            } else {
                file = lex.RestOfLine();
            }
        }
        Advance();
        if (file.empty()) Fail(lex.File(), line, std::string(type) + " needs a file");
        std::string path = file[0] == '/' ? file : Dir(lex.File()) + "/" + file;
        std::ifstream in(path, std::ios::binary);
        if (!in) Fail(lex.File(), line, "cannot read " + path);
        std::stringstream data;
        data << in.rdbuf();
        r.bytes = data.str();
        if (path.size() > 4 && Upper(path.substr(path.size() - 4)) == ".PIC") {
            std::string error;
            Picture pic;
            if (!ParsePicture(r.bytes, &pic, &error)) Fail(path, pic.line, error);
            bool icon = std::string(type) == "icon";
            if (!icon && pic.hasClear) Fail(path, 0, "a bitmap has no clear pixels");
            r.bytes = icon ? PicToIco(pic) : PicToBmp(pic);
        }
        CheckUnique(list, r, type, line);
        list.push_back(r);
    }

    void SkipBlock() {
        while (!(IsWord("BEGIN") || IsPunct('{'))) {
            if (tok.kind == Token::kEnd) Error("BEGIN expected");
            Advance();
        }
        int depth = 0;
        do {
            if (tok.kind == Token::kEnd) Error("END expected");
            if (IsWord("BEGIN") || IsPunct('{')) ++depth;
            if (IsWord("END") || IsPunct('}')) --depth;
            Advance();
        } while (depth > 0);
    }

    void Run() {
        while (tok.kind != Token::kEnd) {
            if (tok.kind == Token::kWord && tok.text == "#define") {
                Advance();
                if (tok.kind != Token::kWord) Error("name expected after #define");
                std::string name = tok.text;
                Advance();
                defines[name] = Number();
            } else if (tok.kind == Token::kWord && tok.text == "#include") {
                Error("#include is not supported; give each script to arbolet_rc");
            } else if (IsWord("STRINGTABLE")) {
                StringTable();
            } else if (tok.kind == Token::kWord || tok.kind == Token::kNumber || tok.kind == Token::kString) {
                Token nameTok = tok;
                Advance();
                if (IsWord("DIALOG")) DialogStatement(nameTok);
                else if (IsWord("MENU")) MenuStatement(nameTok);
                else if (IsWord("BITMAP")) FileStatement(nameTok, bitmaps, "bitmap");
                else if (IsWord("ICON")) FileStatement(nameTok, icons, "icon");
                else if (IsWord("ACCELERATORS")) SkipBlock();
                else Fail(lex.File(), nameTok.line, "unknown statement '" + nameTok.text + " " + tok.text + "'");
            } else {
                Error("unknown statement '" + tok.text + "'");
            }
        }
    }

    static std::string NameLiteral(const std::string& name) { return name.empty() ? "nullptr" : Literal(name); }

    std::string Output() const {
        std::ostringstream out;
        out << "// Generated by arbolet_rc from the resource script. Do not edit.\n"
            << "#include \"platform/resdata.h\"\n\nnamespace res {\n\n"
            << "const StringEntry kStrings[] = {\n";
        for (const auto& [id, text] : strings)
            out << "    {" << id << ", " << text.size() << ", " << Literal(text) << "},\n";
        if (strings.empty()) out << "    {0, 0, \"\"},\n";
        out << "};\nconst size_t kStringCount = " << strings.size() << ";\n\n";

        for (size_t i = 0; i < dialogs.size(); ++i) {
            out << "static const DialogItem kDialogItems" << i << "[] = {\n";
            for (const DialogItem& it : dialogs[i].items)
                out << "    {" << Literal(it.className) << ", " << Literal(it.text) << ", " << int16_t(it.id) << ", 0x"
                    << std::hex << it.style << "u, 0x" << it.exStyle << "u" << std::dec << ", " << it.x << ", " << it.y
                    << ", " << it.cx << ", " << it.cy << "},\n";
            if (dialogs[i].items.empty()) out << "    {\"\", \"\", 0, 0, 0, 0, 0, 0, 0},\n";
            out << "};\n";
        }
        out << "const DialogEntry kDialogs[] = {\n";
        for (size_t i = 0; i < dialogs.size(); ++i) {
            const Dialog& d = dialogs[i];
            out << "    {" << NameLiteral(d.name) << ", " << d.id << ", 0x" << std::hex << d.style << "u, 0x" << d.exStyle
                << "u" << std::dec << ", " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", "
                << Literal(d.caption) << ", " << Literal(d.menu) << ", " << Literal(d.className) << ", " << d.pointSize
                << ", " << Literal(d.face) << ", kDialogItems" << i << ", " << d.items.size() << "},\n";
        }
        if (dialogs.empty()) out << "    {nullptr, 0, 0, 0, 0, 0, 0, 0, \"\", \"\", \"\", 0, \"\", nullptr, 0},\n";
        out << "};\nconst size_t kDialogCount = " << dialogs.size() << ";\n\n";

        for (size_t i = 0; i < menus.size(); ++i) {
            out << "static const MenuItem kMenuItems" << i << "[] = {\n";
            for (const MenuItem& it : menus[i].items)
                out << "    {0x" << std::hex << it.flags << std::dec << ", " << uint16_t(it.id) << ", " << Literal(it.text)
                    << "},\n";
            out << "};\n";
        }
        out << "const MenuEntry kMenus[] = {\n";
        for (size_t i = 0; i < menus.size(); ++i)
            out << "    {" << NameLiteral(menus[i].name) << ", " << menus[i].id << ", kMenuItems" << i << ", "
                << menus[i].items.size() << "},\n";
        if (menus.empty()) out << "    {nullptr, 0, nullptr, 0},\n";
        out << "};\nconst size_t kMenuCount = " << menus.size() << ";\n\n";

        auto files = [&](const std::vector<FileRes>& list, const char* table, const char* count, const char* prefix) {
            for (size_t i = 0; i < list.size(); ++i) {
                out << "static const unsigned char " << prefix << i << "[] = {";
                for (size_t j = 0; j < list[i].bytes.size(); ++j) {
                    if (j % 16 == 0) out << "\n   ";
                    out << " " << unsigned(static_cast<unsigned char>(list[i].bytes[j])) << ",";
                }
                if (list[i].bytes.empty()) out << "0";
                out << "\n};\n";
            }
            out << "const FileEntry " << table << "[] = {\n";
            for (size_t i = 0; i < list.size(); ++i)
                out << "    {" << NameLiteral(list[i].name) << ", " << list[i].id << ", " << prefix << i << ", "
                    << list[i].bytes.size() << "},\n";
            if (list.empty()) out << "    {nullptr, 0, nullptr, 0},\n";
            out << "};\nconst size_t " << count << " = " << list.size() << ";\n\n";
        };
        files(bitmaps, "kBitmaps", "kBitmapCount", "kBitmapData");
        files(icons, "kIcons", "kIconCount", "kIconData");
        out << "}  // namespace res\n";
        return out.str();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: arbolet_rc OUTPUT.cpp INPUT.rc...\n");
        return 2;
    }
    Compiler c;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "arbolet_rc: cannot read %s\n", argv[i]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        c.Compile(Lexer(argv[i], text.str()));
    }
    std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << c.Output();
        if (!out) {
            std::fprintf(stderr, "arbolet_rc: cannot write %s\n", argv[1]);
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "arbolet_rc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
