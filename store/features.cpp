/*
 * Lets callers that hold a zFileSpec use the file dialog that works on a path string, and defines
 * the shared text for the case that no catalogue is open.
 */
#include "store/features.h"

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "gui/filedlg.h"
#include "platform/dos.h"
#include "storage/filespec.h"

// A const pointer has internal linkage by default; the extern declaration in the header makes it
// visible to other modules.
const char* const kNoCatalogueText = "There is no catalogue open.";

namespace {

void NotAvailable(const char* what) {
    zStr text(what);
    text += " is not available in this version of Arbolet.";
    CallAlert(text.CStr(), 0);
}

}  // namespace

// The catalogue: store/catalog.cpp.

// ---------------------------------------------------------------- finder

// RunQvFindUi, BuildFindIndex: store/qvfind.cpp.

// ---------------------------------------------------------------- recently used list

// RunRecentUi: store/recent.cpp.

// ---------------------------------------------------------------- scripts

// RunAutoScript, RunScript: core/script.cpp.

// ---------------------------------------------------------------- aliases

// AliasToFileSpec: storage/alias.cpp.

// ---------------------------------------------------------------- file dialogs

bool RunOpenFileDialog(zFileSpec& spec, const char* extension, const char* filter) {
    zStr path = spec.FullName();
    // This calls the overload taking a zStr, not itself. The spec is changed only after a true
    // result, so a cancelled dialog leaves it as it was.
    if (!RunOpenFileDialog(path, extension, filter)) return false;
    spec.SetPath(path);
    return true;
}
