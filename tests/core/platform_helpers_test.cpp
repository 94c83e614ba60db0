// The core's memory and text helpers and the byte searches handed to the
// microweave engine.
#include "core/tvosdep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Mem_Alloc returns null for a zero or negative size. A block it does return is zero-filled,
// checked here over all 64 bytes. Mem_Free returns 1 both for a real block and for null.
TEST(MemHelpers, AllocZeroFillsAndRefusesEmptyRequests)
{
    EXPECT_EQ(Mem_Alloc(0), nullptr);
    EXPECT_EQ(Mem_Alloc(-4), nullptr);
    auto* p = static_cast<unsigned char*>(Mem_Alloc(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(p[i], 0) << i;
    }
    EXPECT_EQ(Mem_Free(p), 1);
    EXPECT_EQ(Mem_Free(nullptr), 1);
}

TEST(MemHelpers, ReallocOfZeroLeavesTheBlock)
{
    auto* p = static_cast<unsigned char*>(Mem_Alloc(8));
    ASSERT_NE(p, nullptr);
    p[7] = 0x42;
    // A resize to zero returns null but does not free or move the block. p stays valid, and the
    // caller still owns it and must free it later.
    EXPECT_EQ(Mem_Realloc(p, 0), nullptr);
    EXPECT_EQ(p[7], 0x42);  // still ours
    // Growing to 4096 may move the block, but the first bytes come along. From here on only q is
    // freed, never p.
    auto* q = static_cast<unsigned char*>(Mem_Realloc(p, 4096));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[7], 0x42);
    Mem_Free(q);
}

TEST(MemHelpers, CopyMoveSetZero)
{
    unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char b[8] = {};
    EXPECT_EQ(Mem_Copy(b, a, 8), b);
    EXPECT_EQ(std::memcmp(a, b, 8), 0);
    EXPECT_EQ(Mem_Copy(b, a, -1), b);  // a negative count copies nothing
    // Mem_Copy2 copies a[4..7] into b[0..3], so b[0] becomes 5 while b[4..7] keep the earlier
    // copy.
    EXPECT_EQ(Mem_Copy2(b, a + 4, 4), b);
    EXPECT_EQ(b[0], 5);
    // Shifting a[0..6] one place right over itself turns {1..8} into {1,1,2,3,4,5,6,7}. That only
    // happens if the overlap is handled as a move.
    EXPECT_EQ(Mem_Move(a + 1, a, 7), a + 1);  // overlapping
    const unsigned char moved[8] = {1, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(std::memcmp(a, moved, 8), 0);
    // Mem_Set fills a[0..2] with 0xFF from 0x1FF. a[3] keeps the 3 left there by the move, which
    // shows the count of 3 is not exceeded.
    EXPECT_EQ(Mem_Set(a, 0x1FF, 3), a);  // the low byte
    EXPECT_EQ(a[2], 0xFF);
    EXPECT_EQ(a[3], 3);
    EXPECT_EQ(Mem_Zero(a, 8), a);
    for (unsigned char c : a) {
        EXPECT_EQ(c, 0);
    }
}

TEST(StringHelpers, LengthHonoursItsLimit)
{
    struct Case {
        const char* s;
        int limit;
        unsigned int want;
    };
    // The limit caps the reported length. "abcdef" with limit 4 gives 4, and a limit of 0 or -1
    // gives 0 without reading the text. An empty string gives 0 whatever the limit.
    const Case cases[] = {
        {"abcdef", 100, 6},
        {"abcdef", 6, 6},
        {"abcdef", 4, 4},
        {"abcdef", 0, 0},
        {"abcdef", -1, 0},
        {"", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // len starts at 99 so a call that returns 1 without writing the length would show up.
        unsigned int len = 99;
        EXPECT_EQ(String_Length(c.s, c.limit, &len), 1);
        EXPECT_EQ(len, c.want);
    }
    unsigned int len = 0;
    // A null string or a null out-pointer makes the call return 0.
    EXPECT_EQ(String_Length(nullptr, 10, &len), 0);
    EXPECT_EQ(String_Length("x", 10, nullptr), 0);
}

TEST(StringHelpers, CopyStaysInsideItsDestination)
{
    struct Case {
        const char* src;
        int size;
        int want_result;
        const char* want;
    };
    const Case cases[] = {
        {"abc", 4, 1, "abc"},    // exactly fits with its zero
        {"abc", 10, 1, "abc"},
        {"abcdef", 4, 0, "abc"}, // cut, still terminated
        {"abc", 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        // dst holds size bytes plus four '#' guard bytes. Any write past the stated size changes a
        // guard byte, and the loop below catches that.
        std::vector<char> dst(static_cast<std::size_t>(c.size) + 4, '#');
        // A source that fits with its terminator returns 1. A longer one is cut to size-1
        // characters and still ends in zero, returning 0: "abcdef" into 4 gives "abc", and "abc"
        // into 1 gives "".
        EXPECT_EQ(String_Copy(dst.data(), c.size, c.src), c.want_result);
        EXPECT_STREQ(dst.data(), c.want);
        for (std::size_t i = static_cast<std::size_t>(c.size); i < dst.size(); ++i) {
            EXPECT_EQ(dst[i], '#') << "written beyond the destination at " << i;
        }
    }
    char d[4] = {'#', '#', '#', '#'};
    // With size 0 nothing is written, not even a terminator, so d[0] keeps its '#'.
    EXPECT_EQ(String_Copy(d, 0, "abc"), 0);
    EXPECT_EQ(d[0], '#');
    EXPECT_EQ(String_Copy(nullptr, 4, "abc"), 0);
    EXPECT_EQ(String_Copy(d, 4, nullptr), 0);
}

TEST(ZeroSearch, CountsZeroBytesAtEitherEnd)
{
    struct Case {
        std::vector<unsigned char> bytes;
        int lead;
        int trail;
    };
    std::vector<unsigned char> long_blank(100, 0);
    std::vector<unsigned char> long_mid(100, 0);
    long_mid[37] = 1;
    long_mid[61] = 9;
    std::vector<unsigned char> long_ends(100, 0);
    long_ends[0] = 1;
    long_ends[99] = 1;
    // QRF_memsearch counts leading zero bytes and QRF_memrsearch trailing ones. In {0,0,0,0,0,5,0}
    // that gives 5 and 1. In long_mid the nonzero bytes at 37 and 61 give 37 leading and 100-62=38
    // trailing. An all-zero run counts its full length from either end.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 5, 0}, 5, 1},
        {{0, 0, 0, 0, 0, 0, 0}, 7, 7},
        {{3}, 0, 0},
        {{0}, 1, 1},
        {long_blank, 100, 100},
        {long_mid, 37, 38},
        {long_ends, 0, 0},
    };
    for (const Case& c : cases) {
        // Every start alignment of the data.
        for (std::size_t shift = 0; shift < 8; ++shift) {
            SCOPED_TRACE(shift);
            // The 0xEE fill around the copied bytes is nonzero. The expected counts therefore come
            // only from the n bytes under test, at each of the eight start offsets.
            std::vector<unsigned char> buf(c.bytes.size() + 16, 0xEE);
            std::memcpy(buf.data() + shift, c.bytes.data(), c.bytes.size());
            const int n = static_cast<int>(c.bytes.size());
            EXPECT_EQ(QRF_memsearch(buf.data() + shift, n), c.lead);
            EXPECT_EQ(QRF_memrsearch(buf.data() + shift, n), c.trail);
        }
    }
    unsigned char z[4] = {};
    // A zero or negative length gives 0, and so does a null pointer.
    EXPECT_EQ(QRF_memsearch(z, 0), 0);
    EXPECT_EQ(QRF_memrsearch(z, -1), 0);
    EXPECT_EQ(QRF_memsearch(nullptr, 4), 0);
}

}  // namespace
