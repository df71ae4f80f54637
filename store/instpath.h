// The install paths named in "qv.ini" and the directory picker (dialog 10)
// in which the user walks to the directory products are unpacked into.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "platform/controls.h"
#include "platform/dialog.h"

class zFileSpec;

// "CDPath" and "ArboletaPath" of section "Parameters"; read on first use and
// kept while not empty. An empty install path gives the program's directory.
zStr GetCDPath();
zStr GetInstallPath();
// Forgets the kept paths (tests).
void ForgetInstallPathsForTest();

// Runs the picker over the main window; on OK the zFileSpec's path
// becomes the chosen directory with a trailing backslash and true is answered.
bool ChooseDirectory(zFileSpec& spec);
// Runs dialog 10 over owner; the dialog's end code.
int16_t RunDirPicker(HWND owner);
// The directory reached in the picker (kept after the dialog).
zStr PickerDirectory();

BOOL DirPickerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void FillDrives(HWND dialog);
void FillDirs(HWND dialog, const char* path);
void DrawPickerItem(const DRAWITEMSTRUCT* item, bool driveList);
void DrawTransparentBitmap(HDC dc, int16_t x, int16_t y, HBITMAP bitmap, COLORREF transparent);
