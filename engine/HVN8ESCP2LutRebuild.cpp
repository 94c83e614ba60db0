#include "engine/HVN8ESCP2LutRebuild.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8ESCP2LutRebuildCmn.h"

static_assert(std::endian::native == std::endian::little,
              "packed cells are read byte by byte in little-endian order");

namespace {

constexpr int kMaxInkBytes = 12;

// Interval and fraction (1/128) of one coordinate on the source grid. The
// last grid point is reached as the full fraction of the last interval.
struct Axis {
  DWORD index;
  DWORD frac;
};

Axis AxisOf(const LONG* srcIndex, LONG level, LONG grid) {
  const DWORD v = static_cast<DWORD>(srcIndex[level]);
  Axis a{v >> 7, v & 127u};
  if (a.index >= static_cast<DWORD>(grid - 1)) {
    a.index = static_cast<DWORD>(grid - 2);
    a.frac = 128;
  }
  return a;
}

// A table read as bytes: cells of `cellBytes` bytes, `inks` of which are
// interpolated.
struct ByteTable {
  const BYTE* cells;
  LONG grid;
  LONG cellBytes;
  LONG inks;
};

// The linear amount of a table entry: an ink byte through the decode table,
// or an amount decoded beforehand.
struct ByteAmount {
  const DWORD* decode;
  DWORD operator()(const BYTE* at) const { return decode[*at]; }
};
struct DecodedAmount {
  DWORD operator()(const DWORD* at) const { return *at; }
};

// Weighted sum of the amounts of ink t at the four corners.
template <class Entry, class Amount>
inline DWORD TetraSum(const Entry* base, const HVNTetraCorners& w, const Amount& amount, LONG t) {
  return w.weight[0] * amount(base + w.offset[0] + t) + w.weight[1] * amount(base + w.offset[1] + t) +
         w.weight[2] * amount(base + w.offset[2] + t) + w.weight[3] * amount(base + w.offset[3] + t);
}
inline DWORD TetraSum(const BYTE* base, const HVNTetraCorners& w, const DWORD* decode, LONG t) {
  return TetraSum(base, w, ByteAmount{decode}, t);
}

// One cell of a 3D table (`cells` of `cellEntries` entries on a grid of
// `grid` points, `inks` of them interpolated) at the source axes ar, ag, ab:
// one ink value (a byte) per element of `out`.
template <class Value, class Entry, class Amount>
inline void Interpolate3DAt(Value* out, const Axis& ar, const Axis& ag, const Axis& ab, const Entry* cells,
                     LONG grid, LONG cellEntries, LONG inks, const Amount& amount,
                     const DWORD* encode) {
  const DWORD n = static_cast<DWORD>(cellEntries);
  const DWORD gr = static_cast<DWORD>(grid);
  HVNTetraCorners w;
  GetInterpolateVolAndGridOff(&w, ar.frac, ag.frac, ab.frac, n * gr * gr, n * gr, n);
  const Entry* base = cells + (static_cast<std::size_t>(ar.index * gr + ag.index) * gr + ab.index) * n;
  for (LONG t = 0; t < inks; ++t) {
    out[t] = static_cast<BYTE>(HVNEncodeDoubleGamma(encode, TetraSum(base, w, amount, t) >> 7));
  }
}

void Interpolate3D(BYTE* out, LONG r, LONG g, LONG b, const DWORD* decode, const DWORD* encode,
                   const ByteTable& tab, const LONG* srcIndex) {
  Interpolate3DAt(out, AxisOf(srcIndex, r, tab.grid), AxisOf(srcIndex, g, tab.grid),
                  AxisOf(srcIndex, b, tab.grid), tab.cells, tab.grid, tab.cellBytes, tab.inks,
                  ByteAmount{decode}, encode);
}

// Integer square root by Newton steps from x = s.
DWORD ISqrt(DWORD s) {
  if (s == 0) return 0;
  DWORD x = s;
  for (;;) {
    const DWORD next = (s / x + x) / 2;
    if (next >= x) return x;
    x = next;
  }
}

// Coordinates above 255 (a duty factor above 1.0 scales the grid) are
// clamped, and the inks of the cell are boosted by the distance beyond the
// cube: (255 + isqrt(sum of squared excesses)) / 255.
struct Over {
  DWORD excess = 0;
  bool any = false;
};
LONG Clamp255(LONG c, Over* over) {
  if (c <= 255) return c;
  over->excess += static_cast<DWORD>((c - 255) * (c - 255));
  over->any = true;
  return 255;
}

// The tetrahedron over channels 0, 1 and 2, shared by every channel-3
// coordinate of a cell row.
struct Tetra4 {
  HVNTetraCorners w;
  const BYTE* base;  // cell (i0, i1, i2, 0)
  Over over;
};

Tetra4 Prepare4D(const LONG* coord, const ByteTable& tab, const LONG* srcIndex) {
  Tetra4 t;
  Axis ax[3];
  for (int k = 0; k < 3; ++k) ax[k] = AxisOf(srcIndex, Clamp255(coord[k], &t.over), tab.grid);
  const DWORD n = static_cast<DWORD>(tab.cellBytes);
  const DWORD gr = static_cast<DWORD>(tab.grid);
  GetInterpolateVolAndGridOff(&t.w, ax[0].frac, ax[1].frac, ax[2].frac, n * gr * gr * gr,
                              n * gr * gr, n * gr);
  const std::size_t cell =
      ((static_cast<std::size_t>(ax[0].index) * gr + ax[1].index) * gr + ax[2].index) * gr;
  t.base = tab.cells + cell * n;
  return t;
}

// Tetrahedral sums at channel-3 indices i3 and i3 + 1, mixed linearly.
void Interpolate4DAt(BYTE* out, const Tetra4& t4, LONG c3, const DWORD* decode,
                     const DWORD* encode, const ByteTable& tab, const LONG* srcIndex) {
  Over over = t4.over;
  const Axis a3 = AxisOf(srcIndex, Clamp255(c3, &over), tab.grid);
  const DWORD n = static_cast<DWORD>(tab.cellBytes);
  const BYTE* base = t4.base + static_cast<std::size_t>(a3.index) * n;
  const DWORD f3 = a3.frac;
  for (LONG t = 0; t < tab.inks; ++t) {
    const DWORD t0 = TetraSum(base, t4.w, decode, t);
    const DWORD t1 = TetraSum(base + n, t4.w, decode, t);
    out[t] = static_cast<BYTE>(HVNEncodeDoubleGamma(encode, ((128u - f3) * t0 + f3 * t1) >> 14));
  }
  if (!over.any) return;
  const DWORD m = 255u + ISqrt(over.excess);
  // Four inks: all of them; otherwise the inks 0, 2, 4 and 5 that exist.
  static constexpr LONG kBoosted[4] = {0, 2, 4, 5};
  auto boost = [&](LONG t) {
    const DWORD v = out[t] * m / 255u;
    out[t] = static_cast<BYTE>(v > 255u ? 255u : v);
  };
  if (tab.inks == 4) {
    for (LONG t = 0; t < 4; ++t) boost(t);
  } else {
    for (LONG t : kBoosted) {
      if (t < tab.inks) boost(t);
    }
  }
}

// Packs one cell of `inks` bytes into the output array.
inline void Pack(DWORD* cell, const BYTE* values, LONG inks) {
  DWORD v[kMaxInkBytes];
  for (LONG t = 0; t < inks; ++t) v[t] = values[t];
  HVNRearrangeLut(cell, v, inks);
}

// Replaces the diagonal of an RGB table by the gray rows, resampled onto the
// target positions in the linear domain.
bool OverlayGray(DWORD* outCells, const HVNLut16GrayData* gray, const LONG* pos, LONG target,
                 const DWORD* decode, const DWORD* encode, BYTE* grayOut) {
  const LONG n = gray->inkNum;
  const LONG words = HVNGetLutUnitSizeU32(n);
  if (words <= 0 || n > kMaxInkBytes || gray->values == nullptr || gray->gridNum < 1) return false;
  const bool clearWhite = gray->clearInkPos >= 0 && gray->clearInkPos < n && gray->whitePoint != 0;
  for (LONG k = 0; k < target; ++k) {
    const LONG level = pos[k];
    LONG j = 0;
    while (j < gray->gridNum - 1 && gray->gridPos[j] < level) ++j;
    DWORD v[kMaxInkBytes];
    const LONG* row = gray->values + static_cast<std::size_t>(j) * n;
    const bool exact = gray->gridPos[j] == level || j == 0;
    if (exact) {
      for (LONG t = 0; t < n; ++t) v[t] = static_cast<DWORD>(row[t]);
    } else {
      const LONG* prev = row - n;
      const DWORD a = static_cast<DWORD>(gray->gridPos[j] - level);
      const DWORD c = static_cast<DWORD>(level - gray->gridPos[j - 1]);
      const DWORD d = a + c;
      for (LONG t = 0; t < n; ++t) {
        const DWORD sum = a * decode[prev[t] & 255] + c * decode[row[t] & 255];
        v[t] = HVNEncodeDoubleGamma(encode, (sum * 128u / d) >> 7);
      }
    }
    const bool last = clearWhite && k == target - 1;
    if (last && !exact) v[gray->clearInkPos] = 0;
    BYTE* g = grayOut + static_cast<std::size_t>(k) * words * 4;
    for (LONG t = 0; t < n; ++t) g[t] = static_cast<BYTE>(v[t]);
    if (last) v[gray->clearInkPos] = 0;
    const std::size_t diag = (static_cast<std::size_t>(k) * target + k) * target + k;
    HVNRearrangeLut(outCells + diag * words, v, n);
  }
  return true;
}

}  // namespace

LONG HVNGetSrcLutGridPosIndex(LONG* out, LONG gridNum, const LONG* gridPos) {
  if (out == nullptr || gridPos == nullptr) return 1;
  if (gridNum < 2) {
    out[0] = 0;
    return 0;
  }
  for (LONG i = 0; i + 1 < gridNum; ++i) {
    const LONG lo = gridPos[i];
    const LONG hi = gridPos[i + 1];
    const LONG d = hi - lo;
    if (d <= 0 || lo < 0 || hi > 255) continue;
    for (LONG l = lo; l < hi; ++l) out[l] = ((l - lo) * 128 + d / 2) / d + 128 * i;
  }
  const LONG last = gridPos[gridNum - 1];
  if (last >= 0 && last <= 255) out[last] = (gridNum - 1) * 128;
  return 0;
}

void GetInterpolateVolAndGridOff(HVNTetraCorners* out, DWORD fx, DWORD fy, DWORD fz, DWORD sx,
                                 DWORD sy, DWORD sz) {
  // Axes by fraction, largest first; on ties x before y before z.
  DWORD f1, f2, f3, s1, s2;
  if (fx >= fy) {
    if (fy >= fz) {
      f1 = fx, f2 = fy, f3 = fz, s1 = sx, s2 = sy;
    } else if (fx >= fz) {
      f1 = fx, f2 = fz, f3 = fy, s1 = sx, s2 = sz;
    } else {
      f1 = fz, f2 = fx, f3 = fy, s1 = sz, s2 = sx;
    }
  } else if (fx >= fz) {
    f1 = fy, f2 = fx, f3 = fz, s1 = sy, s2 = sx;
  } else if (fy >= fz) {
    f1 = fy, f2 = fz, f3 = fx, s1 = sy, s2 = sz;
  } else {
    f1 = fz, f2 = fy, f3 = fx, s1 = sz, s2 = sy;
  }
  out->weight[0] = 128u - f1;
  out->weight[1] = f1 - f2;
  out->weight[2] = f2 - f3;
  out->weight[3] = f3;
  out->offset[0] = 0;
  out->offset[1] = s1;
  out->offset[2] = s1 + s2;
  out->offset[3] = sx + sy + sz;
}

namespace {

// Every cell of a 3D target grid of `target` points per axis (source axes
// `axes`) from the decoded amounts of a source grid of `srcGrid` points, for
// N inks; the clear ink (index `clear`, or -1) is zero at the last cell.
template <int N>
void RebuildCells3D(DWORD* out, const DWORD* amounts, LONG srcGrid, const Axis* axes, LONG target,
                    const DWORD* encode, LONG clear) {
  constexpr LONG kWords = (N + 3) / 4;
  DWORD v[N];  // packed straight from the words the interpolation writes
  DWORD* cell = out;
  for (LONG p = 0; p < target; ++p) {
    for (LONG q = 0; q < target; ++q) {
      for (LONG r = 0; r < target; ++r, cell += kWords) {
        Interpolate3DAt(v, axes[p], axes[q], axes[r], amounts, srcGrid, N, N, DecodedAmount{},
                        encode);
        if (clear >= 0 && p == target - 1 && q == p && r == p) v[clear] = 0;
        HVNRearrangeLut(cell, v, N);
      }
    }
  }
}

using RebuildCells3DFn = void (*)(DWORD*, const DWORD*, LONG, const Axis*, LONG, const DWORD*, LONG);
template <std::size_t... I>
constexpr std::array<RebuildCells3DFn, sizeof...(I)> RebuildCells3DTable(std::index_sequence<I...>) {
  return {&RebuildCells3D<static_cast<int>(I) + 1>...};
}
// Entry n - 1 rebuilds n inks.
constexpr auto kRebuildCells3D = RebuildCells3DTable(std::make_index_sequence<kMaxInkBytes>{});

}  // namespace

DWORD* HVNRebuildLut(const HVNLutGridData* grid, const HVNLut16GrayData* gray,
                     const DWORD* decode, const DWORD* encode, const LONG* srcIndex,
                     LONG targetGrid, HVNMemMgr* mgr, BYTE* grayOut) {
  if (grid == nullptr || decode == nullptr || encode == nullptr || srcIndex == nullptr ||
      grid->cells == nullptr) {
    return nullptr;
  }
  const LONG dim = grid->dimension;
  const LONG n = grid->inkNum;
  if ((dim != 3 && dim != 4) || n < 1 || n > kMaxInkBytes || grid->gridNum < 2) return nullptr;
  LONG pos[64];
  if (HVNGetRebuildGridPos(pos, targetGrid, dim) != 0) return nullptr;
  const LONG words = HVNGetLutUnitSizeU32(n);
  std::uint64_t cellCount = 1;
  for (LONG a = 0; a < dim; ++a) cellCount *= static_cast<std::uint64_t>(targetGrid);
  auto* out = static_cast<DWORD*>(
      HVNAllocMem(mgr, static_cast<std::uint32_t>(cellCount * words * sizeof(DWORD))));
  if (out == nullptr) return nullptr;

  const ByteTable tab{grid->cells, grid->gridNum, n, n};
  const LONG clear =
      grid->clearInkPos >= 0 && grid->clearInkPos < n && grid->whitePoint != 0 ? grid->clearInkPos : -1;
  BYTE v[kMaxInkBytes];
  DWORD* cell = out;
  if (dim == 3) {
    // The source cells decoded once, and each target position's source axis
    // looked up once: every target cell then reads its corners' amounts.
    const std::uint64_t srcEntries = static_cast<std::uint64_t>(grid->gridNum) * grid->gridNum *
                                     grid->gridNum * static_cast<std::uint64_t>(n);
    auto* amounts = srcEntries > UINT32_MAX / sizeof(DWORD)
                        ? nullptr
                        : static_cast<DWORD*>(HVNAllocMem(
                              mgr, static_cast<std::uint32_t>(srcEntries * sizeof(DWORD))));
    if (amounts == nullptr) {
      HVNFreeMem(mgr, out);
      return nullptr;
    }
    for (std::uint64_t e = 0; e < srcEntries; ++e) amounts[e] = decode[grid->cells[e]];
    Axis axes[64];
    for (LONG k = 0; k < targetGrid; ++k) axes[k] = AxisOf(srcIndex, pos[k], grid->gridNum);
    kRebuildCells3D[n - 1](out, amounts, grid->gridNum, axes, targetGrid, encode, clear);
    HVNFreeMem(mgr, amounts);
    if (gray != nullptr && grayOut != nullptr &&
        !OverlayGray(out, gray, pos, targetGrid, decode, encode, grayOut)) {
      return nullptr;
    }
    return out;
  }
  // Four channels: a duty factor scales the positions, and coordinates
  // beyond 255 boost the inks inside Interpolate4D.
  const LONG factor = grid->dutyFactor;
  if (factor != 1024) {
    for (LONG k = 0; k < targetGrid; ++k) pos[k] = (pos[k] * factor + 512) >> 10;
  }
  for (LONG a = 0; a < targetGrid; ++a) {
    for (LONG b = 0; b < targetGrid; ++b) {
      for (LONG d = 0; d < targetGrid; ++d) {
        const LONG c[3] = {pos[a], pos[b], pos[d]};
        const Tetra4 t4 = Prepare4D(c, tab, srcIndex);
        for (LONG e = 0; e < targetGrid; ++e, cell += words) {
          Interpolate4DAt(v, t4, pos[e], decode, encode, tab, srcIndex);
          if (clear >= 0 && a == 0 && b == 0 && d == 0 && e == 0) v[clear] = 0;
          Pack(cell, v, n);
        }
      }
    }
  }
  return out;
}

void HVN8ESCP2LutInterpolate3D(BYTE* out, LONG r, LONG g, LONG b, const DWORD* decode,
                               const DWORD* encode, const DWORD* cells, LONG grid, LONG inks,
                               const LONG* posIndex) {
  if (out == nullptr || decode == nullptr || encode == nullptr || cells == nullptr ||
      posIndex == nullptr || inks < 1 || inks > kMaxInkBytes || grid < 2 || (r | g | b) & ~255) {
    return;
  }
  const LONG bytes = HVNGetLutUnitSizeU32(inks) * 4;
  const ByteTable tab{reinterpret_cast<const BYTE*>(cells), grid, bytes, bytes};
  BYTE v[kMaxInkBytes];
  Interpolate3D(v, r, g, b, decode, encode, tab, posIndex);
  for (LONG i = 0; i < inks; ++i) out[i] = v[HVNSortIndexLutResToRebuildLut(i)];
}

void HVN8ESCP2LutInterpolate4D(BYTE* out, LONG c0, LONG c1, LONG c2, LONG c3,
                               const DWORD* decode, const DWORD* encode, const DWORD* cells,
                               LONG grid, LONG inks, const LONG* posIndex) {
  if (out == nullptr || decode == nullptr || encode == nullptr || cells == nullptr ||
      posIndex == nullptr || inks < 1 || inks > kMaxInkBytes || grid < 2 ||
      (c0 | c1 | c2 | c3) & ~255) {
    return;
  }
  const LONG bytes = HVNGetLutUnitSizeU32(inks) * 4;
  const ByteTable tab{reinterpret_cast<const BYTE*>(cells), grid, bytes, bytes};
  const LONG coord[3] = {c0, c1, c2};
  BYTE v[kMaxInkBytes];
  Interpolate4DAt(v, Prepare4D(coord, tab, posIndex), c3, decode, encode, tab, posIndex);
  for (LONG i = 0; i < inks; ++i) out[i] = v[HVNSortIndexLutResToRebuildLut(i)];
}
