// A small scene of the window layer: a captioned window with text and a bitmap.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"

namespace demo {

// A 64x48 8-bit DIB drawn by code: a palette ramp with a diagonal band.
inline std::vector<uint8_t> MakeDib() {
    const int32_t w = 64, h = 48;
    // A 40-byte header, 256 four-byte colours and 64 x 48 pixels: 40 + 1024 + 3072 = 4136 bytes.
    // The vector starts zeroed, so header fields not set below stay 0, which means uncompressed.
    // Rows must be multiples of 4 bytes; a width of 64 needs no padding, but another width might.
    std::vector<uint8_t> d(40 + 256 * 4 + size_t(w * h));
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(w));
    // A positive height means the rows are stored bottom-up, so y 0 in the buffer is the lowest
    // row on screen.
    put32(8, uint32_t(h));
    d[12] = 1;
    d[14] = 8;
    for (int i = 0; i < 256; ++i) {
        d[40 + size_t(i) * 4] = uint8_t(255 - i);   // blue
        d[41 + size_t(i) * 4] = uint8_t(i / 2);     // green
        d[42 + size_t(i) * 4] = uint8_t(i);         // red
    }
    uint8_t* bits = d.data() + 40 + 1024;
    // Pixels within 3 of the diagonal get 255, the others x * 4, at most 252, so the ramp never
    // uses the band's colour. At y 0, x 2 gives 255 and x 10 gives 40.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bits[y * w + x] = uint8_t(std::abs(x - y) < 4 ? 255 : x * 4);
    return d;
}

inline LRESULT SceneProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        static std::vector<uint8_t> dib = MakeDib();
        HFONT font = CreateFont(15, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "helv");
        HFONT bold = CreateFont(15, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        // Keeps the DC's original font, which is selected again before both new fonts are deleted.
        HFONT old = SelectObject(dc, bold);
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, 10, 8, "Arbolet window layer", 20);
        SelectObject(dc, font);
        RECT r{10, 30, 170, 120};
        // The literal is split after \xA3 because a hex escape takes in all hex digits that
        // follow, and "12" would become part of it.
        DrawText(dc, "Text is drawn with monochrome glyphs and broken at blanks to fit. \xA3" "12.50", -1, &r,
                 DT_WORDBREAK | DT_LEFT);
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, dib.data() + 40 + 1024, info, DIB_RGB_COLORS);
        HBITMAP oldBmp = SelectObject(mem, bmp);
        BitBlt(dc, 180, 30, 64, 48, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before either of them is deleted.
        SelectObject(mem, oldBmp);
        DeleteDC(mem);
        DeleteObject(bmp);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
        HPEN oldPen = SelectObject(dc, pen);
        MoveTo(dc, 10, 125);
        LineTo(dc, 250, 125);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteObject(bold);
        EndPaint(h, &ps);
        return 0;
    }
    if (m == WM_DESTROY) {
        // Posts WM_QUIT with 0, which ends the caller's message loop and becomes its exit code.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

inline HWND MakeScene() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = SceneProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "DemoScene";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindow("DemoScene", "Arbolet demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 270, 180, nullptr,
                        nullptr, nullptr, nullptr);
}

}  // namespace demo
