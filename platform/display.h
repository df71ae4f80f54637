// Where the screen goes: a 32-bit framebuffer of the desktop size, shown by a
// backend ("headless": memory only; "sdl": one SDL2 window).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"

namespace display {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // Shows the changed part of the framebuffer.
    virtual void Present(const gdi_detail::Surface& screen, const gdi_detail::Box& changed) = 0;
    // Feeds waiting input to the queue; waits up to waitMs for some when none is there.
    virtual void Pump(int32_t waitMs) = 0;
    virtual void Beep() {}
};

std::unique_ptr<Backend> MakeHeadless();
// Null when SDL cannot open a window.
std::unique_ptr<Backend> MakeSdl(int32_t width, int32_t height);

// Starts the display on first use: ARBOLET_SCREEN ("1024x768"), ARBOLET_DISPLAY
// ("sdl" or "headless"; sdl when a display is there), ARBOLET_SCREENSHOT.
void Start();
const char* BackendName();
// Presents what changed and feeds input; called by the queue when it is empty.
// With ARBOLET_CLOSE_WHEN_IDLE set, the first such call makes a terminate
// request, so the program closes once everything is painted and shown.
void Pump(int32_t waitMs);
void Flush();
void Beep();
// True once SIGTERM or SIGINT arrived (cleared by the call).
bool TakeTerminateRequest();

// PNG of pixels 0x00RRGGBB.
bool WritePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height);
bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);

}  // namespace display
