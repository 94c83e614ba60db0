// The ordered-dither object: kernel choice, argument checks and queries.

#include <gtest/gtest.h>

#include <vector>

#include "engine/HVN8BinarizeDither.h"
#include "engine/HVN8MemMgr.h"
#include "tests/engine/HostAlloc.h"
#include "tools/lib/dither_matrix.h"

namespace {

// Each test resets the host state first, then builds its own memory manager on the host's calloc
// and free callbacks; TearDown deletes that manager.
class DitherObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hvn_test::ResetHost();
    mgr = HVNCreateMemMgr(hvn_test::HostCalloc, hvn_test::HostFree);
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override { HVNDeleteMemMgr(mgr); }
  HVNMemMgr* mgr = nullptr;
};

// Each row gives mode, size and dot, then the expected 8-bit and 16-bit kernels. Size 1 expects
// only an 8-bit kernel and size 2 only a 16-bit one. Every object must report its own mode and a
// threshold addition of 8192.
TEST_F(DitherObjectTest, KernelChoice) {
  struct Case {
    int mode, size, dot;
    HVNDitherKernel k8, k16;
  };
  const Case cases[] = {
      {1, 1, 1, HVNBinarizeDitherIn8BitOut1Bit, nullptr},
      {1, 1, 2, HVNBinarizeDitherIn8BitOut2Bit, nullptr},
      {2, 1, 0x22, HVNBinarizeDitherIn8BitOut2Bit, nullptr},
      {5, 2, 1, nullptr, HVNBinarizeDitherIn16BitOut1Bit},
      {5, 2, 2, nullptr, HVNBinarizeDitherIn16BitOut2Bit},
      {4, 1, 1, HVNBinarizeMNPHDitherIn8BitOut1Bit, nullptr},
      {6, 1, 2, HVNBinarizeMNPHDitherIn8BitOut2Bit, nullptr},
      {6, 2, 2, nullptr, HVNBinarizeDitherIn16BitOut2Bit},
      {4, 2, 1, nullptr, HVNBinarizeDitherIn16BitOut1Bit},
  };
  for (const Case& c : cases) {
    HVNBinarizeDitherObj* o = HVNCreateBinarizeDither(c.mode, c.size, c.dot, mgr);
    // The streamed values name the failing row's mode, size and dot.
    ASSERT_NE(o, nullptr) << c.mode << " " << c.size << " " << c.dot;
    EXPECT_EQ(o->kernel8, c.k8);
    EXPECT_EQ(o->kernel16, c.k16);
    EXPECT_EQ(HVNGetBnrzDitheMode(o), c.mode);
    EXPECT_EQ(HVNGetBnrzDitherDthThreshAddition(o), 8192);
  }
  // Dot 3, size 3 and a null manager are each refused. Queries on a null object give -1 for the
  // mode and 0 for the addition.
  EXPECT_EQ(HVNCreateBinarizeDither(1, 1, 3, mgr), nullptr);
  EXPECT_EQ(HVNCreateBinarizeDither(1, 3, 2, mgr), nullptr);
  EXPECT_EQ(HVNCreateBinarizeDither(1, 1, 2, nullptr), nullptr);
  EXPECT_EQ(HVNGetBnrzDitheMode(nullptr), -1);
  EXPECT_EQ(HVNGetBnrzDitherDthThreshAddition(nullptr), 0);
}

TEST_F(DitherObjectTest, CallChecksAndDithers) {
  HVNBinarizeDitherObj* o = HVNCreateBinarizeDither(1, 1, 2, mgr);
  ASSERT_NE(o, nullptr);
  // A 4-wide, one-row matrix gives pixels 0..3 the thresholds 0, 1000, 2000 and 3000.
  qr_tools::DitherMatrix m(4, 1, {0, 1000, 2000, 3000});
  // Each ink value owns three cumulative rates, so value 50 starts at index 150; every other value
  // has rate 0.
  std::vector<std::int32_t> rates(256 * 3, 0);
  rates[3 * 50 + 0] = 2500;  // level 1 above thresholds 0, 1000, 2000
  rates[3 * 50 + 1] = 1500;  // level 2 above 0, 1000
  rates[3 * 50 + 2] = 500;   // level 3 above 0
  // Both entries of the pair point at the same record.
  HVNESCP2SmlDataEveryColor rec{256, 3, {1, 2, 3, 0, 0, 0}, rates.data()};
  HVNESCP2SmlDataEveryColor* pair[2] = {&rec, &rec};
  HVNDthOffEntry off{0, 0};
  const BYTE ink[8] = {50, 50, 50, 50, 50, 50, 50, 50};
  BYTE out[2] = {0, 0};
  HVNBnrzCountArray counts{};

  // A return of 1 marks a refused call. A null object, a null counts array, matrix, offset or
  // either pair entry gives 1, while a null output or a null ink row gives 0.
  EXPECT_EQ(HVNBinarizeDither(nullptr, out, &counts, ink, nullptr, 0, 4, m.info(), &off, pair, 0), 1);
  EXPECT_EQ(HVNBinarizeDither(o, nullptr, nullptr, ink, nullptr, 0, 4, m.info(), &off, pair, 0), 0);
  EXPECT_EQ(HVNBinarizeDither(o, out, nullptr, nullptr, nullptr, 0, 4, m.info(), &off, pair, 0), 0);
  EXPECT_EQ(HVNBinarizeDither(o, out, nullptr, ink, nullptr, 0, 4, m.info(), &off, pair, 0), 1);
  EXPECT_EQ(HVNBinarizeDither(o, out, &counts, ink, nullptr, 0, 4, nullptr, &off, pair, 0), 1);
  EXPECT_EQ(HVNBinarizeDither(o, out, &counts, ink, nullptr, 0, 4, m.info(), nullptr, pair, 0), 1);
  EXPECT_EQ(HVNBinarizeDither(o, out, &counts, ink, nullptr, 0, 4, m.info(), &off, nullptr, 0), 1);
  HVNESCP2SmlDataEveryColor* half[2] = {&rec, nullptr};
  EXPECT_EQ(HVNBinarizeDither(o, out, &counts, ink, nullptr, 0, 4, m.info(), &off, half, 0), 1);
  // The 16-bit entry has no kernel in an 8-bit object.
  const WORD ink16[4] = {50, 50, 50, 50};
  // This object has no 16-bit kernel, so the call returns 1 and the checks below find out and
  // counts untouched.
  EXPECT_EQ(HVNBinarizeDither16bit(o, out, &counts, ink16, nullptr, 0, 4, m.info(), &off, pair, 0), 1);
  EXPECT_EQ(out[0], 0);
  for (DWORD c : counts.count) EXPECT_EQ(c, 0u);

  // Worked: pixel 0 (threshold 0) passes all three rates and gives 3, pixel 1 (1000) gives 2,
  // pixel 2 (2000) gives 1 and pixel 3 (3000) gives 0. Packed from the high bits as 11 10 01 00
  // this is 0xE4, with one count per value.
  ASSERT_EQ(HVNBinarizeDither(o, out, &counts, ink, nullptr, 0, 4, m.info(), &off, pair, 0), 0);
  EXPECT_EQ(out[0], 0xE4);  // 3, 2, 1, 0
  EXPECT_EQ(counts.count[0], 1u);
  EXPECT_EQ(counts.count[1], 1u);
  EXPECT_EQ(counts.count[2], 1u);
  EXPECT_EQ(counts.count[3], 1u);
}

// Records the kernels could not walk inside their rows are refused.
TEST_F(DitherObjectTest, RefusesUnwalkableArguments) {
  HVNBinarizeDitherObj* o = HVNCreateBinarizeDither(1, 1, 1, mgr);
  ASSERT_NE(o, nullptr);
  // An 8 x 2 matrix of zero thresholds with rate 4095 for every ink value, so the good call
  // succeeds.
  qr_tools::DitherMatrix m(8, 2, std::vector<int>(16, 0), 1, 1);
  std::vector<std::int32_t> rates(256, 4095);
  HVNESCP2SmlDataEveryColor rec{256, 1, {1, 0, 0, 0, 0, 0}, rates.data()};
  HVNESCP2SmlDataEveryColor* pair[2] = {&rec, &rec};
  HVNDthOffEntry off{0, 0};
  std::vector<BYTE> ink(16, 9);
  BYTE out[2] = {0, 0};
  HVNBnrzCountArray counts{};
  auto run = [&](const HVNESCP2DthSingleInfo& d, const HVNDthOffEntry& f, int start, int nozzle) {
    return HVNBinarizeDither(o, out, &counts, ink.data(), nullptr, start, 8, &d, &f, pair, nozzle);
  };
  // The copy is a known-good record, and each variant below changes one field of it.
  const HVNESCP2DthSingleInfo good = *m.info();
  EXPECT_EQ(run(good, off, 0, 0), 0);
  // A null rate pointer in the first pair entry is refused even though the second entry is usable.
  HVNESCP2SmlDataEveryColor empty{256, 1, {1, 0, 0, 0, 0, 0}, nullptr};
  HVNESCP2SmlDataEveryColor* emptyPair[2] = {&empty, &rec};
  EXPECT_EQ(HVNBinarizeDither(o, out, &counts, ink.data(), nullptr, 0, 8, &good, &off, emptyPair, 0), 1);
  auto bad = good;
  // Width 3, height 0, stride width + 2, x shift equal to the width, y shift -1 and null data are
  // each refused with 1.
  bad.width = 3;
  EXPECT_EQ(run(bad, off, 0, 0), 1);
  bad = good;
  bad.height = 0;
  EXPECT_EQ(run(bad, off, 0, 0), 1);
  bad = good;
  bad.stride = good.width + 2;
  EXPECT_EQ(run(bad, off, 0, 0), 1);
  bad = good;
  bad.xShift = good.width;
  EXPECT_EQ(run(bad, off, 0, 0), 1);
  bad = good;
  bad.yShift = -1;
  EXPECT_EQ(run(bad, off, 0, 0), 1);
  bad = good;
  bad.data = nullptr;
  EXPECT_EQ(run(bad, off, 0, 0), 1);
  // A negative offset field, start or nozzle is refused as well.
  EXPECT_EQ(run(good, HVNDthOffEntry{-1, 0}, 0, 0), 1);
  EXPECT_EQ(run(good, off, -4, 0), 1);
  EXPECT_EQ(run(good, off, 0, -1), 1);
}

}  // namespace
