// Demonstration of the window layer: one captioned window with text and a
// bitmap, on the SDL window or headless. ARBOLET_DEMO_AUTOQUIT=1 closes it once
// everything is painted (with ARBOLET_SCREENSHOT the screen is saved then).
#include <cstdlib>

#include "platform/user.h"
#include "tests/platform/demo_scene.h"

int main() {
    HWND h = demo::MakeScene();
    if (!h) return 1;
    bool autoQuit = std::getenv("ARBOLET_DEMO_AUTOQUIT") != nullptr;
    MSG m;
    int idle = 0;
    for (;;) {
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) break;
            TranslateMessage(&m);
            DispatchMessage(&m);
            idle = 0;
        } else if (autoQuit && ++idle == 3) {
            PostMessage(h, WM_CLOSE, 0, 0);
        }
    }
    return int(m.wParam);
}
