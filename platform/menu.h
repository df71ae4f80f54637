// Menus: menu handles and their items, the menu bar of a top-level window
// (drawn and tracked with the mouse and the keyboard), and accelerators.
#pragma once

#include "platform/user.h"

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_HILITE = 0x0080;

// A MENU resource by name (compared without case) or number; 0 when missing.
HMENU LoadMenu(HINSTANCE instance, const char* name);
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP the id is the pop-up's handle (as UINT_PTR); the menu then owns it.
BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t id, const char* text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t id, const char* text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, uintptr_t id, const char* text);
// RemoveMenu keeps an item's pop-up alive; DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
HMENU GetSubMenu(HMENU menu, int16_t position);
int16_t GetMenuItemCount(HMENU menu);
// 0xFFFF for a pop-up or a missing item.
UINT GetMenuItemID(HMENU menu, int16_t position);
// The item's flags (for a pop-up the item count in the high byte); 0xFFFF when missing.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int16_t GetMenuString(HMENU menu, UINT item, char* buf, int16_t size, UINT flags);
// By command the search goes through the pop-ups too. Return the previous
// state (MF_CHECKED, or MF_GRAYED | MF_DISABLED), or 0xFFFF (-1) when missing.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
void DrawMenuBar(HWND hwnd);

// Accelerators. No resource of this program has an ACCELERATORS table, so
// LoadAccelerators answers 0 and TranslateAccelerator does nothing with it.
HACCEL LoadAccelerators(HINSTANCE instance, const char* name);
int16_t TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);
