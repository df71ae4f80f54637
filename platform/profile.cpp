/*
 * Reads and writes settings in INI text files, holding no state between calls: each call loads the
 * whole file into lines. Reads find the section, then the key within its range of lines, and copy
 * the value or a list of names into the caller's buffer. Writes change the lines in memory and put
 * the whole file back, so comments, blank lines and line ends elsewhere survive. The functions
 * without a file name do the same on win.ini.
 */
#include "platform/profile.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace {

struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n" or "" (last line)
};

std::string ProfilePath(const char* fileName) {
    std::string name = fileName ? fileName : "";
    // A bare name such as "app.ini" becomes "C:\WINDOWS\app.ini"; a backslash or colon anywhere
    // marks a path, which is used unchanged.
    if (name.find_first_of("\\:") == std::string::npos) return "C:\\WINDOWS\\" + name;
    return name;
}

// Splits the file so that joining each text and end gives back the same bytes: "a\r\nb" becomes
// "a" with "\r\n" and "b" with an empty end. Binary mode keeps the carriage returns visible. A
// missing file gives false and no lines.
bool ReadLines(const std::string& path, std::vector<Line>& lines) {
    lines.clear();
    FILE* f = dos::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    std::fclose(f);
    size_t i = 0;
    while (i < all.size()) {
        size_t j = all.find('\n', i);
        Line l;
        if (j == std::string::npos) {
            l.text = all.substr(i);
            i = all.size();
        } else {
            l.text = all.substr(i, j - i);
            l.end = "\n";
            i = j + 1;
        }
        if (!l.text.empty() && l.text.back() == '\r') {
            l.text.pop_back();
            l.end = "\r" + l.end;
        }
        lines.push_back(l);
    }
    return true;
}

std::string Trim(const std::string& t) {
    size_t b = t.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = t.find_last_not_of(" \t");
    return t.substr(b, e - b + 1);
}

// Compares without regard to case for A to Z only; other bytes must match exactly, independent of
// the locale.
bool SameName(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The section name of a "[name]" line.
bool SectionOf(const std::string& text, std::string& name) {
    std::string t = Trim(text);
    if (t.empty() || t[0] != '[') return false;
    // Text after the bracket is ignored, and a missing bracket is tolerated: "[ Fonts ] x" and
    // "[Fonts" both give "Fonts".
    size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key of a "key=value" line.
bool KeyOf(const std::string& text, std::string& key, std::string& value) {
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';') return false;
    // The first equals sign divides the line, so "a = b=c" gives key "a" and value "b=c". Lines
    // without one are no keys.
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// First line of the section's body and the line after it; false when missing.
bool FindSection(const std::vector<Line>& lines, const char* section, size_t& begin, size_t& end) {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!SectionOf(lines[i].text, name) || !SameName(name, section)) continue;
        // The range is half open and begin - 1 is the header line, which deleting a section relies
        // on. Only the first of several sections with the same name is found.
        begin = i + 1;
        end = begin;
        while (end < lines.size() && !SectionOf(lines[end].text, name)) ++end;
        return true;
    }
    return false;
}

bool Lookup(const char* section, const char* key, const char* fileName, std::string& value) {
    std::vector<Line> lines;
    size_t b, e;
    if (!ReadLines(ProfilePath(fileName), lines) || !FindSection(lines, section, b, e)) return false;
    std::string k, v;
    for (size_t i = b; i < e; ++i) {
        if (KeyOf(lines[i].text, k, v) && SameName(k, key)) {
            // One matching pair of quotes is removed after trimming, so blanks inside the quotes
            // survive. A lone quote is too short to be a pair and stays.
            if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
            value = v;
            return true;
        }
    }
    return false;
}

int16_t CopyOut(const std::string& text, char* buf, int16_t size) {
    // Needs a size of at least 1, which the caller checks. "hello" with size 4 gives "hel" and
    // returns 3, the count without the NUL.
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return int16_t(n);
}

// A list of names, each ended by a NUL, and a second NUL; cut short to fit.
int16_t CopyList(const std::vector<std::string>& names, char* buf, int16_t size) {
    std::string all;
    for (const auto& n : names) all += n + '\0';
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    // The names "a" and "bc" take 5 bytes with their NULs, plus 1 for the final NUL. Size 6
    // therefore returns 5, while size 5 keeps 3 bytes, adds two NULs and returns 3.
    if (all.size() + 1 > size_t(size)) {
        // Behaves like the 3.1 platform: a list cut short returns size - 2.
        std::memcpy(buf, all.data(), size_t(size - 2));
        buf[size - 2] = '\0';
        buf[size - 1] = '\0';
        return int16_t(size - 2);
    }
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = '\0';
    return int16_t(all.size());
}

// New lines follow the first line end found in the file, so its style stays uniform.
std::string LineEnd(const std::vector<Line>& lines) {
    for (const auto& l : lines) {
        if (!l.end.empty()) return l.end;
    }
    return "\r\n";
}

}  // namespace

int16_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, int16_t size,
                                const char* fileName) {
    if (buf == nullptr || size <= 0) return 0;
    // A null section lists the section names, and a null key the keys of one section. A missing
    // file or section gives an empty list; def is not used here.
    if (section == nullptr || key == nullptr) {
        std::vector<Line> lines;
        std::vector<std::string> names;
        ReadLines(ProfilePath(fileName), lines);
        std::string name, k, v;
        size_t b = 0, e = 0;
        if (section == nullptr) {
            for (const auto& l : lines) {
                if (SectionOf(l.text, name)) names.push_back(name);
            }
        } else if (FindSection(lines, section, b, e)) {
            for (size_t i = b; i < e; ++i) {
                if (KeyOf(lines[i].text, k, v)) names.push_back(k);
            }
        }
        return CopyList(names, buf, size);
    }
    std::string value;
    // The default is trimmed like a stored value, but its quotes are kept.
    if (!Lookup(section, key, fileName, value)) value = Trim(def ? def : "");
    return CopyOut(value, buf, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    if (section == nullptr) return FALSE;
    std::string path = ProfilePath(fileName);
    std::vector<Line> lines;
    // The result is ignored because a missing file simply starts out empty and is created below.
    ReadLines(path, lines);
    std::string end = LineEnd(lines);
    size_t b = 0, e = 0;
    bool haveSection = FindSection(lines, section, b, e);
    if (key == nullptr) {
        if (!haveSection) return TRUE;
        // Removes the header together with the body, up to the next section.
        lines.erase(lines.begin() + long(b - 1), lines.begin() + long(e));
    } else {
        std::string k, v;
        // Holds the line of the key when it is found, otherwise the end of the section as the
        // place to insert.
        size_t at = e;
        bool haveKey = false;
        if (haveSection) {
            for (size_t i = b; i < e; ++i) {
                if (KeyOf(lines[i].text, k, v) && SameName(k, key)) {
                    at = i;
                    haveKey = true;
                    break;
                }
            }
        }
        if (value == nullptr) {
            if (!haveKey) return TRUE;
            lines.erase(lines.begin() + long(at));
        } else if (haveKey) {
            // Only the text changes: the line end stays, while the key takes the caller's spelling
            // and any blanks around the equals sign go.
            lines[at].text = std::string(key) + "=" + value;
        } else {
            // Without this, a line added after an unended last line would run into it.
            if (!lines.empty() && lines.back().end.empty()) lines.back().end = end;
            if (haveSection) {
                // After the section's last non-blank line.
                while (at > b && Trim(lines[at - 1].text).empty()) --at;
                lines.insert(lines.begin() + long(at), Line{std::string(key) + "=" + value, end});
            } else {
                if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{"", end});
                lines.push_back(Line{"[" + std::string(section) + "]", end});
                lines.push_back(Line{std::string(key) + "=" + value, end});
            }
        }
    }
    FILE* f = dos::fopen(path.c_str(), "wb");
    if (f == nullptr) return FALSE;
    bool ok = true;
    for (const auto& l : lines) {
        std::string t = l.text + l.end;
        if (std::fwrite(t.data(), 1, t.size(), f) != t.size()) ok = false;
    }
    // Closing flushes buffered data, so a write error may first show up here.
    if (std::fclose(f) != 0) ok = false;
    return ok ? TRUE : FALSE;
}

UINT GetPrivateProfileInt(const char* section, const char* key, int16_t def, const char* fileName) {
    std::string value;
    if (section == nullptr || key == nullptr || !Lookup(section, key, fileName, value)) return UINT(def);
    if (!value.empty() && value[0] == '-') return 0;
    uint32_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        // The value wraps at 16 bits: "70000" gives 4464. Digits end at the first other character,
        // so "12ab" gives 12 and an empty value 0.
        n = (n * 10 + uint32_t(c - '0')) & 0xFFFF;
    }
    return UINT(n);
}

int16_t GetProfileString(const char* section, const char* key, const char* def, char* buf, int16_t size) {
    return GetPrivateProfileString(section, key, def, buf, size, "win.ini");
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
    return WritePrivateProfileString(section, key, value, "win.ini");
}

UINT GetProfileInt(const char* section, const char* key, int16_t def) {
    return GetPrivateProfileInt(section, key, def, "win.ini");
}
