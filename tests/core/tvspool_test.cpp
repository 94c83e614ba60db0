/*
 * Checks CTolvaSpooler's output framing through a Recorder callback that keeps the bytes of each
 * call it accepts. In packet mode (first constructor argument 1) the buffer holds 32765 bytes and
 * each block goes out behind a little-endian length word; bit 15 is set on blocks sent by a flush,
 * but not on full blocks sent as data arrives. In plain mode (0) the buffer holds 32767 bytes and
 * no words are added. Data larger than the buffer can take passes straight through in whole
 * pieces. The C entries TVSpoolerSendData and TVSpoolerSendDataZOTH add a final flag that flushes,
 * add dummy data after the first lone ESC ( d, and answer 0 where the members throw.
 */
#include "core/tvspool.h"
#include "core/tvspoolc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every callback call; answers `answer` (or 0 from call number
// `failAt` on, counting from 0).
struct Recorder {
    std::vector<Bytes> calls;
    BOOL answer = 1;
    int failAt = -1;

    // A call at or past failAt is refused before it is recorded, so calls holds only accepted
    // calls; with failAt -1 every call is recorded and answered with answer.
    static BOOL Spool(HANDLE param, LPBYTE data, DWORD size)
    {
        auto* self = static_cast<Recorder*>(param);
        if (self->failAt >= 0 && static_cast<int>(self->calls.size()) >= self->failAt)
            return 0;
        self->calls.emplace_back(data, data + size);
        return self->answer;
    }

    Bytes stream() const
    {
        Bytes out;
        for (const Bytes& c : calls)
            out.insert(out.end(), c.begin(), c.end());
        return out;
    }
};

// Byte i is i x 7 plus i / 251, truncated to 8 bits, so the pattern shifts over long runs and a
// slice taken at a wrong offset is unlikely to match.
Bytes counting(std::size_t n)
{
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return out;
}

// Half-open range: from is included, to is not.
Bytes slice(const Bytes& b, std::size_t from, std::size_t to)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const char* chars(const Bytes& b)
{
    return reinterpret_cast<const char*>(b.data());
}

class SpoolerTest : public testing::Test {
protected:
    Recorder rec;
    // Both spoolers share rec, so their calls land in one list; the first argument selects packet
    // (1) or plain (0) framing.
    CTolvaSpooler packet{1, &Recorder::Spool, &rec};
    CTolvaSpooler plain{0, &Recorder::Spool, &rec};
};

TEST_F(SpoolerTest, PacketFlushPrefixesTheCountWithBit15)
{
    const Bytes data = counting(10);
    packet.SendData(chars(data), 10);
    EXPECT_TRUE(rec.calls.empty());
    packet.Flush();
    ASSERT_EQ(rec.calls.size(), 1u);
    // 10 | 0x8000 = 0x800A, written low byte first.
    EXPECT_EQ(rec.calls[0], cat({{0x0A, 0x80}, data}));
    packet.Flush();  // nothing buffered: nothing sent
    EXPECT_EQ(rec.calls.size(), 1u);
}

TEST_F(SpoolerTest, PacketFullBufferGoesOutWithLength32765)
{
    const Bytes data = counting(40000);
    packet.SendData(chars(data), 40000);
    ASSERT_EQ(rec.calls.size(), 1u);
    // The two-byte word plus 32765 data bytes; a buffer filled while data arrives goes out without
    // bit 15, as 0x7FFD.
    ASSERT_EQ(rec.calls[0].size(), 32767u);
    EXPECT_EQ(rec.calls[0], cat({{0xFD, 0x7F}, slice(data, 0, 32765)}));
    packet.Flush();  // 7235 = 0x1C43 bytes stayed buffered
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1], cat({{0x43, 0x9C}, slice(data, 32765, 40000)}));
}

TEST_F(SpoolerTest, PacketLargeDataPassesWholePiecesStraightThrough)
{
    const Bytes data = counting(100000);
    packet.SendData(chars(data), 100000);
    // After the buffer's 32765, 67235 bytes remain, more than one capacity, so two whole pieces go
    // out, each as a bare length word followed by the data in a separate call; the last 1705 are
    // buffered.
    ASSERT_EQ(rec.calls.size(), 5u);
    EXPECT_EQ(rec.calls[0], cat({{0xFD, 0x7F}, slice(data, 0, 32765)}));
    EXPECT_EQ(rec.calls[1], (Bytes{0xFD, 0x7F}));
    EXPECT_EQ(rec.calls[2], slice(data, 32765, 65530));
    EXPECT_EQ(rec.calls[3], (Bytes{0xFD, 0x7F}));
    EXPECT_EQ(rec.calls[4], slice(data, 65530, 98295));
    packet.Flush();  // 1705 = 0x6A9 bytes
    ASSERT_EQ(rec.calls.size(), 6u);
    EXPECT_EQ(rec.calls[5], cat({{0xA9, 0x86}, slice(data, 98295, 100000)}));
}

TEST_F(SpoolerTest, PacketFillsAPartlyUsedBufferFirst)
{
    const Bytes data = counting(35000);
    packet.SendData(chars(data), 30000);
    packet.SendData(chars(data) + 30000, 5000);
    // 2765 bytes of the second call fill the buffer, which goes out; the other 2235 are not more
    // than one capacity, so they stay buffered.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], cat({{0xFD, 0x7F}, slice(data, 0, 32765)}));
    packet.Flush();  // 2235 = 0x8BB
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1], cat({{0xBB, 0x88}, slice(data, 32765, 35000)}));
}

TEST_F(SpoolerTest, PacketExactlyOneCapacityStaysBuffered)
{
    const Bytes data = counting(32765);
    packet.SendData(chars(data), 32765);
    // A buffer that is exactly full is not sent until Flush or more data arrives.
    EXPECT_TRUE(rec.calls.empty());
    packet.Flush();  // 0x8000 + 32765 = 0xFFFD
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], cat({{0xFD, 0xFF}, data}));
}

TEST_F(SpoolerTest, PacketRestOfExactlyOneCapacityAfterAFullBlockStaysBuffered)
{
    // 100 bytes buffered, then 32665 + 32765 bytes: the first 32665 fill the
    // buffer, which goes out; exactly one capacity is left, which is not
    // "more than the capacity", so it is buffered, not passed straight on.
    const Bytes data = counting(65530);
    packet.SendData(chars(data), 100);
    packet.SendData(chars(data) + 100, 65430);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], cat({{0xFD, 0x7F}, slice(data, 0, 32765)}));
    packet.Flush();  // 0x8000 + 32765 = 0xFFFD
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1], cat({{0xFD, 0xFF}, slice(data, 32765, 65530)}));
}

TEST_F(SpoolerTest, PlainFullBufferStaysUntilTheNextByte)
{
    const Bytes data = counting(32768);
    // 32767 bytes fill the plain buffer exactly; it goes out only when the 32768th byte arrives.
    plain.SendData(chars(data), 32767);
    EXPECT_TRUE(rec.calls.empty());
    plain.SendData(chars(data) + 32767, 1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], slice(data, 0, 32767));
    plain.Flush();
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1], slice(data, 32767, 32768));
}

TEST_F(SpoolerTest, PlainLargeDataHasNoLengthWords)
{
    const Bytes data = counting(70000);
    plain.SendData(chars(data), 70000);
    // 70000 = 2 x 32767 + 4466: two full buffers go out with no length words and 4466 bytes wait
    // for Flush.
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0], slice(data, 0, 32767));
    EXPECT_EQ(rec.calls[1], slice(data, 32767, 65534));
    plain.Flush();
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[2], slice(data, 65534, 70000));
}

TEST_F(SpoolerTest, EscapeFlushesThenSendsTheMarkerInPacketModeOnly)
{
    const Bytes data = counting(5);
    packet.SendData(chars(data), 5);
    packet.SendEscape(3);
    packet.SendEscape(0x0A0D);  // nothing buffered: the marker alone
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0], cat({{0x05, 0x80}, data}));
    // The marker is two zero bytes and the 16-bit value, low byte first, so 0x0A0D gives 0D 0A.
    EXPECT_EQ(rec.calls[1], (Bytes{0x00, 0x00, 0x03, 0x00}));
    EXPECT_EQ(rec.calls[2], (Bytes{0x00, 0x00, 0x0D, 0x0A}));

    rec.calls.clear();
    plain.SendData(chars(data), 5);
    plain.SendEscape(3);
    plain.SendEscape(4);
    // In plain mode an escape still flushes the buffered bytes but adds no marker; the second
    // escape finds an empty buffer and sends nothing.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], data);
}

TEST_F(SpoolerTest, HeaderSendsTheSumWordOnlyForANonzeroSecondValue)
{
    packet.SendHeader(0x0102, 0);
    EXPECT_TRUE(rec.calls.empty());
    packet.SendHeader(0x0102, 0x0304);
    ASSERT_EQ(rec.calls.size(), 1u);
    // 0x0102 + 0x0304 = 0x0406, sent at once, low byte first and with no length word; a zero
    // second value sends nothing.
    EXPECT_EQ(rec.calls[0], (Bytes{0x06, 0x04}));
}

// The dummy command: ESC ( d with the parameter length 32767, then 32767 zeros.
Bytes dummyBlock()
{
    // 5 header bytes plus the 32767 zero bytes that the parameter length announces.
    Bytes out(32772, 0);
    const std::uint8_t head[5] = {0x1B, 0x28, 0x64, 0xFF, 0x7F};
    std::copy(head, head + 5, out.begin());
    return out;
}

// ESC ( d with parameter length 1 and parameter 0: the six bytes that, sent alone with final set,
// draw the dummy blocks.
const Bytes kEscD = {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00};

TEST_F(SpoolerTest, PlainDummyDataFollowsTheFirstEscDWithFinal)
{
    Bytes escD = kEscD;
    // The third argument is the final flag; 1 is the C entry's success answer.
    ASSERT_EQ(TVSpoolerSendData(reinterpret_cast<char*>(escD.data()), 6, 1, &plain), 1);
    const Bytes dummy = dummyBlock();
    const Bytes stream = cat({kEscD, dummy, dummy});
    ASSERT_EQ(stream.size(), 65550u);
    // 6 + 32761 dummy bytes fill the first buffer; the second holds the last
    // 11 of the first block and 32756 of the second; the flush the last 16.
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0], slice(stream, 0, 32767));
    EXPECT_EQ(rec.calls[1], slice(stream, 32767, 65534));
    EXPECT_EQ(rec.calls[2], slice(stream, 65534, 65550));

    // Later in the job the same command adds nothing.
    rec.calls.clear();
    // The ZOTH entry takes the spooler first and the other arguments in the same order; final
    // still flushes the six bytes.
    ASSERT_EQ(TVSpoolerSendDataZOTH(&plain, reinterpret_cast<char*>(escD.data()), 6, 1), 1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], kEscD);
}

TEST_F(SpoolerTest, PacketDummyDataIsFramedLikeAnyData)
{
    Bytes escD = kEscD;
    ASSERT_EQ(TVSpoolerSendDataZOTH(&packet, reinterpret_cast<char*>(escD.data()), 6, 1), 1);
    const Bytes dummy = dummyBlock();
    const Bytes data = cat({kEscD, dummy, dummy});
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0], cat({{0xFD, 0x7F}, slice(data, 0, 32765)}));
    EXPECT_EQ(rec.calls[1], cat({{0xFD, 0x7F}, slice(data, 32765, 65530)}));
    // 65550 = 2 x 32765 + 20, and the last 20 go out on the final flush with the word 0x8014.
    EXPECT_EQ(rec.calls[2], cat({{0x14, 0x80}, slice(data, 65530, 65550)}));  // 20 bytes
}

TEST_F(SpoolerTest, DummyDataNeedsExactlyTheSixBytesAndFinal)
{
    Bytes escD = kEscD;
    // Without final: buffered, no dummy data, no flush.
    ASSERT_EQ(TVSpoolerSendData(reinterpret_cast<char*>(escD.data()), 6, 0, &plain), 1);
    EXPECT_TRUE(rec.calls.empty());
    // Another final call (the carriage return ending a pass): only a flush.
    char cr = 0x0D;
    ASSERT_EQ(TVSpoolerSendData(&cr, 1, 1, &plain), 1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], cat({kEscD, {0x0D}}));
    // The six bytes with a seventh, or with another parameter byte.
    Bytes longer = cat({kEscD, {0x00}});
    ASSERT_EQ(TVSpoolerSendData(reinterpret_cast<char*>(longer.data()), 7, 1, &plain), 1);
    Bytes other = {0x1B, 0x28, 0x64, 0x01, 0x00, 0x01};
    ASSERT_EQ(TVSpoolerSendData(reinterpret_cast<char*>(other.data()), 6, 1, &plain), 1);
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[1], longer);
    EXPECT_EQ(rec.calls[2], other);
    // The first real one still gets its dummy data.
    ASSERT_EQ(TVSpoolerSendData(reinterpret_cast<char*>(escD.data()), 6, 1, &plain), 1);
    // 7 for escD plus the carriage return, 7 and 6 for the two near misses, then 6 + 65544 for the
    // real command and its two dummy blocks.
    EXPECT_EQ(rec.stream().size(), 7u + 7u + 6u + 6u + 65544u);
}

TEST_F(SpoolerTest, AnyNonzeroAnswerIsSuccess)
{
    rec.answer = -1;
    const Bytes data = counting(3);
    EXPECT_NO_THROW(packet.SendData(chars(data), 3));
    EXPECT_NO_THROW(packet.Flush());
    EXPECT_NO_THROW(packet.SendEscape(1));
    // -1 is nonzero, so nothing throws: Flush sends the three buffered bytes and the escape sends
    // its marker, two calls in all.
    ASSERT_EQ(rec.calls.size(), 2u);
}

// Returns the text of a thrown C string; an exception of any other type is not caught here.
std::string thrownText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "(nothing thrown)";
}

TEST_F(SpoolerTest, FailedCallbackThrowsSpoolerException)
{
    rec.failAt = 0;
    const Bytes data = counting(40000);
    EXPECT_EQ(thrownText([&] { packet.SendData(chars(data), 40000); }), "Spooler Exception");
    // Ten bytes fit the plain buffer, so no callback runs and nothing fails until Flush.
    EXPECT_EQ(thrownText([&] { plain.SendData(chars(data), 10); }), "(nothing thrown)");  // buffered only
    EXPECT_EQ(thrownText([&] { plain.Flush(); }), "Spooler Exception");
    EXPECT_EQ(thrownText([&] { packet.SendEscape(2); }), "Spooler Exception");
    EXPECT_EQ(thrownText([&] { packet.SendHeader(0, 1); }), "Spooler Exception");
    // failAt 0 refuses every call, so none is recorded.
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(SpoolerTest, FailureDuringPassThroughDoesNotResendTheSentBuffer)
{
    // 100 bytes wait in the buffer; the full buffer goes out, then the
    // pass-through header fails.
    rec.failAt = 1;
    const Bytes data = counting(100100);
    packet.SendData(chars(data), 100);
    EXPECT_EQ(thrownText([&] { packet.SendData(chars(data) + 100, 100000); }), "Spooler Exception");
    // Only the first block was accepted; the refused call was the pass-through length word.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], cat({{0xFD, 0x7F}, slice(data, 0, 32765)}));
    rec.failAt = -1;
    packet.Flush();
    EXPECT_EQ(rec.calls.size(), 1u);  // nothing left that was already taken
}

TEST_F(SpoolerTest, CEntriesAnswerZeroOnFailure)
{
    rec.failAt = 0;
    char cr = 0x0D;
    EXPECT_EQ(TVSpoolerSendData(&cr, 1, 0, &plain), 1);  // buffered only
    EXPECT_EQ(TVSpoolerSendData(&cr, 1, 1, &plain), 0);  // the flush fails
    EXPECT_EQ(TVSpoolerSendDataZOTH(&plain, &cr, 1, 1), 0);
    // A null spooler is answered with 0.
    EXPECT_EQ(TVSpoolerSendData(&cr, 1, 1, nullptr), 0);
    EXPECT_EQ(TVSpoolerSendDataZOTH(nullptr, &cr, 1, 1), 0);
}

}  // namespace
