// The parameter file "parm.txt" in the executable's directory: NAME VALUE
// pairs that switch on diagnostic and testing behaviour. Every query with
// reload set reads the file again; a getter leaves its out value untouched
// when the name is absent or its value does not convert.
#pragma once

#include <cstdint>

class zStr;

// Value texts point into the parameter table, valid until the next re-read.
bool ParmValue(const char* name, const char*& value, bool reload = true);
bool ParmPresent(const char* name, bool reload = true);
bool ParmAbsent(const char* name, bool reload = true);
bool ParmString(const char* name, zStr& out, bool reload = true);
// The number of characters left unconverted (0 when stored or absent).
int16_t ParmLong(const char* name, int32_t& value, bool reload = true);
int16_t ParmShort(const char* name, int16_t& value, bool reload = true);
int16_t ParmChar(const char* name, int8_t& value, bool reload = true);
int16_t ParmULong(const char* name, uint32_t& value, bool reload = true);
int16_t ParmUShort(const char* name, uint16_t& value, bool reload = true);
int16_t ParmUChar(const char* name, uint8_t& value, bool reload = true);
void ParmEnable(bool on);

// "parm.txt" in the executable's directory (a DOS path).
const char* ParmFilePath();
void ParmReload();
// Takes bytes as if read from the file (at most 2,048 of them) and parses them.
void ParmLoadBytes(const void* bytes, uint32_t size);
// Bytes of the parameter table in use: pairs of name, NUL, value, NUL.
uint16_t ParmTableLength();
const char* ParmTable();
