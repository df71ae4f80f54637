/*
 * Asks the user what to find, in which direction and from where. RunFindDialog gives the dialog a
 * copy of the settings; CreateControls builds the controls in code, SetupControls fills them from
 * the copy, and ReadControls writes them back on an accepted OK, after which the copy replaces the
 * caller's settings. Meanwhile the two list handlers keep direction and start from contradicting
 * each other. gKeptRect carries the window's place from one accepted dialog to the next.
 */
#include "gui/finddlg.h"

#include "gui/osguiext.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// An empty rectangle, as at the start, means that no place has been kept.
RECT gKeptRect = {0, 0, 0, 0};

// List positions, in the order the lists are filled.
enum { kKindContain, kKindStartWith, kKindEqual };
enum { kForward, kBackward };

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

zFindDialog::zFindDialog(zFindSettings& settings)
    : zDialog("FIND"),
      mpKind(nullptr),
      mpDirection(nullptr),
      mpStart(nullptr),
      mpText(nullptr),
      mpIgnore(nullptr),
      mpWrap(nullptr),
      mpStop(nullptr),
      mpMark(nullptr),
      mpMarkNot(nullptr),
      mpSettings(&settings) {
    SetTitle("Find");
}

zFindDialog::~zFindDialog() = default;

void zFindDialog::CreateControls() {
    zDialog::CreateControls();
    // Placed in dialog units like the template's labels.
    auto at = [this](int16_t x, int16_t y, int16_t w, int16_t h) {
        // The far corner is converted too, so widths and heights come out as differences in
        // pixels. MapDialogRect goes by the dialog's font and needs HWindow to exist.
        RECT r = {x, y, int16_t(x + w), int16_t(y + h)};
        MapDialogRect(HWindow, &r);
        return r;
    };
    auto place = [this](auto* control) { return MakeControl(control); };
    RECT r = at(142, 8, 60, 12);
    mpText = place(new zEdit(this, kFindTextId, "", int16_t(r.left), int16_t(r.top), int16_t(r.right - r.left),
                             int16_t(r.bottom - r.top), false, 65));
    r = at(62, 8, 76, 12);
    mpKind = place(new zComboBox(this, kFindKindId, int16_t(r.left), int16_t(r.top), int16_t(r.right - r.left),
                                 int16_t(r.bottom - r.top)));
    r = at(44, 26, 64, 12);
    mpDirection = place(new zComboBox(this, kFindDirectionId, int16_t(r.left), int16_t(r.top),
                                      int16_t(r.right - r.left), int16_t(r.bottom - r.top)));
    r = at(128, 26, 86, 12);
    mpStart = place(new zComboBox(this, kFindStartId, int16_t(r.left), int16_t(r.top), int16_t(r.right - r.left),
                                  int16_t(r.bottom - r.top)));
    r = at(8, 44, 150, 10);
    mpIgnore = place(new zCheckBox(this, kFindIgnoreId, "Ignore spacing and punctuation", int16_t(r.left),
                                   int16_t(r.top), int16_t(r.right - r.left), int16_t(r.bottom - r.top)));
    r = at(8, 56, 150, 10);
    mpWrap = place(new zCheckBox(this, kFindWrapId, "Wraparound search", int16_t(r.left), int16_t(r.top),
                                 int16_t(r.right - r.left), int16_t(r.bottom - r.top)));
    const char* const radios[] = {"Stop at first match", "Mark all that match", "Mark all that don't match"};
    zRadioButton** slots[] = {&mpStop, &mpMark, &mpMarkNot};
    for (int16_t i = 0; i < 3; ++i) {
        // The rows lie 12 units apart, at 72, 84 and 96. The ids count up from kFindStopId in the
        // same order, which SetupControls relies on when it adds the action number to that id.
        r = at(8, int16_t(72 + 12 * i), 150, 10);
        *slots[i] = place(new zRadioButton(this, int16_t(kFindStopId + i), radios[i], int16_t(r.left), int16_t(r.top),
                                           int16_t(r.right - r.left), int16_t(r.bottom - r.top)));
    }
    if (mpStop == nullptr) return;
    if (mpMark != nullptr) mpMark->JoinGroup(mpStop);
    if (mpMarkNot != nullptr) mpMarkNot->JoinGroup(mpStop);
}

void zFindDialog::InitControls() {
    zDialog::InitControls();
    SetupControls();
}

void zFindDialog::SetupControls() {
    zFindSettings& s = *mpSettings;
    for (const char* t : {"contain", "start with", "equal"}) mpKind->AddString(t);
    for (const char* t : {"forward", "backward"}) mpDirection->AddString(t);
    for (const char* t : {"beginning", "current position", "end"}) mpStart->AddString(t);
    // A kind that is neither contain nor start with is shown as equal.
    uint16_t kind = s.matchFlags & zFindSettings::kMatchKindMask;
    mpKind->SetSelIndex(kind == zFindSettings::kMatchContain     ? kKindContain
                        : kind == zFindSettings::kMatchStartWith ? kKindStartWith
                                                                 : kKindEqual);
    mpIgnore->SetCheck((s.matchFlags & zFindSettings::kIgnorePunctuation) ? BF_CHECKED : BF_UNCHECKED);
    // List position and setting run opposite ways: forward is position 0 but is stored as 1.
    mpDirection->SetSelIndex(s.forward ? kForward : kBackward);
    // A start outside 0 to 2 is shown as the beginning; below, an action outside that range
    // becomes stopping at the first match.
    mpStart->SetSelIndex(s.start >= 0 && s.start <= 2 ? s.start : zFindSettings::kFromBeginning);
    int16_t action = s.action >= 0 && s.action <= 2 ? s.action : zFindSettings::kStopAtFirst;
    mpStop->CheckInGroup(int16_t(kFindStopId + action));
    mpWrap->SetCheck(s.wraparound ? BF_CHECKED : BF_UNCHECKED);
    mpText->zWin::SetText(s.text);
    if (OkButton()) OkButton()->Enable(s.text.CStr()[0] != 0);
    SetFocus(mpText->HWindow);
    mpText->SetSelection(0, int16_t(0x7FFF));
    if (!Empty(gKeptRect))
        MoveWindow(HWindow, int16_t(gKeptRect.left), int16_t(gKeptRect.top), int16_t(gKeptRect.right - gKeptRect.left),
                   int16_t(gKeptRect.bottom - gKeptRect.top), TRUE);
}

void zFindDialog::WMInitDialog(TMessage& msg) {
    zDialog::WMInitDialog(msg);
    // FALSE tells Windows to keep the focus the dialog set itself; TRUE would let it set the
    // default focus.
    msg.Result = FALSE;
}

void zFindDialog::ReadControls() {
    zFindSettings& s = *mpSettings;
    mpText->GetText(s.text);
    // Only the bits this dialog shows are cleared; other flags survive. Equal adds no bit below,
    // so a list without a selection also reads as equal.
    s.matchFlags &= uint16_t(~(zFindSettings::kMatchKindMask | zFindSettings::kIgnorePunctuation));
    int16_t kind = mpKind->GetSelIndex();
    if (kind == kKindContain) s.matchFlags |= zFindSettings::kMatchContain;
    if (kind == kKindStartWith) s.matchFlags |= zFindSettings::kMatchStartWith;
    if (mpIgnore->GetCheck() == BF_CHECKED) s.matchFlags |= zFindSettings::kIgnorePunctuation;
    s.forward = mpDirection->GetSelIndex() == kForward ? 1 : 0;
    int16_t start = mpStart->GetSelIndex();
    // The list position is stored unchanged, so the start strings in SetupControls have to stay in
    // the order of the setting's values. A negative index means no selection.
    s.start = start >= 0 ? start : zFindSettings::kFromBeginning;
    s.action = mpMarkNot->GetCheck() == BF_CHECKED ? zFindSettings::kMarkNotMatching
               : mpMark->GetCheck() == BF_CHECKED  ? zFindSettings::kMarkMatching
                                                   : zFindSettings::kStopAtFirst;
    s.wraparound = mpWrap->GetCheck() == BF_CHECKED ? 1 : 0;
    // Reached only through an accepted OK, so a cancelled dialog leaves the former place as it
    // was.
    RECT r;
    zWin::GetWindowRect(r);
    gKeptRect = r;
}

void zFindDialog::Ok(TMessage& msg) {
    // Read while the controls still exist; a refused OK reads nothing.
    if (!CanOk()) return;
    ReadControls();
    zDialog::Ok(msg);
}

void zFindDialog::TextChanged(TMessage& msg) {
    PreCommand(msg);
    if (msg.LParamHi() != EN_CHANGE || !OkButton()) return;
    OkButton()->Enable(GetWindowTextLength(mpText->HWindow) > 0);
}

void zFindDialog::DirectionChanged(TMessage& msg) {
    PreCommand(msg);
    if (msg.LParamHi() != CBN_SELCHANGE) return;
    int16_t direction = mpDirection->GetSelIndex();
    int16_t start = mpStart->GetSelIndex();
    // Nothing lies ahead when searching forward from the end or backward from the beginning. The
    // current position fits both directions, so StartChanged would have nothing to correct after
    // this.
    if ((direction == kForward && start == zFindSettings::kFromEnd) ||
        (direction == kBackward && start == zFindSettings::kFromBeginning))
        mpStart->SetSelIndex(zFindSettings::kFromCurrent);
}

void zFindDialog::StartChanged(TMessage& msg) {
    PreCommand(msg);
    if (msg.LParamHi() != CBN_SELCHANGE) return;
    int16_t start = mpStart->GetSelIndex();
    // Here the start wins: the end turns the direction backward, the beginning turns it forward,
    // and the current position leaves it alone.
    if (start == zFindSettings::kFromEnd) mpDirection->SetSelIndex(kBackward);
    if (start == zFindSettings::kFromBeginning) mpDirection->SetSelIndex(kForward);
}

RECT zFindDialog::KeptRect() { return gKeptRect; }
void zFindDialog::ForgetKeptRectForTest() { gKeptRect = RECT{0, 0, 0, 0}; }

DEFINE_RESPONSE_TABLE(zFindDialog, zDialog)
    RESPONSE(ID_FIRST + IDOK, &zFindDialog::Ok),
    RESPONSE(ID_FIRST + kFindTextId, &zFindDialog::TextChanged),
    RESPONSE(ID_FIRST + kFindDirectionId, &zFindDialog::DirectionChanged),
    RESPONSE(ID_FIRST + kFindStartId, &zFindDialog::StartChanged),
END_RESPONSE_TABLE

bool RunFindDialog(zFindSettings& settings) {
    // Cancelling leaves the caller's settings untouched. The dialog keeps a pointer to the copy,
    // which is declared first and so outlives it.
    zFindSettings copy = settings;
    zFindDialog dialog(copy);
    if (!zDialog::ExecuteOk(&dialog)) return false;
    settings = copy;
    // The choices are stored even when the text is empty, but the result is then false, as there
    // is nothing to find.
    return settings.text.CStr()[0] != 0;
}
