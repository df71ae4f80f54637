/*
 * Keeps a tree of documents that load from and save to a cell file. Reading goes from parent to
 * children and ends with a second pass, started by the root, that calls AfterRead on each node.
 * Writing goes from children to parent and skips unchanged nodes unless forced. Change counts
 * drive that choice, and a busy flag stops a node from counting changes while it is being read.
 */
#include "storage/doc.h"

#include <cstdint>
#include <ostream>

#include "core/diag.h"
#include "core/modinit.h"
#include "core/stdext.h"

namespace {

zNamedDiagChannel gDocChannel("Doc");
int32_t gLastId = 0;

constexpr int16_t kArrow = 1;
constexpr int16_t kHourglass = 2;
// Milliseconds, spent once for each child read or written, so 40 children add two seconds.
constexpr int32_t kChildPause = 50;

// The child list stores pointers, so an id is carried as a pointer value and must not be
// dereferenced.
void* IdItem(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }
int32_t ItemId(void* item) { return int32_t(reinterpret_cast<intptr_t>(item)); }

// The cursor changes visibly between the nodes of a long walk.
void PauseBetweenNodes() {
    SetStdCursor(kArrow);
    DelayMs(kChildPause);
    SetStdCursor(kHourglass);
}

// Clears a node's busy flag however its scope ends.
class BusyScope {
public:
    // The flag ends at 0, not at its earlier value, so scopes on the same flag must not nest.
    explicit BusyScope(uint8_t& flag) : mFlag(flag) { mFlag = 1; }
    ~BusyScope() { mFlag = 0; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    uint8_t& mFlag;
};

}  // namespace

// Each child takes two neighbouring items in the parent's list, its pointer and then its id. The
// third child sits at items 4 and 5, and code walking the list must step by 2.
zDoc::zDoc(zDoc* parent, const zStr& name)
    : mParent(parent), mChildren(0, true), mChanges(0), mName(name), mBusy(0), mId(++gLastId) {
    if (parent != nullptr) {
        parent->mChildren.InsertItem(parent->mChildren.Count(), this);
        parent->mChildren.InsertItem(parent->mChildren.Count(), IdItem(mId));
    }
}

zDoc::zDoc(zDoc* parent) : zDoc(parent, zStr("??")) {}

zDoc::~zDoc() {
    if (mParent != nullptr) {
        zPVec& list = mParent->mChildren;
        for (int16_t i = 0; i + 1 < list.Count(); i = int16_t(i + 2)) {
            if (ItemId(list.GetItem(int16_t(i + 1))) == mId) {
                list.DeleteBlock(i, 2);
                break;
            }
        }
        mParent = nullptr;
    }
    // Differs from the original because children kept a pointer to their
    // destroyed parent: they become roots of their own trees.
    for (int16_t i = 0; i < ChildCount(); ++i) Child(i)->mParent = nullptr;
}

bool zDoc::RootRequest(void*) { return false; }

void zDoc::AfterRead() {}

void zDoc::Notify(const zStr*) {}

bool zDoc::FQuery() { return true; }

void zDoc::Read(zCellFile& storage) {
    {
        // Differs from the original because an error part-way left the busy
        // flags set, and the tree then counted no further changes.
        BusyScope busy(mBusy);
        ReadTree(storage);
        // Nodes below the root stop here, so AfterRead runs only once the whole tree is loaded.
        // Leaving the block also clears the busy flag before AfterReadTree sets it again.
        if (mParent != nullptr) return;
    }
    AfterReadTree();
}

void zDoc::ReadTree(zCellFile& storage) {
    CDRead(storage);
    mChanges = 0;
    // The count is taken after CDRead and again on each turn, so children that attach themselves
    // during loading are read too.
    for (int16_t i = 0; i < ChildCount(); ++i) {
        PauseBetweenNodes();
        Child(i)->Read(storage);
    }
}

void zDoc::AfterReadTree() {
    BusyScope busy(mBusy);
    AfterRead();
    for (int16_t i = 0; i < ChildCount(); ++i) Child(i)->AfterReadTree();
}

void zDoc::Write(zCellFile& storage, bool forced) {
    for (int16_t i = 0; i < ChildCount(); ++i) {
        zDoc* child = Child(i);
        if (!forced && !child->FChanged()) continue;
        PauseBetweenNodes();
        child->Write(storage, forced);
    }
    // Asked after the children are written and their counts are back to 0. A parent with one
    // changed child and no changes of its own is therefore not rewritten.
    bool changed = FChanged();
    if (gDocChannel.On()) {
        Diag() << "zDoc::Write for \"" << mName.CStr() << "\":  " << (changed ? "changed" : "unchanged") << "; "
               << (forced ? "forced" : "unforced") << "\n";
    }
    if (!changed && !forced) return;
    CDWrite(storage);
    // Cleared only once CDWrite has returned, so an exception from it leaves the node marked as
    // changed.
    mChanges = 0;
    if (gDocChannel.On()) Diag() << "------ Called CDWrite for \"" << mName.CStr() << "\"\n";
}

bool zDoc::FChanged() const {
    if (mChanges != 0) return true;
    for (int16_t i = 0; i < ChildCount(); ++i) {
        if (Child(i)->FChanged()) return true;
    }
    return false;
}

// Notification starts at the root and reaches the whole tree, the changed node included.
void zDoc::MarkChanged(bool notify) {
    if (mBusy) return;
    ++mChanges;
    if (notify) Root()->NotifyAll(&mName);
}

void zDoc::NotifyAll(const zStr* name) {
    Notify(name);
    for (int16_t i = 0; i < ChildCount(); ++i) Child(i)->NotifyAll(name);
}

int32_t zDoc::ChangeCount() const {
    int32_t count = mChanges;
    for (int16_t i = 0; i < ChildCount(); ++i) count += Child(i)->mChanges;
    return count;
}

// Adds to the arguments, so the caller must start them at zero. Children giving 10 and 5 with an
// own value of 3 make 18.
void zDoc::SpaceTotals(int32_t& first, int32_t& second) {
    for (int16_t i = 0; i < ChildCount(); ++i) {
        int32_t a = 0;
        int32_t b = 0;
        Child(i)->SpaceTotals(a, b);
        first += a;
        second += b;
    }
    int32_t a = 0;
    int32_t b = 0;
    CDSpace(a, b);
    first += a;
    second += b;
    if (gDocChannel.On()) Diag() << "called CDSpace for \"" << mName.CStr() << "\" doc.\n";
}

int32_t zDoc::SpaceTotal() {
    int32_t first = 0;
    int32_t second = 0;
    SpaceTotals(first, second);
    return first;
}

zDoc* zDoc::Root() {
    zDoc* node = this;
    while (node->mParent != nullptr) node = node->mParent;
    return node;
}

bool zDoc::ForwardToRoot(void* request) { return Root()->RootRequest(request); }

void zDoc::DumpTree(bool fromRoot) {
    // The root is entered with false, as are the children; passing true down would restart at the
    // root without end.
    if (fromRoot && mParent != nullptr) {
        Root()->DumpTree(false);
        return;
    }
    std::ostream& out = Diag();
    out << mName.CStr() << " (" << mId << ")\n";
    DiagIndentIn(out);
    for (int16_t i = 0; i < ChildCount(); ++i) Child(i)->DumpTree(false);
    DiagIndentOut(out);
}
