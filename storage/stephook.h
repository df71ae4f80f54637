// The progress step that long storage operations (unpacking, decoding) call
// once per block. The store registers its progress window's step here; until
// then a step only keeps the screen alive and never cancels.
#pragma once

#include <cstdint>

// Returns false once the user has asked to cancel.
using zProgressStepHandler = bool (*)(int32_t n);

void SetProgressStepHandler(zProgressStepHandler handler);
bool StorageProgressStep(int32_t n);
