// Helpers over any class-library list box: counting, reading and writing
// entries, the selection as indices, bits, sets or texts, moving selected
// entries, copying between lists; and zRecordRange, the three controls that
// ask for a starting record and a count out of a total.
#pragma once

#include <cstdint>
#include <vector>

#include "core/str.h"
#include "core/strvec.h"

class TListBox;
class zEditNum;
class zRecordSet;
class zStatic;
class zWin;

int16_t ListCount(TListBox& list);
int16_t ListSelCount(TListBox& list);
void ListInsert(TListBox& list, const zStr& text, int16_t index);
void ListAppend(TListBox& list, const zStr& text);
// The entry's text, read into a buffer of the entry's own length; a negative
// result leaves text unchanged and is returned.
int16_t ListGetString(TListBox& list, int16_t index, zStr& text);
zStr ListGetString(TListBox& list, int16_t index);
// The text of the selected entry (the first one of a multiple-selection list);
// a negative result when none is selected, and text unchanged.
int16_t ListGetSelString(TListBox& list, zStr& text);
// Selects the first entry equal to text; nothing when none is.
void ListSelectString(TListBox& list, const zStr& text);
// LBS_MULTIPLESEL or LBS_EXTENDEDSEL.
bool IsMultiSelList(TListBox& list);

// One flag per entry, set for the selected ones.
void ListGetSelected(TListBox& list, std::vector<bool>& selected);
bool ListHasSelection(TListBox& list);
void ListGetSelectedSet(TListBox& list, zRecordSet& set);
// Emptied, then the selected entries' texts in index order.
void ListGetSelectedStrings(TListBox& list, zStrVec& texts);
// Selects count entries from first (after clearing the others unless keep);
// a single-selection list selects first.
void ListSetSel(TListBox& list, int16_t first, int16_t count, bool keep);
void ListClearSel(TListBox& list);
// Whether the selected entries can move up and down.
void ListCanMoveSelection(TListBox& list, bool& up, bool& down);

// count entries from first (-1: the last entry), cut at the end of the list.
void ListDelete(TListBox& list, int16_t first, int16_t count);
void ListClear(TListBox& list);
void ListReplace(TListBox& list, int16_t index, const zStr& text);
void ListAddAll(TListBox& list, const zStrVec& texts);
void ListSetAll(TListBox& list, const zStrVec& texts);
void ListCopyAll(TListBox& destination, TListBox& source);
// Appends the source's selected texts and makes them the destination's selection.
void ListAddSelectedFrom(TListBox& destination, TListBox& source);
// Each selected entry moves one place, keeping its selection; entries that
// are already at the top (or bottom) stay where they are.
void ListMoveSelectedUp(TListBox& list);
void ListMoveSelectedDown(TListBox& list);
// Removes the selected entries and selects the entry that now follows them.
void ListDeleteSelected(TListBox& list);

// A starting record and a count of records out of a total: edits 1000 and
// 1001 and the label 1002, made as children of the parent.
class zRecordRange {
public:
    zRecordRange(zWin& parent, int32_t total, int32_t defaultCount, int32_t defaultStart);
    virtual ~zRecordRange();

    void Fill();
    // start counts from 0; false (after saying why) for a blank field or a
    // range past the total.
    bool GetRange(int32_t& start, int32_t& count);

    zEditNum* StartEdit() const { return mStart; }
    zEditNum* CountEdit() const { return mCount; }
    zStatic* Label() const { return mLabel; }

private:
    zEditNum* mStart;
    zEditNum* mCount;
    zStatic* mLabel;
    int32_t mDefaultCount;
    int32_t mDefaultStart;
    int32_t mTotal;
};
