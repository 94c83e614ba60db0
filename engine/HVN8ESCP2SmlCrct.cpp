/*
 * Builds and adjusts per-colour ink-weight tables from SML data. Each colour has three tables of
 * gradationNum words in one block. Table 0 holds the uncorrected weights, table 1 the job weights
 * (a copy of table 0 changed by calibration or by printer-ID factors), and table 2 the per-line
 * weights. source[i] and target[i] choose which of tables 1 and 2 a control call reads and writes,
 * and after the call source becomes target, so calls chain. HVNPrepareFinalWeightTable resets the
 * selectors to job-to-line for each line. Interpolation and GetSmlIndex convert between
 * fixed-point gradation positions and weights, and GetSlope extends both past the last entry.
 */
#include "engine/HVN8ESCP2SmlCrct.h"

#include <algorithm>

#include "engine/HVN8CalibTableParse.h"
#include "engine/HVN8CrctIdWDCParse.h"
#include "engine/HVN8ErrorCode.h"

namespace hvn_sml {

// Gives the number of fraction bits that let the largest index, count - 1, fill 16 bits. For
// example, 256 gradations need 8 bits, so the shift is 8; 512 gives 7; a count of 1 gives 16.
std::int32_t PositionShift(std::int32_t count) {
  std::int32_t bits = 0;
  for (std::uint32_t v = count > 1 ? static_cast<std::uint32_t>(count - 1) : 0; v != 0; v >>= 1) {
    ++bits;
  }
  return std::max(16 - bits, 0);
}

namespace {
// Rounding half of one position step, 1 << (s - 1); it is 0 when there are no fraction bits.
std::uint32_t Half(std::int32_t s) { return s > 0 ? 1u << (s - 1) : 0u; }
}  // namespace

// Each entry is the sum of (factor >> 8) x weight x rate over the kinds, divided by 256 and
// rounded. With factor 65536 this equals the sum of weight x rate. For example, weight 10 and rate
// 4080 give 40800.
void MakeInkWeightTable(std::uint32_t* table, const HVNESCP2SmlDataEveryColor& rec,
                        const std::int32_t (&factor)[6]) {
  const std::int32_t dots = std::clamp(rec.dotNum, 0, 6);
  for (std::int32_t g = 0; g < rec.gradationNum; ++g) {
    if (dots == 0) {
      table[g] = 0;
      continue;
    }
    std::uint32_t sum = 0;
    for (std::int32_t k = 0; k < dots; ++k) {
      sum += (static_cast<std::uint32_t>(factor[k]) >> 8) *
             static_cast<std::uint32_t>(rec.dotWeight[k]) *
             static_cast<std::uint32_t>(rec.rate[g * dots + k]);
    }
    table[g] = (sum + 128u) >> 8;
  }
}

// For a line with step m per entry, the three differences are 8m, 4m and 2m, so (8m + 24m + 64m) /
// 12 = 8m. The result is therefore eight times the slope, which is why the callers shift by 3 or
// multiply by 8.
std::uint32_t GetSlope(const std::uint32_t* table, std::int32_t count) {
  constexpr std::int32_t kReach = 8;  // the farthest entry the slope reads back
  const std::int32_t last = count - 1;
  // Tables of nine entries or fewer have no slope, and 0 is returned.
  if (last < kReach) return 0;
  const std::uint32_t v = table[last];
  std::int32_t j = last;
  while (j > kReach && table[j - 1] == v) --j;
  const std::uint32_t* p = table + j;
  return ((v - p[-8]) + 6u * (v - p[-4]) + 32u * (v - p[-2])) / 12u;
}

std::uint32_t Interpolation(const std::uint32_t* table, std::int32_t count,
                            std::int32_t position) {
  if (count <= 0) return 0;
  const std::int32_t s = PositionShift(count);
  // The position splits into an integer index i and a fraction f of s bits.
  const std::int32_t i = position >> s;
  const std::uint32_t f = static_cast<std::uint32_t>(position) & ((1u << s) - 1u);
  if (i < 0) return 0;
  const std::int32_t last = count - 1;
  // Inside the table this is linear interpolation with rounding. For example, with s 8 and
  // position 0x180: i = 1, f = 128, and the result is t[1] + (128 x (t[2] - t[1]) + 128) >> 8.
  if (i < last) return table[i] + ((f * (table[i + 1] - table[i]) + Half(s)) >> s);
  const std::uint32_t m = GetSlope(table, count);
  // From the last entry onward the value rises by m / 8 per entry, plus a fractional part, on top
  // of t[last].
  return ((static_cast<std::uint32_t>(i - last) * m) >> 3) + ((f * m) >> (s + 3)) + table[last];
}

// This is the inverse of Interpolation: it returns the fixed-point position where the
// nondecreasing table reaches v. The walk starts from the integer index `hint`.
std::uint32_t GetSmlIndex(const std::uint32_t* t, std::int32_t count, std::uint32_t v,
                          std::int32_t hint) {
  if (count <= 0) return 0;
  const std::int32_t s = PositionShift(count);
  const std::int32_t last = count - 1;
  const std::uint32_t lastPos = static_cast<std::uint32_t>(last) << s;
  // Position inside (u - 1, u], for t[u - 1] < v <= t[u].
  const auto pos = [&](std::int32_t u) {
    // The chosen u always has t[u - 1] < v <= t[u], so the divisor is positive. For example, with
    // s 8, t[u - 1] = 100, t[u] = 200 and v = 150, the result is (u << 8) - 128, which is u - 0.5.
    return (static_cast<std::uint32_t>(u) << s) - (((t[u] - v) << s) / (t[u] - t[u - 1]));
  };
  const auto upward = [&](std::int32_t i) {
    for (std::int32_t u = i + 1; u <= last; ++u) {
      if (t[u] >= v) return pos(u);
    }
    // A v above every entry gives the last position; this path does not extrapolate.
    return lastPos;
  };
  const auto downward = [&](std::int32_t i) {
    for (std::int32_t u = i; u >= 1; --u) {
      if (t[u - 1] < v) return pos(u);
    }
    // A v at or below t[0] gives position 0.
    return 0u;
  };
  const auto extrapolate = [&]() {
    const std::uint32_t m = GetSlope(t, count);
    if (m == 0) return lastPos;
    // This inverts Interpolation's extension: the number of entries past last is 8 x (v - t[last])
    // / m. The quotient gives the integer part and the remainder the fraction. With a zero slope
    // the result is the last position.
    const std::uint32_t d = 8u * (v - t[last]);
    const std::uint32_t q = d / m;
    const std::uint32_t r = d % m;
    return ((static_cast<std::uint32_t>(last) + q) << s) + ((r << s) / m);
  };
  // A negative hint, a hint of 0, or a one-entry table starts the search at entry 0.
  if (hint < 0 || std::min(hint, last) == 0) {
    if (t[0] >= v) return 0;
    if (last == 0) return extrapolate();
    return upward(0);
  }
  const std::int32_t i = std::min(hint, last);
  // Only a search that starts at the last entry extrapolates, and only when v is at or above the
  // last value.
  if (i == last) return v >= t[last] ? extrapolate() : downward(i);
  return v > t[i] ? upward(i) : downward(i);
}

}  // namespace hvn_sml

namespace {

using hvn_sml::GetSmlIndex;
using hvn_sml::Interpolation;
using hvn_sml::MakeInkWeightTable;
using hvn_sml::PositionShift;

constexpr std::int32_t kUnitFactor = 65536;   // 1.0 in 16.16
constexpr std::int32_t kMinFactor = 0x8000;   // half weight
constexpr std::int32_t kMaxFactor = 0x17F00;  // about 1.5
// Uncorrected weights at or above 2^22 are flagged with bit 2 and reject the data.
constexpr std::uint32_t kWeightLimit = 1u << 22;
constexpr std::int32_t kMaxOneByteIds = 254;  // FF marks an empty position
constexpr std::int32_t kCalibEntries = 256;

// An out-of-range count becomes 0, which every caller treats as failure.
std::int32_t ColorCount(const HVNESCP2SmlCorrectData* d) {
  const std::int32_t n = HVNGetOutputColorNum(d->clr);
  return n >= 1 && n <= HVN_SML_MAX_COLOR ? n : 0;
}

// Only tables 1 and 2 can be selected, so control calls never write the uncorrected table 0.
std::uint32_t* Selected(const HVNESCP2SmlCorrectData* d, std::int32_t i, std::int32_t selector) {
  if (selector == HVN_SML_TABLE_JOB) return d->table[i][1];
  if (selector == HVN_SML_TABLE_LINE) return d->table[i][2];
  return nullptr;
}

// Output position of a colour whose source and target tables are usable; -1
// otherwise.
std::int32_t UsableColor(const HVNESCP2SmlCorrectData* d, std::int32_t colorCode) {
  if (d == nullptr) return -1;
  const std::int32_t count = ColorCount(d);
  const std::int32_t i = HVNGetOutputColorOrder(d->clr, colorCode);
  if (count == 0 || i < 0 || i >= count) return -1;
  if (Selected(d, i, d->source[i]) == nullptr || Selected(d, i, d->target[i]) == nullptr) {
    return -1;
  }
  return i;
}

// For each colour with a curve, job entry k becomes the uncorrected table read at the curve's
// position c. Only 256 and 512 gradations are handled; any other count leaves the job table as a
// copy of table 0.
bool ApplyCalibration(HVNESCP2SmlCorrectData* d, const std::uint8_t* calib, std::uint32_t size) {
  const HVNClbTblParser parser = HVNCreateClbTblParser(calib, size);
  if (parser.blob == nullptr) return false;
  const std::int32_t g = d->gradationNum;
  for (std::int32_t i = 0; i < ColorCount(d); ++i) {
    const std::int32_t code = HVNGetOutputColorCode(d->clr, i);
    if (code == -1) return false;
    const std::uint8_t* curve = HVNSearchCalibTable(&parser, code);
    // A colour without a curve keeps its job table equal to the uncorrected one.
    if (curve == nullptr) continue;
    const std::uint32_t* u = d->table[i][0];
    std::uint32_t* j = d->table[i][1];
    if (g == kCalibEntries) {
      for (std::int32_t k = 0; k < kCalibEntries; ++k) {
        const std::int32_t c = HVNGetCalibData(curve, k);
        if (c == -1) return false;
        j[k] = Interpolation(u, g, c);
      }
    } else if (g == 2 * kCalibEntries) {
      // Odd gradations take the mean of the two curve entries around them.
      for (std::int32_t k = 0; k < g - 1; ++k) {
        // For example, k = 3 averages curve entries 1 and 2, and k = 4 uses entry 2 twice. The
        // last gradation copies the previous one, because its upper index would be 256.
        const std::int32_t a = HVNGetCalibData(curve, k / 2);
        const std::int32_t b = HVNGetCalibData(curve, (k + 1) / 2);
        if (a == -1 || b == -1) return false;
        j[k] = Interpolation(u, g, (a + b) / 2);
      }
      j[g - 1] = j[g - 2];
    }
  }
  return true;
}

// If no correction block exists, or all IDs are zero, the job table stays unchanged. Otherwise the
// IDs at each kind's positions are averaged, the mean is turned into a 16.16 factor, and the job
// table is rebuilt with those factors.
bool ApplyIds(HVNESCP2SmlCorrectData* d, const HVNSmlCrctIdSource& src) {
  const std::uint8_t* block = HVNSearchCorrectMode(src.cfg, src.inkSet, src.dotMode,
                                                   src.microName, src.inkSetName, src.compare);
  const std::int32_t idSize = HVNGetIdPosSize(src.cfg);
  if (block == nullptr) return true;
  const HVNCrctIdParser list = HVNCreateCrctIdParser(src.printerId, src.printerIdSize);
  if (list.count == 0 || list.ids == nullptr) return false;
  // With one-byte positions, only 254 IDs can be addressed.
  if (idSize == 1 && list.count > kMaxOneByteIds) {
    HVNSetErrorInfo(HVN_ERR_SMLCRCT_TOO_MANY_IDS);
    return false;
  }
  const std::int32_t allZero = HVNIsCrctIdAllZero(&list);
  if (allZero == -1) return false;
  if (allZero == 1) return true;

  for (std::int32_t i = 0; i < ColorCount(d); ++i) {
    const HVNESCP2SmlDataEveryColor& rec = d->sml->color[i];
    const std::int32_t code = HVNGetOutputColorCode(d->clr, i);
    if (rec.dotNum < 1 || rec.dotNum > 6 || code == -1) return false;
    std::int32_t factor[6] = {kUnitFactor, kUnitFactor, kUnitFactor,
                              kUnitFactor, kUnitFactor, kUnitFactor};
    for (std::int32_t k = 0; k < rec.dotNum; ++k) {
      const HVNCrctOffset positions = HVNGetCorrectOffset(block, code, k, idSize, d->clr);
      if (positions.count == 0) return false;
      std::int32_t sum = 0;
      for (std::int32_t p = 0; p < positions.count; ++p) {
        const std::int32_t id = HVNGetCrctId(&list, positions.value[p]);
        if (id == -1) {
          HVNSetErrorInfo(HVN_ERR_SMLCRCT_ID_POSITION);
          return false;
        }
        sum += id;
      }
      // The mean is truncated. A missing correction value gives 1.0, and every factor is kept
      // between 0.5 and about 1.5.
      std::int32_t f = HVNGetCorrectValue(src.rate, code, k, sum / positions.count);
      if (f == -1) f = kUnitFactor;
      factor[k] = std::clamp(f, kMinFactor, kMaxFactor);
    }
    MakeInkWeightTable(d->table[i][1], rec, factor);
  }
  return true;
}

}  // namespace

HVNESCP2SmlCorrectData* HVNCreateESCP2SmlCorrectData(HVNESCP2SmlData* sml,
                                                     const std::uint8_t* calib,
                                                     std::uint32_t calibSize,
                                                     const HVNSmlCrctIdSource& ids,
                                                     const HVNClrMgr* clr, HVNMemMgr* mgr) {
  if (sml == nullptr) return nullptr;
  auto* d = static_cast<HVNESCP2SmlCorrectData*>(HVNAllocMem(mgr, sizeof(HVNESCP2SmlCorrectData)));
  if (d == nullptr) return nullptr;
  d->clr = clr;
  // ColorCount reads d->clr, so clr must be stored before this call.
  const std::int32_t count = ColorCount(d);
  if (count == 0) return nullptr;
  // Colour 0's gradation count fixes g; any colour whose count differs fails the build below.
  const std::int32_t g = sml->color[0].gradationNum;
  if (g < 1) return nullptr;
  // Table t of colour i starts at (3i + t) x g. For example, with g 256 and four colours the block
  // has 3072 words, and table[1][2] starts at 1280. Delete frees only table[0][0], the start of
  // the block.
  const std::uint64_t words = 3ull * static_cast<std::uint64_t>(g) * count;
  auto* block = static_cast<std::uint32_t*>(
      HVNAllocMem(mgr, static_cast<std::uint32_t>(words * sizeof(std::uint32_t))));
  if (block == nullptr) return nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t t = 0; t < 3; ++t) d->table[i][t] = block + (3 * i + t) * g;
  }

  const std::int32_t unit[6] = {kUnitFactor, kUnitFactor, kUnitFactor,
                                kUnitFactor, kUnitFactor, kUnitFactor};
  std::int32_t flags = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const HVNESCP2SmlDataEveryColor& rec = sml->color[i];
    if (rec.gradationNum != g || rec.rate == nullptr) return nullptr;
    std::uint32_t* u = d->table[i][0];
    MakeInkWeightTable(u, rec, unit);
    std::copy(u, u + g, d->table[i][1]);
    for (std::int32_t k = 0; k < g; ++k) {
      // Bit 1 marks a decrease in the uncorrected weights, which GetSmlIndex assumes never
      // happens; bit 2 marks a weight of 2^22 or more. A flag on any colour fails the build.
      if (k + 1 < g && u[k] > u[k + 1]) d->checkFlag[i] |= 1;
      if (u[k] >= kWeightLimit) d->checkFlag[i] |= 2;
    }
    flags |= d->checkFlag[i];
  }
  if (flags != 0) {
    HVNSetErrorInfo(HVN_ERR_SMLCRCT_WEIGHT_TABLE);
    return nullptr;
  }
  d->gradationNum = g;
  d->sml = sml;

  // Calibration takes precedence; ID correction runs only when there is no calibration and all
  // three ID inputs are present.
  if (calib != nullptr) {
    if (!ApplyCalibration(d, calib, calibSize)) return nullptr;
  } else if (ids.printerId != nullptr && ids.cfg != nullptr && ids.rate != nullptr) {
    if (!ApplyIds(d, ids)) return nullptr;
  }
  // Both selectors start at the job table, so a first rate control scales that table in place.
  for (std::int32_t i = 0; i < count; ++i) {
    d->source[i] = HVN_SML_TABLE_JOB;
    d->target[i] = HVN_SML_TABLE_JOB;
  }
  return d;
}

std::int32_t HVNDeleteESCP2SmlCorrectData(HVNESCP2SmlCorrectData* data, HVNMemMgr* mgr) {
  if (data == nullptr) return HVN_ERR_SMLCRCT_NULL;
  if (data->table[0][0] != nullptr) {
    const std::int32_t rc = HVNFreeMem(mgr, data->table[0][0]);
    if (rc != 0) return rc;
  }
  return HVNFreeMem(mgr, data);
}

std::int32_t HVNControlInkWeightESCP2SmlByRate(HVNESCP2SmlCorrectData* data,
                                               const std::int32_t* duty) {
  if (data == nullptr || duty == nullptr) return 1;
  const std::int32_t count = ColorCount(data);
  if (count == 0) return 1;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t* src = Selected(data, i, data->source[i]);
    std::uint32_t* dst = Selected(data, i, data->target[i]);
    if (src == nullptr || dst == nullptr) return 1;
    // source x duty / 1024, split so that the product stays in 32 bits.
    const std::uint32_t c = static_cast<std::uint32_t>(duty[i]);
    for (std::int32_t g = 0; g < data->gradationNum; ++g) {
      // (c / 256) x src is computed in two parts, then (+2) >> 2 divides by 4. For example, duty
      // 1024 and src 40800 give (4 x 40800 + 2) >> 2 = 40800, leaving the value unchanged.
      dst[g] = ((c >> 8) * src[g] + (((c & 255u) * src[g]) >> 8) + 2u) >> 2;
    }
    // Source moves to target so that the next control call reads this result.
    data->source[i] = data->target[i];
  }
  return 0;
}

std::int32_t HVNCheckMDFParam(const std::int32_t* duty, const HVNClrMgr* clr) {
  if (duty == nullptr) return 0;
  const std::int32_t count = HVNGetOutputColorNum(clr);
  if (count < 1 || count > HVN_SML_MAX_COLOR) return 1;
  for (std::int32_t i = 0; i < count; ++i) {
    // The unsigned cast also rejects negative duties.
    if (static_cast<std::uint32_t>(duty[i]) > 4 * HVN_SML_DUTY_ONE) return 1;
  }
  return 0;
}

std::int32_t HVNPrepareFinalWeightTable(HVNESCP2SmlCorrectData* data) {
  if (data == nullptr) return 1;
  const std::int32_t count = ColorCount(data);
  if (count == 0) return 1;
  for (std::int32_t i = 0; i < count; ++i) {
    data->source[i] = HVN_SML_TABLE_JOB;
    // Per-line controls then read the job table and write the line table, so the job table
    // survives each line.
    data->target[i] = HVN_SML_TABLE_LINE;
  }
  return 0;
}

std::int32_t HVNControlInkWeightESCP2SmlByIndex(HVNESCP2SmlCorrectData* data,
                                                const std::uint32_t* curve,
                                                std::int32_t colorCode) {
  const std::int32_t i = UsableColor(data, colorCode);
  if (i < 0 || curve == nullptr) return 1;
  const std::int32_t g = data->gradationNum;
  const std::int32_t s = PositionShift(g);
  const std::uint32_t* u = data->table[i][0];
  const std::uint32_t* src = Selected(data, i, data->source[i]);
  std::uint32_t* dst = Selected(data, i, data->target[i]);
  std::int32_t hint = 0;
  for (std::int32_t k = 0; k < g; ++k) {
    // Each weight is turned back into a position in the uncorrected table, bent through the
    // 256-entry curve, and read back from the uncorrected table. The previous integer index is the
    // hint for the next search.
    const auto p = static_cast<std::int32_t>(GetSmlIndex(u, g, src[k], hint));
    const auto bent = static_cast<std::int32_t>(Interpolation(curve, kCalibEntries, p));
    dst[k] = Interpolation(u, g, bent);
    hint = p >> s;
  }
  data->source[i] = data->target[i];
  return 0;
}

std::int32_t HVNSetBrsExcutedInkWeight(HVNESCP2SmlCorrectData* data, const std::uint32_t* curve,
                                       std::int32_t colorCode) {
  const std::int32_t i = UsableColor(data, colorCode);
  // Allowed only in the prepared job-to-line state; after one call source is the line table, so a
  // second call returns 1.
  if (i < 0 || data->source[i] != HVN_SML_TABLE_JOB || data->target[i] != HVN_SML_TABLE_LINE) {
    return 1;
  }
  return HVNControlInkWeightESCP2SmlByIndex(data, curve, colorCode);
}

std::int32_t HVNGetSmlIndexTable(std::int32_t* out, const HVNESCP2SmlCorrectData* data,
                                 std::int32_t colorCode) {
  const std::int32_t i = UsableColor(data, colorCode);
  if (i < 0 || out == nullptr) return 1;
  const std::int32_t g = data->gradationNum;
  const std::int32_t s = PositionShift(g);
  // Samples every step-th gradation: step 1 for 256 gradations and 2 for 512. With fewer than 256
  // gradations the step is 0, and every sample reads entry 0.
  const std::int32_t step = g / 256;
  const std::uint32_t* u = data->table[i][0];
  const std::uint32_t* t = Selected(data, i, data->source[i]);
  std::int32_t hint = 0;
  for (std::int32_t k = 0; k < 256; ++k) {
    const std::uint32_t p = GetSmlIndex(u, g, t[k * step], hint);
    const std::uint32_t h = p >> s;
    hint = static_cast<std::int32_t>(h);
    // Positions whose integer index is above 254 are clamped to 255 << s.
    out[k] = h > 254 ? 255 << s : static_cast<std::int32_t>(p);
  }
  return 0;
}

// For each gradation, the selected weight is located in the uncorrected table, and the SML rate
// rows on either side of that position are interpolated. The output has gradationNum x dotNum
// entries.
std::int32_t HVNGetSmlTable(std::int32_t* out, const HVNESCP2SmlCorrectData* data,
                            std::int32_t colorCode) {
  const std::int32_t i = UsableColor(data, colorCode);
  if (i < 0 || out == nullptr || data->sml == nullptr) return 1;
  const HVNESCP2SmlDataEveryColor& rec = data->sml->color[i];
  const std::int32_t n = rec.gradationNum;
  const std::int32_t dots = rec.dotNum;
  if (n != data->gradationNum || rec.rate == nullptr || dots < 1 || dots > 6) return 1;
  const std::int32_t s = PositionShift(n);
  const std::uint32_t one = 1u << s;
  const std::uint32_t* u = data->table[i][0];
  const std::uint32_t* t = Selected(data, i, data->source[i]);
  const std::int32_t* last = rec.rate + (n - 1) * dots;
  std::int32_t hint = 0;
  for (std::int32_t g = 0; g < n; ++g) {
    const std::uint32_t p = GetSmlIndex(u, n, t[g], hint);
    const std::int32_t h = static_cast<std::int32_t>(p) >> s;
    hint = h;
    std::int32_t* row = out + g * dots;
    // A position that wrapped past 2^31 lies beyond the table: last row.
    if (h >= 0 && h < n - 1) {
      const std::uint32_t f = p & (one - 1u);
      const std::int32_t* lo = rec.rate + h * dots;
      for (std::int32_t k = 0; k < dots; ++k) {
        // This is a rounded blend of the row and the next row by fraction f. For example, with s 8
        // and f 64, rates 100 and 200 give (64 x 200 + 192 x 100 + 128) >> 8 = 125.
        const std::uint32_t mix = f * static_cast<std::uint32_t>(lo[dots + k]) +
                                  (one - f) * static_cast<std::uint32_t>(lo[k]) + (one >> 1);
        row[k] = static_cast<std::int32_t>(mix >> s);
      }
    } else {
      // Positions at or past the last gradation take the last row's rates unchanged.
      std::copy(last, last + dots, row);
    }
  }
  return 0;
}
