/*
 * Checks that the products of an order fit on the destination drive, lists them, and unpacks them
 * from the CD. Prepare builds one record for each order line at the same index and must run before
 * the dialog, because the list and the retrieval take their count from it. Retrieve walks the
 * records and RetrieveOne marks those that were unpacked. The marks decide which lines leave the
 * order, so a skipped or failed product stays in it.
 */
#include "store/retrieve.h"

#include <cstring>
#include <limits>
#include <string>

#include "core/except.h"
#include "core/stdext.h"
#include "gui/muiwin.h"
#include "gui/osguiext.h"
#include "platform/controls.h"
#include "platform/dos.h"
#include "platform/user.h"
#include "storage/archive.h"
#include "storage/file.h"
#include "storage/fileutil.h"
#include "storage/osfwin.h"
#include "storage/path.h"
#include "store/instpath.h"
#include "store/qvobjekt.h"
#include "store/storeprog.h"

namespace {

constexpr int16_t kFaceCourier = 2;
constexpr int16_t kListFontHeight = 15;
constexpr uint16_t kListFontStyle = 8;
constexpr int16_t kNameShown = 29;  // longer names are cut to 26 and "..."
constexpr int16_t kNameCut = 26;
constexpr int16_t kPriceField = 13;

std::string Res(int16_t id) { return GetResString(id); }

// Each "%ld" of the format takes the next value, printed in full.
std::string FormatValues(const std::string& format, const int64_t* values, size_t count) {
    // The values are placed by hand because they are 64 bits wide, while a printf "%ld" takes a
    // long, which has 32 bits on Windows. A "%ld" with no value left for it is copied as it
    // stands.
    std::string out;
    size_t used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 3, "%ld") == 0 && used < count) {
            out += std::to_string(values[used++]);
            i += 2;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The order line's folder text from the catalogue's text file.
zStr FolderText(int16_t folder) {
    if (gpTextFile == nullptr) return zStr();
    return gpTextFile->Text(folder);
}

// Only the upper bound needs a check: the caller passes a sum of unsigned sizes, which cannot be
// negative.
int32_t ClampTo32(int64_t v) {
    return v > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(v);
}

// Replaces the first "%s" only, and a format without one is shown unchanged.
void Tell(const std::string& format, const char* name) {
    const size_t at = format.find("%s");
    std::string text = format;
    if (at != std::string::npos) text.replace(at, 2, name);
    CallAlert(text.c_str(), 0);
}

}  // namespace

zStr RetrievedMessage(int16_t n) {
    std::string text = Res(kIdRetrievedText);
    if (n == 1) text += Res(kIdOneProductText);
    else text += std::to_string(n) + Res(kIdProductsText);
    text += Res(kIdReadMeText);
    return zStr(text.c_str());
}

zStr SpaceNeededMessage(int64_t needed, int64_t available) {
    const int64_t values[] = {needed, available};
    return zStr(FormatValues(Res(kIdSpaceNeededText), values, 2).c_str());
}

zStr ProductsListLine(const LineItem& line) {
    std::string text = std::to_string(line.mPrice.mCopies);
    text += '\t';
    text += line.mPrice.ShortText().CStr();
    text += '\t';
    // strnlen stops at the end of the field, so a name that fills it without a NUL is not read
    // past its end.
    std::string name(line.mName, strnlen(line.mName, sizeof line.mName));
    // A name of 30 characters becomes 26 and three dots, 29 in all; a name of 29 stays whole.
    if (name.size() > size_t(kNameShown)) name = name.substr(0, size_t(kNameCut)) + "...";
    text += name;
    text += '\t';
    const std::string price = line.mPrice.PriceText().CStr();
    // A price of 5 characters gets 8 spaces in front, and one of 13 or more gets none. The columns
    // line up because InitControls gives the list a Courier font.
    if (price.size() < size_t(kPriceField)) text.append(size_t(kPriceField) - price.size(), ' ');
    text += price;
    return zStr(text.c_str());
}

// The name is set even when the answer is false, so a caller must test the answer before using it.
bool TargetFolderName(const zStr& folderText, zStr& name) {
    zPath folder;
    folder.SetDir(folderText.CStr());
    name = folder.LastDir();
    const char* n = name.CStr();
    if (n[0] == '\0') return false;
    // strspn counts the leading dots, and the name is dots only when that count is its whole
    // length: ".." gives 2 of 2 and is refused, "..a" gives 2 of 3 and passes.
    if (std::strspn(n, ".") == std::strlen(n)) return false;
    return std::strpbrk(n, "\\/:") == nullptr;
}

// ---------------------------------------------------------------- the dialog

zProductsDialog::zProductsDialog(zOrder* order)
    : zDialog("PRODUCTS"), mpOrder(order), mNumProducts(0), mpList(nullptr) {}

zProductsDialog::~zProductsDialog() = default;

const ProductToRetrieve& zProductsDialog::Product(int16_t i) const {
    if (i < 0 || i >= mNumProducts) AssertFailureExpr("i >= 0 && i < mNumProducts", "retrieve", int16_t(__LINE__));
    return maProducts[i];
}

bool zProductsDialog::Prepare() {
    mNumProducts = mpOrder != nullptr ? mpOrder->NumLineItems() : 0;
    const std::string cdPath = GetCDPath().CStr();
    // Summed in 64 bits, since several 32-bit sizes together can exceed 32 bits. Skipped products
    // leave the loop early and add nothing.
    int64_t total = 0;
    for (int16_t i = 0; i < mNumProducts; ++i) {
        ProductToRetrieve& p = maProducts[i];
        // A fresh record clears the marks and sizes that an earlier Prepare may have left.
        p = ProductToRetrieve();
        const LineItem& line = mpOrder->Line(i);
        std::memcpy(p.mName, line.mName, sizeof p.mName);
        p.mName[sizeof p.mName - 1] = '\0';
        p.mFolder = line.mFolder;
        p.mPriceIndex = line.mPriceIndex;
        const zStr folderText = FolderText(p.mFolder);
        p.mArchive.SetPath((cdPath + folderText.CStr() + "\\applic.enc").c_str());
        // A folder whose last name is empty or ".." would put the files
        // beside or above the destination: such a product is refused.
        if (!TargetFolderName(folderText, p.mTarget)) {
            p.mSkipped = 1;
            Tell(Res(kIdBadFolderText), folderText.CStr());
            continue;
        }
        // Opening a missing archive would raise the file error; the product
        // is named and left in the order instead.
        if (!FileExists(p.mArchive, 0)) {
            p.mSkipped = 1;
            Tell(Res(kIdMissingArchiveText), p.mName);
            continue;
        }
        zFile* file = FileOpenRead(p.mArchive);
        if (file != nullptr) {
            zArchiveHeader header;
            if (header.Read(*file)) {
                p.mNeeded = header.DiskSize();
                p.mProgress = header.ProgressSize();
            }
            FileClose(file);
        }
        total += p.mNeeded;
    }
    const int64_t available = FreeDiskSpace(DestinationDirectory().Text().CStr());
    if (total <= available) return true;
    CallAlert(SpaceNeededMessage(total, available).CStr(), 0);
    return false;
}

void zProductsDialog::CreateControls() {
    zDialog::CreateControls();
    mpList = MakeControl(new zListBox(this, kProductsListId));
}

void zProductsDialog::InitControls() {
    zDialog::InitControls();
    if (mpList == nullptr || mpList->HWindow == nullptr) return;
    mpList->SetFont(kFaceCourier, kListFontHeight, kListFontStyle);
    // ProductsListLine writes three tabs, so the short text, the name and the price use the first
    // three stops.
    int16_t stops[] = {15, 60, 195, 200, 205, 210};
    mpList->Send(LB_SETTABSTOPS, 6, LPARAM(stops));
    for (int16_t i = 0; i < mNumProducts; ++i) mpList->AddString(ProductsListLine(mpOrder->Line(i)).CStr());
}

bool zProductsDialog::RetrieveOne(ProductToRetrieve& product) {
    if (product.mSkipped) return false;
    zPath target(DestinationDirectory());
    target.AppendDir(product.mTarget.CStr(), true);
    std::string dir = target.Text().CStr();
    // Drops the closing backslash before the directory calls, but a drive root such as "C:\" has
    // just 3 characters and keeps it.
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    // True only when this call created the folder, so a folder that was there before is not
    // removed after a failure.
    const bool made = !DirExists(dir.c_str()) && dos::mkdir(dir.c_str()) == 0;
    bool unpacked = false;
    // An error while unpacking fails this product only; a folder made for
    // it is not left behind empty.
    zTry(
        [&] {
            StoreProgressPrompt(zStr((Res(kIdRetrievingText) + product.mTarget.CStr()).c_str()));
            unpacked = UnpackArchive(product.mArchive, zFileSpec(target), kUnpackReadOnly);
        },
        // The archive could not be opened (the unpacker asks about everything else).
        [&](int16_t) { Tell(Res(kIdMissingArchiveText), product.mName); });
    if (!unpacked) {
        // rmdir removes only an empty directory, so a folder that already holds unpacked files
        // stays.
        if (made) dos::rmdir(dir.c_str());
        return false;
    }
    product.mRetrieved = 1;
    return true;
}

int16_t zProductsDialog::Retrieve() {
    zWaitCursor wait;
    if (HWindow != nullptr) ShowWindow(HWindow, SW_HIDE);
    int64_t total = 0;
    for (int16_t i = 0; i < mNumProducts; ++i) total += maProducts[i].mProgress;
    int16_t count = 0;
    // The progress goes on every way out, an error included.
    struct ProgressScope {
        ProgressScope() { StoreProgressStart(false); }
        ~ProgressScope() { StoreProgressStop(); }
    } progress;
    // Must follow the scope object above, because StoreProgressSetTotal does nothing before a
    // progress exists. The maximum is one and a half times the summed sizes: 1000 gives 1500.
    StoreProgressSetTotal(ClampTo32(total + total / 2));
    for (int16_t i = 0; i < mNumProducts; ++i)
        if (RetrieveOne(maProducts[i])) ++count;
    // From the last line, so that the lines still to go keep their indices.
    for (int16_t i = int16_t(mNumProducts - 1); i >= 0; --i)
        if (maProducts[i].mRetrieved && mpOrder != nullptr) mpOrder->RemoveLineItem(i);
    return count;
}

// Retrieve has already destroyed the progress when the message appears. The dialog closes with OK
// even when nothing was retrieved.
void zProductsDialog::CmRetrieve(TMessage& msg) {
    const int16_t n = Retrieve();
    if (n >= 1) ShowQvAlert(RetrievedMessage(n));
    zDialog::Ok(msg);
}

// Sends a direct call of the virtual the same way as the response table. CmRetrieve names the base
// class's Ok explicitly; a plain Ok there would come back here without end.
void zProductsDialog::Ok(TMessage& msg) { CmRetrieve(msg); }

DEFINE_RESPONSE_TABLE(zProductsDialog, zDialog)
    RESPONSE(ID_FIRST + IDOK, &zProductsDialog::CmRetrieve),
END_RESPONSE_TABLE

void RunProducts(zOrder& order) {
    zProductsDialog dialog(&order);
    if (!dialog.Prepare()) return;
    ExecDialog(&dialog);
}
