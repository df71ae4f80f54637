// Base object and cleanup frames.
//
// Stack objects are destroyed by the language when an error unwinds (see
// core/except.h); a cleanup frame only keeps the record of which framework
// objects were built inside its handler.
#pragma once

class zCleanupFrame;

// The common base of framework objects. Built on the stack while a cleanup
// frame is current, it enters itself in that frame.
class zObject {
public:
    zObject();
    zObject(const zObject&);
    zObject& operator=(const zObject&) { return *this; }
    virtual ~zObject();

    zCleanupFrame* Frame() const { return mFrame; }

private:
    friend class zCleanupFrame;
    zCleanupFrame* mFrame;
};

class zCleanupFrame {
public:
    static constexpr int kSlots = 100;

    zCleanupFrame();
    ~zCleanupFrame();
    zCleanupFrame(const zCleanupFrame&) = delete;
    zCleanupFrame& operator=(const zCleanupFrame&) = delete;

    void Pop();
    void DestroyAll();
    bool Add(zObject* object);  // false when all slots are taken
    void Remove(zObject* object);

    bool Active() const { return mActive != 0; }
    int Count() const;
    zCleanupFrame* Previous() const { return mPrevious; }
    zObject* Slot(int i) const { return (i >= 0 && i < kSlots) ? mSlots[i] : nullptr; }

    static zCleanupFrame* Current();

private:
    zObject* mSlots[kSlots];
    zCleanupFrame* mPrevious;
    unsigned char mActive;
};

// True when p lies on the current thread's stack, above the caller's frame.
bool IsOnStack(const void* p);
