/*
 * Each question goes through a file-wide function pointer that is tested at every call, so setting
 * or clearing a handler takes effect with the next question. With no handler, the two Yes/No
 * questions fall back on a message box that really asks. The others then answer by themselves,
 * with a button index or -1.
 */
#include "storage/askhook.h"

#include "core/modinit.h"
#include "core/strvec.h"
#include "platform/user.h"

namespace {

zAskNoYesHandler gDefaultYes = nullptr;
zAskNoYesHandler gDefaultNo = nullptr;
zAskButtonsHandler gAskButtons = nullptr;
zAskButtonsHandler gAskExplicit = nullptr;
zChooseFromListHandler gChoose = nullptr;

bool AskByMessageBox(const zStr& message, bool yesIsDefault) {
    UINT type = MB_YESNO | MB_ICONQUESTION | (yesIsDefault ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
    return MessageBox(nullptr, message.CStr(), "Arbolet", type) == IDYES;
}

}  // namespace

void SetAskNoYesHandlers(zAskNoYesHandler defaultYes, zAskNoYesHandler defaultNo) {
    gDefaultYes = defaultYes;
    gDefaultNo = defaultNo;
}

bool StorageAskNoYesDefaultYes(const zStr& message) {
    if (gDefaultYes) return gDefaultYes(message);
    return AskByMessageBox(message, true);
}

bool StorageAskNoYesDefaultNo(const zStr& message) {
    if (gDefaultNo) return gDefaultNo(message);
    return AskByMessageBox(message, false);
}

void SetAskButtonsHandler(zAskButtonsHandler handler) { gAskButtons = handler; }

int16_t StorageAskButtons(const zStr& message, const zStr& titles) {
    if (gAskButtons) return gAskButtons(message, titles);
    zStrVec buttons(titles, '|');
    // The first title that starts with '~' wins, so "Delete|~Ignore" gives 1. Without a mark
    // button 0 answers, and -1 is left for a list with no titles.
    for (int16_t i = 0; i < buttons.Count(); ++i)
        if (buttons.Text(i)[0] == '~') return i;
    return buttons.Count() > 0 ? int16_t(0) : int16_t(-1);
}

void SetAskExplicitButtonsHandler(zAskButtonsHandler handler) { gAskExplicit = handler; }

int16_t StorageAskExplicitButtons(const zStr& message, const zStr& titles) {
    if (gAskExplicit) return gAskExplicit(message, titles);
    return -1;
}

void SetChooseFromListHandler(zChooseFromListHandler handler) { gChoose = handler; }

int16_t StorageChooseFromList(const zStr& title, const zStrVec& items) {
    if (gChoose) return gChoose(title, items);
    return -1;
}
