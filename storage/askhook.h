// Questions that storage code puts to the user. The dialogs live in the gui
// layer, which registers its question functions here; until then a question
// is a plain Yes/No message box.
#pragma once

#include "core/str.h"

// Answers true for Yes.
using zAskNoYesHandler = bool (*)(const zStr& message);

// Registers the question with Yes as the default and the one with No as the
// default; a null handler restores the message-box form. Returns nothing: the
// gui layer registers once at start-up.
void SetAskNoYesHandlers(zAskNoYesHandler defaultYes, zAskNoYesHandler defaultNo);

bool StorageAskNoYesDefaultYes(const zStr& message);
bool StorageAskNoYesDefaultNo(const zStr& message);
