// KERNEL file calls: OpenFile, the _l and _h calls, temporary names, the
// Windows directory, drive types and the module file name.
#pragma once

#include "platform/wintypes.h"

struct OFSTRUCT {
    BYTE cBytes = 0;      // set to the structure's length (136)
    BYTE fFixedDisk = 0;  // not removable
    WORD nErrCode = 0;    // DOS error code of the last call
    BYTE reserved[4] = {0, 0, 0, 0};
    char szPathName[128] = {};  // the fully qualified path
};

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_COMPAT = 0x0000;
constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_SHARE_DENY_READ = 0x0030;
constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
constexpr UINT OF_PARSE = 0x0100;
constexpr UINT OF_DELETE = 0x0200;
constexpr UINT OF_VERIFY = 0x0400;
constexpr UINT OF_CANCEL = 0x0800;
constexpr UINT OF_CREATE = 0x1000;
constexpr UINT OF_PROMPT = 0x2000;
constexpr UINT OF_EXIST = 0x4000;
constexpr UINT OF_REOPEN = 0x8000;

// _lopen modes.
constexpr int16_t READ = 0;
constexpr int16_t WRITE = 1;
constexpr int16_t READ_WRITE = 2;

// OF_PARSE: 0 and the record filled. OF_EXIST: a positive number (the file is
// not left open). OF_DELETE: 1. Otherwise the handle. HFILE_ERROR on failure,
// with the DOS error code in nErrCode.
HFILE OpenFile(const char* fileName, OFSTRUCT* of, UINT style);
HFILE _lopen(const char* path, int16_t mode);
HFILE _lcreat(const char* path, int16_t attribute);
HFILE _lclose(HFILE handle);
UINT _lread(HFILE handle, void* buf, UINT count);        // 0xFFFF on failure
LONG _hread(HFILE handle, void* buf, LONG count);        // -1 on failure
UINT _lwrite(HFILE handle, const void* buf, UINT count); // 0xFFFF on failure
LONG _hwrite(HFILE handle, const void* buf, LONG count); // -1 on failure
LONG _llseek(HFILE handle, LONG offset, int16_t origin);

constexpr BYTE TF_FORCEDRIVE = 0x80;
// drive 0: the TEMP directory (else C:\); a letter (with TF_FORCEDRIVE): that
// drive's root. unique 0: a number is chosen and the file created; otherwise
// the name is only made. The name is "~" + 3 prefix characters + 4 hex digits
// + ".TMP". Returns the number used (0 on failure).
UINT GetTempFileName(BYTE drive, const char* prefix, UINT unique, char* tempFileName);
// "C:\WINDOWS" (made on first use); the length, or the size needed when it
// does not fit.
UINT GetWindowsDirectory(char* buf, UINT size);
// drive 0 = A:. 0 when the drive does not exist; 2 removable, 3 fixed, 4
// remote, 5 CD-ROM.
UINT GetDriveType(int16_t drive);
// The executable as a DOS path on its drive; the length copied (0 on failure).
// Works from the first static initialiser on.
DWORD GetModuleFileName(HINSTANCE instance, char* buf, int16_t size);
