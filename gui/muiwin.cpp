/*
 * Asks the user questions through modal dialogs: button sets of any titles, OK and Cancel boxes,
 * timed alerts and choices from a list. The question functions escape the message where needed,
 * build a button dialog and translate the pressed button back into its title's index, which stays
 * the same whichever button is the default. List choices pass the caller's index or record set
 * into the dialog, which preselects from it during set-up and writes to it only on OK. Scope
 * objects around each run put back the cursor and the disabled window, so their order of
 * construction matters.
 */
#include "gui/muiwin.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "core/diag.h"
#include "core/except.h"
#include "core/hm.h"
#include "core/modinit.h"
#include "core/pstr.h"
#include "core/recset.h"
#include "core/stdext.h"
#include "gui/osguiext.h"
#include "gui/progress.h"
#include "platform/kernel.h"
#include "platform/owl_app.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

constexpr int16_t kOkTitleId = 3403;
constexpr int16_t kExitTitleId = 3404;
constexpr int16_t kNoYesDefaultYesId = 3406;
constexpr int16_t kNoYesDefaultNoId = 3407;
constexpr int16_t kOkCancelDefaultOkId = 3408;
constexpr int16_t kOkCancelDefaultCancelId = 3409;
constexpr int16_t kCancelNoYesDefaultYesId = 3410;
constexpr int16_t kCancelNoYesDefaultNoId = 3411;
constexpr int16_t kCancelNoYesDefaultCancelId = 3412;

constexpr int16_t kButtonWidth = 85;
constexpr int16_t kButtonHeight = 25;

const char* Text(const zStr& s) { return s.CStr() != nullptr ? s.CStr() : ""; }

// Creates a control made after its dialog's window; null when it could not
// be made. The object is not deleted on failure: the dialog's base may hold
// it as its OK or Cancel button, and the dialog deletes its children.
template <class T>
T* CreateNow(T* control) {
    return control->TWindow::Create() ? control : nullptr;
}

// Lets time pass between two countdown steps: one waiting message is
// dispatched, or, when none waits, the empty poll yields (and advances the
// test clock). False when the program is quitting.
bool IdleBetweenSteps() {
    // The first peek leaves the message in the queue, so a quit message stays there for the outer
    // message loop to find. Other messages are then removed and dispatched one per call, which
    // keeps the countdown checked between them.
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) return true;
    if (msg.message == WM_QUIT) return false;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return true;
}

bool AlertHandler(const char* message, int16_t seconds) { return Alert(zStr(message), seconds); }

// Its constructor installs the handler during static initialisation, so alerts raised through the
// handler reach the dialogs here without an explicit set-up call.
struct RegisterAlert {
    RegisterAlert() { SetAlertHandler(&AlertHandler); }
} sRegisterAlert;

}  // namespace

// The button dialog cuts its message at bars and makes buttons of the pieces. Escaping keeps a bar
// as text: "a|b" becomes "a\|b", which the dialog shows as "a|b".
zStr EscapeTitleBars(const zStr& message) {
    zStr out;
    for (const char* p = Text(message); *p != '\0'; ++p) {
        if (*p == '|') out += '\\';
        out += *p;
    }
    return out;
}

// ---------------------------------------------------------------- scopes

zArrowCursor::zArrowCursor() : mPrevious(SetStdCursor(1)) {}

zArrowCursor::~zArrowCursor() { SetCursorTo(mPrevious); }

// The window active at construction is the one disabled and later restored, so this must be built
// before the dialog opens. With no active window both ends do nothing.
zModalDisable::zModalDisable() : mWindow(GetActiveWindow()) {
    if (mWindow != nullptr) EnableWindow(mWindow, FALSE);
}

zModalDisable::~zModalDisable() {
    // The window may have been destroyed while the dialog ran, so the handle is tested again
    // before use.
    if (mWindow == nullptr || !IsWindow(mWindow)) return;
    // Enabling comes first because a disabled window can't take the keyboard focus. The focus then
    // goes to the topmost child, or to the window itself when it has none.
    EnableWindow(mWindow, TRUE);
    SetActiveWindow(mWindow);
    HWND top = GetTopWindow(mWindow);
    SetFocus(top != nullptr ? top : mWindow);
}

// ---------------------------------------------------------------- zButtonDialog

zButtonDialog::zButtonDialog(const zStr& message, const zStrVec& titles)
    : zDialog("BUTTON"), mStatic(nullptr), mMessage(message), mDefaultIndex(0), mTitles(titles) {
    // Titles may travel inside the message: "Save?|Yes|No" leaves "Save?" as the message and
    // appends Yes and No after any titles passed in. An escaped bar also comes this way, since the
    // split is what removes its backslash.
    if (std::strchr(Text(message), '|') != nullptr) {
        // "\|" stays in its piece as "|".
        const zStrVec parts(message, '|');
        mMessage = parts.Count() > 0 ? parts.Text(0) : "";
        for (int16_t i = 1; i < parts.Count(); ++i) mTitles.Append(parts.Text(i));
    }
    mStatic = new zBoldStatic(this, kMessageStaticId, int16_t(mMessage.Length() + 1));
    if (mTitles.Count() == 0) mTitles.Append("OK");

    // Titles past the button limit stay in the list but get no button.
    const int16_t n = std::min<int16_t>(mTitles.Count(), kMaxButtons);
    std::vector<zStr> shown;
    for (int16_t i = 0; i < n; ++i) {
        shown.emplace_back(mTitles.Text(i));
        mIndex.push_back(i);
    }
    // A "~" title moves to the front without its mark; with several, the
    // last one wins. The position table keeps each title's own index.
    for (int16_t i = 0; i < n; ++i) {
        // With "No", "~Yes" and "Cancel" the shown order becomes Yes, No, Cancel and the index
        // table 1, 0, 2. Moving entry i to the front shifts only entries already examined, so the
        // loop can go on at i + 1.
        if (Text(shown[size_t(i)])[0] != '~') continue;
        const zStr title(Text(shown[size_t(i)]) + 1);
        const int16_t index = mIndex[size_t(i)];
        shown.erase(shown.begin() + i);
        mIndex.erase(mIndex.begin() + i);
        shown.insert(shown.begin(), title);
        mIndex.insert(mIndex.begin(), index);
        mDefaultIndex = index;
    }
    for (int16_t p = 0; p < n; ++p) {
        // Control ids are the shown position plus 1. Run depends on this to turn the dialog's
        // result back into a position.
        auto* button = new zButton(this, int16_t(p + 1), Text(shown[size_t(p)]), 0, 0, kButtonWidth, kButtonHeight,
                                   p == 0);
        // Made after the template's own button 1 is gone (CreateControls).
        button->DisableAutoCreate();
        mButtons.push_back(button);
    }
}

zButtonDialog::~zButtonDialog() = default;

zButton* zButtonDialog::ButtonAt(int16_t position) const {
    return position >= 0 && position < ButtonCount() ? mButtons[size_t(position)] : nullptr;
}

int16_t zButtonDialog::IndexAt(int16_t position) const {
    return position >= 0 && position < int16_t(mIndex.size()) ? mIndex[size_t(position)] : int16_t(-1);
}

// The inverse of IndexAt: it finds where a title's button ended up after the default was moved to
// the front.
int16_t zButtonDialog::PositionOf(int16_t index) const {
    for (size_t p = 0; p < mIndex.size(); ++p)
        if (mIndex[p] == index) return int16_t(p);
    return -1;
}

void zButtonDialog::CreateControls() {
    zDialog::CreateControls();
    // The template's button 1 is removed: the first button of the set
    // carries id 1 and takes Enter.
    if (HWND own = GetDlgItem(HWindow, IDOK)) DestroyWindow(own);
    // A button that couldn't be made turns into null but keeps its slot, so positions still match
    // the index table. The layout code tests each pointer for this reason.
    for (zButton*& button : mButtons) button = CreateNow(button);
}

void zButtonDialog::SetupWindow() {
    zDialog::SetupWindow();
    // Layout has to wait until the controls exist, because it measures their text and moves their
    // windows.
    LayOutButtons();
    if (zButton* first = ButtonAt(0); first != nullptr && first->HWindow != nullptr) SetFocus(first->HWindow);
}

void zButtonDialog::LayOutButtons() {
    mStatic->SetText(mMessage);
    mStatic->FitHeightToText();
    RECT s;
    mStatic->GetRect(s);
    const int16_t L = s.left, T = s.top, R = s.right, B = s.bottom;
    const int16_t n = ButtonCount();

    int16_t h = kButtonHeight;
    if (zButton* first = ButtonAt(0); first != nullptr) h = first->Height();
    for (zButton* b : mButtons)
        if (b != nullptr) b->FitWidthToText();

    // Titles in their given order, from the right, rows going up.
    int16_t x = int16_t(R - 30);
    // Rows are first placed relative to 0, which is the bottom edge of the lowest row; the whole
    // block is moved to its real height afterwards. With buttons 25 high, the second row's bottom
    // is at -32.
    int16_t y = 0;
    int16_t shift = 0;
    for (int16_t i = 0; i < n; ++i) {
        zButton* b = ButtonAt(PositionOf(i));
        if (b != nullptr) {
            b->SetRight(x, 0x404);
            b->SetBottom(y, 0x404);
            x = int16_t(b->Left() - 15);
        }
        if (i + 1 >= n) break;
        zButton* next = ButtonAt(PositionOf(int16_t(i + 1)));
        const int16_t w = next != nullptr ? next->Width() : 0;
        // A next button that overhangs the left edge by more than 30 starts a new row; a smaller
        // overhang is accepted and cured by the shift. With L 10 and x 70, a button 85 wide would
        // begin at -15, not below -20, so it stays in the row and ends up at 15.
        if (x - w < L) {
            if (x - w < L - 30) {
                x = int16_t(R - 30);
                y = int16_t(y - (h + 7));
            } else {
                shift = int16_t(shift + 30);
            }
        }
    }
    // Every row starts at least 30 left of the static's left edge, so one
    // shift of 30 brings them all inside; more would push the right column
    // past the client area.
    shift = std::min<int16_t>(shift, 30);

    // The topmost row goes below the static with a gap as wide as its top margin.
    int16_t top = 0;
    // The first existing button seeds the minimum; starting from 0 alone would be unreliable if
    // the tops were not all negative.
    bool any = false;
    for (zButton* b : mButtons) {
        if (b == nullptr) continue;
        top = any ? std::min(top, b->Top()) : b->Top();
        any = true;
    }
    // Brings the topmost button to B + T. With T 10, B 50 and two rows whose highest top is -57,
    // dy is 117 and that top lands at 60.
    const int16_t dy = int16_t(T + B - top);
    for (zButton* b : mButtons)
        if (b != nullptr) b->Offset(shift, dy, true);

    // Title 0 is placed first and so sits in the lowest row; its bottom plus the top margin gives
    // the client height. The width L + R leaves equal margins on both sides.
    int16_t bottom = B;
    if (zButton* first = ButtonAt(PositionOf(0)); first != nullptr) bottom = first->Bottom();
    SetClientSize(int16_t(L + R), int16_t(bottom + T), true);
    PlaceOnScreen(2, 3, true);
}

void zButtonDialog::CmButton(TMessage& msg) { ShutDownWindow(int16_t(WORD(msg.WParam))); }

// The result code is a button id, not a title index. For "No" and "~Yes", pressing Yes gives code
// 1, position 0 and answer 1. Code 2 is also IDCANCEL, so it answers the second shown button, or
// -1 when there is only one.
int16_t zButtonDialog::Run() {
    zModalDisable disable;
    const int16_t code = ExecDialog(this);
    if (code < 1 || code > ButtonCount()) return -1;
    return IndexAt(int16_t(code - 1));
}

// Ids 1 and 2 are IDOK and IDCANCEL, which the dialog base already answers, so the table starts at
// 3. A button with an id above 9 would need an entry of its own.
DEFINE_RESPONSE_TABLE(zButtonDialog, zDialog)
    RESPONSE(ID_FIRST + 3, &zButtonDialog::CmButton),
    RESPONSE(ID_FIRST + 4, &zButtonDialog::CmButton),
    RESPONSE(ID_FIRST + 5, &zButtonDialog::CmButton),
    RESPONSE(ID_FIRST + 6, &zButtonDialog::CmButton),
    RESPONSE(ID_FIRST + 7, &zButtonDialog::CmButton),
    RESPONSE(ID_FIRST + 8, &zButtonDialog::CmButton),
    RESPONSE(ID_FIRST + 9, &zButtonDialog::CmButton),
END_RESPONSE_TABLE

namespace {

// Runs the dialog's response to its OK button when that button is enabled.
void OkIfButtonEnabled(TDialog& dialog) {
    // The command is sent through the response dispatch rather than by calling a handler, so a
    // derived dialog's own OK handling runs just as for a real click. It has finished when this
    // returns.
    HWND ok = dialog.HWindow != nullptr ? GetDlgItem(dialog.HWindow, IDOK) : nullptr;
    if (ok == nullptr || !IsWindowEnabled(ok)) return;
    TMessage msg;
    msg.Receiver = dialog.HWindow;
    msg.Message = WM_COMMAND;
    msg.WParam = IDOK;
    dialog.DispatchAMessage(ID_FIRST + IDOK, msg);
}

}  // namespace

// ---------------------------------------------------------------- zOkCancelDialog

zOkCancelDialog::zOkCancelDialog(const zStr& message)
    : zDialog("OkCancel"), mOk(nullptr), mCancel(nullptr), mStatic(nullptr), mMessage(message) {
    mOk = new zButton(this, IDOK);
    mCancel = new zButton(this, IDCANCEL);
    mStatic = new zStatic(this, kMessageStaticId, int16_t(mMessage.Length() + 1));
}

zOkCancelDialog::~zOkCancelDialog() = default;

// The message is set before AfterSetup because an override may measure it, as zChooseDialog does
// when it fits the static's height.
void zOkCancelDialog::SetupWindow() {
    TDialog::SetupWindow();
    mStatic->SetText(mMessage);
    AfterSetup();
}

// BeforeOk runs while the controls still have their windows, which is the last chance for a
// derived dialog to read them. Cancel doesn't pass through here.
void zOkCancelDialog::Ok(TMessage& msg) {
    BeforeOk();
    TDialog::Ok(msg);
}

void zOkCancelDialog::AfterSetup() {}
void zOkCancelDialog::BeforeOk() {}

void zOkCancelDialog::OkIfEnabled() { OkIfButtonEnabled(*this); }

// Any result other than IDOK, a failure to open included, answers false.
bool zOkCancelDialog::Run(zDialog* dialog) { return ExecDialog(dialog) == IDOK; }

// ---------------------------------------------------------------- zOkDialog

zOkDialog::zOkDialog(const zStr& message, uint16_t helpContext)
    : zDialog("OK"), mStatic(nullptr), mMessage(message), mHelpContext(helpContext) {
    mStatic = new zStatic(this, kMessageStaticId, int16_t(mMessage.Length() + 1));
}

zOkDialog::~zOkDialog() = default;

// Follows the same order as zOkCancelDialog: the text first, then the hook, so an override finds
// the message in place.
void zOkDialog::SetupWindow() {
    zDialog::SetupWindow();
    mStatic->SetText(mMessage);
    AfterSetup();
}

void zOkDialog::Ok(TMessage& msg) {
    BeforeOk();
    zDialog::Ok(msg);
}

void zOkDialog::AfterSetup() {}
void zOkDialog::BeforeOk() {}

void zOkDialog::OkIfEnabled() { OkIfButtonEnabled(*this); }

bool zOkDialog::Run(zDialog* dialog) { return ExecDialog(dialog) == IDOK; }

// ---------------------------------------------------------------- questions

int16_t AskButtons(const zStr& message, const zStrVec& titles, int16_t) {
    // Declared before the dialog and therefore destroyed after it, so the previous cursor comes
    // back only once the dialog object is gone.
    zArrowCursor arrow;
    zButtonDialog dialog(message, titles);
    return dialog.Run();
}

int16_t AskButtons(const zStr& message, const zStr& titles, int16_t unused) {
    return AskButtons(message, zStrVec(titles, '|'), unused);
}

zStr AskButtonsText(const zStr& message, const zStrVec& titles, int16_t) {
    zArrowCursor arrow;
    zButtonDialog dialog(message, titles);
    const int16_t index = dialog.Run();
    // The index is checked against the dialog's own titles, not the parameter, because titles cut
    // from the message are added there. No answer gives an empty string.
    if (index < 0 || index >= dialog.Titles().Count()) return zStr("");
    return zStr(dialog.Titles().Text(index));
}

// An empty title list makes the dialog supply its single OK button. The message is not escaped
// here, so bars in it still define buttons.
void MessageOk(const zStr& message, int16_t unused) { AskButtons(message, zStrVec(), unused); }

// Index 1 means yes in both variants, since the default mark moves a button without changing its
// index. An unanswered dialog gives -1 and so counts as no.
bool AskNoYesDefaultYes(const zStr& message) {
    return AskButtons(EscapeTitleBars(message), zStr(zStrId(kNoYesDefaultYesId))) == 1;
}

bool AskNoYesDefaultNo(const zStr& message) {
    return AskButtons(EscapeTitleBars(message), zStr(zStrId(kNoYesDefaultNoId))) == 1;
}

bool AskOkCancel(const zStr& message, bool okIsDefault) {
    const int16_t id = okIsDefault ? kOkCancelDefaultOkId : kOkCancelDefaultCancelId;
    return AskButtons(EscapeTitleBars(message), zStr(zStrId(id))) == 0;
}

// Answers are 0 for cancel, 1 for no and 2 for yes. The default uses the same numbers, and a value
// other than 1 or 2 makes Cancel the default.
int16_t AskCancelNoYes(const zStr& message, int16_t defaultAnswer) {
    const int16_t id = defaultAnswer == 2   ? kCancelNoYesDefaultYesId
                       : defaultAnswer == 1 ? kCancelNoYesDefaultNoId
                                            : kCancelNoYesDefaultCancelId;
    const int16_t answer = AskButtons(EscapeTitleBars(message), zStr(zStrId(id)));
    // A dialog that did not open counts as Cancel.
    return answer >= 0 && answer <= 2 ? answer : int16_t(0);
}

// On cancel the answer is false and yes keeps its old value.
bool AskCancelNoYes(const zStr& message, bool& yes, int16_t defaultAnswer) {
    const int16_t answer = AskCancelNoYes(message, defaultAnswer);
    if (answer == 0) return false;
    yes = answer == 2;
    return true;
}

// Below one second there is no time limit and the user's choice is returned. With a limit the
// result is true however the wait ends: by time, by the progress window or by a quit message.
bool Alert(const zStr& message, int16_t seconds) {
    zArrowCursor arrow;
    if (seconds < 1) return AskButtons(EscapeTitleBars(message), zStr(zStrId(kOkCancelDefaultOkId))) == 0;

    zProgress progress(0, message, zStr(zStrId(kOkTitleId)));
    BeepTimes(1);
    const int32_t total = int32_t(seconds) * 1000;
    const DWORD start = GetCurrentTime();
    int32_t last = seconds;
    for (;;) {
        const int32_t remaining = total - TickDiff(GetCurrentTime(), start);
        if (remaining <= 0) break;
        // Whole seconds left, rounded up: the plain message shows for the
        // first second.
        const int32_t shown = (remaining + 999) / 1000;
        // The prompt is rewritten only when the whole second changes. With 5 seconds, 4001 ms left
        // still rounds up to 5 and keeps the plain message; at 4000 ms the text changes to 4.
        if (shown != last) {
            zStr prompt(message);
            prompt += "\n (I will self-click OK in ";
            prompt += shown;
            prompt += " seconds.)";
            progress.SetPrompt(prompt);
            last = shown;
        }
        if (!progress.Step()) break;
        if (!IdleBetweenSteps()) break;
    }
    return true;
}

bool Alert(const zStr& message) { return Alert(message, 30); }

bool AlertExit(const zStr& message) {
    zStr title{zStrId(kExitTitleId)};
    title += " ";
    title += ProductShortName();
    // The title goes in as a list entry, not as a string to be split, so a bar in the product name
    // can't create a second button.
    zStrVec titles;
    titles.Append(title);
    AskButtons(EscapeTitleBars(message), titles);
    return true;
}

// ---------------------------------------------------------------- zChooseDialog

namespace {

constexpr const char* kChooseModule = "muiwin";
constexpr int16_t kNoMatchId = 3423;
constexpr int16_t kChooseMargin = 20;

// The chosen numbers of ChooseSeveral.
using ChosenIndexes = zPlainRecordSet;

bool IsTextAt(const zStrVec& texts, int16_t i, const zStr& text) { return zStr(texts.Text(i)) == text; }

}  // namespace

// The dialog keeps pointers to the caller's texts and result, so these must outlive it. Exactly
// one of index and set must be given: the index selects single choice, the set several. Both or
// neither is reported as an error.
zChooseDialog::zChooseDialog(const zStr& message, const zStrVec& texts, int32_t* index, zRecordSet* set)
    : zOkCancelDialog(message), mList(nullptr), mTexts(&texts), mIndex(index), mSet(set) {
    if ((index == nullptr) == (set == nullptr)) ReportError(kErrGeneral, kChooseModule, 778, "Bad choose dialog params.");
    mList = new zListBox(this, kChooseListId, 30, 50, 250, 100);
    // Sorting is turned off because a list position is used directly as the index into the texts.
    mList->Attr.Style &= ~DWORD(LBS_SORT);
    if (mSet != nullptr) mList->Attr.Style |= LBS_MULTIPLESEL | LBS_EXTENDEDSEL;
}

zChooseDialog::~zChooseDialog() = default;

void zChooseDialog::AfterSetup() {
    mStatic->SetFont(mStatic->FontFace(), mStatic->FontSize(), 32);
    const int16_t count = mTexts->Count();
    for (int16_t i = 0; i < count; ++i) mList->AddString(mTexts->Text(i) != nullptr ? mTexts->Text(i) : "");
    if (mIndex != nullptr) {
        if (*mIndex >= 0 && *mIndex < count) mList->SetSelIndex(int16_t(*mIndex));
    } else {
        int32_t lo = 0;
        int32_t hi = 0;
        // False means there is nothing to preselect. The walk starts at 0 or above and stops at
        // the first number past the texts, so set members outside the list are ignored.
        if (mSet->RecordsBounds(lo, hi)) {
            for (int32_t v = mSet->RecordsNext(std::max<int32_t>(lo, 0)); v >= 0 && v < count;
                 v = mSet->RecordsNext(v + 1)) {
                const int16_t one = int16_t(v);
                mList->SetSelIndexes(&one, 1, true);
            }
        }
    }
    // OK starts disabled unless something was preselected, which keeps a single choice from being
    // confirmed with no entry.
    mOk->Enable(mList->GetSelCount() > 0);
    LayOut();
}

// Works from the edges inwards: the message at the top, the buttons at the bottom right, then the
// list in what remains. The message gets its width before its height is fitted, since wrapping
// depends on it. With the list's top at 63 and OK's top at 215, the list is 215 - 20 - 63 = 132
// high.
void zChooseDialog::LayOut() {
    int16_t w = 0;
    int16_t h = 0;
    GetClientSize(w, h);
    mStatic->Move(kChooseMargin, kChooseMargin, int16_t(w - 2 * kChooseMargin), mStatic->Height(), true);
    mStatic->FitHeightToText();
    mOk->FitWidthToText();
    mOk->SetRight(int16_t(w - kChooseMargin), 4);
    mOk->SetBottom(int16_t(h - kChooseMargin), 0x400);
    mCancel->FitWidthToText();
    mCancel->SetRight(int16_t(mOk->Left() - kChooseMargin), 4);
    mCancel->SetTop(mOk->Top(), 0x400);
    const int16_t top = int16_t(mStatic->Bottom() + 3);
    mList->Move(kChooseMargin, top, int16_t(w - 2 * kChooseMargin),
                int16_t(std::max(0, mOk->Top() - kChooseMargin - top)), true);
    PlaceOnScreen(2, 3, true);
}

// A selection turns OK on and nothing here turns it off again, so a list of several choices can be
// confirmed after everything is deselected. A double click acts as OK only while that button is
// enabled.
void zChooseDialog::ListNotify(TMessage& msg) {
    switch (msg.LParamHi()) {
    case LBN_SELCHANGE:
        if (mList->GetSelCount() > 0) mOk->Enable(true);
        break;
    case LBN_DBLCLK: OkIfEnabled(); break;
    default: DefChildProc(msg); break;
    }
}

// The caller's values are written only here, so Cancel leaves them as they were. A single choice
// with nothing selected keeps the old index; several choices with nothing selected give an empty
// set.
void zChooseDialog::BeforeOk() {
    if (mIndex != nullptr) {
        const int16_t selected = mList->GetSelIndex();
        if (selected >= 0) *mIndex = selected;
        return;
    }
    mSet->RecordsClear();
    const int16_t count = mList->GetSelCount();
    if (count <= 0) return;
    HMHdl block = HMAlloc(int32_t(count) * 2, 0, kHMNoFill, kChooseModule, 859);
    zHMHandle owned(block);
    auto* indexes = static_cast<int16_t*>(HMLock(block, kChooseModule, 861));
    const int16_t got = mList->GetSelIndexes(indexes, count);
    for (int16_t i = 0; i < got; ++i) mSet->RecordsAdd(indexes[i]);
    HMUnlock(block, kChooseModule, 867);
}

DEFINE_RESPONSE_TABLE(zChooseDialog, zOkCancelDialog)
    RESPONSE(ID_FIRST + kChooseListId, &zChooseDialog::ListNotify),
END_RESPONSE_TABLE

namespace {

// Differs from the original in one point: a dialog that could not be made
// answers false, not as if the user had chosen.
template <class Chosen>
bool RunChoose(const zStr& message, const zStrVec& texts, int32_t* index, Chosen* set) {
    // Locals are destroyed in reverse order: the dialog goes first, then the window beneath is
    // enabled again, and the cursor is restored last.
    zArrowCursor arrow;
    zModalDisable disable;
    zChooseDialog dialog(message, texts, index, set);
    return ExecDialog(&dialog) == IDOK;
}

}  // namespace

bool RunChooseDialog(const zStr& message, const zStrVec& texts, int32_t& index) {
    return RunChoose<zRecordSet>(message, texts, &index, nullptr);
}

bool RunChooseDialog(const zStr& message, const zStrVec& texts, zRecordSet& set) {
    return RunChoose(message, texts, nullptr, &set);
}

// The incoming index is the preselection, and an index outside the list preselects nothing. It
// changes only when the answer is true.
bool ChooseFromList(const zStr& message, const zStrVec& texts, int16_t& index) {
    int32_t chosen = index;
    if (!RunChooseDialog(message, texts, chosen)) return false;
    index = int16_t(chosen);
    return true;
}

bool ChooseFromList(const zStr& message, const zStrVec& texts, int8_t& index) {
    int32_t chosen = index;
    if (!RunChooseDialog(message, texts, chosen)) return false;
    // An entry past what 8 bits hold cannot be given back.
    if (chosen > INT8_MAX) return false;
    index = int8_t(chosen);
    return true;
}

bool ChooseFromList(const zStr& message, const zStrVec& texts, zStr& chosen) {
    int32_t index = -1;
    // The first text equal to the incoming one is preselected. When none matches, a diagnostic
    // line is written and the dialog still opens, with no selection.
    for (int16_t i = 0; i < texts.Count(); ++i) {
        if (IsTextAt(texts, i, chosen)) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        zStr line{zStrId(kNoMatchId)};
        line.ReplaceAll(zStr(zStrId(3414)), chosen);
        Diag() << Text(line);
    }
    if (!RunChooseDialog(message, texts, index)) return false;
    if (index >= 0 && index < texts.Count()) chosen = texts.Text(int16_t(index));
    return true;
}

// The set is filled with the texts already in chosen, matched by content, and serves as the
// preselection.
bool ChooseSeveral(const zStr& message, const zStrVec& texts, zStrVec& chosen) {
    ChosenIndexes set;
    for (int16_t i = 0; i < texts.Count(); ++i) {
        for (int16_t j = 0; j < chosen.Count(); ++j) {
            if (IsTextAt(texts, i, zStr(chosen.Text(j)))) {
                set.RecordsAdd(i);
                break;
            }
        }
    }
    const bool ok = RunChooseDialog(message, texts, set);
    zStrVec result;
    // The result is rebuilt after Cancel too, then from the preselection. With texts A, B, C and
    // chosen C, X, A, C, it becomes A, C: in list order, without the unknown text or the repeat.
    for (int32_t v = set.RecordsNext(0); v >= 0 && v < texts.Count(); v = set.RecordsNext(v + 1))
        result.Append(texts.Text(int16_t(v)));
    chosen = result;
    return ok;
}
