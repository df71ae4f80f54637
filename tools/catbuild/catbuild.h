// The catalogue builder: writes a complete catalogue CD tree from a small,
// readable description (see sample/catalogue.txt for the notation).
//
// Output layout under the output folder:
//   cd/                 the CD root: the five data files, "qvhelp.hlp",
//                       "splash.hlp", one folder per product, the alias
//                       files with "_aliases.hv", "stamps.vok", "test.scr"
//   c/WINDOWS/qv.ini    the Windows directory's profile, "CDPath" naming the CD
//
// The builder works through the DOS file layer with its own drive table
// (C: and D: on the two folders) and puts the caller's table back when done.
#pragma once

#include <string>

namespace catbuild {

// "" on success, else what went wrong (with the description's line number).
std::string BuildCatalogue(const std::string& description, const std::string& outDir);
std::string BuildCatalogueFile(const std::string& descriptionPath, const std::string& outDir);

// A 24-bit bitmap file image drawn by the builder: a picture style
// ("gradient", "rings", "stripes", "checks", "sunrise", "diamond") or an icon
// shape ("circle", "square", "triangle", "star", "diamond", "ring", "cross")
// in the given colours ("rrggbb").
std::string DrawPicture(const std::string& style, const std::string& colour1, const std::string& colour2, int width,
                        int height);
std::string DrawIcon(const std::string& shape, const std::string& colour, int size);

// The CD's alias files, marker and time stamps (aliases.cpp), written after
// the data files; throws std::runtime_error.
void WriteAliasFiles(const std::string& cd);

}  // namespace catbuild
