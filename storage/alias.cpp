#include "storage/alias.h"

#include "core/except.h"
#include "core/modinit.h"
#include "core/str.h"

zStr AliasToPath(uint16_t) {
    // No alias manager exists to know the id.
    AssertFailure("alias", 60);
}
