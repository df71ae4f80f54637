// The caret: one per desktop, inverted on the screen, hidden while its
// window paints, blinking by the tick clock.
#pragma once

#include "platform/user_internal.h"

namespace user_detail {

Caret& TheCaret();
// Shows the caret at once and starts a new blink period.
void CaretRestart();

}  // namespace user_detail
