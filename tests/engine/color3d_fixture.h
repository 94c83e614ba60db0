// Test support for the 3D conversion kernels: synthetic LUT records whose
// cells encode their grid coordinates, line-pair images, and one call of a
// kernel into a fresh intermediate data object.
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/HVN8ColorConvert3D.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "tests/engine/color_kernel_fixture.h"

namespace cc3d_test {

using InkFn = std::function<DWORD(int ink, int r6, int g6, int b6)>;

// Default cell content: every ink tells its grid coordinates apart.
inline DWORD CoordInk(int k, int r6, int g6, int b6) {
  switch (k % 4) {
    case 0: return static_cast<DWORD>(r6 + 3 * k);
    case 1: return static_cast<DWORD>(g6 + 3 * k);
    case 2: return static_cast<DWORD>(b6 + 3 * k);
    default: return static_cast<DWORD>((r6 + g6 + b6 + k) & 0xFF);
  }
}

// Grid position of level v: grid point v / 2, fraction 0 for even and 128 for
// odd levels, up to level 126 (grid point 63).
inline LONG HalfStepPos(int v) { return (v < 126 ? v : 126) * 128; }

struct TestLut {
  std::vector<DWORD> cells;
  std::unique_ptr<HVNESCP2LutColorData> rec;

  TestLut(int inks, const InkFn& ink = CoordInk) : rec(std::make_unique<HVNESCP2LutColorData>()) {
    const int words = (inks + 3) / 4;
    cells.assign(static_cast<std::size_t>(64 * 64 * 64) * words, 0);
    std::vector<DWORD> v(static_cast<std::size_t>(inks));
    for (int r = 0; r < 64; ++r) {
      for (int g = 0; g < 64; ++g) {
        for (int b = 0; b < 64; ++b) {
          for (int k = 0; k < inks; ++k) v[k] = ink(k, r, g, b) & 0xFF;
          HVNRearrangeLut(&cells[static_cast<std::size_t>((r << 12) | (g << 6) | b) * words],
                          v.data(), inks);
        }
      }
    }
    std::memset(rec.get(), 0, sizeof(HVNESCP2LutColorData));
    rec->cells = cells.data();
    for (int l = 0; l < 256; ++l) rec->gridPos[l] = HalfStepPos(l);
    // Gamma 1.00 pair: amount 256 v, encode 32 k with 8160 at the end.
    for (int l = 0; l < 256; ++l) rec->decode[l] = 256u * static_cast<DWORD>(l);
    for (int k = 0; k < 256; ++k) rec->encode[k] = 32u * static_cast<DWORD>(k);
    rec->encode[256] = rec->encode[255];
  }
};

struct Rgb {
  int r, g, b;
};

// A line pair of RGB pixels with intent bytes, stored interleaved (step 3)
// as 8-bit or 16-bit samples.
struct LinePair {
  std::vector<Rgb> px[2];
  std::vector<BYTE> intent[2];
};

using color_kernel_test::CallResult;
using color_kernel_test::MemMgrDeleter;
using color_kernel_test::NextX;
using color_kernel_test::TestCalloc;

// The call (kernel, arguments, object; width 0 = from the mode and endX) and
// the records of the LUT pair.
struct KernelArgs : color_kernel_test::KernelCall {
  const HVNESCP2LutColorData* lut0 = nullptr;
  const HVNESCP2LutColorData* lut1 = nullptr;  // null: class 0 record in both slots
};

inline CallResult RunKernel(const KernelArgs& s, const LinePair& img) {
  color_kernel_test::KernelCall call = s;
  call.lutPair[0] = const_cast<HVNESCP2LutColorData*>(s.lut0);
  call.lutPair[1] = const_cast<HVNESCP2LutColorData*>(s.lut1 ? s.lut1 : s.lut0);
  if (call.width == 0) call.width = s.mode == 0x20001 ? (s.endX + 1) / 2 : s.mode * s.endX;
  const auto level = [&img](int l, std::size_t p, int c) {
    const Rgb& px = img.px[l][p];
    return c == 0 ? px.r : (c == 1 ? px.g : px.b);
  };
  CallResult best = color_kernel_test::RunLinePair<3>(call, img.px[0].size(), level,
                                                      img.intent[0].data(), img.intent[1].data());
  // The kernels pick their vector code when called: every instruction set
  // the machine runs gives the same bytes as the best one, whose result the
  // hand-worked expectations then check.
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    const CallResult r = color_kernel_test::RunLinePair<3>(
        call, img.px[0].size(), level, img.intent[0].data(), img.intent[1].data());
    EXPECT_TRUE(r.ink[0] == best.ink[0] && r.ink[1] == best.ink[1] &&
                r.intent[0] == best.intent[0] && r.intent[1] == best.intent[1] &&
                r.area[0] == best.area[0] && r.area[1] == best.area[1] &&
                std::equal(r.channelAdvance, r.channelAdvance + 8, best.channelAdvance) &&
                std::equal(r.intentAdvance, r.intentAdvance + 2, best.intentAdvance))
        << hwy::TargetName(target);
  }
  hwy::SetSupportedTargetsForTest(0);
  return best;
}

// The same pixel everywhere on both lines.
inline LinePair Uniform(int n, Rgb c, BYTE intent = 0) {
  LinePair img;
  for (int l = 0; l < 2; ++l) {
    img.px[l].assign(static_cast<std::size_t>(n), c);
    img.intent[l].assign(static_cast<std::size_t>(n), intent);
  }
  return img;
}

}  // namespace cc3d_test
