// The document tree: nodes that know their parent and children, carry a name
// and a run-unique id, count their changes and read and write themselves
// from a cell file through the operations derived classes supply.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "core/tvgen.h"

class zCellFile;

class zDoc {
public:
    zDoc(zDoc* parent, const zStr& name);
    explicit zDoc(zDoc* parent);
    zDoc(const zDoc&) = delete;
    zDoc& operator=(const zDoc&) = delete;
    virtual ~zDoc();

    // A request the root answers; the base answers false.
    virtual bool RootRequest(void* request);
    virtual void CDRead(zCellFile& storage) = 0;
    virtual void CDWrite(zCellFile& storage) = 0;
    virtual void CDSpace(int32_t& first, int32_t& second) = 0;
    virtual void AfterRead();
    // name: the name of the node that changed.
    virtual void Notify(const zStr* name);
    virtual bool FQuery();

    void Read(zCellFile& storage);
    void Write(zCellFile& storage, bool forced);
    bool FChanged() const;
    void MarkChanged(bool notify);
    void NotifyAll(const zStr* name);
    int32_t ChangeCount() const;
    void CopyChangeCount(const zDoc& other) { mChanges = other.mChanges; }
    void SpaceTotals(int32_t& first, int32_t& second);
    int32_t SpaceTotal();
    zDoc* Root();
    bool ForwardToRoot(void* request);
    void DumpTree(bool fromRoot);

    zDoc* Parent() const { return mParent; }
    int16_t ChildCount() const { return int16_t(mChildren.Count() / 2); }
    zDoc* Child(int16_t i) const { return static_cast<zDoc*>(mChildren.GetItem(int16_t(2 * i))); }
    int32_t OwnChangeCount() const { return mChanges; }
    const zStr& Name() const { return mName; }
    void SetName(const zStr& name) { mName = name; }
    bool Busy() const { return mBusy != 0; }
    int32_t Id() const { return mId; }

private:
    void ReadTree(zCellFile& storage);
    void AfterReadTree();

    zDoc* mParent;
    zPVec mChildren;  // pairs: the child, then its id
    int32_t mChanges;
    zStr mName;
    uint8_t mBusy;
    int32_t mId;
};
