/*
 * Keeps the most recent distinct cards in a fixed ring and offers them again in a dialog. Cards
 * enter through zRecentList::Add. When the dialog sets up its controls, the global list pushes its
 * entries back through AddEntry, oldest first. The dialog stores each card at the index of its
 * list box line, so the selected line alone tells Ok which card to show.
 */
#include "store/recent.h"

#include <cstring>

#include "gui/osguiext.h"
#include "store/catalog.h"

zRecentList* gpRecentList = nullptr;

// ---------------------------------------------------------------- zRecentList

zRecentList::zRecentList() : maEntries{}, mNext(0), mFirst(0), mCount(0) {}

bool zRecentList::Contains(int16_t card) const {
    for (int16_t i = 0; i < mCount; ++i)
        if (maEntries[i].mCard == card) return true;
    return false;
}

void zRecentList::Add(int16_t card, const char* title) {
    if (Contains(card)) return;
    if (mNext >= kEntries) mNext = 0;
    // In a full ring the slot about to be overwritten holds the oldest entry, so mFirst moves on
    // with it. With slots 0 to 19 filled, the 21st card goes into slot 0 and mFirst becomes 1.
    if (mCount == kEntries) {
        if (++mFirst >= kEntries) mFirst = 0;
    } else {
        ++mCount;
    }
    Entry& e = maEntries[mNext];
    e.mCard = card;
    // strncpy writes no NUL when the title has 31 characters or more, so the last byte is set
    // separately.
    std::strncpy(e.mTitle, title != nullptr ? title : "", kTitleBytes - 1);
    e.mTitle[kTitleBytes - 1] = '\0';
    ++mNext;
}

int16_t zRecentList::Position(int16_t i) const {
    // One subtraction is enough to wrap, as both terms are below kEntries: with mFirst 15, entry 7
    // gives 22 and lands in slot 2.
    int16_t p = int16_t(mFirst + i);
    return p >= kEntries ? int16_t(p - kEntries) : p;
}

int16_t zRecentList::CardAt(int16_t i) const { return i >= 0 && i < mCount ? maEntries[Position(i)].mCard : -1; }

const char* zRecentList::TitleAt(int16_t i) const {
    return i >= 0 && i < mCount ? maEntries[Position(i)].mTitle : "";
}

void zRecentList::Fill(zRecentUi& dialog) const {
    for (int16_t i = 0; i < mCount; ++i) {
        const Entry& e = maEntries[Position(i)];
        dialog.AddEntry(e.mCard, e.mTitle);
    }
}

// ---------------------------------------------------------------- zRecentUi

zRecentUi::zRecentUi() : zDialog("RECENTUI"), mpListBox(nullptr), maCards{}, mLineCount(0) {}

zRecentUi::~zRecentUi() = default;

void zRecentUi::CreateControls() {
    zDialog::CreateControls();
    mpListBox = MakeControl(new zListBox(this, kRecentListBoxId));
}

void zRecentUi::InitControls() {
    zDialog::InitControls();
    if (gpRecentList != nullptr) gpRecentList->Fill(*this);
}

void zRecentUi::AddEntry(int16_t card, const char* title) {
    if (mLineCount >= zRecentList::kEntries) return;
    maCards[mLineCount++] = card;
    if (mpListBox != nullptr) mpListBox->AddString(title);
}

int16_t zRecentUi::CardOfLine(int16_t line) const {
    return line >= 0 && line < mLineCount ? maCards[line] : -1;
}

void zRecentUi::Ok(TMessage& msg) {
    const int16_t line = mpListBox != nullptr ? mpListBox->GetSelIndex() : -1;
    if (line >= 0 && line < mLineCount && gpCatalogue != nullptr) gpCatalogue->ShowCard(maCards[line], -1);
    zDialog::Ok(msg);
}

DEFINE_RESPONSE_TABLE(zRecentUi, zDialog)
    RESPONSE(ID_FIRST + IDOK, &zRecentUi::Ok),
END_RESPONSE_TABLE

bool RunRecentUi() {
    zRecentUi dialog;
    return zDialog::ExecuteOk(&dialog);
}
