// The screen framebuffer, the choice of backend, shutdown signals and PNG files.
#include "platform/display.h"

#include <png.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user.h"
#include "platform/user_internal.h"

namespace display {
namespace {

struct State {
    gdi_detail::Surface screen;
    gdi_detail::Box changed;
    std::unique_ptr<Backend> backend;
    bool started = false;
    bool starting = false;
};

State& S() {
    static State* s = new State;  // outlives static destructors and atexit handlers
    return *s;
}

// Written from a signal handler, where little more than a store to a volatile sig_atomic_t is
// allowed; the real shutdown work waits for TakeTerminateRequest.
volatile std::sig_atomic_t gTerminate = 0;

void OnSignal(int) { gTerminate = 1; }

bool gIdleCloseDone = false;

void ScreenSize(int32_t* w, int32_t* h) {
    *w = 1024;
    *h = 768;
    // A malformed value or a side outside 64 to 8192 keeps the default: "800x600" is taken,
    // "50x600" leaves 1024 by 768.
    if (const char* env = std::getenv("ARBOLET_SCREEN")) {
        int ew = 0, eh = 0;
        if (std::sscanf(env, "%dx%d", &ew, &eh) == 2 && ew >= 64 && eh >= 64 && ew <= 8192 && eh <= 8192) {
            *w = ew;
            *h = eh;
        }
    }
}

bool gScreenshotWritten = false;

// The screen as the user last saw it: taken when a terminate request arrives
// (before the program closes its windows), else at exit.
void WriteScreenshotAtExit() {
    const char* path = std::getenv("ARBOLET_SCREENSHOT");
    if (!path || !*path || gScreenshotWritten) return;
    // Marked before the write, so the exit handler does not overwrite the picture taken on a
    // terminate request, and a failed write is not tried again.
    gScreenshotWritten = true;
    State& s = S();
    if (!WritePng(path, s.screen.pixels, s.screen.width, s.screen.height))
        std::fprintf(stderr, "display: cannot write screenshot %s\n", path);
}

}  // namespace

void Start() {
    State& s = S();
    // A nested call made during setup returns at once instead of starting again; it may find no
    // backend yet, which Flush and Pump check for.
    if (s.started || s.starting) return;
    s.starting = true;
    int32_t w, h;
    ScreenSize(&w, &h);
    s.screen.width = w;
    s.screen.height = h;
    s.screen.storage.assign(size_t(w) * size_t(h), gdi_detail::ToPixel(gdi_detail::SysColor(COLOR_BACKGROUND)));
    s.screen.pixels = s.screen.storage.data();
    // SDL reads these when it starts, so they must be set before MakeSdl runs.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    const char* want = std::getenv("ARBOLET_DISPLAY");
    bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
    // ARBOLET_DISPLAY decides when it is set, and any value but "sdl" means headless; without it a
    // window is tried only when the environment points to a display.
    bool sdl = want ? std::strcmp(want, "sdl") == 0 : haveDisplay;
    if (sdl) {
        s.backend = MakeSdl(w, h);
        if (!s.backend) std::fprintf(stderr, "display: no SDL window, running headless\n");
    }
    if (!s.backend) s.backend = MakeHeadless();
    // Installed after the backend is made, so these handlers replace any that SDL set for the same
    // signals.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::atexit(WriteScreenshotAtExit);
    // The first Flush must show the whole screen, background included.
    s.changed = gdi_detail::Box{0, 0, w, h};
    s.started = true;
    s.starting = false;
}

const char* BackendName() {
    Start();
    return S().backend ? S().backend->Name() : "headless";
}

void Flush() {
    State& s = S();
    if (!s.backend || s.changed.Empty()) return;
    // The box is cleared before Present, so a change recorded meanwhile is kept for the next
    // flush.
    gdi_detail::Box c = s.changed;
    s.changed = gdi_detail::Box{};
    s.backend->Present(s.screen, c);
}

void Pump(int32_t waitMs) {
    Start();
    Flush();
    if (S().backend) S().backend->Pump(waitMs);
    // The queue is empty and what it painted is shown: for timing a start.
    if (!gIdleCloseDone && std::getenv("ARBOLET_CLOSE_WHEN_IDLE")) {
        gIdleCloseDone = true;
        gTerminate = 1;
    }
}

void Beep() {
    Start();
    if (S().backend) S().backend->Beep();
}

bool TakeTerminateRequest() {
    if (!gTerminate) return false;
    // Cleared first, so a signal that arrives while the screenshot is written counts as a new
    // request.
    gTerminate = 0;
    WriteScreenshotAtExit();
    return true;
}

namespace {

// Frees libpng's structures and then closes the file, whichever way WritePng returns, the jump
// back from a libpng error included.
struct PngWriteGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* f = nullptr;
    ~PngWriteGuard() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (f) std::fclose(f);
    }
};

struct PngReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* f = nullptr;
    ~PngReadGuard() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (f) std::fclose(f);
    }
};

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        // Unpacks one pixel into the byte order PNG_COLOR_TYPE_RGB wants: 0x00112233 becomes 11 22
        // 33.
        rgb[i * 3] = uint8_t(pixels[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(pixels[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(pixels[i]);
    }
    PngWriteGuard g;
    g.f = std::fopen(path.c_str(), "wb");
    if (!g.f) return false;
    g.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!g.png) return false;
    g.info = png_create_info_struct(g.png);
    if (!g.info) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // libpng takes one pointer per row; row 2 of an image 100 pixels wide starts at byte 600.
    for (int32_t y = 0; y < height; ++y) rows[size_t(y)] = rgb.data() + size_t(y) * size_t(width) * 3;
    // libpng reports errors by longjmp; nothing with a destructor lives between here and the calls.
    if (setjmp(png_jmpbuf(g.png))) return false;
    png_init_io(g.png, g.f);
    png_set_IHDR(g.png, g.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(g.png, g.info);
    png_write_image(g.png, rows.data());
    png_write_end(g.png, nullptr);
    return true;
}

bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
    PngReadGuard g;
    g.f = std::fopen(path.c_str(), "rb");
    if (!g.f) return false;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!g.png) return false;
    g.info = png_create_info_struct(g.png);
    if (!g.info) return false;
    std::vector<uint8_t> data;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(g.png))) return false;
    png_init_io(g.png, g.f);
    png_read_info(g.png, g.info);
    png_uint_32 w = png_get_image_width(g.png, g.info), h = png_get_image_height(g.png, g.info);
    // The cap bounds the buffer before it is allocated: 16384 by 16384 needs 805306368 bytes.
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    // Together these turn palette, grey, 16-bit and alpha images into 8-bit RGB. The row size
    // reflects them only after png_read_update_info.
    png_set_expand(g.png);
    png_set_strip_16(g.png);
    png_set_strip_alpha(g.png);
    png_set_gray_to_rgb(g.png);
    png_read_update_info(g.png, g.info);
    if (png_get_rowbytes(g.png, g.info) != w * 3) return false;
    data.resize(size_t(w) * size_t(h) * 3);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = data.data() + size_t(y) * w * 3;
    png_read_image(g.png, rows.data());
    // The outputs are touched only after the whole image was read, so a failed read leaves the
    // caller's values as they were.
    pixels->resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = (uint32_t(data[i * 3]) << 16) | (uint32_t(data[i * 3 + 1]) << 8) | data[i * 3 + 2];
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

}  // namespace display

namespace gdi_detail {

Surface& Screen() {
    display::Start();
    return display::S().screen;
}

void ScreenChanged(const Box& box) {
    auto& s = display::S();
    // Clipped to the screen, because the SDL backend turns the box into a pixel offset without
    // checking it.
    s.changed = Unite(s.changed, Intersect(box, Box{0, 0, s.screen.width, s.screen.height}));
}

}  // namespace gdi_detail
