/*
 * Holds the program's order and carries a purchase from the licence to the retrieval.
 * RunPurchaseOf asks for the licence, adds a line to the single order and lets the Quantity dialog
 * fill in its price part; RunOrderNow takes the order through the Purchase dialog and the
 * directory choice to RunProducts. The lines in use are the first mNumLineItems of ten fixed
 * slots, without gaps. Prices are kept as text and become pence for sums, which stop at the
 * largest 64-bit value.
 */
#include "store/orders.h"

#include <cstring>
#include <limits>

#include "core/except.h"
#include "core/stdext.h"
#include "gui/muiwin.h"
#include "platform/help.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"
#include "store/instpath.h"
#include "store/orderdlg.h"
#include "store/retrieve.h"
#include "store/storeprog.h"

namespace {
constexpr const char* kModule = "orders";
constexpr int16_t kRemoveAssertLine = 67;
constexpr int64_t kMaxPence = std::numeric_limits<int64_t>::max();
}  // namespace


zOrder* gpOrder = nullptr;

zOrder* MakeOrder() {
    if (gpOrder == nullptr) gpOrder = new zOrder;
    return gpOrder;
}

zPath& DestinationDirectory() {
    static zPath destination;
    return destination;
}

// ---------------------------------------------------------------- price parts

zStr PricePart::PriceText() const { return zStr(mPrice, kTextBytes); }
zStr PricePart::ShortText() const { return zStr(mShortText, kTextBytes); }

int16_t CopiesOfType(int16_t type) {
    if (type >= 0) return type;
    // This test must come before the negation: -1004 is one copy, while -5 is five.
    if (type < -1000) return 1;
    return int16_t(-type);
}

PricePart PricePartOf(const PriceLine& line) {
    PricePart part;
    part.mCopies = CopiesOfType(line.mType);
    std::memcpy(part.mShortText, line.mShortText, PricePart::kTextBytes);
    std::memcpy(part.mPrice, line.mPrice, PricePart::kTextBytes);
    return part;
}

// ---------------------------------------------------------------- zOrder

zOrder::zOrder() : mNumLineItems(0), maLineItems{} {}

// The bound is the ten slots, not the lines in use, since AddLineItem needs the slot after the
// last line. On an empty order the SetLast methods ask for slot -1 and fail here.
LineItem& zOrder::Slot(int16_t i) {
    if (i < 0 || i >= kMaxLines) AssertFailureExpr("i >= 0 && i < kMaxLines", kModule, int16_t(__LINE__));
    return maLineItems[i];
}

const LineItem& zOrder::Slot(int16_t i) const {
    if (i < 0 || i >= kMaxLines) AssertFailureExpr("i >= 0 && i < kMaxLines", kModule, int16_t(__LINE__));
    return maLineItems[i];
}

namespace {
void CopyName(LineItem& line, const char* name) {
    // Clearing all 34 bytes and then copying at most 33 leaves a closing NUL, which strncpy does
    // not write after a long name.
    std::memset(line.mName, 0, sizeof line.mName);
    if (name != nullptr) std::strncpy(line.mName, name, LineItem::kNameCopied);
}
}  // namespace

// The slot's price part keeps its old contents until SetLastPriceLine is called.
bool zOrder::AddLineItem(const char* name, int16_t folder) {
    if (Full()) return false;
    LineItem& line = Slot(mNumLineItems);
    line.mEmptied = 0;
    line.mFolder = folder;
    CopyName(line, name);
    ++mNumLineItems;
    return true;
}

void zOrder::SetLastName(const char* name) { CopyName(Slot(int16_t(mNumLineItems - 1)), name); }

void zOrder::SetLastPriceLine(const PricePart& part, int16_t priceIndex) {
    LineItem& line = Slot(int16_t(mNumLineItems - 1));
    line.mPrice = part;
    line.mPriceIndex = priceIndex;
}

void zOrder::RemoveLineItem(int16_t index) {
    if (index < 0) AssertFailureExpr("index >= 0", kModule, int16_t(__LINE__));
    if (index >= mNumLineItems) AssertFailureExpr("index < mNumLineItems", kModule, kRemoveAssertLine);
    for (int16_t i = index; i + 1 < mNumLineItems; ++i) maLineItems[i] = maLineItems[i + 1];
    --mNumLineItems;
    maLineItems[mNumLineItems].mEmptied = 1;
}

const char* zOrder::LineName(int16_t i) const { return Slot(i).mName; }
void zOrder::LinePrice(PricePart& destination, int16_t i) const { destination = Slot(i).mPrice; }
int16_t zOrder::LineFolder(int16_t i) const { return Slot(i).mFolder; }
int16_t zOrder::LinePriceIndex(int16_t i) const { return Slot(i).mPriceIndex; }
const LineItem& zOrder::Line(int16_t i) const { return Slot(i); }

// ---------------------------------------------------------------- prices

int64_t AddPence(int64_t a, int64_t b) {
    // The test subtracts because a + b itself could overflow.
    if (b > 0 && a > kMaxPence - b) return kMaxPence;
    return a + b;
}

namespace {
int64_t TimesTen(int64_t v) { return v > kMaxPence / 10 ? kMaxPence : v * 10; }
}  // namespace

int64_t ParsePrice(const char* text, size_t length) {
    if (text == nullptr) return 0;
    // Text before the price is skipped: in "Rs. 5" the point has no digit right after it, so
    // reading starts at the 5 and gives 500.
    size_t i = 0;
    auto digitAt = [&](size_t k) { return k < length && text[k] >= '0' && text[k] <= '9'; };
    // A price may start with its decimal point: ".50" is fifty pence.
    while (i < length && text[i] != '\0' && !digitAt(i) && !(text[i] == '.' && digitAt(i + 1))) ++i;
    int64_t value = 0;
    bool inDecimals = false;
    int16_t decimals = 0;
    for (; i < length && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            value = AddPence(TimesTen(value), c - '0');
            if (inDecimals && decimals < 2) ++decimals;
        } else if (c == '.') {
            inDecimals = true;
        } else if (c != ',') {
            break;
        }
    }
    // Brings the digits read to pence: "12" gives 1200, "1,234.5" is read as 12345 and gives
    // 123450, ".50" gives 50.
    if (decimals == 0) return TimesTen(TimesTen(value));
    if (decimals == 1) return TimesTen(value);
    return value;
}

// ---------------------------------------------------------------- the commands

bool LicenceAccepted(HWND window, const zStr& licencePath) {
    if (!FileExists(licencePath.CStr(), 0)) return true;
    zStr path(licencePath);
    if (!ShiftKeyDown()) path += ">License";
    // WinHelp does not wait for its window to close, so the question appears while the licence can
    // be read.
    WinHelp(window, path.CStr(), HELP_FORCEFILE, 0);
    return AskNoYesDefaultYes(zStr(GetResString(kIdAcceptLicenceText)));
}

void RunPurchaseOf(HWND window, const zStr& licencePath, const PriceRecord& price, int16_t folder) {
    // Asking first leaves the order untouched when the licence is refused.
    if (!LicenceAccepted(window, licencePath)) return;
    zOrder* order = MakeOrder();
    if (!order->AddLineItem(price.mName, folder)) {
        // Tell the user rather than drop the product after the licence was accepted.
        ShowQvAlert(zStr(GetResString(kIdOrderFullText)));
        return;
    }
    if (RunQuantity(price, *order)) RunOrderNow(order);
}

void RunProductPurchase(HWND window, const zStr& licencePath, const CardRecord& card) {
    PriceRecord price;
    ReadPriceRecord(price, card.mPrice);
    RunPurchaseOf(window, licencePath, price, card.mFolder);
}

void RunOrderNow(zOrder* order) {
    if (order == nullptr || order->NumLineItems() == 0) {
        ShowQvAlert(zStr(GetResString(kIdNoProductsText)));
        return;
    }
    if (!RunPurchase(*order)) return;
    // The user may have removed the last line in the dialog.
    if (order->NumLineItems() == 0) return;
    zFileSpec chosen;
    if (!ChooseDirectory(chosen)) return;
    DestinationDirectory() = chosen.Path();
    RunProducts(*order);
}
