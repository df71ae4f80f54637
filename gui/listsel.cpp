/*
 * Wraps the class library's list box so callers can treat single- and multiple-selection lists
 * alike; the list's style decides which selection call is used. Selection queries and moves rest
 * on one helper that returns the selected indexes sorted ascending, and the editing functions walk
 * that snapshot in whichever direction keeps the remaining indexes valid. Entries are inserted at
 * explicit positions, so an appended entry sits at the old count. The record range class works
 * apart from these: its constructor makes the controls, Fill writes the defaults into them, and
 * GetRange reads them back and checks them against the total.
 */
#include "gui/listsel.h"

#include <algorithm>
#include <string>

#include "core/hm.h"
#include "core/recset.h"
#include "gui/muiwin.h"
#include "gui/osguiext.h"
#include "platform/controls.h"
#include "platform/owl_controls.h"
#include "platform/user.h"

namespace {

constexpr const char* kModule = "listsel";

const char* Text(const zStr& s) { return s.CStr() != nullptr ? s.CStr() : ""; }

// The selected indexes in ascending order, read into a heap block of two
// bytes an entry.
std::vector<int16_t> SelectedIndexes(TListBox& list) {
    // A count of zero or below gives an empty vector before any block is allocated. A negative
    // result from the later read is clamped to 0, which also comes out as empty, so callers need
    // only test empty().
    std::vector<int16_t> out;
    const int16_t count = list.GetSelCount();
    if (count <= 0) return out;
    HMHdl block = HMAlloc(int32_t(count) * 2, 0, kHMNoFill, kModule, 27);
    zHMHandle owned(block);
    auto* indexes = static_cast<int16_t*>(HMLock(block, kModule, 29));
    const int16_t got = list.GetSelIndexes(indexes, count);
    out.assign(indexes, indexes + std::clamp<int16_t>(got, 0, count));
    HMUnlock(block, kModule, 32);
    std::sort(out.begin(), out.end());
    return out;
}

// In a multiple-selection list this adds the entry to those already selected; in a
// single-selection list it replaces the selection.
void Select(TListBox& list, int16_t index) {
    if (IsMultiSelList(list)) list.SetSelIndexes(&index, 1, true);
    else list.SetSelIndex(index);
}

}  // namespace

int16_t ListCount(TListBox& list) { return list.GetCount(); }

int16_t ListSelCount(TListBox& list) { return list.GetSelCount(); }

void ListInsert(TListBox& list, const zStr& text, int16_t index) { list.InsertString(Text(text), index); }

void ListAppend(TListBox& list, const zStr& text) { ListInsert(list, text, ListCount(list)); }

// The length is asked first so the buffer can be sized with one more byte for the terminator.
// Either call can fail with a negative value, and text is assigned only after both have succeeded.
int16_t ListGetString(TListBox& list, int16_t index, zStr& text) {
    const int16_t len = list.GetStringLen(index);
    if (len < 0) return len;
    std::string buffer(size_t(len) + 1, '\0');
    const int16_t got = list.GetString(&buffer[0], index);
    if (got < 0) return got;
    buffer.resize(size_t(std::min(got, len)));
    text = buffer.c_str();
    return got;
}

// A failed read yields an empty string, so a caller that must tell failure from a blank entry
// needs the overload that returns a length.
zStr ListGetString(TListBox& list, int16_t index) {
    zStr text;
    ListGetString(list, index, text);
    return text;
}

int16_t ListGetSelString(TListBox& list, zStr& text) {
    const std::vector<int16_t> selected = SelectedIndexes(list);
    if (selected.empty()) return -1;
    return ListGetString(list, selected.front(), text);
}

// An entry that can't be read is skipped. In a multiple-selection list the match joins the
// existing selection, so call ListClearSel first if it should stand alone.
void ListSelectString(TListBox& list, const zStr& text) {
    const int16_t n = ListCount(list);
    for (int16_t i = 0; i < n; ++i) {
        zStr entry;
        if (ListGetString(list, i, entry) >= 0 && entry == text) {
            Select(list, i);
            return;
        }
    }
}

// Before the window exists the style comes from the creation attributes, so the answer is usable
// on a list that has been constructed but not yet created.
bool IsMultiSelList(TListBox& list) {
    const DWORD style = list.HWindow != nullptr ? DWORD(GetWindowLong(list.HWindow, GWL_STYLE)) : list.Attr.Style;
    return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// ---------------------------------------------------------------- selection

void ListGetSelected(TListBox& list, std::vector<bool>& selected) {
    selected.assign(size_t(std::max<int16_t>(ListCount(list), 0)), false);
    for (int16_t i : SelectedIndexes(list))
        if (i >= 0 && size_t(i) < selected.size()) selected[size_t(i)] = true;
}

bool ListHasSelection(TListBox& list) {
    std::vector<bool> selected;
    ListGetSelected(list, selected);
    return std::find(selected.begin(), selected.end(), true) != selected.end();
}

void ListGetSelectedSet(TListBox& list, zRecordSet& set) {
    set.RecordsClear();
    for (int16_t i : SelectedIndexes(list)) set.RecordsAdd(i);
}

void ListGetSelectedStrings(TListBox& list, zStrVec& texts) {
    texts = zStrVec();
    for (int16_t i : SelectedIndexes(list)) texts.Append(ListGetString(list, i));
}

void ListSetSel(TListBox& list, int16_t first, int16_t count, bool keep) {
    if (!IsMultiSelList(list)) {
        list.SetSelIndex(first);
        return;
    }
    // A count of -1 makes the class library apply the call to the whole list, here deselecting
    // every entry.
    if (!keep) list.SetSelIndexes(nullptr, -1, false);
    // The loop counts in 32 bits so that first + count can't wrap a 16-bit index. With first 2 and
    // count 3 it selects 2, 3 and 4, one call each.
    for (int32_t i = first; i < int32_t(first) + count; ++i) {
        const int16_t one = int16_t(i);
        list.SetSelIndexes(&one, 1, true);
    }
}

void ListClearSel(TListBox& list) {
    if (IsMultiSelList(list)) list.SetSelIndexes(nullptr, -1, false);
    else list.SetSelIndex(-1);
}

// Only the outermost selected entries are examined, which works because the indexes are sorted.
// With 0 and 3 selected out of 5 entries, up is false and down is true.
void ListCanMoveSelection(TListBox& list, bool& up, bool& down) {
    const std::vector<int16_t> selected = SelectedIndexes(list);
    up = !selected.empty() && selected.front() > 0;
    down = !selected.empty() && selected.back() < ListCount(list) - 1;
}

// ---------------------------------------------------------------- editing

void ListDelete(TListBox& list, int16_t first, int16_t count) {
    const int16_t n = ListCount(list);
    if (n <= 0) return;
    if (first == -1) first = int16_t(n - 1);
    if (first < 0 || first >= n || count <= 0) return;
    count = std::min<int16_t>(count, int16_t(n - first));
    // The same index is deleted each time because the later entries slide down into it. With 5
    // entries, first 3 and count 4, the count is cut to 2 and index 3 is deleted twice.
    for (int16_t k = 0; k < count; ++k) list.DeleteString(first);
}

void ListClear(TListBox& list) { ListDelete(list, 0, ListCount(list)); }

void ListReplace(TListBox& list, int16_t index, const zStr& text) {
    ListDelete(list, index, 1);
    ListInsert(list, text, index);
}

void ListAddAll(TListBox& list, const zStrVec& texts) {
    for (int16_t i = 0; i < texts.Count(); ++i) ListAppend(list, zStr(texts.Text(i) != nullptr ? texts.Text(i) : ""));
}

void ListSetAll(TListBox& list, const zStrVec& texts) {
    ListClear(list);
    ListAddAll(list, texts);
}

// The count is taken once before the loop, so a list copied onto itself still ends, with its
// entries doubled.
void ListCopyAll(TListBox& destination, TListBox& source) {
    const int16_t n = ListCount(source);
    for (int16_t i = 0; i < n; ++i) ListAppend(destination, ListGetString(source, i));
}

// The two lists must be different objects, since the destination's selection is cleared before the
// source's is read. The old count marks where the new entries begin: with 4 entries present and 2
// copied, 4 and 5 become selected.
void ListAddSelectedFrom(TListBox& destination, TListBox& source) {
    ListClearSel(destination);
    const int16_t first = ListCount(destination);
    int16_t added = 0;
    for (int16_t i : SelectedIndexes(source)) {
        ListAppend(destination, ListGetString(source, i));
        ++added;
    }
    if (added > 0) ListSetSel(destination, first, added, true);
}

// Differs from the original in one point: an entry already at the top (or
// bottom), and every selected entry stacked against it, stays, instead of
// being inserted at -1 (the end) or past the end.
void ListMoveSelectedUp(TListBox& list) {
    // Holds the highest place still blocked. With 0, 1 and 3 selected, 0 and 1 stay and raise it
    // to 2, then 3 moves to 2. Going upwards is safe because each move only swaps i with i - 1,
    // leaving later indexes correct.
    int16_t stuck = 0;
    for (int16_t i : SelectedIndexes(list)) {
        if (i <= stuck) {
            stuck = int16_t(i + 1);
            continue;
        }
        const zStr text = ListGetString(list, i);
        list.DeleteString(i);
        ListInsert(list, text, int16_t(i - 1));
        ListSetSel(list, int16_t(i - 1), 1, true);
    }
}

// Works from the last selected entry back. With 2 and 3 selected, 3 goes to 4 first and then 2 to
// 3; in the other order the entry from 2 would land on 3 and be moved a second time.
void ListMoveSelectedDown(TListBox& list) {
    std::vector<int16_t> selected = SelectedIndexes(list);
    int16_t stuck = int16_t(ListCount(list) - 1);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const int16_t i = *it;
        if (i >= stuck) {
            stuck = int16_t(i - 1);
            continue;
        }
        const zStr text = ListGetString(list, i);
        list.DeleteString(i);
        ListInsert(list, text, int16_t(i + 1));
        ListSetSel(list, int16_t(i + 1), 1, true);
    }
}

void ListDeleteSelected(TListBox& list) {
    const std::vector<int16_t> selected = SelectedIndexes(list);
    if (selected.empty()) return;
    // Deleting from the back keeps the smaller indexes in the snapshot valid.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) list.DeleteString(*it);
    const int16_t n = ListCount(list);
    if (n <= 0) return;
    // The last selected index less the entries removed before it. Deleting 1, 3 and 4 gives 4 - 3
    // + 1 = 2, where the old entry 5 now stands; if nothing followed, the new last entry is
    // selected instead.
    const int16_t next = int16_t(selected.back() - int16_t(selected.size()) + 1);
    ListSetSel(list, std::min<int16_t>(next, int16_t(n - 1)), 1, true);
}

// ---------------------------------------------------------------- zRecordRange

zRecordRange::zRecordRange(zWin& parent, int32_t total, int32_t defaultCount, int32_t defaultStart)
    : mStart(nullptr),
      mCount(nullptr),
      mLabel(nullptr),
      mDefaultCount(defaultCount == -1 ? 1 : defaultCount + 1),
      mDefaultStart(defaultStart == -1 ? total : defaultStart),
      mTotal(total) {
    // The start edit counts from 1 while the count may be 0. The stored defaults follow the same
    // scale: with total 50 and both defaults -1, the fields offer start 50 and count 1, the last
    // record alone.
    mStart = new zEditNum(&parent, 1000, "", 0, 0, 65, 20, true, 0);
    mStart->SetRange(1, total);
    mCount = new zEditNum(&parent, 1001, "", 0, 20, 65, 20, true, 0);
    mCount->SetRange(0, total);
    mLabel = new zStatic(&parent, 1002, "", 0, 40, 65, 16, 40);
}

// The controls belong to the parent window, which deletes them.
zRecordRange::~zRecordRange() = default;

void zRecordRange::Fill() {
    zStr text;
    text = mDefaultStart;
    mStart->SetText(text);
    text = mDefaultCount;
    mCount->SetText(text);
    zStr label("of ");
    label.AppendWithCommas(mTotal);
    label += " records,";
    mLabel->SetText(label);
}

// The typed start is turned from 1-based to 0-based. Both results are written before the final
// check, so use them only when the answer is true.
bool zRecordRange::GetRange(int32_t& start, int32_t& count) {
    zStr text;
    mStart->GetText(text);
    if (text.Length() == 0) {
        Alert(zStr("The starting record field cannot be blank."), 0);
        return false;
    }
    start = text.ToLong() - 1;
    mCount->GetText(text);
    if (text.Length() == 0) {
        Alert(zStr("The count of records field cannot be blank."), 0);
        return false;
    }
    count = text.ToLong();
    // The sum is made in 64 bits so that large entries can't overflow. With a total of 100, a
    // typed start of 91 and count 10 give 90 + 10 = 100 and pass; count 11 is refused.
    if (int64_t(start) + count <= mTotal) return true;
    Alert(zStr("The starting record and/or count of records is too high."), 0);
    return false;
}
