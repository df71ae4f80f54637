// The last step of an order: the space check on the destination drive, the
// Products to Retrieve dialog, and the retrieval that unpacks each ordered
// product's archive "applic.enc" from its folder on the CD into a folder of
// the same name under the destination directory.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "gui/osguiwin.h"
#include "storage/filespec.h"
#include "store/orders.h"

class zListBox;

constexpr int16_t kProductsListId = 31600;

// Texts of the retrieval.
constexpr int16_t kIdRetrievedText = 28701;      // "You have successfully downloaded "
constexpr int16_t kIdOneProductText = 28702;     // "one product."
constexpr int16_t kIdProductsText = 28703;       // " products."
constexpr int16_t kIdReadMeText = 28704;         // " Please read the arboleta.txt file ..."
constexpr int16_t kIdSpaceNeededText = 28705;    // "%ld bytes needed for products, %ld available."
constexpr int16_t kIdRetrievingText = 28706;     // "Retrieving: "
constexpr int16_t kIdBadFolderText = 28707;      // a folder that cannot name a target folder
constexpr int16_t kIdMissingArchiveText = 28708; // an archive that is not on the CD

// The message after n >= 1 products were retrieved.
zStr RetrievedMessage(int16_t n);
// The alert of a failed space check; the numbers are printed in full.
zStr SpaceNeededMessage(int64_t needed, int64_t available);
// A list line: copies, a tab, the short text, a tab, the name (over 29
// characters: its first 26 and "..."), a tab, the price right-justified in 13.
zStr ProductsListLine(const LineItem& line);
// The folder a product is retrieved into: the last directory of its CD
// folder text. False when that name is empty, made of dots only or holds a
// separator or drive colon, so that nothing can land outside the
// destination directory.
bool TargetFolderName(const zStr& folderText, zStr& name);

// One ordered product as the dialog was prepared.
struct ProductToRetrieve {
    zFileSpec mArchive;
    uint32_t mNeeded = 0;    // header offset 12
    uint32_t mProgress = 0;  // header offset 16
    char mName[LineItem::kNameBytes] = {};
    int16_t mFolder = 0;
    int16_t mPriceIndex = 0;
    zStr mTarget;            // the folder's name under the destination
    uint8_t mRetrieved = 0;
    uint8_t mSkipped = 0;    // archive missing or folder refused: never unpacked
};

class zProductsDialog : public zDialog {
public:
    explicit zProductsDialog(zOrder* order);
    ~zProductsDialog() override;

    // Builds one record per order line and checks the space; false (after
    // the alert) when the products do not fit.
    bool Prepare();
    // Unpacks the products, removes the retrieved lines from the order;
    // the number retrieved.
    int16_t Retrieve();

    void CreateControls() override;
    void InitControls() override;
    void Ok(TMessage& msg) override;
    void CmRetrieve(TMessage& msg);

    int16_t ProductCount() const { return mNumProducts; }
    const ProductToRetrieve& Product(int16_t i) const;
    zListBox* ListBox() const { return mpList; }

    DECLARE_RESPONSE_TABLE(zProductsDialog);

private:
    bool RetrieveOne(ProductToRetrieve& product);

    zOrder* mpOrder;
    int16_t mNumProducts;
    ProductToRetrieve maProducts[zOrder::kMaxLines];
    zListBox* mpList;
};

// Prepares the dialog over the order and, when the products fit, runs it.
void RunProducts(zOrder& order);
