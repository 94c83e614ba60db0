// Differential test of the 4D colour conversion kernels against the reference
// model: structured inputs (flat areas, ramps, steps at the detail and
// running-mean limits, class and user intent patterns, blank pixels, repeated
// colours for pattern-dither runs) over every variant and ink count of the
// kernel family, every mode, 8- and 16-bit samples, planar and interleaved
// layouts, odd and even ranges. Every byte of every plane is compared, with
// the written area and how far the kernel moved its pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/HVN8ColorConvert3D.h"
#include "engine/HVN8ColorCvtCore.h"
#include "engine/ref3d/ref3d_model.h"
#include "engine/ref4d/ref4d_model.h"
#include "engine/refcvt_harness.h"

// The kernels under test, by their exported names; the signature is the
// kernel call of the conversion controller.
#define REF4D_DECLARE(N, V)                                                                  \
  extern "C" void HVNColorConvert4D##N##C##V(                                                \
      HVNESCP2LutColorData* const* lutPair, const void* kindData, HVNIntermediateData* interm, \
      DWORD seed, INT pixelStep, INT sampleType, INT mode, const BYTE*** inputLines,         \
      const BYTE** intentLines, INT intentStep, INT startX, INT endX);
#define REF4D_DECLARE_N(N)                      \
  REF4D_DECLARE(N, Normal)                      \
  REF4D_DECLARE(N, ExpandH2NxV2)                \
  REF4D_DECLARE(N, ReduceH)                     \
  REF4D_DECLARE(N, UserNormal)                  \
  REF4D_DECLARE(N, UnderWhiteNormal)            \
  REF4D_DECLARE(N, UnderWhiteExpandH2NxV2)      \
  REF4D_DECLARE(N, UserUnderWhiteNormal)        \
  REF4D_DECLARE(N, PdNormal)                    \
  REF4D_DECLARE(N, PdExpandH2NxV2)              \
  REF4D_DECLARE(N, PdReduceH)                   \
  REF4D_DECLARE(N, UserPdNormal)                \
  REF4D_DECLARE(N, UnderWhitePdNormal)          \
  REF4D_DECLARE(N, UnderWhitePdExpandH2NxV2)    \
  REF4D_DECLARE(N, UserUnderWhitePdNormal)
REF4D_DECLARE_N(4)
REF4D_DECLARE_N(5)
REF4D_DECLARE_N(6)
REF4D_DECLARE_N(7)
REF4D_DECLARE_N(8)
REF4D_DECLARE_N(9)
REF4D_DECLARE_N(10)
REF4D_DECLARE_N(12)
#undef REF4D_DECLARE_N
#undef REF4D_DECLARE

extern const ColorCvtFuncTableRow Color4DFuncTable[];
extern const ColorCvtFuncTableRow Color4DPatternDFuncTable[];
extern const ColorCvtFuncTableRow Color4DUnderWhiteFuncTable[];
extern const ColorCvtFuncTableRow Color4DUnderWhitePatternDFuncTable[];
extern const ColorCvtFuncTableRow Color4DUserSpecFuncTable[];
extern const ColorCvtFuncTableRow Color4DUserSpecPatternDFuncTable[];
extern const ColorCvtFuncTableRow Color4DUserSpecUnderWhiteFuncTable[];
extern const ColorCvtFuncTableRow Color4DUserSpecUnderWhitePatternDFuncTable[];
INT HVNGetColorCvt4DLutGridNumCore();

namespace {

using ref4d::Kind;
using ref4d::Px4;
using refcvt::Clamp8;
using refcvt::Gen;
using refcvt::Result;

// ---------------------------------------------------------------------------
// Lookup tables
// ---------------------------------------------------------------------------

// The 32 input levels at which the engine places its 4D grid points.
constexpr int kGridLevels32[32] = {0,   4,   9,   15,  21,  28,  36,  44,  53,  61,  70,
                                   78,  87,  95,  104, 112, 121, 129, 138, 146, 155, 164,
                                   173, 182, 191, 200, 209, 218, 227, 236, 245, 255};

// Grid position of each level (8.8): n << 8 at the n-th grid level, linear
// in between.
std::array<int32_t, 256> GridPositions32() {
  std::array<int32_t, 256> out{};
  for (int n = 0; n + 1 < 32; ++n) {
    const int a = kGridLevels32[n];
    const int b = kGridLevels32[n + 1];
    for (int v = a; v < b; ++v) out[v] = 256 * n + (256 * (v - a)) / (b - a);
  }
  out[255] = 31 * 256;
  return out;
}

// Cells with structure: a smooth part over the grid plus noise, inks 0 and 2
// kept small in half of the space (so that pattern-dither bounds bite), zeros
// sprinkled in, and the black corner near 0 with a clear ink worth clearing.
void FillCells(ref4d::LutClass& lut, uint64_t seed) {
  Gen g(seed);
  lut.cells.assign(ref4d::kCellCount, ref4d::Cell{});
  int w[4][ref4d::kMaxInks];
  for (auto& row : w) {
    for (int& x : row) x = g.In(-4, 4);
  }
  for (int i = 0; i < ref4d::kCellCount; ++i) {
    const int gc[4] = {i >> 15, (i >> 10) & 31, (i >> 5) & 31, i & 31};
    ref4d::Cell& c = lut.cells[static_cast<size_t>(i)];
    for (int k = 0; k < ref4d::kMaxInks; ++k) {
      int v = 128 + g.In(-6, 6);
      for (int ch = 0; ch < 4; ++ch) v += w[ch][k] * (gc[ch] - 16);
      if ((k == 0 || k == 2) && ((gc[0] + gc[1] + gc[2] + gc[3]) & 16)) v &= 0x3F;
      if (g.Chance(3)) v = 0;
      c[k] = Clamp8(v);
    }
  }
}

struct LutSet {
  ref4d::LutClass cls[2];
};

std::unique_ptr<LutSet> MakeLutSet(uint64_t seed, bool linearGp) {
  auto set = std::make_unique<LutSet>();
  const std::array<int32_t, 256> gp = GridPositions32();
  for (int c = 0; c < 2; ++c) {
    ref4d::LutClass& lut = set->cls[c];
    FillCells(lut, seed * 2 + c);
    for (int v = 0; v < 256; ++v) lut.gridPos[v] = linearGp ? (v * 7936) / 255 : gp[v];
    refcvt::DoubleGammaPair(c == 1, lut.decode, lut.encode);
  }
  // Class 1's grid positions are never read: make them differ so a kernel
  // that used them would show it.
  for (int v = 0; v < 256; ++v) set->cls[1].gridPos[v] = (255 - v) * 31;
  return set;
}

// ---------------------------------------------------------------------------
// Structured input lines
// ---------------------------------------------------------------------------
Px4 Shift(Px4 c, int ch, int d) {
  c.c[ch] = Clamp8(c.c[ch] + d);
  return c;
}

Px4 RandomColour(Gen& g) {
  Px4 p;
  for (uint8_t& v : p.c) v = static_cast<uint8_t>(g.In(0, 255));
  return p;
}

Px4 Grey(int v, int k) {
  Px4 p;
  p.c[0] = p.c[1] = p.c[2] = static_cast<uint8_t>(v);
  p.c[3] = static_cast<uint8_t>(k);
  return p;
}

std::vector<Px4> MakeLine(Gen& g, int width) {
  std::vector<Px4> line;
  Px4 last = RandomColour(g);
  while (static_cast<int>(line.size()) < width) {
    switch (g.In(0, 8)) {
      case 0: {  // uniform run, often of the last colour
        const Px4 c = g.Chance(50) ? last : RandomColour(g);
        for (int i = g.In(2, 12); i > 0; --i) line.push_back(c);
        last = c;
        break;
      }
      case 1: {  // jitter inside, at and just past the running-mean limits
        const Px4 base = last;
        for (int i = g.In(2, 10); i > 0; --i) {
          Px4 c = base;
          c = Shift(c, 0, g.Pick({0, 3, -5, 8, -8, 9, -9}));
          c = Shift(c, 1, g.Pick({0, 2, -7, 8, -8, 9, -9}));
          c = Shift(c, 2, g.Pick({0, 11, -13, 20, -20, 21, -21}));
          c = Shift(c, 3, g.Pick({0, 1, -4, 8, -8, 9, -9}));
          line.push_back(c);
          last = c;
        }
        break;
      }
      case 2: {  // a step at the detail or running-mean limit
        const Px4 c = last;
        const int d = g.Pick({25, -25, 26, -26, 8, 9, 20, 21, -8, -9, -20, -21, 1, 2});
        const Px4 c2 = Shift(c, g.In(0, 3), d);
        for (int i = g.In(1, 5); i > 0; --i) line.push_back(c);
        for (int i = g.In(1, 5); i > 0; --i) line.push_back(c2);
        last = c2;
        break;
      }
      case 3: {  // ramp
        int d[4];
        for (int& x : d) x = g.In(-3, 3);
        Px4 c = last;
        for (int i = g.In(3, 16); i > 0; --i) {
          line.push_back(c);
          for (int ch = 0; ch < 4; ++ch) c = Shift(c, ch, d[ch]);
        }
        last = c;
        break;
      }
      case 4: {  // noise
        for (int i = g.In(1, 6); i > 0; --i) line.push_back(RandomColour(g));
        last = line.back();
        break;
      }
      case 5: {  // grey with a black level
        const Px4 c = Grey(g.In(0, 255), g.Pick({0, 0, 255, g.In(0, 255)}));
        for (int i = g.In(2, 10); i > 0; --i) line.push_back(c);
        last = c;
        break;
      }
      case 6: {  // blank pixels and pixels next to blank (under-white)
        for (int i = g.In(2, 10); i > 0; --i) {
          Px4 c;
          if (g.Chance(30)) c.c[g.In(0, 3)] = static_cast<uint8_t>(g.Pick({1, 2, 3}));
          line.push_back(c);
        }
        last = line.back();
        break;
      }
      case 7: {  // extremes
        Px4 c;
        for (uint8_t& v : c.c) v = g.Chance(50) ? 0 : 255;
        for (int i = g.In(2, 8); i > 0; --i) line.push_back(c);
        last = c;
        break;
      }
      default: {  // alternating pair (every block a two-pixel detail candidate)
        const Px4 a = last;
        const Px4 b = Shift(a, g.In(0, 3), g.Pick({25, 26, -25, -26, 1}));
        for (int i = g.In(2, 8); i > 0; --i) line.push_back((i & 1) ? a : b);
        last = line.back();
        break;
      }
    }
  }
  line.resize(static_cast<size_t>(width));
  return line;
}

std::vector<Px4> MakeSecondLine(Gen& g, const std::vector<Px4>& first) {
  const int width = static_cast<int>(first.size());
  switch (g.In(0, 3)) {
    case 0:
      return first;
    case 1: {  // the whole line shifted in one channel, at or past the detail limit
      const int ch = g.In(0, 3);
      const int d = g.Pick({25, -25, 26, -26, 10, 1});
      std::vector<Px4> out;
      for (const Px4& c : first) out.push_back(Shift(c, ch, d));
      return out;
    }
    case 2:
      return MakeLine(g, width);
    default: {  // a few pixels changed
      std::vector<Px4> out = first;
      for (Px4& c : out) {
        if (g.Chance(15)) c = Shift(c, g.In(0, 3), g.Pick({25, 26, -25, -26, 60, 1}));
      }
      return out;
    }
  }
}

// Intent bytes in runs: class patterns (0, 1, 2, 3, 5, 9; 1, 5 and 9 are
// class 1), the user bit where the kind reads it, the protecting bit 0x10,
// or random bytes.
std::vector<uint8_t> MakeIntents(Gen& g, int width, bool userBits) {
  std::vector<uint8_t> out;
  const int style = g.In(0, 3);
  while (static_cast<int>(out.size()) < width) {
    uint8_t v;
    if (style == 0) {
      v = 0;
    } else if (style == 3) {
      v = static_cast<uint8_t>(g.Next());
    } else {
      v = static_cast<uint8_t>(g.Pick({0, 1, 1, 2, 3, 8, 9}));
      if (userBits && g.Chance(style == 2 ? 40 : 10)) v |= 0x04;
      if (g.Chance(15)) v |= 0x10;
      if (g.Chance(10)) v |= 0xE0;
    }
    for (int i = g.In(1, 9); i > 0; --i) out.push_back(v);
  }
  out.resize(static_cast<size_t>(width));
  return out;
}

// ---------------------------------------------------------------------------
// One case
// ---------------------------------------------------------------------------
struct Case {
  Kind kind = Kind::Normal;
  int inks = 4;
  int mode = 1;
  int sampleType = 1;
  int layout = 0;      // 0 planar, 1 interleaved 4 samples, 2 interleaved 5 samples
  bool sameLine = false;
  int intentStep = 0;  // 0 none, else bytes between intent bytes
  bool objIntent = false;
  bool objVexp = false;
  int start = 0;
  int end = 0;
  uint32_t seed = 0;
  int reductionMethod = 0;
  int clearPos = -1;
  ref4d::Input in;
  std::vector<uint8_t> lowBytes;  // low bytes of 16-bit samples
  const LutSet* luts = nullptr;
  const ref4d::UserTable* user = nullptr;

  std::string Describe() const {
    std::ostringstream o;
    o << ref4d::KindName(kind) << " N " << inks << " mode 0x" << std::hex << mode << std::dec
      << " sample " << sampleType << " layout " << layout << " sameLine " << sameLine
      << " intentStep " << intentStep << " objIntent " << objIntent << " vexp " << objVexp
      << " range [" << start << "," << end << ") seed 0x" << std::hex << seed << std::dec
      << " method " << reductionMethod << " clearPos " << clearPos << " upper0 "
      << luts->cls[0].pdUpper[0] << "/" << luts->cls[0].pdUpper[2] << " upper1 "
      << luts->cls[1].pdUpper[0] << "/" << luts->cls[1].pdUpper[2];
    return o.str();
  }
};

constexpr int kInkCounts[] = {4, 5, 6, 7, 8, 9, 10, 12};

// Modes with the line arrangement the converter would use them with.
struct ModeUse {
  int mode;
  bool sameLine;
};

std::vector<ModeUse> ModeUses(Kind k) {
  if (ref4d::IsExpandKind(k)) return {{2, true}, {4, true}, {8, true}};
  if (ref4d::IsReduceKind(k)) return {{0x20001, false}, {0x20001, true}};
  std::vector<ModeUse> uses = {{1, false}, {2, false}, {4, false}, {8, false}, {1, true}};
  if (ref4d::IsUserKind(k)) {
    uses.push_back({2, true});
    uses.push_back({4, true});
    uses.push_back({8, true});
  }
  return uses;
}

Case BuildCase(Gen& g, Kind kind, int n, ModeUse use, int sampleType, const LutSet* luts) {
  Case c;
  c.kind = kind;
  c.inks = n;
  c.mode = use.mode;
  c.sameLine = use.sameLine;
  c.sampleType = sampleType;
  c.layout = g.In(0, 2);
  c.luts = luts;

  refcvt::RandomRange(g, ref4d::IsReduceKind(kind), c.start, c.end);
  const int inputWidth = std::max(c.end, 1);

  c.in.line[0] = MakeLine(g, inputWidth);
  c.in.line[1] = c.sameLine ? c.in.line[0] : MakeSecondLine(g, c.in.line[0]);

  // User-table kinds run only with intent input.
  c.intentStep = ref4d::IsUserKind(kind) ? g.Pick({1, 1, 2, 3}) : g.Pick({0, 1, 1, 2, 3});
  if (c.intentStep != 0) {
    const bool userBits = ref4d::IsUserKind(kind) || g.Chance(30);
    c.in.intent[0] = MakeIntents(g, inputWidth, userBits);
    c.in.intent[1] = c.sameLine ? c.in.intent[0]
                     : g.Chance(30) ? c.in.intent[0]
                                    : MakeIntents(g, inputWidth, userBits);
  }
  c.objIntent = g.Chance(70);
  // The converter marks the object vertically expanded when both lines are one.
  c.objVexp = c.sameLine && !(ref4d::IsExpandKind(kind) && g.Chance(15));

  c.lowBytes.resize(static_cast<size_t>(inputWidth) * 2 * 4);
  for (uint8_t& b : c.lowBytes) b = static_cast<uint8_t>(g.Next());

  c.seed = g.Chance(50) ? static_cast<uint32_t>(g.Next()) : 0u;
  if (c.seed == 0 && g.Chance(80)) {
    c.seed = ref3d::PositionHash(static_cast<uint32_t>(g.In(0, 5000)));
  }
  c.reductionMethod = ref4d::IsReduceKind(kind) ? g.In(0, 1) : 0;
  if (ref4d::IsUnderWhiteKind(kind)) {
    c.clearPos = g.Chance(15) ? -1 : g.Pick({0, 2, g.In(0, n - 1), n - 1});
  } else {
    c.clearPos = g.Chance(50) ? -1 : g.In(0, n - 1);  // read only by under-white kinds
  }
  return c;
}

int ObjectWidth(const Case& c) {
  const int out = ref4d::IsReduceKind(c.kind) ? c.end / 2 : c.mode * c.end;
  return std::max(out, 1);
}

int SampleBytes(const Case& c) { return c.sampleType == 2 ? 2 : 1; }
int PixelStep(const Case& c) { return c.layout == 0 ? 1 : (c.layout == 1 ? 4 : 5); }

Result RunModel(const Case& c) {
  const ref4d::LutClass* lut[2] = {&c.luts->cls[0], &c.luts->cls[1]};
  ref4d::Call call;
  call.kind = c.kind;
  call.inks = c.inks;
  call.seed = c.seed;
  call.mode = c.mode;
  call.start = c.start;
  call.end = c.end;
  call.reductionMethod = c.reductionMethod;
  call.clearPos = c.clearPos;
  call.user = c.user;

  const int lineWidth = (ObjectWidth(c) + 8) & ~7;
  ref4d::Output out;
  out.Init(c.inks, lineWidth, c.objVexp, c.objIntent, refcvt::kFill);
  const ref4d::Advance adv = ref4d::Convert(lut, call, c.in, out);

  Result r;
  refcvt::FromModel(out, r);
  const long pixelBytes = static_cast<long>(PixelStep(c)) * SampleBytes(c);
  refcvt::ModelMoves(r, 4, adv.channel, adv.intent, pixelBytes, c.intentStep);
  return r;
}

// ---------------------------------------------------------------------------
// The engine side
// ---------------------------------------------------------------------------
#define REF4D_MEMBER(N, KIND) \
  if (n == N && kind == Kind::KIND) return &HVNColorConvert4D##N##C##KIND;
#define REF4D_MEMBERS(N)                     \
  REF4D_MEMBER(N, Normal)                    \
  REF4D_MEMBER(N, ExpandH2NxV2)              \
  REF4D_MEMBER(N, ReduceH)                   \
  REF4D_MEMBER(N, UserNormal)                \
  REF4D_MEMBER(N, UnderWhiteNormal)          \
  REF4D_MEMBER(N, UnderWhiteExpandH2NxV2)    \
  REF4D_MEMBER(N, UserUnderWhiteNormal)      \
  REF4D_MEMBER(N, PdNormal)                  \
  REF4D_MEMBER(N, PdExpandH2NxV2)            \
  REF4D_MEMBER(N, PdReduceH)                 \
  REF4D_MEMBER(N, UserPdNormal)              \
  REF4D_MEMBER(N, UnderWhitePdNormal)        \
  REF4D_MEMBER(N, UnderWhitePdExpandH2NxV2)  \
  REF4D_MEMBER(N, UserUnderWhitePdNormal)

ColorCvtKernel FindKernel(Kind kind, int n) {
  REF4D_MEMBERS(4)
  REF4D_MEMBERS(5)
  REF4D_MEMBERS(6)
  REF4D_MEMBERS(7)
  REF4D_MEMBERS(8)
  REF4D_MEMBERS(9)
  REF4D_MEMBERS(10)
  REF4D_MEMBERS(12)
  return nullptr;
}

#undef REF4D_MEMBERS
#undef REF4D_MEMBER

struct Engine : refcvt::EngineHost {
  refcvt::EngineLut lut[4];  // {class 0, class 1} of LUT set 0, then of LUT set 1
  int active = 0;            // first of the pair in use
  std::vector<DWORD> user;
};

Result RunEngine(const Case& c, Engine& eng) {
  const int n = c.inks;
  const int inputWidth = static_cast<int>(c.in.line[0].size());

  refcvt::InputLines input;
  input.SetUp(4, inputWidth, c.sameLine, PixelStep(c), SampleBytes(c), c.lowBytes,
              [&](int line, int ch, int p) {
                return c.in.line[line][static_cast<size_t>(p)].c[ch];
              });

  refcvt::IntentLines intents;
  intents.SetUp(c.in.intent, c.intentStep, inputWidth, c.sameLine);
  HVNIntermediateData* interm = refcvt::MakeObject(eng.mgr, n, ObjectWidth(c), c.objIntent,
                                                   c.clearPos, c.objVexp, c.reductionMethod);
  if (interm == nullptr) return Result{};

  // Pattern-dither upper values; the user table of the kind.
  for (int cls = 0; cls < 2; ++cls) {
    for (int p = 0; p < 12; ++p) {
      eng.lut[eng.active + cls].rec.pdUpper[p] = c.luts->cls[cls].pdUpper[p];
    }
  }
  const void* kindData = nullptr;
  if (ref4d::IsUserKind(c.kind)) {
    refcvt::PackUserTable(*c.user, n, eng.user);
    kindData = eng.user.data();
  }

  HVNESCP2LutColorData* pair[2] = {&eng.lut[eng.active].rec, &eng.lut[eng.active + 1].rec};
  const BYTE** chanCell = input.chan;
  const ColorCvtKernel kernel = FindKernel(c.kind, n);
  kernel(pair, kindData, interm, c.seed, PixelStep(c), c.sampleType, c.mode, &chanCell, intents.ptr,
         c.intentStep, c.start, c.end);

  Result r;
  refcvt::ReadBackAndFree(eng.mgr, interm, n, r);
  input.Moved(r);
  intents.Moved(r);
  return r;
}

// ---------------------------------------------------------------------------
// The comparison
// ---------------------------------------------------------------------------
LutSet& SharedLuts(int which) {
  static std::unique_ptr<LutSet> sets[2];
  if (!sets[which]) sets[which] = MakeLutSet(2000 + which, which == 1);
  return *sets[which];
}

const ref4d::UserTable& SharedUserTable() {
  static const std::unique_ptr<ref4d::UserTable> table = [] {
    auto t = std::make_unique<ref4d::UserTable>();
    Gen g(78);
    for (ref4d::Cell& c : *t) {
      for (uint8_t& v : c) v = static_cast<uint8_t>(g.Chance(10) ? 0 : g.In(0, 255));
    }
    return t;
  }();
  return *table;
}

// Upper values of inks 0 and 2 per class, unsigned 32-bit; the other
// positions hold values that must never be read.
void RandomUpperValues(Gen& g, Kind kind, LutSet& set) {
  const bool none = !ref4d::IsPdKind(kind) || g.Chance(15);
  for (int cls = 0; cls < 2; ++cls) {
    for (int p = 0; p < 12; ++p) set.cls[cls].pdUpper[p] = 77u + p;
    for (int p : {0, 2}) {
      set.cls[cls].pdUpper[p] =
          none ? 0u
               : g.Pick<uint32_t>({0u, 1u, 20u, 40u, 63u, 64u, 130u, 255u, 256u, 0x80000000u,
                                   0xFFFFFFFFu});
    }
  }
}

constexpr Kind kAllKinds[] = {
    Kind::Normal,           Kind::ExpandH2NxV2,     Kind::ReduceH,
    Kind::UserNormal,       Kind::UnderWhiteNormal, Kind::UnderWhiteExpandH2NxV2,
    Kind::UserUnderWhiteNormal, Kind::PdNormal,     Kind::PdExpandH2NxV2,
    Kind::PdReduceH,        Kind::UserPdNormal,     Kind::UnderWhitePdNormal,
    Kind::UnderWhitePdExpandH2NxV2, Kind::UserUnderWhitePdNormal};

// One test per ink count, so that the cell arrays are packed once per ink
// count and LUT set; every variant runs on them.
class Ref4dDiff : public ::testing::TestWithParam<int> {};

std::string ParamName(const ::testing::TestParamInfo<int>& info) {
  std::ostringstream o;
  o << 'N' << info.param;
  return o.str();
}

TEST_P(Ref4dDiff, EveryVariantMatchesTheModel) {
  const int n = GetParam();
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  for (Kind kind : kAllKinds) {
    Gen g(static_cast<uint64_t>(kind) * 7919 + static_cast<uint64_t>(n) * 104729 + 11);
    int cases = 0;
    int failures = 0;
    for (int which = 0; which < 2; ++which) {
      LutSet& set = SharedLuts(which);
      if (kind == kAllKinds[0]) {
        refcvt::BuildEngineLut(set.cls[0], n, eng.lut[2 * which]);
        refcvt::BuildEngineLut(set.cls[1], n, eng.lut[2 * which + 1]);
      }
      eng.active = 2 * which;
      for (const ModeUse& use : ModeUses(kind)) {
        for (int sampleType : {1, 2}) {
          for (int rep = 0; rep < 8; ++rep) {
            Case c = BuildCase(g, kind, n, use, sampleType, &set);
            RandomUpperValues(g, kind, set);
            c.user = &SharedUserTable();
            const Result want = RunModel(c);
            const Result got = RunEngine(c, eng);
            ++cases;
            const std::string diff = refcvt::FirstDifference(want, got);
            if (!diff.empty()) {
              if (++failures <= 3) ADD_FAILURE() << c.Describe() << "\n  " << diff;
            }
          }
        }
      }
    }
    EXPECT_EQ(failures, 0) << ref4d::KindName(kind) << ": of " << cases << " cases";
  }
}

INSTANTIATE_TEST_SUITE_P(AllInkCounts, Ref4dDiff, ::testing::ValuesIn(kInkCounts), ParamName);

// A reduction mode without a denominator converts nothing and touches neither
// the writing area nor the pointers.
TEST(Ref4dDiffEdges, ReduceWithoutDenominator) {
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  Gen g(5);
  LutSet& set = SharedLuts(0);
  refcvt::BuildEngineLut(set.cls[0], 6, eng.lut[0]);
  refcvt::BuildEngineLut(set.cls[1], 6, eng.lut[1]);
  for (Kind kind : {Kind::ReduceH, Kind::PdReduceH}) {
    Case c = BuildCase(g, kind, 6, {0x20001, false}, 1, &set);
    c.mode = 0x00001;
    RandomUpperValues(g, kind, set);
    const Result want = RunModel(c);
    const Result got = RunEngine(c, eng);
    EXPECT_EQ(refcvt::FirstDifference(want, got), "") << c.Describe();
  }
}

// Long lines of few colours: pattern-dither runs, held values across many
// blocks and the offset falling to 0, with and without under-white clearing.
TEST(Ref4dDiffEdges, LongRunsOfRepeatedColours) {
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  Gen g(9);
  LutSet& set = SharedLuts(0);
  int failures = 0;
  for (int n : {4, 8, 12}) {
    refcvt::BuildEngineLut(set.cls[0], n, eng.lut[0]);
    refcvt::BuildEngineLut(set.cls[1], n, eng.lut[1]);
    for (Kind kind : {Kind::PdNormal, Kind::PdExpandH2NxV2, Kind::PdReduceH, Kind::UserPdNormal,
                      Kind::UnderWhitePdNormal, Kind::UnderWhitePdExpandH2NxV2,
                      Kind::UserUnderWhitePdNormal}) {
      for (const ModeUse& use : ModeUses(kind)) {
        for (int rep = 0; rep < 4; ++rep) {
          Case c = BuildCase(g, kind, n, use, 1, &set);
          const int width = 200;
          c.start = ref4d::IsReduceKind(kind) ? 2 * g.In(0, 2) : g.In(0, 3);
          c.end = width;
          // A palette of three close colours (the last one blank) in runs.
          const Px4 a = RandomColour(g);
          const Px4 pal[3] = {a, Shift(a, g.In(0, 3), g.Pick({1, 2, 9, 26})), Px4{}};
          for (int l = 0; l < 2; ++l) {
            c.in.line[l].clear();
            while (static_cast<int>(c.in.line[l].size()) < width) {
              const Px4 col = pal[g.In(0, 9) < 7 ? 0 : g.In(1, 2)];
              for (int i = g.In(2, 30); i > 0; --i) c.in.line[l].push_back(col);
            }
            c.in.line[l].resize(width);
            if (!c.in.intent[l].empty()) c.in.intent[l].assign(width, g.Pick({0, 1, 0x10}));
          }
          if (c.sameLine) {
            c.in.line[1] = c.in.line[0];
            c.in.intent[1] = c.in.intent[0];
          }
          c.lowBytes.assign(static_cast<size_t>(width) * 8, 0x3C);
          for (int cls = 0; cls < 2; ++cls) {
            set.cls[cls].pdUpper[0] = g.Pick<uint32_t>({255u, 130u, 0xFFFFFFFFu});
            set.cls[cls].pdUpper[2] = g.Pick<uint32_t>({0u, 63u, 255u});
          }
          c.user = &SharedUserTable();
          const Result want = RunModel(c);
          const Result got = RunEngine(c, eng);
          const std::string diff = refcvt::FirstDifference(want, got);
          if (!diff.empty() && ++failures <= 5) ADD_FAILURE() << c.Describe() << "\n  " << diff;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// The kernel tables hold the named members in their slots, the dummy kernel
// in the reducing slot of the user-table and under-white sets.
TEST(Ref4dDiffEdges, TablesHoldTheMembers) {
  struct Table {
    const ColorCvtFuncTableRow* rows;
    Kind expand, normal, reduce;
    bool reduceDummy;
  };
  const Table tables[] = {
      {Color4DFuncTable, Kind::ExpandH2NxV2, Kind::Normal, Kind::ReduceH, false},
      {Color4DPatternDFuncTable, Kind::PdExpandH2NxV2, Kind::PdNormal, Kind::PdReduceH, false},
      {Color4DUnderWhiteFuncTable, Kind::UnderWhiteExpandH2NxV2, Kind::UnderWhiteNormal,
       Kind::Normal, true},
      {Color4DUnderWhitePatternDFuncTable, Kind::UnderWhitePdExpandH2NxV2,
       Kind::UnderWhitePdNormal, Kind::Normal, true},
      {Color4DUserSpecFuncTable, Kind::UserNormal, Kind::UserNormal, Kind::Normal, true},
      {Color4DUserSpecPatternDFuncTable, Kind::UserPdNormal, Kind::UserPdNormal, Kind::Normal,
       true},
      {Color4DUserSpecUnderWhiteFuncTable, Kind::UserUnderWhiteNormal,
       Kind::UserUnderWhiteNormal, Kind::Normal, true},
      {Color4DUserSpecUnderWhitePatternDFuncTable, Kind::UserUnderWhitePdNormal,
       Kind::UserUnderWhitePdNormal, Kind::Normal, true},
  };
  for (const Table& t : tables) {
    for (int row = 0; row < 8; ++row) {
      const ColorCvtFuncTableRow& r = t.rows[row];
      const int n = kInkCounts[row];
      ASSERT_EQ(r.colorNum, n);
      EXPECT_EQ(r.expand, FindKernel(t.expand, n)) << n;
      EXPECT_EQ(r.normal, FindKernel(t.normal, n)) << n;
      if (t.reduceDummy) {
        EXPECT_EQ(r.reduce, &HVNColorConvertDummy) << n;
      } else {
        EXPECT_EQ(r.reduce, FindKernel(t.reduce, n)) << n;
      }
    }
    EXPECT_EQ(t.rows[8].colorNum, -1);
    EXPECT_EQ(t.rows[8].expand, nullptr);
    EXPECT_EQ(t.rows[8].normal, nullptr);
    EXPECT_EQ(t.rows[8].reduce, nullptr);
  }
  EXPECT_EQ(HVNGetColorCvt4DLutGridNumCore(), 32);
}

}  // namespace
