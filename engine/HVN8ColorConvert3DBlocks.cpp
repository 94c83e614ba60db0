// Vector stages of the 3D kernels' batched walk, one copy per instruction
// set (Highway's per-target compilation re-includes this file).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/HVN8ColorConvert3DBlocks.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "engine/HVN8ColorConvert3DBlocks.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace hvn_cc3d {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// 16-bit lanes hold one block each, loaded from its two pixels' bytes: one
// pixel in the low byte, the other in the high byte. Which is which depends
// on the byte order, but swapping a and b maps the three distances onto
// each other and leaves the sums alone, so the result does not.
void TestBlocksImpl(const BatchLevels& in, int blocks, BatchTests& out) {
#if HWY_TARGET == HWY_SCALAR
  // One-lane vectors cannot pair bytes into 16-bit lanes: block by block.
  for (int b = 0; b < blocks; ++b) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int a0 = in.plane[c][2 * b], b0 = in.plane[c][2 * b + 1];
      const int a1 = in.plane[3 + c][2 * b], b1 = in.plane[3 + c][2 * b + 1];
      const int d1 = a0 > b1 ? a0 - b1 : b1 - a0;
      const int d2 = b0 > a0 ? b0 - a0 : a0 - b0;
      const int d3 = b0 > a1 ? b0 - a1 : a1 - b0;
      distance = std::max(distance, std::max(d1, std::max(d2, d3)));
      out.sum[c][b] = static_cast<std::uint16_t>(a0 + b0 + a1 + b1);
    }
    out.distance[b] = static_cast<std::uint16_t>(distance);
  }
#else
  const hn::ScalableTag<std::uint16_t> d16;
  const hn::Repartition<std::uint8_t, decltype(d16)> d8;
  const std::size_t lanes = hn::Lanes(d16);
  const auto low = hn::Set(d16, 0x00FF);
  for (std::size_t b = 0; b < static_cast<std::size_t>(blocks); b += lanes) {
    auto distance = hn::Zero(d16);
    for (int c = 0; c < 3; ++c) {
      const auto v0 = hn::BitCast(d16, hn::LoadU(d8, &in.plane[c][2 * b]));
      const auto v1 = hn::BitCast(d16, hn::LoadU(d8, &in.plane[3 + c][2 * b]));
      const auto a0 = hn::And(v0, low);
      const auto b0 = hn::ShiftRight<8>(v0);
      const auto a1 = hn::And(v1, low);
      const auto b1 = hn::ShiftRight<8>(v1);
      const auto d1 = hn::Sub(hn::Max(a0, b1), hn::Min(a0, b1));
      const auto d2 = hn::Sub(hn::Max(b0, a0), hn::Min(b0, a0));
      const auto d3 = hn::Sub(hn::Max(b0, a1), hn::Min(b0, a1));
      distance = hn::Max(distance, hn::Max(d1, hn::Max(d2, d3)));
      hn::Store(hn::Add(hn::Add(a0, b0), hn::Add(a1, b1)), d16, &out.sum[c][b]);
    }
    hn::Store(distance, d16, &out.distance[b]);
  }
#endif
}

void SplitRgb8Impl(const std::uint8_t* rgb, int pixels, std::uint8_t* r, std::uint8_t* g,
                   std::uint8_t* b) {
  const hn::ScalableTag<std::uint8_t> d8;
  const std::size_t lanes = hn::Lanes(d8);
  const std::size_t n = static_cast<std::size_t>(pixels);
  std::size_t p = 0;
  for (; p + lanes <= n; p += lanes) {
    hn::Vec<decltype(d8)> vr, vg, vb;
    hn::LoadInterleaved3(d8, rgb + 3 * p, vr, vg, vb);
    hn::StoreU(vr, d8, r + p);
    hn::StoreU(vg, d8, g + p);
    hn::StoreU(vb, d8, b + p);
  }
  for (; p < n; ++p) {
    r[p] = rgb[3 * p];
    g[p] = rgb[3 * p + 1];
    b[p] = rgb[3 * p + 2];
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace hvn_cc3d
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace hvn_cc3d {

HWY_EXPORT(TestBlocksImpl);
HWY_EXPORT(SplitRgb8Impl);

void TestBlocks(const BatchLevels& in, int blocks, BatchTests& out) {
  HWY_DYNAMIC_DISPATCH(TestBlocksImpl)(in, blocks, out);
}

void SplitRgb8(const std::uint8_t* rgb, int pixels, std::uint8_t* r, std::uint8_t* g,
               std::uint8_t* b) {
  HWY_DYNAMIC_DISPATCH(SplitRgb8Impl)(rgb, pixels, r, g, b);
}

}  // namespace hvn_cc3d
#endif  // HWY_ONCE
