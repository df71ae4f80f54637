#include "store/glue.h"

#include <algorithm>

#include "core/strvec.h"
#include "gui/docwin.h"
#include "gui/muiwin.h"
#include "gui/osguiext.h"
#include "gui/osguiwin.h"
#include "gui/progress.h"
#include "gui/sizechk.h"
#include "platform/globalmem.h"
#include "storage/askhook.h"

namespace {

// A button set in which id 2, the end code of Escape, the close box and an
// unanswered box, belongs to no button: the button at position 1 takes the
// first id after the set.
class zExplicitButtonDialog : public zButtonDialog {
public:
    zExplicitButtonDialog(const zStr& message, const zStrVec& titles) : zButtonDialog(message, titles) {
        if (Moved()) ButtonAt(1)->Attr.Id = MovedId();
    }

    int16_t RunExplicit() {
        zModalDisable disable;
        const int16_t code = ExecDialog(this);
        if (code == 1) return IndexAt(0);
        if (Moved() && code == MovedId()) return IndexAt(1);
        // With every id taken the button at position 1 cannot be told from
        // Escape and answers nothing.
        if (code >= 3 && code <= ButtonCount()) return IndexAt(int16_t(code - 1));
        return -1;
    }

private:
    bool Moved() const { return ButtonCount() > 1 && ButtonCount() < kMaxButtons; }
    int16_t MovedId() const { return int16_t(ButtonCount() + 1); }
};

}  // namespace

bool GlueCheckMemory(int32_t want, int32_t minimum, bool quiet) {
    if (!quiet) return CheckMemory(want, minimum);
    // CheckMemory's own measure: a tenth kept back (at most 400,000) and
    // 1,000,000 added to the need.
    const int64_t free = GetFreeSpace(0);
    const int64_t avail = free - std::min<int64_t>(free / 10, 400000);
    return avail > int64_t(want) + 1000000;
}

bool GlueCheckDiskSpace(const char* where, int32_t want, int32_t minimum, bool quiet) {
    if (!quiet) return CheckDiskSpace(where, want, minimum);
    return uint32_t(FreeSpaceOfDrive(where)) > uint32_t(want);
}

void GlueAlert(const char* message) { Alert(zStr(message), 0); }

int16_t AskExplicitButtons(const zStr& message, const zStr& titles) {
    zArrowCursor arrow;
    zExplicitButtonDialog dialog(message, zStrVec(titles, '|'));
    return dialog.RunExplicit();
}

int32_t zSetProgressWindow::Value() const { return mProgress.Current(); }

bool zSetProgressWindow::Update(int32_t value) { return mProgress.Update(value); }

zStoreGlue::zStoreGlue() : mOldChecks(SetOperationChecks({GlueCheckMemory, GlueCheckDiskSpace, GlueAlert})) {
    SetDocWindowNumberSet(&mNumbers);
    SetAskExplicitButtonsHandler(AskExplicitButtons);
}

zStoreGlue::~zStoreGlue() {
    SetAskExplicitButtonsHandler(nullptr);
    SetDocWindowNumberSet(nullptr);
    SetOperationChecks(mOldChecks);
}
