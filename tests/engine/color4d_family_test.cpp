// Relations across the whole 4D family, every ink count and variant, on
// structured line pairs (flat areas, repeated colours, ramps across the
// running-mean tolerances, steps across the flat limit, blank pixels, noise,
// class, user and protection intent bits), over the modes of each walk,
// both sample sizes and odd and even ranges.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/color4d_fixture.h"

namespace {

using namespace cc4d_test;

// Variant order of the member macros.
enum Variant {
  kExpand,
  kNormal,
  kReduce,
  kUserNormal,
  kUwExpand,
  kUwNormal,
  kUserUwNormal,
  kPdExpand,
  kPdNormal,
  kPdReduce,
  kUserPdNormal,
  kUwPdExpand,
  kUwPdNormal,
  kUserUwPdNormal,
  kVariants
};
const char* const kNames[kVariants] = {
    "ExpandH2NxV2",           "Normal",
    "ReduceH",                "UserNormal",
    "UnderWhiteExpandH2NxV2", "UnderWhiteNormal",
    "UserUnderWhiteNormal",   "PdExpandH2NxV2",
    "PdNormal",               "PdReduceH",
    "UserPdNormal",           "UnderWhitePdExpandH2NxV2",
    "UnderWhitePdNormal",     "UserUnderWhitePdNormal"};

struct Members {
  int n;
  ColorCvtKernel fn[kVariants];
};
#define CC4D_FN(N, VARIANT) HVNColorConvert4D##N##C##VARIANT,
#define CC4D_ROW(N) Members{N, {HVN_CC4D_VARIANTS(CC4D_FN, N)}},
const Members kFamily[] = {HVN_CC4D_INK_COUNTS(CC4D_ROW)};
#undef CC4D_ROW
#undef CC4D_FN

enum Walk { kWalkNormal, kWalkExpand, kWalkReduce };
Walk WalkOf(int v) {
  switch (v) {
    case kExpand: case kUwExpand: case kPdExpand: case kUwPdExpand: return kWalkExpand;
    case kReduce: case kPdReduce: return kWalkReduce;
    default: return kWalkNormal;
  }
}
bool IsUser(int v) {
  return v == kUserNormal || v == kUserUwNormal || v == kUserPdNormal || v == kUserUwPdNormal;
}

// Ranges and modes that each walk serves.
struct Shape {
  int mode, start, end;
  bool sameLine;
  int method;
};
std::vector<Shape> ShapesOf(Walk w) {
  switch (w) {
    case kWalkExpand:
      return {{2, 0, 37, true, 0}, {4, 3, 20, true, 0}, {8, 1, 10, true, 0}};
    case kWalkReduce:
      return {{0x20001, 0, 36, false, 0}, {0x20001, 4, 30, false, 1}, {0x20001, 2, 2, false, 0}};
    default:
      return {{1, 0, 37, false, 0}, {1, 3, 30, false, 0}, {1, 0, 37, true, 0},
              {2, 1, 20, false, 0}, {4, 0, 11, false, 0}, {8, 2, 9, false, 0},
              {1, 5, 5, false, 0}};
  }
}

// Line pair of 40 pixels in five regions of eight: flat (one repeated
// colour), ramp (channel steps of 9 and 21), a step pattern straddling the
// flat limit (100 against 125 / 126), blank pixels, noise. Intent bytes mix
// class 1, the user bit (when asked) and the protection bit 0x10.
LinePair4 Structured(unsigned seed, bool userBits) {
  LinePair4 img;
  unsigned x = seed;
  auto rnd = [&x] {
    x = x * 1103515245u + 12345u;
    return static_cast<int>((x >> 16) & 0xFF);
  };
  for (int l = 0; l < 2; ++l) {
    for (int p = 0; p < 40; ++p) {
      Px c{};
      switch (p / 8) {
        case 0: c = {60, 130, 17, 200}; break;
        case 1: c = {10 + 9 * (p % 8), 40 + 21 * (p % 8), 90, 12 + 8 * l}; break;
        case 2: c = {100, 100 + ((p + l) % 3 == 0 ? 26 : 25), 100, 100 - (p & 1)}; break;
        case 3: c = {0, 0, (p % 4 == 3) ? 1 : 0, 0}; break;
        default: c = {rnd(), rnd(), rnd(), rnd()}; break;
      }
      img.px[l].push_back(c);
      BYTE intent = 0;
      if ((p * 7 + l) % 5 == 0) intent |= 0x01;
      if ((p + 2 * l) % 9 == 4) intent |= 0x10;
      if (userBits && (p + l) % 6 == 1) intent |= 0x04;
      if (p % 11 == 3) intent |= 0x08;
      img.intent[l].push_back(intent);
    }
  }
  return img;
}

struct FamilyRun {
  const Members* m;
  int variant;
  Shape shape;
  int sampleType = 1;
  int clearPos = -1;
  bool upper = false;
  bool userBits = true;
  unsigned seed = 1;
  bool intentPlanes = true;
  const std::vector<DWORD>* user = nullptr;
};

CallResult Exec(const FamilyRun& r, int variantOverride = -1, const Members* other = nullptr) {
  const Members& m = other ? *other : *r.m;
  const int v = variantOverride >= 0 ? variantOverride : r.variant;
  TestLut4& lut = LutFor(m.n);
  if (r.upper) {
    lut.SetUpper(0, 200, 40);
    lut.SetUpper(1, 255, 0xFFFFFFFFu);
  }
  KernelArgs s;
  s.kernel = m.fn[v];
  s.inks = m.n;
  s.lut = &lut;
  s.user = r.user->data();
  s.seed = 0x9E3779B9u * r.seed;
  s.mode = r.shape.mode;
  s.startX = r.shape.start;
  s.endX = r.shape.end;
  s.sampleType = r.sampleType;
  s.sameLine = r.shape.sameLine;
  s.intentInput = true;
  s.reductionMethod = r.shape.method;
  s.clearPos = r.clearPos;
  s.intentPlanes = r.intentPlanes;
  CallResult res = RunKernel(s, Structured(r.seed, r.userBits));
  lut.SetUpper(0, 0, 0);
  lut.SetUpper(1, 0, 0);
  return res;
}

std::string Label(const FamilyRun& r) {
  return std::to_string(r.m->n) + "C" + kNames[r.variant] + " mode " +
         std::to_string(r.shape.mode) + " [" + std::to_string(r.shape.start) + "," +
         std::to_string(r.shape.end) + ")" + (r.shape.sameLine ? " one line" : "") +
         " samples " + std::to_string(r.sampleType);
}

// Equal planes, written range and pointer advances (those of line 1 only
// when `line1Pointers`: the expanding walk leaves them alone).
void ExpectSame(const CallResult& a, const CallResult& b, const std::string& what,
                bool line1Pointers = true) {
  ASSERT_EQ(a.ink[0].size(), b.ink[0].size()) << what;
  for (int l = 0; l < 2; ++l) {
    for (std::size_t k = 0; k < a.ink[l].size(); ++k) {
      EXPECT_EQ(a.ink[l][k], b.ink[l][k]) << what << " line " << l << " ink " << k;
    }
    EXPECT_EQ(a.intent[l], b.intent[l]) << what;
    if (l == 0 || line1Pointers) {
      EXPECT_EQ(a.intentAdvance[l], b.intentAdvance[l]) << what;
    }
  }
  for (int c = 0; c < (line1Pointers ? 8 : 4); ++c) {
    EXPECT_EQ(a.channelAdvance[c], b.channelAdvance[c]) << what;
  }
  EXPECT_EQ(a.area[0], b.area[0]) << what;
  EXPECT_EQ(a.area[1], b.area[1]) << what;
}

// Runs `body` for every ink count, variant, shape and sample size.
template <typename F>
void ForFamily(F&& body) {
  for (const Members& m : kFamily) {
    const std::vector<DWORD> user = UserTable(m.n);
    for (int v = 0; v < kVariants; ++v) {
      for (const Shape& sh : ShapesOf(WalkOf(v))) {
        for (int st : {1, 2}) {
          FamilyRun r;
          r.m = &m;
          r.variant = v;
          r.shape = sh;
          r.sampleType = st;
          r.user = &user;
          r.seed = static_cast<unsigned>(m.n * 131 + v * 17 + sh.start * 3 + sh.mode + st);
          body(r);
        }
      }
    }
  }
}

// The variant with one hook removed, or -1 when the variant has none.
int WithoutPattern(int v) {
  switch (v) {
    case kPdExpand: return kExpand;
    case kPdNormal: return kNormal;
    case kPdReduce: return kReduce;
    case kUserPdNormal: return kUserNormal;
    case kUwPdExpand: return kUwExpand;
    case kUwPdNormal: return kUwNormal;
    case kUserUwPdNormal: return kUserUwNormal;
    default: return -1;
  }
}
int WithoutUnderWhite(int v) {
  switch (v) {
    case kUwExpand: return kExpand;
    case kUwNormal: return kNormal;
    case kUserUwNormal: return kUserNormal;
    case kUwPdExpand: return kPdExpand;
    case kUwPdNormal: return kPdNormal;
    case kUserUwPdNormal: return kUserPdNormal;
    default: return -1;
  }
}
int WithoutUser(int v) {
  switch (v) {
    case kUserNormal: return kNormal;
    case kUserUwNormal: return kUwNormal;
    case kUserPdNormal: return kPdNormal;
    case kUserUwPdNormal: return kUwPdNormal;
    default: return -1;
  }
}
int NormalOfExpand(int v) {
  switch (v) {
    case kExpand: return kNormal;
    case kUwExpand: return kUwNormal;
    case kPdExpand: return kPdNormal;
    case kUwPdExpand: return kUwPdNormal;
    default: return -1;
  }
}

TEST(Color4DFamily, HooksSwitchedOffGiveTheBaseKernel) {
  struct Relation {
    const char* name;
    int (*base)(int);
    bool upper, userBits;
    int clearPos;
  } relations[] = {
      // Upper values 0: no flat value qualifies.
      {"pattern dither with upper values 0", WithoutPattern, false, true, 2},
      // Clear position -1: nothing is cleared (pattern dither active).
      {"under-white with clear position -1", WithoutUnderWhite, true, true, -1},
      // No intent byte with 0x04: the user table is never read.
      {"user table without user pixels", WithoutUser, true, false, 2},
  };
  for (const Relation& rel : relations) {
    int acted = 0;  // runs in which the hook, switched on, changes the output
    ForFamily([&](FamilyRun r) {
      const int base = rel.base(r.variant);
      if (base < 0) return;
      r.upper = rel.upper;
      r.userBits = rel.userBits;
      r.clearPos = rel.clearPos;
      const CallResult baseline = Exec(r, base);
      ExpectSame(Exec(r), baseline, std::string(rel.name) + ": " + Label(r));
      FamilyRun on = r;
      on.upper = true;
      on.userBits = true;
      on.clearPos = 2;
      const CallResult hooked = Exec(on);
      const CallResult hookedBase = Exec(on, base);
      for (int l = 0; l < 2; ++l) {
        if (hooked.ink[l] != hookedBase.ink[l]) {
          ++acted;
          break;
        }
      }
    });
    // The images exercise each hook: switched on, it changes many runs.
    EXPECT_GT(acted, 100) << rel.name;
  }
}

// A one-line pair at modes 2, 4, 8: the expanding walk equals the Normal
// walk, whose one-column blocks of identical lines are always flat.
TEST(Color4DFamily, ExpandEqualsNormalOnOneLine) {
  ForFamily([&](FamilyRun r) {
    const int normal = NormalOfExpand(r.variant);
    if (normal < 0) return;
    r.upper = true;
    r.clearPos = 1;
    ExpectSame(Exec(r), Exec(r, normal), "expand vs normal: " + Label(r), false);
  });
}

// Inks 0..N-1 of an N-ink member equal those of the twelve-ink member.
TEST(Color4DFamily, SharedInksAgreeWithTwelveInks) {
  const Members& twelve = kFamily[sizeof kFamily / sizeof kFamily[0] - 1];
  const std::vector<DWORD> user12 = UserTable(12);
  ForFamily([&](FamilyRun r) {
    if (r.m->n == 12) return;
    r.upper = true;
    r.clearPos = 3;
    const CallResult a = Exec(r);
    FamilyRun r12 = r;
    r12.user = &user12;
    const CallResult b = Exec(r12, -1, &twelve);
    for (int l = 0; l < 2; ++l) {
      for (int k = 0; k < r.m->n; ++k) {
        EXPECT_EQ(a.ink[l][k], b.ink[l][k]) << Label(r) << " line " << l << " ink " << k;
      }
      EXPECT_EQ(a.intent[l], b.intent[l]) << Label(r);
    }
  });
}

// 16-bit samples convert as 8-bit samples of their high byte (the fixture
// varies the low bytes).
TEST(Color4DFamily, SixteenBitSamplesUseTheHighByte) {
  ForFamily([&](FamilyRun r) {
    if (r.sampleType != 2) return;
    r.upper = true;
    r.clearPos = 0;
    const CallResult wide = Exec(r);
    r.sampleType = 1;
    const CallResult narrow = Exec(r);
    for (int l = 0; l < 2; ++l) {
      EXPECT_EQ(wide.ink[l], narrow.ink[l]) << Label(r);
      EXPECT_EQ(wide.intent[l], narrow.intent[l]) << Label(r);
      EXPECT_EQ(wide.intentAdvance[l], narrow.intentAdvance[l]) << Label(r);
    }
    for (int c = 0; c < 8; ++c) EXPECT_EQ(wide.channelAdvance[c], narrow.channelAdvance[c]);
  });
}

// Every byte outside the writing area keeps the fill, except the one element
// past it that the last one-column block of an odd mode-1 range writes.
// Inside the area every position is written; lines not fetched stay as they
// were.
TEST(Color4DFamily, NothingOutsideTheWritingArea) {
  ForFamily([&](FamilyRun r) {
    r.upper = true;
    r.clearPos = 2;
    const CallResult res = Exec(r);
    const Walk w = WalkOf(r.variant);
    const int mode = r.shape.mode;
    const int from = w == kWalkReduce ? r.shape.start / 2 : mode * r.shape.start;
    const int to = w == kWalkReduce ? r.shape.end / 2 : mode * r.shape.end;
    EXPECT_EQ(res.area[0], from) << Label(r);
    EXPECT_EQ(res.area[1], to) << Label(r);
    const bool extra = w == kWalkNormal && mode == 1 && (r.shape.end - r.shape.start) % 2 == 1;
    const int last = extra ? to + 1 : to;
    // Line 1 storage is written only when the pair has two lines.
    const int lines = r.shape.sameLine ? 1 : 2;
    for (int l = 0; l < 2; ++l) {
      auto check = [&](const std::vector<BYTE>& line, const char* what) {
        for (int i = 0; i < static_cast<int>(line.size()); ++i) {
          const bool inside = l < lines && i >= from && i < last;
          if (!inside) {
            EXPECT_EQ(line[i], 0xA5) << Label(r) << " " << what << " line " << l << " at " << i;
          }
        }
      };
      for (int k = 0; k < r.m->n; ++k) check(res.ink[l][k], "ink");
      check(res.intent[l], "intent");
    }
    // The input advances by the end pixel, an odd mode-1 count rounded up.
    const int consumed = extra ? r.shape.end + 1 : std::max(r.shape.end, r.shape.start);
    EXPECT_EQ(res.channelAdvance[0], 4 * consumed) << Label(r);
    EXPECT_EQ(res.intentAdvance[0], consumed) << Label(r);
    EXPECT_EQ(res.channelAdvance[4], w == kWalkExpand ? 0 : 4 * consumed) << Label(r);
  });
}

// Without intent planes the ink planes come out the same: the input intent
// bytes still select classes, user cells and protection.
TEST(Color4DFamily, InkPlanesDoNotDependOnIntentPlanes) {
  ForFamily([&](FamilyRun r) {
    if (r.sampleType != 1) return;
    r.upper = true;
    r.clearPos = 2;
    const CallResult with = Exec(r);
    r.intentPlanes = false;
    const CallResult without = Exec(r);
    for (int l = 0; l < 2; ++l) EXPECT_EQ(with.ink[l], without.ink[l]) << Label(r);
    EXPECT_TRUE(without.intent[0].empty());
  });
}

// The user bit alone makes every user pixel its cell, also where the block
// would have been flat; user pixels are never cleared.
TEST(Color4DFamily, UserPixelsCarryTheirCells) {
  ForFamily([&](FamilyRun r) {
    if (!IsUser(r.variant) || r.sampleType != 1 || r.shape.mode != 1 || r.shape.sameLine) return;
    r.upper = true;
    r.clearPos = 1;
    const CallResult res = Exec(r);
    const LinePair4 img = Structured(r.seed, true);
    for (int l = 0; l < 2; ++l) {
      for (int p = r.shape.start; p < r.shape.end; ++p) {
        if ((img.intent[l][p] & 0x04) == 0) continue;
        for (int k = 0; k < r.m->n; ++k) {
          EXPECT_EQ(res.Ink(l, k, p), UserInk(img.px[l][p][3], k)) << Label(r) << " " << p;
        }
      }
    }
  });
}

TEST(Color4DFamily, Tables) {
  const ColorCvtFuncTableRow* tables[8] = {
      Color4DFuncTable,         Color4DPatternDFuncTable,
      Color4DUnderWhiteFuncTable, Color4DUnderWhitePatternDFuncTable,
      Color4DUserSpecFuncTable, Color4DUserSpecPatternDFuncTable,
      Color4DUserSpecUnderWhiteFuncTable, Color4DUserSpecUnderWhitePatternDFuncTable};
  // {expand, normal, reduce} variant per table; -1 = the dummy kernel.
  const int slots[8][3] = {{kExpand, kNormal, kReduce},
                           {kPdExpand, kPdNormal, kPdReduce},
                           {kUwExpand, kUwNormal, -1},
                           {kUwPdExpand, kUwPdNormal, -1},
                           {kUserNormal, kUserNormal, -1},
                           {kUserPdNormal, kUserPdNormal, -1},
                           {kUserUwNormal, kUserUwNormal, -1},
                           {kUserUwPdNormal, kUserUwPdNormal, -1}};
  for (int t = 0; t < 8; ++t) {
    int row = 0;
    for (const Members& m : kFamily) {
      const ColorCvtFuncTableRow& r = tables[t][row++];
      EXPECT_EQ(r.colorNum, m.n);
      const ColorCvtKernel got[3] = {r.expand, r.normal, r.reduce};
      for (int s = 0; s < 3; ++s) {
        const ColorCvtKernel want = slots[t][s] < 0 ? HVNColorConvertDummy : m.fn[slots[t][s]];
        EXPECT_EQ(got[s], want) << "table " << t << " N " << m.n << " slot " << s;
      }
    }
    EXPECT_EQ(tables[t][row].colorNum, -1);
    EXPECT_EQ(tables[t][row].expand, nullptr);
    EXPECT_EQ(tables[t][row].normal, nullptr);
    EXPECT_EQ(tables[t][row].reduce, nullptr);
  }
  // Every member is its own function.
  for (const Members& m : kFamily) {
    for (int a = 0; a < kVariants; ++a) {
      for (int b = a + 1; b < kVariants; ++b) EXPECT_NE(m.fn[a], m.fn[b]) << m.n;
    }
  }
}

}  // namespace
