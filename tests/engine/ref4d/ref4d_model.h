// Reference model of the 4D colour conversion kernels.
//
// A deliberately plain, per-pixel restatement of the kernel family: one walk
// per kind of block walk (Normal, ExpandH2NxV2, ReduceH), with the user-table,
// under-white clearing and pattern-dither steps as visible branches. It keeps
// its own simple types (unpacked LUT cells, channel levels, output planes) so
// that it shares no code, layout or packing with the engine; the differential
// test translates between the two.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ref3d/ref3d_model.h"

namespace ref4d {

constexpr int kGridPoints = 32;
constexpr int kCellCount = kGridPoints * kGridPoints * kGridPoints * kGridPoints;
constexpr int kMaxInks = 12;

// One cell: the ink values in LUT ink order (entries past N are ignored).
using Cell = std::array<uint8_t, kMaxInks>;

// Index of the cell of grid indices (g0, g1, g2, g3); channel 0 varies slowest.
constexpr int CellIndex(int g0, int g1, int g2, int g3) {
  return (g0 << 15) | (g1 << 10) | (g2 << 5) | g3;
}

// One LUT class, unpacked.
struct LutClass {
  std::vector<Cell> cells;              // kCellCount cells, see CellIndex
  std::array<int32_t, 256> gridPos{};   // 8.8 grid position per level (class 0's is used)
  std::array<uint32_t, 256> decode{};   // ink value -> linear amount
  std::array<uint32_t, 257> encode{};   // 32 x ink value at amounts 0, 256, ..., 65536
  std::array<uint32_t, kMaxInks> pdUpper{};  // pattern-dither upper value per LUT position
};

// 256 cells indexed by the channel-3 level.
using UserTable = std::array<Cell, 256>;

enum class Kind {
  Normal,
  ExpandH2NxV2,
  ReduceH,
  UserNormal,
  UnderWhiteNormal,
  UnderWhiteExpandH2NxV2,
  UserUnderWhiteNormal,
  PdNormal,
  PdExpandH2NxV2,
  PdReduceH,
  UserPdNormal,
  UnderWhitePdNormal,
  UnderWhitePdExpandH2NxV2,
  UserUnderWhitePdNormal,
};
constexpr int kKindCount = 14;

// The walk a kind runs and the steps it adds to it.
bool IsExpandKind(Kind k);
bool IsReduceKind(Kind k);
bool IsUserKind(Kind k);
bool IsUnderWhiteKind(Kind k);
bool IsPdKind(Kind k);
const char* KindName(Kind k);

// Four channel levels (the high byte of a 16-bit sample).
struct Px4 {
  uint8_t c[4] = {0, 0, 0, 0};
};

// Input of one call: the pixels of line 0 and line 1 (index = input pixel
// number from pixel 0 of the line) and their intent bytes. An empty intent
// vector stands for "every pixel reads intent byte 0".
struct Input {
  std::vector<Px4> line[2];
  std::vector<uint8_t> intent[2];
};

// Output planes as the intermediate data object presents them (ink k of line
// l, line 1 being line 0's buffer under vertical expansion, intent planes when
// present, the written range): the 3D model's type serves both families.
using Output = ref3d::Output;
static_assert(ref3d::kMaxInks == kMaxInks);

struct Call {
  Kind kind = Kind::Normal;
  int inks = 4;
  uint32_t seed = 0;
  int mode = 1;
  int start = 0;
  int end = 0;
  int reductionMethod = 0;   // ReduceH kinds: the object's reduction method
  int clearPos = -1;         // under-white kinds: the object's clear ink position
  const UserTable* user = nullptr;
};

// How far the call moved its pointers, in pixels from pixel 0 (channel and
// intent pointers of line 0 and line 1), as for the 3D model.
using Advance = ref3d::Advance;

// Runs one kernel call. `lut[0]` is LUT class 0, `lut[1]` class 1.
Advance Convert(const LutClass* const lut[2], const Call& call, const Input& in, Output& out);

}  // namespace ref4d
