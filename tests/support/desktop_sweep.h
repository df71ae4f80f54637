// A fixture's guard for the desktop: when it goes, every top-level window made
// while it lived is destroyed and the messages left for nobody are dropped, so
// the next test in the same process finds the desktop as this one did.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/user.h"

namespace testsupport {

class DesktopSweep {
public:
    DesktopSweep() : before_(TopLevel()) {}
    ~DesktopSweep() {
        for (HWND h : TopLevel())
            if (std::find(before_.begin(), before_.end(), h) == before_.end() && IsWindow(h)) DestroyWindow(h);
        ReleaseCapture();
        MSG m;
        for (int i = 0; i < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD); ++i) {
        }
    }
    DesktopSweep(const DesktopSweep&) = delete;
    DesktopSweep& operator=(const DesktopSweep&) = delete;

private:
    static std::vector<HWND> TopLevel() {
        std::vector<HWND> list;
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&list));
        return list;
    }
    std::vector<HWND> before_;
};

}  // namespace testsupport
