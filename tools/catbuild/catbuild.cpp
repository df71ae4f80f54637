/*
 * Builds a catalogue CD and a hard disk, as two host directories, from a text description. The
 * text is parsed into cards, the old output is cleared, DOS drive letters are pointed at the two
 * directories, and the rest is written through the storage classes. The data files come first,
 * their records referring to one another by object index; the alias files follow, since they
 * record the finished data files' stamps, then the product folders with their archives and the ini
 * file. Framework errors are turned into exceptions, and the caller gets the text of a caught
 * exception, or an empty string on success.
 */
#include "tools/catbuild/catbuild.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "platform/dos.h"
#include "platform/profile.h"
#include "platform/testing_files.h"
#include "storage/archive.h"
#include "storage/checksum.h"
#include "storage/file.h"
#include "storage/osfwin.h"
#include "store/qvobjekt.h"

namespace fs = std::filesystem;

namespace catbuild {
namespace {

// ---- the description ----

struct PriceSpec {
    int16_t type = 0;
    std::string shortText;
    std::string price;
};

struct FileSpecText {
    std::string path;  // DOS parts separated by backslashes
    std::string text;
    bool raw = false;  // bytes as they are, not a text given with \n line ends
};

// One card as the description gives it. The defaults for picture and icon let a card leave both
// out.
struct CardSpec {
    // Kept because some errors, such as an unknown child, show only after the whole text is
    // parsed.
    int line = 0;
    std::string kind;  // top, category, product
    std::string id;
    std::string title;
    std::string text;
    std::string pictureStyle = "gradient";
    std::string pictureColour1 = "2050a0";
    std::string pictureColour2 = "a0d0ff";
    int pictureWidth = 96;
    int pictureHeight = 96;
    std::string iconShape = "circle";
    std::string iconColour = "3060c0";
    // Ids, turned into indexes in Build; they may name cards that come later in the description.
    std::vector<std::string> children;
    std::string publisher;
    std::string folder;
    std::string summary;
    std::vector<PriceSpec> prices;
    std::string license;
    std::string pitch;
    // The text of DEMO.TXT in the demo archive; when it is empty no such archive is written.
    std::string demo;
    // The file name of the trial program, which is also written as Exe= in trial.txt.
    std::string trial;
    std::vector<FileSpecText> files;
    bool archive = true;
};

struct Catalogue {
    char cdDrive = 'D';
    std::string install = "C:\\ARBOLETA";
    std::string help = "Arbolet catalogue help.";
    std::string splash = "Welcome to the Arbolet catalogue.";
    std::vector<CardSpec> cards;
};

[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Bytes that stand for a program's data: the same for the same name, and
// never the same 1 KB block twice, so a misplaced block shows.
std::string Filler(const std::string& name, size_t size) {
    // The name is hashed into the starting state (FNV-1a). The size plays no part, so a shorter
    // file is the beginning of a longer one with the same name.
    uint32_t state = 2166136261u;
    for (unsigned char c : name) state = (state ^ c) * 16777619u;
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // A xorshift step: the next state depends only on the last one, which makes the bytes
        // repeatable on every run.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out[i] = char(state >> 24);
    }
    return out;
}

// Splits a line into words; a double-quoted word keeps its blanks, and \n,
// \" and \\ inside it stand for a line break, a quote and a backslash.
std::vector<std::string> Words(const std::string& line, int number) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // A # begins a comment only where a word could begin: a#b is one word, and inside quotes
        // it is an ordinary character.
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // Quoted words are read character by character, so # and blanks have no meaning
                // here. An empty pair of quotes still gives a word, an empty one.
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    // Only n is special; any other escaped character stands for itself. A DOS path
                    // in quotes therefore needs doubled backslashes, while one without quotes
                    // takes them single.
                    word += e == 'n' ? '\n' : e;
                } else {
                    word += c;
                }
            }
            if (!closed) Fail(number, "unclosed quote");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

// Reads line by line. A card key opens a card, and the card keys after it fill that card until the
// next one opens. A repeated key replaces the earlier value, except that prices and files add up.
Catalogue Parse(const std::string& text) {
    Catalogue cat;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Points into cat.cards, which may move when it grows, so it is taken anew after each
    // emplace_back and must not be kept elsewhere.
    CardSpec* card = nullptr;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> w = Words(line, number);
        if (w.empty()) continue;
        const std::string& key = w[0];
        auto need = [&](size_t n) {
            // The key itself is the first word, hence n + 1. Surplus words are ignored.
            if (w.size() < n + 1) Fail(number, "\"" + key + "\" needs " + std::to_string(n) + " value(s)");
        };
        if (key == "top" || key == "category" || key == "product") {
            cat.cards.emplace_back();
            card = &cat.cards.back();
            card->line = number;
            card->kind = key;
            if (key == "top") {
                card->id = "top";
            } else {
                need(1);
                card->id = w[1];
            }
            continue;
        }
        if (key == "cd-drive") {
            need(1);
            // Only the first character counts, so d, D and D: all give 'D'. The range is checked
            // later, in BuildCatalogue.
            cat.cdDrive = char(std::toupper((unsigned char)w[1][0]));
            continue;
        }
        if (key == "install") {
            need(1);
            cat.install = w[1];
            continue;
        }
        if (key == "help") {
            need(1);
            cat.help = w[1];
            continue;
        }
        if (key == "splash") {
            need(1);
            cat.splash = w[1];
            continue;
        }
        // The keys for the whole catalogue have been dealt with above and may stand anywhere;
        // whatever gets this far needs an open card.
        if (!card) Fail(number, "\"" + key + "\" outside a card");
        if (key == "title") {
            need(1);
            card->title = w[1];
        } else if (key == "text") {
            need(1);
            card->text = w[1];
        } else if (key == "picture") {
            need(3);
            card->pictureStyle = w[1];
            card->pictureColour1 = w[2];
            card->pictureColour2 = w[3];
            if (w.size() > 4) {
                // Width and height are given together or not at all: a fifth word without a sixth
                // is refused. A word that is no number reads as 0 and fails the range check.
                need(5);
                card->pictureWidth = std::atoi(w[4].c_str());
                card->pictureHeight = std::atoi(w[5].c_str());
                if (card->pictureWidth < 1 || card->pictureWidth > 1024 || card->pictureHeight < 1 ||
                    card->pictureHeight > 1024)
                    Fail(number, "a picture is 1 to 1024 pixels wide and high");
            }
        } else if (key == "icon") {
            need(2);
            card->iconShape = w[1];
            card->iconColour = w[2];
        } else if (key == "children") {
            // No need() here: a line without ids leaves the card with no children.
            card->children.assign(w.begin() + 1, w.end());
        } else if (key == "publisher") {
            need(1);
            card->publisher = w[1];
        } else if (key == "folder") {
            need(1);
            card->folder = w[1];
        } else if (key == "summary") {
            need(1);
            card->summary = w[1];
        } else if (key == "price") {
            need(3);
            card->prices.push_back({int16_t(std::atoi(w[1].c_str())), w[2], w[3]});
        } else if (key == "license") {
            need(1);
            card->license = w[1];
        } else if (key == "pitch") {
            need(1);
            card->pitch = w[1];
        } else if (key == "demo") {
            need(1);
            card->demo = w[1];
        } else if (key == "trial") {
            need(1);
            card->trial = w[1];
        } else if (key == "file") {
            need(2);
            card->files.push_back({w[1], w[2]});
        } else if (key == "data") {
            need(2);
            // The limit is checked before Filler allocates the bytes. A word that is no number
            // reads as 0 and gives an empty file.
            const long long size = std::atoll(w[2].c_str());
            if (size < 0 || size > 64ll * 1024 * 1024) Fail(number, "a data file holds 0 to 64 MB");
            // Marked raw, so Build leaves the bytes alone; a line-end conversion would change both
            // the contents and the size.
            card->files.push_back({w[1], Filler(w[1], size_t(size)), true});
        } else if (key == "no-archive") {
            card->archive = false;
        } else {
            Fail(number, "unknown key \"" + key + "\"");
        }
    }
    return cat;
}

// ---- bitmaps ----

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Takes red, green and blue from the top down: "2050a0" gives 32, 80, 160.
Rgb Colour(const std::string& hex) {
    unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

// The share is held to 0 to 1, so callers may pass ratios that run past the end, as the rings do
// in the corners of a picture. Halfway between 0 and 255 gives 127, since fractions are cut off.
Rgb Mix(Rgb a, Rgb b, double t) {
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

// Low byte first, as the bitmap format wants it on any host.
void Put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

std::string Bitmap(int w, int h, const std::function<Rgb(int, int)>& pixel) {
    // Bitmap rows are padded to a multiple of four bytes: 33 pixels take 99 bytes, and (99 + 3) &
    // ~3 makes the row 100.
    int stride = (w * 3 + 3) & ~3;
    uint32_t imageSize = uint32_t(stride * h);
    std::string s = "BM";
    // The 14-byte file header holds the size of the whole file, two reserved words and the offset
    // of the pixels, here 54.
    Put32(s, 14 + 40 + imageSize);
    Put32(s, 0);
    Put32(s, 14 + 40);
    // The 40-byte info header begins with its own size. One plane, 24 bits and no compression mean
    // that no colour table follows, so the pixels start right behind it.
    Put32(s, 40);
    Put32(s, uint32_t(w));
    Put32(s, uint32_t(h));
    Put16(s, 1);
    Put16(s, 24);
    Put32(s, 0);
    Put32(s, imageSize);
    // Pixels per metre, across and down; 2835 is about 72 to the inch.
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    for (int row = h - 1; row >= 0; --row) {  // bottom-up
        std::string line;
        for (int x = 0; x < w; ++x) {
            Rgb c = pixel(x, row);
            // The format stores blue first and red last.
            line += char(c.b);
            line += char(c.g);
            line += char(c.r);
        }
        line.resize(size_t(stride), '\0');
        s += line;
    }
    return s;
}

}  // namespace

std::string DrawPicture(const std::string& style, const std::string& colour1, const std::string& colour2, int width,
                        int height) {
    // Both colours are worked out once here, not again for each pixel.
    Rgb a = Colour(colour1), b = Colour(colour2);
    double cx = width / 2.0, cy = height / 2.0;
    return Bitmap(width, height, [&](int x, int y) -> Rgb {
        double dx = x - cx, dy = y - cy;
        double r = std::sqrt(dx * dx + dy * dy);
        // Bands 8 pixels wide by distance from the centre: at r = 12 the band number is 1, odd, so
        // plain a; at r = 5 it is 0, so a mixture.
        if (style == "rings") return (int(r / 8) % 2) ? a : Mix(a, b, r / (width / 2.0));
        if (style == "stripes") return ((x + y) / 10 % 2) ? a : b;
        if (style == "checks") return ((x / 12 + y / 12) % 2) ? a : b;
        // The sum of the two distances makes the diamond's straight slanted edges; outside it the
        // picture is plain a.
        if (style == "diamond") return (std::abs(dx) + std::abs(dy) < width / 2.5) ? Mix(b, a, r / width) : a;
        if (style == "sunrise") {
            // In a picture 96 high the sun's centre lies at 67.2 and the horizon at 69.12. The
            // ground is tested first and so covers the lower part of the sun; changing the order
            // would show the whole disc.
            double sunY = height * 0.7, sr = width / 5.0;
            double sd = std::sqrt(dx * dx + (y - sunY) * (y - sunY));
            if (y > height * 0.72) return Mix(a, Rgb{20, 30, 40}, (y - height * 0.72) / (height * 0.28));
            if (sd < sr) return Rgb{255, 220, 90};
            return Mix(b, a, double(y) / (height * 0.72));
        }
        // Also reached by a style that matches none of the names above. In a picture 96 high row 0
        // is plain a and row 95 plain b.
        return Mix(a, b, double(y) / (height - 1));  // gradient
    });
}

std::string DrawIcon(const std::string& shape, const std::string& colour, int size) {
    Rgb c = Colour(colour);
    // A 24-bit bitmap has no transparency, so the pixels around the shape get this flat grey.
    Rgb face{191, 191, 191};
    Rgb edge = Mix(c, Rgb{0, 0, 0}, 0.4);
    // The centre lies between pixels when the size is even: for 32 it is 15.5, with a radius of
    // 13.44, which keeps the shape symmetrical and clear of the edge.
    double m = (size - 1) / 2.0;
    double rad = size * 0.42;
    return Bitmap(size, size, [&](int x, int y) -> Rgb {
        double dx = x - m, dy = y - m;
        double r = std::sqrt(dx * dx + dy * dy);
        bool in = false, border = false;
        if (shape == "square") {
            in = std::abs(dx) <= rad && std::abs(dy) <= rad;
            border = in && (std::abs(dx) > rad - 2 || std::abs(dy) > rad - 2);
        } else if (shape == "triangle") {
            double top = m - rad, bottom = m + rad;
            // The half width grows evenly from 0 at the tip to rad at the base; halfway down a
            // 32-pixel icon it is 6.72.
            double half = (y - top) / (bottom - top) * rad;
            in = y >= top && y <= bottom && std::abs(dx) <= half;
            border = in && (y > bottom - 2 || std::abs(dx) > half - 2);
        } else if (shape == "diamond") {
            in = std::abs(dx) + std::abs(dy) <= rad;
            border = in && std::abs(dx) + std::abs(dy) > rad - 2;
        } else if (shape == "ring") {
            in = r <= rad && r >= rad * 0.55;
            // A ring has two edges, and both get the darker border.
            border = in && (r > rad - 1.5 || r < rad * 0.55 + 1.5);
        } else if (shape == "cross") {
            in = (std::abs(dx) <= rad / 3 && std::abs(dy) <= rad) || (std::abs(dy) <= rad / 3 && std::abs(dx) <= rad);
        } else if (shape == "star") {
            double angle = std::atan2(dy, dx);
            // The limit swings between a tenth of rad and the whole of it five times round the
            // circle. The added quarter turn puts one of the five points straight up, since y
            // grows downwards.
            double limit = rad * (0.55 + 0.45 * std::cos(5 * angle + M_PI / 2));
            in = r <= limit;
        } else {  // circle
            in = r <= rad;
            border = in && r > rad - 1.8;
        }
        if (!in) return face;
        // Lightest at the centre, 35 percent towards white, fading to the plain colour at rad.
        // Corners of the square lie beyond rad, where the negative share is held to 0 by Mix.
        return border ? edge : Mix(c, Rgb{255, 255, 255}, 0.35 * (1 - r / rad));
    });
}

namespace {

// ---- writing through the DOS layer ----

[[noreturn]] void FailCode(const std::string& where) {
    // Reads the message from the innermost error context, so it has to run while Guard's own
    // context still exists.
    std::string message = where;
    zErrorContext* ctx = zErrorContext::Head();
    if (ctx && ctx->MessageCount() > 0) message += ": " + std::string(ctx->LastMessageText());
    throw std::runtime_error(message);
}

// Runs body; a framework error becomes a runtime_error naming where.
template <class F>
void Guard(const std::string& where, F&& body) {
    // Declared outside zTry so that it outlives the body and still holds the message when FailCode
    // asks for it.
    zErrorContext context("catbuild");
    int16_t code = zTry(body);
    if (code != 0) FailCode(where);
}

void WriteDosFile(const std::string& path, const std::string& bytes) {
    Guard("writing " + path, [&] {
        zFile f(path.c_str(), zFile::kCreate);
        // An empty text still leaves an empty file, made by the constructor; only the write is
        // skipped.
        if (!bytes.empty()) f.Write(bytes.data(), int32_t(bytes.size()));
    });
}

void MakeDirs(const std::string& path) {
    // Each level in turn: "D:\A\B" makes D:\A, then D:\A\B.
    for (size_t at = path.find('\\', 3); ; at = path.find('\\', at + 1)) {
        // The search begins behind "D:\", so the root itself is never made. In the last round at
        // is npos and part is the whole path.
        std::string part = path.substr(0, at);
        // A directory that is already there is accepted, so paths with a common beginning can be
        // made one after the other.
        if (!IsDirectory(part.c_str()) && !MakeDirectory(part.c_str()))
            throw std::runtime_error("cannot make the directory " + part);
        if (at == std::string::npos) break;
    }
}

// Expects bare \n line ends, since a \r already there would be doubled. "a\nb" becomes
// "a\r\nb\r\n", and an empty text becomes a single line end.
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    if (out.empty() || out.back() != '\n') out += "\r\n";
    return out;
}

// A fixed stamp in packed DOS form, so the entries do not depend on the time of the build. The
// high word is the date, with years since 1980 from bit 9, the month from bit 5 and the day below;
// the low word is the time, with hours from bit 11.
const uint32_t kDateTime = (uint32_t((15 << 9) | (9 << 5) | 1) << 16) | uint32_t((12 << 11) | (0 << 5));

// An archive of files given as (path, contents), paths relative to the root.
void WriteArchive(const std::string& archivePath, const std::string& rootName,
                  const std::vector<FileSpecText>& files, const std::string& stageDir) {
    // Folders: the root (key 1), then every folder met in the paths.
    std::vector<std::string> folders;  // relative paths, "" for the root
    // A folder's key is its place in folders plus one, with the root as 1. The two must grow
    // together.
    std::map<std::string, int16_t> keys{{"", 1}};
    folders.push_back("");
    for (const auto& f : files) {
        size_t at = 0;
        while ((at = f.path.find('\\', at)) != std::string::npos) {
            // Takes each leading part of the path in turn: DOCS\EN\A.TXT enters DOCS and then
            // DOCS\EN, so a parent always stands before its subfolders.
            std::string dir = f.path.substr(0, at);
            if (!keys.count(dir)) {
                keys[dir] = int16_t(folders.size() + 1);
                folders.push_back(dir);
            }
            ++at;
        }
    }
    auto split = [](const std::string& part, std::string& name, std::string& ext) {
        // Cuts at the first dot: MANUAL.TXT gives MANUAL and TXT, and a name without a dot gets an
        // empty extension.
        size_t dot = part.find('.');
        name = part.substr(0, dot);
        ext = dot == std::string::npos ? "" : part.substr(dot + 1);
    };
    uint32_t total = 0;
    // Sizes before packing. With 3000 bytes the progress size below is 1000; the bar then runs to
    // 1500, which is just what steps of half of each block add up to.
    for (const auto& f : files) total += uint32_t(f.text.size());
    Guard("writing " + archivePath, [&] {
        zFile out(archivePath.c_str(), zFile::kCreate);
        zArchiveHeader header;
        header.SetDiskSize(total);
        // Unpacking steps the bar by half of each block and the retrieval's
        // bar runs to 1.5 times the progress sizes: a third fills it.
        header.SetProgressSize(total / 3);
        header.Write(out);
        zArchiveFolderTable folderTable;
        // Both tables are written with their final counts, which is possible because every folder
        // and file is known before writing starts.
        folderTable.SetCount(uint16_t(folders.size()));
        folderTable.Write(out);
        zArchiveFileTable fileTable;
        fileTable.SetCount(uint16_t(files.size()));
        fileTable.Write(out);
        // The folder entries start at a fixed place in the archive, wherever writing the tables
        // has left the position.
        out.Seek(kArchiveFoldersAt, 0);
        for (const auto& dir : folders) {
            zArchiveFolderEntry entry;
            // The root has no name of its own in the paths, so it takes rootName; the other
            // folders use the last part of their path.
            std::string parent, last = dir.empty() ? rootName : dir;
            size_t slash = dir.rfind('\\');
            if (!dir.empty()) {
                parent = slash == std::string::npos ? "" : dir.substr(0, slash);
                last = slash == std::string::npos ? dir : dir.substr(slash + 1);
            }
            std::string name, ext;
            split(last, name, ext);
            entry.SetName(name.c_str(), ext.c_str());
            // The root's parent key is 0, which no folder has. For a folder directly below the
            // root, parent is empty and finds key 1.
            entry.SetKeys(dir.empty() ? 0 : keys[parent], keys[dir]);
            // 0x10 is the DOS attribute for a directory; the files below get 0x20, the archive
            // attribute.
            entry.SetInfo(0x10, kDateTime);
            entry.Write(out);
        }
        int n = 0;
        for (const auto& f : files) {
            std::string staged = stageDir + "\\F" + std::to_string(n++) + ".TMP";
            {
                // The checksum and the append both read from a file, so the contents pass through
                // a temporary one. The inner block closes it before they open it.
                zFile s(staged.c_str(), zFile::kCreate);
                if (!f.text.empty()) s.Write(f.text.data(), int32_t(f.text.size()));
            }
            uint32_t sum = 0;
            ChecksumFile(zFileSpec(staged.c_str()), sum);
            size_t slash = f.path.rfind('\\');
            std::string dir = slash == std::string::npos ? "" : f.path.substr(0, slash);
            std::string name, ext;
            split(slash == std::string::npos ? f.path : f.path.substr(slash + 1), name, ext);
            zArchiveFileEntry entry;
            entry.SetName(name.c_str(), ext.c_str());
            // The length, like the checksum, is that of the contents before they are packed.
            entry.SetLength(uint32_t(f.text.size()));
            // The key is there already, because the loop at the top entered every folder that
            // occurs in a path.
            entry.SetFolderKey(keys[dir]);
            entry.SetChecksum(sum);
            entry.SetInfo(0x20, kDateTime);
            // Each file's entry goes directly before its data, so entries and data alternate and
            // this order must stay.
            entry.Write(out);
            // The append tells of failure only by returning false, so it is passed on as an error
            // to the surrounding Guard.
            if (!ArchiveAppendData(out, zFileSpec(staged.c_str()))) ReportError(kErrGeneral, "catbuild", 0, "append");
            RemoveFile(staged.c_str());
        }
    });
}

// The index handed back is what other records store to refer to the object.
int16_t AddBytes(zObjectFile& file, const std::string& bytes) {
    int16_t index = -1;
    Guard("adding an object", [&] { index = file.AddObject(bytes.data(), int32_t(bytes.size())); });
    return index;
}

// Text objects, each text stored once.
class Texts {
public:
    // Keeps only a reference, so the object file must outlive this helper.
    explicit Texts(zObjectFile& file) : mFile(file) {}
    int16_t Add(const std::string& text) {
        auto it = mIndex.find(text);
        if (it != mIndex.end()) return it->second;
        std::string bytes = text;
        // The closing zero is stored as part of the object, so an empty text is one byte long.
        bytes += '\0';
        int16_t index = AddBytes(mFile, bytes);
        mIndex[text] = index;
        return index;
    }

private:
    zObjectFile& mFile;
    std::map<std::string, int16_t> mIndex;
};

// strncpy fills a shorter text up with zeros but adds none to a text of max characters or more, so
// the field needs a zero of its own at max if it is to be read as a string.
void CopyCut(char* field, const std::string& text, size_t max) { std::strncpy(field, text.c_str(), max); }

std::string ReadMe(const CardSpec& product) {
    return "Thank you for choosing " + product.title + " by " + product.publisher +
           ".\n\nThe files retrieved from the Arbolet catalogue are in this folder.\n"
           "Start with the manual in the DOCS folder.\n";
}

void Build(const Catalogue& cat, const std::string& outDir) {
    // Cards by id; the top card goes last.
    std::map<std::string, int16_t> index;
    // A card's place here is its index in the card file. The child references rely on it, so the
    // cards have to be written in just this order.
    std::vector<const CardSpec*> order;
    const CardSpec* top = nullptr;
    for (const auto& c : cat.cards) {
        if (index.count(c.id) || (c.kind == "top" && top)) Fail(c.line, "card \"" + c.id + "\" given twice");
        if (c.kind == "top") {
            top = &c;
            continue;
        }
        index[c.id] = int16_t(order.size());
        order.push_back(&c);
    }
    if (!top) throw std::runtime_error("the description has no top card");
    // With three other cards at 0 to 2, the top card gets 3.
    index[top->id] = int16_t(order.size());
    order.push_back(top);
    if (order.size() > size_t(kObjectFileMaxObjects)) throw std::runtime_error("more than 500 cards");
    for (const CardSpec* c : order) {
        if (c->children.size() > size_t(CardRecord::kMaxChildren)) Fail(c->line, "more than 10 children");
        // Checked only now, with all ids collected, so a card may list children that are described
        // further down. The top card can be nobody's child.
        for (const auto& child : c->children)
            if (!index.count(child) || child == "top") Fail(c->line, "unknown child \"" + child + "\"");
        if (c->kind == "product" && (c->folder.empty() || c->folder[0] != '\\'))
            Fail(c->line, "a product needs a folder beginning with a backslash");
    }
    // The category of a product is the title of the category that lists it.
    std::map<std::string, std::string> categoryOf;
    for (const CardSpec* c : order)
        if (c->kind == "category")
            for (const auto& child : c->children) categoryOf.emplace(child, c->title);

    // Without a backslash at the end; the paths built on it, and the product folders, bring their
    // own.
    std::string cd = std::string(1, cat.cdDrive) + ":";
    std::string stage = "C:\\CATBUILD.TMP";
    MakeDirs(stage);
    {
        // The object files live in this block only, so they are gone before anything below looks
        // at the finished files.
        zIconObjectFile icons(zFileSpec((cd + "\\iconfile.dat").c_str()), kObjectFileCreate);
        zPriceObjectFile prices(zFileSpec((cd + "\\qvPrices.dat").c_str()), kObjectFileCreate);
        zTextObjectFile textFile(zFileSpec((cd + "\\textfile.dat").c_str()), kObjectFileCreate);
        zGrafikObjectFile pictures(zFileSpec((cd + "\\qvGrafik.dat").c_str()), kObjectFileCreate);
        zCardObjectFile cards(zFileSpec((cd + "\\qvCards.dat").c_str()), kObjectFileCreate);
        for (zObjectFile* f : std::initializer_list<zObjectFile*>{&icons, &prices, &textFile, &pictures, &cards})
            Guard("opening a data file", [&] {
                // A plain false from Open is turned into an error, so that Guard can report it.
                if (!f->Open()) ReportError(kErrGeneral, "catbuild", 0, "open");
            });
        Texts texts(textFile);
        // Card id to object index, filled in the first pass and read in the second.
        std::map<std::string, int16_t> iconOf, pictureOf, priceOf;
        for (const CardSpec* c : order) {
            // Pictures, icons and prices are all added before any card record is made, because a
            // record holds its children's icons and a child may come later in the order.
            pictureOf[c->id] = AddBytes(pictures, DrawPicture(c->pictureStyle, c->pictureColour1, c->pictureColour2,
                                                              c->pictureWidth, c->pictureHeight));
            if (c->kind != "top") iconOf[c->id] = AddBytes(icons, DrawIcon(c->iconShape, c->iconColour, 32));
            if (c->kind == "product") {
                PriceRecord record;
                CopyCut(record.mName, c->title, 32);
                CopyCut(record.mSecondText, c->id, 32);
                CopyCut(record.mSummary, c->summary, 49);
                for (const auto& p : c->prices) {
                    // Checked before the line is taken, so an eleventh price fails instead of
                    // writing past maLines.
                    if (record.mLineCount >= PriceRecord::kMaxLines) Fail(c->line, "more than 10 prices");
                    PriceLine& line = record.maLines[record.mLineCount++];
                    line.mType = p.type;
                    CopyCut(line.mShortText, p.shortText, 10);
                    CopyCut(line.mPrice, p.price, 12);
                }
                uint8_t bytes[PriceRecord::kSize] = {};
                // The record is stored in its own byte layout, not as the struct lies in memory.
                record.ToBytes(bytes);
                priceOf[c->id] = AddBytes(prices, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
            }
        }
        for (const CardSpec* c : order) {
            CardRecord record;
            record.mCardType = c->kind == "top" ? CardRecord::kTopCard
                               : c->kind == "category" ? CardRecord::kCategoryCard
                                                       : CardRecord::kProductCard;
            record.mPicture = pictureOf[c->id];
            record.mDescription = texts.Add(c->text);
            for (int16_t i = 0; i < CardRecord::kMaxChildren; ++i) {
                // -1 marks an empty slot. All slots are cleared first, and the loop below then
                // fills as many as there are children, from the front.
                record.maChildren[i] = -1;
                record.maIcons[i] = -1;
                record.maLabels[i] = -1;
            }
            for (size_t i = 0; i < c->children.size(); ++i) {
                const std::string& child = c->children[i];
                record.maChildren[i] = index[child];
                record.maIcons[i] = iconOf[child];
                // The index into the card file serves as the place in order too, which gives the
                // child's title for its label.
                const CardSpec* childCard = order[size_t(index[child])];
                record.maLabels[i] = texts.Add(childCard->title);
            }
            record.mName = texts.Add(c->title);
            record.mPrice = c->kind == "product" ? priceOf[c->id] : -1;
            // A product that no category lists gets the index of an empty text, while a card that
            // is no product gets -1.
            record.mCategory = c->kind == "product" ? texts.Add(categoryOf.count(c->id) ? categoryOf[c->id] : "") : -1;
            record.mPublisher = c->kind == "product" ? texts.Add(c->publisher) : -1;
            record.mFolder = c->kind == "product" ? texts.Add(c->folder) : -1;
            // One flag for both: a demo text or a trial program is enough to set it.
            record.mHasDemo = uint8_t(!c->demo.empty() || !c->trial.empty());
            record.mHasInfo = uint8_t(!c->pitch.empty());
            uint8_t bytes[CardRecord::kSize] = {};
            record.ToBytes(bytes);
            // The index returned is not kept; it has to agree with the one given out above, which
            // holds as long as this loop follows order.
            AddBytes(cards, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
        }
        for (zObjectFile* f : std::initializer_list<zObjectFile*>{&icons, &prices, &textFile, &pictures, &cards})
            Guard("writing a directory", [&] {
                // Done explicitly under Guard, so that a failure here is reported by name.
                f->Flush();
                f->Close();
            });
    }

    // Has to follow the closing of the data files, because it reads their sizes and times for the
    // time-stamp file.
    WriteAliasFiles(cd);
    WriteDosFile(cd + "\\qvhelp.hlp", Crlf(cat.help));
    WriteDosFile(cd + "\\splash.hlp", Crlf(cat.splash));
    for (const CardSpec* c : order) {
        if (c->kind != "product") continue;
        std::string dir = cd + c->folder;
        MakeDirs(dir);
        if (!c->license.empty()) WriteDosFile(dir + "\\license.hlp", Crlf(c->license));
        if (!c->pitch.empty()) WriteDosFile(dir + "\\pitch.hlp", Crlf(c->pitch));
        // Leaves out the demo and trial below as well as the main archive; the license and pitch
        // are already written.
        if (!c->archive) continue;
        std::vector<FileSpecText> files;
        bool hasReadMe = false;
        for (const auto& f : c->files) {
            // Texts get DOS line ends here, while raw data goes in byte for byte.
            files.push_back({f.path, f.raw ? f.text : Crlf(f.text)});
            hasReadMe = hasReadMe || f.path == "ARBOLETA.TXT";
        }
        if (!hasReadMe) files.push_back({"ARBOLETA.TXT", Crlf(ReadMe(*c))});
        // The last part of the folder names the archive's root: \GAMES\CHESS gives CHESS.
        std::string last = c->folder.substr(c->folder.rfind('\\') + 1);
        WriteArchive(dir + "\\applic.enc", last, files, stage);
        if (!c->demo.empty()) {
            WriteArchive(dir + "\\demo.unc", "DEMO",
                         {{"DEMO.TXT", Crlf(c->demo)},
                          {"SAMPLES\\SAMPLE1.TXT", Crlf("A first sample of " + c->title + ".")},
                          {"SAMPLES\\SAMPLE2.TXT", Crlf("A second sample of " + c->title + ".")}},
                         stage);
        }
        if (!c->trial.empty()) {
            MakeDirs(dir + "\\trial.dir");
            WriteDosFile(dir + "\\trial.dir\\trial.txt", "[Trial]\r\nExe=" + c->trial + "\r\n");
            std::string program = dir + "\\trial.dir\\" + c->trial;
            WriteDosFile(program, "#!/bin/sh\necho \"" + c->title + " trial\"\n");
            std::string host;
            // The DOS layer is bypassed here, because the right to execute belongs to the host's
            // file.
            if (dos::ToHostPath(program.c_str(), host))
                fs::permissions(host, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                fs::perm_options::add);
        }
    }
    Guard("writing qv.ini", [&] {
        // The Windows directory is made before the first profile string is written.
        MakeDirs("C:\\WINDOWS");
        WritePrivateProfileString("Parameters", "CDPath", cd.c_str(), "qv.ini");
        WritePrivateProfileString("Parameters", "ArboletaPath", cat.install.c_str(), "qv.ini");
    });
    // The installation directory, as the setup program leaves it.
    if (cat.install.size() > 2 && std::toupper((unsigned char)cat.install[0]) == 'C' && cat.install[1] == ':')
        Guard("making " + cat.install, [&] { MakeDirs(cat.install); });
    // The staging directory is removed through its host path, which works only while the builder's
    // drive table is still in force.
    std::string stageHost;
    if (dos::ToHostPath(stage.c_str(), stageHost)) fs::remove_all(stageHost);
    (void)outDir;
}

// Gives the builder its own drive table and puts the caller's back.
class DriveTable {
public:
    DriveTable(const std::string& outDir, char cdDrive) {
        const char* old = std::getenv("ARBOLET_DRIVES");
        mHad = old != nullptr;
        // Copied at once, since the setenv below may make the old pointer invalid.
        if (mHad) mOld = old;
        fs::create_directories(outDir + "/cd");
        fs::create_directories(outDir + "/c");
        // canonical fails on a path that does not exist, so the directories are made first.
        std::string root = fs::canonical(outDir).string();
        std::string table = "C=" + root + "/c;" + std::string(1, cdDrive) + "=" + root + "/cd";
        ::setenv("ARBOLET_DRIVES", table.c_str(), 1);
        ptest::ResetFiles();
        // Remembers whether the file manager was started here, so that the destructor ends only
        // what this object began.
        mStartedFiles = !FileManagerActive();
        if (mStartedFiles) FileAutoInit().Init();
    }
    ~DriveTable() {
        // Ended while the builder's table still stands. zTry keeps a framework error from leaving
        // the destructor.
        if (mStartedFiles) zTry([] { FileAutoInit().Fini(); });
        if (mHad)
            ::setenv("ARBOLET_DRIVES", mOld.c_str(), 1);
        else
            ::unsetenv("ARBOLET_DRIVES");
        // After the variable is put back, so the file layer returns to the caller's drives.
        ptest::ResetFiles();
    }

private:
    bool mHad = false;
    bool mStartedFiles = false;
    std::string mOld;
};

}  // namespace

std::string BuildCatalogue(const std::string& description, const std::string& outDir) {
    try {
        // Parsed before anything is deleted, so a description with a syntax error leaves the
        // earlier output as it was.
        Catalogue cat = Parse(description);
        // C: is taken by the hard disk in the drive table, and A: and B: are refused too.
        if (cat.cdDrive < 'D' || cat.cdDrive > 'Z') throw std::runtime_error("the CD drive must be D: to Z:");
        std::error_code ec;
        // The error code keeps remove_all from throwing; on a first build there is nothing to
        // remove.
        fs::remove_all(outDir + "/cd", ec);
        fs::remove_all(outDir + "/c", ec);
        // Lives inside the try block, so the caller's drives are back even when Build throws,
        // before the handler runs.
        DriveTable drives(outDir, cat.cdDrive);
        Build(cat, outDir);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string BuildCatalogueFile(const std::string& descriptionPath, const std::string& outDir) {
    std::ifstream in(descriptionPath, std::ios::binary);
    // An unreadable description is reported like any other failure, before the output directory is
    // touched.
    if (!in) return "cannot read " + descriptionPath;
    std::stringstream s;
    s << in.rdbuf();
    return BuildCatalogue(s.str(), outDir);
}

}  // namespace catbuild
