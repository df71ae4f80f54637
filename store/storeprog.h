// The store's progress step, called by the archive unpacker once per block.
// The progress window comes with the store's retrieval; until it exists a
// step keeps the running count and the screen alive.
#pragma once

#include <cstdint>

// Adds n to the running count; false once Cancel was pressed.
bool StoreProgressStep(int32_t n);
int32_t StoreProgressCount();

// Tests: the step that brings the countdown to 0 reports Cancel, and so does
// every step after it until the countdown is set again (0 never cancels).
void StoreProgressCancelAfterForTest(int32_t steps);
