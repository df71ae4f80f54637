// The product finder: an index of the product cards sorted by name
// ("qvfind.idx"), the line provider that lists it with a category and a
// publisher filter, and the dialog "QVFINDUI" that shows the chosen card.
#pragma once

#include <cstdint>

#include "core/lineprov.h"
#include "core/str.h"
#include "gui/jumbobox.h"
#include "gui/osguiext.h"
#include "gui/osguiwin.h"

constexpr int16_t kFindIndexEntries = 500;
constexpr int32_t kFindEntryBytes = 8;
// The count, then room for every entry; the unused tail is written as zeros.
constexpr int32_t kFindIndexBytes = 2 + kFindIndexEntries * kFindEntryBytes;
constexpr const char* kFindIndexName = "qvfind.idx";

constexpr int16_t kFinderListId = 1000;
constexpr int16_t kFinderCategoryId = 25603;
constexpr int16_t kFinderPublisherId = 25604;
constexpr int16_t kIdAllProducts = 30660;
constexpr int16_t kIdAllPublishers = 30661;
// Key 0 ("all") and at most 24 texts.
constexpr int16_t kFinderComboKeys = 25;

// One product card: its index in the card file and three text indices.
struct zFindEntry {
    int16_t mCard = 0;
    int16_t mName = 0;
    int16_t mPublisher = 0;
    int16_t mCategory = 0;
};

class zProductLineProvider : public zLineProvider {
public:
    // Reads the CD's index when it is there and sound, else builds it from
    // the card file (nothing without an open catalogue).
    zProductLineProvider();
    // Writes a built index to the installation directory; a failure is
    // written to the diagnostic stream.
    ~zProductLineProvider() override;
    zProductLineProvider(const zProductLineProvider&) = delete;
    zProductLineProvider& operator=(const zProductLineProvider&) = delete;

    // Text indices; 0 lets every entry through.
    void SetFilter(int16_t category, int16_t publisher);

    // Lines are the entries that pass the filter, in name order.
    void LineText(int32_t line, zStr& text, zLineStyle* style = nullptr) override;
    // A line whose name starts with text, compared without case: the first
    // the bisection probes, else (names are sorted with case, so the
    // bisection can miss) the first of a scan. Without a match: false, and
    // line is where the bisection ended (-1 when there are no lines).
    bool FindLine(const zStr& text, int32_t& line) override;
    int32_t LineCount() override;
    int32_t ColumnValue(int32_t line, int16_t column) override;
    // The card of a line; -1 outside the lines.
    int16_t LineToCard(int32_t line);

    int16_t EntryCount() const { return mCount; }
    const zFindEntry& EntryAt(int16_t i) const { return maEntries[i]; }
    bool ReadFromCD() const { return mReadFromCD != 0; }
    int16_t CategoryFilter() const { return mCategoryFilter; }
    int16_t PublisherFilter() const { return mPublisherFilter; }

    // The index file's bytes: count and 500 entries, little-endian.
    void ToBytes(uint8_t bytes[kFindIndexBytes]) const;
    // False when the count or an index does not fit the open catalogue.
    bool FromBytes(const uint8_t* bytes, int32_t size);

private:
    bool ReadCDIndex();
    void Build();
    void WriteIndex();
    void Filter();
    bool Filtered() const { return mPublisherFilter != 0 || mCategoryFilter != 0; }
    // The entry shown on a line, or -1.
    int16_t EntryOfLine(int32_t line) const;
    zStr NameOfLine(int32_t line);

    int16_t mCount;
    int16_t mPublisherFilter;
    int16_t mCategoryFilter;
    int16_t mFilteredCount;
    int16_t maFiltered[kFindIndexEntries];
    zFindEntry maEntries[kFindIndexEntries];
    uint8_t mBuilt;  // built from an open card file, so it is written
    uint8_t mReadFromCD;
};

class zQvFindUi;

// A sorted drop-down list of texts from the text file, each item keeping
// its text index as item data, so items with equal texts keep their keys.
class zFinderComboBox : public zComboBox {
public:
    zFinderComboBox(zQvFindUi* dialog, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h);
    ~zFinderComboBox() override;

    void SetupWindow() override;
    int16_t DefaultFace() override { return 0; }
    int16_t DefaultSize() override { return 15; }
    uint16_t DefaultStyle() override { return 0; }

    // Adds text under key unless the key is listed or the list is full.
    bool AddKey(int16_t key, const char* text);
    int16_t KeyCount() const { return mKeyCount; }
    int16_t KeyOfItem(int16_t item);
    // The selected item's key; 0 when none is selected.
    int16_t SelectedKey();

    void CbnSelChange(TMessage& msg);
    DECLARE_RESPONSE_TABLE(zFinderComboBox);

private:
    zQvFindUi* mpDialog;
    int16_t mKeyCount;
    int16_t maKeys[kFinderComboKeys];
};

class zProductJumboBox : public JumboBox {
public:
    zProductJumboBox(zLineProvider* provider, zWin* parent);
};

class zQvFindUi : public zDialog {
public:
    zQvFindUi();
    ~zQvFindUi() override;

    void CreateControls() override;
    void InitControls() override;
    // "Find": shows the selected line's card, then the dialog's OK.
    void Ok(TMessage& msg) override;

    void FillCombo(zFinderComboBox& combo);
    void FilterChanged();

    zProductLineProvider& Provider() { return mProvider; }
    JumboBox* ProductList() const { return mpList; }
    zFinderComboBox* CategoryList() const { return mpCategory; }
    zFinderComboBox* PublisherList() const { return mpPublisher; }

    DECLARE_RESPONSE_TABLE(zQvFindUi);

private:
    JumboBox* mpList;
    zProductLineProvider mProvider;
    zButton* mpOkButton;
    zFinderComboBox* mpCategory;
    zFinderComboBox* mpPublisher;
};

// Runs the finder under the wait cursor; true when it ended with "Find".
bool RunQvFindUi();
// Makes and drops one provider, so a missing CD index is built and written.
void BuildFindIndex();
