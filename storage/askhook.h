// Questions that storage code puts to the user. The dialogs live in the gui
// layer, which registers its question functions here; until then a question
// is a plain Yes/No message box.
#pragma once

#include "core/str.h"

class zStrVec;

// Answers true for Yes.
using zAskNoYesHandler = bool (*)(const zStr& message);

// Registers the question with Yes as the default and the one with No as the
// default; a null handler restores the message-box form. Returns nothing: the
// gui layer registers once at start-up.
void SetAskNoYesHandlers(zAskNoYesHandler defaultYes, zAskNoYesHandler defaultNo);

bool StorageAskNoYesDefaultYes(const zStr& message);
bool StorageAskNoYesDefaultNo(const zStr& message);

// A question with buttons ("Delete|~Ignore": "|" between titles, "~" before
// the default); the index of the button chosen, -1 when none was. Without a
// registered handler nobody is asked and the default button answers.
using zAskButtonsHandler = int16_t (*)(const zStr& message, const zStr& titles);
void SetAskButtonsHandler(zAskButtonsHandler handler);
int16_t StorageAskButtons(const zStr& message, const zStr& titles);

// The same question where only a press of a button answers it: Escape, the
// close box and a box nobody answers give -1, never a button. For questions
// whose other answer must not be chosen by accident. Without a registered
// handler nobody is asked and the answer is -1.
void SetAskExplicitButtonsHandler(zAskButtonsHandler handler);
int16_t StorageAskExplicitButtons(const zStr& message, const zStr& titles);

// A choice from a list: the index chosen, -1 for Cancel. Without a
// registered handler nothing is chosen.
using zChooseFromListHandler = int16_t (*)(const zStr& title, const zStrVec& items);
void SetChooseFromListHandler(zChooseFromListHandler handler);
int16_t StorageChooseFromList(const zStr& title, const zStrVec& items);
