// The hybrid error-diffusion object: kernel choice, error rows, initial
// pattern, head switching and vertical position.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/HVN8BinarizeHybridED.h"
#include "engine/HVN8BinarizeHybridEDVec.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"
#include "tests/engine/HostAlloc.h"
#include "tools/lib/dither_matrix.h"

namespace {

// An SML record with the given rates in its first three columns at one
// gradation (all other rates 0).
struct Sml {
  Sml(int small, int medium, int large, int dotNum = 3) : rates(256 * dotNum, 0) {
    rates[10 * dotNum + 0] = small;
    if (dotNum > 1) rates[10 * dotNum + 1] = medium;
    if (dotNum > 2) rates[10 * dotNum + 2] = large;
    rec = HVNESCP2SmlDataEveryColor{256, dotNum, {1, 2, 3, 0, 0, 0}, rates.data()};
  }
  std::vector<std::int32_t> rates;
  HVNESCP2SmlDataEveryColor rec;
};

class HybridEDObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hvn_test::ResetHost();
    mgr = HVNCreateMemMgr(hvn_test::HostCalloc, hvn_test::HostFree);
    ASSERT_NE(mgr, nullptr);
    inter = HVNCreateIntermediateData(4, 100, 1, 0, nullptr, -1, mgr);  // W = 104
    rnd = HVNCreateRandNum(mgr);
    ASSERT_NE(inter, nullptr);
    ASSERT_NE(rnd, nullptr);
  }
  void TearDown() override { HVNDeleteMemMgr(mgr); }

  HVNBinarizeHybridEDObj* Create(int res1, int res2, int dotMode, int type, int code,
                                 HVNESCP2SmlDataEveryColor* const* sml, int mode = 1) {
    return HVNCreateBinarizeHybridED(0, res1, res2, mode, 1, dotMode, type, code, sml, inter, rnd,
                                     mgr);
  }
  HVNBinarizeHybridEDObj* CreateSimple(int code = 3) {
    HVNESCP2SmlDataEveryColor* sml[4] = {&s.rec, &s.rec, &s.rec, &s.rec};
    return Create(720, 720, 2, 6, code, sml);
  }

  HVNMemMgr* mgr = nullptr;
  HVNIntermediateData* inter = nullptr;
  HVNRandNum* rnd = nullptr;
  Sml s{100, 50, 20};
};

TEST(HybridEDShape, FromResolutions) {
  struct Case {
    int a, b, shape;
  };
  const Case cases[] = {{720, 720, 1}, {1440, 720, 2}, {2880, 720, 3}, {720, 1440, 4},
                        {1080, 720, 0}, {720, 2160, 0}, {0, 720, 0},   {720, 0, 0},
                        {-720, 720, 0}, {360, 720, 4}};
  for (const Case& c : cases) EXPECT_EQ(HVNGetHybridEDPixelShape(c.a, c.b), c.shape) << c.a << "x" << c.b;
}

TEST_F(HybridEDObjectTest, KernelChoice) {
  HVNESCP2SmlDataEveryColor* sml[4] = {&s.rec, &s.rec, &s.rec, &s.rec};
  struct Case {
    int a, b, dotMode, type;
    HVNHybridEDKernel kernel;
  };
  const Case cases[] = {
      {720, 720, 2, 6, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML},
      {720, 720, 2, 5, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML},
      {1440, 720, 2, 6, HVNBinarizeHybridEDIn8BitOut2Bit_2x1_SML},
      {2880, 720, 2, 5, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML},
      {720, 1440, 1, 6, HVNBinarizeHybridEDIn8BitOut1Bit_1x2},
      {720, 720, 1, 5, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1},
  };
  for (const Case& c : cases) {
    HVNBinarizeHybridEDObj* o = Create(c.a, c.b, c.dotMode, c.type, 1, sml);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kernel, c.kernel);
    EXPECT_EQ(o->vPosition, -1);
    ASSERT_NE(o->errorBuff, nullptr);
    EXPECT_EQ(o->errorBuff->length, 104 + 60);
    EXPECT_EQ(o->errorBuff->currentRow, 0);
    EXPECT_EQ(o->errorBuff->headCount, 1);
    EXPECT_EQ(o->errorBuff->colorCode, 1);
    EXPECT_EQ(o->curves[0], 16320);
    EXPECT_EQ(o->curves[256], -16320);
  }
  EXPECT_EQ(Create(1080, 720, 2, 6, 1, sml), nullptr);
  EXPECT_EQ(Create(720, 2160, 2, 6, 1, sml), nullptr);
  EXPECT_EQ(Create(0, 720, 2, 6, 1, sml), nullptr);
  EXPECT_EQ(Create(720, 720, 0x22, 6, 1, sml), nullptr);
  EXPECT_EQ(Create(720, 720, 2, 6, 1, sml, 6), nullptr);
  EXPECT_EQ(Create(720, 720, 2, 6, 1, sml, 4), nullptr);
  EXPECT_EQ(HVNCreateBinarizeHybridED(0, 720, 720, 1, 1, 2, 6, 1, sml, nullptr, rnd, mgr), nullptr);
  EXPECT_EQ(HVNCreateBinarizeHybridED(0, 720, 720, 1, 1, 2, 6, 1, sml, inter, nullptr, mgr), nullptr);
  EXPECT_EQ(HVNCreateBinarizeHybridED(0, 720, 720, 1, 1, 2, 6, 1, sml, inter, rnd, nullptr), nullptr);
}

// The dot set is the smallest over the four records: small-dot columns all
// zero with two records using medium and two large only gives ML; one record
// with a small dot gives SML; a record with no rate in its first three
// columns gives no object. 1-bit output takes the shape's kernel whatever
// the dot set.
TEST_F(HybridEDObjectTest, DotSet) {
  Sml medium(0, 70, 0), large(0, 0, 90), small(5, 0, 0), none(0, 0, 0), sixKinds(0, 0, 0, 6);
  sixKinds.rates[10 * 6 + 4] = 100;  // only kinds beyond the third are used
  HVNESCP2SmlDataEveryColor* ml[4] = {&medium.rec, &large.rec, &medium.rec, &large.rec};
  HVNBinarizeHybridEDObj* o = Create(720, 720, 2, 6, 1, ml);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kernel, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML);
  HVNESCP2SmlDataEveryColor* l[4] = {&large.rec, &large.rec, &large.rec, &large.rec};
  o = Create(2880, 720, 2, 5, 1, l);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kernel, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L);
  HVNESCP2SmlDataEveryColor* sml[4] = {&medium.rec, &large.rec, &small.rec, &large.rec};
  o = Create(720, 720, 2, 6, 1, sml);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kernel, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML);
  o = Create(720, 720, 1, 6, 1, ml);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kernel, HVNBinarizeHybridEDIn8BitOut1Bit_1x1);
  HVNESCP2SmlDataEveryColor* bad[4] = {&medium.rec, &none.rec, &medium.rec, &medium.rec};
  EXPECT_EQ(Create(720, 720, 2, 6, 1, bad), nullptr);
  HVNESCP2SmlDataEveryColor* six[4] = {&medium.rec, &sixKinds.rec, &medium.rec, &medium.rec};
  EXPECT_EQ(Create(720, 720, 2, 6, 1, six), nullptr);
  HVNESCP2SmlDataEveryColor* missing[4] = {&medium.rec, nullptr, &medium.rec, &medium.rec};
  EXPECT_EQ(Create(720, 720, 2, 6, 1, missing), nullptr);
}

// Colour 3, line 0: the seed is 3093, whose hash is 0xE5A777DF; the next word
// is 0xE5A777DF x 69069 + 62003. Bits of each word, bit 0 first, give +16 or
// -16 per entry of the current row, margins included.
TEST_F(HybridEDObjectTest, InitialPatternOfColour3Line0) {
  HVNBinarizeHybridEDObj* o = CreateSimple(3);
  ASSERT_NE(o, nullptr);
  const std::uint32_t w0 = 0xE5A777DFu;
  const std::uint32_t w1 = w0 * 69069u + 62003u;
  const int expect[16] = {16, 16, 16, 16, 16, -16, 16, 16, 16, 16, 16, -16, 16, 16, 16, -16};
  const std::int32_t* row = o->errorBuff->row[0];
  for (int i = 0; i < 16; ++i) EXPECT_EQ(row[i], expect[i]) << i;
  for (int i = 0; i < 32; ++i) EXPECT_EQ(row[i], ((w0 >> i) & 1) ? 16 : -16) << i;
  for (int i = 0; i < 32; ++i) EXPECT_EQ(row[32 + i], ((w1 >> i) & 1) ? 16 : -16) << 32 + i;
  for (int i = 0; i < o->errorBuff->length; ++i) EXPECT_EQ(o->errorBuff->row[1][i], 0);
  // Colour 0, line 7 seeds with 7.
  HVNBinarizeHybridEDObj* z = CreateSimple(0);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(HVNSetHybridEDErrorBuffInitialValue(z, rnd, 7), 0);
  const std::uint32_t w7 = HVNGetRandNum(rnd, 7);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(z->errorBuff->row[0][i], ((w7 >> i) & 1) ? 16 : -16);
}

// Lines 0, 1, 2 in sequence never refill a row; line 5 after line 2 refills
// the current row with the pattern of line 5. Head index 2 gives none and
// refills nothing.
TEST_F(HybridEDObjectTest, VerticalPositionAndRefill) {
  HVNBinarizeHybridEDObj* o = CreateSimple(2);
  ASSERT_NE(o, nullptr);
  for (int line = 0; line < 3; ++line) {
    std::int32_t* e = HVNGetHybridEDErrorBuffer(o, rnd, line, 0);
    ASSERT_EQ(e, o->errorBuff->row[0] + 30);
    e[0] = 1000 + line;  // marks the row
    ASSERT_EQ(HVNSetHybridEDVPostion(o, line), 0);
  }
  EXPECT_EQ(o->errorBuff->row[0][30], 1002);
  EXPECT_EQ(HVNGetHybridEDErrorBuffer(o, rnd, 5, 2), nullptr);
  EXPECT_EQ(HVNGetHybridEDErrorBuffer(o, rnd, 5, -1), nullptr);
  EXPECT_EQ(o->errorBuff->row[0][30], 1002);
  std::int32_t* e = HVNGetHybridEDErrorBuffer(o, rnd, 5, 0);
  ASSERT_NE(e, nullptr);
  const std::uint32_t w = HVNGetRandNum(rnd, 5 + 1031 * 2);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(o->errorBuff->row[0][i], ((w >> i) & 1) ? 16 : -16);
  // Head 1 is the other row.
  EXPECT_EQ(HVNGetHybridEDErrorBuffer(o, rnd, 5, 1), o->errorBuff->row[1] + 30);
  EXPECT_EQ(HVNSetHybridEDVPostion(nullptr, 1), 1);
}

// Head count 1 -> 2 copies the current row into the other one, damped:
// (..., -40, 0, 7, 4, 100) becomes (..., -40, 0, -1, 0, -20). 2 -> 1 makes
// the other row current; 3 is refused.
TEST_F(HybridEDObjectTest, HeadSwitching) {
  HVNBinarizeHybridEDObj* o = CreateSimple();
  ASSERT_NE(o, nullptr);
  HVNHybridEDErrorBuffObj* eb = o->errorBuff;
  const int values[5] = {-40, 0, 7, 4, 100};
  const int damped[5] = {-40, 0, -1, 0, -20};
  for (int i = 0; i < 5; ++i) eb->row[0][50 + i] = values[i];
  ASSERT_EQ(HVNSwitchHybridEDErrorBuff(o, 2), 0);
  EXPECT_EQ(eb->currentRow, 0);
  EXPECT_EQ(eb->headCount, 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(eb->row[1][50 + i], damped[i]) << i;
  for (int i = 0; i < eb->length; ++i) {
    const int v = eb->row[0][i];
    EXPECT_EQ(eb->row[1][i], v <= 0 ? v : -(v / 5));
  }
  const auto before = std::vector<std::int32_t>(eb->row[1], eb->row[1] + eb->length);
  EXPECT_EQ(HVNSwitchHybridEDErrorBuff(o, 3), 1);
  EXPECT_EQ(eb->headCount, 2);
  EXPECT_EQ(HVNSwitchHybridEDErrorBuff(o, 2), 0);  // same count: nothing changes
  EXPECT_EQ(std::vector<std::int32_t>(eb->row[1], eb->row[1] + eb->length), before);
  ASSERT_EQ(HVNSwitchHybridEDErrorBuff(o, 1), 0);
  EXPECT_EQ(eb->currentRow, 1);
  EXPECT_EQ(eb->headCount, 1);
  EXPECT_EQ(HVNSwitchHybridEDErrorBuff(nullptr, 1), 1);
  // The unused variant only swaps.
  EXPECT_EQ(SwitchHybridEDErrorBuff(o, 2), eb);
  EXPECT_EQ(eb->currentRow, 0);
  EXPECT_EQ(SwitchHybridEDErrorBuff(o, 1), eb);
  EXPECT_EQ(eb->currentRow, 0);
  EXPECT_EQ(eb->headCount, 1);
}

TEST_F(HybridEDObjectTest, BinarizeChecks) {
  HVNBinarizeHybridEDObj* o = CreateSimple();
  ASSERT_NE(o, nullptr);
  qr_tools::DitherMatrix m(8, 2, std::vector<int>(16, 0));
  HVNDthOffEntry off{0, 0};
  HVNESCP2SmlDataEveryColor* pair[2] = {&s.rec, &s.rec};
  std::vector<BYTE> ink(104, 10), out(26, 0x77);
  std::int32_t* e = HVNGetHybridEDErrorBuffer(o, rnd, 0, 0);
  const std::vector<std::int32_t> rowBefore(o->errorBuff->row[0],
                                            o->errorBuff->row[0] + o->errorBuff->length);
  HVNBnrzCountArray counts{};
  auto run = [&](BYTE* outRow, HVNBnrzCountArray* c, const BYTE* in, std::int32_t* err, int start,
                 int length, const HVNESCP2SmlDataEveryColor* const* p) {
    return HVNBinarizeHybridED(o, outRow, c, in, nullptr, err, start, length, m.info(), &off,
                               const_cast<HVNESCP2SmlDataEveryColor* const*>(p), 0);
  };
  EXPECT_EQ(HVNBinarizeHybridED(nullptr, out.data(), &counts, ink.data(), nullptr, e, 0, 8,
                                m.info(), &off, pair, 0), 1);
  EXPECT_EQ(run(out.data(), &counts, nullptr, e, 0, 8, pair), 0);
  EXPECT_EQ(run(nullptr, &counts, ink.data(), e, 0, 8, pair), 0);
  EXPECT_EQ(run(out.data(), &counts, ink.data(), nullptr, 0, 8, pair), 0);
  EXPECT_EQ(run(out.data(), nullptr, ink.data(), e, 0, 8, pair), 1);
  EXPECT_EQ(HVNBinarizeHybridED(o, out.data(), &counts, ink.data(), nullptr, e, 0, 8, nullptr,
                                &off, pair, 0), 1);
  EXPECT_EQ(HVNBinarizeHybridED(o, out.data(), &counts, ink.data(), nullptr, e, 0, 8, m.info(),
                                nullptr, pair, 0), 1);
  HVNESCP2SmlDataEveryColor* half[2] = {&s.rec, nullptr};
  EXPECT_EQ(run(out.data(), &counts, ink.data(), e, 0, 8, half), 1);
  EXPECT_EQ(run(out.data(), &counts, ink.data(), e, 0, 8, nullptr), 1);
  // Spans the error row cannot hold.
  EXPECT_EQ(run(out.data(), &counts, ink.data(), e, -1, 8, pair), 1);
  EXPECT_EQ(run(out.data(), &counts, ink.data(), e, 100, 5, pair), 1);
  EXPECT_EQ(out, std::vector<BYTE>(26, 0x77));
  EXPECT_EQ(std::vector<std::int32_t>(o->errorBuff->row[0],
                                      o->errorBuff->row[0] + o->errorBuff->length),
            rowBefore);
  for (DWORD c : counts.count) EXPECT_EQ(c, 0u);
  // The whole line is accepted.
  EXPECT_EQ(run(out.data(), &counts, ink.data(), e, 0, 104, pair), 0);
}

// The object's own kernel tables lie on their vector alignment whatever the
// memory manager's blocks give, for every object of a page.
TEST_F(HybridEDObjectTest, OwnTablesAreAligned) {
  for (int code = 0; code < 8; ++code) {
    HVNBinarizeHybridEDObj* o = CreateSimple(code);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->tables, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(o->tables) % alignof(hvn_bnrz::EdTableCache), 0u)
        << code;
  }
}

}  // namespace
