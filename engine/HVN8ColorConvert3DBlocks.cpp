// Vector stages of the 3D kernels' batched walk, one copy per instruction
// set (Highway's per-target compilation re-includes this file).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/HVN8ColorConvert3DBlocks.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "engine/HVN8ColorConvert3DBlocks.h"

#include <algorithm>

// HWY_BEFORE_NAMESPACE here and HWY_AFTER_NAMESPACE after the namespaces must stay paired, so each
// target's attributes apply only to the code between them.
HWY_BEFORE_NAMESPACE();
namespace hvn_cc3d {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// 16-bit lanes hold one block each, loaded from its two pixels' bytes: one
// pixel in the low byte, the other in the high byte. Which is which depends
// on the byte order, but swapping a and b maps the three distances onto
// each other and leaves the sums alone, so the result does not.
// Random states, thresholds and flat cell indexes of the batch, 32-bit lanes
// one block each; the states step L blocks at a time (x * A^L + C_L).
void FlatIndexes(int blocks, const std::int32_t* gridPos, std::uint32_t xBefore,
                 std::uint32_t x0, bool firstFresh, BatchTests& out) {
  // x[0] keeps the state of the block before the batch, so a block 0 that does not draw afresh
  // reads its draw through out.x[b] like every other block.
  out.x[0] = xBefore;
#if HWY_TARGET == HWY_SCALAR
  std::uint32_t x = x0;
  for (int b = 0; b < blocks; ++b) {
    out.x[1 + b] = x;
    // The parity test: with firstFresh false, block 0 gives (true == false), so it reuses the
    // earlier draw and block 1 draws.
    const bool fresh = ((b & 1) == 0) == firstFresh;
    // A reused draw is the previous block's top byte with bit 0 cleared, then XOR 0x80: top byte
    // 0x37 gives 0x36, then 0xB6.
    const std::uint32_t e =
        fresh ? (x >> 24) & 0xFEu : ((out.x[b] >> 24) & 0xFEu) ^ 0x80u;
    out.e[b] = e;
    // q (0..3) is added before the divide by four so the mean rounds up by chance; the largest sum
    // 1020 plus 3 gives 1023 >> 2 = 255, still inside the 256 gridPos entries.
    const std::uint32_t q = (x >> 23) & 3u;
    std::uint32_t ia = 0, ib = 0;
    for (int c = 0; c < 3; ++c) {
      // Example: gridPos[m] 0x1A40 and e 0xB6 give g = 0x1A40 + 0x5B = 0x1A9B, so cellA's
      // coordinate is 26 and cellB's (0x1B1B >> 8) is 27.
      const std::int32_t g = gridPos[(out.sum[c][b] + q) >> 2] + static_cast<std::int32_t>(e >> 1);
      // Six bits per channel, R first, so after three channels R sits at bits 12..17 as the
      // 64-per-axis index needs.
      ia = (ia << 6) | static_cast<std::uint32_t>(g >> 8);
      ib = (ib << 6) | static_cast<std::uint32_t>((g + 128) >> 8);
    }
    out.cellA[b] = ia;
    out.cellB[b] = ib;
    // The state steps only after this block's draw has been taken from it.
    x = x * kRandomMul + kRandomAdd;
  }
#else
  const hn::ScalableTag<std::uint32_t> du;
  const hn::RebindToSigned<decltype(du)> di;
  const hn::Rebind<std::uint16_t, decltype(du)> dh;
  const std::size_t lanes = hn::Lanes(du);
  // First vector of states by single steps, and the jump of L steps.
  std::uint32_t mulL = 1, addL = 0;
  {
    // Alongside the first vector's states, mulL and addL compose L single steps: after two steps
    // mulL = A^2 and addL = A*C + C, so x(n + 2) = A^2 x(n) + A*C + C mod 2^32.
    std::uint32_t x = x0;
    for (std::size_t l = 0; l < lanes; ++l) {
      out.x[1 + l] = x;
      x = x * kRandomMul + kRandomAdd;
      mulL *= kRandomMul;
      addL = addL * kRandomMul + kRandomAdd;
    }
  }
  // These are the states just stored singly; the store at the loop's top rewrites the same values
  // on the first pass.
  auto xs = hn::LoadU(du, &out.x[1]);
  const auto vMul = hn::Set(du, mulL);
  const auto vAdd = hn::Set(du, addL);
  const auto one = hn::Set(du, 1u);
  const auto freshParity = hn::Set(du, firstFresh ? 0u : 1u);
  const auto drawMask = hn::Set(du, 0xFEu);
  const auto flip = hn::Set(du, 0x80u);
  const auto half = hn::Set(di, 128);
  // Whole vectors, so blocks is rounded up; kBatchBlocks is a multiple of the 16-bit lane count
  // and thus of the 32-bit one, so the last x index written stays within the kBatchBlocks + 1
  // entries.
  for (std::size_t b = 0; b < static_cast<std::size_t>(blocks); b += lanes) {
    // Stored before the load below, so the shifted load sees each lane's predecessor: the last
    // lane of the previous vector, or xBefore for block 0.
    hn::StoreU(xs, du, &out.x[1 + b]);
    const auto before = hn::LoadU(du, &out.x[b]);
    // Iota gives each lane its block number, so the parity rule matches the scalar loop.
    const auto fresh = hn::Eq(hn::And(hn::Iota(du, static_cast<std::uint32_t>(b)), one), freshParity);
    const auto e = hn::IfThenElse(fresh, hn::And(hn::ShiftRight<24>(xs), drawMask),
                                  hn::Xor(hn::And(hn::ShiftRight<24>(before), drawMask), flip));
    hn::Store(e, du, &out.e[b]);
    const auto q = hn::And(hn::ShiftRight<23>(xs), hn::Set(du, 3u));
    // e >> 1 is at most 127, so the reinterpretation as signed keeps its value.
    const auto e2 = hn::BitCast(di, hn::ShiftRight<1>(e));
    auto ia = hn::Zero(di);
    auto ib = hn::Zero(di);
    for (int c = 0; c < 3; ++c) {
      const auto sum = hn::PromoteTo(du, hn::Load(dh, &out.sum[c][b]));
      const auto m = hn::BitCast(di, hn::ShiftRight<2>(hn::Add(sum, q)));
      // Gathers gridPos at each lane's mean m, which is at most 255.
      const auto g = hn::Add(hn::GatherIndex(di, gridPos, m), e2);
      ia = hn::Or(hn::ShiftLeft<6>(ia), hn::ShiftRight<8>(g));
      ib = hn::Or(hn::ShiftLeft<6>(ib), hn::ShiftRight<8>(hn::Add(g, half)));
    }
    hn::Store(hn::BitCast(du, ia), du, &out.cellA[b]);
    hn::Store(hn::BitCast(du, ib), du, &out.cellB[b]);
    // Advances every lane by L single steps at once.
    xs = hn::Add(hn::Mul(xs, vMul), vAdd);
  }
#endif
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the block stage pairs pixels 2b and 2b + 1 as the low and high byte of a 16-bit lane"
#endif

void TestFlags(const BatchLevels& in, int blocks, BatchTests& out) {
#if HWY_TARGET == HWY_SCALAR
  // One-lane vectors cannot pair bytes into 16-bit lanes: block by block.
  constexpr int kNear[3] = {8, 8, 20};
  for (int b = 0; b < blocks; ++b) {
    int distance = 0;
    bool near = true;
    for (int c = 0; c < 3; ++c) {
      const int a0 = in.plane[c][2 * b], b0 = in.plane[c][2 * b + 1];
      const int a1 = in.plane[3 + c][2 * b], b1 = in.plane[3 + c][2 * b + 1];
      const int d1 = a0 > b1 ? a0 - b1 : b1 - a0;
      const int d2 = b0 > a0 ? b0 - a0 : a0 - b0;
      const int d3 = b0 > a1 ? b0 - a1 : a1 - b0;
      distance = std::max(distance, std::max(d1, std::max(d2, d3)));
      // The four-pixel sum is at most 1020 and fits the 16-bit lane.
      out.sum[c][b] = static_cast<std::uint16_t>(a0 + b0 + a1 + b1);
      if (b > 0) {
        // The left block's pixel 0a is column 2b - 2.
        const int left = in.plane[c][2 * b - 2];
        near = near && (a0 > left ? a0 - left : left - a0) <= kNear[c];
      }
    }
    const auto cls = [&](int line, int p) { return (in.intent[line][p] & 3) == 1; };
    const bool one = cls(0, 2 * b);
    const bool mixed = cls(0, 2 * b + 1) != one || cls(1, 2 * b) != one || cls(1, 2 * b + 1) != one;
    // Block 0 is never near; a block also needs the left pixel's class to match pixel 0a's.
    near = b > 0 && near && cls(0, 2 * b - 2) == one;
    out.flags[b] = static_cast<std::uint16_t>((distance > 25 || mixed ? kDetail : 0) |
                                              (one ? kClass1 : 0) | (near ? kNearLeft : 0));
  }
#else
  const hn::ScalableTag<std::uint16_t> d16;
  const hn::Repartition<std::uint8_t, decltype(d16)> d8;
  const std::size_t lanes = hn::Lanes(d16);
  const auto low = hn::Set(d16, 0x00FF);
  const auto three = hn::Set(d16, 3);
  const auto one = hn::Set(d16, 1);
  const auto nearLimit = [&](int c) { return hn::Set(d16, c == 2 ? 20 : 8); };
  for (std::size_t b = 0; b < static_cast<std::size_t>(blocks); b += lanes) {
    auto distance = hn::Zero(d16);
    auto far = hn::Zero(d16);  // the left neighbour's distance above its limit
    for (int c = 0; c < 3; ++c) {
      // Each 16-bit lane takes one block's two bytes; the byte order check above makes pixel 2b
      // the low byte.
      const auto v0 = hn::BitCast(d16, hn::LoadU(d8, &in.plane[c][2 * b]));
      const auto v1 = hn::BitCast(d16, hn::LoadU(d8, &in.plane[3 + c][2 * b]));
      // For block 0 this reads two bytes before the plane: `before` for channel 0, the previous
      // plane's tail otherwise.
      const auto vl = hn::BitCast(d16, hn::LoadU(d8, &in.plane[c][2 * b] - 2));
      const auto a0 = hn::And(v0, low);
      const auto b0 = hn::ShiftRight<8>(v0);
      const auto a1 = hn::And(v1, low);
      const auto b1 = hn::ShiftRight<8>(v1);
      const auto al = hn::And(vl, low);
      const auto d1 = hn::Sub(hn::Max(a0, b1), hn::Min(a0, b1));
      const auto d2 = hn::Sub(hn::Max(b0, a0), hn::Min(b0, a0));
      const auto d3 = hn::Sub(hn::Max(b0, a1), hn::Min(b0, a1));
      distance = hn::Max(distance, hn::Max(d1, hn::Max(d2, d3)));
      // Distances of at most 255 minus the limit: positive exactly when
      // the limit is exceeded (saturating).
      far = hn::Or(far, hn::SaturatedSub(hn::Sub(hn::Max(a0, al), hn::Min(a0, al)), nearLimit(c)));
      hn::Store(hn::Add(hn::Add(a0, b0), hn::Add(a1, b1)), d16, &out.sum[c][b]);
    }
    const auto i0 = hn::BitCast(d16, hn::LoadU(d8, &in.intent[0][2 * b]));
    const auto i1 = hn::BitCast(d16, hn::LoadU(d8, &in.intent[1][2 * b]));
    const auto il = hn::BitCast(d16, hn::LoadU(d8, &in.intent[0][2 * b] - 2));
    const auto cls = [&](decltype(i0) v) { return hn::VecFromMask(d16, hn::Eq(hn::And(v, three), one)); };
    const auto c0a = cls(i0);
    const auto c0b = cls(hn::ShiftRight<8>(i0));
    const auto c1a = cls(i1);
    const auto c1b = cls(hn::ShiftRight<8>(i1));
    const auto cl = cls(il);
    // The class masks are all ones or zero, so each XOR is all ones only where two pixels differ
    // in class.
    const auto mixed = hn::Or(hn::Xor(c0a, c0b), hn::Or(hn::Xor(c0a, c1a), hn::Xor(c0a, c1b)));
    const auto detail = hn::Or(hn::VecFromMask(d16, hn::Gt(distance, hn::Set(d16, 25))), mixed);
    // AndNot(x, y) is ~x & y, so kNearLeft stays only where the left class matches and no channel
    // was far.
    const auto nearLeft =
        hn::AndNot(hn::Or(hn::Xor(c0a, cl), hn::VecFromMask(d16, hn::Ne(far, hn::Zero(d16)))),
                   hn::Set(d16, kNearLeft));
    const auto flags = hn::Or(hn::And(detail, hn::Set(d16, kDetail)),
                              hn::Or(hn::And(c0a, hn::Set(d16, kClass1)), nearLeft));
    hn::Store(flags, d16, &out.flags[b]);
  }
#endif
}

void TestBlocksImpl(const BatchLevels& in, int blocks, const std::int32_t* gridPos,
                    std::uint32_t xBefore, std::uint32_t x0, bool firstFresh, BatchTests& out) {
  // TestFlags must come first: it writes the sums that FlatIndexes reads.
  TestFlags(in, blocks, out);
  FlatIndexes(blocks, gridPos, xBefore, x0, firstFresh, out);
}

void SpreadLine0Impl(const std::uint64_t* words, int laneWords, int inks, int blocks,
                     std::uint8_t* lines) {
  const hn::ScalableTag<std::uint16_t> d16;
  const std::size_t lanes = hn::Lanes(d16);
  for (int w = 0; w < laneWords; ++w) {
    // w = 0 covers inks 0, 1, 4, 5, w = 1 inks 2, 3, 6, 7, w = 2 inks 8, 9, 12, 13.
    const int first = 8 * (w >> 1) + 2 * (w & 1);
    const int ink[4] = {first, first + 1, first + 4, first + 5};
    const auto* src = reinterpret_cast<const std::uint16_t*>(words + static_cast<std::size_t>(w) * kBatchBlocks);
    for (std::size_t b = 0; b < static_cast<std::size_t>(blocks); b += lanes) {
      hn::Vec<decltype(d16)> v[4];
      // LoadInterleaved4 sends the 16-bit lane l of each word to v[l], so lane i of v[l] is block
      // b + i's byte pair for ink[l], which lands at columns 2(b + i) and 2(b + i) + 1.
      hn::LoadInterleaved4(d16, src + 4 * b, v[0], v[1], v[2], v[3]);
      for (int l = 0; l < 4; ++l) {
        // With six inks, w = 1 stores inks 2 and 3 only, and w = 2 stores nothing.
        if (ink[l] >= inks) continue;
        auto* dst = reinterpret_cast<std::uint16_t*>(lines + static_cast<std::size_t>(2 * ink[l]) * kBatchPixels);
        hn::StoreU(v[l], d16, dst + b);
      }
    }
  }
}

void MergeLine1Impl(std::uint8_t* lines, int inks, const std::uint8_t* detail, int bytes) {
  const hn::ScalableTag<std::uint8_t> d8;
  const std::size_t lanes = hn::Lanes(d8);
  for (int k = 0; k < inks; ++k) {
    const std::uint8_t* line0 = lines + static_cast<std::size_t>(2 * k) * kBatchPixels;
    std::uint8_t* line1 = lines + static_cast<std::size_t>(2 * k + 1) * kBatchPixels;
    for (std::size_t p = 0; p < static_cast<std::size_t>(bytes); p += lanes) {
      const auto isDetail = hn::Ne(hn::Load(d8, detail + p), hn::Zero(d8));
      hn::Store(hn::IfThenElse(isDetail, hn::Load(d8, line1 + p), hn::Load(d8, line0 + p)), d8,
                line1 + p);
    }
  }
}

void SplitRgb8Impl(const std::uint8_t* rgb, int pixels, std::uint8_t* r, std::uint8_t* g,
                   std::uint8_t* b) {
  const hn::ScalableTag<std::uint8_t> d8;
  const std::size_t lanes = hn::Lanes(d8);
  const std::size_t n = static_cast<std::size_t>(pixels);
  std::size_t p = 0;
  // Only vectors that fit wholly inside the pixels; the scalar tail handles the rest, so reads
  // stop at 3 x pixels bytes.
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

// Compiled once under HWY_ONCE; each export builds a table of the per-target versions.
HWY_EXPORT(TestBlocksImpl);
HWY_EXPORT(SplitRgb8Impl);
HWY_EXPORT(MergeLine1Impl);
HWY_EXPORT(SpreadLine0Impl);

void SpreadLine0(const std::uint64_t* words, int laneWords, int inks, int blocks,
                 std::uint8_t* lines) {
  // Calls the version for the best instruction set the running CPU supports.
  HWY_DYNAMIC_DISPATCH(SpreadLine0Impl)(words, laneWords, inks, blocks, lines);
}

void MergeLine1(std::uint8_t* lines, int inks, const std::uint8_t* detail, int bytes) {
  HWY_DYNAMIC_DISPATCH(MergeLine1Impl)(lines, inks, detail, bytes);
}

void TestBlocks(const BatchLevels& in, int blocks, const std::int32_t* gridPos,
                std::uint32_t xBefore, std::uint32_t x0, bool firstFresh, BatchTests& out) {
  HWY_DYNAMIC_DISPATCH(TestBlocksImpl)(in, blocks, gridPos, xBefore, x0, firstFresh, out);
}

void SplitRgb8(const std::uint8_t* rgb, int pixels, std::uint8_t* r, std::uint8_t* g,
               std::uint8_t* b) {
  HWY_DYNAMIC_DISPATCH(SplitRgb8Impl)(rgb, pixels, r, g, b);
}

}  // namespace hvn_cc3d
#endif  // HWY_ONCE
