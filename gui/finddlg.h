// The find dialog: the settings of a search through a list of names, run
// modally on the dialog resource "FIND" over a settings record the caller
// owns. Where it was last shown is kept for the rest of the run.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "gui/osguiwin.h"

class zComboBox;
class zEdit;
class zCheckBox;
class zRadioButton;

struct zFindSettings {
    // Match flags: bits 2-3 the kind, bit 4 ignore spacing and punctuation.
    static constexpr uint16_t kMatchKindMask = 0x000C;
    static constexpr uint16_t kMatchEqual = 0;
    static constexpr uint16_t kMatchStartWith = 4;
    static constexpr uint16_t kMatchContain = 8;
    static constexpr uint16_t kIgnorePunctuation = 0x0010;
    static constexpr int16_t kFromBeginning = 0;
    static constexpr int16_t kFromCurrent = 1;
    static constexpr int16_t kFromEnd = 2;
    static constexpr int16_t kStopAtFirst = 0;
    static constexpr int16_t kMarkMatching = 1;
    static constexpr int16_t kMarkNotMatching = 2;

    zStr text;
    uint16_t matchFlags = kMatchContain;
    uint8_t forward = 1;
    int16_t start = kFromBeginning;
    uint8_t wraparound = 0;
    int16_t action = kStopAtFirst;
};

constexpr int16_t kFindTextId = 21200;
constexpr int16_t kFindKindId = 21201;
constexpr int16_t kFindDirectionId = 21202;
constexpr int16_t kFindStartId = 21203;
constexpr int16_t kFindIgnoreId = 21204;
constexpr int16_t kFindWrapId = 21205;
constexpr int16_t kFindStopId = 21206;
constexpr int16_t kFindMarkId = 21207;
constexpr int16_t kFindMarkNotId = 21208;
constexpr int16_t kFindHelpContext = 2250;

class zFindDialog : public zDialog {
public:
    explicit zFindDialog(zFindSettings& settings);
    ~zFindDialog() override;

    void CreateControls() override;
    void InitControls() override;
    int16_t DefaultWidth() override { return 430; }
    int16_t DefaultHeight() override { return 208; }
    int16_t HelpContext() override { return kFindHelpContext; }
    void Ok(TMessage& msg) override;
    // The edit keeps the focus that SetupControls gave it.
    void WMInitDialog(TMessage& msg) override;

    void SetupControls();
    void ReadControls();

    void TextChanged(TMessage& msg);
    void DirectionChanged(TMessage& msg);
    void StartChanged(TMessage& msg);

    // The rectangle kept from the last run's OK; empty before.
    static RECT KeptRect();
    static void ForgetKeptRectForTest();

    DECLARE_RESPONSE_TABLE(zFindDialog);

private:
    zComboBox* mpKind;
    zComboBox* mpDirection;
    zComboBox* mpStart;
    zEdit* mpText;
    zCheckBox* mpIgnore;
    zCheckBox* mpWrap;
    zRadioButton* mpStop;
    zRadioButton* mpMark;
    zRadioButton* mpMarkNot;
    zFindSettings* mpSettings;
};

// True when OK was pressed with a text; the record changes only on OK.
bool RunFindDialog(zFindSettings& settings);
