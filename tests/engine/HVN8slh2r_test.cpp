// Decoder of the compressed resource stream, against streams worked out by
// hand from the initial code. With every frequency at 1 the code gives the
// symbols 0..119 the 8-bit codes 0..119 and the symbols 120..391 the 9-bit
// codes 240..511 (code = symbol + 120): 120 / 256 + 272 / 512 = 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/HVN8slh2r.h"

namespace {

using Bytes = std::vector<BYTE>;

class Slh2rTest : public ::testing::Test {
 protected:
  std::unique_ptr<HVNDeCompContext> context_ = std::make_unique<HVNDeCompContext>();

  // Runs the decoder with the given capacity; the buffer is one byte larger
  // and that byte must stay untouched.
  DWORD Decode(const Bytes& stream, DWORD capacity, Bytes* out) {
    out->assign(capacity + 1, 0xEE);
    const DWORD result = HVNDecompress(stream.data(), static_cast<DWORD>(stream.size()),
                                       out->data(), capacity, context_.get());
    EXPECT_EQ(out->back(), 0xEE) << "byte past the capacity written";
    out->pop_back();
    return result;
  }
};

struct HandStream {
  const char* name;
  Bytes stream;
  Bytes expected;
};

class Slh2rHandTest : public Slh2rTest, public ::testing::WithParamInterface<HandStream> {};

TEST_P(Slh2rHandTest, DecodesExactly) {
  const HandStream& c = GetParam();
  Bytes out;
  ASSERT_EQ(Decode(c.stream, static_cast<DWORD>(c.expected.size()), &out), c.expected.size());
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    InitialCode, Slh2rHandTest,
    ::testing::Values(
        // 'a' 'b' 'c' (8-bit codes 61 62 63), then symbol 278 (distance class
        // 2, length class 3; code 398 = 110001110), distance bit 1 (D = 3),
        // length bits 01 (E = 5, copy 7): the copy overlaps its own output.
        HandStream{"overlapping_match",
                   {0x0A, 0, 0, 0, 0x61, 0x62, 0x63, 0xC7, 0x50},
                   {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'}},
        // 'q' (0x71), symbol 270 (distance class 1: D = 1; length class 4,
        // code 390 = 110000110), length bits 000 (E = 8, copy 10).
        HandStream{"distance_one_repeats",
                   {0x0B, 0, 0, 0, 0x71, 0xC3, 0x00},
                   Bytes(11, 'q')},
        // 'a' 'b', symbol 276 (code 396 = 110001100) with distance bit 0
        // (D = 2) and length class 1 (E = 1, copy 3), then symbol 257
        // (code 377 = 101111001): class 0 keeps D = 2 and E = 1.
        HandStream{"class_zero_keeps_distance_and_length",
                   {0x08, 0, 0, 0, 0x61, 0x62, 0xC6, 0x2F, 0x20},
                   {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}},
        // 'a', symbol 276 with distance bit 1 (D = 3, copy 3): the first two
        // bytes come from before the output, where the window holds zeros.
        HandStream{"match_before_start_reads_zeros",
                   {0x04, 0, 0, 0, 0x61, 0xC6, 0x40},
                   {0x61, 0x00, 0x00, 0x61}},
        // The copy is cut to the bytes still owed: E = 5 would copy 7, N
        // leaves 4.
        HandStream{"match_cut_at_count",
                   {0x07, 0, 0, 0, 0x61, 0x62, 0x63, 0xC7, 0x50},
                   {'a', 'b', 'c', 'a', 'b', 'c', 'a'}}),
    [](const ::testing::TestParamInfo<HandStream>& info) { return std::string(info.param.name); });

TEST_F(Slh2rTest, FirstRebuildAfter1096SymbolsUsesTheNewCode) {
  // 1096 literals 'a' under the initial code take the counter from 3000 to
  // 4096; the last one's 8 bits are consumed, then the code is rebuilt from
  // frequency 1097 for 'a' and 1 for every other symbol.
  //
  // Sorting: only 'a' (position 97) moves: gap 49 swaps positions 48 and 97,
  // gap 24 swaps 24 and 48, then 0 and 24. Sorted order: 97, 1..23, 0,
  // 25..47, 24, 49..96, 48, 98..391.
  // Tree: 'a' alone at depth 1 beside the 391 ones, which take depths 9 and
  // 10: positions 1..121 get 9 bits (codes 256..376), positions 122..391 get
  // 10 bits (codes 754..1023), 'a' is the 1-bit code 0.
  //
  // Tail: 'a' 0 | 0x00 (position 24) 100010111 | '0' (48, position 97)
  // 101100000 | 'z' (122) 1011110010 | symbol 257 (position 257, code 889)
  // 1101111001: D = 1, E = 1, copy 3 | 'y' (121) 101111000.
  const DWORD total = 1096 + 8;
  Bytes stream = {static_cast<BYTE>(total & 0xFF), static_cast<BYTE>(total >> 8), 0, 0};
  stream.insert(stream.end(), 1096, 0x61);
  for (BYTE b : {0x45, 0xEC, 0x17, 0x96, 0xF3, 0x78}) stream.push_back(b);

  Bytes expected(1096, 'a');
  for (char b : {'a', '\0', '0', 'z', 'z', 'z', 'z', 'y'}) expected.push_back(static_cast<BYTE>(b));

  Bytes out;
  ASSERT_EQ(Decode(stream, total, &out), total);
  EXPECT_EQ(out, expected);
}

TEST_F(Slh2rTest, RefusalsReturnZero) {
  Bytes out;
  // 'a', then the end marker (code 376 = 101111000) before N = 5 bytes.
  EXPECT_EQ(Decode({0x05, 0, 0, 0, 0x61, 0xBC, 0x00}, 5, &out), 0u);
  // The overlapping-match stream with one byte too little room: the match
  // stops at the capacity.
  const Bytes tenBytes = {0x0A, 0, 0, 0, 0x61, 0x62, 0x63, 0xC7, 0x50};
  EXPECT_EQ(Decode(tenBytes, 9, &out), 0u);
  EXPECT_EQ(out, (Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'}));
  // A literal that meets a full output.
  EXPECT_EQ(Decode(tenBytes, 2, &out), 0u);
  EXPECT_EQ(out, (Bytes{'a', 'b'}));
  // Shorter than the count field.
  EXPECT_EQ(Decode({0x01, 0, 0}, 4, &out), 0u);
  EXPECT_EQ(HVNDecompress(nullptr, 8, out.data(), 4, context_.get()), 0u);
  EXPECT_EQ(HVNDecompress(tenBytes.data(), 9, out.data(), 4, nullptr), 0u);
}

TEST_F(Slh2rTest, ZeroCountAnswersTheStreamLength) {
  Bytes out;
  EXPECT_EQ(Decode({0, 0, 0, 0}, 0, &out), 4u);
  EXPECT_EQ(Decode({0, 0, 0, 0, 0x12, 0x34}, 0, &out), 6u);
}

TEST_F(Slh2rTest, BytesPastTheEndReadAsZero) {
  // Three zero bits are missing from the end of the distance-one stream.
  Bytes out;
  ASSERT_EQ(Decode({0x0B, 0, 0, 0, 0x71, 0xC3}, 11, &out), 11u);
  EXPECT_EQ(out, Bytes(11, 'q'));
}

TEST_F(Slh2rTest, ContextIsReusableAcrossDecodes) {
  Bytes out;
  const Bytes first = {0x0B, 0, 0, 0, 0x71, 0xC3, 0x00};
  const Bytes second = {0x0A, 0, 0, 0, 0x61, 0x62, 0x63, 0xC7, 0x50};
  ASSERT_EQ(Decode(first, 11, &out), 11u);
  ASSERT_EQ(Decode(second, 10, &out), 10u);
  EXPECT_EQ(out, (Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'}));
}

// ---------------------------------------------------------------------------
// The code builder.

void SetFrequencies(HVNDeCompContext* context, const std::vector<INT>& f) {
  for (int i = 0; i < kHVNDeCompSymbols; ++i) context->frequency[i] = f[static_cast<size_t>(i)];
}

TEST_F(Slh2rTest, InitialCodeIsEightAndNineBits) {
  SetFrequencies(context_.get(), std::vector<INT>(kHVNDeCompSymbols, 1));
  HVNDeCompMakeCode(context_.get());
  for (int s = 0; s < kHVNDeCompSymbols; ++s) {
    SCOPED_TRACE(s);
    const int n = s < 120 ? 8 : 9;
    const unsigned code = s < 120 ? static_cast<unsigned>(s) : static_cast<unsigned>(s + 120);
    ASSERT_EQ(context_->length[s], n);
    EXPECT_EQ(context_->lookup[code << (12 - n)], s);
    EXPECT_EQ(context_->lookup[((code + 1) << (12 - n)) - 1], s);
  }
  EXPECT_EQ(context_->counter, 392);
}

TEST_F(Slh2rTest, EqualFrequenciesDoNotKeepTheirOrder) {
  std::vector<INT> f(kHVNDeCompSymbols, 1);
  f[97] = 1097;
  SetFrequencies(context_.get(), f);
  HVNDeCompMakeCode(context_.get());
  const int moved[][2] = {{0, 97}, {24, 0}, {48, 24}, {97, 48}, {1, 1}, {391, 391}};
  for (const auto& m : moved) EXPECT_EQ(context_->order[m[0]], m[1]) << m[0];
  EXPECT_EQ(context_->length[97], 1);
  EXPECT_EQ(context_->length[0], 9);
  EXPECT_EQ(context_->length[121], 9);
  EXPECT_EQ(context_->length[122], 10);
  EXPECT_EQ(context_->lookup[279 << 3], 0);     // symbol 0: 9-bit code 279
  EXPECT_EQ(context_->lookup[352 << 3], 48);    // symbol 48: 9-bit code 352
  EXPECT_EQ(context_->lookup[754 << 2], 122);   // first 10-bit code
  EXPECT_EQ(context_->lookup[4095], 391);       // last 10-bit code
  EXPECT_EQ(context_->lookup[0], 97);
  EXPECT_EQ(context_->lookup[2047], 97);
  for (int s = 0; s < kHVNDeCompSymbols; ++s) EXPECT_EQ(context_->frequency[s], 1);
}

// On any frequency vector the decoder can meet (every symbol at least 1, a
// total of at most 4096) and on heavily skewed ones, the code is complete,
// no code is longer than 12 bits, and the table holds each symbol on exactly
// the 2^(12 - length) consecutive entries of its canonical code.
TEST_F(Slh2rTest, CodeIsCompleteAndLimitedOnRandomFrequencies) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 300; ++round) {
    std::vector<INT> f(kHVNDeCompSymbols, 1);
    const int mode = round % 3;
    if (mode == 0) {
      // Uniform spread of 3704 further counts (a full rebuild window).
      std::uniform_int_distribution<int> pick(0, kHVNDeCompSymbols - 1);
      for (int i = 0; i < 3704; ++i) ++f[static_cast<size_t>(pick(rng))];
    } else if (mode == 1) {
      // Geometric: a few symbols take almost everything, forcing deep trees.
      std::geometric_distribution<int> pick(0.35);
      for (int i = 0; i < 3704; ++i) ++f[static_cast<size_t>(pick(rng) % kHVNDeCompSymbols)];
    } else {
      // Fibonacci-like weights on a random subset: the deepest possible trees.
      INT a = 1, b = 1;
      std::uniform_int_distribution<int> pick(0, kHVNDeCompSymbols - 1);
      for (int i = 0; i < 16; ++i) {
        f[static_cast<size_t>(pick(rng))] = b;
        const INT c = a + b;
        a = b;
        b = c;
      }
    }
    SetFrequencies(context_.get(), f);
    HVNDeCompMakeCode(context_.get());

    std::uint64_t kraft = 0;  // in units of 2^-12
    for (int s = 0; s < kHVNDeCompSymbols; ++s) {
      const int n = context_->length[s];
      ASSERT_GE(n, 1);
      ASSERT_LE(n, 12);
      kraft += 1u << (12 - n);
    }
    ASSERT_EQ(kraft, 4096u) << "round " << round;

    std::vector<int> entries(kHVNDeCompSymbols, 0);
    int previous = -1;
    for (int i = 0; i < 4096; ++i) {
      const int s = context_->lookup[i];
      ASSERT_GE(s, 0);
      ASSERT_LT(s, kHVNDeCompSymbols);
      if (s != previous) {
        ASSERT_EQ(entries[static_cast<size_t>(s)], 0) << "symbol split in the table";
        ASSERT_EQ(i % (1 << (12 - context_->length[s])), 0) << "code not aligned";
      }
      ++entries[static_cast<size_t>(s)];
      previous = s;
    }
    for (int s = 0; s < kHVNDeCompSymbols; ++s) {
      ASSERT_EQ(entries[static_cast<size_t>(s)], 1 << (12 - context_->length[s]));
    }
    // A more frequent symbol never gets a longer code.
    for (int s = 0; s < kHVNDeCompSymbols; ++s) {
      for (int t = 0; t < kHVNDeCompSymbols; t += 7) {
        if (f[static_cast<size_t>(s)] > f[static_cast<size_t>(t)]) {
          ASSERT_LE(context_->length[s], context_->length[t]);
        }
      }
    }
  }
}

}  // namespace
