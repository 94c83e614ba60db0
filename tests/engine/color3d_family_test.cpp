// Relations that hold across the whole 3D kernel family, checked for every
// ink count and kind on mixed content (flat areas, gradients, noise, both
// LUT classes and user-table pixels).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "color3d_fixture.h"

namespace {

using namespace cc3d_test;

// One ink count's kernels, which the tests reach through the member pointers in kKinds; a null
// member means that kind is skipped for that count.
struct Members {
  int n;
  ColorCvtKernel normal, expand, reduce, user, wpNormal, wpExpand;
  ColorCvtKernel pdNormal, pdExpand, pdReduce, userPd;  // null below 4 inks
};

// Pastes N into each of the ten kernel names to build a full row; the trailing comma lets rows
// simply follow one another inside the initializer list.
#define MEMBERS_ALL(N)                                                              \
  Members{N, HVNColorConvert3D##N##CNormal, HVNColorConvert3D##N##CExpandH2NxV2,    \
          HVNColorConvert3D##N##CReduceH, HVNColorConvert3D##N##CUserNormal,        \
          HVNColorConvert3D##N##CWpNormal, HVNColorConvert3D##N##CWpExpandH2NxV2,   \
          HVNColorConvert3D##N##CPdNormal, HVNColorConvert3D##N##CPdExpandH2NxV2,   \
          HVNColorConvert3D##N##CPdReduceH, HVNColorConvert3D##N##CUserPdNormal},

// Built once on first use, in the order 1, 4 to 10, then 12. FewerInksArePrefixOfTwelve needs 12
// last, and Tables walks its rows in this same order.
const std::vector<Members>& Family() {
  static const std::vector<Members> family = {
      Members{1, HVNColorConvert3D1CNormal, HVNColorConvert3D1CExpandH2NxV2,
              HVNColorConvert3D1CReduceH, HVNColorConvert3D1CUserNormal,
              HVNColorConvert3D1CWpNormal, HVNColorConvert3D1CWpExpandH2NxV2, nullptr, nullptr,
              nullptr, nullptr},
      MEMBERS_ALL(4) MEMBERS_ALL(5) MEMBERS_ALL(6) MEMBERS_ALL(7) MEMBERS_ALL(8)
          MEMBERS_ALL(9) MEMBERS_ALL(10) MEMBERS_ALL(12)};
  return family;
}

// Builds one coordinate LUT per ink count on first request and keeps it for the rest of the run,
// because kernels receive raw record pointers into it.
const TestLut& CoordLut(int n) {
  static std::map<int, std::unique_ptr<TestLut>> luts;
  auto& p = luts[n];
  if (!p) p = std::make_unique<TestLut>(n);
  return *p;
}

// Class 1: a different table of the same ink count.
const TestLut& CoordLut1(int n) {
  static std::map<int, std::unique_ptr<TestLut>> luts;
  auto& p = luts[n];
  if (!p) {
    // Class 1 cells are the class 0 value times 3 plus 40, kept to a byte: coordinate value 10
    // becomes 70. A pixel read from the wrong class therefore shows a different value.
    p = std::make_unique<TestLut>(
        n, [](int k, int r, int g, int b) { return (CoordInk(k, r, g, b) * 3 + 40) & 0xFF; });
  }
  return *p;
}

// Per ink count, 256 entries of packed inks, one entry per index b; ink k of entry b is (b * 7 + k
// * 29) & 0xFF, so b 1, ink 1 gives 36. The values depend only on b and k, so the first inks agree
// across ink counts.
const std::vector<DWORD>& UserTable(int n) {
  static std::map<int, std::vector<DWORD>> tables;
  auto& t = tables[n];
  if (t.empty()) {
    // Four inks per word, rounded up: 12 inks take 3 words, 5 take 2 and 1 takes 1.
    const int words = (n + 3) / 4;
    t.assign(static_cast<std::size_t>(256 * words), 0);
    std::vector<DWORD> v(static_cast<std::size_t>(n));
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < n; ++k) v[k] = static_cast<DWORD>((b * 7 + k * 29) & 0xFF);
      HVNRearrangeLut(&t[static_cast<std::size_t>(b) * words], v.data(), n);
    }
  }
  return t;
}

// Mixed content: a flat run, a gentle gradient, noise, a flat run with small
// jitter, class-1 stretches and (optionally) user-table pixels.
LinePair Mixed(int n, bool userBits, bool sameLines = false) {
  LinePair img;
  DWORD x = 12345;
  auto rnd = [&x]() {
    // Advances a 32-bit linear congruential state and returns bits 16 to 23, a level from 0 to
    // 255.
    x = x * 1103515245u + 12345u;
    return static_cast<int>((x >> 16) & 0xFF);
  };
  for (int l = 0; l < 2; ++l) {
    for (int p = 0; p < n; ++p) {
      Rgb c;
      BYTE in = 0;
      // Five equal zones across the width: with 40 pixels, zone = p / 8, so pixels 0 to 7 are flat
      // and 32 to 39 fall to the default case.
      const int zone = (p * 5) / n;
      switch (zone) {
        case 0: c = {90, 140, 200}; break;
        case 1: c = {p * 3 % 256, 255 - p * 2 % 256, (p * 5 + l * 9) % 256}; break;
        case 2: c = {rnd(), rnd(), rnd()}; break;
        // Jitter of at most 6, 4 and 18 per channel around 60: within the running-mean tolerances
        // shown in the hand-worked cases for red and blue; green +4 is under the +8 shown to
        // continue.
        case 3: c = {60 + rnd() % 7, 61 + rnd() % 5, 62 + rnd() % 19}; break;
        default: c = {201 + (p & 1), 30 + l * 12, 77}; break;
      }
      // Class 1 for p 6 to 11, 24 to 29 and so on; the next rule then overwrites p 8 to 11 and 28
      // to 31 with class 2.
      if ((p / 6) % 3 == 1) in = 1;
      if ((p / 4) % 5 == 2) in = 2;
      // The user bit goes on p 5, 16, 27 and 38, regardless of class.
      if (userBits && p % 11 == 5) in |= 4;
      in |= static_cast<BYTE>(p & 0xF0);
      img.px[l].push_back(c);
      img.intent[l].push_back(in);
    }
  }
  if (sameLines) {
    img.px[1] = img.px[0];
    img.intent[1] = img.intent[0];
  }
  return img;
}

// A W-print block with flags 0, output mode 2 and reduceThreshold -1; KindsThatAgree expects
// W-print kernels given this block to match the plain kinds.
HVNColorCvtWPrintParam PlainWprint() {
  HVNColorCvtWPrintParam p{};
  p.outputMode = 2;
  p.flags = 0;
  p.wPos = 0;
  p.reduceThreshold = -1;
  return p;
}

// One kernel kind: fn selects it from a Members row, and the flags steer CallFor and the checks
// (one-line input, fixed mode, user table or W-print block).
struct Kind {
  const char* name;
  ColorCvtKernel Members::*fn;
  bool expand;
  bool reduce;
  bool user;
  bool wp;
};

// Normal must stay first, since IntentPlanesAndNoIntentInput takes kKinds[0].
const Kind kKinds[] = {
    {"Normal", &Members::normal, false, false, false, false},
    {"ExpandH2NxV2", &Members::expand, true, false, false, false},
    {"ReduceH", &Members::reduce, false, true, false, false},
    {"UserNormal", &Members::user, false, false, true, false},
    {"WpNormal", &Members::wpNormal, false, false, false, true},
    {"WpExpandH2NxV2", &Members::wpExpand, true, false, false, true},
    {"PdNormal", &Members::pdNormal, false, false, false, false},
    {"PdExpandH2NxV2", &Members::pdExpand, true, false, false, false},
    {"PdReduceH", &Members::pdReduce, false, true, false, false},
    {"UserPdNormal", &Members::userPd, false, false, true, false},
};

// Kept at namespace scope so its address stays valid as kindData for every call.
const HVNColorCvtWPrintParam kPlainWp = PlainWprint();

// Standard arguments for one member and kind: both class LUTs, intent input on, and a fixed seed
// so repeated runs draw the same thresholds.
KernelArgs CallFor(const Members& m, const Kind& kind, int mode, int startX, int endX) {
  KernelArgs s;
  s.kernel = m.*kind.fn;
  s.inks = m.n;
  s.lut0 = CoordLut(m.n).rec.get();
  s.lut1 = CoordLut1(m.n).rec.get();
  // Reduce kinds always get mode 0x20001, whatever mode is passed.
  s.mode = kind.reduce ? 0x20001 : mode;
  s.startX = startX;
  s.endX = endX;
  s.sameLine = kind.expand;
  s.intentInput = true;
  s.seed = 0x9E3779B9u;
  if (kind.user) s.kindData = UserTable(m.n).data();
  // A W-print kind gets the plain block, since no kind here is both user and W-print.
  if (kind.wp) s.kindData = &kPlainWp;
  return s;
}

std::vector<int> ModesOf(const Kind& kind) {
  if (kind.reduce) return {0x20001};
  // Expand kinds skip mode 1; their comparison with Normal is stated for even modes only.
  if (kind.expand) return {2, 4, 8};
  return {1, 2, 4, 8};
}

// For example "4CNormal mode 2", used to tag assertion failures.
std::string Label(const Members& m, const Kind& k, int mode) {
  return std::to_string(m.n) + "C" + k.name + " mode " + std::to_string(mode);
}

// Line 0 (and, unless expanded, line 1) of every ink plus the intent lines,
// restricted to the written area.
std::vector<int> Written(const CallResult& r, int inks, bool expanded) {
  std::vector<int> v;
  for (int l = 0; l < (expanded ? 1 : 2); ++l) {
    for (int k = 0; k < inks; ++k) {
      for (int i = r.area[0]; i < r.area[1]; ++i) v.push_back(r.Ink(l, k, i));
    }
    if (!r.intent[l].empty()) {
      for (int i = r.area[0]; i < r.area[1]; ++i) v.push_back(r.intent[l][i]);
    }
  }
  return v;
}

// A LUT whose every cell is one value per ink gives that value everywhere in
// the written area, whatever the input and whatever the kind.
TEST(Color3DFamily, ConstantLutGivesConstantPlanes) {
  for (const Members& m : Family()) {
    const TestLut lut(m.n, [](int k, int, int, int) { return static_cast<DWORD>(17 * k + 5); });
    // One word per four inks, rounded up, for each of the 256 user entries.
    std::vector<DWORD> user(static_cast<std::size_t>(256 * ((m.n + 3) / 4)));
    std::vector<DWORD> v(static_cast<std::size_t>(m.n));
    // Same constant per ink as the LUT, e.g. ink 11 gives 192, so user-bit pixels must also give
    // it.
    for (int k = 0; k < m.n; ++k) v[k] = static_cast<DWORD>(17 * k + 5);
    for (int b = 0; b < 256; ++b) {
      HVNRearrangeLut(&user[static_cast<std::size_t>(b) * ((m.n + 3) / 4)], v.data(), m.n);
    }
    for (const Kind& kind : kKinds) {
      if (m.*kind.fn == nullptr) continue;
      for (int mode : ModesOf(kind)) {
        // Reduce kinds run both reduction methods, since a mean of equal values must stay equal
        // under either.
        for (int method = 0; method < (kind.reduce ? 2 : 1); ++method) {
          KernelArgs s = CallFor(m, kind, mode, 2, 30);
          // Both class slots share the constant LUT, so class bits cannot change the values.
          s.lut0 = s.lut1 = lut.rec.get();
          if (kind.user) s.kindData = user.data();
          s.reductionMethod = method;
          const CallResult r = RunKernel(s, Mixed(32, true, kind.expand));
          // Guards against an empty area, which would let the checks below pass without testing
          // anything.
          ASSERT_LT(r.area[0], r.area[1]);
          for (int l = 0; l < (kind.expand ? 1 : 2); ++l) {
            for (int k = 0; k < m.n; ++k) {
              for (int i = r.area[0]; i < r.area[1]; ++i) {
                ASSERT_EQ(r.Ink(l, k, i), 17 * k + 5)
                    << Label(m, kind, mode) << " line " << l << " ink " << k << " at " << i;
              }
            }
          }
        }
      }
    }
  }
}

// An N-ink member writes the same first N planes as the 12-ink member of the
// same kind on a LUT with the same first inks.
TEST(Color3DFamily, FewerInksArePrefixOfTwelve) {
  // Relies on Family listing the 12-ink row last.
  const Members& twelve = Family().back();
  ASSERT_EQ(twelve.n, 12);
  const LinePair img = Mixed(40, true);
  const LinePair same = Mixed(40, true, true);
  for (const Members& m : Family()) {
    if (m.n == 12) continue;
    for (const Kind& kind : kKinds) {
      if (m.*kind.fn == nullptr) continue;
      for (int mode : ModesOf(kind)) {
        const LinePair& in = kind.expand ? same : img;
        // endX 37 gives an odd pixel count, so mode 1 also covers its odd tail.
        KernelArgs s = CallFor(m, kind, mode, 0, 37);
        KernelArgs t = CallFor(twelve, kind, mode, 0, 37);
        const CallResult a = RunKernel(s, in);
        const CallResult b = RunKernel(t, in);
        // Both tables come from CoordInk and CoordLut1, which depend only on the ink index and
        // grid point, so the first N inks hold the same cells in both.
        EXPECT_EQ(Written(a, m.n, kind.expand), Written(b, m.n, kind.expand))
            << Label(m, kind, mode);
      }
    }
  }
}

// Pairs of kinds that must agree on suitable input:
//  - ExpandH2NxV2 and Normal on two identical lines at even modes (also for
//    the W-print and pattern-dither twins);
//  - UserNormal and Normal when no pixel carries the user bit;
//  - W-print with flags 0 and output mode 2 and the plain kinds;
//  - pattern dither with upper values 0 and the plain kinds.
TEST(Color3DFamily, KindsThatAgree) {
  struct Pair {
    const char* name;
    ColorCvtKernel Members::*a;
    ColorCvtKernel Members::*b;
    bool expandA, expandB;  // one line given twice (else two lines)
    bool wpA, wpB;          // W-print block with flags 0, output mode 2
    bool identicalLines;
    bool userBits;
    std::vector<int> modes;
  } pairs[] = {
      {"Expand = Normal", &Members::expand, &Members::normal, true, false, false, false, true,
       true, {2, 4, 8}},
      {"WpExpand = WpNormal", &Members::wpExpand, &Members::wpNormal, true, false, true, true,
       true, true, {2, 4, 8}},
      {"PdExpand = PdNormal", &Members::pdExpand, &Members::pdNormal, true, false, false, false,
       true, true, {2, 4, 8}},
      {"User = Normal", &Members::user, &Members::normal, false, false, false, false, false,
       false, {1, 2, 4, 8}},
      {"UserPd = PdNormal", &Members::userPd, &Members::pdNormal, false, false, false, false,
       false, false, {1, 2, 4, 8}},
      {"WpNormal = Normal", &Members::wpNormal, &Members::normal, false, false, true, false,
       false, true, {1, 2, 4, 8}},
      {"WpExpand = Expand", &Members::wpExpand, &Members::expand, true, true, true, false, true,
       true, {2, 4, 8}},
      {"PdNormal = Normal", &Members::pdNormal, &Members::normal, false, false, false, false,
       false, true, {1, 2, 4, 8}},
      {"PdExpand = Expand", &Members::pdExpand, &Members::expand, true, true, false, false, true,
       true, {2, 4, 8}},
      {"PdReduce = Reduce", &Members::pdReduce, &Members::reduce, false, false, false, false,
       false, true, {0x20001}},
      {"UserPd = User", &Members::userPd, &Members::user, false, false, false, false, false,
       true, {1, 2, 4, 8}},
  };
  for (const Members& m : Family()) {
    for (const Pair& p : pairs) {
      if (m.*p.a == nullptr || m.*p.b == nullptr) continue;
      const LinePair img = Mixed(36, p.userBits, p.identicalLines);
      for (int mode : p.modes) {
        KernelArgs s;
        s.kernel = m.*p.a;
        s.inks = m.n;
        s.lut0 = CoordLut(m.n).rec.get();
        s.lut1 = CoordLut1(m.n).rec.get();
        s.mode = mode;
        s.startX = 2;
        s.endX = 35;
        s.intentInput = true;
        s.seed = 0x2545F491u;
        // Every call starts with the user table; W-print sides replace it with the plain block
        // below.
        s.kindData = UserTable(m.n).data();
        // t copies all of s before the per-side settings, so only the kernel, sameLine and
        // kindData can differ.
        KernelArgs t = s;
        t.kernel = m.*p.b;
        s.sameLine = p.expandA;
        t.sameLine = p.expandB;
        if (p.wpA) s.kindData = &kPlainWp;
        if (p.wpB) t.kindData = &kPlainWp;
        const CallResult ra = RunKernel(s, img);
        const CallResult rb = RunKernel(t, img);
        const bool lineZeroOnly = p.expandA || p.expandB;
        EXPECT_EQ(ra.area[0], rb.area[0]) << p.name;
        EXPECT_EQ(ra.area[1], rb.area[1]) << p.name;
        EXPECT_EQ(Written(ra, m.n, lineZeroOnly), Written(rb, m.n, lineZeroOnly))
            << m.n << "C " << p.name << " mode " << mode;
      }
    }
  }
}

// 16-bit samples convert exactly as 8-bit samples of their high byte (the
// fixture gives every 16-bit sample a varying low byte).
TEST(Color3DFamily, SixteenBitSamplesUseTheHighByte) {
  const LinePair img = Mixed(30, true);
  const LinePair same = Mixed(30, true, true);
  for (const Members& m : Family()) {
    for (const Kind& kind : kKinds) {
      if (m.*kind.fn == nullptr) continue;
      for (int mode : ModesOf(kind)) {
        KernelArgs s = CallFor(m, kind, mode, 2, 28);
        const CallResult a = RunKernel(s, kind.expand ? same : img);
        // Switches the fixture to 16-bit samples; the expected planes are unchanged.
        s.sampleType = 2;
        const CallResult b = RunKernel(s, kind.expand ? same : img);
        EXPECT_EQ(Written(a, m.n, kind.expand), Written(b, m.n, kind.expand))
            << Label(m, kind, mode);
        // Pointer advances, counted in samples, must not depend on the sample size.
        for (int c = 0; c < 6; ++c) EXPECT_EQ(a.channelAdvance[c], b.channelAdvance[c]);
      }
    }
  }
}

// Every byte of the object outside the writing area keeps its value, except
// the one column past the area that mode 1 writes after an odd count; every
// byte inside is written; the pointers end where the walk leaves them.
TEST(Color3DFamily, NothingOutsideTheWritingArea) {
  // Each case runs twice with fills 0x00 and 0xFF: bytes equal in both runs were written, and
  // bytes still equal to their fill were not.
  const LinePair img = Mixed(40, true);
  const LinePair same = Mixed(40, true, true);
  for (const Members& m : Family()) {
    for (const Kind& kind : kKinds) {
      if (m.*kind.fn == nullptr) continue;
      for (int mode : ModesOf(kind)) {
        for (int startX : {0, 3, 4}) {
          // Reduce consumes input pixels in pairs, so odd starts are skipped.
          if (kind.reduce && (startX & 1)) continue;
          // With starts 0, 3 and 4, endX 33 gives counts 33, 30 and 29, covering both parities for
          // mode 1; reduce takes 36 to stay even.
          const int endX = kind.reduce ? 36 : 33;
          KernelArgs s = CallFor(m, kind, mode, startX, endX);
          // Wide enough for mode 8 times 40 pixels plus three extra columns, so bytes past every
          // area exist to check.
          s.width = 8 * 40 + 3;
          s.fill = 0x00;
          const CallResult a = RunKernel(s, kind.expand ? same : img);
          s.fill = 0xFF;
          const CallResult b = RunKernel(s, kind.expand ? same : img);
          // Reduce halves the pixel range (start 4, end 36 gives 2 to 18); otherwise each pixel
          // spans mode columns (mode 4, start 3 gives 12 to 132).
          const int first = kind.reduce ? startX / 2 : mode * startX;
          const int last = kind.reduce ? endX / 2 : mode * endX;
          ASSERT_EQ(a.area[0], first) << Label(m, kind, mode);
          ASSERT_EQ(a.area[1], last) << Label(m, kind, mode);
          const bool oddTail = !kind.reduce && mode == 1 && ((endX - startX) & 1);
          const int lines = kind.expand ? 1 : 2;
          auto check = [&](const std::vector<BYTE>& pa, const std::vector<BYTE>& pb, int line,
                           const std::string& what) {
            for (std::size_t i = 0; i < pa.size(); ++i) {
              const int ii = static_cast<int>(i);
              const bool inside = ii >= first && ii < last;
              const bool tail = oddTail && ii == last;
              if (line >= lines) {
                ASSERT_TRUE(pa[i] == 0x00 && pb[i] == 0xFF)
                    << Label(m, kind, mode) << " " << what << " line 1 written at " << i;
              } else if (inside) {
                ASSERT_EQ(pa[i], pb[i]) << Label(m, kind, mode) << " " << what << " at " << i;
              } else if (!tail) {
                ASSERT_TRUE(pa[i] == 0x00 && pb[i] == 0xFF)
                    << Label(m, kind, mode) << " " << what << " outside at " << i;
              }
            }
          };
          for (int l = 0; l < 2; ++l) {
            for (int k = 0; k < m.n; ++k) {
              check(a.ink[l][k], b.ink[l][k], l, "ink " + std::to_string(k));
            }
            check(a.intent[l], b.intent[l], l, "intent");
          }
          // Pointer advance, in samples and intent bytes.
          int consumed;
          if (kind.reduce) {
            consumed = endX;
          } else if (mode == 1) {
            // Mode 1 rounds the count up to pairs: start 0, end 33 consumes 34; start 3 consumes
            // 33; start 4 consumes 34.
            consumed = startX + ((endX - startX + 1) / 2) * 2;
          } else {
            consumed = endX;
          }
          for (int c = 0; c < 6; ++c) {
            const int expect = (kind.expand && c >= 3) ? 0 : consumed * 3;
            EXPECT_EQ(a.channelAdvance[c], expect) << Label(m, kind, mode) << " channel " << c;
          }
          EXPECT_EQ(a.intentAdvance[0], consumed) << Label(m, kind, mode);
          EXPECT_EQ(a.intentAdvance[1], kind.expand ? 0 : consumed) << Label(m, kind, mode);
        }
      }
    }
  }
}

// Without intent input every pixel is class 0; the object's intent lines get
// zeros; without intent planes the ink planes do not change.
TEST(Color3DFamily, IntentPlanesAndNoIntentInput) {
  // Without user bits; Normal at mode 1 over pixels 0 to 30.
  const LinePair img = Mixed(30, false);
  for (const Members& m : Family()) {
    KernelArgs s = CallFor(m, kKinds[0], 1, 0, 30);
    s.intentInput = false;
    const CallResult a = RunKernel(s, img);
    for (int i = 0; i < 30; ++i) {
      // With intent input off, both intent lines are written as zeros.
      ASSERT_EQ(a.intent[0][i], 0);
      ASSERT_EQ(a.intent[1][i], 0);
    }
    s.intentPlanes = false;
    const CallResult b = RunKernel(s, img);
    EXPECT_TRUE(b.intent[0].empty());
    // 60 is the two intent lines of 30 bytes each that Written drops when there are no intent
    // planes.
    EXPECT_EQ(Written(a, m.n, false).size(), Written(b, m.n, false).size() + 60);
    for (int k = 0; k < m.n; ++k) EXPECT_EQ(a.ink[0][k], b.ink[0][k]);
  }
}

// Each dispatch table lists rows for the ink counts in Family order and ends with colorNum -1;
// this checks which kernel fills each slot.
TEST(Color3DFamily, Tables) {
  struct Table {
    const ColorCvtFuncTableRow* rows;
    int kind;  // 0 plain, 1 user, 2 wprint, 3 pd, 4 user pd
  } tables[] = {{Color3DFuncTable, 0},
                {Color3DUserSpecFuncTable, 1},
                {Color3DWprintFuncTable, 2},
                {Color3DPatternDFuncTable, 3},
                {Color3DUserSpecPatternDFuncTable, 4}};
  const int counts[] = {1, 4, 5, 6, 7, 8, 9, 10, 12};
  for (const Table& t : tables) {
    int row = 0;
    for (int n : counts) {
      const ColorCvtFuncTableRow& r = t.rows[row++];
      ASSERT_EQ(r.colorNum, n);
      // Finds the Members row for n by scanning the whole family.
      const Members* m = nullptr;
      for (const Members& f : Family()) {
        if (f.n == n) m = &f;
      }
      ASSERT_NE(m, nullptr);
      switch (t.kind) {
        case 0:
          EXPECT_EQ(r.expand, m->expand);
          EXPECT_EQ(r.normal, m->normal);
          EXPECT_EQ(r.reduce, m->reduce);
          break;
        case 1:
          EXPECT_EQ(r.expand, m->user);
          EXPECT_EQ(r.normal, m->user);
          EXPECT_EQ(r.reduce, &HVNColorConvertDummy);
          break;
        case 2:
          EXPECT_EQ(r.expand, m->wpExpand);
          EXPECT_EQ(r.normal, m->wpNormal);
          EXPECT_EQ(r.reduce, &HVNColorConvertDummyWp);
          break;
        case 3:
          EXPECT_EQ(r.expand, m->pdExpand);
          EXPECT_EQ(r.normal, m->pdNormal);
          EXPECT_EQ(r.reduce, m->pdReduce);
          break;
        default:
          EXPECT_EQ(r.expand, m->userPd);
          EXPECT_EQ(r.normal, m->userPd);
          // The 1-ink row has no user pattern-dither kernel, so its reduce slot is null like its
          // others.
          EXPECT_EQ(r.reduce, n == 1 ? nullptr : &HVNColorConvertDummy);
          break;
      }
    }
    EXPECT_EQ(t.rows[row].colorNum, -1);
  }
  // Matches the 64 grid points per axis that the fixture LUTs are built with.
  EXPECT_EQ(HVNGetColorCvt3DLutGridNumCore(), 64);

  // The empty kernels touch nothing.
  KernelArgs s;
  // The dummy kernel run with a reduce mode word must leave every byte as the fixture's untouched
  // value 0xA5, as the hand-worked cases also expect.
  s.kernel = HVNColorConvertDummy;
  s.lut0 = CoordLut(4).rec.get();
  s.mode = 0x20001;
  s.endX = 8;
  const CallResult r = RunKernel(s, Uniform(8, {1, 2, 3}));
  EXPECT_EQ(r.Ink(0, 0, 0), 0xA5);
  // No area and no pointer advance.
  EXPECT_EQ(r.area[1], 0);
  EXPECT_EQ(r.channelAdvance[0], 0);
  s.kernel = HVNColorConvertDummyWp;
  EXPECT_EQ(RunKernel(s, Uniform(8, {1, 2, 3})).Ink(1, 3, 2), 0xA5);
}

}  // namespace
