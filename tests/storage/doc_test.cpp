/*
 * Builds small trees of document nodes that log each call they receive, then compares the log with
 * the expected order of reading, writing, notifying and measuring. Reading goes from parent to
 * children and runs the after-read step in a second pass, while writing and measuring finish the
 * children first. Change counts decide what an unforced write touches, and a busy state during
 * reads keeps changes from being counted. Nodes keep plain pointers to each other and a reference
 * to the log, so creation and destruction order matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/except.h"
#include "core/str.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "storage/cell.h"
#include "storage/doc.h"
#include "tests/storage/drives.h"
#include "tests/support/diag_capture.h"
#include "tests/support/raised.h"

namespace {

// A node that records what the tree walk asks of it.
class LogDoc : public zDoc {
public:
    // The log is kept by reference and must outlive the node.
    LogDoc(zDoc* parent, const char* name, std::vector<std::string>& log) : zDoc(parent, zStr(name)), mLog(log) {}

    // Logs before it can fail, so a failed read still leaves its entry. The mark set here happens
    // while the node is busy and must not be counted.
    void CDRead(zCellFile&) override {
        mLog.push_back(std::string("read ") + Name().CStr());
        if (failRead) ReportError(kErrGeneral, "doc_test", 1, "read failed");
        if (markWhileReading) MarkChanged(true);
    }
    void CDWrite(zCellFile&) override { mLog.push_back(std::string("write ") + Name().CStr()); }
    // Reports 1 as the second figure, so its total over a tree equals the number of nodes.
    void CDSpace(int32_t& first, int32_t& second) override {
        first = space;
        second = 1;
    }
    void AfterRead() override {
        mLog.push_back(std::string("after ") + Name().CStr());
        MarkChanged(false);
    }
    // The name is that of the node that changed, not of the one being told; it is dereferenced, so
    // it must not be null.
    void Notify(const zStr* name) override { mLog.push_back(std::string("notify ") + Name().CStr() + " of " + name->CStr()); }

    bool failRead = false;
    bool markWhileReading = false;
    int32_t space = 0;

private:
    std::vector<std::string>& mLog;
};

class TitleRoot : public LogDoc {
public:
    using LogDoc::LogDoc;
    // The request is an untyped pointer, and this root takes it to be a zStr; a caller passing
    // anything else would corrupt memory.
    bool RootRequest(void* request) override {
        *static_cast<zStr*>(request) = "the title";
        return true;
    }
};

class DocTree : public drives::Fixture {
protected:
    void SetUp() override {
        drives::Fixture::SetUp();
        // The pauses in reading and writing are measured with GetCurrentTime, which runs on the
        // test clock until TearDown restores the real one.
        ptest::UseTestClock(1000);
        storage = std::make_unique<zCellFile>("C:\\DOC.HVB", zFile::kCreate);
        root = std::make_unique<LogDoc>(nullptr, "root", log);
        // The tree is root with children a and b, and a1 below a. The creation order root, a, a1,
        // b also fixes the ids.
        a = std::make_unique<LogDoc>(root.get(), "a", log);
        a1 = std::make_unique<LogDoc>(a.get(), "a1", log);
        b = std::make_unique<LogDoc>(root.get(), "b", log);
    }
    void TearDown() override {
        // Children go before their parents, and all nodes before the storage.
        b.reset();
        a1.reset();
        a.reset();
        root.reset();
        storage.reset();
        ptest::UseRealClock();
        drives::Fixture::TearDown();
    }

    std::vector<std::string> log;
    std::unique_ptr<zCellFile> storage;
    std::unique_ptr<LogDoc> root, a, a1, b;
};

using Log = std::vector<std::string>;

TEST_F(DocTree, LinksNamesAndIds) {
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(a1->Parent(), a.get());
    EXPECT_EQ(a1->Root(), root.get());
    ASSERT_EQ(root->ChildCount(), 2);
    EXPECT_EQ(root->Child(0), a.get());
    EXPECT_EQ(root->Child(1), b.get());
    EXPECT_EQ(a->Id(), root->Id() + 1);
    EXPECT_EQ(b->Id(), a1->Id() + 1);
    std::vector<std::string> other;
    LogDoc plain(nullptr, "x", other);
    // Ids keep rising across separate trees, so a new root does not start over.
    EXPECT_GT(plain.Id(), b->Id());
    struct Unnamed : zDoc {
        Unnamed() : zDoc(nullptr) {}
        void CDRead(zCellFile&) override {}
        void CDWrite(zCellFile&) override {}
        void CDSpace(int32_t&, int32_t&) override {}
    } unnamed;
    EXPECT_STREQ(unnamed.Name().CStr(), "??");
    EXPECT_TRUE(unnamed.FQuery());
}

TEST_F(DocTree, LeafReadsThenRunsItsAfterRead) {
    std::vector<std::string> own;
    LogDoc leaf(nullptr, "leaf", own);
    // Leaves a count of 1 that the read has to bring back to 0.
    leaf.MarkChanged(false);
    leaf.Read(*storage);
    EXPECT_EQ(own, (Log{"read leaf", "after leaf"}));
    EXPECT_EQ(leaf.OwnChangeCount(), 0);  // the change marked in AfterRead is not counted
    EXPECT_FALSE(leaf.Busy());
}

TEST_F(DocTree, ReadWalksTheTreeAndCountsNothingWhileBusy) {
    a->MarkChanged(false);
    a1->MarkChanged(false);
    a1->markWhileReading = true;
    DWORD start = GetCurrentTime();
    root->Read(*storage);
    EXPECT_GE(GetCurrentTime() - start, 3u * 50u);  // a pause before each of the three children
    // The whole tree is read before the first after-read step runs, so that step can rely on every
    // node being loaded.
    EXPECT_EQ(log, (Log{"read root", "read a", "read a1", "read b", "after root", "after a", "after a1", "after b"}));
    // The casts give the list one element type; the same form is used below.
    for (zDoc* d : {(zDoc*)root.get(), (zDoc*)a.get(), (zDoc*)a1.get(), (zDoc*)b.get()}) {
        EXPECT_EQ(d->OwnChangeCount(), 0) << d->Name().CStr();
        EXPECT_FALSE(d->Busy()) << d->Name().CStr();
    }
    EXPECT_FALSE(root->FChanged());
}

// An error inside a read leaves no node busy: later changes still count.
TEST_F(DocTree, ErrorInsideReadClearsBusyFlags) {
    a1->failRead = true;
    testsupport::Raised r = testsupport::Catch([&] { root->Read(*storage); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.message, "read failed");
    // The read stopped at a1, so b was never reached; these three are the nodes that were in
    // progress.
    for (zDoc* d : {(zDoc*)root.get(), (zDoc*)a.get(), (zDoc*)a1.get()}) EXPECT_FALSE(d->Busy()) << d->Name().CStr();
    a1->MarkChanged(false);
    root->MarkChanged(false);
    EXPECT_EQ(a1->OwnChangeCount(), 1);
    EXPECT_EQ(root->OwnChangeCount(), 1);
    EXPECT_TRUE(root->FChanged());
}

TEST_F(DocTree, WriteOnlyWhatChangedUnlessForced) {
    root->Write(*storage, false);
    EXPECT_TRUE(log.empty());
    a1->MarkChanged(false);
    EXPECT_TRUE(root->FChanged());
    EXPECT_TRUE(a->FChanged());
    EXPECT_FALSE(b->FChanged());
    root->Write(*storage, false);
    // The walk passes through root and a to reach a1 but writes neither, since their own counts
    // are 0.
    EXPECT_EQ(log, (Log{"write a1"}));
    EXPECT_FALSE(root->FChanged());
    log.clear();
    a->MarkChanged(false);
    root->MarkChanged(false);
    root->Write(*storage, false);
    // A child is written before its parent, although root was marked last.
    EXPECT_EQ(log, (Log{"write a", "write root"}));
    log.clear();
    DWORD start = GetCurrentTime();
    root->Write(*storage, true);
    // Forcing writes all four nodes, changed or not, each after its children.
    EXPECT_EQ(log, (Log{"write a1", "write a", "write b", "write root"}));
    EXPECT_GE(GetCurrentTime() - start, 3u * 50u);
}

TEST_F(DocTree, ChangeCountsOwnAndDirectChildren) {
    a1->MarkChanged(false);
    // The count stops at direct children, so a change in a1 is invisible here, while FChanged
    // looks down the whole tree.
    EXPECT_EQ(root->ChangeCount(), 0);
    EXPECT_TRUE(root->FChanged());
    EXPECT_EQ(a->ChangeCount(), 1);
    a->MarkChanged(false);
    root->MarkChanged(false);
    b->MarkChanged(false);
    b->MarkChanged(false);
    // One from root, one from a and two from b; the mark on a1 is left out.
    EXPECT_EQ(root->ChangeCount(), 1 + 1 + 2);
    b->CopyChangeCount(*a1);
    // The copied count replaces b's own 2 and is not added to it.
    EXPECT_EQ(b->OwnChangeCount(), 1);
}

TEST_F(DocTree, NotificationsGoFromTheRootToEveryNode) {
    // Passing true tells the whole tree, starting at the root, and not just the branch that
    // changed; false counts the change silently.
    a1->MarkChanged(true);
    EXPECT_EQ(log, (Log{"notify root of a1", "notify a of a1", "notify a1 of a1", "notify b of a1"}));
    log.clear();
    b->MarkChanged(false);
    EXPECT_TRUE(log.empty());
    zStr other("elsewhere");
    // Called directly, it starts at the given node, so root and b hear nothing.
    a->NotifyAll(&other);
    EXPECT_EQ(log, (Log{"notify a of elsewhere", "notify a1 of elsewhere"}));
}

TEST_F(DocTree, DestroyingNodes) {
    std::vector<std::string> own;
    LogDoc parent(nullptr, "p", own);
    auto c1 = std::make_unique<LogDoc>(&parent, "c1", own);
    auto c2 = std::make_unique<LogDoc>(&parent, "c2", own);
    auto c3 = std::make_unique<LogDoc>(&parent, "c3", own);
    c2.reset();
    // The gap closes and the remaining children keep their order.
    ASSERT_EQ(parent.ChildCount(), 2);
    EXPECT_EQ(parent.Child(0), c1.get());
    EXPECT_EQ(parent.Child(1), c3.get());
    // A destroyed parent leaves its children as roots of their own.
    auto orphan = std::make_unique<LogDoc>(c3.get(), "orphan", own);
    c3.reset();
    EXPECT_EQ(orphan->Parent(), nullptr);
    EXPECT_EQ(orphan->Root(), orphan.get());
    orphan->MarkChanged(true);
    EXPECT_EQ(own.back(), "notify orphan of orphan");
    orphan.reset();
    // Only c1 is left: the orphan was not handed up to its former grandparent.
    EXPECT_EQ(parent.ChildCount(), 1);
}

TEST_F(DocTree, RequestsSpaceAndDump) {
    zStr title;
    // No node in this tree answers root requests, so the result is false.
    EXPECT_FALSE(a1->ForwardToRoot(&title));
    std::vector<std::string> own;
    TitleRoot titled(nullptr, "t", own);
    LogDoc child(&titled, "c", own);
    EXPECT_TRUE(child.ForwardToRoot(&title));
    EXPECT_STREQ(title.CStr(), "the title");

    // Each node gets its own decimal digit, so a node missed or counted twice shows in the total.
    root->space = 1;
    a->space = 10;
    a1->space = 100;
    b->space = 1000;
    int32_t first = 5;
    int32_t second = 0;
    root->SpaceTotals(first, second);
    // Totals are added to what the caller passes in, hence the 5 that remains.
    EXPECT_EQ(first, 5 + 1111);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(a->SpaceTotal(), 110);

    testsupport::DiagCapture diag;
    // Passing true prints from the root although the call is made on a1; each level is indented by
    // two spaces.
    a1->DumpTree(true);
    std::string expected = "root (" + std::to_string(root->Id()) + ")\n  a (" + std::to_string(a->Id()) +
                           ")\n    a1 (" + std::to_string(a1->Id()) + ")\n  b (" + std::to_string(b->Id()) + ")\n";
    EXPECT_EQ(diag.Text(), expected);
}

TEST_F(DocTree, DocChannelTracesWrites) {
    zDiagChannel* channel = FindDiagChannel("Doc");
    ASSERT_NE(channel, nullptr);
    channel->Set(true);
    testsupport::DiagCapture diag;
    b->MarkChanged(false);
    // Root is unchanged itself but is visited because b changed. The branch of a has no change and
    // leaves no trace line.
    root->Write(*storage, false);
    root->SpaceTotal();
    // Switched off again because the channel is looked up by name and outlives this test.
    channel->Set(false);
    EXPECT_EQ(diag.Text(),
              "zDoc::Write for \"b\":  changed; unforced\n"
              "------ Called CDWrite for \"b\"\n"
              "zDoc::Write for \"root\":  unchanged; unforced\n"
              "called CDSpace for \"a1\" doc.\n"
              "called CDSpace for \"a\" doc.\n"
              "called CDSpace for \"b\" doc.\n"
              "called CDSpace for \"root\" doc.\n");
}

}  // namespace
