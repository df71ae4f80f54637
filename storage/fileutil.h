// File helpers with status results, whole-file compare and copy, and the
// current-directory saver.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "storage/filespec.h"

class zFile;
class zStr;

// Open files as objects: a file that cannot be opened raises the file error;
// null means that no object could be allocated.
zFile* FileOpenRead(const zFileSpec& spec);   // "Read Only"
zFile* FileOpenWrite(const zFileSpec& spec);  // "Read/Write"
void FileClose(zFile* file);                  // null allowed
bool FileGetSize(zFile* file, int32_t& size);
bool FileSetSize(zFile* file, int32_t size);
bool FileSeek(zFile* file, int32_t position);  // without the range error
// Reads up to count bytes; count becomes the number read.
bool FileRead(zFile* file, int32_t& count, void* buffer);
bool FileWrite(zFile* file, int32_t& count, const void* buffer);
// Leaves an empty file (an existing one is emptied).
bool FileProbe(const zFileSpec& spec);
void FileDelete(const zFileSpec& spec);
bool FileExistsForRead(const zFileSpec& spec);
zFile* OpenAliasFile199();
zFile* OpenAliasFile200();

// Directories and drives.
bool DirExists(const char* path);
bool DirExistsOrMake(const char* path);
// 0, or the failing chdir's result.
int16_t ChangeDirAndDrive(const char* path);
bool FreeSpaceOnC(int32_t& freeBytes);

// Whole files.
bool CompareFiles(const zFileSpec& a, const zFileSpec& b);
bool CompareFiles(const zFileSpec& a, const zFileSpec& b, zStr& text);

// Replace choices of CopyFileReplace.
constexpr int16_t kReplaceAlways = 0;
constexpr int16_t kReplaceNever = 1;
constexpr int16_t kReplaceAskDefaultYes = 2;
constexpr int16_t kReplaceAskDefaultNo = 3;
bool CopyFileReplace(const zFileSpec& source, const zFileSpec& destination, int16_t choice);
// The same; a false result raises "Failed to copy a file.\n".
bool CopyFileOrFail(const zFileSpec& source, const zFileSpec& destination, int16_t choice);

// Text helpers.
bool KeepDigits(unsigned char* pstr);  // length-prefixed, in place
void CopyBaseName(const char* source, char* destination);
// stops: ascending output columns ended by -1.
void ExpandTabs(const char* source, char* destination, const int16_t* stops);

// Makes a directory current for the lifetime of the scope.
class zCurDirSaver : public zObject {
public:
    explicit zCurDirSaver(const zFileSpec& directory);
    ~zCurDirSaver() override;

private:
    zFileSpec mSaved;
};
