/*
 * Finds product cards by name and opens the chosen one. zProductLineProvider holds the entries,
 * each with its card, name, publisher and category index, taken from the CD's index or built from
 * the card and text files, which must be open by then. The two combo boxes send their keys through
 * FilterChanged to SetFilter, where 0 lets everything through; the list shows the lines that
 * remain, and Ok turns the chosen line back into a card. A built index is written to the install
 * directory when the provider is destroyed.
 */
#include "store/qvfind.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/stdext.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "storage/file.h"
#include "storage/osfwin.h"
#include "store/catalog.h"
#include "store/instpath.h"
#include "store/qvobjekt.h"

namespace {

zStr IndexPath(const zStr& directory) {
    zStr path(directory);
    const uint16_t n = path.Length();
    if (n == 0 || path.CStr()[n - 1] != '\\') path += "\\";
    path += kFindIndexName;
    return path;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// <0, 0, >0: the typed text against the start of name, without case.
int ComparePrefix(const char* typed, const char* name) {
    // The loop stops at the end of the typed text, so "wor" equals "Works" and an empty text
    // equals every name. A shorter name stops it at its NUL, which compares lower: "works" against
    // "Wor" gives 1.
    for (; *typed != '\0'; ++typed, ++name) {
        // Unsigned bytes keep characters above 127 in the order of strcmp, which Build sorts by.
        const unsigned char a = uint8_t(LowerAscii(*typed));
        const unsigned char b = uint8_t(LowerAscii(*name));
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

// Low byte first on any machine: -2 is stored as FE FF.
void Put16(uint8_t* at, int16_t value) {
    at[0] = uint8_t(uint16_t(value) & 0xFF);
    at[1] = uint8_t(uint16_t(value) >> 8);
}

int16_t Get16(const uint8_t* at) { return int16_t(uint16_t(at[0] | (at[1] << 8))); }

bool InFile(zObjectFile* file, int16_t index) { return file != nullptr && index >= 0 && index < file->Count(); }

}  // namespace

// ---------------------------------------------------------------- zProductLineProvider

zProductLineProvider::zProductLineProvider()
    : mCount(0),
      mPublisherFilter(0),
      mCategoryFilter(0),
      mFilteredCount(0),
      maFiltered{},
      maEntries{},
      mBuilt(0),
      mReadFromCD(0) {
    // An index that is absent or rejected leads on to Build; mReadFromCD then stays 0, which lets
    // the destructor write the new one.
    if (ReadCDIndex()) {
        mReadFromCD = 1;
        return;
    }
    Build();
}

zProductLineProvider::~zProductLineProvider() {
    // mBuilt stays 0 when the card or text file was not open, so no empty index is written.
    if (mReadFromCD != 0 || mBuilt == 0) return;
    // The program goes on without a written index: the next start builds it again.
    zErrorContext context("qvfind");
    // Errors must end here, as an exception leaving a destructor would end the program. The
    // context is declared outside zTry so that the handler can still read its message.
    zTry([&] { WriteIndex(); },
         [&](int16_t) {
             Diag() << "The product index was not written: " << context.FirstMessageText() << "\n";
         });
}

bool zProductLineProvider::ReadCDIndex() {
    const zStr path = IndexPath(GetCDPath());
    if (!FileExists(path.CStr(), 0)) return false;
    std::vector<uint8_t> bytes(size_t(kFindIndexBytes), 0);
    int32_t got = 0;
    {
        zFile file;
        if (!file.OpenReport(path, zFile::kReadOnly)) return false;
        got = file.RawRead(bytes.data(), kFindIndexBytes, false);
        file.Close();
    }
    if (FromBytes(bytes.data(), got)) return true;
    Diag() << path.CStr() << " does not fit the catalogue; the product index is built.\n";
    mCount = 0;
    return false;
}

bool zProductLineProvider::FromBytes(const uint8_t* bytes, int32_t size) {
    if (size < 2) return false;
    const int16_t count = Get16(bytes);
    if (count < 0 || count > kFindIndexEntries || size < 2 + int32_t(count) * kFindEntryBytes) return false;
    // Entries are checked in a local array first, so a rejected index leaves maEntries as it was.
    zFindEntry entries[kFindIndexEntries];
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* at = bytes + 2 + int32_t(i) * kFindEntryBytes;
        zFindEntry& e = entries[i];
        e.mCard = Get16(at);
        e.mName = Get16(at + 2);
        e.mPublisher = Get16(at + 4);
        e.mCategory = Get16(at + 6);
        // One number outside the open files rejects the whole table, since NameOfLine and
        // LineToCard later use these numbers without testing them.
        if (!InFile(gpCardFile, e.mCard) || !InFile(gpTextFile, e.mName) || !InFile(gpTextFile, e.mPublisher) ||
            !InFile(gpTextFile, e.mCategory))
            return false;
    }
    std::copy(entries, entries + count, maEntries);
    mCount = count;
    Filter();
    return true;
}

void zProductLineProvider::ToBytes(uint8_t bytes[kFindIndexBytes]) const {
    // Places without an entry become zeros; WriteIndex writes the full size whatever the count.
    std::memset(bytes, 0, size_t(kFindIndexBytes));
    Put16(bytes, mCount);
    for (int16_t i = 0; i < mCount; ++i) {
        uint8_t* at = bytes + 2 + int32_t(i) * kFindEntryBytes;
        Put16(at, maEntries[i].mCard);
        Put16(at + 2, maEntries[i].mName);
        Put16(at + 4, maEntries[i].mPublisher);
        Put16(at + 6, maEntries[i].mCategory);
    }
}

void zProductLineProvider::Build() {
    mCount = 0;
    if (gpCardFile == nullptr || gpTextFile == nullptr) return;
    struct Named {
        zFindEntry entry;
        std::string name;
    };
    std::vector<Named> found;
    const int16_t cards = gpCardFile->Count();
    // i is the card's index and goes into the entry. Products beyond the table's size are left
    // out.
    for (int16_t i = 0; i < cards && int16_t(found.size()) < kFindIndexEntries; ++i) {
        const CardRecord card = gpCardFile->GetCard(i);
        if (card.mCardType != CardRecord::kProductCard) continue;
        Named n;
        n.entry = zFindEntry{i, card.mName, card.mPublisher, card.mCategory};
        n.name = gpTextFile->Text(card.mName).CStr();
        found.push_back(std::move(n));
    }
    // Byte order, with case, as the names are stored.
    std::stable_sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
        // The sort is stable, so products of the same name keep their card order.
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const Named& n : found) maEntries[mCount++] = n.entry;
    mBuilt = 1;
    Filter();
}

void zProductLineProvider::WriteIndex() {
    uint8_t bytes[kFindIndexBytes];
    ToBytes(bytes);
    zFile file;
    if (!file.OpenReport(IndexPath(GetInstallPath()), zFile::kCreate)) return;
    file.Write(bytes, kFindIndexBytes);
    file.Close();
}

void zProductLineProvider::SetFilter(int16_t category, int16_t publisher) {
    mCategoryFilter = category;
    mPublisherFilter = publisher;
    Filter();
}

// Stores entry numbers, not copies: with categories 7, 9, 7 and the category filter 7, maFiltered
// becomes 0, 2, -1 and the count 2. When both filters are set, an entry must pass both.
void zProductLineProvider::Filter() {
    mFilteredCount = 0;
    for (int16_t i = 0; i < mCount; ++i) {
        const zFindEntry& e = maEntries[i];
        if (mPublisherFilter != 0 && e.mPublisher != mPublisherFilter) continue;
        if (mCategoryFilter != 0 && e.mCategory != mCategoryFilter) continue;
        maFiltered[mFilteredCount++] = i;
    }
    if (mFilteredCount < kFindIndexEntries) maFiltered[mFilteredCount] = -1;
}

int32_t zProductLineProvider::LineCount() { return Filtered() ? mFilteredCount : mCount; }

int16_t zProductLineProvider::EntryOfLine(int32_t line) const {
    if (Filtered()) return line >= 0 && line < mFilteredCount ? maFiltered[line] : int16_t(-1);
    return line >= 0 && line < mCount ? int16_t(line) : int16_t(-1);
}

zStr zProductLineProvider::NameOfLine(int32_t line) {
    const int16_t entry = EntryOfLine(line);
    if (entry < 0 || gpTextFile == nullptr) return zStr("");
    return gpTextFile->Text(maEntries[entry].mName);
}

void zProductLineProvider::LineText(int32_t line, zStr& text, zLineStyle*) { text = NameOfLine(line); }

int16_t zProductLineProvider::LineToCard(int32_t line) {
    const int16_t entry = EntryOfLine(line);
    return entry < 0 ? int16_t(-1) : maEntries[entry].mCard;
}

int32_t zProductLineProvider::ColumnValue(int32_t, int16_t) { return 1; }

bool zProductLineProvider::FindLine(const zStr& text, int32_t& line) {
    const int32_t count = LineCount();
    if (count == 0) {
        line = -1;
        return false;
    }
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const int c = ComparePrefix(text.CStr(), NameOfLine(mid).CStr());
        if (c == 0) {
            line = mid;
            return true;
        }
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (ComparePrefix(text.CStr(), NameOfLine(i).CStr()) == 0) {
            line = i;
            return true;
        }
    }
    // low equals count when the text sorts after the last name; the minimum keeps line on an
    // existing one, so the caller gets a nearby place even though the answer is false.
    line = std::min(low, count - 1);
    return false;
}

// ---------------------------------------------------------------- zFinderComboBox

zFinderComboBox::zFinderComboBox(zQvFindUi* dialog, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h)
    : zComboBox(dialog, id, x, y, w, h), mpDialog(dialog), mKeyCount(0), maKeys{} {
    // Sorting makes an item's position differ from the order of adding, so AddKey stores the key
    // as item data at the index AddString answers.
    Attr.Style |= CBS_SORT;
    TextLen = 80;
}

zFinderComboBox::~zFinderComboBox() = default;

void zFinderComboBox::SetupWindow() {
    zComboBox::SetupWindow();
    if (mpDialog != nullptr) mpDialog->FillCombo(*this);
}

// Refusing a key that is already there lets FillCombo offer the key of each entry, though many may
// share a publisher.
bool zFinderComboBox::AddKey(int16_t key, const char* text) {
    if (mKeyCount >= kFinderComboKeys) return false;
    for (int16_t i = 0; i < mKeyCount; ++i)
        if (maKeys[i] == key) return false;
    const int16_t item = AddString(text);
    if (item < 0) return false;
    SendMessage(HWindow, CB_SETITEMDATA, WPARAM(uint16_t(item)), LPARAM(key));
    maKeys[mKeyCount++] = key;
    return true;
}

int16_t zFinderComboBox::KeyOfItem(int16_t item) {
    // No selection gives 0, which filters nothing.
    if (item < 0 || item >= GetCount()) return 0;
    return int16_t(SendMessage(HWindow, CB_GETITEMDATA, WPARAM(uint16_t(item)), 0));
}

int16_t zFinderComboBox::SelectedKey() { return KeyOfItem(GetSelIndex()); }

void zFinderComboBox::CbnSelChange(TMessage&) {
    if (mpDialog != nullptr) mpDialog->FilterChanged();
}

DEFINE_RESPONSE_TABLE(zFinderComboBox, TComboBox)
    RESPONSE(NF_FIRST + CBN_SELCHANGE, &zFinderComboBox::CbnSelChange),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- zProductJumboBox

zProductJumboBox::zProductJumboBox(zLineProvider* provider, zWin* parent)
    : JumboBox(provider, parent, kFinderListId, 20, 70, 280, 320) {
    SetEditLineFlag(true);
}

// ---------------------------------------------------------------- zQvFindUi

zQvFindUi::zQvFindUi()
    : zDialog("QVFINDUI"), mpList(nullptr), mProvider(), mpOkButton(nullptr), mpCategory(nullptr),
      mpPublisher(nullptr) {}

// mProvider is a member and is destroyed after this body; its own destructor then writes the index
// if it was built.
zQvFindUi::~zQvFindUi() {
    // The list goes before the provider it shows.
    delete mpList;
    mpList = nullptr;
}

void zQvFindUi::CreateControls() {
    zDialog::CreateControls();
    zWaitCursor wait;
    mpList = MakeControl(new zProductJumboBox(&mProvider, this));
    mpOkButton = OkButton();
    mpCategory = MakeControl(new zFinderComboBox(this, kFinderCategoryId, 65, 15, 160, 200));
    mpPublisher = MakeControl(new zFinderComboBox(this, kFinderPublisherId, 65, 45, 160, 200));
}

void zQvFindUi::InitControls() {
    zDialog::InitControls();
    if (mpList == nullptr) return;
    mpList->SetRight(int16_t(Width() - 115), 1);
    mpList->SetBottom(int16_t(Height() - 100), 0x100);
}

void zQvFindUi::FillCombo(zFinderComboBox& combo) {
    // The id test also recognises the combo while mpCategory is not yet assigned.
    const bool category = &combo == mpCategory || combo.Attr.Id == kFinderCategoryId;
    combo.AddKey(0, GetResString(category ? kIdAllProducts : kIdAllPublishers));
    for (int16_t i = 0; i < mProvider.EntryCount() && combo.KeyCount() < kFinderComboKeys; ++i) {
        const zFindEntry& e = mProvider.EntryAt(i);
        const int16_t key = category ? e.mCategory : e.mPublisher;
        if (gpTextFile == nullptr) break;
        if (key != 0) combo.AddKey(key, gpTextFile->Text(key).CStr());
    }
    // The "all" item leads the sorted list unless an empty text sorts before it.
    int16_t all = 0;
    while (all < combo.GetCount() - 1 && combo.KeyOfItem(all) != 0) ++all;
    // Setting the selection from code sends no CBN_SELCHANGE, so FilterChanged does not run; the
    // filters start at 0, which matches the "all" item.
    combo.SetSelIndex(all);
}

void zQvFindUi::FilterChanged() {
    const int16_t category = mpCategory != nullptr ? mpCategory->SelectedKey() : int16_t(0);
    const int16_t publisher = mpPublisher != nullptr ? mpPublisher->SelectedKey() : int16_t(0);
    mProvider.SetFilter(category, publisher);
    if (mpList != nullptr) mpList->Refresh();
    if (HWindow != nullptr) SetFocus(HWindow);
}

void zQvFindUi::Ok(TMessage& msg) {
    const int32_t line = mpList != nullptr ? mpList->GetSelection() : -1;
    // Without a selected line the dialog closes and no card is opened.
    if (line >= 0 && gpCatalogue != nullptr) {
        const int16_t card = mProvider.LineToCard(line);
        if (card >= 0) gpCatalogue->ShowCard(card, -1);
    }
    zDialog::Ok(msg);
}

DEFINE_RESPONSE_TABLE(zQvFindUi, zDialog)
    RESPONSE(ID_FIRST + IDOK, &zQvFindUi::Ok),
END_RESPONSE_TABLE

bool RunQvFindUi() {
    zWaitCursor wait;
    zQvFindUi dialog;
    return zDialog::ExecuteOk(&dialog);
}

void BuildFindIndex() {
    zWaitCursor wait;
    // The object does the work by its lifetime: the constructor reads or builds the index and the
    // destructor writes a built one. With a usable index on the CD nothing is written.
    zProductLineProvider provider;
}
