// The order's dialogs: Quantity, where the user picks one price line of the
// product just added to the order, and Purchase, which lists the order with
// its total and lets lines be removed.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "gui/osguiwin.h"
#include "store/orders.h"
#include "store/qvobjekt.h"

class zBmpButton;
class zBoldStatic;
class zButton;
class zListBox;
class zRadioButton;
class zStatic;

// ---------------------------------------------------------------- Quantity

constexpr int16_t kQuantityPurchaseNowId = 30600;
constexpr int16_t kQuantityProductId = 30602;
constexpr int16_t kQuantityFirstLineId = 30604;  // price lines 30604 to 30613

// The radio button's text of a price line, by its type.
zStr QuantityLineText(const PriceLine& line);
// The record's line count as buttons are made for it: 0 to 10.
int16_t UsablePriceLines(const PriceRecord& record);

class zQuantityDialog : public zDialog {
public:
    zQuantityDialog(const PriceRecord* record, zOrder* order);
    ~zQuantityDialog() override;

    void CreateControls() override;
    void InitControls() override;
    // "Add to Order": the choice goes into the order's last line, then OK.
    void Ok(TMessage& msg) override;
    // "Purchase Now": the same, ending with 30600.
    void CmPurchaseNow(TMessage& msg);
    void CmSelect(int16_t i);
    template <int16_t I>
    void CmSelectN(TMessage&) {
        CmSelect(I);
    }

    int16_t Selected() const { return mSelected; }
    int16_t LineCount() const { return mLineCount; }
    zRadioButton* LineButton(int16_t i) const;
    zBoldStatic* ProductStatic() const { return mpProduct; }

    DECLARE_RESPONSE_TABLE(zQuantityDialog);

private:
    void StoreChoice();

    const PriceRecord* mpRecord;
    zOrder* mpOrder;
    zButton* mpPurchaseNow;
    zBoldStatic* mpProduct;
    zRadioButton* maLines[PriceRecord::kMaxLines];
    int16_t mLineCount;
    int16_t mSelected;
    zStr mUnused;
};

// Runs the Quantity dialog for the order's last line. True for "Purchase
// Now"; "Add to Order" keeps the line; any other end removes it.
bool RunQuantity(const PriceRecord& record, zOrder& order);

// ---------------------------------------------------------------- Purchase

constexpr int16_t kPurchaseListId = 27600;
constexpr int16_t kPurchaseRemoveId = 27601;
constexpr int16_t kPurchasePictureId = 27602;
constexpr int16_t kPurchaseTotalId = 27603;

// The list line of an order line: copies, a tab, the name (over 29
// characters: its first 26 and "..."), a tab, the price right-justified in 13.
zStr PurchaseListLine(const LineItem& line);
// The total as the Purchase dialog shows it: "." before the last two digits,
// or without them when "intl" "iCurrDigits" is 0.
zStr FormatTotal(int64_t pence);

class zPurchaseDialog : public zDialog {
public:
    explicit zPurchaseDialog(zOrder* order);
    ~zPurchaseDialog() override;

    void CreateControls() override;
    void InitControls() override;
    void CmRemoveItem(TMessage& msg);

    // Lists the order's lines and adds up their prices.
    void FillList();
    void ShowTotal();
    // Adds a price text's value to the total.
    void AddPrice(const char* text, size_t length);
    int64_t Total() const { return mTotal; }

    zListBox* ListBox() const { return mpList; }
    zButton* RemoveButton() const { return mpRemove; }
    zBmpButton* PictureButton() const { return mpPicture; }
    zStatic* TotalStatic() const { return mpTotal; }

    DECLARE_RESPONSE_TABLE(zPurchaseDialog);

private:
    void Recount();

    zButton* mpRemove;
    zListBox* mpList;
    zBmpButton* mpPicture;
    zStatic* mpTotal;
    zOrder* mpOrder;
    int64_t mTotal;
};

// Runs the Purchase dialog over the order; true for "Purchase".
bool RunPurchase(zOrder& order);
