// Scalar type names used throughout the print-job core, the output path and
// the engines. Widths are fixed: a LONG is 32 bits here as on the printer's
// original platform, pointers are native.
#pragma once

#include <cstddef>
#include <cstdint>

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using BOOL = std::int32_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using HANDLE = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Local time in the Windows-style layout used for the printer's time stamps.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1 to 12
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;  // always 0
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct tm;

// Fills the record from the current local time.
void GetLocalTime(LPSYSTEMTIME lpTime);
// Fills the record from a broken-down local time.
void SystemTimeFromTm(const struct tm& t, LPSYSTEMTIME lpTime);
