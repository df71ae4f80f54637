// The compiled resource tables that tools/rc generates from resources/*.rc.
// Named entries keep their names in upper case; numbered ones have no name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace res {

struct StringEntry {
    uint16_t id;
    uint16_t length;
    const char* text;  // Windows-1252 bytes, NUL-terminated
};

// Sorted by id.
extern const StringEntry kStrings[];
extern const size_t kStringCount;

// Dialog templates: coordinates in dialog units.
struct DialogItem {
    const char* className;  // "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR" or a class of the program
    const char* text;
    int16_t id;
    uint32_t style;
    uint32_t exStyle;
    int16_t x, y, cx, cy;
};
struct DialogEntry {
    const char* name;
    uint16_t id;
    uint32_t style;
    uint32_t exStyle;
    int16_t x, y, cx, cy;
    const char* caption;
    const char* menu;       // "" for none
    const char* className;  // "" for the dialog class
    int16_t pointSize;      // 0 without FONT
    const char* face;
    const DialogItem* items;
    uint16_t itemCount;
};
extern const DialogEntry kDialogs[];
extern const size_t kDialogCount;

// Menus in template order: an MF_POPUP item is followed by its own items; the
// last item of each level carries MF_END (0x80).
struct MenuItem {
    uint16_t flags;  // MF_GRAYED 0x01, MF_DISABLED 0x02, MF_CHECKED 0x08, MF_POPUP 0x10,
                     // MF_MENUBARBREAK 0x20, MF_MENUBREAK 0x40, MF_END 0x80, MF_SEPARATOR 0x800, MF_HELP 0x4000
    uint16_t id;
    const char* text;
};
struct MenuEntry {
    const char* name;
    uint16_t id;
    const MenuItem* items;
    uint16_t itemCount;
};
extern const MenuEntry kMenus[];
extern const size_t kMenuCount;

// BITMAP (a BMP file) and ICON (an ICO file) resources, bytes as stored in the file.
struct FileEntry {
    const char* name;
    uint16_t id;
    const unsigned char* data;
    uint32_t size;
};
extern const FileEntry kBitmaps[];
extern const size_t kBitmapCount;
extern const FileEntry kIcons[];
extern const size_t kIconCount;

// A resource by name (compared without case; "#12" is number 12) or by number
// (a name pointer below 0x10000, as MAKEINTRESOURCE makes).
template <class E>
const E* Find(const E* table, size_t count, const char* nameOrId) {
    uintptr_t v = reinterpret_cast<uintptr_t>(nameOrId);
    bool byId = v < 0x10000;
    uint16_t id = uint16_t(v);
    if (!byId && nameOrId[0] == '#') {
        byId = true;
        id = uint16_t(std::strtoul(nameOrId + 1, nullptr, 10));
    }
    for (size_t i = 0; i < count; ++i) {
        const E& e = table[i];
        if (byId ? (!e.name && e.id == id) : (e.name && strcasecmp(e.name, nameOrId) == 0)) return &e;
    }
    return nullptr;
}

}  // namespace res
