/*
 * Each halftone colour binarized by error diffusion gets one object here. Creation checks the
 * colour's four SML records, picks a kernel from one of four tables by output bits, halftone type,
 * pixel shape and dot set, builds the off and on threshold curves, allocates two margin-padded
 * error rows and places the aligned table cache. Per line, the caller arranges the rows for the
 * head count, fetches each head's row, prepares or runs the kernel job over a span, and records
 * the line. That recorded line decides whether the next fetch continues the carried error or
 * restarts from the line's seeded pattern.
 */
#include "engine/HVN8BinarizeHybridED.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "engine/HVN8BinarizeDither.h"
#include "engine/HVN8BinarizeHybridEDVec.h"
#include "engine/HVN8BinarizeTile.h"

// Used for 1-bit output with halftone type 6; the lookup compares only the shape code when the dot
// mode is 1, so the dot-set column is not used for these rows.
const HVNHybridEDFuncRow HybridEDFuncTableOut1bit[] = {
    {0, 1, HVNBinarizeHybridEDIn8BitOut1Bit_1x1},
    {0, 2, HVNBinarizeHybridEDIn8BitOut1Bit_2x1},
    {0, 3, HVNBinarizeHybridEDIn8BitOut1Bit_4x1},
    {0, 4, HVNBinarizeHybridEDIn8BitOut1Bit_1x2},
    {0, 0, nullptr},
};

// Used for 1-bit output with any halftone type other than 6.
const HVNHybridEDFuncRow HybridEDAllEDOnlyFuncTableOut1bit[] = {
    {0, 1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1},
    {0, 2, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1},
    {0, 3, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1},
    {0, 4, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2},
    {0, 0, nullptr},
};

// One row per dot-set code 0, 1, 2 and shape 1 to 4; for 2-bit output the lookup must match both
// columns.
const HVNHybridEDFuncRow HybridEDFuncTableOut2bit[] = {
    {0, 1, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML},
    {0, 2, HVNBinarizeHybridEDIn8BitOut2Bit_2x1_SML},
    {0, 3, HVNBinarizeHybridEDIn8BitOut2Bit_4x1_SML},
    {0, 4, HVNBinarizeHybridEDIn8BitOut2Bit_1x2_SML},
    {1, 1, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML},
    {1, 2, HVNBinarizeHybridEDIn8BitOut2Bit_2x1_ML},
    {1, 3, HVNBinarizeHybridEDIn8BitOut2Bit_4x1_ML},
    {1, 4, HVNBinarizeHybridEDIn8BitOut2Bit_1x2_ML},
    {2, 1, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L},
    {2, 2, HVNBinarizeHybridEDIn8BitOut2Bit_2x1_L},
    {2, 3, HVNBinarizeHybridEDIn8BitOut2Bit_4x1_L},
    {2, 4, HVNBinarizeHybridEDIn8BitOut2Bit_1x2_L},
    {2, 0, nullptr},
};

const HVNHybridEDFuncRow HybridEDAllEDOnlyFuncTableOut2bit[] = {
    {0, 1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML},
    {0, 2, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML},
    {0, 3, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML},
    {0, 4, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML},
    {1, 1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML},
    {1, 2, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML},
    {1, 3, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML},
    {1, 4, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML},
    {2, 1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L},
    {2, 2, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L},
    {2, 3, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L},
    {2, 4, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L},
    {2, 0, nullptr},
};

// Levels rise strictly from 0 to 255, so every level has a segment and no segment has zero length.
const HVNHybridEDBreakPoint HybridEDThreshOff[HVN_HYBRID_ED_BREAK_POINTS] = {
    {0, 255},   {1, 0},     {16, 16},   {126, 159}, {127, 160}, {160, 203},
    {192, 245}, {200, 255}, {224, 199}, {245, 214}, {254, 239}, {255, 0},
};

// All values are zero or negative; the same twelve levels as the off curve.
const HVNHybridEDBreakPoint HybridEDThreshOn[HVN_HYBRID_ED_BREAK_POINTS] = {
    {0, -255},   {1, -255},   {16, -255}, {126, -255}, {127, -255}, {160, -255},
    {192, -127}, {200, -95},  {224, 0},   {245, 0},    {254, 0},    {255, 0},
};

// The level stays in the first segment whose end level is at least the level. For example, at
// level 8 between {1, 0} and {16, 16}: len 15, num 112, half 7, q 119 / 15 = 7, giving 448.
void HVNBuildHybridEDThreshCurve(const HVNHybridEDBreakPoint* points, int count,
                                 std::int32_t* curve) {
  int seg = 0;
  for (std::int32_t j = 0; j < 256; ++j) {
    while (seg + 2 < count && j > points[seg + 1].level) ++seg;
    const HVNHybridEDBreakPoint& a = points[seg];
    const HVNHybridEDBreakPoint& b = points[seg + 1];
    const std::int32_t len = b.level - a.level;
    const std::int32_t num = a.value * (b.level - j) + b.value * (j - a.level);
    const std::int32_t half = len / 2;
    const std::int32_t q = num > 0 ? (num + half) / len : (num - half) / len;
    curve[j] = q * 64;
  }
}

// Integer ratios. For example, 720 and 360 give 720 / 360 = 2, shape 2; 360 and 1440 give 4, shape
// 4. Unlisted ratios and non-positive inputs give 0, which no table row matches.
std::int32_t HVNGetHybridEDPixelShape(std::int32_t a, std::int32_t b) {
  if (a <= 0 || b <= 0) return 0;
  if (a <= b) {
    const std::int32_t r = b / a;
    return r == 1 ? 1 : r == 2 ? 4 : 0;
  }
  const std::int32_t r = a / b;
  return r == 2 ? 2 : r == 4 ? 3 : 0;
}

namespace {

// Dot-set code of one SML record: 0 when the small dot (kind 0) is used at
// any gradation, else 1 for the medium dot, else 2 for the large dot; -1 when
// none of the three is used.
std::int32_t DotSetOf(const HVNESCP2SmlDataEveryColor& rec) {
  // Rates are stored gradation by gradation, dotNum entries each; only the first three kinds are
  // looked at.
  if (rec.rate == nullptr || rec.gradationNum <= 0 || rec.dotNum <= 0) return -1;
  const std::int32_t kinds = std::min(rec.dotNum, 3);
  bool used[3] = {false, false, false};
  for (std::int64_t g = 0; g < rec.gradationNum; ++g) {
    const std::int32_t* row = rec.rate + g * rec.dotNum;
    for (std::int32_t c = 0; c < kinds; ++c) {
      if (row[c] != 0) used[c] = true;
    }
  }
  // The smallest used kind wins, so a record using the medium and large dots gives 1.
  for (std::int32_t c = 0; c < 3; ++c) {
    if (used[c]) return c;
  }
  return -1;
}

// The initial pattern of a line over the current row: +16 or -16 per entry
// from the bits of the line's hash, bit 0 first, a new word every 32 entries.
void FillInitialPattern(HVNHybridEDErrorBuffObj* eb, HVNRandNum* rand, std::int32_t line) {
  // The seed wraps in unsigned arithmetic and mixes the colour code, so colours with the same line
  // get different patterns.
  std::uint32_t word = HVNGetRandNum(
      rand, static_cast<std::uint32_t>(line) + 1031u * static_cast<std::uint32_t>(eb->colorCode));
  std::int32_t* row = eb->row[eb->currentRow];
  for (std::int32_t i = 0; i < eb->length; ++i) {
    row[i] = ((word >> (i % 32)) & 1u) != 0 ? 16 : -16;
    // After every 32 entries a linear-congruential step makes the next word; entry 32 uses bit 0
    // of that new word.
    if (i % 32 == 31) word = word * 69069u + 62003u;
  }
}

}  // namespace

HVNBinarizeHybridEDObj* HVNCreateBinarizeHybridED(
    std::int32_t, std::int32_t firstRes, std::int32_t secondRes, std::int32_t conversionMode,
    std::int32_t, std::int32_t dotMode, std::int32_t halftoneType, std::int32_t colorCode,
    HVNESCP2SmlDataEveryColor* const* sml, const HVNIntermediateData* intermediate,
    HVNRandNum* rand, HVNMemMgr* mgr) {
  auto* obj = static_cast<HVNBinarizeHybridEDObj*>(HVNAllocMem(mgr, sizeof(HVNBinarizeHybridEDObj)));
  if (obj == nullptr) return nullptr;

  // A shape of 0 makes the table search below end at the terminator, so no object is made.
  const std::int32_t shape = HVNGetHybridEDPixelShape(firstRes, secondRes);

  if (sml == nullptr) return nullptr;
  std::int32_t dotSet = 3;
  // All four records must name a dot set. The kernel serves the smallest code among them; for
  // example, codes 1, 2, 1, 2 select the medium-dot rows.
  for (int i = 0; i < 4; ++i) {
    if (sml[i] == nullptr) return nullptr;
    const std::int32_t code = DotSetOf(*sml[i]);
    if (code < 0) return nullptr;
    dotSet = std::min(dotSet, code);
  }

  // Conversion modes 4 and 6 never get an error-diffusion object.
  if (conversionMode == 4 || conversionMode == 6) return nullptr;

  const HVNHybridEDFuncRow* table;
  if (dotMode == 1) {
    table = halftoneType == 6 ? HybridEDFuncTableOut1bit : HybridEDAllEDOnlyFuncTableOut1bit;
  } else if (dotMode == 2) {
    table = halftoneType == 6 ? HybridEDFuncTableOut2bit : HybridEDAllEDOnlyFuncTableOut2bit;
  } else {
    return nullptr;
  }
  const HVNHybridEDFuncRow* row = table;
  // Scans to the terminating row, whose shape code is 0; reaching it means no kernel fits.
  for (; row->shape != 0; ++row) {
    if (row->shape == shape && (dotMode == 1 || row->dotSet == dotSet)) break;
  }
  if (row->shape == 0 || row->kernel == nullptr) return nullptr;

  if (intermediate == nullptr || rand == nullptr) return nullptr;

  auto* eb = static_cast<HVNHybridEDErrorBuffObj*>(HVNAllocMem(mgr, sizeof(HVNHybridEDErrorBuffObj)));
  if (eb == nullptr) return nullptr;
  const std::int32_t n = HVNGet1Color1LinePixelSize(intermediate);
  // Bounds the pixel count so that length times four bytes still fits in 32 bits.
  constexpr std::int64_t kMaxPixels = (INT32_MAX / 4) - 2 * HVN_HYBRID_ED_MARGIN;
  if (n <= 0 || n > kMaxPixels) return nullptr;
  // The margin on both sides lets footprints near the line ends write without bounds checks.
  const std::int32_t length = n + 2 * HVN_HYBRID_ED_MARGIN;
  const auto bytes = static_cast<std::uint32_t>(length) * sizeof(std::int32_t);
  eb->row[0] = static_cast<std::int32_t*>(HVNAllocMem(mgr, bytes));
  if (eb->row[0] == nullptr) return nullptr;
  eb->row[1] = static_cast<std::int32_t*>(HVNAllocMem(mgr, bytes));
  if (eb->row[1] == nullptr) return nullptr;
  eb->length = length;
  eb->currentRow = 0;
  eb->headCount = 1;
  eb->colorCode = colorCode;
  obj->errorBuff = eb;
  // Only the current row gets the line-0 pattern here.
  FillInitialPattern(eb, rand, 0);

  // Off-curve at entries 0 to 255, on-curve at 256 to 511.
  HVNBuildHybridEDThreshCurve(HybridEDThreshOff, HVN_HYBRID_ED_BREAK_POINTS, obj->curves);
  HVNBuildHybridEDThreshCurve(HybridEDThreshOn, HVN_HYBRID_ED_BREAK_POINTS, obj->curves + 256);
  // The tables hold vector-aligned planes; the memory manager's blocks are
  // aligned less, so the record starts at the first aligned byte of a block
  // with room for it.
  constexpr std::size_t kAlign = alignof(hvn_bnrz::EdTableCache);
  // Over-allocating by kAlign - 1 guarantees that an aligned start with room for the record exists
  // inside the block.
  void* block = HVNAllocMem(mgr, sizeof(hvn_bnrz::EdTableCache) + kAlign - 1);
  if (block == nullptr) return nullptr;
  std::size_t room = sizeof(hvn_bnrz::EdTableCache) + kAlign - 1;
  void* tables = std::align(kAlign, sizeof(hvn_bnrz::EdTableCache), block, room);
  if (tables == nullptr) return nullptr;
  // Constructs the cache in place; the memory manager owns the block.
  obj->tables = new (tables) hvn_bnrz::EdTableCache();
  obj->kernel = row->kernel;
  obj->vPosition = -1;
  obj->bitsPerPixel = dotMode;
  return obj;
}

std::int32_t HVNPrepareHybridEDJob(HVNBinarizeHybridEDObj* obj, BYTE* outRow,
                                   HVNBnrzCountArray* counts, const BYTE* inkRow,
                                   std::int32_t* errorRow, std::int32_t start, std::int32_t length,
                                   const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,
                                   HVNESCP2SmlDataEveryColor* const* smlPair, std::int32_t nozzle,
                                   HVNRateTable (&tables)[2], HVNHybridEDJob* job, bool* hasJob) {
  *hasJob = false;
  if (obj == nullptr) return 1;
  // A missing output, ink or error row is treated as no work: success with no job.
  if (outRow == nullptr || inkRow == nullptr || errorRow == nullptr) return 0;
  if (obj->kernel == nullptr || obj->errorBuff == nullptr ||
      !hvn_bnrz::KernelInputsUsable(counts, dth, offset, smlPair, start, nozzle,
                                    obj->bitsPerPixel, tables)) {
    return 1;
  }
  // The span must also lie inside the line the error rows hold.
  const std::int64_t linePixels = obj->errorBuff->length - 2 * HVN_HYBRID_ED_MARGIN;
  // Summed in 64 bits so a large start plus length cannot wrap past the check.
  if (length > 0 && std::int64_t{start} + length > linePixels) return 1;
  *job = HVNHybridEDJob{obj->kernel,
                        {outRow, counts, inkRow, errorRow, tables, dth, offset, obj->curves, start,
                         length, nozzle, obj->tables}};
  *hasJob = true;
  return 0;
}

std::int32_t HVNBinarizeHybridED(HVNBinarizeHybridEDObj* obj, BYTE* outRow,
                                 HVNBnrzCountArray* counts, const BYTE* inkRow,
                                 const BYTE* /*intentRow*/, std::int32_t* errorRow,
                                 std::int32_t start, std::int32_t length,
                                 const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,
                                 HVNESCP2SmlDataEveryColor* const* smlPair, std::int32_t nozzle) {
  HVNRateTable tables[2];
  HVNHybridEDJob job;
  bool hasJob = false;
  if (HVNPrepareHybridEDJob(obj, outRow, counts, inkRow, errorRow, start, length, dth, offset,
                            smlPair, nozzle, tables, &job, &hasJob) != 0) {
    return 1;
  }
  // Runs the single prepared job; the rate tables on this stack frame outlive it.
  if (hasJob) HVNRunHybridEDJobs(&job, 1);
  return 0;
}

std::int32_t HVNSwitchHybridEDErrorBuff(HVNBinarizeHybridEDObj* obj, std::int32_t heads) {
  if (obj == nullptr || obj->errorBuff == nullptr || heads > 2) return 1;
  HVNHybridEDErrorBuffObj* eb = obj->errorBuff;
  if (eb->row[0] == nullptr || eb->row[1] == nullptr) return 1;
  const std::int32_t other = eb->currentRow == 0 ? 1 : 0;
  // Going from one head to two gives the second head a copy of the first head's row with positive
  // error damped. For example, 23 becomes -(23 / 5) = -4, while -7 stays -7.
  if (heads > eb->headCount) {
    // Carried excess is kept; a carried shortage becomes a small excess.
    const std::int32_t* from = eb->row[eb->currentRow];
    std::int32_t* to = eb->row[other];
    for (std::int32_t i = 0; i < eb->length; ++i) {
      const std::int32_t e = from[i];
      to[i] = e <= 0 ? e : -(e / 5);
    }
  } else if (heads < eb->headCount) {
    // Going from two heads to one continues from the second head's row; an equal head count leaves
    // the rows as they are.
    eb->currentRow = other;
  }
  eb->headCount = heads;
  return 0;
}

std::int32_t* HVNGetHybridEDErrorBuffer(HVNBinarizeHybridEDObj* obj, HVNRandNum* rand,
                                        std::int32_t line, std::int32_t head) {
  if (obj == nullptr || obj->errorBuff == nullptr || head < 0 || head > 1) return nullptr;
  HVNHybridEDErrorBuffObj* eb = obj->errorBuff;
  if (eb->currentRow < 0 || eb->currentRow > 1) return nullptr;
  // Compared in 64 bits so a recorded line of INT32_MAX does not overflow. Any jump in lines,
  // including repeating a line, restarts the current row from that line's pattern.
  if (std::int64_t{line} != std::int64_t{obj->vPosition} + 1) FillInitialPattern(eb, rand, line);
  // With two heads, head 1 works on the row that is not current.
  const std::int32_t r = head == 0 ? eb->currentRow : 1 - eb->currentRow;
  // The returned pointer is pixel 0, so indices -30 to n + 29 stay inside the row.
  return eb->row[r] + HVN_HYBRID_ED_MARGIN;
}

std::int32_t HVNSetHybridEDVPostion(HVNBinarizeHybridEDObj* obj, std::int32_t line) {
  if (obj == nullptr) return 1;
  obj->vPosition = line;
  return 0;
}

std::int32_t HVNSetHybridEDErrorBuffInitialValue(HVNBinarizeHybridEDObj* obj, HVNRandNum* rand,
                                                 std::int32_t line) {
  if (obj == nullptr || obj->errorBuff == nullptr) return 1;
  if (obj->errorBuff->currentRow < 0 || obj->errorBuff->currentRow > 1) return 1;
  FillInitialPattern(obj->errorBuff, rand, line);
  return 0;
}

// It only flips the current row when heads increase and never copies or damps error; fewer heads
// leave the current row unchanged.
HVNHybridEDErrorBuffObj* SwitchHybridEDErrorBuff(HVNBinarizeHybridEDObj* obj, std::int32_t heads) {
  if (obj == nullptr || obj->errorBuff == nullptr) return nullptr;
  HVNHybridEDErrorBuffObj* eb = obj->errorBuff;
  if (heads > eb->headCount) eb->currentRow = eb->currentRow == 0 ? 1 : 0;
  eb->headCount = heads;
  return eb;
}
