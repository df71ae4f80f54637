// Length-prefixed strings (a count byte, then up to 255 characters, no NUL)
// and the product-identity texts.
#pragma once

#include <cstdint>

#include "core/str.h"

unsigned char* PStrCopy(unsigned char* destination, const unsigned char* source);
// Unsigned byte order; shorter sorts first when one begins the other.
int16_t PStrCompare(const unsigned char* a, const unsigned char* b);
// Appends as much of b as keeps a at 255 characters.
unsigned char* PStrAppend(unsigned char* a, const unsigned char* b);

zStr ProductShortName();
zStr ProductShortName2();
zStr ProductName();
zStr ProductTitle();
zStr CompanyName();
zStr SupportLineName();
zStr SalesPhone();
zStr SupportPhone();
zStr SupportHoursShort();
zStr SupportHours();
