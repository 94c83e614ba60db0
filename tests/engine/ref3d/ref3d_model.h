// Reference model of the 3D colour conversion kernels.
//
// A deliberately plain, per-pixel restatement of the kernel family: one walk
// per kind (Normal, ExpandH2NxV2, ReduceH), with the user-table, W-print and
// pattern-dither steps as visible branches. It keeps its own simple types
// (unpacked LUT cells, channel levels, output planes) so that it shares no
// code, layout or packing with the engine; the differential test translates
// between the two.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ref3d {

constexpr int kGridPoints = 64;
constexpr int kCellCount = kGridPoints * kGridPoints * kGridPoints;
constexpr int kMaxInks = 12;

// One cell: the ink values in LUT colour order (entries past N are ignored).
using Cell = std::array<uint8_t, kMaxInks>;

// One LUT class, unpacked.
struct LutClass {
  std::vector<Cell> cells;              // kCellCount cells, index (r << 12) | (g << 6) | b
  std::array<int32_t, 256> gridPos{};   // 8.8 grid position per channel level (class 0's is used)
  std::array<uint32_t, 256> decode{};   // ink value -> linear amount
  std::array<uint32_t, 257> encode{};   // 32 x ink value at amounts 0, 256, ..., 65536
  std::array<uint32_t, kMaxInks> pdUpper{};  // pattern-dither upper value per LUT position
};

// 256 cells indexed by the blue level.
using UserTable = std::array<Cell, 256>;

// The fields of the W-print parameter block that the kernels read.
struct WPrint {
  int32_t outputMode = 2;       // 0 W only, 1 all but W, 2 all
  uint32_t flags = 0;           // bit 0 W computation, bit 1 reduction
  int32_t wPos = 0;             // LUT position of the W ink
  std::array<uint32_t, kMaxInks> coef{};
  std::array<uint32_t, kMaxInks> limit{};
  uint32_t base = 0;            // A
  uint32_t floor = 0;           // B
  uint32_t upperClamp = 0;
  uint32_t lowerClamp = 0;
  uint32_t gain = 0;            // C
  int32_t threshold = 0;        // T
  std::array<uint32_t, 256> curveInk{};  // reduction factors for every ink but W
  std::array<uint32_t, 256> curveW{};    // reduction factors for the W ink
};

enum class Kind {
  Normal,
  ExpandH2NxV2,
  ReduceH,
  UserNormal,
  WpNormal,
  WpExpandH2NxV2,
  PdNormal,
  PdExpandH2NxV2,
  PdReduceH,
  UserPdNormal,
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;  // channel levels (the high byte of a 16-bit sample)
};

// Input of one call: the pixels of line 0 and line 1 (index = input pixel
// number from pixel 0 of the line) and their intent bytes. An empty intent
// vector stands for "no intent planes": every pixel reads intent 0.
struct Input {
  std::vector<Rgb> line[2];
  std::vector<uint8_t> intent[2];
};

// Output planes as the intermediate data object presents them: ink k of line l,
// `width` bytes each; with `vexp` line 1 is line 0's buffer; intent planes only
// when `hasIntent`.
struct Output {
  int inks = 0;
  int width = 0;
  bool vexp = false;
  bool hasIntent = false;
  std::vector<uint8_t> ink[kMaxInks][2];
  std::vector<uint8_t> intent[2];
  bool areaSet = false;
  int areaStart = 0;
  int areaEnd = 0;

  void Init(int n, int w, bool verticalExpansion, bool withIntent, uint8_t fill);
  uint8_t& Ink(int k, int line, int i);
  uint8_t& Intent(int line, int i);
};

struct Call {
  Kind kind = Kind::Normal;
  int inks = 4;
  uint32_t seed = 0;
  int mode = 1;
  int start = 0;
  int end = 0;
  int reductionMethod = 0;       // ReduceH: the object's reduction method
  const UserTable* user = nullptr;
  const WPrint* wprint = nullptr;
};

// How far the call moved its pointers, in pixels from pixel 0.
struct Advance {
  int channel[2] = {0, 0};  // line 0 and line 1 channel pointers
  int intent[2] = {0, 0};   // line 0 and line 1 intent pointers (multiply by the intent step)
};

// Runs one kernel call. `lut[0]` is LUT class 0, `lut[1]` class 1.
Advance Convert(const LutClass* const lut[2], const Call& call, const Input& in, Output& out);

// Linear-domain helpers.
uint32_t EncodeDoubleGamma(const std::array<uint32_t, 257>& enc, uint32_t amount);
uint32_t MeanInkDecodeEncode(uint32_t x, uint32_t y, const std::array<uint32_t, 256>& decX,
                             const std::array<uint32_t, 256>& decY,
                             const std::array<uint32_t, 257>& enc);

// The engine's position hash, from which the controller seeds a line pair.
uint32_t PositionHash(uint32_t a);

}  // namespace ref3d
