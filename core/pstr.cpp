/*
 * Handles strings whose first byte holds their length, and supplies fixed product texts. The
 * string functions work in the caller's buffers and allocate nothing, so the destination must have
 * room for the result. The product texts are built anew as a zStr on each call.
 */
#include "core/pstr.h"

#include <cstring>

#include "core/modinit.h"

unsigned char* PStrCopy(unsigned char* destination, const unsigned char* source) {
    // The extra byte is the count itself, so an empty source still copies one byte. memmove allows
    // the two strings to overlap.
    std::memmove(destination, source, size_t(source[0]) + 1);
    return destination;
}

int16_t PStrCompare(const unsigned char* a, const unsigned char* b) {
    uint8_t n = a[0] < b[0] ? a[0] : b[0];
    for (uint8_t i = 1; i <= n; ++i)
        if (a[i] != b[i]) return int16_t(a[i] - b[i]);
    return int16_t(a[0] - b[0]);
}

unsigned char* PStrAppend(unsigned char* a, const unsigned char* b) {
    // With a at 250 characters room is 5, so a b of 10 gives only its first 5.
    uint16_t room = uint16_t(255 - a[0]);
    uint16_t n = b[0] < room ? b[0] : room;
    std::memmove(a + 1 + a[0], b + 1, n);
    a[0] = uint8_t(a[0] + n);
    return a;
}

zStr ProductShortName() { return zStr("Halvorn"); }
zStr ProductShortName2() { return zStr("Halvorn"); }
zStr ProductName() { return zStr("Halvorn Business"); }
zStr ProductTitle() { return zStr("Halvorn Business 2.0 for Windows"); }
zStr CompanyName() { return zStr("Halvorn Information Corp."); }
zStr SupportLineName() { return zStr("Halvorn Sales and Support"); }
// Settings of the product build.
zStr SalesPhone() { return zStr("1-800-555-0142"); }
zStr SupportPhone() { return zStr("1-800-555-0199"); }
zStr SupportHoursShort() { return zStr("M-F 8-6"); }
zStr SupportHours() { return zStr("Monday to Friday, 8 AM to 6 PM"); }
