// Whole jobs of the presets with two heads, a footer phase, a switch weave
// and pass masks: every input dot printed once, by the heads, nozzles and
// passes the weave and its masks give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "tests/microweave/zoth_job_support.h"

namespace {

using qrtools::ZothPreset;
using zoth_test::JobOptions;

class ZothPresetJobTest : public zoth_test::JobFixture {};

qrtools::EscpPage DecodeWithNozzles(const qrtools::ZothModelDesc& model, const JobOptions& o,
                                    const zoth_test::JobRun& run) {
  qrtools::EscpDecodeOptions options;
  options.recordNozzles = true;
  qrtools::EscpDecodeResult decoded;
  zoth_test::DecodeRun(model, o, run, options, &decoded);
  return decoded.pages.empty() ? qrtools::EscpPage{} : decoded.pages[0];
}

TEST_F(ZothPresetJobTest, BothHeadsPrintEveryDotOnce) {
  // Two heads of 32 nozzles overlapping by 4, and the split-line features
  // head (16 + 16 nozzles per line, split in two, overlap 2 x 2): each pass
  // of 60 virtual nozzles prints 60 rasters, head 0 the upper 28 alone and
  // head 1 the lower 28 alone, so both heads carry dots on every page.
  struct Case {
    const char* name;
    qrtools::ZothModelDesc model;
  };
  const Case cases[] = {{"two_heads", qrtools::MakeZothPreset(ZothPreset::kTwoHeads)},
                        {"features_grouping", zoth_test::SplitFeaturesModel()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t source : {1u, 3u}) {
      qrtools::ResetZothAlloc();
      qrtools::ZothHost host;
      const zoth_test::PageImage page = zoth_test::MakePage(c.model.modes[0].colorCount, 260, 5, 2, 31);
      JobOptions o;
      o.paperSource = source;
      if (source == 3) o.pageLength = 21543311;
      const zoth_test::JobRun run = zoth_test::RunJob(c.model, page, o, host);
      zoth_test::ExpectEveryDotOnce(c.model, page, o, run);
      const qrtools::EscpPage got = DecodeWithNozzles(c.model, o, run);
      ASSERT_EQ(got.headDots.size(), 2u);
      EXPECT_GT(got.headDots[0], 0);
      EXPECT_GT(got.headDots[1], 0);
      EXPECT_EQ(got.headDots[0] + got.headDots[1], got.dots);
      EXPECT_EQ(qrtools::ZothAllocState().live, 0);
    }
  }
}

TEST_F(ZothPresetJobTest, GroupingTableKeyedByPageColoursFailsThePage) {
  // Deliberately faulty grouping table: it keys page colours 1 and 2, while
  // the engine looks up the ESC/P codes they map to (00 and 01): no entry
  // matches plane 0's code (18) at page start, nothing printed.
  qrtools::ZothModelDesc faulty = zoth_test::SplitFeaturesModel();
  faulty.modes[0].und->pageCodes = {1, 2};
  const zoth_test::JobRun run = zoth_test::RunJob(faulty, zoth_test::MakePage(2, 40, 4, 2, 3), JobOptions{}, host_);
  EXPECT_EQ(run.startJob, 0);
  EXPECT_EQ(run.startPage, 18);
}

TEST_F(ZothPresetJobTest, FooterPassesPrintThePageEnd) {
  // Sheet page of 300 rasters less the ignore counts 10 and 20: 270. The
  // normal cycle (feed 32) aligns the end to 288 and stops 32 above it, so
  // its last band is 224..255; rasters 256..269 are left to the footer
  // passes (feed 8), which print with nozzles 24..31 only.
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kFooter);
  const zoth_test::PageImage page = zoth_test::MakePage(4, 300, 5, 2, 23);
  JobOptions o;
  const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host_);
  zoth_test::ExpectEveryDotOnce(model, page, o, run);
  const qrtools::EscpPage got = DecodeWithNozzles(model, o, run);
  int footerDots = 0;
  for (const qrtools::EscpPlane& plane : got.planes) {
    for (int y = 256; y < plane.height; ++y) {
      for (int x = 0; x < plane.width; ++x) {
        const int nozzle = plane.nozzleAt(x, y);
        if (nozzle < 0) continue;
        ++footerDots;
        EXPECT_GE(nozzle, 24) << "raster " << y << " dot " << x;
      }
    }
  }
  EXPECT_GT(footerDots, 0);
}

TEST_F(ZothPresetJobTest, FooterWithoutCandidateLayerFailsThePage) {
  // Deliberately faulty copy of the footer preset: without its footer-
  // candidate layer (kind 5) the footer passes have nothing to take over,
  // and planning the page answers 244; nothing is printed.
  qrtools::ZothModelDesc faulty = qrtools::MakeZothPreset(ZothPreset::kFooter);
  std::vector<qrtools::ZothLayerDesc>& layers = faulty.units[0].layers;
  layers.erase(std::remove_if(layers.begin(), layers.end(),
                              [](const qrtools::ZothLayerDesc& l) { return l.code % 20 == 5; }),
               layers.end());
  ASSERT_EQ(layers.size(), 2u);
  const zoth_test::JobRun run = zoth_test::RunJob(faulty, zoth_test::MakePage(4, 100, 4, 2, 3), JobOptions{}, host_);
  EXPECT_EQ(run.startJob, 0);
  EXPECT_EQ(run.startPage, 244);
}

TEST_F(ZothPresetJobTest, SwitchWeaveInterleavesEveryRaster) {
  // The pitch-2 interleave alternates even and odd rasters and hands over to
  // the narrower switch weave near the end: every raster printed once, on
  // page lengths that end at different points of the 64-raster cycle.
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kSwitch);
  for (int rasters : {300, 190, 131}) {
    SCOPED_TRACE(rasters);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    const zoth_test::PageImage page = zoth_test::MakePage(4, rasters, 5, 2, 41);
    JobOptions o;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    zoth_test::ExpectEveryDotOnce(model, page, o, run);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}


// A page on which every dot is printed (values 1 to 3), so that the masks'
// share of each pass shows on every column.
zoth_test::PageImage DensePage(int planes, int rasters, int bytesPerLine) {
  zoth_test::PageImage page;
  page.planes = planes;
  page.rasters = rasters;
  page.bytesPerLine = bytesPerLine;
  page.bits = 2;
  page.bytes.resize(static_cast<std::size_t>(planes) * rasters * bytesPerLine);
  for (std::size_t i = 0; i < page.bytes.size(); ++i) {
    // Dots 1 2 3 1 | 2 3 1 2 | 3 1 2 3, shifting from line to line.
    static const std::uint8_t kBytes[3] = {0x6D, 0xB6, 0xDB};
    page.bytes[i] = kBytes[(i + i / static_cast<std::size_t>(bytesPerLine)) % 3];
  }
  return page;
}

// The pass pairs of the mask presets stand 8 rasters apart and share two
// rasters with the next pair: a raster printed from two positions is
// shared; the pair standing lower prints it with nozzle t (0 or 1) under
// the earlier pass's mask (mark 2), the one above with nozzle 8 + t under
// the later pass's mask (mark 3). For every dot of a shared raster,
// `lower`(plane, t, source dot, page raster) says whether the lower pair
// prints it. Returns the shared rasters seen.
int ExpectSharedRasters(const qrtools::EscpPage& got, int leftOffset,
                        const std::function<bool(int, int, int, int)>& lower) {
  int shared = 0;
  for (int p = 0; p < static_cast<int>(got.planes.size()); ++p) {
    const qrtools::EscpPlane& plane = got.planes[static_cast<std::size_t>(p)];
    for (int y = 0; y < plane.height; ++y) {
      std::set<long long> positions;
      for (int x = 0; x < plane.width; ++x) {
        const int pass = plane.passAt(x, y);
        if (pass >= 0) positions.insert(got.passes.at(static_cast<std::size_t>(pass)).firstRaster);
      }
      if (positions.size() < 2) continue;
      ++shared;
      const long long low = *positions.rbegin();
      const int t = static_cast<int>(y - low);
      if (positions.size() != 2 || (t != 0 && t != 1) || *positions.begin() != low - 8) {
        ADD_FAILURE() << "plane " << p << " raster " << y << " printed from " << positions.size()
                      << " positions, not by two pairs 8 rasters apart";
        continue;
      }
      int wrong = 0;
      for (int x = 0; x < plane.width; ++x) {
        const int pass = plane.passAt(x, y);
        if (pass < 0) continue;
        const bool byLower = got.passes[static_cast<std::size_t>(pass)].firstRaster == low;
        if (byLower != lower(p, t, x - leftOffset, y) && ++wrong <= 3) {
          ADD_FAILURE() << "plane " << p << " raster " << y << " (mask row " << t << ") dot "
                        << x - leftOffset << " printed by the pass " << (byLower ? "below" : "above")
                        << ", the masks give it to the other";
        }
      }
    }
  }
  return shared;
}

// The mask presets on a dense page of 64 rasters: the top pair at 0 and the
// normal pairs at 8, 16, .., 56 share rasters 8 and 9, 16 and 17, .., 56
// and 57 of the first colour (14); the second colour's nozzles stand one
// raster higher on the page: its shared rasters are 7 and 8, .., 55 and
// 56, and 63 (64 lies below the page): 15.
constexpr int kSharedRasters = 29;

struct MaskJob {
  zoth_test::PageImage page;
  qrtools::EscpPage got;
};

MaskJob RunMaskJob(const qrtools::ZothModelDesc& model, int leftOffset, qrtools::ZothHost& host) {
  MaskJob job;
  job.page = DensePage(2, 64 + 10 + 20, 16);  // 64 rasters between the ignore counts
  JobOptions o;
  o.leftOffset = leftOffset;
  const zoth_test::JobRun run = zoth_test::RunJob(model, job.page, o, host);
  zoth_test::ExpectEveryDotOnce(model, job.page, o, run);
  job.got = DecodeWithNozzles(model, o, run);
  return job;
}

TEST_F(ZothPresetJobTest, PatternMaskSplitsSharedRastersByItsTableRows) {
  // Bit-flag kind: on shared raster row t, the lower pass (mark 2) takes the
  // pattern row t = table row t, the upper one (mark 3) the inverse row =
  // table row 2 + t, its complement. A pattern row is the table row with
  // each bit doubled into a 2-bit pixel, laid on the copy's pixels from the
  // line's first byte: the lower pass prints copy pixel k when bit k mod 32
  // of table row t (high bit first, 4 bytes) is set. Copy j (0 or 1) holds
  // the columns x = j mod 2 from its first dot on, sent at column j, every
  // R-th: copy pixel k is column R k + j. With repeat 2 = overlap 2 (the
  // preset) k = x / 2; with repeat 1 the copies keep their dots in place,
  // every other pixel empty, and k = x - j. Row 0 = F0 3C A5 01, row 1 = 96
  // FF 00 81.
  static const std::uint8_t kRows[2][4] = {{0xF0, 0x3C, 0xA5, 0x01}, {0x96, 0xFF, 0x00, 0x81}};
  struct Case {
    std::int16_t repeatDivisor;
    int repeat;
    const char* raster8;   // columns 0..15 of raster 8 (row 0): L = the lower pass
    const char* raster17;  // columns 0..15 of raster 17 (row 1)
  };
  const Case cases[] = {{360, 2, "LLLLLLLLUUUUUUUU", "LLUUUULLUULLLLUU"},
                        {720, 1, "LLLLUUUUUULLLLUU", "LLUUUULLLLLLLLLL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kPolOverlap);
    model.modes[0].repeatDivisor = c.repeatDivisor;
    model.modes[0].horizontalDivisor = c.repeatDivisor;  // ESC ( D follows the pass's dot spacing
    const MaskJob job = RunMaskJob(model, 0, host);
    const int R = c.repeat;
    const int shared = ExpectSharedRasters(job.got, 0, [R](int, int t, int x, int) {
      const int k = ((x - x % 2) / R) % 32;
      return ((kRows[t][k / 8] >> (7 - k % 8)) & 1) != 0;
    });
    EXPECT_EQ(shared, kSharedRasters);
    const qrtools::EscpPlane& black = job.got.planes.at(0);
    std::string row8, row17;
    for (int x = 0; x < 16; ++x) {
      row8 += job.got.passes.at(static_cast<std::size_t>(black.passAt(x, 8))).firstRaster == 8 ? 'L' : 'U';
      row17 += job.got.passes.at(static_cast<std::size_t>(black.passAt(x, 17))).firstRaster == 16 ? 'L' : 'U';
    }
    EXPECT_EQ(row8, c.raster8);
    EXPECT_EQ(row17, c.raster17);
  }
}

TEST_F(ZothPresetJobTest, WorkMaskByMarkSplitsSharedRastersAtEveryLeftOffset) {
  // Work byte F0 of kind 0x20 with repeat 1 below overlap 2: the lower pass
  // (mark 2) masks with the work pattern, the upper one (mark 3) with its
  // inverse. The copies hold every other dot of the line in place; a
  // sub-byte left offset r shifts copy j by the dots between its first
  // source dot g (g + r = j mod 2) and its column, g + r - j, and the work
  // pattern of copy j turns by as many dots, so the source dots the
  // pattern takes stay the same: of every four dots of the line, the first
  // two go to the lower pass and the last two to the upper one, whatever r.
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kWorkMask);
  for (int left : {0, 1, 2, 3, 13}) {
    SCOPED_TRACE(left);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    const MaskJob job = RunMaskJob(model, left, host);
    const int shared =
        ExpectSharedRasters(job.got, left, [](int, int, int x, int) { return x % 4 < 2; });
    EXPECT_EQ(shared, kSharedRasters);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

TEST_F(ZothPresetJobTest, WorkMaskTurnsBackOnAPageWithoutSubByteOffset) {
  // Pages of one job at left offsets 1, 0 and 3: each page turns the work
  // patterns for its own remainder, a page with none back to the work byte
  // itself, so on every page the first two of every four source dots go to
  // the lower pass.
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kWorkMask);
  const zoth_test::PageImage page = DensePage(2, 64 + 10 + 20, 16);
  JobOptions o;
  o.leftOffset = 1;
  o.laterPages = {0, 3};
  const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host_);
  qrtools::EscpDecodeOptions options;
  options.recordNozzles = true;
  qrtools::EscpDecodeResult decoded;
  zoth_test::DecodeRun(model, o, run, options, &decoded);
  ASSERT_EQ(decoded.pages.size(), 3u);
  const int offsets[3] = {1, 0, 3};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const qrtools::EscpPage& got = decoded.pages[static_cast<std::size_t>(k)];
    EXPECT_EQ(got.repeated, 0);
    const int shared = ExpectSharedRasters(got, offsets[k], [](int, int, int x, int) { return x % 4 < 2; });
    EXPECT_EQ(shared, kSharedRasters);
  }
}

TEST_F(ZothPresetJobTest, WorkMaskByParitySplitsSharedRastersByDirectionBit) {
  // Work byte F0 of kind 0x10, repeat = overlap = 2: a pass masks with the
  // work pattern when its direction bit is 0, else with the inverse, so the
  // pattern's dots (copy pixels k with k mod 4 < 2: columns x mod 8 < 4)
  // go to the pass of direction bit 0. Normal pass u (pair m = u / 2 at
  // 8 + 8m, copy u mod 2 + 1) has direction bit (u mod 2 + (u / 2) mod 2)
  // mod 2 (the POL period is 2: the next pass of the first pass's group
  // code is pass 2); the top pass of a copy takes the complement of the
  // direction bit of the normal pass it hands its shared rasters to. On the
  // rasters 8n and 8n + 1 shared by the pairs above and below, copy 1's
  // direction bit 0 is the lower pass for n odd, copy 2's for n even.
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kWorkMaskParity);
  const MaskJob job = RunMaskJob(model, 0, host_);
  const int shared = ExpectSharedRasters(job.got, 0, [](int p, int, int x, int y) {
    const int n = (y + p) / 8;  // the second colour one raster higher
    const bool copy1 = x % 2 == 0;
    const bool lowerIsPattern = copy1 == (n % 2 == 1);
    return (x % 8 < 4) == lowerIsPattern;
  });
  EXPECT_EQ(shared, kSharedRasters);
}

TEST_F(ZothPresetJobTest, HeadOverlapMasksSplitTheSharedNozzlesByTheConnectionPattern) {
  // Two heads sharing virtual nozzles 28..31, under a gradation kind of two
  // rows: head 1 (overlap with its previous head) prints through the
  // pattern, head 0 (overlap with the next head) through the inverse, row
  // = the nozzle's pass index (its virtual number) mod 2. Offset table A
  // (built in: 58, 57, 44, 3, 46, 29, 7, 34, 1, 20, ..) turns each row's
  // first word: row 0 = word 0F.. right by 58 (mod 8: 2) = C3 bytes, row 1
  // (positions from 9) = word F0.. right by 20 (mod 8: 4) = 0F bytes. The
  // first 32 dots of a line lie in that first word: on nozzles 28 and 30
  // head 1 prints dots x mod 4 = 0 or 3, on 29 and 31 dots x mod 4 = 2
  // or 3; head 0 the others.
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kTwoHeads);
  const zoth_test::PageImage page = DensePage(2, 150, 8);
  JobOptions o;
  const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host_);
  zoth_test::ExpectEveryDotOnce(model, page, o, run);
  const qrtools::EscpPage got = DecodeWithNozzles(model, o, run);
  int overlapDots = 0;
  int wrong = 0;
  for (int p = 0; p < static_cast<int>(got.planes.size()); ++p) {
    const qrtools::EscpPlane& plane = got.planes[static_cast<std::size_t>(p)];
    for (int y = 0; y < plane.height; ++y) {
      for (int x = 0; x < plane.width; ++x) {
        const int nozzle = plane.nozzleAt(x, y);
        if (nozzle < 28 || nozzle >= 32) continue;
        ++overlapDots;
        const bool head1 = nozzle % 2 == 0 ? (x % 4 == 0 || x % 4 == 3) : x % 4 >= 2;
        if (plane.headAt(x, y) != (head1 ? 1 : 0) && ++wrong <= 3) {
          ADD_FAILURE() << "plane " << p << " raster " << y << " dot " << x << " (nozzle " << nozzle
                        << ") printed by head " << plane.headAt(x, y)
                        << ", the connection masks give it to the other";
        }
      }
    }
  }
  // Two passes (rasters 0..59 and 60..119) and two colours, 4 shared
  // nozzles of 32 dots each.
  EXPECT_EQ(overlapDots, 2 * 2 * 4 * 32);
}

}  // namespace
