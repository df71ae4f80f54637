/*
 * Keeps one slot per card and makes, raises and closes the card windows through it. OpenCatalogue
 * builds a zCatalogue, whose Open has to succeed before ShowCard can be used, because it opens the
 * five data files and publishes them through the global pointers. ShowCard then reads a record,
 * makes the card class that fits its type and enters it in the slot, which CardDestroyed clears
 * again. Closing runs in reverse: cards first, then the published pointers, then the files.
 */
#include "store/catalog.h"

#include <cstdio>

#include "core/diag.h"
#include "core/except.h"
#include "core/stdext.h"
#include "platform/user.h"
#include "storage/filespec.h"
#include "store/cards.h"
#include "store/features.h"
#include "store/recent.h"

zCatalogue* gpCatalogue = nullptr;

namespace {

const char kModule[] = "catalog";

zFileSpec DataFile(const zStr& directory, const char* name) {
    zStr path(directory);
    path += name;
    return zFileSpec(path);
}

// A card whose window is not made yet; closed when an error leaves
// ShowCard before the window exists.
class PendingCard {
public:
    explicit PendingCard(zQVCard* card) : mpCard(card) {}
    ~PendingCard() {
        if (mpCard != nullptr) mpCard->ShutDownWindow();
    }
    PendingCard(const PendingCard&) = delete;
    PendingCard& operator=(const PendingCard&) = delete;
    void Release() { mpCard = nullptr; }

private:
    zQVCard* mpCard;
};

}  // namespace

zCatalogue::zCatalogue(const zStr& directory) : mUnused(0), mDirectory(directory), mTopCard(nullptr), maSlots{} {
    for (Slot& s : maSlots) {
        s.mpWindow = nullptr;
        // The empty braces leave 0 here, which is a real card index, so "no previous card" has to
        // be set to -1.
        s.mPrevious = -1;
    }
}

zCatalogue::~zCatalogue() {
    CloseCards();
    Unpublish();
}

// The globals are cleared only while they still point at this object's files, so one catalogue
// cannot withdraw what another has published. The card file stands for all five because Open sets
// them together.
void zCatalogue::Unpublish() {
    if (gpCardFile == mCards.get() && mCards != nullptr) {
        gpIconFile = nullptr;
        gpPriceFile = nullptr;
        gpTextFile = nullptr;
        gpGrafikFile = nullptr;
        gpCardFile = nullptr;
    }
    if (gpRecentList == mRecent.get()) gpRecentList = nullptr;
}

void zCatalogue::Open() {
    CloseCards();
    // Has to run before the resets below: it compares the globals with the members, and would
    // leave them pointing at freed files if those went first.
    Unpublish();
    for (Slot& s : maSlots) {
        s.mpWindow = nullptr;
        s.mPrevious = -1;
    }
    mRecent.reset();
    mIcons.reset();
    mPrices.reset();
    mTexts.reset();
    mCards.reset();
    mPictures.reset();

    // The files stay in locals until all five are open, so an error on any of them leaves the
    // members null and IsOpen false.
    auto icons = std::make_unique<zIconObjectFile>(DataFile(mDirectory, "\\iconfile.dat"), kObjectFileOpenExisting);
    auto prices = std::make_unique<zPriceObjectFile>(DataFile(mDirectory, "\\qvPrices.dat"), kObjectFileOpenExisting);
    auto texts = std::make_unique<zTextObjectFile>(DataFile(mDirectory, "\\textfile.dat"), kObjectFileOpenExisting);
    auto pictures =
        std::make_unique<zGrafikObjectFile>(DataFile(mDirectory, "\\qvGrafik.dat"), kObjectFileOpenExisting);
    auto cards = std::make_unique<zCardObjectFile>(DataFile(mDirectory, "\\qvCards.dat"), kObjectFileOpenExisting);
    // A file that cannot be opened raises at its directory read; the ones
    // opened before it close as this unwinds.
    cards->Open();
    icons->Open();
    prices->Open();
    texts->Open();
    pictures->Open();

    mIcons = std::move(icons);
    mPrices = std::move(prices);
    mTexts = std::move(texts);
    mCards = std::move(cards);
    mPictures = std::move(pictures);
    gpIconFile = mIcons.get();
    gpPriceFile = mPrices.get();
    gpTextFile = mTexts.get();
    gpGrafikFile = mPictures.get();
    gpCardFile = mCards.get();
    mRecent = std::make_unique<zRecentList>();
    gpRecentList = mRecent.get();
}

int16_t zCatalogue::CardCount() const { return mCards != nullptr ? mCards->Count() : 0; }

zQVCard* zCatalogue::CardWindow(int16_t index) const { return InSlots(index) ? maSlots[index].mpWindow : nullptr; }

int16_t zCatalogue::PreviousCard(int16_t index) const { return InSlots(index) ? maSlots[index].mPrevious : -1; }

// The top card is the last record: with 40 cards it is index 39. An empty card file gives -1,
// which ShowCard reports as an error.
void zCatalogue::ShowTopCard() { ShowCard(int16_t(CardCount() - 1), -1); }

void zCatalogue::ShowCard(int16_t index, int16_t previous) {
    // The code below relies on ReportError not returning, since it uses mCards and indexes the
    // slots without further checks.
    if (mCards == nullptr) ReportError(kErrGeneral, kModule, int16_t(__LINE__), "The catalogue is not open.\n");
    const int16_t count = CardCount();
    if (!InSlots(index) || index >= count) {
        char text[128];
        std::snprintf(text, sizeof text, "Card %d does not exist in the catalogue, which holds %d cards.\n",
                      int(index), int(count));
        ReportError(kErrGeneral, kModule, int16_t(__LINE__), text);
    }
    Slot& slot = maSlots[index];
    // A card closed from its own handler keeps its slot until it is deleted;
    // it no longer counts as open.
    if (slot.mpWindow != nullptr && slot.mpWindow->HWindow == nullptr) {
        if (mTopCard == slot.mpWindow) mTopCard = nullptr;
        slot.mpWindow = nullptr;
    }
    if (slot.mpWindow != nullptr) {
        HWND h = slot.mpWindow->HWindow;
        BringWindowToTop(h);
        ShowWindow(h, SW_RESTORE);
        return;
    }

    const CardRecord record = mCards->GetCard(index);
    const zStr name = mTexts->Text(record.mName);
    zQVCard* card = nullptr;
    switch (record.mCardType) {
        case CardRecord::kTopCard: {
            zTopCard* top = new zTopCard(record);
            mTopCard = top;
            card = top;
            break;
        }
        case CardRecord::kCategoryCard: card = new zCategoryCard(name.CStr(), record, false); break;
        case CardRecord::kProductCard: card = new zProductCard(name.CStr(), record); break;
        default: break;
    }
    // Entered before the window is made, so that CardDestroyed finds the card and clears the slot
    // if the making fails.
    slot.mpWindow = card;
    // The first opener is kept until the next Open. If card 7 is opened from 3, closed and opened
    // again from 12, its previous card is still 3.
    if (slot.mPrevious == -1) slot.mPrevious = previous;
    if (card == nullptr) {
        char text[160];
        std::snprintf(text, sizeof text, "Card %d of the catalogue has the unknown type %d and cannot be shown.",
                      int(index), int(record.mCardType));
        Diag() << text << "\n";
        CallAlert(text, 0);
        return;
    }

    card->AttachCatalogue(this);
    card->SetCardIndex(index, slot.mPrevious);
    // Covers only the call below: if CreateCard throws, unwinding shuts the card down. After a
    // false return the pointer may be dead, so the guard is released before the result is tested.
    PendingCard pending(card);
    const bool made = card->CreateCard();
    // When it was not made, the card is gone and its slot cleared.
    pending.Release();
    if (!made) return;
    if (mRecent != nullptr) mRecent->Add(index, name.CStr());
}

void zCatalogue::BringTopCardToFront() {
    if (mTopCard == nullptr || mTopCard->HWindow == nullptr) {
        ShowTopCard();
        return;
    }
    BringWindowToTop(mTopCard->HWindow);
}

void zCatalogue::CloseCards() {
    for (Slot& s : maSlots) {
        zQVCard* card = s.mpWindow;
        if (card == nullptr) continue;
        // Slot and back pointer are cleared before the shutdown, so the card no longer refers to a
        // catalogue that may be deleted next.
        s.mpWindow = nullptr;
        card->AttachCatalogue(nullptr);
        card->ShutDownWindow();
    }
    mTopCard = nullptr;
}

void zCatalogue::CardDestroyed(int16_t index, zQVCard* card) {
    // The pointer is compared as well as the index, because a card deleted late may find a newer
    // card in its slot.
    if (InSlots(index) && maSlots[index].mpWindow == card) maSlots[index].mpWindow = nullptr;
    if (mTopCard == card) mTopCard = nullptr;
}

// ---------------------------------------------------------------- the program's catalogue

void OpenCatalogue(const zStr& cdPath) {
    CloseCatalogue();
    auto catalogue = std::make_unique<zCatalogue>(cdPath);
    // Until this succeeds the local owns the catalogue; an error deletes it and leaves gpCatalogue
    // null.
    catalogue->Open();
    // Kept beyond the static destructors: the program's cards may still
    // close after them.
    gpCatalogue = catalogue.release();
    Diag() << "Catalogue opened in " << cdPath.CStr() << " with " << gpCatalogue->CardCount() << " cards.\n";
}

void CloseCatalogue() {
    if (gpCatalogue == nullptr) return;
    zCatalogue* catalogue = gpCatalogue;
    // Cleared before the delete, so CatalogueOpen already answers false while the cards are
    // closing.
    gpCatalogue = nullptr;
    delete catalogue;
    Diag() << "Catalogue closed.\n";
}

bool CatalogueOpen() { return gpCatalogue != nullptr; }
