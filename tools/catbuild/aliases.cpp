// The catalogue CD's alias files, marker file and time-stamp file.
//
//   "_aliases.hv"   the marker the program finds the CD by
//   "catalog.alb"   group 1 "kAgidCatalog": the CD root (bound to the marker's
//                   drive), "kAidCdDir" on it, the standard directories, the
//                   time-stamp file and the five data files (checked for
//                   hard-disk copies)
//   "scripts.alb"   group 2 "kAgidScripts": alias 2165 (index 117), the test
//                   script "test.scr"
//   "stamps.vok"    the data files' sizes, times and dates
#include <stdexcept>
#include <string>
#include <vector>

#include "core/except.h"
#include "storage/alias.h"
#include "storage/alhdlr.h"
#include "storage/file.h"
#include "storage/osfwin.h"
#include "tests/fixtures/alias_gen.h"
#include "tools/catbuild/catbuild.h"

namespace catbuild {

namespace {

constexpr uint16_t kCatalogGroup = 1;
constexpr uint16_t kScriptGroup = 2;
constexpr uint16_t kCdRoot = 1;  // index 0's id has a zero byte: it cannot be referred to
constexpr uint16_t kCdDir = 2;
constexpr uint16_t kFirstDataFile = 7;
constexpr uint16_t kTestScriptIndex = 117;

const char* const kDataFiles[] = {"iconfile.dat", "qvPrices.dat", "textfile.dat", "qvGrafik.dat", "qvCards.dat"};
const char* const kDataAliases[] = {"kAidIconFile", "kAidPriceFile", "kAidTextFile", "kAidGrafikFile",
                                    "kAidCardsFile"};

void Write(const std::string& path, const std::string& bytes) {
    zErrorContext context("catbuild");
    if (zTry([&] {
            zFile f(path.c_str(), zFile::kCreate);
            if (!bytes.empty()) f.Write(bytes.data(), int32_t(bytes.size()));
        }) != 0)
        throw std::runtime_error("cannot write " + path);
}

std::string OnCdDir(const std::string& rest) {
    return fixture::RefAlias(MakeAliasId(kCatalogGroup, kCdDir)) + rest;
}

}  // namespace

void WriteAliasFiles(const std::string& cd) {
    fixture::AliasFileSpec catalog;
    catalog.group = kCatalogGroup;
    catalog.groupName = "kAgidCatalog";
    catalog.Add("kAidUnused", "");
    catalog.Add("kAidCdRoot", cd + "\\");
    catalog.Add("kAidCdDir", fixture::RefAlias(MakeAliasId(kCatalogGroup, kCdRoot)));
    catalog.Add("kAidProgramDir", "");
    catalog.Add("kAidTempDir", "");
    catalog.Add("kAidWindowsDir", "");
    catalog.Add("kAidTimeStamps", OnCdDir("stamps.vok"));
    for (int i = 0; i < 5; ++i) catalog.Add(kDataAliases[i], OnCdDir(kDataFiles[i]), kAliasCheckCopy);
    catalog.cdRoot = int16_t(kCdRoot);
    catalog.standard[0] = 3;  // standard directory 0
    catalog.standard[2] = 4;  // 1
    catalog.standard[4] = 5;  // 4

    fixture::AliasFileSpec scripts;
    scripts.group = kScriptGroup;
    scripts.groupName = "kAgidScripts";
    for (uint16_t i = 0; i < kTestScriptIndex; ++i) scripts.Add("kAidScript" + std::to_string(i), "");
    scripts.Add("kAidTestScript", OnCdDir("test.scr"));

    Write(cd + "\\_aliases.hv", "");
    Write(cd + "\\catalog.alb", catalog.Bytes());
    Write(cd + "\\scripts.alb", scripts.Bytes());
    Write(cd + "\\test.scr",
          "-- The sample catalogue's test script: lists the script commands.\r\nListMessages\r\n");

    std::vector<fixture::TimeStamp> stamps;
    for (uint16_t i = 0; i < 5; ++i) {
        FileStamp stamp;
        const std::string path = cd + "\\" + kDataFiles[i];
        if (!GetFileStamp(path.c_str(), stamp)) throw std::runtime_error("cannot read the stamp of " + path);
        stamps.push_back({MakeAliasId(kCatalogGroup, uint16_t(kFirstDataFile + i)), uint32_t(stamp.size),
                          stamp.time, stamp.date});
    }
    Write(cd + "\\stamps.vok", fixture::TimeStampBytes(stamps));
}

}  // namespace catbuild
