// Messages and questions: the button dialog (a message above up to nine
// buttons titled from a list or a "|"-separated text, "~" marking the
// default), the question functions built on it, the counting-down Alert, and
// the small OK and OK/Cancel dialogs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/str.h"
#include "core/strvec.h"
#include "gui/osguiwin.h"
#include "platform/wintypes.h"

class zBoldStatic;
class zButton;
class zStatic;

constexpr int16_t kMessageStaticId = 3401;
constexpr int16_t kMaxButtons = 9;

// The arrow cursor for a scope; the previous cursor comes back at its end.
class zArrowCursor : public zObject {
public:
    zArrowCursor();
    ~zArrowCursor() override;

private:
    HCURSOR mPrevious;
};

// The active window is disabled for a scope; at its end it is enabled,
// activated and given the focus again.
class zModalDisable : public zObject {
public:
    zModalDisable();
    ~zModalDisable() override;
    HWND Disabled() const { return mWindow; }

private:
    HWND mWindow;
};

class zButtonDialog : public zDialog {
public:
    zButtonDialog(const zStr& message, const zStrVec& titles);
    ~zButtonDialog() override;

    void SetupWindow() override;
    void CreateControls() override;
    // Ids 3 to 9 end the dialog with their id.
    void CmButton(TMessage& msg);

    // Runs the dialog; the index of the chosen title in the given list, -1
    // when the dialog did not open or ended without a button.
    int16_t Run();

    const zStr& Message() const { return mMessage; }
    int16_t DefaultIndex() const { return mDefaultIndex; }
    int16_t ButtonCount() const { return int16_t(mButtons.size()); }
    zButton* ButtonAt(int16_t position) const;
    const zStrVec& Titles() const { return mTitles; }
    // The index in the given list of the title at a position, and back.
    int16_t IndexAt(int16_t position) const;
    int16_t PositionOf(int16_t index) const;

    DECLARE_RESPONSE_TABLE(zButtonDialog);

private:
    void LayOutButtons();

    zBoldStatic* mStatic;
    zStr mMessage;
    std::vector<zButton*> mButtons;
    int16_t mDefaultIndex;
    zStrVec mTitles;              // the titles as given (and from the message)
    std::vector<int16_t> mIndex;  // position -> index in mTitles
};

class zOkCancelDialog : public zDialog {
public:
    explicit zOkCancelDialog(const zStr& message);
    ~zOkCancelDialog() override;

    // The library's set-up only, then the message and AfterSetup.
    void SetupWindow() override;
    void Ok(TMessage& msg) override;
    virtual void AfterSetup();
    virtual void BeforeOk();
    // Presses OK when its button is enabled.
    void OkIfEnabled();
    // True exactly for the end code 1 (OK).
    static bool Run(zDialog* dialog);

    zButton* OkBtn() const { return mOk; }
    zButton* CancelBtn() const { return mCancel; }
    zStatic* MessageStatic() const { return mStatic; }
    const zStr& Message() const { return mMessage; }

protected:
    zButton* mOk;
    zButton* mCancel;
    zStatic* mStatic;
    zStr mMessage;
};

class zOkDialog : public zDialog {
public:
    zOkDialog(const zStr& message, uint16_t helpContext);
    ~zOkDialog() override;

    void SetupWindow() override;
    void Ok(TMessage& msg) override;
    bool HasCancel() override { return false; }
    int16_t HelpContext() override { return int16_t(mHelpContext); }
    virtual void AfterSetup();
    virtual void BeforeOk();
    void OkIfEnabled();
    static bool Run(zDialog* dialog);

    zStatic* MessageStatic() const { return mStatic; }

protected:
    zStatic* mStatic;
    zStr mMessage;
    uint16_t mHelpContext;
};

// The further argument of the ask functions has no effect.
int16_t AskButtons(const zStr& message, const zStrVec& titles, int16_t unused = 0);
int16_t AskButtons(const zStr& message, const zStr& titles, int16_t unused = 0);
zStr AskButtonsText(const zStr& message, const zStrVec& titles, int16_t unused = 0);
void MessageOk(const zStr& message, int16_t unused = 0);
bool AskNoYesDefaultYes(const zStr& message);
bool AskNoYesDefaultNo(const zStr& message);
bool AskOkCancel(const zStr& message, bool okIsDefault);
// 0 Cancel, 1 No, 2 Yes; the default is 0, 1 or 2 likewise.
int16_t AskCancelNoYes(const zStr& message, int16_t defaultAnswer);
// False for Cancel; otherwise yes tells whether Yes was chosen.
bool AskCancelNoYes(const zStr& message, bool& yes, int16_t defaultAnswer);
// With seconds >= 1 OK presses itself when the time is up; true in both
// cases. Without, OK or Cancel: true for OK.
bool Alert(const zStr& message, int16_t seconds);
bool Alert(const zStr& message);
bool AlertExit(const zStr& message);

// The message with every "|" written "\|", so that it makes no buttons.
zStr EscapeTitleBars(const zStr& message);

// ---------------------------------------------------------------- choosing from a list

class zListBox;
class zRecordSet;

constexpr int16_t kChooseListId = 3402;

// The message above a list of texts; single choice keeps the chosen entry's
// number in index, multiple choice the chosen numbers in set. OK is enabled
// once an entry is selected; a double-click presses it.
class zChooseDialog : public zOkCancelDialog {
public:
    // Exactly one of index and set; anything else raises an error.
    zChooseDialog(const zStr& message, const zStrVec& texts, int32_t* index, zRecordSet* set);
    ~zChooseDialog() override;

    void AfterSetup() override;
    void BeforeOk() override;
    void ListNotify(TMessage& msg);

    zListBox* List() const { return mList; }

    DECLARE_RESPONSE_TABLE(zChooseDialog);

private:
    void LayOut();

    zListBox* mList;
    const zStrVec* mTexts;
    int32_t* mIndex;
    zRecordSet* mSet;
};

// True when the dialog ended with OK.
bool RunChooseDialog(const zStr& message, const zStrVec& texts, int32_t& index);
bool RunChooseDialog(const zStr& message, const zStrVec& texts, zRecordSet& set);
// The index preselects when it is in range; on OK it becomes the selected
// entry (unchanged when none is).
bool ChooseFromList(const zStr& message, const zStrVec& texts, int16_t& index);
bool ChooseFromList(const zStr& message, const zStrVec& texts, int8_t& index);
// The entry equal to chosen preselects; on OK chosen becomes the selected text.
bool ChooseFromList(const zStr& message, const zStrVec& texts, zStr& chosen);
// Every entry equal to one of chosen preselects; afterwards, whatever the
// answer, chosen holds the chosen entries' texts in list order.
bool ChooseSeveral(const zStr& message, const zStrVec& texts, zStrVec& chosen);
