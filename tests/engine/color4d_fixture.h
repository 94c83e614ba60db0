// Test support for the 4D conversion kernels: synthetic 32^4 LUT records
// whose cells encode their grid coordinates, a user table whose cells encode
// their index, four-channel line-pair images, and one call of a kernel into a
// fresh intermediate data object.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/HVN8ColorConvert4D.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "tests/engine/color_kernel_fixture.h"

namespace cc4d_test {

using color_kernel_test::CallResult;
using color_kernel_test::NextX;

// Cell content: ink k of the cell at grid (g0, g1, g2, g3) of class c is
// g[k mod 4] + 32 (k / 4) + 128 c, so every output byte tells which grid
// coordinate of which class record it came from (and, averaged, the mean of
// the coordinates).
inline DWORD CoordInk(int k, const int (&g)[4], int cls) {
  return static_cast<DWORD>(g[k & 3] + 32 * (k >> 2) + 128 * cls);
}

// Grid position of level v: 32 v in 8.8 fixed point, so level 8 g + f sits
// at grid point g with the fraction 32 f; levels from 248 on stay at 31.
inline LONG EighthPos(int v) { return (v < 248 ? v : 248) * 32; }

// Pair of LUT records of one ink count, class 0 and class 1.
struct TestLut4 {
  int inks;
  std::vector<DWORD> cells[2];
  std::unique_ptr<HVNESCP2LutColorData> rec[2];

  explicit TestLut4(int n) : inks(n) {
    const int words = (n + 3) / 4;
    for (int c = 0; c < 2; ++c) {
      cells[c].assign(static_cast<std::size_t>(32 * 32 * 32 * 32) * words, 0);
      DWORD v[12];
      int g[4];
      for (std::size_t idx = 0; idx < 32u * 32 * 32 * 32; ++idx) {
        g[0] = static_cast<int>(idx >> 15);
        g[1] = static_cast<int>((idx >> 10) & 31);
        g[2] = static_cast<int>((idx >> 5) & 31);
        g[3] = static_cast<int>(idx & 31);
        for (int k = 0; k < n; ++k) v[k] = CoordInk(k, g, c);
        HVNRearrangeLut(&cells[c][idx * words], v, n);
      }
      rec[c] = std::make_unique<HVNESCP2LutColorData>();
      std::memset(rec[c].get(), 0, sizeof(HVNESCP2LutColorData));
      rec[c]->cells = cells[c].data();
      for (int l = 0; l < 256; ++l) rec[c]->gridPos[l] = EighthPos(l);
      // Gamma 1.00 pair: amount 256 v; encode 32 k, the last point repeated.
      for (int l = 0; l < 256; ++l) rec[c]->decode[l] = 256u * static_cast<DWORD>(l);
      for (int k = 0; k < 256; ++k) rec[c]->encode[k] = 32u * static_cast<DWORD>(k);
      rec[c]->encode[256] = rec[c]->encode[255];
    }
  }
  void SetUpper(int cls, DWORD ink0, DWORD ink2) {
    rec[cls]->pdUpper[0] = ink0;
    rec[cls]->pdUpper[2] = ink2;
  }
};

// The records are 4 to 12 MiB each: keep the twelve-ink pair and the most
// recent other one. A test that sets upper values puts back 0 when done.
inline TestLut4& LutFor(int n) {
  static std::unique_ptr<TestLut4> twelve;
  static std::unique_ptr<TestLut4> other;
  std::unique_ptr<TestLut4>& slot = n == 12 ? twelve : other;
  if (!slot || slot->inks != n) slot = std::make_unique<TestLut4>(n);
  return *slot;
}

// User table: cell v holds ink k = 255 - v when k is even, (v + 7 k) & 255
// when odd.
inline DWORD UserInk(int v, int k) {
  return (k & 1) == 0 ? static_cast<DWORD>(255 - v) : static_cast<DWORD>((v + 7 * k) & 255);
}
inline std::vector<DWORD> UserTable(int n) {
  const int words = (n + 3) / 4;
  std::vector<DWORD> t(static_cast<std::size_t>(256 * words));
  DWORD v[12];
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < n; ++k) v[k] = UserInk(c, k);
    HVNRearrangeLut(&t[static_cast<std::size_t>(c * words)], v, n);
  }
  return t;
}

using Px = std::array<int, 4>;

// A line pair of four-channel pixels with intent bytes.
struct LinePair4 {
  std::vector<Px> px[2];
  std::vector<BYTE> intent[2];
};

inline LinePair4 Uniform(int n, Px c, BYTE intent = 0) {
  LinePair4 img;
  for (int l = 0; l < 2; ++l) {
    img.px[l].assign(static_cast<std::size_t>(n), c);
    img.intent[l].assign(static_cast<std::size_t>(n), intent);
  }
  return img;
}

// The call (kernel, arguments, object) with the LUT pair and the user table
// (the kernel's table argument).
struct KernelArgs : color_kernel_test::KernelCall {
  const TestLut4* lut = nullptr;
  const void* user = nullptr;
};

// Runs one kernel call on the image (interleaved channels, pixel step 4).
inline CallResult RunKernel(const KernelArgs& s, const LinePair4& img) {
  color_kernel_test::KernelCall call = s;
  call.lutPair[0] = s.lut->rec[0].get();
  call.lutPair[1] = s.lut->rec[1].get();
  call.kindData = s.user;
  const int width = s.mode == 0x20001 ? (s.endX + 1) / 2 : s.mode * s.endX;
  call.width = width > 0 ? width : 1;
  const auto level = [&img](int l, std::size_t p, int c) { return img.px[l][p][c]; };
  return color_kernel_test::RunLinePair<4>(call, img.px[0].size(), level, img.intent[0].data(),
                                           img.intent[1].data());
}

}  // namespace cc4d_test
