/*
 * Tests filling a SYSTEMTIME from a broken-down struct tm: full year, one-based month, the weekday
 * taken from tm_wday, and milliseconds always 0. It also checks that GetLocalTime gives plausible
 * fields for the current time and ignores a null pointer.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "core/win_def.h"

namespace {

TEST(LocalTime, FillsWindowsLayoutFromBrokenDownTime)
{
    // 2024-03-05 14:07:09; the day of the week (a Tuesday) is worked out by
    // the C library, not set here.
    struct tm t {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    // Going through UTC and back fills in the weekday without the local time zone shifting any
    // field.
    const time_t secs = timegm(&t);
    struct tm norm {};
    gmtime_r(&secs, &norm);

    SYSTEMTIME st{};
    // A nonzero start value shows that the call writes 0 to milliseconds, not just leaves the
    // field alone.
    st.wMilliseconds = 123;
    SystemTimeFromTm(norm, &st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDayOfWeek, 2);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 14);
    EXPECT_EQ(st.wMinute, 7);
    EXPECT_EQ(st.wSecond, 9);
    EXPECT_EQ(st.wMilliseconds, 0);
}

TEST(LocalTime, CurrentTimeIsPlausible)
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    // Only ranges are checked, since the current time is not known in advance.
    EXPECT_GE(st.wYear, 2020);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_LE(st.wDayOfWeek, 6);
    EXPECT_LE(st.wHour, 23);
    EXPECT_EQ(st.wMilliseconds, 0);
    GetLocalTime(nullptr);  // ignored
}

}  // namespace
