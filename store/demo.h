// Demonstrations of a product: the archive "demo.unc" of its CD folder,
// unpacked into a directory the user chooses, or else the trial program
// named by "trial.dir\trial.txt", started from the CD.
#pragma once

#include <cstdint>

#include "core/str.h"

class zProductCard;

// Texts of the demonstrations.
constexpr int16_t kIdDemoNeedsText = 30081;      // "This demo requires "
constexpr int16_t kIdDemoMBytesText = 30082;     // " MBytes of disk space."
constexpr int16_t kIdUnpackingDemoText = 30084;  // "Unpacking Demo"
constexpr int16_t kIdTrialFailedText = 30085;    // a trial program that did not start

// The files of one product's demonstration.
struct DemoFiles {
    zStr mArchive;       // ...\demo.unc
    zStr mTrialDir;      // ...\trial.dir
    zStr mTrialProfile;  // ...\trial.dir\trial.txt
};

// The demonstration files in the card's CD folder.
DemoFiles DemoFilesOf(zProductCard& card);
// The question before an unpack: the size in millions of bytes, "%5.2f"
// with its point written as a comma.
zStr DemoSizeQuestion(uint32_t size);
// The trial program's command line: the directory, a backslash and the
// "Exe" value of section "Trial" (at most 64 characters).
zStr TrialCommand(const DemoFiles& files);
// The archive when it exists, else the trial program.
void RunDemo(const DemoFiles& files);
// The Demo button of a product card.
void RunProductDemo(zProductCard& card);
