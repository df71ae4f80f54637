// arbolet_rc: compiles the resource script into C++ tables.
//
//   arbolet_rc OUTPUT.cpp INPUT.rc...
//
// Several scripts may be given; they share one set of tables.
// The script is UTF-8; every quoted text is stored as Windows-1252 bytes.
// Supported statements: STRINGTABLE blocks of `id, "text"` lines (ids may be
// numbers or names defined with #define), #define NAME NUMBER, and comments.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

struct Compiler {
    Lexer lex{"", ""};
    Token tok;
    std::map<std::string, long> defines;
    std::map<long, std::string> strings;

    void Compile(Lexer l) {
        lex = std::move(l);
        tok = lex.Next();
        Run();
    }

    void Advance() { tok = lex.Next(); }
    [[noreturn]] void Error(const std::string& what) { Fail(lex.File(), tok.line, what); }

    bool IsWord(const char* w) const { return tok.kind == Token::kWord && Upper(tok.text) == w; }
    bool IsPunct(char c) const { return tok.kind == Token::kPunct && tok.text[0] == c; }

    long Number() {
        long v = 0;
        if (tok.kind == Token::kNumber) v = tok.number;
        else if (tok.kind == Token::kWord && defines.count(tok.text)) v = defines[tok.text];
        else Error("number expected, found '" + tok.text + "'");
        Advance();
        return v;
    }

    void Begin() {
        if (IsWord("BEGIN") || IsPunct('{')) Advance();
        else Error("BEGIN expected");
    }
    bool AtEnd() const { return IsWord("END") || IsPunct('}'); }

    void StringTable() {
        Advance();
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

    void Run() {
        while (tok.kind != Token::kEnd) {
            if (tok.kind == Token::kWord && tok.text == "#define") {
                Advance();
                if (tok.kind != Token::kWord) Error("name expected after #define");
                std::string name = tok.text;
                Advance();
                defines[name] = Number();
            } else if (IsWord("STRINGTABLE")) {
                StringTable();
            } else {
                Error("unknown statement '" + tok.text + "'");
            }
        }
    }

    std::string Output() const {
        std::ostringstream out;
        out << "// Generated by arbolet_rc from the resource script. Do not edit.\n"
            << "#include \"platform/resdata.h\"\n\nnamespace res {\n\n"
            << "const StringEntry kStrings[] = {\n";
        for (const auto& [id, text] : strings)
            out << "    {" << id << ", " << text.size() << ", " << Literal(text) << "},\n";
        if (strings.empty()) out << "    {0, 0, \"\"},\n";
        out << "};\nconst size_t kStringCount = " << strings.size() << ";\n\n}  // namespace res\n";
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
