// Full-window repaint with 40 lines of text and a 320x200 8-bit DIB, and TextOut of one line.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// Measures the cost of painting through the GDI layer on a 1024x768 window. Window registers a
// class whose procedure is Proc and creates one window that both benchmarks share. BM_FullRepaint
// drives Proc through invalidation, and Proc draws the text and the image held by Dib.
// BM_TextOutLine bypasses Proc and draws straight to a device context it holds for the whole run.
std::vector<uint8_t>& Dib() {
    static std::vector<uint8_t> d = [] {
        const int32_t w = 320, h = 200;
        // A 40-byte header, 256 palette entries of 4 bytes and 64000 pixels; 320 is a multiple of
        // 4, so the rows need no padding.
        std::vector<uint8_t> v(40 + 1024 + size_t(w * h));
        auto put32 = [&](size_t at, uint32_t x) {
            for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
        };
        put32(0, 40);
        put32(4, uint32_t(w));
        put32(8, uint32_t(h));
        v[12] = 1;
        v[14] = 8;
        for (int i = 0; i < 256; ++i) {
            v[40 + size_t(i) * 4] = uint8_t(i);
            v[41 + size_t(i) * 4] = uint8_t(255 - i);
            v[42 + size_t(i) * 4] = uint8_t(i * 3);
        }
        // The value wraps at 256: a row advances it by 320 * 7 = 2240, which is 192 modulo 256, so
        // each row starts at a different colour.
        for (int32_t i = 0; i < w * h; ++i) v[40 + 1024 + size_t(i)] = uint8_t(i * 7);
        return v;
    }();
    return d;
}

LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // Created on the first paint and kept, so later frames don't pay for font creation.
        static HFONT font = CreateFont(15, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "helv");
        HFONT old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        static const std::string line = "The quick brown fox jumps over the lazy dog 0123456789 lines";
        // Lines are 17 pixels apart; the last starts at 4 + 39 * 17 = 667.
        for (int i = 0; i < 40; ++i) TextOut(dc, 8, int16_t(4 + i * 17), line.c_str(), int16_t(line.size()));
        auto& d = Dib();
        // The pixels start at 1064, past the 40-byte header and the 1024-byte palette.
        StretchDIBits(dc, 520, 20, 320, 200, 0, 0, 320, 200, d.data() + 1064, reinterpret_cast<const BITMAPINFO*>(d.data()),
                      DIB_RGB_COLORS, SRCCOPY);
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND Window() {
    static HWND h = [] {
        // The final 0 keeps a display already chosen in the environment.
        setenv("ARBOLET_DISPLAY", "headless", 0);
        WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Bench";
        RegisterClass(&wc);
        return CreateWindow("Bench", "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                            nullptr, nullptr);
    }();
    return h;
}

void BM_FullRepaint(benchmark::State& state) {
    HWND h = Window();
    for (auto _ : state) {
        InvalidateRect(h, nullptr, TRUE);
        // Paints at once instead of leaving WM_PAINT to a message loop, which this program doesn't
        // have.
        UpdateWindow(h);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_TextOutLine(benchmark::State& state) {
    HWND h = Window();
    HDC dc = GetDC(h);
    HFONT font = CreateFont(15, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "helv");
    HFONT old = SelectObject(dc, font);
    const std::string line = "Sixty characters of text drawn by TextOut in the helv face..";
    for (auto _ : state) TextOut(dc, 10, 10, line.c_str(), int16_t(line.size()));
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The font must be out of the device context before it is deleted, and the context is released
    // last.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(h, dc);
}
BENCHMARK(BM_TextOutLine);

}  // namespace
