// Basic types of the 16-bit Windows platform, in their stated widths.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int16_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using UINT = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ATOM = uint16_t;
using HFILE = int16_t;

// Messages carry pointers, so these are pointer-sized.
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr HFILE HFILE_ERROR = -1;

// Handles are distinct opaque pointer types; their values are small numbers
// handed out by the layer that owns them.
#define ARBOLET_DECLARE_HANDLE(name) \
    struct name##__;                 \
    using name = name##__*
ARBOLET_DECLARE_HANDLE(HANDLE_);
using HANDLE = HANDLE_;
ARBOLET_DECLARE_HANDLE(HGLOBAL);
ARBOLET_DECLARE_HANDLE(HLOCAL);
ARBOLET_DECLARE_HANDLE(HINSTANCE);
ARBOLET_DECLARE_HANDLE(HWND);
ARBOLET_DECLARE_HANDLE(HDC);
ARBOLET_DECLARE_HANDLE(HMENU);
ARBOLET_DECLARE_HANDLE(HGDIOBJ);
ARBOLET_DECLARE_HANDLE(HFONT);
ARBOLET_DECLARE_HANDLE(HBITMAP);
ARBOLET_DECLARE_HANDLE(HBRUSH);
ARBOLET_DECLARE_HANDLE(HPEN);
ARBOLET_DECLARE_HANDLE(HPALETTE);
ARBOLET_DECLARE_HANDLE(HRGN);
ARBOLET_DECLARE_HANDLE(HICON);
ARBOLET_DECLARE_HANDLE(HCURSOR);
ARBOLET_DECLARE_HANDLE(HDROP);
ARBOLET_DECLARE_HANDLE(HACCEL);
ARBOLET_DECLARE_HANDLE(HRSRC);
#undef ARBOLET_DECLARE_HANDLE
using HMODULE = HINSTANCE;

// A handle made from the layer's own number, and back.
template <class H>
inline H MakeHandle(uintptr_t n) { return reinterpret_cast<H>(n); }
template <class H>
inline uintptr_t HandleValue(H h) { return reinterpret_cast<uintptr_t>(h); }

struct POINT {
    int16_t x = 0;
    int16_t y = 0;
};

struct RECT {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

inline WORD LOWORD(uint32_t v) { return WORD(v & 0xFFFF); }
inline WORD HIWORD(uint32_t v) { return WORD((v >> 16) & 0xFFFF); }
inline BYTE LOBYTE(uint16_t v) { return BYTE(v & 0xFF); }
inline BYTE HIBYTE(uint16_t v) { return BYTE(v >> 8); }
inline uint32_t MAKELONG(uint16_t lo, uint16_t hi) { return uint32_t(lo) | (uint32_t(hi) << 16); }
