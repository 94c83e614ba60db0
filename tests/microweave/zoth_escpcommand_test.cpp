// Command writer: run-length coding, command bytes, positions, failures.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "microweave/zoth_escpcommand.h"
#include "microweave/zoth_resource.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// PackBits decoder written from the code's definition (count 0..127: count+1
// literals; 129..255 and 0x80: 257 - count copies; a count byte 0 after a
// run of 1 is a one-byte literal, which the first rule covers).
bool Unpack(const Bytes& code, Bytes* out) {
  out->clear();
  std::size_t i = 0;
  while (i < code.size()) {
    const int c = code[i++];
    if (c < 128) {
      if (i + c + 1 > code.size()) return false;
      out->insert(out->end(), code.begin() + i, code.begin() + i + c + 1);
      i += c + 1;
    } else {
      if (i >= code.size()) return false;
      out->insert(out->end(), 257 - c, code[i++]);
    }
  }
  return true;
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrtools::ResetZothAlloc();
    esc_.baseResolution = 1440;
    esc_.horizontalDivisor = 2;
    esc_.verticalDivisor = 4;
    esc_.bitsPerPixel = 2;
    esc_.dotSize = 0x11;
    esc_.runLengthThreshold = 3;
    reader_.esc = &esc_;
  }
  void TearDown() override {
    QRC_Destructor(writer_);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
  void Build(std::int32_t n = 16, std::int16_t lines = 4) {
    QRC_Destructor(writer_);
    writer_ = nullptr;
    ASSERT_EQ(QRC_Constructor(&writer_, &host_.callbacks, &reader_, n, lines), 0);
    host_.send.bytes.clear();
    host_.send.calls.clear();
  }
  Bytes Encode(const Bytes& line, int threshold) {
    Bytes out(static_cast<std::size_t>(QRC_RunLengthBound(static_cast<int>(line.size()), threshold)) + 64, 0xEE);
    const int size = threshold > 0
                         ? QRC_RunLengthEncoding_Plus(&host_.callbacks, line.data(), out.data(),
                                                      static_cast<int>(line.size()), threshold)
                         : QRC_RunLengthEncoding_Minus(&host_.callbacks, line.data(), out.data(),
                                                       static_cast<int>(line.size()), threshold);
    out.resize(static_cast<std::size_t>(size));
    return out;
  }
  Bytes Sent() const { return host_.send.bytes; }

  qrtools::ZothHost host_;
  RSC_ESCData esc_{};
  RSC_Reader reader_{};
  QRC_Writer* writer_ = nullptr;
};

// --- Run-length coding, worked by hand ------------------------------------

TEST_F(WriterTest, RunLengthHandWorkedExamples) {
  const Bytes ab5 = {0x41, 0x42, 0x42, 0x42, 0x42, 0x42};
  // Minus, T = 3: run at 0 is 1 byte, so a literal opens with it; the run at
  // 1 is 5 >= 3: literal {41} -> 00 41, run of 5 -> 257 - 5 = FC.
  EXPECT_EQ(Encode(ab5, -3), (Bytes{0x00, 0x41, 0xFC, 0x42}));
  // Plus, T = 3: the literal opens with 3 bytes (41 42 42); the run at 3 is
  // 3 >= 3: 02 41 42 42, then run of 3 -> 257 - 3 = FE.
  EXPECT_EQ(Encode(ab5, 3), (Bytes{0x02, 0x41, 0x42, 0x42, 0xFE, 0x42}));

  // 300 equal bytes: runs of 128, 128, 44 -> 81 b 81 b D5 b (257 - 44 = 213)
  // for every minimum run up to 44; with T = 45 the tail of 44 is a literal.
  const Bytes same(300, 0x5A);
  for (int t : {3, -3, 1, -1, 44, -44})
    EXPECT_EQ(Encode(same, t), (Bytes{0x81, 0x5A, 0x81, 0x5A, 0xD5, 0x5A})) << t;

  const Bytes tail45 = Encode(same, 45);
  ASSERT_EQ(tail45.size(), 4u + 1u + 44u);
  EXPECT_EQ(tail45[4], 43);  // literal count 44 - 1
  // 200 distinct neighbours: literal of 127 (count 7E) then of 73 (48).
  Bytes distinct(200);
  for (int i = 0; i < 200; ++i) distinct[i] = static_cast<std::uint8_t>(i);
  for (int t : {3, -3}) {
    const Bytes code = Encode(distinct, t);
    ASSERT_EQ(code.size(), 1u + 127u + 1u + 73u) << t;
    EXPECT_EQ(code[0], 0x7E);
    EXPECT_EQ(code[128], 0x48);
    EXPECT_EQ(Bytes(code.begin() + 1, code.begin() + 128), Bytes(distinct.begin(), distinct.begin() + 127));
    EXPECT_EQ(Bytes(code.begin() + 129, code.end()), Bytes(distinct.begin() + 127, distinct.end()));
  }
  // A tail shorter than T is one literal: 2 bytes with T = 3 -> 01 x y.
  EXPECT_EQ(Encode(Bytes{7, 7}, 3), (Bytes{0x01, 7, 7}));
  EXPECT_TRUE(Encode(Bytes{}, 3).empty());
}

// Lines that reach the worst case of each threshold: alternating short runs
// just below T, single distinct bytes, runs of exactly T after T-1 literals.
std::vector<Bytes> WorstCaseLines(int t, std::mt19937* rng) {
  std::vector<Bytes> lines;
  for (int n : {1, 2, 3, 127, 128, 129, 254, 255, 256, 1000}) {
    Bytes alt(n), shortRuns, pairs, lit(n), rnd(n);
    for (int i = 0; i < n; ++i) alt[i] = static_cast<std::uint8_t>(i & 1 ? 0xAA : 0x55);
    for (int i = 0; static_cast<int>(shortRuns.size()) < n; ++i)
      for (int k = 0; k < (t > 1 ? t - 1 : 1) && static_cast<int>(shortRuns.size()) < n; ++k)
        shortRuns.push_back(static_cast<std::uint8_t>(i));
    for (int i = 0; static_cast<int>(pairs.size()) < n; ++i) {
      for (int k = 0; k < t - 1 && static_cast<int>(pairs.size()) < n; ++k)
        pairs.push_back(static_cast<std::uint8_t>(2 * i + k));
      for (int k = 0; k < t && static_cast<int>(pairs.size()) < n; ++k)
        pairs.push_back(0xFF);
    }
    for (int i = 0; i < n; ++i) lit[i] = static_cast<std::uint8_t>(i * 7);
    for (int i = 0; i < n; ++i) rnd[i] = static_cast<std::uint8_t>((*rng)() % 3);
    for (Bytes* b : {&alt, &shortRuns, &pairs, &lit, &rnd}) lines.push_back(*b);
  }
  return lines;
}

TEST_F(WriterTest, RoundTripWithinBoundForEveryThreshold) {
  std::mt19937 rng(19);
  for (int threshold = -128; threshold <= 127; ++threshold) {
    if (threshold == 0) continue;
    const int t = threshold > 0 ? threshold : -threshold;
    for (const Bytes& line : WorstCaseLines(t, &rng)) {
      const int n = static_cast<int>(line.size());
      const int bound = QRC_RunLengthBound(n, threshold);
      // Exactly-sized buffer: the sanitizer build catches any write past it.
      Bytes out(static_cast<std::size_t>(bound));
      const int size = threshold > 0
                           ? QRC_RunLengthEncoding_Plus(&host_.callbacks, line.data(), out.data(), n, threshold)
                           : QRC_RunLengthEncoding_Minus(&host_.callbacks, line.data(), out.data(), n, threshold);
      ASSERT_LE(size, bound) << threshold << " n=" << n;
      out.resize(static_cast<std::size_t>(size));
      Bytes back;
      ASSERT_TRUE(Unpack(out, &back)) << threshold;
      ASSERT_EQ(back, line) << threshold << " n=" << n;
      // The prediction walks the same steps.
      esc_.runLengthThreshold = static_cast<std::int8_t>(threshold);
      QRC_Writer probe{};
      probe.esc = &esc_;
      ASSERT_EQ(QRC_ClacRunLengthEncodingSize(&probe, line.data(), n), size) << threshold;
    }
  }
  // The bound n + n/128 + 1 does not hold: threshold 1 doubles alternating
  // data, and a long literal line takes one count byte per 127 bytes.
  Bytes alt(128);
  for (int i = 0; i < 128; ++i) alt[i] = static_cast<std::uint8_t>(i & 1);
  EXPECT_EQ(Encode(alt, 1).size(), 256u);  // every byte 00 b
  Bytes lit(127 * 128);
  for (std::size_t i = 0; i < lit.size(); ++i) lit[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_EQ(Encode(lit, 3).size(), lit.size() + 128u);  // > n + n/128 + 1 = n + 128
}

TEST_F(WriterTest, ZeroLineEncoding) {
  esc_.runLengthThreshold = 2;
  Build(400, 4);
  // 300 zeros: two runs of 128 (81 00), r = 44 >= 2 -> D5 00.
  ASSERT_EQ(QRC_EncodeNullRastergraphics(writer_, 300), 6);
  // 1 zero, T = 2: r = 1 < 2 -> literal count 0 and one zero: 00 00.
  ASSERT_EQ(QRC_EncodeNullRastergraphics(writer_, 1), 2);
  EXPECT_EQ(Bytes(writer_->multiBuffer, writer_->multiBuffer + 8),
            (Bytes{0x81, 0, 0x81, 0, 0xD5, 0, 0x00, 0x00}));
  EXPECT_EQ(writer_->fillOffset, 8);
  // T = 5, 3 zeros: literal count 2 and three zeros.
  esc_.runLengthThreshold = -5;
  Build(400, 4);
  ASSERT_EQ(QRC_EncodeNullRastergraphics(writer_, 131), 6);
  EXPECT_EQ(Bytes(writer_->multiBuffer, writer_->multiBuffer + 6), (Bytes{0x81, 0, 2, 0, 0, 0}));
  esc_.runLengthThreshold = 0;
  EXPECT_EQ(QRC_EncodeNullRastergraphics(writer_, 4), -1);
  EXPECT_EQ(QRC_ClacRunLengthEncodingSize(writer_, nullptr, 4), INT_MAX);
}

// --- Command bytes ----------------------------------------------------------

TEST_F(WriterTest, InitializeCommandBytes) {
  esc_.printMethod = 0x01020304;
  esc_.payloadLength = 2;
  esc_.payload[0] = 0xAB;
  esc_.payload[1] = 0xCD;
  Build();
  ASSERT_EQ(QRC_StartPage(writer_, 10), 0);
  ASSERT_EQ(QRC_SendInitializeCommand(writer_, 30, 1), 0);
  // D: 1440 = A0 05, v = 1440/4 = 360 -> low byte 68, h = 720 -> D0.
  // m: 04 03 02 01. f: n+1 = 3. e: dot size 11. Then the feed 30 - 10 = 20
  // and ESC ( d with flush.
  const Bytes want = {0x1B, 0x28, 0x44, 0x04, 0x00, 0xA0, 0x05, 0x68, 0xD0,
                      0x1B, 0x28, 0x6D, 0x04, 0x00, 0x04, 0x03, 0x02, 0x01,
                      0x1B, 0x28, 0x66, 0x03, 0x00, 0x01, 0xAB, 0xCD,
                      0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11,
                      0x1B, 0x28, 0x76, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00,
                      0x1B, 0x28, 0x64, 0x01, 0x00, 0x00};
  EXPECT_EQ(Sent(), want);
  ASSERT_EQ(host_.send.calls.size(), 7u);
  for (std::size_t i = 0; i + 1 < host_.send.calls.size(); ++i) EXPECT_EQ(host_.send.calls[i].flush, 0);
  EXPECT_EQ(host_.send.calls.back().flush, 1);
  EXPECT_EQ(writer_->currentVPos, 30);

  // One-byte method (258 -> 02), no payload: no ESC ( f at all, no top.
  esc_.escFlags = RSC_ESC_BYTE_METHOD;
  esc_.printMethod = 258;
  esc_.payloadLength = 0;
  Build();
  ASSERT_EQ(QRC_SendInitializeCommand(writer_, 0, 0x100), 0);  // low byte 0: no top
  const Bytes want2 = {0x1B, 0x28, 0x44, 0x04, 0x00, 0xA0, 0x05, 0x68, 0xD0,
                       0x1B, 0x28, 0x6D, 0x01, 0x00, 0x02,
                       0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11};
  EXPECT_EQ(Sent(), want2);
}

TEST_F(WriterTest, PositionsAndSmallCommands) {
  Build();
  QRC_StartPage(writer_, 100);
  EXPECT_EQ(QRC_SendVPos(writer_, 100), 0);  // same position: nothing
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(QRC_SendVPos(writer_, 90), 0);   // -10 = F6 FF FF FF
  QRC_Set_arc_vpos(writer_, 5);
  QRC_Set_arc_vpos(writer_, 2);
  EXPECT_EQ(QRC_SendVPos(writer_, 90), 0);   // override 7 sent although target = current
  EXPECT_EQ(writer_->feedOverride, 0);
  EXPECT_EQ(QRC_SendHPos(writer_, 0), 0);    // nothing
  EXPECT_EQ(QRC_SendHPos(writer_, -1), QRC_ERR_HPOS_RANGE);
  EXPECT_EQ(QRC_SendHPos(writer_, 0x1234), 0);
  EXPECT_EQ(QRC_SendVPosZero(writer_), 0);
  EXPECT_EQ(QRC_SendCR(writer_), 0);
  EXPECT_EQ(QRC_SendColorMonoSelection(writer_, 2), 0);
  EXPECT_EQ(QRC_SendDirection(writer_, 1), 0);
  const Bytes want = {0x1B, 0x28, 0x76, 0x04, 0x00, 0xF6, 0xFF, 0xFF, 0xFF,
                      0x1B, 0x28, 0x76, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00,
                      0x1B, 0x28, 0x24, 0x04, 0x00, 0x34, 0x12, 0x00, 0x00,
                      0x1B, 0x28, 0x76, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x0D,
                      0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02,
                      0x1B, 0x55, 0x01};
  EXPECT_EQ(Sent(), want);
  EXPECT_EQ(host_.send.calls[4].flush, 1);  // CR
  // Bookkeeping without a send.
  QRC_ChangeCurrentHeadPos(writer_, 3);
  EXPECT_EQ(writer_->currentVPos, 93);
  EXPECT_EQ(QRC_SetVPos(writer_, 100), 7);
  QRC_Set_arc_vpos(writer_, -4);
  EXPECT_EQ(QRC_SetVPos(writer_, 200), -4);
  EXPECT_EQ(writer_->currentVPos, 200);
}

TEST_F(WriterTest, RasterHeadersAndData) {
  Build(8, 2);
  const Bytes line = {0x41, 0x42, 0x42, 0x42, 0x42, 0x42, 0x00, 0x00};
  // 9-byte form, compressed (T = 3, Plus): 1B 69 c 01 02 08 00 01 00, then
  // 02 41 42 42 FE 42 01 00 00 (the tail of 2 zeros is a literal).
  ASSERT_EQ(QRC_SendRasterImage_head(writer_, 4, 8, 1, 1, line.data()), 0);
  ASSERT_EQ(QRC_SendRasterImage_data(writer_, line.data(), 1), 0);
  // Raw: k = 0, the 8 bytes as they are.
  ASSERT_EQ(QRC_SendRasterImage_head(writer_, 1, 8, 1, 0, line.data()), 0);
  ASSERT_EQ(QRC_SendRasterImage_data(writer_, line.data(), 0), 0);
  Bytes want = {0x1B, 0x69, 0x04, 0x01, 0x02, 0x08, 0x00, 0x01, 0x00,
                0x02, 0x41, 0x42, 0x42, 0xFE, 0x42, 0x01, 0x00, 0x00,
                0x1B, 0x69, 0x01, 0x00, 0x02, 0x08, 0x00, 0x01, 0x00};
  want.insert(want.end(), line.begin(), line.end());
  EXPECT_EQ(Sent(), want);

  // 14-byte form: two encoded lines in the multi-line buffer, count byte 2.
  host_.send.bytes.clear();
  const std::int32_t a = QRC_EncodeRastergraphics(writer_, line.data(), 8);
  const std::int32_t b = QRC_EncodeNullRastergraphics(writer_, 8);  // 257-8 = F9 00
  ASSERT_EQ(a, 9);
  ASSERT_EQ(b, 2);
  ASSERT_EQ(QRC_SendRasterImage_head_multi(writer_, 2, 5, 8, a + b, 2, 1), 0);
  ASSERT_EQ(QRC_SendRasterImage_data_multi(writer_, nullptr), 0);
  EXPECT_EQ(writer_->fillOffset, 0);
  const Bytes want2 = {0x1B, 0x69, 0x05, 0x05, 0x02, 0x08, 0x00, 0x02, 0x00, 0x02, 0x0B, 0x00, 0x00, 0x00,
                       0x02, 0x41, 0x42, 0x42, 0xFE, 0x42, 0x01, 0x00, 0x00, 0xF9, 0x00};
  EXPECT_EQ(Sent(), want2);
  // Buffer full after two worst-case lines: a third is refused.
  QRC_EncodeRastergraphics(writer_, line.data(), 8);
  QRC_EncodeRastergraphics(writer_, line.data(), 8);
  EXPECT_EQ(QRC_EncodeRastergraphics(writer_, line.data(), 8), -1);
  EXPECT_EQ(QRC_EncodeRastergraphics(writer_, line.data(), 9), -1);  // wider than built for
}

TEST_F(WriterTest, ColorRemapLastMatchWins) {
  std::uint8_t codes[3] = {0x02, 0x81, 0x02};  // 0x81 = -127 as a signed code
  std::uint8_t repl[3] = {0x12, 0x44, 0x22};
  RSC_ColorRemap remap{3, codes, repl};
  esc_.remap = &remap;
  esc_.escFlags = RSC_ESC_REMAP;
  esc_.runLengthThreshold = 0;
  Build(4, 1);
  const Bytes line = {1, 2, 3, 4};
  ASSERT_EQ(QRC_SendRasterImage_head(writer_, 2, 4, 1, 1, line.data()), 0);     // -> 22, bits 3, k 0
  ASSERT_EQ(QRC_SendRasterImage_head(writer_, -127, 4, 1, 0, line.data()), 0);  // -> 44
  ASSERT_EQ(QRC_SendRasterImage_head(writer_, 0x81, 4, 1, 0, line.data()), 0);  // 129 != -127
  ASSERT_EQ(QRC_SendRasterImage_head_multi(writer_, 1, 2, 4, 4, 1, 1), 0);      // k 4: no threshold
  const Bytes want = {0x1B, 0x69, 0x22, 0x00, 0x03, 0x04, 0x00, 0x01, 0x00,
                      0x1B, 0x69, 0x44, 0x00, 0x03, 0x04, 0x00, 0x01, 0x00,
                      0x1B, 0x69, 0x81, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00,
                      0x1B, 0x69, 0x22, 0x04, 0x03, 0x04, 0x00, 0x01, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00};
  EXPECT_EQ(Sent(), want);
  EXPECT_FALSE(QRC_CheckCompress(writer_));
}

TEST_F(WriterTest, RangeCodes) {
  Build(40000, 1);
  Bytes line(40000, 0);
  EXPECT_EQ(QRC_SendRasterImage_head(writer_, 1, 32768, 1, 0, line.data()), QRC_ERR_HEAD_RANGE);
  EXPECT_EQ(QRC_SendRasterImage_head(writer_, 1, 1, 32768, 0, line.data()), QRC_ERR_HEAD_RANGE);
  EXPECT_EQ(QRC_SendRasterImage_head_multi(writer_, 1, 1, 32768, 0, 1, 0), 0);
  EXPECT_EQ(QRC_SendRasterImage_head_multi(writer_, 1, 1, 65536, 0, 1, 0), QRC_ERR_MULTI_RANGE);
  EXPECT_EQ(QRC_SendRasterImage_head_multi(writer_, 1, 1, 1, 0, 65536, 0), QRC_ERR_MULTI_RANGE);
  // A compressed size beyond the buffer is never announced.
  EXPECT_EQ(QRC_SendRasterImage_head_multi(writer_, 1, 1, 8, 1 << 20, 1, 1), QRC_ERR_MULTI_RANGE);
  EXPECT_EQ(QRC_SendRasterImage_head_stm(writer_, 0, 1, 32768, 0, 1, 0, 2, 0), QRC_ERR_MULTI_RANGE);
  // The one-line buffer holds the writer's width only.
  Build(8, 1);
  EXPECT_EQ(QRC_SendRasterImage_head(writer_, 1, 9, 1, 1, line.data()), QRC_ERR_HEAD_RANGE);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(WriterTest, SendFailureCodes) {
  esc_.payloadLength = 1;
  Build();
  struct Case {
    int failAt;
    int code;
  } cases[] = {{1, QRC_ERR_SEND_D}, {2, QRC_ERR_SEND_M}, {3, QRC_ERR_SEND_F_HEAD},
               {4, QRC_ERR_SEND_F_PAYLOAD}, {5, QRC_ERR_SEND_DOT_SIZE}, {6, QRC_ERR_SEND_VPOS},
               {7, QRC_ERR_SEND_TOP}};
  for (const Case& c : cases) {
    host_.send.calls.clear();
    host_.send.failAt = c.failAt;
    QRC_StartPage(writer_, 0);
    EXPECT_EQ(QRC_SendInitializeCommand(writer_, 5, 1), c.code) << c.failAt;
    EXPECT_EQ(writer_->currentVPos, c.failAt == 6 ? 0 : (c.failAt < 6 ? 0 : 5));
  }
  const Bytes line(16, 1);
  struct One {
    int code;
    int (*call)(QRC_Writer*, const Bytes&);
  } ones[] = {
      {QRC_ERR_SEND_HPOS, [](QRC_Writer* w, const Bytes&) { return QRC_SendHPos(w, 1); }},
      {QRC_ERR_SEND_VPOS_ZERO, [](QRC_Writer* w, const Bytes&) { return QRC_SendVPosZero(w); }},
      {QRC_ERR_SEND_CR, [](QRC_Writer* w, const Bytes&) { return QRC_SendCR(w); }},
      {QRC_ERR_SEND_COLOR_MONO, [](QRC_Writer* w, const Bytes&) { return QRC_SendColorMonoSelection(w, 1); }},
      {QRC_ERR_SEND_DIRECTION, [](QRC_Writer* w, const Bytes&) { return QRC_SendDirection(w, 1); }},
      {QRC_ERR_SEND_HEAD, [](QRC_Writer* w, const Bytes& l) { return QRC_SendRasterImage_head(w, 1, 16, 1, 1, l.data()); }},
      {QRC_ERR_SEND_DATA, [](QRC_Writer* w, const Bytes& l) { return QRC_SendRasterImage_data(w, l.data(), 1); }},
      {QRC_ERR_SEND_HEAD_MULTI, [](QRC_Writer* w, const Bytes&) { return QRC_SendRasterImage_head_multi(w, 1, 1, 16, 0, 1, 0); }},
      {QRC_ERR_SEND_DATA_MULTI, [](QRC_Writer* w, const Bytes& l) { return QRC_SendRasterImage_data_multi(w, l.data()); }},
  };
  for (const One& o : ones) {
    host_.send.calls.clear();
    host_.send.failAt = 1;
    EXPECT_EQ(o.call(writer_, line), o.code);
  }
  // A failed feed keeps the position but consumes the override.
  host_.send.calls.clear();
  host_.send.failAt = 1;
  QRC_StartPage(writer_, 3);
  QRC_Set_arc_vpos(writer_, 9);
  EXPECT_EQ(QRC_SendVPos(writer_, 10), QRC_ERR_SEND_VPOS);
  EXPECT_EQ(writer_->currentVPos, 3);
  EXPECT_EQ(writer_->feedOverride, 0);
}

TEST_F(WriterTest, ConstructionFailuresLeaveNothing) {
  // Writer, one-line buffer, multi-line buffer.
  const int codes[] = {QRC_ERR_MEMORY, QRC_ERR_LINE_MEMORY, QRC_ERR_LINE_MEMORY};
  for (int k = 1; k <= 3; ++k) {
    qrtools::ResetZothAlloc(k);
    QRC_Writer* w = nullptr;
    EXPECT_EQ(QRC_Constructor(&w, &host_.callbacks, &reader_, 16, 4), codes[k - 1]) << k;
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
  qrtools::ResetZothAlloc();
  // 14-byte form only: no one-line buffer.
  esc_.escFlags = RSC_ESC_LONG_I;
  Build(16, 4);
  EXPECT_EQ(writer_->oneLineBuffer, nullptr);
  EXPECT_EQ(QRC_SumAllocateMemorySize(writer_),
            static_cast<std::int64_t>(sizeof(QRC_Writer)) + 4 * (16 + 1 + 1));
  // A payload the block cannot hold is refused.
  esc_.payloadLength = 257;
  QRC_Writer* w = nullptr;
  EXPECT_EQ(QRC_Constructor(&w, &host_.callbacks, &reader_, 16, 4), QRC_ERR_SEND_F_HEAD);
  EXPECT_EQ(w, nullptr);
}

TEST_F(WriterTest, TransformWriter) {
  QRC_Writer* w = nullptr;
  qrtools::ResetZothAlloc(2);
  EXPECT_EQ(QRC_Constructor_for_STM(&w, &host_.callbacks, 3), QRC_ERR_MEMORY);
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  qrtools::ResetZothAlloc();
  ASSERT_EQ(QRC_Constructor_for_STM(&w, &host_.callbacks, -2), 0);
  EXPECT_EQ(w->encoder, &QRC_RunLengthEncoding_Minus);
  ASSERT_EQ(QRC_StartPage_for_STM(w, 10, 3), 0);
  EXPECT_EQ(w->lineBound, 22);  // |T| = 2: 2n + 2
  ASSERT_EQ(QRC_StartPage_for_STM(w, 99, 3), 0);  // sized on the first call only
  EXPECT_EQ(w->lineBound, 22);
  // Compressed long form: k 5, caller's bits, line bytes n x m.
  ASSERT_EQ(QRC_SendRasterImage_head_stm(w, 0, 7, 10, 6, 3, 1, 1, 1), 0);
  EXPECT_EQ(w->lineBytes, 30);
  ASSERT_EQ(QRC_SendRasterImage_head_stm(w, 0, 7, 10, 0, 3, 0, 1, 0), 0);
  const Bytes want = {0x1B, 0x69, 0x07, 0x05, 0x01, 0x0A, 0x00, 0x03, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
                      0x1B, 0x69, 0x07, 0x00, 0x01, 0x0A, 0x00, 0x03, 0x00};
  EXPECT_EQ(host_.send.bytes, want);
  QRC_Destructor_for_STM(w);
}

}  // namespace
