/*
 * Checks the debug tap. Once _DEBUG_SET_FUNCTION installs a callback, _DEBUG_EXPORT hands it code,
 * size and data and returns its result; with nullptr installed it returns 0 and calls nothing.
 */
#include <gtest/gtest.h>

#include "core/debug.h"

namespace {

INT g_code;
INT g_size;
LPVOID g_data;
int g_calls;

// Records its arguments and returns 77, which differs from the 0 of an empty tap.
INT record_call(INT code, INT size, LPVOID data)
{
    g_code = code;
    g_size = size;
    g_data = data;
    ++g_calls;
    return 77;
}

TEST(DebugTap, ForwardsRecordsOnlyWhileACallbackIsSet)
{
    g_calls = 0;
    unsigned char block[1340] = {};
    _DEBUG_SET_FUNCTION(nullptr);
    EXPECT_EQ(_DEBUG_EXPORT(2001, 1340, block), 0);
    EXPECT_EQ(g_calls, 0);

    // The tap takes the job record's callback as it is.
    tagPRTSTRUCT3_12 job{};
    job.lpCheckFunc = record_call;
    _DEBUG_SET_FUNCTION(job.lpCheckFunc);
    EXPECT_EQ(_DEBUG_EXPORT(2001, 1340, block), 77);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_code, 2001);
    EXPECT_EQ(g_size, 1340);
    EXPECT_EQ(g_data, block);
    EXPECT_EQ(_DEBUG_EXPORT(1003, 0, nullptr), 77);
    EXPECT_EQ(g_code, 1003);
    EXPECT_EQ(g_data, nullptr);

    _DEBUG_SET_FUNCTION(nullptr);
    EXPECT_EQ(_DEBUG_EXPORT(2103, 0, nullptr), 0);
    EXPECT_EQ(g_calls, 2);
}

}  // namespace
