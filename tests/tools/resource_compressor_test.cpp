// The resource compressor against the library's decoders: both containers,
// across several code rebuilds (the first after 1096 symbols, then every
// 3704), with literals, long runs and matches at the far end of the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "engine/HVN8decomp.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8slh2r.h"
#include "microweave/zoth_decompress.h"
#include "tools/lib/resource_compressor.h"

namespace {

using qrtools::ByteString;
using qrtools::StreamToken;

// Allocator callbacks passed to HVNCreateMemMgr in SetUp.
void* HostCalloc(unsigned int n, unsigned int size) { return std::calloc(n, size); }
void HostFree(void* p) { std::free(p); }

// Callbacks for the microweave decoder, stored in common_. The allocator returns null for a size
// of zero or less.
void* ZothAlloc(int size) { return size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr; }
int ZothFree(void* p) {
  std::free(p);
  return 1;
}
void* ZothCopy(void* d, void* s, int n) { return std::memcpy(d, s, static_cast<size_t>(n)); }
void* ZothSet(void* p, int c, unsigned n) { return std::memset(p, c, n); }

// The seed makes the bytes repeatable. alphabet limits values to 0 .. alphabet-1, so alphabet 3
// gives only 0, 1 and 2.
ByteString RandomBytes(size_t n, std::uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, alphabet - 1);
  ByteString b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(pick(rng));
  return b;
}

// Words from a small vocabulary with runs and noise: many matches of every
// length and distance class.
ByteString MixedBytes(size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const char* words[] = {"cyan ", "magenta ", "yellow ", "black ", "light ", "grid ", "0123456789"};
  ByteString b;
  while (b.size() < n) {
    // k 0 to 6 appends a word (seven tenths of the time), k 7 appends a run of 1 to 600 copies of
    // one random byte, and k 8 or 9 appends a single random byte.
    const int k = static_cast<int>(rng() % 10);
    if (k < 7) {
      for (const char* p = words[k]; *p; ++p) b.push_back(static_cast<std::uint8_t>(*p));
    } else if (k == 7) {
      b.insert(b.end(), 1 + rng() % 600, static_cast<std::uint8_t>(rng()));
    } else {
      b.push_back(static_cast<std::uint8_t>(rng()));
    }
  }
  // The last word may overshoot n and is cut here.
  b.resize(n);
  return b;
}

// Plain expansion of tokens, as the stream defines it (the window starts as
// zeros).
ByteString Expand(const std::vector<StreamToken>& tokens) {
  ByteString out;
  for (const StreamToken& t : tokens) {
    if (t.kind == StreamToken::Kind::kLiteral) {
      out.push_back(t.byte);
    } else if (t.kind == StreamToken::Kind::kMatch) {
      for (std::uint32_t i = 0; i < t.length; ++i) {
        // A distance reaching before the first output byte reads 0. A distance shorter than the
        // length reads bytes this same match just produced: after 'a', distance 1 with length 4
        // gives "aaaa".
        const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(out.size()) - t.distance;
        out.push_back(from >= 0 ? out[static_cast<size_t>(from)] : 0);
      }
    }
  }
  return out;
}

class CompressorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The memory manager must exist before the decompression context, which is created from it. A
    // failed ASSERT here stops the test before it runs.
    mgr_ = HVNCreateMemMgr(HostCalloc, HostFree);
    ASSERT_NE(mgr_, nullptr);
    ASSERT_EQ(HVNDeCompNew(&work_, mgr_), 0);
    common_.lpAlloc = ZothAlloc;
    common_.lpFree = ZothFree;
    common_.lpCopy = ZothCopy;
    common_.lpSet = ZothSet;
  }
  // Expects deleting the manager to report 0 after the test.
  void TearDown() override { EXPECT_EQ(HVNDeleteMemMgr(mgr_), 0); }

  // Decodes a count-prefixed stream with the plain decoder.
  ByteString DecodeStream(const ByteString& stream, DWORD capacity) {
    // The output buffer is sized to the expected length. n is the count the decoder returns.
    ByteString out(capacity);
    const DWORD n = HVNDecompress(stream.data(), static_cast<DWORD>(stream.size()), out.data(),
                                  capacity, work_);
    // With a capacity of 0, a count equal to the stream length is taken as no output.
    out.resize(n == stream.size() && capacity == 0 ? 0 : n);
    return out;
  }

  ByteString ThroughEngineContainer(ByteString resource) {
    BYTE* result = nullptr;
    DWORD size = 0;
    // The decoder allocates result through mgr_. It is copied out and then released through the
    // same manager.
    EXPECT_EQ(HVNDeComp(work_, resource.data(), static_cast<DWORD>(resource.size()), &result,
                        &size, mgr_),
              0);
    if (result == nullptr) return {};
    ByteString out(result, result + size);
    HVNFreeMem(mgr_, result);
    return out;
  }

  // Expands through the microweave container and checks the header.
  ByteString ThroughZothContainer(ByteString resource) {
    unsigned size = 0;
    // First asks the container for the expanded size, then expands into a buffer of exactly that
    // size.
    EXPECT_EQ(ZOTH_GetResourceDataSize(resource.data(), static_cast<unsigned>(resource.size()), &size), 0);
    ByteString out(size);
    EXPECT_EQ(ZOTH_DecompressResource(resource.data(), static_cast<unsigned>(resource.size()),
                                      out.data(), size, nullptr, &common_),
              0);
    // The expanded result starts with 9 bytes ahead of the data, byte 4 of them expected to be 0.
    // Only what follows the 9 bytes is returned for comparison.
    EXPECT_EQ(out[4], 0);
    return ByteString(out.begin() + 9, out.end());
  }

  HVNMemMgr* mgr_ = nullptr;
  HVNDeCompContext* work_ = nullptr;
  QRF_COMMON common_{};
};

struct RoundTrip {
  const char* name;
  ByteString data;
};

class CompressorRoundTrip : public CompressorTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(CompressorRoundTrip, BothContainersGiveTheDataBack) {
  const ByteString& data = GetParam().data;
  // The bare stream, the engine container and the microweave container must all give back the
  // input for every case below.
  EXPECT_EQ(DecodeStream(qrtools::CompressStream(data), static_cast<DWORD>(data.size())), data);
  EXPECT_EQ(ThroughEngineContainer(qrtools::MakeEngineContainer(data)), data);

  // Three fixed bytes go in front of the data, and the whole buffer, prefix included, must come
  // back. The four bytes {1, 2, 3, 4} go into the container header, as ZothContainerHeader checks.
  ByteString signed_ = {0xAB, 0xB0, 0xA0};
  signed_.insert(signed_.end(), data.begin(), data.end());
  EXPECT_EQ(ThroughZothContainer(qrtools::MakeZothContainer(signed_, {1, 2, 3, 4})), signed_);
}

ByteString FarEnd() {
  // A random block, then its start again 16383 bytes later: matches at the
  // longest distance, then a run.
  ByteString b = RandomBytes(16383, 7);
  const ByteString head(b.begin(), b.begin() + 3000);
  b.insert(b.end(), head.begin(), head.end());
  b.insert(b.end(), 5000, 0x42);
  return b;
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Data, CompressorRoundTrip,
    ::testing::Values(
        // Literals only: 20000 symbols, five rebuilds.
        RoundTrip{"random_literals", RandomBytes(20000, 1)},
        // Skewed literals: codes reach their 12-bit limit.
        RoundTrip{"skewed_literals", RandomBytes(30000, 2, 3)},
        RoundTrip{"mixed", MixedBytes(120000, 3)},
        RoundTrip{"long_run", ByteString(200000, 0x00)},
        RoundTrip{"far_end", FarEnd()},
        RoundTrip{"one_byte", ByteString{0xFF}},
        RoundTrip{"three_bytes", ByteString{1, 2, 3}}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST_F(CompressorTest, RandomTokensDecodeToTheirExpansion) {
  // Matches of every distance and length class, chosen at random, including
  // class 0 repeats and the largest distance and length.
  std::mt19937 rng(11);
  // Six rounds of at least 9000 tokens, all from one seeded generator, so every run repeats the
  // same tokens.
  for (int round = 0; round < 6; ++round) {
    std::vector<StreamToken> tokens;
    size_t produced = 0;
    std::uint32_t lastDistance = 1;
    while (tokens.size() < 9000) {
      const int kind = static_cast<int>(rng() % 8);
      // Three kinds in eight give a literal. The first token is always a literal, so the first
      // match has something behind it.
      if (kind < 3 || produced == 0) {
        tokens.push_back(StreamToken::Literal(static_cast<std::uint8_t>(rng())));
        ++produced;
        continue;
      }
      std::uint32_t distance;
      if (kind == 3) {
        // Reuses the previous distance. lastDistance starts at 1 for a match that comes before any
        // other.
        distance = lastDistance;  // class 0
      } else if (kind == 4) {
        distance = qrtools::kStreamMaxDistance;
      } else {
        const int bits = 1 + static_cast<int>(rng() % 14);
        // A mask of 1 to 14 bits gives distances from 1 up to (1 << 14) - 1 = 16383, with 0 raised
        // to 1.
        distance = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(rng() & ((1u << bits) - 1)));
      }
      // Kind 5 uses the longest match. Other matches take 3 to 257.
      const std::uint32_t length = kind == 5 ? qrtools::kStreamMaxMatch : 3 + rng() % 255;
      tokens.push_back(StreamToken::Match(distance, length));
      lastDistance = distance;
      produced += length;
    }
    const ByteString expected = Expand(tokens);
    ByteString stream;
    const auto n = static_cast<std::uint32_t>(expected.size());
    // Prefixes the expanded length as four little-endian bytes, the count the plain decoder reads:
    // 70000 -> 70 11 01 00.
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    const ByteString bits = qrtools::EncodeStreamTokens(tokens);
    stream.insert(stream.end(), bits.begin(), bits.end());
    ASSERT_EQ(DecodeStream(stream, n), expected) << "round " << round;
  }
}

TEST_F(CompressorTest, EndMarkerIsRefusedByBothContainers) {
  const ByteString bits = qrtools::EncodeStreamTokens(
      {StreamToken::Literal(0xAB), StreamToken::Literal(0xB0), StreamToken::End()});
  ByteString stream = {5, 0, 0, 0};
  stream.insert(stream.end(), bits.begin(), bits.end());
  EXPECT_EQ(DecodeStream(stream, 5).size(), 0u);

  // The same bits after a microweave header with size 5 (byte 6). The 14-byte buffer holds 9
  // header bytes plus 5 data bytes, and the call is expected to return 511.
  ByteString zoth = {0, 0, 0, 0, 1, 0, 5, 0, 0};
  zoth.insert(zoth.end(), bits.begin(), bits.end());
  ByteString out(14);
  EXPECT_EQ(ZOTH_DecompressResource(zoth.data(), static_cast<unsigned>(zoth.size()), out.data(),
                                    14, nullptr, &common_),
            511);
}

TEST_F(CompressorTest, EngineContainerAvoidsTheLengthsAnOlderReaderRefuses) {
  // 64 distinct bytes of 120 and up: 64 nine-bit literals = 72 bytes, so the
  // stream (4 + 72) would be exactly N + 12 long.
  ByteString data;
  // The bytes 120 to 183, each appearing once.
  for (int i = 0; i < 64; ++i) data.push_back(static_cast<std::uint8_t>(120 + i));
  ASSERT_EQ(qrtools::CompressStream(data).size(), 76u);
  const ByteString resource = qrtools::MakeEngineContainer(data);
  // Reads the little-endian length field at bytes 8 to 11. It holds 77, one more than the 76-byte
  // stream.
  const std::uint32_t l = resource[8] | (resource[9] << 8) | (resource[10] << 16) | (resource[11] << 24);
  EXPECT_EQ(l, 77u);
  EXPECT_EQ(ThroughEngineContainer(resource), data);

  // Sizes 1, 4, ... 397, each seeded with its own size. The length after the 12-byte header must
  // equal neither n nor n + 12.
  for (size_t n = 1; n < 400; n += 3) {
    const ByteString r = qrtools::MakeEngineContainer(RandomBytes(n, static_cast<std::uint32_t>(n)));
    const size_t length = r.size() - 12;
    EXPECT_NE(length, n + 12);
    EXPECT_NE(length, n);
  }
}

TEST_F(CompressorTest, ZothContainerHeader) {
  const ByteString data = {0xAB, 0xB0, 0xA0, 1, 2};
  const ByteString r = qrtools::MakeZothContainer(data, {9, 8, 7, 6});
  ASSERT_GE(r.size(), 10u);
  // After the four given bytes come byte 4 = 1 and the size 5 in bytes 5 to 8, laid out as in the
  // 70000 example below.
  EXPECT_EQ(ByteString(r.begin(), r.begin() + 9), (ByteString{9, 8, 7, 6, 1, 0, 5, 0, 0}));
  // 70000 = 0x011170: byte 5 bits 16-23, 6 bits 0-7, 7 bits 24-31, 8 bits 8-15.
  const ByteString large = qrtools::MakeZothContainer(ByteString(70000, 0));
  EXPECT_EQ(ByteString(large.begin() + 4, large.begin() + 9), (ByteString{1, 0x01, 0x70, 0x00, 0x11}));
  const ByteString three = {1, 2, 3};
  // A third argument of 0 writes 0 in byte 4, where the other calls above write 1.
  const ByteString method0 = qrtools::MakeZothContainer(three, {0, 0, 0, 0}, 0);
  EXPECT_EQ(method0[4], 0);
}

TEST_F(CompressorTest, PlanarLutRoundTrip) {
  // Early-layout LUT: grid 3 x 4 x 5, 6 bytes per cell.
  ByteString lut(76, 0);
  lut[0] = 'Q';
  lut[1] = 'R';
  lut[14] = ' ';
  lut[15] = '3';
  lut[72] = 3;
  lut[73] = 4;
  lut[74] = 5;
  lut[75] = 6;
  for (int i = 0; i < 12; ++i) lut.push_back(static_cast<std::uint8_t>(i * 20));
  const size_t start = lut.size();
  // 3 x 4 x 5 = 60 cells of 6 bytes each, values below 16, followed by a three-byte trailer.
  const ByteString cells = RandomBytes(3 * 4 * 5 * 6, 5, 16);
  lut.insert(lut.end(), cells.begin(), cells.end());
  lut.insert(lut.end(), {'e', 'n', 'd'});

  ByteString stored = lut;
  // Regroups the 60 cells so that byte p of cell c moves to start + 60p + c. The checks below
  // follow that rule for (p 0, c 1) and (p 1, c 0).
  qrtools::StoreCellsByPlane(stored, start, 60, 6);
  ASSERT_NE(stored, lut);
  EXPECT_EQ(stored[start + 1], lut[start + 6]);  // plane 0 of cell 1
  EXPECT_EQ(stored[start + 60], lut[start + 1]);  // plane 1 of cell 0
  // Passing true makes the engine container give back the cell-by-cell layout, so the result must
  // equal lut and not stored.
  EXPECT_EQ(ThroughEngineContainer(qrtools::MakeEngineContainer(stored, true)), lut);
}

// The compressor's code builder and the decoder's, written apart, agree on
// every code they are given.
TEST_F(CompressorTest, CodeBuildersAgree) {
  std::mt19937 rng(99);
  // The context is created directly, not through mgr_. Only its frequency, length and lookup
  // fields are used.
  auto context = std::make_unique<HVNDeCompContext>();
  for (int round = 0; round < 200; ++round) {
    std::array<std::uint32_t, qrtools::kStreamSymbols> f;
    // Every symbol starts at 1, so each one gets a code. Then 3704 counts follow a geometric skew:
    // 0.02 on even rounds is flatter, 0.3 on odd rounds is steep and yields long codes.
    f.fill(1);
    std::geometric_distribution<int> skew(round % 2 == 0 ? 0.02 : 0.3);
    for (int i = 0; i < 3704; ++i) ++f[static_cast<size_t>(skew(rng) % qrtools::kStreamSymbols)];
    for (int s = 0; s < qrtools::kStreamSymbols; ++s) context->frequency[s] = static_cast<INT>(f[static_cast<size_t>(s)]);
    HVNDeCompMakeCode(context.get());
    const qrtools::StreamCode code = qrtools::BuildStreamCode(f);
    for (int s = 0; s < qrtools::kStreamSymbols; ++s) {
      const int n = code.length[static_cast<size_t>(s)];
      ASSERT_LE(n, 12);
      ASSERT_EQ(context->length[s], n) << "round " << round << " symbol " << s;
      // The lookup table is indexed by 12 bits, so a code is left-aligned first. A 5-bit code is
      // shifted by 7, and the entry there must name the same symbol.
      ASSERT_EQ(context->lookup[code.code[static_cast<size_t>(s)] << (12 - n)], s);
    }
  }
}

}  // namespace
