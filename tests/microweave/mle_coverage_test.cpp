// Coverage of the pass planner: for each unit below and each page length,
// every raster of the page is printed exactly once per colour and copy (one
// plain nozzle, or one earlier/later POL pair), and nothing outside it.
#include <gtest/gtest.h>

#include "tests/microweave/mle_support.h"

namespace {

using namespace mle_test;

// One pass per raster band: 16 nozzles at pitch 1, feed 16.
ModelDesc SinglePass() {
  ModelDesc m;
  UnitDesc u;
  u.layers = {Lay(1, 0, 0, {16}, {{0, 16}})};
  m.units = {u};
  return m;
}

// Two-pass interleave: 7 nozzles at pitch 2, feed 7 from raster 7; a top
// phase of two passes (0 and 1) fills the rasters above the first normal
// pass; the later passes take over what they share (update).
ModelDesc Interleave() {
  ModelDesc m;
  m.headNozzles = {7};
  UnitDesc u;
  u.pitch = 2;
  u.layers = {
      Lay(0, 0, 1, {1, 6}, {{0, 7}, {0, 7}}),
      Lay(1, 7, 0, {7}, {{0, 7}}),
  };
  m.units = {u};
  m.cyclePasses = 2;
  return m;
}

// Vertical overlap of consecutive passes under POL masks: 10 nozzles at
// pitch 1, feed 8; the last two nozzles of a pass print under the later
// mask, the first two of the next pass under the earlier one. The top pass
// hands its last two nozzles to the first normal pass the same way through
// the priority POL layer (the normal layer's update has cleared them first).
ModelDesc PassOverlap() {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.layers = {
      Lay(0, 0, 1, {8}, {{0, 10}}),
      Lay(1, 8, 0, {8}, {{0, 10}}),
      Lay(3, 8, 0, {8}, {{0, 2}}, {1}, {0}, {1}),
      Lay(4, 8, 0, {8}, {{8, 10}}, {1}, {0}, {2}),
      Lay(13, 0, 8, {8}, {{0, 2}}, {1}, {0}, {1}),
  };
  m.units = {u};
  return m;
}

// Two heads of 6 nozzles sharing 2 (virtual nozzles 0..9): both heads print
// the shared nozzles 4 and 5 under the head-overlap mask.
ModelDesc TwoHeads() {
  ModelDesc m;
  m.headNozzles = {6, 6};
  m.headOverlap = {2};
  UnitDesc u;
  u.layers = {
      Lay(1, 0, 0, {10}, {{0, 10}}),
      Lay(36, 0, 0, {10}, {{4, 6}}, {1}, {0}, {0}),
  };
  m.units = {u};
  return m;
}

// Footer: the normal passes stop 20 rasters above the page end; footer
// passes every 3 rasters take over the rasters the normal cycle would still
// have printed (its continuation is the candidate layer).
ModelDesc Footer() {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.layers = {
      Lay(1, 0, -20, {10}, {{0, 10}}),
      Lay(5, 0, 0, {10}, {{0, 10}}),
      Lay(2, -15, -1, {3}, {{0, 10}}),
  };
  m.units = {u};
  return m;
}

// Footer unit with feed-adjusted alignment: each footer feed grows by the
// normal feed less the bias (10 - 8): footer passes every 5 rasters.
ModelDesc FooterFeedAdjusted() {
  ModelDesc m = Footer();
  m.units[0].flags = MLE_UF_FEED_ADJUSTED;
  m.units[0].feedBias = 8;
  return m;
}

// Switch phase (alignment through table C): the normal passes stop where
// the switch layer's cycle takes over. Table C of one entry of 10 aligns the
// switch start to the normal cycle for every page length:
// x = L + 10 - 20, d = x mod 10, switch start L - d - 20 + 10 - 10, normal
// end one raster above it.
ModelDesc Switch() {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.tableC = {{10, 0, 0}};
  u.layers = {Lay(1, 0, -21, {10}, {{0, 10}}), Lay(6, -20, -1, {10}, {{0, 10}})};
  m.units = {u};
  return m;
}

// Switch to passes of the other second code: the first switch pass starts 5
// rasters into the last normal pass (table C's adjust -5); the shared
// rasters are printed by both passes under the switch masks (mark 5).
ModelDesc SwitchSides() {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.tableC = {{10, -5, 0}};
  u.layers = {Lay(1, 0, -20, {10}, {{0, 10}}, {1}, {1}), Lay(6, -15, -1, {10}, {{0, 10}}, {1}, {2})};
  m.units = {u};
  return m;
}

// Switch then footer: the candidates continue the switch cycle, whose last
// planned pass depends on the page length; footer passes every 3 rasters
// from 20 above the page end claim what the continued switch cycle would
// have printed.
ModelDesc SwitchFooter() {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.tableC = {{10, 0, 0}};
  u.layers = {Lay(1, 0, -41, {10}, {{0, 10}}), Lay(6, -40, -21, {10}, {{0, 10}}),
              Lay(5, -40, 0, {10}, {{0, 10}}), Lay(2, -20, -1, {3}, {{0, 10}})};
  m.units = {u};
  return m;
}

// Switch to the other second code, then a footer that continues the switch
// cycle (its candidates carry the switch's second code).
ModelDesc SwitchSidesFooter() {
  ModelDesc m = SwitchSides();
  UnitDesc& u = m.units[0];
  u.layers[1].end = -11;
  u.layers.push_back(Lay(5, -15, 0, {10}, {{0, 10}}, {1}, {2}));
  u.layers.push_back(Lay(2, -10, -1, {3}, {{0, 10}}, {1}, {2}));
  return m;
}

// Feed transition then footer: table B of one entry of 10 puts the
// transition start on the normal cycle; transition passes (feed 7) and
// footer passes (feed 3) claim the rasters of the continued normal cycle.
ModelDesc Transition() {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.tableB = {{10, 0, 0, 0}};
  u.layers = {Lay(1, 0, -31, {10}, {{0, 10}}), Lay(10, -30, -12, {7}, {{0, 10}}),
              Lay(5, 0, 0, {10}, {{0, 10}}), Lay(2, -10, -1, {3}, {{0, 10}})};
  m.units = {u};
  return m;
}

// Feed transition with marked tails: the companion layer gives each
// transition pass a tail of 3 nozzles printed under the later pass's mask,
// which the next pass on those rasters prints under the earlier one's. The
// footer starts 13 rasters above the page end, above the last transition
// pass's tail (that pass stands at most 12 above the end).
ModelDesc TransitionTails() {
  ModelDesc m = Transition();
  m.units[0].layers.insert(m.units[0].layers.begin() + 2,
                           Lay(12, -30, -12, {7}, {{0, 3}}, {1}, {0}, {4}));
  m.units[0].layers.back().start = -13;
  return m;
}

// Two copies of every raster: two passes at each position (feeds 0 and
// 10), the first printing copy 1, the second copy 2 (each under its own
// mask in the printer's data path).
ModelDesc TwoCopies() {
  ModelDesc m;
  m.headNozzles = {10};
  m.cyclePasses = 2;
  UnitDesc u;
  u.layers = {Lay(1, 0, 0, {0, 10}, {{0, 10}, {0, 10}}, {1, 2}, {0}, {0, 1})};
  m.units = {u};
  return m;
}

// The feed transition aligned by the fixed rule without transition
// positioning (unit flag 0x20): the table-A lookup takes the table-B
// remainder itself.
ModelDesc TransitionFixed() {
  ModelDesc m = Transition();
  m.units[0].flags = MLE_UF_FIXED_TRANSITION;
  return m;
}

// The feed transition aligned with feed adjustment (unit flag 0x40): a
// bias equal to the normal feed leaves the feeds as they are; the
// transition spans four passes (transitionSpan 4: its end is its start plus
// three feeds of 7).
ModelDesc TransitionAdjusted() {
  ModelDesc m = Transition();
  m.units[0].flags = MLE_UF_FEED_ADJUSTED;
  m.units[0].feedBias = 10;
  m.units[0].transitionSpan = 4;
  return m;
}

// Periodic mode: the top passes repeat the marks of a normal pass, placed
// on the normal cycle continued backwards (pitch 2, 7 nozzles, feed 7). The
// range base 7 puts the top passes at -7, 0 and 7 and the normal start at 14.
ModelDesc Periodic() {
  ModelDesc m = Interleave();
  m.units[0].flags = MLE_UF_PERIODIC;
  m.units[0].rangeBase = 7;
  m.units[0].layers = {Lay(0, 0, 14, {7}, {{0, 7}}), Lay(1, 21, 0, {7}, {{0, 7}})};
  return m;
}

struct Case {
  const char* name;
  ModelDesc (*model)();
  std::vector<std::int32_t> lengths;
  // What the weave must show somewhere on the longest page (so that the
  // check is not passed vacuously): POL pairs, switch pairs, head-shared
  // nozzles.
  bool polPairs = false;
  bool switchPairs = false;
  bool headShared = false;
  int copies = 1;
};

// Colour sets: one colour; two colours whose nozzle 0 sit 3 rasters apart
// (slot offsets 0 and -3: a top margin of -3).
const std::vector<std::vector<int>> kOffsets = {{0}, {0, 3}};
// Blank top: rasters above it are never printed.
const std::vector<int> kBlankTops = {0, 5};

class Coverage : public ::testing::TestWithParam<Case> {};

TEST_P(Coverage, EveryRasterOncePerColourAndCopy) {
  const Case& c = GetParam();
  for (const auto& offsets : kOffsets) {
    ModelDesc desc = c.model();
    desc.colorCodes.clear();
    desc.colorOffsets = offsets;
    std::vector<std::uint8_t> colors;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      desc.colorCodes.push_back(static_cast<int>(i + 1));
      colors.push_back(static_cast<std::uint8_t>(i + 1));
    }
    Model model(desc);
    Engine engine(model);
    ASSERT_EQ(engine.rc, 0);
    for (std::int32_t length : c.lengths) {
      for (int blank : kBlankTops) {
        if (blank >= length) continue;
        const CoverageResult r = Walk(engine.e, length, colors, blank);
        if (length == c.lengths.back()) {
          bool pol = false, sw = false, half = false;
          for (const auto& [key, t] : r.tallies) {
            pol = pol || t.earlier == 2;
            sw = sw || t.other == 4;
          }
          half = r.shared > 0;
          EXPECT_EQ(pol, c.polPairs) << c.name;
          EXPECT_EQ(sw, c.switchPairs) << c.name;
          EXPECT_EQ(half, c.headShared) << c.name;
        }
        const auto faults = Check(r, static_cast<int>(colors.size()), c.copies, blank, length);
        EXPECT_TRUE(faults.empty()) << c.name << " length " << length << " colours " << offsets.size()
                                    << " blank top " << blank << "\n"
                                    << Join(faults);
        MLE_EndPage(engine.e);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, Coverage,
    ::testing::Values(Case{"single pass", &SinglePass, {1, 15, 16, 17, 100, 1000}},
                      Case{"interleave with top", &Interleave, {8, 9, 13, 14, 15, 100, 333}},
                      Case{"pass overlap", &PassOverlap, {9, 10, 16, 17, 18, 100, 257}, true},
                      Case{"two heads", &TwoHeads, {1, 9, 10, 11, 100, 205}, false, false, true},
                      Case{"footer", &Footer, {20, 25, 95, 100, 101, 203}},
                      Case{"footer feed adjusted", &FooterFeedAdjusted, {20, 25, 95, 100, 101, 203}},
                      Case{"switch", &Switch, {31, 32, 40, 99, 100, 101, 255}},
                      Case{"switch sides", &SwitchSides, {31, 32, 40, 99, 100, 101, 255}, false, true},
                      Case{"switch footer", &SwitchFooter, {51, 55, 60, 99, 100, 101, 255}},
                      Case{"switch sides footer", &SwitchSidesFooter, {31, 32, 40, 99, 100, 101, 255}, false, true},
                      Case{"transition", &Transition, {41, 45, 50, 99, 100, 101, 255}},
                      Case{"transition tails", &TransitionTails, {41, 45, 50, 99, 100, 101, 255}, true},
                      Case{"two copies", &TwoCopies, {1, 9, 10, 11, 100, 205}, false, false, false, 2},
                      Case{"transition fixed", &TransitionFixed, {41, 45, 50, 99, 100, 101, 255}},
                      Case{"transition adjusted", &TransitionAdjusted, {41, 45, 50, 99, 100, 101, 255}},
                      Case{"periodic", &Periodic, {35, 36, 50, 100, 333}}),
    [](const auto& info) {
      std::string s = info.param.name;
      for (char& ch : s) {
        if (ch == ' ') ch = '_';
      }
      return s;
    });

}  // namespace
