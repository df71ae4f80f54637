// The recently used list: a ring of the last 20 distinct cards shown, with
// their names, and the Recently Used dialog that lists them oldest first.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/str.h"
#include "gui/osguiwin.h"

class zListBox;
class zRecentUi;

class zRecentList : public zObject {
public:
    static constexpr int16_t kEntries = 20;
    static constexpr int16_t kTitleBytes = 32;  // 31 characters and a NUL

    zRecentList();

    bool Contains(int16_t card) const;
    // A listed card keeps its place; a full list drops its oldest entry.
    void Add(int16_t card, const char* title);
    // Adds the entries to the dialog, oldest first.
    void Fill(zRecentUi& dialog) const;

    int16_t Count() const { return mCount; }
    // Entry i counted from the oldest.
    int16_t CardAt(int16_t i) const;
    const char* TitleAt(int16_t i) const;

private:
    struct Entry {
        int16_t mCard;
        char mTitle[kTitleBytes];
    };
    int16_t Position(int16_t i) const;

    Entry maEntries[kEntries];
    int16_t mNext;
    int16_t mFirst;
    int16_t mCount;
};

constexpr int16_t kRecentListBoxId = 24600;

// Dialog "RECENTUI" over the program's list: the cards and "Show".
class zRecentUi : public zDialog {
public:
    zRecentUi();
    ~zRecentUi() override;

    void CreateControls() override;
    void InitControls() override;
    // "Show": the selected line's card, then the dialog's OK.
    void Ok(TMessage& msg) override;

    void AddEntry(int16_t card, const char* title);
    int16_t LineCount() const { return mLineCount; }
    int16_t CardOfLine(int16_t line) const;
    zListBox* ListBox() const { return mpListBox; }

    DECLARE_RESPONSE_TABLE(zRecentUi);

private:
    zListBox* mpListBox;
    int16_t maCards[zRecentList::kEntries];
    int16_t mLineCount;
};

// The program's recently used list (null until a catalogue is open).
extern zRecentList* gpRecentList;

// Runs the dialog over the program's list; true when it ended with "Show".
bool RunRecentUi();
