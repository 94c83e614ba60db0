// Differential test of the 3D colour conversion kernels against the reference
// model: structured inputs (flat areas, ramps, steps at the detail and
// running-mean limits, class and user intent patterns, repeated colours for
// pattern-dither runs) over every kernel kind and ink count of the kernel
// tables, every mode, 8- and 16-bit samples, planar and interleaved layouts,
// odd and even ranges. Every byte of every plane is compared, with the written
// area and how far the kernel moved its pointers.
#include <gtest/gtest.h>
#include <hwy/targets.h>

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
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"
#include "engine/ref3d/ref3d_model.h"
#include "engine/refcvt_harness.h"

namespace {

using ref3d::Kind;
using refcvt::Clamp8;
using refcvt::Gen;
using refcvt::Result;

// ---------------------------------------------------------------------------
// Lookup tables
// ---------------------------------------------------------------------------
constexpr int kGridLevels64[64] = {
    0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,  58,  62,  66,
    71,  75,  79,  83,  88,  92,  96,  100, 105, 109, 113, 117, 122, 126, 130, 134,
    139, 143, 147, 151, 156, 160, 164, 168, 173, 177, 181, 185, 190, 194, 198, 202,
    207, 211, 215, 219, 223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};

// Grid position of each level on the 64-point grid (8.8), level by level
// between the grid's own levels.
std::array<int32_t, 256> PreTable64() {
  std::array<int32_t, 256> out{};
  int j = 0;
  for (int level = 0; level < 256; ++level) {
    if (level == kGridLevels64[j]) {
      out[level] = 256 * j;
      ++j;
    } else {
      out[level] = 256 * j - (256 * (kGridLevels64[j] - level)) /
                                 (kGridLevels64[j] - kGridLevels64[j - 1]);
    }
  }
  return out;
}

// Cells with structure: a smooth part over the grid plus noise, inks 0 and 2
// kept small in half of the cube (so that pattern-dither bounds bite) and with
// zeros sprinkled in.
void FillCells(ref3d::LutClass& lut, uint64_t seed) {
  Gen g(seed);
  lut.cells.assign(ref3d::kCellCount, ref3d::Cell{});
  int wr[ref3d::kMaxInks], wg[ref3d::kMaxInks], wb[ref3d::kMaxInks];
  for (int k = 0; k < ref3d::kMaxInks; ++k) {
    wr[k] = g.In(-4, 4);
    wg[k] = g.In(-4, 4);
    wb[k] = g.In(-4, 4);
  }
  for (int r = 0; r < 64; ++r) {
    for (int gg = 0; gg < 64; ++gg) {
      for (int b = 0; b < 64; ++b) {
        ref3d::Cell& c = lut.cells[static_cast<size_t>((r << 12) | (gg << 6) | b)];
        for (int k = 0; k < ref3d::kMaxInks; ++k) {
          int v = 128 + wr[k] * (r - 32) + wg[k] * (gg - 32) + wb[k] * (b - 32) + g.In(-6, 6);
          if ((k == 0 || k == 2) && ((r + gg + b) & 32)) v = v & 0x3F;
          if (g.Chance(3)) v = 0;
          c[k] = Clamp8(v);
        }
      }
    }
  }
}

struct LutSet {
  ref3d::LutClass cls[2];
};

std::unique_ptr<LutSet> MakeLutSet(uint64_t seed, bool linearGp) {
  auto set = std::make_unique<LutSet>();
  const std::array<int32_t, 256> pre = PreTable64();
  for (int c = 0; c < 2; ++c) {
    ref3d::LutClass& lut = set->cls[c];
    FillCells(lut, seed * 2 + c);
    for (int v = 0; v < 256; ++v) lut.gridPos[v] = linearGp ? (v * 16128) / 255 : pre[v];
    refcvt::DoubleGammaPair(c == 1, lut.decode, lut.encode);
  }
  // Class 1's grid positions are never read: make them differ so a kernel
  // that used them would show it.
  for (int v = 0; v < 256; ++v) set->cls[1].gridPos[v] = (255 - v) * 63;
  return set;
}

// ---------------------------------------------------------------------------
// Structured input lines
// ---------------------------------------------------------------------------
ref3d::Rgb Shift(ref3d::Rgb c, int ch, int d) {
  if (ch == 0) c.r = Clamp8(c.r + d);
  if (ch == 1) c.g = Clamp8(c.g + d);
  if (ch == 2) c.b = Clamp8(c.b + d);
  return c;
}

ref3d::Rgb RandomColour(Gen& g) {
  return ref3d::Rgb{static_cast<uint8_t>(g.In(0, 255)), static_cast<uint8_t>(g.In(0, 255)),
                    static_cast<uint8_t>(g.In(0, 255))};
}

std::vector<ref3d::Rgb> MakeLine(Gen& g, int width) {
  std::vector<ref3d::Rgb> line;
  ref3d::Rgb last = RandomColour(g);
  while (static_cast<int>(line.size()) < width) {
    const int type = g.In(0, 7);
    switch (type) {
      case 0: {  // uniform run, often of the last colour
        const ref3d::Rgb c = g.Chance(50) ? last : RandomColour(g);
        for (int i = g.In(2, 12); i > 0; --i) line.push_back(c);
        last = c;
        break;
      }
      case 1: {  // jitter inside, at and just past the running-mean limits
        const ref3d::Rgb base = last;
        for (int i = g.In(2, 10); i > 0; --i) {
          ref3d::Rgb c = base;
          c = Shift(c, 0, g.Pick({0, 3, -5, 8, -8, 9, -9}));
          c = Shift(c, 1, g.Pick({0, 2, -7, 8, -8, 9, -9}));
          c = Shift(c, 2, g.Pick({0, 11, -13, 20, -20, 21, -21}));
          line.push_back(c);
          last = c;
        }
        break;
      }
      case 2: {  // a step at the detail limit
        const ref3d::Rgb c = last;
        const int d = g.Pick({25, -25, 26, -26, 8, 9, 20, 21, -8, -9, -20, -21});
        const ref3d::Rgb c2 = Shift(c, g.In(0, 2), d);
        for (int i = g.In(1, 5); i > 0; --i) line.push_back(c);
        for (int i = g.In(1, 5); i > 0; --i) line.push_back(c2);
        last = c2;
        break;
      }
      case 3: {  // ramp
        const int dr = g.In(-3, 3), dg = g.In(-3, 3), db = g.In(-3, 3);
        ref3d::Rgb c = last;
        for (int i = g.In(3, 16); i > 0; --i) {
          line.push_back(c);
          c = Shift(Shift(Shift(c, 0, dr), 1, dg), 2, db);
        }
        last = c;
        break;
      }
      case 4: {  // noise
        for (int i = g.In(1, 6); i > 0; --i) line.push_back(RandomColour(g));
        last = line.back();
        break;
      }
      case 5: {  // grey
        const uint8_t v = static_cast<uint8_t>(g.In(0, 255));
        for (int i = g.In(2, 10); i > 0; --i) line.push_back(ref3d::Rgb{v, v, v});
        last = line.back();
        break;
      }
      case 6: {  // extremes
        const uint8_t v = g.Chance(50) ? 0 : 255;
        const uint8_t w = g.Chance(50) ? 0 : 255;
        for (int i = g.In(2, 8); i > 0; --i) line.push_back(ref3d::Rgb{v, w, v});
        last = line.back();
        break;
      }
      default: {  // alternating pair (every block a two-pixel detail candidate)
        const ref3d::Rgb a = last;
        const ref3d::Rgb b = Shift(a, g.In(0, 2), g.Pick({25, 26, -25, -26}));
        for (int i = g.In(2, 8); i > 0; --i) line.push_back((i & 1) ? a : b);
        last = line.back();
        break;
      }
    }
  }
  line.resize(static_cast<size_t>(width));
  return line;
}

std::vector<ref3d::Rgb> MakeSecondLine(Gen& g, const std::vector<ref3d::Rgb>& first) {
  const int width = static_cast<int>(first.size());
  switch (g.In(0, 3)) {
    case 0:
      return first;
    case 1: {  // the whole line shifted in one channel, at or past the detail limit
      const int ch = g.In(0, 2);
      const int d = g.Pick({25, -25, 26, -26, 10});
      std::vector<ref3d::Rgb> out;
      for (const ref3d::Rgb& c : first) out.push_back(Shift(c, ch, d));
      return out;
    }
    case 2:
      return MakeLine(g, width);
    default: {  // a few pixels changed
      std::vector<ref3d::Rgb> out = first;
      for (ref3d::Rgb& c : out) {
        if (g.Chance(15)) c = Shift(c, g.In(0, 2), g.Pick({25, 26, -25, -26, 60}));
      }
      return out;
    }
  }
}

// Intent bytes in runs: class patterns (0, 1, 2, 3; only 1 is class 1), the
// user bit where the kind reads it, or random bytes.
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
      v = static_cast<uint8_t>(g.Pick({0, 1, 1, 2, 3}));
      if (userBits && g.Chance(style == 2 ? 40 : 10)) v |= 0x04;
      if (g.Chance(10)) v |= 0xF0;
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
  int layout = 0;      // 0 planar, 1 interleaved RGB, 2 interleaved RGBX
  bool sameLine = false;
  int intentStep = 0;  // 0 none, else bytes between intent bytes
  bool objIntent = false;
  bool objVexp = false;
  int start = 0;
  int end = 0;
  uint32_t seed = 0;
  int reductionMethod = 0;
  ref3d::Input in;
  std::vector<uint8_t> lowBytes;  // low bytes of 16-bit samples
  const LutSet* luts = nullptr;
  const ref3d::UserTable* user = nullptr;
  const ref3d::WPrint* wprint = nullptr;
  bool wpPrepared = false;  // W-print cells transformed per job beforehand

  std::string Describe() const {
    std::ostringstream o;
    o << "kind " << static_cast<int>(kind) << " N " << inks << " mode 0x" << std::hex << mode
      << std::dec << " sample " << sampleType << " layout " << layout << " sameLine " << sameLine
      << " intentStep " << intentStep << " objIntent " << objIntent << " vexp " << objVexp
      << " range [" << start << "," << end << ") seed 0x" << std::hex << seed << std::dec
      << " method " << reductionMethod << " prepared " << wpPrepared;
    return o.str();
  }
};

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Which kinds exist for which ink counts, and in which modes they run
// ---------------------------------------------------------------------------
bool IsPd(Kind k) {
  return k == Kind::PdNormal || k == Kind::PdExpandH2NxV2 || k == Kind::PdReduceH ||
         k == Kind::UserPdNormal;
}
bool IsUser(Kind k) { return k == Kind::UserNormal || k == Kind::UserPdNormal; }
bool IsWp(Kind k) { return k == Kind::WpNormal || k == Kind::WpExpandH2NxV2; }
bool IsExpand(Kind k) {
  return k == Kind::ExpandH2NxV2 || k == Kind::WpExpandH2NxV2 || k == Kind::PdExpandH2NxV2;
}
bool IsReduce(Kind k) { return k == Kind::ReduceH || k == Kind::PdReduceH; }

std::vector<int> InkCounts(Kind k) {
  if (IsPd(k)) return {4, 5, 6, 7, 8, 9, 10, 12};
  return {1, 4, 5, 6, 7, 8, 9, 10, 12};
}

// Modes with the line arrangement the converter would use them with.
struct ModeUse {
  int mode;
  bool sameLine;
};

std::vector<ModeUse> ModeUses(Kind k) {
  if (IsExpand(k)) return {{2, true}, {4, true}, {8, true}};
  if (IsReduce(k)) return {{0x20001, false}, {0x20001, true}};
  std::vector<ModeUse> uses = {{1, false}, {2, false}, {4, false}, {8, false}, {1, true}};
  if (IsUser(k)) {
    uses.push_back({2, true});
    uses.push_back({4, true});
    uses.push_back({8, true});
  }
  return uses;
}

void RandomWPrint(Gen& g, int n, ref3d::WPrint& wp) {
  wp = ref3d::WPrint{};
  wp.outputMode = g.In(0, 2);
  wp.flags = static_cast<uint32_t>(g.In(0, 3));
  wp.wPos = g.In(0, n - 1);
  for (int k = 0; k < ref3d::kMaxInks; ++k) {
    wp.coef[k] = g.Chance(20) ? 0u : static_cast<uint32_t>(g.In(0, 0x8000));
    wp.limit[k] = g.Chance(20) ? 0xFF00000u : static_cast<uint32_t>(g.Next() % 0xFF00001u);
  }
  wp.coef[wp.wPos] = 0;
  wp.limit[wp.wPos] = 0;
  wp.base = g.Chance(20) ? 0xFF00000u : static_cast<uint32_t>(g.Next() % 0xFF00001u);
  wp.floor = g.Chance(20) ? wp.base : static_cast<uint32_t>(g.Next() % (wp.base + 1u));
  wp.gain = static_cast<uint32_t>(g.Pick({0, 1, 2, 4, 16, g.In(0, 16)}));
  wp.upperClamp = static_cast<uint32_t>(
      std::min<uint64_t>(static_cast<uint64_t>(wp.base) * wp.gain, 0xFF00000u));
  wp.lowerClamp = static_cast<uint32_t>(
      std::min<uint64_t>(static_cast<uint64_t>(wp.floor) * wp.gain, 0xFF00000u));
  wp.threshold = g.Pick({0, 255, g.In(1, 254), g.In(1, 254)});
  for (int j = 0; j < 256; ++j) {
    // Factors up to about 1.5: amounts may pass 65535 and clamp.
    wp.curveInk[j] = static_cast<uint32_t>(g.Chance(10) ? 4096 : g.In(0, 6000));
    wp.curveW[j] = static_cast<uint32_t>(g.Chance(10) ? 4096 : g.In(0, 6000));
  }
}

}  // namespace

namespace {

// A range forced by the caller instead of a random one (end < 0: random).
struct Range {
  int start = 0;
  int end = -1;
};

Case BuildCase(Gen& g, Kind kind, int n, ModeUse use, int sampleType, const LutSet* luts,
               Range forced = Range{}) {
  Case c;
  c.kind = kind;
  c.inks = n;
  c.mode = use.mode;
  c.sameLine = use.sameLine;
  c.sampleType = sampleType;
  c.layout = g.In(0, 2);
  c.luts = luts;

  if (forced.end >= 0) {
    c.start = forced.start;
    c.end = forced.end;
  } else {
    refcvt::RandomRange(g, IsReduce(kind), c.start, c.end);
  }
  const int inputWidth = std::max(c.end, 1);

  c.in.line[0] = MakeLine(g, inputWidth);
  c.in.line[1] = c.sameLine ? c.in.line[0] : MakeSecondLine(g, c.in.line[0]);

  c.intentStep = g.Pick({0, 1, 1, 2, 3});
  if (c.intentStep != 0) {
    c.in.intent[0] = MakeIntents(g, inputWidth, IsUser(kind));
    c.in.intent[1] = c.sameLine ? c.in.intent[0]
                     : g.Chance(30) ? c.in.intent[0]
                                    : MakeIntents(g, inputWidth, IsUser(kind));
  }
  c.objIntent = g.Chance(70);
  // The converter marks the object vertically expanded when both lines are one.
  c.objVexp = c.sameLine && !(IsExpand(kind) && g.Chance(15));

  c.lowBytes.resize(static_cast<size_t>(inputWidth) * 2 * 4);
  for (uint8_t& b : c.lowBytes) b = static_cast<uint8_t>(g.Next());

  c.seed = g.Chance(50) ? static_cast<uint32_t>(g.Next()) : 0u;
  if (c.seed == 0 && g.Chance(80)) {
    c.seed = ref3d::PositionHash(static_cast<uint32_t>(g.In(0, 5000)));
  }
  c.reductionMethod = IsReduce(kind) ? g.In(0, 1) : 0;
  return c;
}

int ObjectWidth(const Case& c) {
  const int out = IsReduce(c.kind) ? c.end / 2 : c.mode * c.end;
  return std::max(out, 1);
}

int SampleBytes(const Case& c) { return c.sampleType == 2 ? 2 : 1; }
int PixelStep(const Case& c) { return c.layout == 0 ? 1 : (c.layout == 1 ? 3 : 4); }

Result RunModel(const Case& c) {
  const ref3d::LutClass* lut[2] = {&c.luts->cls[0], &c.luts->cls[1]};
  ref3d::Call call;
  call.kind = c.kind;
  call.inks = c.inks;
  call.seed = c.seed;
  call.mode = c.mode;
  call.start = c.start;
  call.end = c.end;
  call.reductionMethod = c.reductionMethod;
  call.user = c.user;
  call.wprint = c.wprint;

  const int lineWidth = (ObjectWidth(c) + 8) & ~7;
  ref3d::Output out;
  out.Init(c.inks, lineWidth, c.objVexp, c.objIntent, refcvt::kFill);
  const ref3d::Advance adv = ref3d::Convert(lut, call, c.in, out);

  Result r;
  refcvt::FromModel(out, r);
  const long pixelBytes = static_cast<long>(PixelStep(c)) * SampleBytes(c);
  refcvt::ModelMoves(r, 3, adv.channel, adv.intent, pixelBytes, c.intentStep);
  return r;
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The engine side
// ---------------------------------------------------------------------------
#define REF3D_MEMBER(N, KIND) \
  if (n == N && kind == Kind::KIND) return &HVNColorConvert3D##N##C##KIND;
#define REF3D_MEMBERS_ALL(N)      \
  REF3D_MEMBER(N, Normal)         \
  REF3D_MEMBER(N, ExpandH2NxV2)   \
  REF3D_MEMBER(N, ReduceH)        \
  REF3D_MEMBER(N, UserNormal)     \
  REF3D_MEMBER(N, WpNormal)       \
  REF3D_MEMBER(N, WpExpandH2NxV2)
#define REF3D_MEMBERS_PD(N)       \
  REF3D_MEMBER(N, PdNormal)       \
  REF3D_MEMBER(N, PdExpandH2NxV2) \
  REF3D_MEMBER(N, PdReduceH)      \
  REF3D_MEMBER(N, UserPdNormal)

ColorCvtKernel FindKernel(Kind kind, int n) {
  REF3D_MEMBERS_ALL(1)
  REF3D_MEMBERS_ALL(4)
  REF3D_MEMBERS_ALL(5)
  REF3D_MEMBERS_ALL(6)
  REF3D_MEMBERS_ALL(7)
  REF3D_MEMBERS_ALL(8)
  REF3D_MEMBERS_ALL(9)
  REF3D_MEMBERS_ALL(10)
  REF3D_MEMBERS_ALL(12)
  REF3D_MEMBERS_PD(4)
  REF3D_MEMBERS_PD(5)
  REF3D_MEMBERS_PD(6)
  REF3D_MEMBERS_PD(7)
  REF3D_MEMBERS_PD(8)
  REF3D_MEMBERS_PD(9)
  REF3D_MEMBERS_PD(10)
  REF3D_MEMBERS_PD(12)
  return nullptr;
}

#undef REF3D_MEMBERS_PD
#undef REF3D_MEMBERS_ALL
#undef REF3D_MEMBER

struct Engine : refcvt::EngineHost {
  ColorCvtKernel kernel = nullptr;  // in place of the kind's member when set
  refcvt::EngineLut lut[2];
  std::vector<DWORD> user;
  std::vector<DWORD> wpCells[2];
};

Result RunEngine(const Case& c, Engine& eng) {
  const int n = c.inks;
  const int inputWidth = static_cast<int>(c.in.line[0].size());

  refcvt::InputLines input;
  input.SetUp(3, inputWidth, c.sameLine, PixelStep(c), SampleBytes(c), c.lowBytes,
              [&](int line, int ch, int p) -> int {
                const ref3d::Rgb& px = c.in.line[line][static_cast<size_t>(p)];
                return ch == 0 ? px.r : ch == 1 ? px.g : px.b;
              });
  refcvt::IntentLines intents;
  intents.SetUp(c.in.intent, c.intentStep, inputWidth, c.sameLine);
  HVNIntermediateData* interm = refcvt::MakeObject(eng.mgr, n, ObjectWidth(c), c.objIntent, -1,
                                                   c.objVexp, c.reductionMethod);
  if (interm == nullptr) return Result{};

  // Pattern-dither upper values, and the extra table of the kind.
  for (int cls = 0; cls < 2; ++cls) {
    for (int p = 0; p < 12; ++p) eng.lut[cls].rec.pdUpper[p] = c.luts->cls[cls].pdUpper[p];
  }
  HVNColorCvtWPrintParam wp{};
  const void* kindData = nullptr;
  if (IsUser(c.kind)) {
    refcvt::PackUserTable(*c.user, n, eng.user);
    kindData = eng.user.data();
  } else if (IsWp(c.kind)) {
    const ref3d::WPrint& m = *c.wprint;
    wp.outputMode = m.outputMode;
    wp.flags = m.flags;
    wp.wPos = m.wPos;
    for (int k = 0; k < 12; ++k) {
      wp.coef[k] = m.coef[k];
      wp.limit[k] = m.limit[k];
    }
    wp.base = m.base;
    wp.floor = m.floor;
    wp.upperClamp = m.upperClamp;
    wp.lowerClamp = m.lowerClamp;
    wp.gain = m.gain;
    wp.reduceThreshold = m.threshold;
    wp.reduceLevel2[0] = m.threshold;
    wp.curveInk = m.curveInk.data();
    wp.curveW = m.curveW.data();
    if (c.wpPrepared) {
      for (int cls = 0; cls < 2; ++cls) {
        eng.wpCells[cls].assign(HVNColorCvtWPrintCellWords(n), 0);
        if (!HVNBuildColorCvtWPrintCells(&eng.lut[cls].rec, &wp, n, eng.wpCells[cls].data())) {
          return Result{};
        }
        wp.preparedCells[cls] = eng.wpCells[cls].data();
      }
    }
    kindData = &wp;
  }

  HVNESCP2LutColorData* pair[2] = {&eng.lut[0].rec, &eng.lut[1].rec};
  const BYTE** chanCell = input.chan;
  const ColorCvtKernel kernel = eng.kernel != nullptr ? eng.kernel : FindKernel(c.kind, n);
  kernel(pair, kindData, interm, c.seed, PixelStep(c), c.sampleType, c.mode, &chanCell,
         intents.ptr, c.intentStep, c.start, c.end);

  Result r;
  refcvt::ReadBackAndFree(eng.mgr, interm, n, r);
  input.Moved(r);
  intents.Moved(r);
  return r;
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The comparison
// ---------------------------------------------------------------------------
LutSet& SharedLuts(int which) {
  static std::unique_ptr<LutSet> sets[2];
  if (!sets[which]) sets[which] = MakeLutSet(1000 + which, which == 1);
  return *sets[which];
}

const ref3d::UserTable& SharedUserTable() {
  static const std::unique_ptr<ref3d::UserTable> table = [] {
    auto t = std::make_unique<ref3d::UserTable>();
    Gen g(77);
    for (ref3d::Cell& c : *t) {
      for (uint8_t& v : c) v = static_cast<uint8_t>(g.Chance(10) ? 0 : g.In(0, 255));
    }
    return t;
  }();
  return *table;
}

// Pattern-dither cases whose step is seen: both lines runs of a few colours
// (so that blocks repeat the previous block's colour, within batches and
// across them), upper values that make every nonzero ink 0 or 2 subject.
void PatternRuns(Gen& g, Kind kind, Case& c, LutSet& set) {
  if (!IsPd(kind) || g.Chance(40)) return;
  const ref3d::Rgb palette[3] = {RandomColour(g), RandomColour(g), RandomColour(g)};
  const int width = static_cast<int>(c.in.line[0].size());
  std::vector<ref3d::Rgb> line;
  while (static_cast<int>(line.size()) < width) {
    const ref3d::Rgb colour = palette[g.In(0, 2)];
    for (int i = g.In(1, 12); i > 0 && static_cast<int>(line.size()) < width; --i) {
      line.push_back(colour);
    }
  }
  c.in.line[0] = line;
  c.in.line[1] = line;
  for (int cls = 0; cls < 2; ++cls) {
    set.cls[cls].pdUpper[0] = 255;
    set.cls[cls].pdUpper[2] = 255;
  }
}

void RandomUpperValues(Gen& g, Kind kind, LutSet& set) {
  const bool none = !IsPd(kind) || g.Chance(15);
  for (int cls = 0; cls < 2; ++cls) {
    for (int p = 0; p < 12; ++p) set.cls[cls].pdUpper[p] = 77u + p;  // never read
    set.cls[cls].pdUpper[0] =
        none ? 0u : g.Pick<uint32_t>({0u, 1u, 20u, 40u, 63u, 64u, 130u, 255u, 0x80000000u,
                                      0xFFFFFFFFu});
    set.cls[cls].pdUpper[2] =
        none ? 0u : g.Pick<uint32_t>({0u, 1u, 20u, 40u, 63u, 64u, 130u, 255u, 0x80000000u,
                                      0xFFFFFFFFu});
  }
}

// Model against engine over many cases: the first five differences are
// reported, the count at the end.
struct Tally {
  int cases = 0;
  int failures = 0;
  void Compare(const Case& c, Engine& eng, const std::string& label = "") {
    const Result want = RunModel(c);
    const Result got = RunEngine(c, eng);
    ++cases;
    const std::string diff = refcvt::FirstDifference(want, got);
    if (!diff.empty() && ++failures <= 5) ADD_FAILURE() << label << c.Describe() << "\n  " << diff;
  }
  ~Tally() { EXPECT_EQ(failures, 0) << "of " << cases << " cases"; }
};

class KernelDiff : public ::testing::TestWithParam<Kind> {};

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  static const char* const kNames[] = {"Normal",         "ExpandH2NxV2",   "ReduceH",
                                       "UserNormal",     "WpNormal",       "WpExpandH2NxV2",
                                       "PdNormal",       "PdExpandH2NxV2", "PdReduceH",
                                       "UserPdNormal"};
  return kNames[static_cast<int>(info.param)];
}

TEST_P(KernelDiff, EveryByteMatchesTheModel) {
  const Kind kind = GetParam();
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  Gen g(static_cast<uint64_t>(kind) * 7919 + 3);
  ref3d::WPrint wp;
  Tally tally;
  for (int which = 0; which < 2; ++which) {
    LutSet& set = SharedLuts(which);
    for (int n : InkCounts(kind)) {
      refcvt::BuildEngineLut(set.cls[0], n, eng.lut[0]);
      refcvt::BuildEngineLut(set.cls[1], n, eng.lut[1]);
      for (const ModeUse& use : ModeUses(kind)) {
        for (int sampleType : {1, 2}) {
          for (int rep = 0; rep < 3; ++rep) {
            Case c = BuildCase(g, kind, n, use, sampleType, &set);
            RandomUpperValues(g, kind, set);
            c.user = &SharedUserTable();
            if (IsWp(kind)) {
              RandomWPrint(g, n, wp);
              c.wprint = &wp;
              // Every third case with the per-job table of transformed cells.
              c.wpPrepared = rep == 1;
            }
            tally.Compare(c, eng);
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, KernelDiff,
    ::testing::Values(Kind::Normal, Kind::ExpandH2NxV2, Kind::ReduceH, Kind::UserNormal,
                      Kind::WpNormal, Kind::WpExpandH2NxV2, Kind::PdNormal, Kind::PdExpandH2NxV2,
                      Kind::PdReduceH, Kind::UserPdNormal),
    KindName);

// The Normal kinds (plain, W-print, user table, pattern dither) at repeat
// mode 1 run in batches of 128 blocks (256 pixels) whose tests are vectors
// of up to 32 blocks: every width from one pixel to 200 (one to three of the
// widest vectors and every tail), widths around one, two and three batches,
// starts at every offset of the threshold pattern, every layout and sample
// size, on every instruction set the machine runs (W-print with and without
// the reduction curves and the per-job table).
TEST(KernelDiffBatches, EveryWidthStartAndInstructionSet) {
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  std::vector<int> widths;
  for (int w = 1; w <= 200; ++w) widths.push_back(w);
  for (int w : {250, 255, 256, 257, 258, 300, 383, 384, 385, 386, 511, 512, 513, 767, 768,
                769, 770}) {
    widths.push_back(w);
  }
  LutSet& set = SharedLuts(0);
  ref3d::WPrint wp;
  Tally tally;
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    Gen g(static_cast<uint64_t>(target) % 1000003u + 11);
    for (const Kind kind : {Kind::Normal, Kind::WpNormal, Kind::UserNormal, Kind::PdNormal,
                            Kind::UserPdNormal}) {
      for (const int n : {1, 4, 6, 8, 12}) {
        // The other kinds at fewer counts (pattern dither from four inks).
        if (kind != Kind::Normal && kind != Kind::WpNormal && (n == 1 || n == 6)) continue;
        refcvt::BuildEngineLut(set.cls[0], n, eng.lut[0]);
        refcvt::BuildEngineLut(set.cls[1], n, eng.lut[1]);
        for (const int width : widths) {
          for (const int start : {0, 1, 2, 3, 6}) {
            if ((width + start + n) % 3 != 0 && width > 40 && width < 250) continue;
            const int sampleType = (width + start) % 4 == 3 ? 2 : 1;
            Case c = BuildCase(g, kind, n, {1, g.Chance(10)}, sampleType, &set,
                               Range{start, start + width});
            c.layout = (width + start + n) % 3;
            c.user = &SharedUserTable();
            RandomUpperValues(g, kind, set);
            PatternRuns(g, kind, c, set);
            if (kind == Kind::WpNormal) {
              RandomWPrint(g, n, wp);
              // Reduction curves on for about half the cases, off elsewhere.
              if (g.Chance(50)) wp.flags &= 1u;
              c.wprint = &wp;
              c.wpPrepared = width == 130 || width == 257;
            }
            tally.Compare(c, eng, std::string(hwy::TargetName(target)) + " ");
          }
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Repeat modes 2, 4 and 8 (the Normal kinds over a line pair) and the
// vertical expansion (one line) take the batched walk with each input
// pixel repeated: a batch of 128 blocks is 256 / mode input pixels. Every
// width from one pixel to two and a half batches (every tail, one to three
// of the widest vectors), every start within a batch, every instruction set.
TEST(KernelDiffBatches, RepeatModesEveryWidthStartAndInstructionSet) {
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  LutSet& set = SharedLuts(1);
  ref3d::WPrint wp;
  Tally tally;
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    Gen g(static_cast<uint64_t>(target) % 999983u + 29);
    for (const Kind kind : {Kind::Normal, Kind::WpNormal, Kind::ExpandH2NxV2,
                            Kind::WpExpandH2NxV2, Kind::UserNormal, Kind::PdNormal,
                            Kind::PdExpandH2NxV2}) {
      for (const int n : {1, 5, 8, 12}) {
        if ((IsUser(kind) || IsPd(kind)) && n != 5 && n != 12) continue;
        refcvt::BuildEngineLut(set.cls[0], n, eng.lut[0]);
        refcvt::BuildEngineLut(set.cls[1], n, eng.lut[1]);
        for (const int mode : {2, 4, 8}) {
          const int batch = 256 / mode;
          std::vector<Range> ranges;
          for (int w = 1; w <= 2 * batch + batch / 2; ++w) ranges.push_back({w % 3, w % 3 + w});
          for (int s = 0; s < batch; ++s) ranges.push_back({s, s + batch + 1 + s % 7});
          for (const Range& r : ranges) {
            const int sampleType = (r.end + r.start) % 5 == 4 ? 2 : 1;
            Case c = BuildCase(g, kind, n, {mode, IsExpand(kind) || g.Chance(10)}, sampleType,
                               &set, r);
            c.user = &SharedUserTable();
            RandomUpperValues(g, kind, set);
            PatternRuns(g, kind, c, set);
            if (IsWp(kind)) {
              RandomWPrint(g, n, wp);
              if (g.Chance(50)) wp.flags &= 1u;
              c.wprint = &wp;
              // The per-job table takes a whole table build: a few cases.
              c.wpPrepared = tally.cases % 61 == 0;
            }
            tally.Compare(c, eng, std::string(hwy::TargetName(target)) + " ");
          }
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The 2:1 reduction runs in batches of 128 output positions (256 input
// pixels of each line): every output width from one position to two and a
// half batches, every start within a batch (odd ones included: the kernel
// takes any range), both merge methods, with and without pattern dither,
// every instruction set.
TEST(KernelDiffBatches, ReductionEveryWidthStartAndInstructionSet) {
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  LutSet& set = SharedLuts(0);
  Tally tally;
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    Gen g(static_cast<uint64_t>(target) % 999979u + 31);
    for (const int n : {1, 6, 8, 12}) {
      refcvt::BuildEngineLut(set.cls[0], n, eng.lut[0]);
      refcvt::BuildEngineLut(set.cls[1], n, eng.lut[1]);
      const Kind kind = n % 3 == 0 ? Kind::PdReduceH : Kind::ReduceH;
      std::vector<Range> ranges;
      for (int w = 1; w <= 320; ++w) ranges.push_back({2 * (w % 3), 2 * (w % 3) + 2 * w});
      for (int s = 0; s < 256; s += 1 + (s + n) % 2) ranges.push_back({s, s + 258 + 2 * (s % 7)});
      for (const Range& r : ranges) {
        const int sampleType = (r.end + r.start) % 5 == 4 ? 2 : 1;
        Case c = BuildCase(g, kind, n, {0x20001, g.Chance(10)}, sampleType, &set, r);
        c.reductionMethod = (r.start + r.end / 2) % 2;
        RandomUpperValues(g, kind, set);
        PatternRuns(g, kind, c, set);
        tally.Compare(c, eng, std::string(hwy::TargetName(target)) + " ");
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The block-walk tables (the kernels without the batched stages, kept to
// measure against) still give the model's bytes, every kind in its role.
TEST(KernelDiffBlockWalk, TablesMatchTheModel) {
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  Gen g(4242);
  ref3d::WPrint wp;
  Tally tally;
  const auto tableOf = [](Kind k) {
    if (IsWp(k)) return Color3DWprintBlockWalkFuncTable;
    if (IsUser(k)) return IsPd(k) ? Color3DUserSpecPatternDBlockWalkFuncTable
                                  : Color3DUserSpecBlockWalkFuncTable;
    return IsPd(k) ? Color3DPatternDBlockWalkFuncTable : Color3DBlockWalkFuncTable;
  };
  LutSet& set = SharedLuts(0);
  for (const Kind kind : {Kind::Normal, Kind::ExpandH2NxV2, Kind::ReduceH, Kind::UserNormal,
                          Kind::WpNormal, Kind::WpExpandH2NxV2, Kind::PdNormal,
                          Kind::PdExpandH2NxV2, Kind::PdReduceH, Kind::UserPdNormal}) {
    for (const int n : {4, 9}) {
      refcvt::BuildEngineLut(set.cls[0], n, eng.lut[0]);
      refcvt::BuildEngineLut(set.cls[1], n, eng.lut[1]);
      const ColorCvtFuncTableRow* row = tableOf(kind);
      while (row->colorNum != n) ++row;
      for (const ModeUse& use : ModeUses(kind)) {
        eng.kernel = IsExpand(kind) ? row->expand : (IsReduce(kind) ? row->reduce : row->normal);
        for (int rep = 0; rep < 4; ++rep) {
          Case c = BuildCase(g, kind, n, use, 1 + rep % 2, &set);
          RandomUpperValues(g, kind, set);
          PatternRuns(g, kind, c, set);
          c.user = &SharedUserTable();
          if (IsWp(kind)) {
            RandomWPrint(g, n, wp);
            c.wprint = &wp;
          }
          tally.Compare(c, eng);
        }
      }
    }
  }
}

// A reduction mode without a denominator converts nothing, touches neither
// the writing area nor the pointers.
TEST(KernelDiffEdges, ReduceWithoutDenominator) {
  Engine eng;
  ASSERT_NE(eng.mgr, nullptr);
  Gen g(5);
  LutSet& set = SharedLuts(0);
  for (Kind kind : {Kind::ReduceH, Kind::PdReduceH}) {
    refcvt::BuildEngineLut(set.cls[0], 6, eng.lut[0]);
    refcvt::BuildEngineLut(set.cls[1], 6, eng.lut[1]);
    Case c = BuildCase(g, kind, 6, {0x20001, false}, 1, &set);
    c.mode = 0x00001;
    RandomUpperValues(g, kind, set);
    const Result want = RunModel(c);
    const Result got = RunEngine(c, eng);
    EXPECT_EQ(refcvt::FirstDifference(want, got), "") << c.Describe();
  }
}

// The kernel tables hold the named members in the documented slots.
TEST(KernelDiffEdges, TablesHoldTheMembers) {
  struct Table {
    const ColorCvtFuncTableRow* rows;
    Kind expand, normal, reduce;
    bool userReduceDummy, wpReduceDummy, pd;
  };
  const Table tables[] = {
      {Color3DFuncTable, Kind::ExpandH2NxV2, Kind::Normal, Kind::ReduceH, false, false, false},
      {Color3DUserSpecFuncTable, Kind::UserNormal, Kind::UserNormal, Kind::ReduceH, true, false,
       false},
      {Color3DWprintFuncTable, Kind::WpExpandH2NxV2, Kind::WpNormal, Kind::ReduceH, false, true,
       false},
      {Color3DPatternDFuncTable, Kind::PdExpandH2NxV2, Kind::PdNormal, Kind::PdReduceH, false,
       false, true},
      {Color3DUserSpecPatternDFuncTable, Kind::UserPdNormal, Kind::UserPdNormal, Kind::ReduceH,
       true, false, true},
  };
  const int counts[] = {1, 4, 5, 6, 7, 8, 9, 10, 12};
  for (const Table& t : tables) {
    for (int row = 0; row < 9; ++row) {
      const ColorCvtFuncTableRow& r = t.rows[row];
      const int n = counts[row];
      ASSERT_EQ(r.colorNum, n);
      if (t.pd && n == 1) {
        EXPECT_EQ(r.expand, nullptr);
        EXPECT_EQ(r.normal, nullptr);
        EXPECT_EQ(r.reduce, nullptr);
        continue;
      }
      EXPECT_EQ(r.expand, FindKernel(t.expand, n)) << n;
      EXPECT_EQ(r.normal, FindKernel(t.normal, n)) << n;
      if (t.userReduceDummy) {
        EXPECT_EQ(r.reduce, &HVNColorConvertDummy) << n;
      } else if (t.wpReduceDummy) {
        EXPECT_EQ(r.reduce, &HVNColorConvertDummyWp) << n;
      } else {
        EXPECT_EQ(r.reduce, FindKernel(t.reduce, n)) << n;
      }
    }
    EXPECT_EQ(t.rows[9].colorNum, -1);
  }
  EXPECT_EQ(HVNGetColorCvt3DLutGridNumCore(), 64);
}

}  // namespace
