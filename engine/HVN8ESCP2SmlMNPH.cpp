/*
 * Builds and fills the monochrome-photo SML records that mirror the SML data's colour rows.
 * Creation sizes each row's rate table either for 512 LUT-resampled rows or for 65535 expanded
 * rows, and stores that room (in rates, not rows) in capacity. The merge, expansion and dot-rate
 * routines check capacity before they write. Rates are resampled by 8-bit fractional interpolation
 * between neighbouring gradation rows of dotNum rates each. HVNResetESCP2SmlMNPH swaps a working
 * record's table with the stored one, so it resets capacity to what the swapped-in table is known
 * to hold.
 */
#include "engine/HVN8ESCP2SmlMNPH.h"

#include <algorithm>
#include <numeric>

namespace {

// Bounds both the row arguments and the colour count to the SML data's colour maximum.
constexpr std::int32_t kRows = HVN_SML_MAX_COLOR;
// Expansion turns the segment between gradations i and i + 1 into 256 output rows, so 256
// gradations use 255 x 256 + 1 = 65281 of the 65535 rows.
constexpr std::int32_t kStep = 256;  // expanded rows per source gradation

// The bounds every copy below relies on: a rate table, 1..6 dot kinds and at least one gradation.
bool ValidRecord(const HVNESCP2SmlDataEveryColor* rec) {
  return rec != nullptr && rec->rate != nullptr && rec->dotNum >= 1 && rec->dotNum <= 6 &&
         rec->gradationNum >= 1;
}

// a + (b - a) x k / 256 rounded half away from zero, as the resampling needs.
std::int32_t Lerp256(std::int32_t a, std::int32_t b, std::int32_t k) {
  // Example: a = 10, b = 20, k = 128 gives d = 1280 and (1280 + 128) / 256 = 5, so 15. Descending,
  // a = 20, b = 10 gives (-1280 - 128) / 256, which truncates to -5, so also 15. k = 0 always
  // returns a.
  const std::int32_t d = (b - a) * k;
  return a + (b >= a ? (d + 128) / 256 : (d - 128) / 256);
}

// Gives row `row` of `mnph` the record's shape after a merge or expansion.
void TakeShape(const HVNESCP2SmlDataEveryColor& rec, std::int32_t gradations,
               HVNESCP2SmlDataEveryColor* out) {
  out->gradationNum = gradations;
  out->dotNum = rec.dotNum;
  // Only the first dotNum weights are copied; weights past the dot count keep their old values.
  std::copy(rec.dotWeight, rec.dotWeight + rec.dotNum, out->dotWeight);
}

}  // namespace

HVNESCP2SmlData* HVNCreateESCP2SmlMNPHData(const HVNESCP2SmlData* sml, std::int32_t lutFlag,
                                           const HVNClrMgr* clr, HVNMemMgr* mgr) {
  if (sml == nullptr) return nullptr;
  auto* data = static_cast<HVNESCP2SmlData*>(HVNAllocMem(mgr, sizeof(HVNESCP2SmlData)));
  if (data == nullptr) return nullptr;
  const std::int32_t count = HVNGetOutputColorNum(clr);
  // A colour count outside 1..12 gives null.
  if (count < 1 || count > kRows) return nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    const HVNESCP2SmlDataEveryColor& s = sml->color[i];
    HVNESCP2SmlDataEveryColor& d = data->color[i];
    const std::int32_t rows = lutFlag == 1 ? HVN_SML_MNPH_LUT_ROWS : HVN_SML_MNPH_EXPAND_ROWS;
    // The clamp keeps at least one rate per row even for a bad dot count. Example: 512 rows x 4
    // kinds = 2048 rates recorded as capacity.
    const std::uint32_t rates = static_cast<std::uint32_t>(rows) * std::clamp(s.dotNum, 1, 6);
    d.rate = static_cast<std::int32_t*>(HVNAllocMem(mgr, rates * sizeof(std::int32_t)));
    if (d.rate == nullptr) return nullptr;
    data->capacity[i] = rates;
    // With the LUT the record keeps the SML gradation count until a merge reshapes it.
    d.gradationNum = lutFlag == 1 ? s.gradationNum : HVN_SML_MNPH_EXPAND_ROWS;
    d.dotNum = s.dotNum;
    std::copy(s.dotWeight, s.dotWeight + 6, d.dotWeight);
  }
  return data;
}

std::int32_t HVNGetESCP2SmlMNPHMergeLut(const HVNESCP2SmlDataEveryColor* rec, std::int32_t row,
                                        const HVNESCP2LutMNPHData* lut, std::int32_t position,
                                        std::int32_t count, HVNESCP2SmlData* mnph) {
  // The position must select one of the count colours interleaved in each LUT row.
  if (mnph == nullptr || lut == nullptr || lut->values == nullptr || !ValidRecord(rec)) return 1;
  if (row < 0 || row >= kRows || lut->gridNum != HVN_SML_MNPH_MERGE_LUT_ROWS) return 1;
  if (count < 1 || position < 0 || position >= count) return 1;
  const std::int32_t n = rec->gradationNum;
  const std::int32_t dots = rec->dotNum;
  HVNESCP2SmlDataEveryColor& out = mnph->color[row];
  // n must fit the LUT's 256 rows so that index i x count + position stays inside it. The 64-bit
  // product keeps n x dots from wrapping before it is compared with the room.
  if (n > lut->gridNum || out.rate == nullptr ||
      static_cast<std::uint64_t>(n) * dots > mnph->capacity[row]) {
    return 1;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint32_t entry = lut->values[i * count + position];
    // Example: entry 0x0380 gives h = 3 and f = 128, halfway between gradations 3 and 4.
    const std::int32_t h = static_cast<std::int32_t>((entry >> 8) & 0xFF);
    const std::int32_t f = static_cast<std::int32_t>(entry & 0xFF);
    std::int32_t* dst = out.rate + i * dots;
    // Row h + 1 exists only below the last gradation; at or past it the last row is copied and the
    // fraction is ignored.
    if (h < n - 1) {
      const std::int32_t* a = rec->rate + h * dots;
      for (std::int32_t k = 0; k < dots; ++k) dst[k] = Lerp256(a[k], a[dots + k], f);
    } else {
      std::copy_n(rec->rate + (n - 1) * dots, dots, dst);
    }
  }
  TakeShape(*rec, n, &out);
  return 0;
}

std::int32_t HVNGetESCP2SmlMNPHExpand(const HVNESCP2SmlDataEveryColor* rec, std::int32_t row,
                                      HVNESCP2SmlData* mnph) {
  if (mnph == nullptr || !ValidRecord(rec) || row < 0 || row >= kRows) return 1;
  const std::int32_t n = rec->gradationNum;
  const std::int32_t dots = rec->dotNum;
  // At least one segment is needed, and 256 gradations is the most that fits in 65535 rows.
  if (n < 2 || n > kStep) return 1;
  HVNESCP2SmlDataEveryColor& out = mnph->color[row];
  const std::uint64_t rates = static_cast<std::uint64_t>(HVN_SML_MNPH_EXPAND_ROWS) * dots;
  if (out.rate == nullptr || rates > mnph->capacity[row]) return 1;
  // With k = 0 the first row of each segment reproduces source row i exactly.
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    const std::int32_t* a = rec->rate + i * dots;
    for (std::int32_t k = 0; k < kStep; ++k) {
      std::int32_t* dst = out.rate + (i * kStep + k) * dots;
      for (std::int32_t j = 0; j < dots; ++j) dst[j] = Lerp256(a[j], a[dots + j], k);
    }
  }
  const std::int32_t lastRow = (n - 1) * kStep;
  // Example n = 256: row 65280 repeats row 65279, the 255/256 point of the last segment, not the
  // last source row.
  std::copy_n(out.rate + (lastRow - 1) * dots, dots, out.rate + lastRow * dots);
  // Rows after it, up to 65534, are zeroed.
  std::fill(out.rate + (lastRow + 1) * dots, out.rate + rates, 0);
  TakeShape(*rec, HVN_SML_MNPH_EXPAND_ROWS, &out);
  return 0;
}

std::int32_t HVNResetESCP2SmlMNPH(HVNESCP2SmlDataEveryColor* rec, std::int32_t row,
                                  HVNESCP2SmlData* mnph) {
  if (rec == nullptr || mnph == nullptr || row < 0 || row >= kRows) return 1;
  // Neither table is freed; the caller's record now holds the stored table and the
  // monochrome-photo row holds the caller's.
  std::swap(rec->rate, mnph->color[row].rate);
  // The table now in the monochrome-photo record is known to hold the
  // record's rows and no more.
  const std::uint64_t rows = std::max(rec->gradationNum, 0);
  mnph->capacity[row] = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(rows * std::clamp(rec->dotNum, 0, 6), UINT32_MAX));
  return 0;
}

std::int32_t HVNESCP2SmlMNPHExpandDotRate(HVNESCP2SmlData* sml, HVNESCP2SmlData* mnph,
                                          const HVNClrMgr* clr, HVNMemMgr* mgr) {
  if (sml == nullptr || mnph == nullptr) return 1;
  const std::int32_t count = HVNGetOutputColorNum(clr);
  // A bad colour count returns 0 with nothing changed.
  if (count < 1 || count > kRows) return 0;
  constexpr std::int32_t kOut = HVN_SML_MNPH_LUT_ROWS;
  for (std::int32_t i = 0; i < count; ++i) {
    const HVNESCP2SmlDataEveryColor& s = sml->color[i];
    HVNESCP2SmlDataEveryColor& m = mnph->color[i];
    const std::int32_t dots = m.dotNum;
    // Kind counts must match the SML record before any rates are copied.
    if (s.rate == nullptr || m.rate == nullptr || dots < 1 || dots > 6 || s.dotNum != dots) {
      return 1;
    }
    const std::uint32_t rates = static_cast<std::uint32_t>(kOut) * dots;
    // A record already at 512 rows takes the SML rates directly, which also requires the SML
    // record to have 512 rows and the room.
    if (m.gradationNum == kOut) {
      if (s.gradationNum != kOut || mnph->capacity[i] < rates) return 1;
      std::copy_n(s.rate, rates, m.rate);
      continue;
    }
    if (m.gradationNum != 256 || s.gradationNum != 256) return 1;
    auto* table = static_cast<std::int32_t*>(HVNAllocMem(mgr, rates * sizeof(std::int32_t)));
    if (table == nullptr) return 1;
    const auto rowOf = [&](std::int32_t r) { return s.rate + r * dots; };
    // Source row r goes to output row 2r, and the truncated mean of rows r and r + 1 goes to row
    // 2r + 1. Example: rates 10 and 13 give 11.
    for (std::int32_t r = 0; r < 255; ++r) {
      std::int32_t* even = table + 2 * r * dots;
      std::int32_t* odd = even + dots;
      std::copy_n(rowOf(r), dots, even);
      for (std::int32_t k = 0; k < dots; ++k) odd[k] = (rowOf(r)[k] + rowOf(r + 1)[k]) / 2;
      // When the dropped fractions leave the mean exactly one unit below the
      // row's total, the row is repeated instead of the mean.
      const std::int32_t sumRow = std::accumulate(rowOf(r), rowOf(r) + dots, 0);
      const std::int32_t sumMean = std::accumulate(odd, odd + dots, 0);
      // Example: row {3, 5} followed by {4, 4} gives means {3, 4}, which sum to 7 against 8, so
      // {3, 5} is repeated.
      if (sumRow == sumMean + 1) std::copy_n(even, dots, odd);
    }
    // Rows 510 and 511 both take the last source row, since it has no successor.
    std::copy_n(rowOf(255), dots, table + 510 * dots);
    std::copy_n(rowOf(255), dots, table + 511 * dots);
    // The old table is released before the new one replaces it; a failing release returns 1.
    if (HVNFreeMem(mgr, m.rate) != 0) return 1;
    m.rate = table;
    m.gradationNum = kOut;
    mnph->capacity[i] = rates;
  }
  return 0;
}
