// The program's entry and its application object: start-up checks, the
// start-up steps, the first document, the message loop with one error
// handler per message and the F1 filter, and shutdown.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "platform/owl_app.h"

class zMainFrame;

// Free global memory the program needs: fourteen 64 KB segments and 4 KB.
constexpr uint32_t kRequiredFreeMemory = 14u * 65536u + 4096u;

class zBrowserApp : public TApplication {
public:
    zBrowserApp(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine, int16_t cmdShow);
    ~zBrowserApp() override;

    void Run() override;
    void InitInstance() override;
    void InitMainWindow() override;
    int16_t MessageLoop() override;

    zMainFrame* Frame() const { return mpFrame; }

private:
    friend void BrowserFrameGone(zMainFrame* frame);
    zMainFrame* mpFrame = nullptr;
};

// The frame tells the application that it is being deleted.
void BrowserFrameGone(zMainFrame* frame);

// The F1 filter of the message loop: F1 opens the main help file at its
// contents; true when the message was taken (it is then not dispatched).
bool HandleF1Key(TApplication* app, const MSG& msg);

// The not-enough-memory text for this many free bytes.
zStr LowMemoryText(uint32_t freeBytes);

int16_t WinMain(HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine, int16_t cmdShow);
