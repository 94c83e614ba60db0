/*
 * Builds, frees, copies and reshapes the per-colour dot-size rate tables. HVNCreateESCP2SmlData
 * validates each output colour through BuildColor, then requires every colour to share colour 0's
 * double-gamma pair. The per-record functions work on a single HVNESCP2SmlDataEveryColor, normally
 * one filled by HVNCopyESCP2SmlDataEveryColor, and reshape its table in place. capacity[] records
 * the room of each table, so deep copies allocate that room rather than the current row count.
 * RateCount and SameWeights give the shared size and shape checks.
 */
#include "engine/HVN8ESCP2Sml.h"

#include <algorithm>

#include "engine/HVN8ErrorCode.h"

namespace {

constexpr std::int32_t kRows = HVN_SML_MAX_COLOR;
constexpr std::int32_t kSplitKinds = 3;

// Number of rates in a gradationNum x dotNum table, for example 256 x 3 = 768. It is 0 when either
// dimension is not positive, so callers then copy or compare nothing.
std::uint32_t RateCount(const HVNESCP2SmlDataEveryColor& r) {
  if (r.gradationNum <= 0 || r.dotNum <= 0) return 0;
  return static_cast<std::uint32_t>(r.gradationNum) * static_cast<std::uint32_t>(r.dotNum);
}

// Only the first dotNum weights, clamped to 0..6, are compared, so slots past the dot count do not
// matter.
bool SameWeights(const HVNESCP2SmlDataEveryColor& a, const HVNESCP2SmlDataEveryColor& b) {
  if (a.dotNum != b.dotNum) return false;
  const std::int32_t n = std::clamp(a.dotNum, 0, 6);
  return std::equal(a.dotWeight, a.dotWeight + n, b.dotWeight);
}

// `rates` counts int32 entries, so the block holds rates x 4 bytes.
std::int32_t* NewTable(std::uint32_t rates, HVNMemMgr* mgr) {
  return static_cast<std::int32_t*>(HVNAllocMem(mgr, rates * sizeof(std::int32_t)));
}

// Builds the record of output colour `i`. False on failure (code recorded
// where the failure has one). `required` is updated to the colour's count.
bool BuildColor(const HVNSmlResParser* parser, std::int32_t i, std::int32_t code,
                std::int32_t* required, const HVNClrMgr* clr, HVNMemMgr* mgr,
                HVNESCP2SmlDataEveryColor* rec, std::uint32_t* capacity) {
  // The checks run in order: gradation count, agreement with `required`, maximum value, dot count,
  // row sums, weight order, and zero-weight rates. The first failure ends the build.
  const std::int32_t grad = HVNGetSmlGradNum(parser, code);
  if (grad == 0) {
    HVNSetErrorInfo(HVN_ERR_SMLDATA_NO_GRADATION);
    return false;
  }
  // With a caller value of 0, the first colour sets `required`. For example, if the first colour
  // has 256 gradations, a later colour with 512 fails with 6752.
  if (*required != 0 && *required != grad) {
    HVNSetErrorInfo(HVN_ERR_SMLDATA_GRADATION);
    return false;
  }
  *required = grad;
  if (HVNGetSmlMaxValue(parser, code) != HVN_SML_FULL_RATE) {
    HVNSetErrorInfo(HVN_ERR_SMLDATA_MAX_VALUE);
    return false;
  }
  const std::int32_t dots = HVNGetSmlDotNum(parser, code);
  // The resource's dot count must equal the colour manager's dot count for output position i.
  if (dots == 0 || dots != HVNGetOutputDotNum(clr, i)) {
    HVNSetErrorInfo(HVN_ERR_SMLDATA_DOT_NUM);
    return false;
  }
  rec->gradationNum = grad;
  rec->dotNum = dots;
  // Weights past the dot count are set to 0, so comparisons over all six slots, as in
  // HVNCheckCoordinationESCP2Sml, see equal values.
  for (std::int32_t k = 0; k < 6; ++k) rec->dotWeight[k] = k < dots ? HVNGetSmlDotWeight(parser, code, k) : 0;

  const std::uint32_t rates = RateCount(*rec);
  rec->rate = NewTable(rates, mgr);
  if (rec->rate == nullptr) return false;
  *capacity = rates;
  // Each row's rates may add up to at most 4080. A parser -1 or a larger sum fails without
  // recording an error code.
  for (std::int32_t g = 0; g < grad; ++g) {
    std::int32_t sum = 0;
    for (std::int32_t k = 0; k < dots; ++k) {
      const std::int32_t r = HVNGetSmlGenerateRate(parser, code, k, g);
      if (r == -1) return false;
      sum += r;
      if (sum > HVN_SML_FULL_RATE) return false;
      rec->rate[g * dots + k] = r;
    }
  }
  std::int32_t previous = 0;
  bool seen = false;
  // Nonzero weights must not decrease from kind to kind, and zero weights are skipped. For
  // example, 10, 0, 20 passes but 20, 10 fails.
  for (std::int32_t k = 0; k < dots; ++k) {
    const std::int32_t w = rec->dotWeight[k];
    if (w == 0) continue;
    if (seen && w < previous) {
      HVNSetErrorInfo(HVN_ERR_SMLDATA_WEIGHT_ORDER);
      return false;
    }
    previous = w;
    seen = true;
  }
  // A kind whose weight is 0 must have a rate of 0 in every gradation row.
  for (std::int32_t k = 0; k < dots; ++k) {
    if (rec->dotWeight[k] != 0) continue;
    for (std::int32_t g = 0; g < grad; ++g) {
      if (rec->rate[g * dots + k] != 0) {
        HVNSetErrorInfo(HVN_ERR_SMLDATA_ZERO_WEIGHT_RATE);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

HVNESCP2SmlData* HVNCreateESCP2SmlData(const HVNSmlResParser* parser,
                                       std::int32_t requiredGradations, const HVNClrMgr* clr,
                                       HVNMemMgr* mgr) {
  // The count is checked against the twelve records of HVNESCP2SmlData.
  const std::int32_t count = HVNGetOutputColorNum(clr);
  if (count < 1 || count > kRows) return nullptr;
  auto* data = static_cast<HVNESCP2SmlData*>(HVNAllocMem(mgr, sizeof(HVNESCP2SmlData)));
  if (data == nullptr) return nullptr;
  std::int32_t required = requiredGradations;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t code = HVNGetOutputColorCode(clr, i);
    if (code == -1) return nullptr;
    if (!BuildColor(parser, i, code, &required, clr, mgr, &data->color[i], &data->capacity[i])) {
      return nullptr;
    }
  }
  // Records past the count stay zero (the block is zero-filled).
  const std::int32_t code0 = HVNGetOutputColorCode(clr, 0);
  // Colour 0's double-gamma pair is the reference that every other output colour must match
  // exactly.
  const std::int32_t g0 = HVNGetSmlDoubleGamma0(parser, code0);
  const std::int32_t g255 = HVNGetSmlDoubleGamma255(parser, code0);
  if (g0 == -1 || g255 == -1) return nullptr;
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int32_t code = HVNGetOutputColorCode(clr, i);
    if (HVNGetSmlDoubleGamma0(parser, code) != g0 || HVNGetSmlDoubleGamma255(parser, code) != g255) {
      HVNSetErrorInfo(HVN_ERR_SMLDATA_DOUBLE_GAMMA);
      return nullptr;
    }
  }
  return data;
}

std::int32_t HVNDeleteESCP2SmlData(HVNESCP2SmlData* data, HVNMemMgr* mgr) {
  if (data == nullptr) return HVN_ERR_SMLDATA_NULL;
  // A pointer is cleared after its table is freed, so a repeated call after a memory-manager error
  // skips the tables already released.
  for (auto& rec : data->color) {
    if (rec.rate == nullptr) continue;
    const std::int32_t rc = HVNFreeMem(mgr, rec.rate);
    if (rc != 0) return rc;
    rec.rate = nullptr;
  }
  return HVNFreeMem(mgr, data);
}

std::int32_t HVNCopyESCP2SmlData(const HVNESCP2SmlData* src, HVNESCP2SmlData* dst,
                                 HVNMemMgr* mgr) {
  // Each record is copied as a whole first and then given a new table sized by the source
  // capacity, so dst never shares a source table.
  if (src == nullptr || dst == nullptr) return 1;
  for (std::int32_t i = 0; i < kRows; ++i) {
    const HVNESCP2SmlDataEveryColor& s = src->color[i];
    HVNESCP2SmlDataEveryColor& d = dst->color[i];
    d = s;
    // Capacity is set to 0 before allocating, so a row that fails reports no room.
    dst->capacity[i] = 0;
    if (s.rate == nullptr) continue;
    const std::uint32_t rates = src->capacity[i];
    // A record that has a table but zero capacity gets no new table, and the call returns 1.
    d.rate = rates == 0 ? nullptr : NewTable(rates, mgr);
    if (d.rate == nullptr) return 1;
    std::copy(s.rate, s.rate + rates, d.rate);
    dst->capacity[i] = rates;
  }
  return 0;
}

std::int32_t HVNCheckCoordinationESCP2Sml(const HVNESCP2SmlData* a, const HVNESCP2SmlData* b) {
  if (a == nullptr || b == nullptr) return 1;
  for (std::int32_t i = 0; i < kRows; ++i) {
    const HVNESCP2SmlDataEveryColor& x = a->color[i];
    const HVNESCP2SmlDataEveryColor& y = b->color[i];
    // All six weight slots are compared; this relies on BuildColor zeroing the slots past the dot
    // count.
    if (x.gradationNum != y.gradationNum || x.dotNum != y.dotNum ||
        !std::equal(x.dotWeight, x.dotWeight + 6, y.dotWeight)) {
      return 1;
    }
  }
  return 0;
}

std::int32_t HVNCopyESCP2SmlDataEveryColor(const HVNESCP2SmlData* data,
                                           HVNESCP2SmlDataEveryColor* dst, std::int32_t row,
                                           HVNMemMgr* mgr) {
  if (data == nullptr || dst == nullptr || row < 0 || row >= kRows) return 1;
  const HVNESCP2SmlDataEveryColor& s = data->color[row];
  if (s.rate == nullptr) return 1;
  // The new table has the source table's room, which for monochrome-photo
  // records is more than its current rows.
  const std::uint32_t rates = std::min(RateCount(s), data->capacity[row]);
  // At least one rate is allocated, so a record with an empty table still receives a distinct
  // non-null table.
  dst->rate = NewTable(std::max({data->capacity[row], rates, 1u}), mgr);
  if (dst->rate == nullptr) return 1;
  std::copy(s.rate, s.rate + rates, dst->rate);
  const std::int32_t n = std::clamp(s.dotNum, 0, 6);
  // Weight slots of dst past the dot count keep their former values.
  std::copy(s.dotWeight, s.dotWeight + n, dst->dotWeight);
  dst->dotNum = s.dotNum;
  dst->gradationNum = s.gradationNum;
  return 0;
}

std::int32_t HVNSplitESCP2SmlDataEveryColor(HVNESCP2SmlDataEveryColor* rec, std::int32_t part) {
  if (rec == nullptr || rec->rate == nullptr || (part != 0 && part != 1)) return 1;
  const std::int32_t dots = rec->dotNum;
  if (dots > 6) return 1;
  if (dots <= kSplitKinds) return 0;
  // Part 1 takes kinds 0-2. Part 0 takes kinds 3 to dotNum-1, for example only kind 3 when there
  // are four kinds, giving rows {r3, 0, 0}.
  const std::int32_t from = part == 1 ? 0 : kSplitKinds;
  const std::int32_t taken = part == 1 ? kSplitKinds : dots - kSplitKinds;
  // Packing moves every row to a lower or equal start, so one forward pass
  // never overwrites a rate it still has to read.
  for (std::int32_t g = 0; g < rec->gradationNum; ++g) {
    // Row g is read from g x dots + from and written at g x 3. For dots 6 and part 0, row 1 is
    // read from 9..11 and written to 3..5.
    const std::int32_t* in = rec->rate + g * dots + from;
    std::int32_t row[kSplitKinds] = {0, 0, 0};
    for (std::int32_t k = 0; k < taken; ++k) row[k] = in[k];
    std::copy(row, row + kSplitKinds, rec->rate + g * kSplitKinds);
  }
  // Everything from the packed end, gradationNum x 3, to the old end, gradationNum x dots, is
  // zeroed.
  std::fill(rec->rate + rec->gradationNum * kSplitKinds, rec->rate + rec->gradationNum * dots, 0);
  rec->dotNum = kSplitKinds;
  std::fill(rec->dotWeight + kSplitKinds, rec->dotWeight + 6, 0);
  return 0;
}

std::int32_t HVNAddRateESCP2SmlDataEveryColor(HVNESCP2SmlDataEveryColor* rec) {
  if (rec == nullptr || rec->rate == nullptr) return 1;
  const std::int32_t dots = rec->dotNum;
  if (dots <= 1) return 0;
  for (std::int32_t g = 0; g < rec->gradationNum; ++g) {
    std::int32_t* row = rec->rate + g * dots;
    // The pass runs right to left, so row[k + 1] already holds its running total. For example,
    // {100, 200, 300} becomes {600, 500, 300}.
    for (std::int32_t k = dots - 2; k >= 0; --k) row[k] += row[k + 1];
  }
  return 0;
}

std::int32_t HVNCheckSameESCP2SmlDataEveryColor(const HVNESCP2SmlData* data, std::int32_t a,
                                                std::int32_t b) {
  if (data == nullptr || a < 0 || a >= kRows || b < 0 || b >= kRows) return 1;
  const HVNESCP2SmlDataEveryColor& x = data->color[a];
  const HVNESCP2SmlDataEveryColor& y = data->color[b];
  if (!SameWeights(x, y) || x.gradationNum != y.gradationNum) return 1;
  const std::uint32_t rates = RateCount(x);
  if (rates == 0) return 0;
  // When there are rates to compare, two missing tables count as equal and one missing table
  // counts as different.
  if (x.rate == nullptr || y.rate == nullptr) return x.rate == y.rate ? 0 : 1;
  return std::equal(x.rate, x.rate + rates, y.rate) ? 0 : 1;
}

std::int32_t HVNCopyESCP2SmlDotRate(const HVNESCP2SmlDataEveryColor* src,
                                    HVNESCP2SmlDataEveryColor* dst) {
  if (src == nullptr || dst == nullptr || src->rate == nullptr || dst->rate == nullptr) return 1;
  if (!SameWeights(*src, *dst) || src->gradationNum != dst->gradationNum) return 1;
  // The copy takes RateCount(*src) entries; the checks above have already made dst's dimensions
  // equal to src's.
  std::copy(src->rate, src->rate + RateCount(*src), dst->rate);
  return 0;
}

std::int32_t HVNResetESCP2SmlDot(const HVNESCP2SmlData* data, HVNESCP2SmlDataEveryColor* dst,
                                 std::int32_t row) {
  if (data == nullptr || dst == nullptr || row < 0 || row >= kRows) return 1;
  const HVNESCP2SmlDataEveryColor& s = data->color[row];
  // Only dotNum weights are copied; dst's gradation count, table and remaining weight slots stay
  // as they were.
  const std::int32_t n = std::clamp(s.dotNum, 0, 6);
  std::copy(s.dotWeight, s.dotWeight + n, dst->dotWeight);
  dst->dotNum = s.dotNum;
  return 0;
}
