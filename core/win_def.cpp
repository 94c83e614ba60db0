/*
 * Converts the C library's broken-down local time into the SYSTEMTIME layout.
 */
#include "core/win_def.h"

#include <ctime>

void SystemTimeFromTm(const struct tm& t, LPSYSTEMTIME lpTime)
{
    // tm counts years from 1900 and months from 0, so a tm_mon of 0 becomes a wMonth of 1.
    lpTime->wYear = static_cast<WORD>(t.tm_year + 1900);
    lpTime->wMonth = static_cast<WORD>(t.tm_mon + 1);
    lpTime->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    lpTime->wDay = static_cast<WORD>(t.tm_mday);
    lpTime->wHour = static_cast<WORD>(t.tm_hour);
    lpTime->wMinute = static_cast<WORD>(t.tm_min);
    lpTime->wSecond = static_cast<WORD>(t.tm_sec);
    lpTime->wMilliseconds = 0;
}

void GetLocalTime(LPSYSTEMTIME lpTime)
{
    if (lpTime == nullptr) {
        return;
    }
    const time_t now = time(nullptr);
    struct tm t {};
    // localtime_r fills the local t rather than a shared static buffer.
    localtime_r(&now, &t);
    SystemTimeFromTm(t, lpTime);
}
