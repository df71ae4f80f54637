#include "core/object.h"

#include <pthread.h>

#include <cstdint>

#include "core/modinit.h"

namespace {

zCleanupFrame* gCurrentFrame = nullptr;

struct StackBounds {
    uintptr_t low = 0;
    uintptr_t high = 0;
};

// The bounds of the calling thread's stack, from the system.
const StackBounds& ThreadStack() {
    thread_local StackBounds bounds;
    if (bounds.high == 0) {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                bounds.low = reinterpret_cast<uintptr_t>(addr);
                bounds.high = bounds.low + size;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return bounds;
}

// Taken at static initialisation, as the stack top used to be recorded.
[[maybe_unused]] const bool kStackTaken = (ThreadStack(), true);

}  // namespace

bool IsOnStack(const void* p) {
    // The frame address is the real stack even when AddressSanitizer moves
    // locals to a fake stack; objects on a fake stack are simply not entered.
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const StackBounds& b = ThreadStack();
    return a > here && a < b.high && a >= b.low;
}

zObject::zObject() : mFrame(nullptr) {
    zCleanupFrame* frame = zCleanupFrame::Current();
    if (frame != nullptr && IsOnStack(this) && frame->Add(this)) mFrame = frame;
}

zObject::zObject(const zObject&) : zObject() {}

zObject::~zObject() {
    if (mFrame != nullptr) {
        mFrame->Remove(this);
        mFrame = nullptr;
    }
}

zCleanupFrame::zCleanupFrame() : mSlots(), mPrevious(gCurrentFrame), mActive(1) { gCurrentFrame = this; }

zCleanupFrame::~zCleanupFrame() {
    DestroyAll();
    if (mActive) {
        gCurrentFrame = mPrevious;
        mActive = 0;
    }
}

void zCleanupFrame::Pop() {
    if (!mActive) return;
    gCurrentFrame = mPrevious;
    mActive = 0;
}

// The language destroys stack objects while an error unwinds, innermost
// first; emptying the frame here only lets go of the objects, so none is
// destroyed twice and none keeps pointing at a frame that has ended.
void zCleanupFrame::DestroyAll() {
    for (zObject*& slot : mSlots) {
        if (slot == nullptr) continue;
        zObject* object = slot;
        slot = nullptr;
        if (object->mFrame == this) object->mFrame = nullptr;
    }
}

// A 101st object finds no slot and is not entered (nor does it keep the
// frame); it is still destroyed on unwind, by the language.
bool zCleanupFrame::Add(zObject* object) {
    for (zObject*& slot : mSlots) {
        if (slot == nullptr) {
            slot = object;
            return true;
        }
    }
    return false;
}

void zCleanupFrame::Remove(zObject* object) {
    for (zObject*& slot : mSlots) {
        if (slot == object) {
            slot = nullptr;
            return;
        }
    }
}

int zCleanupFrame::Count() const {
    int n = 0;
    for (zObject* slot : mSlots)
        if (slot != nullptr) ++n;
    return n;
}

zCleanupFrame* zCleanupFrame::Current() { return gCurrentFrame; }
