// Profile files (.ini): a bare file name means the Windows directory; section
// and key names compare without case; writing keeps every other line.
#pragma once

#include "platform/wintypes.h"

// A null key lists the section's keys, each ended by a NUL, the list by a
// second NUL. Returns the count copied (without the final NUL).
int16_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                                int16_t size, const char* fileName);
// A null key removes the section; a null value removes the key.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);
// The leading decimal number of the value; def when the key is missing; 0 for
// a negative number.
UINT GetPrivateProfileInt(const char* section, const char* key, int16_t def, const char* fileName);

// The same on "win.ini".
int16_t GetProfileString(const char* section, const char* key, const char* def, char* buf, int16_t size);
BOOL WriteProfileString(const char* section, const char* key, const char* value);
UINT GetProfileInt(const char* section, const char* key, int16_t def);
