// Base object and cleanup frames.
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
    void Add(zObject* object);
    void Remove(zObject* object);

    bool Active() const { return mActive != 0; }
    int Count() const;
    zCleanupFrame* Previous() const { return mPrevious; }

    static zCleanupFrame* Current();

private:
    zObject* mSlots[kSlots];
    zCleanupFrame* mPrevious;
    unsigned char mActive;
};

// True when p lies on the current thread's stack, above the caller's frame.
bool IsOnStack(const void* p);
