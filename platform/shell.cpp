// Dropped files.
#include "platform/shell.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/dos.h"
#include "platform/user_internal.h"

namespace {

struct Drop {
    std::vector<std::string> files;
    POINT point;
    BOOL inClient = FALSE;
};

struct Drops {
    std::map<uintptr_t, Drop> all;
    // Starts at an odd value and goes up in steps of two, so zero is never given out as a drop.
    uintptr_t next = 0x5001;
};

Drops& Dr() {
    // Allocated on first use and never deleted, so the drops can still be reached while other
    // static objects are being destroyed.
    static auto* d = new Drops;
    return *d;
}

Drop* Lookup(HDROP h) {
    auto it = Dr().all.find(HandleValue(h));
    return it == Dr().all.end() ? nullptr : &it->second;
}

}  // namespace

namespace user_detail {

// Paths without a DOS form are left out; when none remains the answer is null and no handle value
// is used up. A drop made here stays in the map until DragFinish erases it.
HDROP MakeDrop(const std::vector<std::string>& hostPaths, POINT point, BOOL inClient) {
    Drop d;
    d.point = point;
    d.inClient = inClient;
    for (const std::string& p : hostPaths) {
        std::string dos;
        if (dos::ToDosPath(p.c_str(), dos)) d.files.push_back(dos);
    }
    if (d.files.empty()) return nullptr;
    Drops& all = Dr();
    uintptr_t v;
    do {
        v = all.next;
        // Wraps below 0xFFF0: after 0xFFED comes 0xFFEF, then 0x5001 again. The loop passes over
        // values that unfinished drops still hold.
        all.next = all.next + 2 >= 0xFFF0 ? 0x5001 : all.next + 2;
    } while (all.all.count(v));
    all.all[v] = std::move(d);
    return MakeHandle<HDROP>(v);
}

}  // namespace user_detail

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    if (!IsWindow(hwnd)) return;
    DWORD ex = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
    ex = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES);
    SetWindowLong(hwnd, GWL_EXSTYLE, LONG(ex));
}

UINT DragQueryFile(HDROP drop, UINT index, char* buf, UINT size) {
    Drop* d = Lookup(drop);
    if (!d) return 0;
    if (index == 0xFFFF) return UINT(d->files.size());
    if (index >= d->files.size()) return 0;
    const std::string& f = d->files[index];
    if (!buf) return UINT(std::min<size_t>(f.size(), 0xFFFE));
    if (size == 0) return 0;
    // One byte is kept for the NUL: a 20-character path with size 10 gives 9 characters and the
    // answer 9.
    size_t n = std::min(f.size(), size_t(size - 1));
    std::memcpy(buf, f.data(), n);
    buf[n] = 0;
    return UINT(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    Drop* d = Lookup(drop);
    if (!d) return FALSE;
    if (point) *point = d->point;
    return d->inClient;
}

void DragFinish(HDROP drop) { Dr().all.erase(HandleValue(drop)); }
