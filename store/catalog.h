// The catalogue document: the five data files in the catalogue directory on
// the CD, one slot per card (its open window and the card it was first
// opened from), and the one place where card windows are made.
#pragma once

#include <cstdint>
#include <memory>

#include "core/object.h"
#include "core/str.h"
#include "store/qvobjekt.h"

class zQVCard;
class zRecentList;
class zTopCard;

constexpr int16_t kCatalogueSlots = 500;

class zCatalogue : public zObject {
public:
    // Stores the directory; opens nothing.
    explicit zCatalogue(const zStr& directory);
    // Closes the open cards (their windows go) and the data files.
    ~zCatalogue() override;
    zCatalogue(const zCatalogue&) = delete;
    zCatalogue& operator=(const zCatalogue&) = delete;

    // Clears the slots, opens the five data files, publishes them and makes
    // the recently used list. A file that cannot be opened raises the file
    // layer's error; nothing is published then.
    void Open();
    void ShowTopCard();
    // Shows card index; an open card is restored and raised instead.
    // previous: the card the user acted on, or -1.
    void ShowCard(int16_t index, int16_t previous);
    // Raises the top card; shows it again when it was closed.
    void BringTopCardToFront();

    // Closes every open card.
    void CloseCards();

    const zStr& Directory() const { return mDirectory; }
    bool IsOpen() const { return mCards != nullptr; }
    // The number of cards of the card file (0 while not open).
    int16_t CardCount() const;
    zQVCard* CardWindow(int16_t index) const;
    int16_t PreviousCard(int16_t index) const;
    zTopCard* TopCard() const { return mTopCard; }
    zRecentList* RecentList() const { return mRecent.get(); }

    // Called by a card's destructor.
    void CardDestroyed(int16_t index, zQVCard* card);

private:
    struct Slot {
        zQVCard* mpWindow;
        int16_t mPrevious;
    };

    void Unpublish();
    bool InSlots(int16_t index) const { return index >= 0 && index < kCatalogueSlots; }

    [[maybe_unused]] uint16_t mUnused;  // kept with the record; nothing reads it
    zStr mDirectory;
    zTopCard* mTopCard;
    std::unique_ptr<zIconObjectFile> mIcons;
    std::unique_ptr<zPriceObjectFile> mPrices;
    std::unique_ptr<zTextObjectFile> mTexts;
    std::unique_ptr<zCardObjectFile> mCards;
    std::unique_ptr<zGrafikObjectFile> mPictures;
    std::unique_ptr<zRecentList> mRecent;
    Slot maSlots[kCatalogueSlots];
};

// The program's catalogue (null while none is open).
extern zCatalogue* gpCatalogue;
