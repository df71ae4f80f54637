// Text and number entry over the class library's input dialog.
#pragma once

#include <cstdint>

#include "core/str.h"

// Longest text the box takes.
constexpr uint16_t kInputBoxMax = 254;

// The prompt above an edit showing text (cut to 254 characters); true for
// OK, when text takes what was typed.
bool InputBox(const zStr& prompt, zStr& text);
// Asks until the text is a number of the type (as TValidNum) or the user
// cancels; a text that is not a number is refused with a message. The 16-
// and 8-bit forms also refuse a number their width does not hold.
bool AskNumber(const zStr& prompt, int32_t& value, int16_t numType);
bool AskNumber(const zStr& prompt, int16_t& value, int16_t numType);
bool AskNumber(const zStr& prompt, int8_t& value, int16_t numType);
