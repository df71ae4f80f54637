// Alias ids: 16-bit names of directories and files of the catalogue data,
// group in the top 6 bits, index in the low 10.
#pragma once

#include <cstdint>

class zStr;

// The path text an alias id stands for. Without an alias manager no id is
// known, and asking is an error.
zStr AliasToPath(uint16_t aliasId);
