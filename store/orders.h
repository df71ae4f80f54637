// The order: up to ten lines of products chosen for retrieval, each with the
// chosen price line of its product; the price texts and their value in
// pence; and the card commands that fill the order and lead on to the
// Purchase dialog, the destination directory and the retrieval.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/object.h"
#include "core/str.h"
#include "platform/wintypes.h"
#include "storage/path.h"
#include "store/qvobjekt.h"

// The price part of an order line: the chosen price line with its type
// turned into a number of copies. The texts fill their fields and need not
// end in a NUL.
struct PricePart {
    static constexpr int16_t kTextBytes = 12;

    int16_t mCopies = 0;
    char mShortText[kTextBytes] = {};
    char mPrice[kTextBytes] = {};

    zStr PriceText() const;
    zStr ShortText() const;
};

// A price line's type as a number of copies: a positive type as it is, a
// type below -1000 (upgrades, bundles) one copy, another negative type n
// -n copies (without manuals), 0 ("Other") none.
int16_t CopiesOfType(int16_t type);
// The price part of a price line: its copies, its short text and the first
// 12 bytes of its price text.
PricePart PricePartOf(const PriceLine& line);

struct LineItem {
    static constexpr int16_t kNameBytes = 34;
    static constexpr int16_t kNameCopied = 33;

    PricePart mPrice;
    uint8_t mEmptied = 0;  // 1 in the slot a removal left empty; nothing reads it
    char mName[kNameBytes] = {};
    int16_t mFolder = 0;      // index of the product's folder text
    int16_t mPriceIndex = 0;  // index of the chosen line in the price record
};

class zOrder : public zObject {
public:
    static constexpr int16_t kMaxLines = 10;

    zOrder();

    // False when ten lines exist; otherwise a new last line for the product.
    bool AddLineItem(const char* name, int16_t folder);
    // The last line in use takes the name (at most 33 bytes) / the price part.
    void SetLastName(const char* name);
    void SetLastPriceLine(const PricePart& part, int16_t priceIndex);
    // Later lines move down by one. An index outside the lines in use is an
    // assertion failure.
    void RemoveLineItem(int16_t index);

    // Line i of the ten slots; an index outside 0..9 is an assertion failure.
    const char* LineName(int16_t i) const;
    void LinePrice(PricePart& destination, int16_t i) const;
    int16_t LineFolder(int16_t i) const;
    int16_t LinePriceIndex(int16_t i) const;
    const LineItem& Line(int16_t i) const;

    int16_t NumLineItems() const { return mNumLineItems; }
    bool Full() const { return mNumLineItems >= kMaxLines; }

private:
    LineItem& Slot(int16_t i);
    const LineItem& Slot(int16_t i) const;

    int16_t mNumLineItems;
    LineItem maLineItems[kMaxLines];
};

// The program's order, made once and kept for the whole run (null before).
extern zOrder* gpOrder;
// Makes the program's order when there is none; answers it.
zOrder* MakeOrder();

// The directory the ordered products are retrieved into, set by Order Now.
zPath& DestinationDirectory();

// A price text's value in pence, read from its first digit: digits and ","
// (skipped) and "." (the decimals begin); any other character ends it. Two
// decimals are assumed: none gives x100, one x10. No digit gives 0; a value
// beyond 64 bits stays at the largest one. At most length bytes are read.
int64_t ParsePrice(const char* text, size_t length = SIZE_MAX);
// a + b, staying at the largest value instead of passing it.
int64_t AddPence(int64_t a, int64_t b);

// Text ids of the order.
constexpr int16_t kIdNoProductsText = 24602;
constexpr int16_t kIdOrderFullText = 24603;
constexpr int16_t kIdAcceptLicenceText = 30080;

// The licence question: when the licence file exists it is shown in help
// (its ">License" window unless Shift is held) and the user is asked to
// accept it; without the file the licence counts as accepted.
bool LicenceAccepted(HWND window, const zStr& licencePath);
// Purchase of a product: the licence, a new order line, the Quantity dialog,
// and Order Now after "Purchase Now". A full order is told so in an alert.
void RunPurchaseOf(HWND window, const zStr& licencePath, const PriceRecord& price, int16_t folder);
// The same for a product card's record (its price record read from the
// catalogue's price file).
void RunProductPurchase(HWND window, const zStr& licencePath, const CardRecord& card);
// Order Now: the Purchase dialog over the order, the destination directory,
// then the retrieval. An order without lines (or none) is told so.
void RunOrderNow(zOrder* order);
