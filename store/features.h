// Entry points of store features that the frame's commands reach. Each body
// here is the least one that is honest: a feature that is not there yet says
// so with an alert; the modules that build the features take their bodies
// over one by one.
#pragma once

#include <cstdint>

#include "core/script.h"
#include "core/str.h"

class zFileSpec;

// The catalogue in the CD directory, kept as the current catalogue. An open
// catalogue (with its cards) is closed first; a data file that cannot be
// opened raises the file layer's error and leaves none open.
void OpenCatalogue(const zStr& cdPath);
// Closes the current catalogue with its cards and files (nothing when none is open).
void CloseCatalogue();
bool CatalogueOpen();

// The product finder and its index.
bool RunQvFindUi();
void BuildFindIndex();

// The recently used list.
bool RunRecentUi();

// Scripts ("auto.scr" in the program's directory, and any script file):
// RunAutoScript and RunScript of core/script.h.

// The file an alias id stands for (empty while no alias is known).
zFileSpec AliasToFileSpec(uint16_t aliasId);

// The open-file dialog; true when the user chose a file, which then is spec.
// filter: description, NUL, pattern, NUL, ... and a final NUL.
bool RunOpenFileDialog(zFileSpec& spec, const char* extension, const char* filter);

// The texts of the alerts above.
extern const char* const kNoCatalogueText;
