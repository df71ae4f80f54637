// The document window: a framework window that is the root of a document
// tree kept in a cell file. It opens, saves, saves under a new name or as a
// copy, reverts, asks before closing a changed document, and places new
// windows in a cascade by a window number kept in a record-number set.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "gui/osguiwin.h"
#include "storage/doc.h"

class zCellFile;
class zFileSpec;
class zRecordSet;

class zDocWindow : public zWindow, public zDoc {
public:
    static constexpr int16_t kDefaultOffset = 22;
    static constexpr int32_t kSaveMargin = 20000;

    zDocWindow();
    ~zDocWindow() override;

    // Makes and shows the window; false when that failed, and the window
    // object is then gone.
    virtual bool Display();
    // The open-file dialog, then OpenFile; false when nothing was opened,
    // and the window object is then gone.
    virtual bool OpenFromDialog();
    // Reads the document and shows the window; false when it was not read
    // (the window object stays, unshown).
    virtual bool OpenFile(const zFileSpec& spec, bool readOnly);
    virtual void CmClose(TMessage& msg);
    virtual void CmSave(TMessage& msg);
    virtual void CmSaveAs(TMessage& msg);
    virtual void CmSaveACopy(TMessage& msg);
    virtual void CmRevert(TMessage& msg);
    virtual void CountMove();
    virtual bool CanCloseWindow();
    virtual bool AskSaveChanges();
    virtual bool Save();
    virtual bool SaveAs();
    virtual bool SaveACopy();
    virtual bool Revert();
    virtual bool IsChanged();
    virtual bool NeedsSaving();
    virtual void ReadDocument(zCellFile& file);
    virtual void WriteDocument(zCellFile& file);
    virtual void DocumentSpace(int32_t& first, int32_t& second);
    virtual void FileNoun(zStr& out, bool plural);
    virtual bool DocumentName(zStr& out);
    // Takes the file over; the base keeps none, so it closes it.
    virtual void SetFile(zCellFile* file);
    virtual zCellFile* File();

    bool CanCreate() override;
    BOOL CanClose() override;
    void WMMove(TMessage& msg) override;

    void CDRead(zCellFile& storage) override { ReadDocument(storage); }
    void CDWrite(zCellFile& storage) override { WriteDocument(storage); }
    void CDSpace(int32_t& first, int32_t& second) override { DocumentSpace(first, second); }
    bool RootRequest(void* request) override { return DocumentName(*static_cast<zStr*>(request)); }

    int32_t SpaceNeeded();
    bool HasFile() const { return mHasFile != 0; }
    int16_t WindowNumber() const { return mNumber; }
    int16_t MoveCount() const { return mMoves; }

    DECLARE_RESPONSE_TABLE(zDocWindow);

private:
    void ReleaseNumber();
    bool WriteCopy(const zStr& path, const zStr& shownName, bool keep);
    zStr Title();

    uint8_t mHasFile;
    int16_t mNumber;
    int16_t mMoves;
};

// The set that keeps the window numbers in use: the program hands in its
// record-number set; until then the module keeps its own.
void SetDocWindowNumberSet(zRecordSet* set);
zRecordSet& DocWindowNumbers();
// Windows made so far (the titles' counter).
uint16_t DocWindowTitleCount();
