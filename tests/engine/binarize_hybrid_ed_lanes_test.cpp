// Error diffusion of several calls side by side in vector lanes: every named
// kernel against its scalar form called once per call, on every dispatch
// target.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/HVN8BinarizeHybridED.h"
#include "engine/HVN8BinarizeHybridEDCore.h"
#include "engine/HVN8BinarizeHybridEDVec.h"
#include "engine/hwy_targets.h"
#include "engine/hybrid_ed_fixture.h"
#include "tools/lib/dither_matrix.h"

namespace {

using qr_tools::DitherMatrix;

struct Named {
  const char* name;
  HVNHybridEDKernel kernel;
  int bits;
};

// Dot set (0 SML, 1 ML, 2 L; 1-bit 0) and footprint set (0 hybrid 1x1, then
// error diffusion only 1x1, 2x1, 4x1, 1x2) of a kernel, from its name.
int DotSetOf(const std::string& name) {
  if (name.find("_SML") != std::string::npos) return 0;
  if (name.find("_ML") != std::string::npos) return 1;
  return name.find("_L") != std::string::npos ? 2 : 0;
}

int FootSetOf(const std::string& name) {
  const bool hybrid = name[0] == 'H';
  if (name.find("1x1") != std::string::npos) return hybrid ? 0 : 1;
  if (name.find("2x1") != std::string::npos) return 2;
  if (name.find("4x1") != std::string::npos) return 3;
  return 4;
}

// Every kernel the object can select.
const Named kKernels[] = {
    {"H1_1x1", HVNBinarizeHybridEDIn8BitOut1Bit_1x1, 1},
    {"H2_1x1_SML", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML, 2},
    {"H2_1x1_ML", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML, 2},
    {"H2_1x1_L", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L, 2},
    {"H1_2x1", HVNBinarizeHybridEDIn8BitOut1Bit_2x1, 1},
    {"H2_2x1_SML", HVNBinarizeHybridEDIn8BitOut2Bit_2x1_SML, 2},
    {"H2_2x1_ML", HVNBinarizeHybridEDIn8BitOut2Bit_2x1_ML, 2},
    {"H2_2x1_L", HVNBinarizeHybridEDIn8BitOut2Bit_2x1_L, 2},
    {"H1_4x1", HVNBinarizeHybridEDIn8BitOut1Bit_4x1, 1},
    {"H2_4x1_SML", HVNBinarizeHybridEDIn8BitOut2Bit_4x1_SML, 2},
    {"H2_4x1_ML", HVNBinarizeHybridEDIn8BitOut2Bit_4x1_ML, 2},
    {"H2_4x1_L", HVNBinarizeHybridEDIn8BitOut2Bit_4x1_L, 2},
    {"H1_1x2", HVNBinarizeHybridEDIn8BitOut1Bit_1x2, 1},
    {"H2_1x2_SML", HVNBinarizeHybridEDIn8BitOut2Bit_1x2_SML, 2},
    {"H2_1x2_ML", HVNBinarizeHybridEDIn8BitOut2Bit_1x2_ML, 2},
    {"H2_1x2_L", HVNBinarizeHybridEDIn8BitOut2Bit_1x2_L, 2},
    {"A1_1x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1, 1},
    {"A2_1x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML, 2},
    {"A2_1x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML, 2},
    {"A2_1x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L, 2},
    {"A1_2x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1, 1},
    {"A2_2x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML, 2},
    {"A2_2x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML, 2},
    {"A2_2x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L, 2},
    {"A1_4x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1, 1},
    {"A2_4x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML, 2},
    {"A2_4x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML, 2},
    {"A2_4x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L, 2},
    {"A1_1x2", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2, 1},
    {"A2_1x2_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML, 2},
    {"A2_1x2_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML, 2},
    {"A2_1x2_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L, 2},
};

// The three 2-bit kernels of a 2-bit kernel's footprint set (SML, ML, L), in
// table order: a group may mix dot sets.
std::vector<HVNHybridEDKernel> SiblingsOf(int index) {
  if (kKernels[index].bits == 1) return {kKernels[index].kernel};
  const int first = index - (index % 4) + 1;
  return {kKernels[first].kernel, kKernels[first + 1].kernel, kKernels[first + 2].kernel};
}

enum Row { kFlat, kRamp, kPhoto, kNoise };
const char* const kRowNames[] = {"flat", "ramp", "photo", "noise"};

// A line of ink values: flat, a ramp, a slowly wandering tone with grain and
// hard edges, or noise.
std::vector<BYTE> InkLine(Row kind, int pixels, std::uint32_t seed) {
  std::vector<BYTE> row(static_cast<std::size_t>(pixels) + 8);
  std::mt19937 rng(seed);
  int tone = static_cast<int>(rng() % 256);
  int drift = 1;
  for (std::size_t x = 0; x < row.size(); ++x) {
    switch (kind) {
      case kFlat: row[x] = static_cast<BYTE>(40 + seed % 180); break;
      case kRamp: row[x] = static_cast<BYTE>((x * 256 / row.size() + seed) % 256); break;
      case kPhoto:
        if (rng() % 60 == 0) tone = static_cast<int>(rng() % 256);
        if (rng() % 8 == 0) drift = static_cast<int>(rng() % 3) - 1;
        tone = std::clamp(tone + drift, 0, 255);
        row[x] = static_cast<BYTE>(std::clamp(tone + static_cast<int>(rng() % 7) - 3, 0, 255));
        break;
      case kNoise: row[x] = static_cast<BYTE>(rng()); break;
    }
  }
  return row;
}

// Rate rows of one call: cumulative rates per level; a band of ink values
// has all three equal, so that where they fire every level fires (a forced
// dot for the SML and ML sets). Each call gets its own rates.
std::vector<std::int32_t> CallRates(int bits, int variant) {
  std::vector<std::int32_t> t;
  for (int q = 0; q < 256; ++q) {
    const int r1 = std::clamp(q * 16 - variant * 7, 0, 4095);
    if (bits == 1) {
      t.push_back(r1);
    } else if (q >= 150 && q < 190) {
      for (int k = 0; k < 3; ++k) t.push_back(r1);
    } else {
      t.push_back(r1);
      t.push_back(r1 * r1 / 4080);
      t.push_back(r1 * r1 / 4080 * r1 / 4080);
    }
  }
  return t;
}

std::vector<std::int32_t> Curves() { return qr_test::HybridEDCurves(); }

// One call's data: ink lines, rates, matrix, error row (with margins), dots
// and counts, kept over several lines.
struct CallData {
  HVNHybridEDKernel kernel;
  std::vector<std::vector<BYTE>> ink;
  std::vector<std::int32_t> rates;
  HVNRateTable tables[2];
  HVNDthOffEntry off;
  std::vector<std::int32_t> errors;
  std::vector<BYTE> out;
  HVNBnrzCountArray counts{};
};

// `calls` calls of kernel `index` (dot sets mixed) over `lines` lines of
// span [start, start + width) on an image of width + start + 9 pixels:
// the job list against each call's scalar kernel in turn, line by line, with
// the error rows carried on.
void CheckGroup(int index, Row kind, int calls, int start, int width, int lines,
                DitherMatrix& m) {
  SCOPED_TRACE(std::string(kKernels[index].name) + " " + kRowNames[kind] + " calls " +
               std::to_string(calls) + " start " + std::to_string(start) + " width " +
               std::to_string(width));
  const int bits = kKernels[index].bits;
  const int pixels = start + width + 9;
  const auto sibs = SiblingsOf(index);
  const auto curves = Curves();
  std::vector<CallData> lane(static_cast<std::size_t>(calls)), ref(static_cast<std::size_t>(calls));
  for (int c = 0; c < calls; ++c) {
    CallData& d = lane[static_cast<std::size_t>(c)];
    d.kernel = c == 0 ? kKernels[index].kernel : sibs[static_cast<std::size_t>(c) % sibs.size()];
    for (int l = 0; l < lines; ++l) {
      d.ink.push_back(InkLine(kind, pixels, static_cast<std::uint32_t>(31 * c + 7 * l + index)));
    }
    d.rates = CallRates(bits, c);
    d.off = HVNDthOffEntry{3 * c, 5 * c};
    d.errors.assign(static_cast<std::size_t>(pixels) + 60, 0);
    std::mt19937 rng(static_cast<std::uint32_t>(c + 100));
    for (std::int32_t& e : d.errors) e = static_cast<std::int32_t>(rng() % 4001) - 2000;
    d.out.assign(static_cast<std::size_t>(pixels) / 4 + 8, static_cast<BYTE>(0x5A + c));
  }
  ref = lane;
  // The lane core itself, for every group size it takes (the job list uses
  // it only for larger groups).
  std::vector<CallData> core = lane;
  const bool coreRuns = hvn_bnrz::EdLaneWidth() >= calls;
  for (std::size_t c = 0; c < lane.size(); ++c) {
    for (CallData* d : {&lane[c], &ref[c], &core[c]}) {
      d->tables[0] = {d->rates.data(), 256};
      d->tables[1] = {nullptr, 0};
    }
  }
  for (int l = 0; l < lines; ++l) {
    std::vector<HVNHybridEDJob> jobs;
    for (CallData& d : lane) {
      jobs.push_back({d.kernel,
                      {d.out.data(), &d.counts, d.ink[l].data(), d.errors.data() + 30, d.tables,
                       m.info(), &d.off, curves.data(), start, width, l, nullptr}});
    }
    HVNRunHybridEDJobs(jobs.data(), static_cast<int>(jobs.size()));
    if (coreRuns) {
      std::vector<hvn_bnrz::EdCall> coreCalls;
      std::vector<int> dotSets;
      for (CallData& d : core) {
        coreCalls.push_back({d.out.data(), &d.counts, d.ink[l].data(), d.errors.data() + 30,
                             d.tables, m.info(), &d.off, curves.data(), start, width, l, nullptr});
        for (const Named& n : kKernels) {
          if (n.kernel == d.kernel) dotSets.push_back(DotSetOf(n.name));
        }
      }
      ASSERT_TRUE(hvn_bnrz::DiffuseLanesVector(coreCalls.data(), dotSets.data(), calls, bits,
                                               FootSetOf(kKernels[index].name)));
    }
    for (CallData& d : ref) {
      hvn_bnrz::ScalarHybridEDKernel(d.kernel)(d.out.data(), &d.counts, d.ink[l].data(), nullptr,
                                                d.errors.data() + 30, d.tables, m.info(), &d.off,
                                                curves.data(), start, width, l);
    }
    for (std::size_t c = 0; c < lane.size(); ++c) {
      SCOPED_TRACE("call " + std::to_string(c) + " line " + std::to_string(l));
      ASSERT_EQ(lane[c].out, ref[c].out);
      ASSERT_EQ(lane[c].errors, ref[c].errors);
      for (int v = 0; v < 4; ++v) ASSERT_EQ(lane[c].counts.count[v], ref[c].counts.count[v]);
      if (coreRuns) {
        ASSERT_EQ(core[c].out, ref[c].out);
        ASSERT_EQ(core[c].errors, ref[c].errors);
        for (int v = 0; v < 4; ++v) ASSERT_EQ(core[c].counts.count[v], ref[c].counts.count[v]);
      }
    }
  }
}

class HybridEDLanesTest : public ::testing::TestWithParam<std::int64_t> {
 protected:
  void SetUp() override { forced_.emplace(GetParam()); }
  void TearDown() override { forced_.reset(); }

 private:
  std::optional<qr_test::ForcedTarget> forced_;
};

// Span widths from one pixel to three vector lengths and tails, and past a
// pass of the kernels; starts on and off a byte boundary.
TEST_P(HybridEDLanesTest, EveryKernelMatchesScalarCallByCall) {
  DitherMatrix m(64, 64, DitherMatrix::Permutation(64, 64, 3), 17, 29);
  const int widths[] = {1, 2, 3, 5, 8, 9, 15, 16, 17, 24, 31, 33, 47, 48, 49, 255, 256, 300, 700};
  int round = 0;
  for (int k = 0; k < static_cast<int>(std::size(kKernels)); ++k) {
    for (int w : widths) {
      for (int kind = 0; kind < 4; ++kind) {
        const int calls = 1 + round % 16;
        const int start = (round / 16) % 3 == 0 ? 0 : (round / 16) % 3 == 1 ? 3 : 5;
        ++round;
        CheckGroup(k, Row(kind), calls, start, w, 3, m);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Every group size from 1 to 16 on long noise and photo lines.
TEST_P(HybridEDLanesTest, GroupSizesOneToSixteen) {
  DitherMatrix m(32, 32, DitherMatrix::Permutation(32, 32, 8), 5, 11);
  for (int calls = 1; calls <= 16; ++calls) {
    for (int k : {2, 8, 21, 27}) {
      CheckGroup(k, calls % 2 == 0 ? kNoise : kPhoto, calls, 1, 1000, 4, m);
      if (HasFatalFailure()) return;
    }
  }
}

// A list mixing kernels, spans and an empty span: each call as if alone.
TEST_P(HybridEDLanesTest, MixedListRunsEachCallAsAlone) {
  DitherMatrix m(16, 16, DitherMatrix::Permutation(16, 16, 4), 3, 5);
  const auto curves = Curves();
  const int kinds[] = {1, 2, 3, 17, 21, 1, 2, 5, 17, 3};
  const int starts[] = {0, 0, 0, 0, 0, 4, 0, 0, 2, 0};
  const int lengths[] = {300, 300, 300, 300, 300, 300, 0, 300, 290, 300};
  constexpr int n = 10;
  std::vector<CallData> lane(n);
  for (int c = 0; c < n; ++c) {
    CallData& d = lane[static_cast<std::size_t>(c)];
    d.kernel = kKernels[kinds[c]].kernel;
    d.ink.push_back(InkLine(kNoise, 320, static_cast<std::uint32_t>(c)));
    d.rates = CallRates(kKernels[kinds[c]].bits, c);
    d.off = HVNDthOffEntry{c, 2 * c};
    d.errors.assign(320 + 60, 100 * c);
    d.out.assign(100, 0x33);
  }
  std::vector<CallData> ref = lane;
  std::vector<HVNHybridEDJob> jobs;
  for (std::size_t c = 0; c < lane.size(); ++c) {
    for (CallData* d : {&lane[c], &ref[c]}) d->tables[0] = {d->rates.data(), 256};
    CallData& d = lane[c];
    jobs.push_back({d.kernel,
                    {d.out.data(), &d.counts, d.ink[0].data(), d.errors.data() + 30, d.tables,
                     m.info(), &d.off, curves.data(), starts[c], lengths[c], 7, nullptr}});
  }
  HVNRunHybridEDJobs(jobs.data(), n);
  for (std::size_t c = 0; c < ref.size(); ++c) {
    CallData& d = ref[c];
    hvn_bnrz::ScalarHybridEDKernel(d.kernel)(d.out.data(), &d.counts, d.ink[0].data(), nullptr,
                                              d.errors.data() + 30, d.tables, m.info(), &d.off,
                                              curves.data(), starts[c], lengths[c], 7);
    EXPECT_EQ(lane[c].out, d.out) << c;
    EXPECT_EQ(lane[c].errors, d.errors) << c;
    for (int v = 0; v < 4; ++v) EXPECT_EQ(lane[c].counts.count[v], d.counts.count[v]) << c;
  }
}

// Tables kept per ink: the same job list with a cache per call, the rates of
// one call changed between lines, matches the scalar form.
TEST_P(HybridEDLanesTest, OwnTableCachesFollowRateChanges) {
  DitherMatrix m(64, 64, DitherMatrix::Permutation(64, 64, 6), 9, 13);
  const auto curves = Curves();
  constexpr int n = 6;
  std::vector<CallData> lane(n);
  std::vector<hvn_bnrz::EdTableCache> caches(n);
  for (int c = 0; c < n; ++c) {
    CallData& d = lane[static_cast<std::size_t>(c)];
    d.kernel = kKernels[2 + c % 3].kernel;
    for (int l = 0; l < 3; ++l) d.ink.push_back(InkLine(kPhoto, 512, static_cast<std::uint32_t>(c + 9 * l)));
    d.rates = CallRates(2, c);
    d.off = HVNDthOffEntry{c, c};
    d.errors.assign(512 + 60, 0);
    d.out.assign(140, 0);
  }
  std::vector<CallData> ref = lane;
  for (int l = 0; l < 3; ++l) {
    if (l == 2) {
      // Same table storage, new values: the cache must notice.
      for (CallData* d : {&lane[3], &ref[3]}) {
        for (std::int32_t& r : d->rates) r = r / 2;
      }
    }
    std::vector<HVNHybridEDJob> jobs;
    for (std::size_t c = 0; c < lane.size(); ++c) {
      for (CallData* d : {&lane[c], &ref[c]}) d->tables[0] = {d->rates.data(), 256};
      CallData& d = lane[c];
      jobs.push_back({d.kernel,
                      {d.out.data(), &d.counts, d.ink[l].data(), d.errors.data() + 30, d.tables,
                       m.info(), &d.off, curves.data(), 0, 500, l, &caches[c]}});
    }
    HVNRunHybridEDJobs(jobs.data(), n);
    for (std::size_t c = 0; c < ref.size(); ++c) {
      CallData& d = ref[c];
      hvn_bnrz::ScalarHybridEDKernel(d.kernel)(d.out.data(), &d.counts, d.ink[l].data(), nullptr,
                                                d.errors.data() + 30, d.tables, m.info(), &d.off,
                                                curves.data(), 0, 500, l);
      ASSERT_EQ(lane[c].out, d.out) << c << " line " << l;
      ASSERT_EQ(lane[c].errors, d.errors) << c << " line " << l;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, HybridEDLanesTest,
                         ::testing::ValuesIn(qr_test::DispatchTargets()),
                         [](const auto& info) { return qr_test::TargetLabel(info.param); });

}  // namespace
