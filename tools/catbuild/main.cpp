// catbuild DESCRIPTION OUTDIR: writes the catalogue CD tree of DESCRIPTION
// into OUTDIR/cd and its qv.ini into OUTDIR/c/WINDOWS.
#include <cstdio>
#include <string>

#include "tools/catbuild/catbuild.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: catbuild DESCRIPTION OUTDIR\n");
        return 2;
    }
    std::string error = catbuild::BuildCatalogueFile(argv[1], argv[2]);
    if (!error.empty()) {
        std::fprintf(stderr, "catbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
