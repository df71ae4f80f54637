#include "storage/askhook.h"

#include "core/modinit.h"
#include "platform/user.h"

namespace {

zAskNoYesHandler gDefaultYes = nullptr;
zAskNoYesHandler gDefaultNo = nullptr;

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
