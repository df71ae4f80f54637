// The checks that warn, or refuse, when a disk or the memory is too small for
// an operation, and the size texts they show.
#pragma once

#include <cstdint>

#include "core/str.h"

// Free bytes of the path's drive (the current drive when it names none), at
// most 2,147,483,647; 0 when the drive cannot be read.
int32_t FreeSpaceOfDrive(const char* path);

// True when more than want bytes are free on the path's drive. Otherwise,
// with at least min free, asks whether to go on (true for Yes); below min,
// says so and answers false.
bool CheckDiskSpace(const char* path, int32_t want, int32_t min);
// The same for memory, with a reserve kept back and 1,000,000 bytes added
// to want and min.
bool CheckMemory(int32_t want, int32_t min);
// "{min}", "{want}" and "{free}" as kilobytes (rounded up by 1, 2 and 0),
// with thousands commas, and "{vol}" as the volume's drive in upper case.
void FillSizeText(zStr& text, int32_t min, int32_t want, int32_t free, const char* volume);
