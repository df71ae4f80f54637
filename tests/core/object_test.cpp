/*
 * Checks how zObjects on the stack enter the current zCleanupFrame and how they leave it. An
 * object takes a slot when it is built and gives it up when it is destroyed or when the frame lets
 * it go, while heap and static objects take none. zTry brings a frame of its own and turns a
 * thrown code into its return value. Probe records its destruction in gLog, which the fixture
 * points at a new list for each test. Checks on slots need real stack addresses, so they are
 * skipped or left out while a fake stack is active.
 */
#include "core/object.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/except.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// True when AddressSanitizer keeps locals on a fake stack; such objects are
// never entered, so tests that look at slots are skipped then.
bool FakeStackActive() {
#if defined(__SANITIZE_ADDRESS__)
    return __asan_get_current_fake_stack() != nullptr;
#else
    return false;
#endif
}

// Null outside a test, so gStaticProbe, destroyed at program exit, does not write into a list that
// is gone.
std::vector<std::string>* gLog = nullptr;

class Probe : public zObject {
public:
    explicit Probe(std::string name) : mName(std::move(name)) {}
    // Runs before the base destructor, so Frame() still tells whether the object held a slot. The
    // suffix marks one that was destroyed while entered; a bare name means the frame had already
    // let it go.
    ~Probe() override {
        if (gLog) gLog->push_back(mName + (Frame() == nullptr ? "" : "(entered)"));
    }

private:
    std::string mName;
};

Probe gStaticProbe("static");

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { gLog = &mLog; }
    void TearDown() override { gLog = nullptr; }
    std::vector<std::string> mLog;
};

TEST_F(ObjectTest, NothingIsEnteredWithoutAFrame) {
    // The test depends on the test runner having no frame open.
    ASSERT_EQ(zCleanupFrame::Current(), nullptr);
    Probe p("p");
    EXPECT_EQ(p.Frame(), nullptr);
}

TEST_F(ObjectTest, HeapAndStaticObjectsAreNeverEntered) {
    zCleanupFrame frame;
    auto heap = std::make_unique<Probe>("heap");
    EXPECT_EQ(heap->Frame(), nullptr);
    EXPECT_EQ(gStaticProbe.Frame(), nullptr);
    EXPECT_EQ(frame.Count(), 0);
    static int staticInt;
    int local = 0;
    EXPECT_FALSE(IsOnStack(heap.get()));
    EXPECT_FALSE(IsOnStack(&staticInt));
    // With a fake stack the address of a local lies outside the real stack, so this check would
    // fail.
    if (!FakeStackActive()) {
        EXPECT_TRUE(IsOnStack(&local));
    }
}

TEST_F(ObjectTest, StackObjectsEnterTheCurrentFrameAndFreeTheirSlot) {
    if (FakeStackActive()) GTEST_SKIP() << "locals live on a fake stack";
    zCleanupFrame frame;
    {
        Probe a("a");
        Probe b("b");
        EXPECT_EQ(a.Frame(), &frame);
        // Slots are handed out in order of construction, starting at 0.
        EXPECT_EQ(frame.Slot(0), &a);
        EXPECT_EQ(frame.Slot(1), &b);
    }
    EXPECT_EQ(frame.Count(), 0);
    Probe c("c");
    EXPECT_EQ(frame.Slot(0), &c);  // the lowest free slot is reused
}

TEST_F(ObjectTest, InnerFrameTakesObjectsUntilItIsPopped) {
    if (FakeStackActive()) GTEST_SKIP() << "locals live on a fake stack";
    zCleanupFrame outer;
    {
        zCleanupFrame inner;
        EXPECT_EQ(inner.Previous(), &outer);
        Probe a("a");
        EXPECT_EQ(a.Frame(), &inner);
        // Pop makes the outer frame current although inner is still in scope, so b is entered
        // there.
        inner.Pop();
        EXPECT_EQ(zCleanupFrame::Current(), &outer);
        Probe b("b");
        EXPECT_EQ(b.Frame(), &outer);
        inner.Pop();  // a second pop changes nothing
        EXPECT_EQ(zCleanupFrame::Current(), &outer);
    }
    // The popped frame's destructor left the current frame alone.
    EXPECT_EQ(zCleanupFrame::Current(), &outer);
}

TEST_F(ObjectTest, UnwindDestroysInnermostFirstAndEmptiesTheFrame) {
    int16_t code = zTry([&] {
        Probe a("A");
        Probe b("B");
        ThrowCode(kErrGeneral, nullptr, 0);
    });
    EXPECT_EQ(code, kErrGeneral);
    // Each object was let go by the frame before the language destroyed it.
    EXPECT_EQ(mLog, (std::vector<std::string>{"B", "A"}));
}

TEST_F(ObjectTest, HundredAndFirstObjectIsDestroyedToo) {
    // One more object than the frame has slots for. The extra one must still be destroyed, by
    // ordinary C++ unwinding.
    constexpr int kCount = 101;
    int destroyed = 0;
    struct Counter : zObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        ~Counter() override { ++*n; }
    };
    int entered = 0;
    bool lastEntered = true;
    zTry([&] {
        // The array gives all objects storage on the stack, while emplace builds them one by one
        // so that they ask for slots in order.
        std::optional<Counter> objects[kCount];
        for (auto& o : objects) o.emplace(&destroyed);
        for (auto& o : objects) entered += o->Frame() != nullptr;
        // Read before the throw, since the objects are gone afterwards.
        lastEntered = objects[kCount - 1]->Frame() != nullptr;
        ThrowCode(kErrGeneral, nullptr, 0);
    });
    EXPECT_EQ(destroyed, kCount);
    if (!FakeStackActive()) {
        EXPECT_EQ(entered, zCleanupFrame::kSlots);
        EXPECT_FALSE(lastEntered);
    }
}

TEST_F(ObjectTest, ObjectOutlivingItsFrameIsLetGo) {
    // Storage in the enclosing function, built inside the handler: when the
    // handler's frame ends the object must not keep pointing at it.
    std::optional<Probe> kept;
    zTry([&] { kept.emplace("kept"); });
    EXPECT_EQ(kept->Frame(), nullptr);
    // Destroying the object now logs its plain name, which confirms that it no longer belongs to a
    // frame.
    kept.reset();
    EXPECT_EQ(mLog, (std::vector<std::string>{"kept"}));
}

TEST_F(ObjectTest, CopyIsANewObject) {
    if (FakeStackActive()) GTEST_SKIP() << "locals live on a fake stack";
    auto heap = std::make_unique<Probe>("heap");
    zCleanupFrame frame;
    // The copy registers by its own address. Copying the frame pointer from the heap object would
    // leave it null.
    Probe copy(*heap);
    EXPECT_EQ(copy.Frame(), &frame);
    EXPECT_EQ(heap->Frame(), nullptr);
}

}  // namespace
