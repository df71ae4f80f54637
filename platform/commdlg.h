// COMMDLG: the common Open and Save As dialogs and their error codes.
#pragma once

#include "platform/wintypes.h"

// Answers non-zero when the dialog's own processing of the message is to be skipped.
using LPOFNHOOKPROC = UINT (*)(HWND, UINT, WPARAM, LPARAM);

// The 3.1 fields, in their order. lStructSize is 72 (the 3.1 size) or
// sizeof(OPENFILENAME). Counts are bytes and include the final NUL.
struct OPENFILENAME {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;  // 0: no owner
    HINSTANCE hInstance = nullptr;
    const char* lpstrFilter = nullptr;  // description NUL pattern NUL ... NUL; patterns ';' separated
    char* lpstrCustomFilter = nullptr;  // not kept
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;  // 1-based in and out; 0 takes the first pair
    char* lpstrFile = nullptr;  // in: a name or path to start with; out: the full path
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;  // out: name and extension only
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;  // 0: "Open" or "Save As"
    DWORD Flags = 0;
    UINT nFileOffset = 0;     // out: where the name starts in lpstrFile
    UINT nFileExtension = 0;  // out: where the extension starts (the end when there is none)
    const char* lpstrDefExt = nullptr;  // added (after a '.') to a name typed without extension
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;  // not supported
};
constexpr DWORD kOpenFileNameSize31 = 72;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// CommDlgExtendedError codes.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// Control ids of the dialog.
constexpr int16_t kFileDlgDirText = 1088;     // the current directory
constexpr int16_t kFileDlgTypeLabel = 1089;   // "List Files of Type:"
constexpr int16_t kFileDlgNameLabel = 1090;
constexpr int16_t kFileDlgDriveLabel = 1091;
constexpr int16_t kFileDlgDirLabel = 1092;
constexpr int16_t kFileDlgFileList = 1120;
constexpr int16_t kFileDlgDirList = 1121;     // "[..]" and "[name]" entries
constexpr int16_t kFileDlgTypeCombo = 1136;
constexpr int16_t kFileDlgDriveCombo = 1137;  // "c:" entries
constexpr int16_t kFileDlgNameEdit = 1152;

// TRUE when a file was chosen and lpstrFile (and lpstrFileTitle) hold it;
// FALSE on Cancel (error 0) or an error (CommDlgExtendedError). A path that
// does not fit ends the dialog with FNERR_BUFFERTOOSMALL; then, when nMaxFile
// is at least 2, the first two bytes of lpstrFile hold the size it needs
// (low byte first) and nothing else is written.
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
// The error of the last call: 0 after success or Cancel.
DWORD CommDlgExtendedError();
