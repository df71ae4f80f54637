// Network connections of the drives: a drive marked remote in the drive table
// is connected to its host directory; no other drive is.
#pragma once

#include "platform/wintypes.h"

constexpr UINT WN_SUCCESS = 0x0000;
constexpr UINT WN_NOT_SUPPORTED = 0x0001;
constexpr UINT WN_MORE_DATA = 0x0003;
constexpr UINT WN_BAD_POINTER = 0x0004;
constexpr UINT WN_BAD_VALUE = 0x0005;
constexpr UINT WN_NOT_CONNECTED = 0x0030;
constexpr UINT WN_BAD_LOCALNAME = 0x0033;

// localName "X:"; remoteName gets the connection's name within *size bytes;
// when it does not fit, WN_MORE_DATA with *size set to the bytes needed.
UINT WNetGetConnection(const char* localName, char* remoteName, UINT* size);
