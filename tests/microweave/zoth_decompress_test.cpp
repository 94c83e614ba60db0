// The microweave engine's resource container, with streams worked out by hand
// from the initial code (symbols below 120: 8-bit code = symbol; symbols 120
// and up: 9-bit code = symbol + 120).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "microweave/zoth_decompress.h"

namespace {

using Bytes = std::vector<unsigned char>;

int g_live = 0;
bool g_failAlloc = false;

void* TestAlloc(int size) {
  if (g_failAlloc || size <= 0) return nullptr;
  ++g_live;
  return std::calloc(1, static_cast<size_t>(size));
}
int TestFree(void* p) {
  if (p != nullptr) --g_live;
  std::free(p);
  return 1;
}
void* TestCopy(void* d, void* s, int n) { return std::memcpy(d, s, static_cast<size_t>(n)); }
void* TestSet(void* p, int c, unsigned n) { return std::memset(p, c, n); }

// 'AB' 'B0' 'A0' (codes 291, 296, 280), symbol 278 (code 398) with distance
// bit 1 (D = 3) and length bits 00 (E = 4, copy 6): AB B0 A0 three times.
const Bytes kNineSignatureBytes = {0x91, 0xCA, 0x23, 0x18, 0xE8};
const Bytes kExpandedNine = {0xAB, 0xB0, 0xA0, 0xAB, 0xB0, 0xA0, 0xAB, 0xB0, 0xA0};

// Header with the size in its byte order: byte 5 bits 16-23, 6 bits 0-7,
// 7 bits 24-31, 8 bits 8-15.
Bytes Resource(unsigned method, unsigned size, const Bytes& stream) {
  Bytes r = {0x11, 0x22, 0x33, 0x44, static_cast<unsigned char>(method),
             static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size),
             static_cast<unsigned char>(size >> 24), static_cast<unsigned char>(size >> 8)};
  for (unsigned char b : stream) r.push_back(b);
  return r;
}

class ZothDecompressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_live = 0;
    g_failAlloc = false;
    common_.lpAlloc = TestAlloc;
    common_.lpFree = TestFree;
    common_.lpCopy = TestCopy;
    common_.lpSet = TestSet;
  }
  void TearDown() override { EXPECT_EQ(g_live, 0) << "work record not released"; }

  int Expand(Bytes resource, unsigned capacity, Bytes* out, unsigned char* work = nullptr,
             bool withCommon = true) {
    out->assign(capacity, 0xEE);
    return ZOTH_DecompressResource(resource.data(), static_cast<unsigned>(resource.size()),
                                   out->data(), capacity, work, withCommon ? &common_ : nullptr);
  }

  QRF_COMMON common_{};
};

TEST_F(ZothDecompressTest, ExpandsAndClearsTheMethodByte) {
  Bytes out;
  ASSERT_EQ(Expand(Resource(1, 9, kNineSignatureBytes), 18, &out), 0);
  Bytes expected = {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x09, 0x00, 0x00};
  expected.insert(expected.end(), kExpandedNine.begin(), kExpandedNine.end());
  EXPECT_EQ(out, expected);
}

TEST_F(ZothDecompressTest, LargerOutputKeepsItsTail) {
  Bytes out;
  ASSERT_EQ(Expand(Resource(1, 9, kNineSignatureBytes), 20, &out), 0);
  EXPECT_EQ(out[18], 0xEE);
  EXPECT_EQ(out[19], 0xEE);
}

struct CodeCase {
  const char* name;
  Bytes resource;
  unsigned capacity;
  int code;
  bool headerCopied;  // the output holds the header with method byte 1
};

class ZothDecompressCodeTest : public ZothDecompressTest,
                               public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ZothDecompressCodeTest, AnswersItsCode) {
  const CodeCase& c = GetParam();
  Bytes out;
  EXPECT_EQ(Expand(c.resource, c.capacity, &out), c.code);
  if (c.headerCopied) {
    ASSERT_GE(out.size(), 9u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), Bytes(c.resource.begin(), c.resource.begin() + 9));
  } else {
    EXPECT_EQ(out, Bytes(c.capacity, 0xEE)) << "output touched";
  }
}

INSTANTIATE_TEST_SUITE_P(
    CheckOrder, ZothDecompressCodeTest,
    ::testing::Values(
        // Each case also breaks every later check, so the order shows.
        CodeCase{"short_resource_521", Resource(0, 0, {}), 8, 521, false},
        CodeCase{"size_below_three_503", Resource(0, 2, {0x00}), 8, 503, false},
        CodeCase{"no_room_504", Resource(0, 9, kNineSignatureBytes), 17, 504, false},
        // 0xFFFFFFF8 + 9 wraps in 32 bits; it still does not fit.
        CodeCase{"no_room_for_huge_size_504", Resource(1, 0xFFFFFFF8u, kNineSignatureBytes), 64,
                 504, false},
        CodeCase{"method_not_one_505", Resource(0, 9, kNineSignatureBytes), 18, 505, false},
        CodeCase{"method_two_505", Resource(2, 9, kNineSignatureBytes), 18, 505, false},
        // First symbol 256 (code 376 = 101111000).
        CodeCase{"end_symbol_first_511", Resource(1, 3, {0xBC, 0x00}), 12, 511, true},
        // AB B0 A1: 100100011 100101000 100011001.
        CodeCase{"signature_507", Resource(1, 3, {0x91, 0xCA, 0x23, 0x20}), 12, 507, true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST_F(ZothDecompressTest, ArgumentChecksComeFirst) {
  Bytes out;
  const Bytes good = Resource(1, 9, kNineSignatureBytes);
  unsigned char work[4] = {};
  // A work pointer is refused before anything else, even null arguments.
  EXPECT_EQ(ZOTH_DecompressResource(nullptr, 0, nullptr, 0, work, nullptr), 509);
  EXPECT_EQ(Expand(Resource(0, 0, {}), 8, &out, work), 509);
  EXPECT_EQ(Expand(Resource(0, 0, {}), 8, &out, nullptr, false), 501);
  Bytes copy = good;
  EXPECT_EQ(ZOTH_DecompressResource(nullptr, 14, out.data(), 18, nullptr, &common_), 501);
  EXPECT_EQ(ZOTH_DecompressResource(copy.data(), 14, nullptr, 18, nullptr, &common_), 501);
  // A callback record without the slots the container calls is as good as none.
  common_.lpAlloc = nullptr;
  EXPECT_EQ(Expand(Resource(0, 0, {}), 8, &out), 501);
}

TEST_F(ZothDecompressTest, NoMemoryLeavesTheCopiedHeader) {
  g_failAlloc = true;
  Bytes out;
  const Bytes resource = Resource(1, 9, kNineSignatureBytes);
  EXPECT_EQ(Expand(resource, 18, &out), 520);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), Bytes(resource.begin(), resource.begin() + 9));
  EXPECT_EQ(out[9], 0xEE);
}

TEST_F(ZothDecompressTest, SizeQuery) {
  unsigned size = 0;
  Bytes r = Resource(1, 0, {0x00});
  r[5] = 0x01;
  r[6] = 0x02;
  r[7] = 0x03;
  r[8] = 0x04;
  ASSERT_EQ(ZOTH_GetResourceDataSize(r.data(), static_cast<unsigned>(r.size()), &size), 0);
  EXPECT_EQ(size, 50398210u + 9u);

  EXPECT_EQ(ZOTH_GetResourceDataSize(nullptr, 10, &size), 531);
  EXPECT_EQ(ZOTH_GetResourceDataSize(r.data(), 10, nullptr), 531);
  EXPECT_EQ(ZOTH_GetResourceDataSize(r.data(), 9, &size), 521);
  r[4] = 0;
  EXPECT_EQ(ZOTH_GetResourceDataSize(r.data(), 10, &size), 532);
  // Checked in the order null, length, method.
  EXPECT_EQ(ZOTH_GetResourceDataSize(r.data(), 9, &size), 521);
  // A size that cannot be answered in 32 bits with the header counted.
  r = Resource(1, 0xFFFFFFF7u, {0x00});
  EXPECT_EQ(ZOTH_GetResourceDataSize(r.data(), 10, &size), 504);
  r = Resource(1, 0xFFFFFFF6u, {0x00});
  ASSERT_EQ(ZOTH_GetResourceDataSize(r.data(), 10, &size), 0);
  EXPECT_EQ(size, 0xFFFFFFFFu);
}

}  // namespace
