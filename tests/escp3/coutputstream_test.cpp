// Output stream of the JPEG writer: raw bytes, bit stream with 0xFF
// stuffing, the final flush, windows and the 9216-byte spill buffer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "escp3/coutputstream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the first n bytes of a window into a vector so each test can compare the emitted output
// by value.
Bytes Window(const unsigned char* w, int n)
{
    return Bytes(w, w + n);
}

// Each test gets a fresh stream and a zeroed 64-byte window; tests pass a shorter length to
// InitStream when they want bytes to spill.
struct StreamFixture : ::testing::Test {
    std::unique_ptr<COutputStream> s = std::make_unique<COutputStream>();
    unsigned char win[64] = {};
};

TEST_F(StreamFixture, CodedFfIsStuffedRawFfIsNot)
{
    s->InitStream(win, 64);
    s->SetData(0xF, 4);
    s->SetData(0xF, 4);    // the bits 1111 1111 form one coded byte
    s->SetByte(0xFF);      // raw
    s->CopyByte("\xFF\x01", 2);
    // The coded 0xFF is followed by a stuffed 0x00, while the raw SetByte 0xFF and the two
    // CopyByte bytes go out unchanged.
    EXPECT_EQ(Window(win, s->WindowPosition()), (Bytes{0xFF, 0x00, 0xFF, 0xFF, 0x01}));
}

TEST_F(StreamFixture, CopyByteOfZeroOrNegativeCountEmitsNothing)
{
    s->InitStream(win, 64);
    s->CopyByte("ab", 0);
    s->CopyByte("ab", -3);
    EXPECT_EQ(s->WindowPosition(), 0);
}

TEST_F(StreamFixture, SetDataEmitsCompletedBytesMostSignificantFirst)
{
    s->InitStream(win, 64);
    // 010 then 110100110: 0101 1010 emitted, 0110 pending.
    s->SetData(0b010, 3);
    s->SetData(0b110100110, 9);
    ASSERT_EQ(s->WindowPosition(), 1);
    EXPECT_EQ(win[0], 0x5A);     // 010 11010
    EXPECT_EQ(s->PendingBits(), 4);
}

// SetDataAll pads the pending bits with one bits, then writes FF D9.
struct FlushCase {
    // The low `count` bits of this value are appended before the flush.
    std::uint32_t bits;
    int count;
    Bytes expected;
};

class FlushTest : public ::testing::TestWithParam<FlushCase> {};

TEST_P(FlushTest, PadsWithOnesThenEndOfImage)
{
    auto s = std::make_unique<COutputStream>();
    unsigned char win[16] = {};
    s->InitStream(win, 16);
    // SetData is skipped when count is 0, so that case flushes an empty bit buffer and only the
    // end marker appears.
    if (GetParam().count > 0) s->SetData(GetParam().bits, GetParam().count);
    s->SetDataAll();
    EXPECT_EQ(Window(win, s->WindowPosition()), GetParam().expected);
}

// In the 0x7F case, the one padding bit completes a 0xFF, which gets a stuffed 0x00. The FF D9
// marker that follows is not stuffed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlushTest,
    ::testing::Values(FlushCase{0b101, 3, {0xBF, 0xFF, 0xD9}},          // 101 + 11111
                      FlushCase{0, 0, {0xFF, 0xD9}},                    // nothing pending
                      FlushCase{0x7F, 7, {0xFF, 0x00, 0xFF, 0xD9}},     // 1111111 + 1: stuffed
                      FlushCase{0b0000001, 7, {0x03, 0xFF, 0xD9}}));    // 0000001 + 1

TEST_F(StreamFixture, FullWindowSpillsAndNextWindowStartsWithSpill)
{
    s->InitStream(win, 10);
    // Fourteen bytes into a 10-byte window: bytes 0..9 fill it and bytes 10..13 go to the spill
    // buffer.
    for (int i = 0; i < 14; ++i) s->SetByte(static_cast<std::uint8_t>(i));
    EXPECT_EQ(s->WindowPosition(), 10);
    EXPECT_EQ(Window(win, 10), (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(s->SpillCount(), 4);

    unsigned char next[10] = {};
    // Opening the next window first moves the spill into it, so writing resumes at position 4 and
    // the spill is empty.
    s->InitStream(next, 10);
    EXPECT_EQ(s->WindowPosition(), 4);
    EXPECT_EQ(Window(next, 4), (Bytes{10, 11, 12, 13}));
    EXPECT_EQ(s->SpillCount(), 0);
}

TEST_F(StreamFixture, SmallWindowTakesPartOfSpillAndKeepsTheRestInOrder)
{
    // A window length of 0 sends every byte straight to the spill.
    s->InitStream(win, 0);
    for (int i = 1; i <= 5; ++i) s->SetByte(static_cast<std::uint8_t>(i));
    ASSERT_EQ(s->SpillCount(), 5);
    unsigned char two[2] = {};
    // A 2-byte window takes only the first two spilled bytes. The other three stay in the spill,
    // moved to its front in their order.
    s->InitStream(two, 2);
    EXPECT_EQ(Window(two, 2), (Bytes{1, 2}));
    ASSERT_EQ(s->SpillCount(), 3);
    EXPECT_EQ(Window(s->Spill(), 3), (Bytes{3, 4, 5}));
}

// The 9217th spilled byte throws ERR 2 whatever path emits it.
enum class Path { Raw, Code, Stuffing, Flush };

class SpillOverflowTest : public ::testing::TestWithParam<Path> {};

TEST_P(SpillOverflowTest, ThrowsSpillFull)
{
    auto s = std::make_unique<COutputStream>();
    // A null window of length 0 routes every emitted byte into the spill.
    s->InitStream(nullptr, 0);
    // The stuffing path starts one byte short of full, so its 0xFF still fits and only the stuffed
    // 0x00 overflows. The other paths start with the spill full.
    const int prefill = GetParam() == Path::Stuffing ? COutputStream::kSpillSize - 1 : COutputStream::kSpillSize;
    for (int i = 0; i < prefill; ++i) s->SetByte(0x11);
    ASSERT_EQ(s->SpillCount(), prefill);
    try {
        switch (GetParam()) {
        case Path::Raw: s->CopyByte("x", 1); break;
        case Path::Code: s->SetData(0x12, 8); break;
        case Path::Stuffing: s->SetData(0xFF, 8); break;  // 0xFF fits, its 0x00 does not
        // The flush throws even with no pending bits, because it must still emit FF D9.
        case Path::Flush: s->SetDataAll(); break;
        }
        FAIL() << "no exception";
    } catch (ERR e) {
        EXPECT_EQ(e, ERR_SPILL_FULL);
        EXPECT_EQ(static_cast<int>(e), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SpillOverflowTest,
                         ::testing::Values(Path::Raw, Path::Code, Path::Stuffing, Path::Flush));

TEST_F(StreamFixture, PendingBitsCrossAWindowExchange)
{
    s->InitStream(win, 64);
    // Five bits do not complete a byte, so the first window receives nothing.
    s->SetData(0b10110, 5);
    EXPECT_EQ(s->WindowPosition(), 0);
    unsigned char next[8] = {};
    // The pending bits survive the window exchange and finish their byte in the new window.
    s->InitStream(next, 8);
    s->SetData(0b010, 3);  // 10110 010 = 0xB2
    s->SetDataAll();
    EXPECT_EQ(Window(next, s->WindowPosition()), (Bytes{0xB2, 0xFF, 0xD9}));
}

TEST_F(StreamFixture, HoldBackMovesTheWindowTailInFrontOfTheSpill)
{
    s->InitStream(win, 4);
    for (int i = 1; i <= 6; ++i) s->SetByte(static_cast<std::uint8_t>(i));  // 1..4 window, 5 6 spill
    // HoldBack(2) takes the window's last two bytes (3, 4), lowers the position to 2, and places
    // them ahead of the spilled 5 and 6.
    s->HoldBack(2);
    EXPECT_EQ(s->WindowPosition(), 2);
    ASSERT_EQ(s->SpillCount(), 4);
    EXPECT_EQ(Window(s->Spill(), 4), (Bytes{3, 4, 5, 6}));
}

}  // namespace
