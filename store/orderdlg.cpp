/*
 * Builds and runs the two modal order dialogs and formats their texts. Quantity tracks the picked
 * line in mSelected and writes it to the order's last line when either accepting button ends the
 * dialog; RunQuantity takes that line away again on another end. Purchase works directly on the
 * caller's order: it lists the lines, sums their price texts in mTotal and removes a list item and
 * its order line together. FormatTotal turns the sum back into text.
 */
#include "store/orderdlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/stdext.h"
#include "gui/osguiext.h"
#include "platform/controls.h"
#include "platform/profile.h"

namespace {

constexpr int16_t kFaceCourier = 2;
constexpr int16_t kFaceArial = 3;
constexpr uint16_t kBold = 32;

constexpr int16_t kLineX = 10;
constexpr int16_t kLineY = 80;
constexpr int16_t kLineStep = 20;
constexpr int16_t kLineWidth = 400;
constexpr int16_t kLineHeight = 20;

constexpr int16_t kNameShown = 29;  // longer names are cut to 26 and "..."
constexpr int16_t kNameCut = 26;
constexpr int16_t kPriceField = 13;

// The 12-byte price text of a line, or the record's price text, up to its NUL.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

// ---------------------------------------------------------------- Quantity

zStr QuantityLineText(const PriceLine& line) {
    const std::string price = Bounded(line.mPrice, sizeof line.mPrice);
    const int32_t type = line.mType;
    int16_t id = 0;
    int32_t number = 0;
    switch (type) {
        case 0: return zStr(GetResString(30644));
        case 1: id = 30640; break;
        case -1: id = 30641; break;
        case -1004: id = 30645; break;
        case -1006: id = 30646; break;
        case -1007: id = 30647; break;
        default:
            // Type 5 uses text 30642 with the number 5, type -3 text 30643 with 3: the sign picks
            // the text and is then dropped.
            id = type > 0 ? 30642 : 30643;
            number = type > 0 ? type : -type;
            break;
    }
    // The format is a resource text: 30642 and 30643 must hold an integer and then a string
    // conversion, the others just a string, or snprintf reads wrong arguments.
    const std::string format = GetResString(id);
    char text[256];
    if (id == 30642 || id == 30643)
        std::snprintf(text, sizeof text, format.c_str(), int(number), price.c_str());
    else
        std::snprintf(text, sizeof text, format.c_str(), price.c_str());
    return zStr(text);
}

int16_t UsablePriceLines(const PriceRecord& record) {
    // A damaged count must not reach past the record's ten lines.
    if (record.mLineCount < 0) return 0;
    if (record.mLineCount > PriceRecord::kMaxLines) return PriceRecord::kMaxLines;
    return record.mLineCount;
}

// The line count is fixed here for the dialog's life. Without a record it is 0, so no line buttons
// are made and LineButton answers null.
zQuantityDialog::zQuantityDialog(const PriceRecord* record, zOrder* order)
    : zDialog("QUANTITY"),
      mpRecord(record),
      mpOrder(order),
      mpPurchaseNow(nullptr),
      mpProduct(nullptr),
      maLines{},
      mLineCount(record != nullptr ? UsablePriceLines(*record) : 0),
      mSelected(0) {}

zQuantityDialog::~zQuantityDialog() = default;

void zQuantityDialog::CreateControls() {
    zDialog::CreateControls();
    mpPurchaseNow = ResourceButton(kQuantityPurchaseNowId);
    for (int16_t i = 0; i < mLineCount; ++i) {
        const zStr text = QuantityLineText(mpRecord->maLines[i]);
        maLines[i] = MakeControl(new zRadioButton(this, int16_t(kQuantityFirstLineId + i), text.CStr(), kLineX,
                                                  int16_t(kLineY + kLineStep * i), kLineWidth, kLineHeight));
    }
    mpProduct = MakeControl(new zBoldStatic(this, kQuantityProductId, 0));
}

void zQuantityDialog::InitControls() {
    zDialog::InitControls();
    if (mpRecord != nullptr) mpProduct->SetText(zStr(mpRecord->mName));
    if (zRadioButton* first = LineButton(mSelected)) first->Check();
    mpProduct->SetFont(kFaceArial, 30, kBold);
}

zRadioButton* zQuantityDialog::LineButton(int16_t i) const {
    return i >= 0 && i < mLineCount ? maLines[i] : nullptr;
}

// The buttons are kept exclusive by unchecking the old one here. A click on the selected button
// changes nothing, and an index without a button is ignored, since the response table covers ten
// ids whatever the count.
void zQuantityDialog::CmSelect(int16_t i) {
    if (i == mSelected || i < 0 || i >= mLineCount) return;
    if (zRadioButton* old = LineButton(mSelected)) old->Uncheck();
    maLines[i]->Check();
    mSelected = i;
}

// Overwrites the order's last line, so that line must have been added before the dialog runs.
void zQuantityDialog::StoreChoice() {
    if (mpRecord == nullptr || mpOrder == nullptr) return;
    mpOrder->SetLastPriceLine(PricePartOf(mpRecord->maLines[mSelected]), mSelected);
    mpOrder->SetLastName(mpRecord->mName);
}

void zQuantityDialog::Ok(TMessage& msg) {
    StoreChoice();
    zDialog::Ok(msg);
}

void zQuantityDialog::CmPurchaseNow(TMessage&) {
    StoreChoice();
    // Ending with the button's own id lets RunQuantity tell this end from IDOK.
    TDialog::CloseWindow(kQuantityPurchaseNowId);
}

DEFINE_RESPONSE_TABLE(zQuantityDialog, zDialog)
    RESPONSE(ID_FIRST + IDOK, &zQuantityDialog::Ok),
    RESPONSE(ID_FIRST + kQuantityPurchaseNowId, &zQuantityDialog::CmPurchaseNow),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 0, &zQuantityDialog::CmSelectN<0>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 1, &zQuantityDialog::CmSelectN<1>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 2, &zQuantityDialog::CmSelectN<2>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 3, &zQuantityDialog::CmSelectN<3>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 4, &zQuantityDialog::CmSelectN<4>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 5, &zQuantityDialog::CmSelectN<5>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 6, &zQuantityDialog::CmSelectN<6>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 7, &zQuantityDialog::CmSelectN<7>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 8, &zQuantityDialog::CmSelectN<8>),
    RESPONSE(ID_FIRST + kQuantityFirstLineId + 9, &zQuantityDialog::CmSelectN<9>),
END_RESPONSE_TABLE

bool RunQuantity(const PriceRecord& record, zOrder& order) {
    zQuantityDialog dialog(&record, &order);
    const int16_t end = ExecDialog(&dialog);
    if (end == kQuantityPurchaseNowId) return true;
    // The line stays in the order; false just means not to go on to the Purchase dialog.
    if (end == IDOK) return false;
    // Cancel, or a dialog that could not be made: the line just added goes.
    order.RemoveLineItem(int16_t(order.NumLineItems() - 1));
    return false;
}

// ---------------------------------------------------------------- Purchase

zStr PurchaseListLine(const LineItem& line) {
    std::string text = std::to_string(line.mPrice.mCopies);
    text += '\t';
    std::string name = Bounded(line.mName, sizeof line.mName);
    // A name of 29 characters fits as it is; one of 30 becomes 26 characters and "...", 29 again.
    if (name.size() > size_t(kNameShown)) name = name.substr(0, size_t(kNameCut)) + "...";
    text += name;
    text += '\t';
    const std::string price = Bounded(line.mPrice.mPrice, sizeof line.mPrice.mPrice);
    // The price has at most 12 bytes, so at least one space goes before it; "9.99" gets nine. The
    // padding lines up because the list uses a Courier face.
    if (price.size() < size_t(kPriceField)) text.append(size_t(kPriceField) - price.size(), ' ');
    text += price;
    return zStr(text.c_str());
}

// 1234 pence give "12.34" and 5 give ".05". Padding to two digits also keeps size() - 2 from going
// below zero. A negative sum counts as 0.
zStr FormatTotal(int64_t pence) {
    std::string digits = std::to_string(pence < 0 ? 0 : pence);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    if (GetProfileInt("intl", "iCurrDigits", 1) != 0) {
        digits.insert(digits.size() - 2, 1, '.');
    } else {
        // The pence are cut, not rounded: 1299 gives "12", and 50 leaves an empty text.
        digits.resize(digits.size() - 2);
        // Less than one unit would show nothing at all.
        if (digits.empty()) digits = "0";
    }
    return zStr(digits.c_str());
}

zPurchaseDialog::zPurchaseDialog(zOrder* order)
    : zDialog("PURCHASE"),
      mpRemove(nullptr),
      mpList(nullptr),
      mpPicture(nullptr),
      mpTotal(nullptr),
      mpOrder(order),
      mTotal(0) {}

zPurchaseDialog::~zPurchaseDialog() = default;

void zPurchaseDialog::CreateControls() {
    zDialog::CreateControls();
    mpRemove = ResourceButton(kPurchaseRemoveId);
    mpList = MakeControl(new zListBox(this, kPurchaseListId));
    auto* picture = new zBmpButton(this, kPurchasePictureId, "", 12, 12, 85, 85, false, kPurchasePictureId, POINT{0, 0});
    picture->SetDrawText(false);
    picture->SetDrawFace(false);
    mpPicture = MakeControl(picture);
    mpTotal = MakeControl(new zStatic(this, kPurchaseTotalId, 0));
}

void zPurchaseDialog::InitControls() {
    zDialog::InitControls();
    if (mpList->HWindow != nullptr) {
        mpList->SetFont(kFaceCourier, 15, 8);
        int16_t stops[] = {12, 60, 130, 135, 140};
        mpList->Send(LB_SETTABSTOPS, 5, LPARAM(stops));
    }
    FillList();
    ShowTotal();
}

void zPurchaseDialog::AddPrice(const char* text, size_t length) { mTotal = AddPence(mTotal, ParsePrice(text, length)); }

// Starts from zero each time: AddPence may have stopped at the largest value, and then subtracting
// a removed price would not give the right sum.
void zPurchaseDialog::Recount() {
    mTotal = 0;
    if (mpOrder == nullptr) return;
    for (int16_t i = 0; i < mpOrder->NumLineItems(); ++i) {
        PricePart part;
        mpOrder->LinePrice(part, i);
        AddPrice(part.mPrice, sizeof part.mPrice);
    }
}

// Adds to the list without clearing it, so it belongs to an empty list. Recount sets mTotal, which
// is why ShowTotal comes after this.
void zPurchaseDialog::FillList() {
    Recount();
    if (mpOrder == nullptr) return;
    for (int16_t i = 0; i < mpOrder->NumLineItems(); ++i) mpList->AddString(PurchaseListLine(mpOrder->Line(i)).CStr());
}

void zPurchaseDialog::ShowTotal() {
    if (mpTotal != nullptr) mpTotal->SetText(FormatTotal(mTotal));
}

void zPurchaseDialog::CmRemoveItem(TMessage&) {
    const int16_t selected = mpList->GetSelIndex();
    if (selected < 0) return;
    // One index serves both the list and the order, so the two must lose the same line together,
    // or later removals would hit another product.
    mpList->DeleteString(selected);
    if (mpOrder != nullptr) mpOrder->RemoveLineItem(selected);
    Recount();
    ShowTotal();
    if (mpList->GetCount() == 0 && OkButton() != nullptr) OkButton()->Enable(false);
}

DEFINE_RESPONSE_TABLE(zPurchaseDialog, zDialog)
    RESPONSE(ID_FIRST + kPurchaseRemoveId, &zPurchaseDialog::CmRemoveItem),
END_RESPONSE_TABLE

bool RunPurchase(zOrder& order) {
    zPurchaseDialog dialog(&order);
    // Lines removed in the dialog stay removed even when it is cancelled, as it edits the order
    // itself.
    return ExecDialog(&dialog) == IDOK;
}
