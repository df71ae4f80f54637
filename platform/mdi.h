// The multiple-document interface: the "MDICLIENT" class, its messages, the
// default frame and child procedures, and the MDI keys.
#pragma once

#include "platform/user.h"

// Creation data of an MDI client (lpCreateParams of its CreateWindow).
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu = nullptr;  // the pop-up that gets the window list
    UINT idFirstChild = 0;        // id of the first child; the list uses these ids
};

// WM_MDICREATE's lParam; a child gets it as lpCreateParams of its CREATESTRUCT.
struct MDICREATESTRUCT {
    const char* szClass = nullptr;
    const char* szTitle = nullptr;
    HINSTANCE hOwner = nullptr;
    int16_t x = CW_USEDEFAULT;
    int16_t y = CW_USEDEFAULT;
    int16_t cx = CW_USEDEFAULT;
    int16_t cy = CW_USEDEFAULT;
    LONG style = 0;  // without a caption style the child gets WS_OVERLAPPEDWINDOW
    LPARAM lParam = 0;
};

constexpr WPARAM MDITILE_VERTICAL = 0x0000;
constexpr WPARAM MDITILE_HORIZONTAL = 0x0001;

// WM_MDIACTIVATE reaches both children: wParam TRUE for the one activated,
// lParam low word the child activated, high word the child deactivated.
// WM_MDIGETACTIVE answers the active child in the low word and 1 in the high
// word when it is maximised.

LRESULT DefFrameProc(HWND hwnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 (Shift: backwards) activates the next.
BOOL TranslateMDISysAccel(HWND client, const MSG* msg);
