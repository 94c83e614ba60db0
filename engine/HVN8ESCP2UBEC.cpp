/*
 * Builds the block-coded decoder tables for each halftone colour of a print intent, and frees them
 * again. HVNCreateESCP2UBECDataMgr calls HVNCreateESCP2UBECData, which prepares every colour's
 * dot-size record in a PreparedSml. It then either shares an earlier colour's tables or calls
 * HVNCreateESCP2UBECColorData. That function fills the order and post-decode tables and then runs
 * EncodeBlock on every block, thinning any step list longer than the code count through MergePairs
 * and MeanCode. Tables can be shared between colours, so the delete functions clear every alias of
 * a table before freeing it, which frees each table once.
 */
#include "engine/HVN8ESCP2UBEC.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/HVN8ErrorCode.h"

namespace {

// Level code written after a block's last step. It is also the value MeanCode and the step codes
// never reach, since both stay at or below 254.
constexpr std::uint8_t kTerminator = 0xFF;
// Level codes 0..254 stand for input levels 1..255.
constexpr std::int32_t kFirstLevel = 1;
constexpr std::int32_t kLastLevel = 255;
// 255 steps at most, one per input level; the per-block scratch arrays hold this plus one
// terminator.
constexpr std::int32_t kMaxSteps = kLastLevel - kFirstLevel + 1;

// Size in bytes of count elements of the given size. Gives 0 when the product is negative or does
// not fit 32 bits, so callers must treat 0 with a non-zero count as failure.
std::uint32_t Bytes(std::int64_t count, std::int64_t size) {
  const std::int64_t b = count * size;
  return b < 0 || b > std::int64_t{std::numeric_limits<std::uint32_t>::max()}
             ? 0
             : static_cast<std::uint32_t>(b);
}

// Linear-domain mean of two level codes, encoded back into a level code.
std::uint8_t MeanCode(const DWORD* enc, const DWORD* dec, std::uint8_t a, std::uint8_t b) {
  // The sum plus one, halved, is the rounded mean in the decode domain. Bits 8 and up of that mean
  // index the encode table, and its low 8 bits are the fraction between two points.
  const DWORD c = dec[a] + dec[b] + 1;
  // Example: a sum plus one of 1025 gives a mean of 512, so i = 2 and f = 0, and the code is
  // (enc[2] + 16) >> 5.
  const DWORD i = c >> 9;
  // Two amounts at the top of the decode table reach the table's last point.
  if (i >= 256) return static_cast<std::uint8_t>(std::min<DWORD>((enc[256] + 16) >> 5, 254));
  const DWORD f = (c >> 1) & 255;
  const DWORD v = enc[i];
  // Linear interpolation between enc[i] and enc[i + 1]; adding 16 before the shift by 5 rounds the
  // division by 32.
  const DWORD code = (v + ((f * (enc[i + 1] - v)) >> 8) + 16) >> 5;
  return static_cast<std::uint8_t>(std::min<DWORD>(code, 254));
}

// One pass: keeps the first m = 2 target - steps - 2 steps and merges the
// following ones in pairs into target - 1 steps (steps <= 2 target - 2).
void MergePairs(const DWORD* enc, const DWORD* dec, const std::uint8_t* codes,
                const std::uint16_t* patterns, std::uint8_t* outCodes, std::uint16_t* outPatterns,
                std::int32_t target, std::int32_t steps) {
  // Example: target 32 and 40 steps give m = 22, so steps 0..21 are copied and steps 22..39 become
  // 9 merged entries, filling 31 slots and leaving slot 31 for the terminator.
  const std::int32_t m = 2 * target - steps - 2;
  std::int32_t from = 0;
  for (std::int32_t j = 0; j < m; ++j, ++from) {
    outCodes[j] = codes[from];
    outPatterns[j] = patterns[from];
  }
  // Each merged entry takes the level mean of the pair but the first step's pattern.
  for (std::int32_t j = m; j < target - 1; ++j, from += 2) {
    outCodes[j] = MeanCode(enc, dec, codes[from], codes[from + 1]);
    outPatterns[j] = patterns[from];
  }
}

// Counts of thresholds below v in a block's rank-ordered thresholds.
std::int32_t Below(const std::int32_t* t, std::int32_t n, std::int32_t v) {
  // Linear scan, valid because t is sorted; at most 16 thresholds.
  std::int32_t c = 0;
  while (c < n && t[c] < v) ++c;
  return c;
}

// Step list of one block: level codes and pattern numbers, the terminator at
// index `*steps`.
void EncodeBlock(const std::int32_t* thresh, std::int32_t n, const HVNESCP2SmlDataEveryColor& sml,
                 const std::int32_t* cube, std::uint8_t* codes, std::uint16_t* patterns,
                 std::int32_t* steps) {
  // Thresholds in rank order are sorted unless the resource lies; a sorted
  // copy keeps the counts meaningful either way.
  std::int32_t t[16];
  // Copy and sort in a local buffer, since n is 8 or 16.
  std::copy(thresh, thresh + n, t);
  std::sort(t, t + n);
  const std::int32_t side = n + 1;
  std::int32_t count = 0;
  std::int32_t lastKey = 0;
  std::int32_t lastTotal = 0;
  std::uint16_t lastPattern = 0;
  // One candidate step per input level 1..255. A level becomes a step only when its dot counts
  // move forward, so equal levels collapse into the first one.
  for (std::int32_t g = kFirstLevel; g <= kLastLevel; ++g) {
    std::int32_t j = 0;
    std::int32_t jk = 0;
    std::int32_t total;
    if (sml.dotNum == 3) {
      const std::int32_t* r = sml.rate + std::int64_t{g} * 3;
      // A level cannot fire without the smaller ones: rates that are not
      // cumulative are read as if they were, which keeps k and s >= 0.
      j = Below(t, n, r[2]);
      jk = std::max(Below(t, n, r[1]), j);
      total = std::max(Below(t, n, r[0]), jk);
      // The counts are at most 16, below 32, so the key orders (j, k, s) lexicographically. A step
      // needs a strictly larger key and a total that does not fall.
      const std::int32_t key = j * 1024 + (jk - j) * 32 + (total - jk);
      // Example: counts (1, 0, 2) then (1, 1, 1) have keys 1026 and 1057 with equal totals, so the
      // second level is kept as a new step.
      if (key <= lastKey || total < lastTotal) continue;
      lastKey = key;
    } else {
      total = Below(t, n, sml.rate[g]);
      if (total <= lastTotal) continue;
      jk = j = 0;
    }
    lastTotal = total;
    // The cube maps (large, medium, small) counts to the pattern number made by
    // CreatePostDecodeTable.
    lastPattern = static_cast<std::uint16_t>(cube[(j * side + (jk - j)) * side + (total - jk)]);
    codes[count] = static_cast<std::uint8_t>(g - 1);
    patterns[count] = lastPattern;
    ++count;
  }
  // The terminator carries the last step's pattern, or 0 when no level produced a step.
  codes[count] = kTerminator;
  patterns[count] = lastPattern;
  *steps = count;
}

}  // namespace

void CreateOrderTable(std::uint8_t* order, const std::int32_t* ranks, std::int32_t blocks,
                      std::int32_t cells) {
  // With 16 cells, 4 bits per cell fill all 64 bits; with 8 cells, 3 bits use 24, and the upper
  // bytes are written as 0.
  const std::int32_t bits = cells == 16 ? 4 : 3;
  for (std::int32_t k = 0; k < blocks; ++k) {
    std::uint64_t packed = 0;
    for (std::int32_t e = 0; e < cells; ++e) {
      // The mask keeps each rank within 0..cells-1, so it cannot spill into a neighbour's bits.
      const auto rank =
          static_cast<std::uint64_t>(ranks[std::int64_t{k} * cells + e] & (cells - 1));
      packed |= rank << (bits * e);
    }
    for (std::int32_t b = 0; b < 8; ++b) {
      order[std::int64_t{k} * 8 + b] = static_cast<std::uint8_t>(packed >> (8 * b));
    }
  }
}

std::int32_t CreatePostDecodeTable(std::uint32_t* post, std::int32_t entries, std::int32_t* cube,
                                   std::int32_t cells) {
  const std::int32_t side = cells + 1;
  std::int32_t number = 0;
  for (std::int32_t j = 0; j <= cells; ++j) {
    for (std::int32_t k = 0; k <= cells; ++k) {
      for (std::int32_t s = 0; s <= cells; ++s) {
        // Skipped triples keep their cube slot unwritten, and EncodeBlock never produces such a
        // triple.
        if (j + k + s > cells) continue;
        std::uint32_t v = 0;
        for (std::int32_t r = 0; r < j + k + s; ++r) {
          // Ranks 0..j-1 get code 3, the next k get 2 and the next s get 1. Example (1, 1, 0): v =
          // 3 | (2 << 2) = 11.
          const std::uint32_t dot = r < j ? 3 : r < j + k ? 2 : 1;
          v |= dot << (2 * r);
        }
        if (number < entries) post[number] = v;
        cube[(j * side + k) * side + s] = number;
        ++number;
      }
    }
  }
  // Patterns past the count are zeroed: entries 165..255 for 8 cells and 969..1023 for 16.
  for (std::int32_t i = number; i < entries; ++i) post[i] = 0;
  return number;
}

void ThinOutPreDecodeAndEncodeTable(const DWORD* encode, const DWORD* decode,
                                    const std::uint8_t* codes, const std::uint16_t* patterns,
                                    std::uint8_t* outCodes, std::uint16_t* outPatterns,
                                    std::int32_t codeCount, std::int32_t steps) {
  // One merge pass of L steps into E - 1 needs m = 2E - L - 2 >= 0; longer
  // lists are halved first (never indexing with a negative count).
  std::vector<std::uint8_t> c(codes, codes + steps);
  std::vector<std::uint16_t> p(patterns, patterns + steps);
  std::vector<std::uint8_t> nc(static_cast<std::size_t>(steps));
  std::vector<std::uint16_t> np(static_cast<std::size_t>(steps));
  std::int32_t l = steps;
  while (l > 2 * codeCount - 2) {
    // Example: 100 steps with codeCount 32 give target 51 and m = 0, so all pairs merge into 50.
    // Since 50 <= 62, the final pass then keeps 12 steps and merges the remaining 38 into 19.
    const std::int32_t target = (l + 3) / 2;  // smallest target with m >= 0
    MergePairs(encode, decode, c.data(), p.data(), nc.data(), np.data(), target, l);
    l = target - 1;
    std::copy(nc.begin(), nc.begin() + l, c.begin());
    std::copy(np.begin(), np.begin() + l, p.begin());
  }
  // After the loop l <= 2 codeCount - 2, so m = 2 codeCount - l - 2 is not negative.
  MergePairs(encode, decode, c.data(), p.data(), outCodes, outPatterns, codeCount, l);
  outCodes[codeCount - 1] = kTerminator;
  // Taken from the unthinned input, whose index steps holds the terminator's pattern, which is the
  // last step's.
  outPatterns[codeCount - 1] = patterns[steps];
}

HVNESCP2UBECData* HVNCreateESCP2UBECColorData(const HVNESCP2UBECSingleInfo* dth,
                                              const HVNESCP2SmlDataEveryColor* sml,
                                              const DWORD* encode, const DWORD* decode,
                                              std::int32_t encodeStep, HVNMemMgr* mem) {
  if (encode == nullptr || decode == nullptr) {
    HVNSetErrorInfo(HVN_ERR_UBEC_NO_GAMMA);
    return nullptr;
  }
  // gradationNum above 255 is required because EncodeBlock reads the rates of levels up to 255.
  if (dth == nullptr || sml == nullptr || sml->rate == nullptr || sml->gradationNum <= kLastLevel ||
      (sml->dotNum != 1 && sml->dotNum != 3) || dth->thresh == nullptr || dth->order == nullptr) {
    return nullptr;
  }
  const std::int32_t cells = dth->blockWidth * dth->blockHeight;
  if (cells != 8 && cells != 16) return nullptr;
  std::int32_t codeCount;
  switch (encodeStep) {
    case 1:
      codeCount = cells == 8 ? 32 : 64;
      break;
    case 2:
      codeCount = 32;
      break;
    case 3:
      codeCount = 64;
      break;
    default:
      return nullptr;
  }
  // Both the count checks and the allocation sizes use 64-bit products, so a huge block grid is
  // rejected rather than wrapped.
  const std::int64_t blocks = std::int64_t{dth->blocksPerRow} * dth->blocksPerColumn;
  const std::int32_t postNum = cells == 8 ? 256 : 1024;
  const std::uint32_t encBytes = Bytes(blocks, codeCount);
  const std::uint32_t preBytes = Bytes(blocks, 2 * codeCount);
  const std::uint32_t orderBytes = Bytes(blocks, 8);
  if (blocks < 0 || (blocks > 0 && (encBytes == 0 || preBytes == 0 || orderBytes == 0))) {
    return nullptr;
  }
  auto* d = static_cast<HVNESCP2UBECData*>(HVNAllocMem(mem, sizeof(HVNESCP2UBECData)));
  if (d == nullptr) return nullptr;
  d->encode = static_cast<std::uint8_t*>(HVNAllocMem(mem, encBytes));
  d->preDecode = static_cast<std::uint16_t*>(HVNAllocMem(mem, preBytes));
  d->postDecode = static_cast<std::uint32_t*>(HVNAllocMem(mem, Bytes(postNum, 4)));
  d->order = static_cast<std::uint8_t*>(HVNAllocMem(mem, orderBytes));
  const std::int32_t side = cells + 1;
  // Scratch map of (N + 1)^3 slots, 729 for 8 cells and 4913 for 16, freed before return.
  auto* cube = static_cast<std::int32_t*>(HVNAllocMem(mem, Bytes(side * side * side, 4)));
  if (d->encode == nullptr || d->preDecode == nullptr || d->postDecode == nullptr ||
      d->order == nullptr || cube == nullptr) {
    // HVNDeleteESCP2UBECColorData frees whichever of the four tables were obtained, then the
    // record.
    HVNFreeMem(mem, cube);
    HVNDeleteESCP2UBECColorData(d, mem);
    return nullptr;
  }
  d->blockWidth = dth->blockWidth;
  d->blockHeight = dth->blockHeight;
  d->blocksPerRow = dth->blocksPerRow;
  d->blocksPerColumn = dth->blocksPerColumn;
  d->xShift = dth->xShift;
  d->yShift = dth->yShift;
  d->postDecodeNum = postNum;
  d->codeCount = codeCount;
  CreateOrderTable(d->order, dth->order, static_cast<std::int32_t>(blocks), cells);
  CreatePostDecodeTable(d->postDecode, postNum, cube, cells);
  // Reused for every block: EncodeBlock writes at most 255 steps plus the terminator.
  std::uint8_t codes[kMaxSteps + 1];
  std::uint16_t patterns[kMaxSteps + 1];
  for (std::int64_t k = 0; k < blocks; ++k) {
    std::int32_t steps = 0;
    EncodeBlock(dth->thresh + k * cells, cells, *sml, cube, codes, patterns, &steps);
    std::uint8_t* enc = d->encode + k * codeCount;
    std::uint16_t* pre = d->preDecode + k * codeCount;
    // A list that fits, terminator included, is copied as is; a longer one is thinned to exactly
    // codeCount entries.
    if (steps + 1 <= codeCount) {
      std::copy(codes, codes + steps + 1, enc);
      std::copy(patterns, patterns + steps + 1, pre);
    } else {
      ThinOutPreDecodeAndEncodeTable(encode, decode, codes, patterns, enc, pre, codeCount, steps);
    }
  }
  HVNFreeMem(mem, cube);
  return d;
}

namespace {

// Copies of the halftone colours' dot-size records, by halftone colour index,
// kept in the SML data's own form so that the SML module compares them. The
// tables come from the memory manager and go back to it in the destructor.
struct PreparedSml {
  explicit PreparedSml(HVNMemMgr* m) : mem(m) {}
  PreparedSml(const PreparedSml&) = delete;
  PreparedSml& operator=(const PreparedSml&) = delete;
  // Frees the rate table of every slot; slots never copied hold the null from the zeroed data.
  ~PreparedSml() {
    for (HVNESCP2SmlDataEveryColor& rec : data.color) HVNFreeMem(mem, rec.rate);
  }
  HVNESCP2SmlData data{};
  HVNMemMgr* mem;
};

// Prepares halftone colour i's record in `copies`: its output colour's
// uncorrected record (row `row`), with `smlCalib` 1 the corrected rates,
// made cumulative and split by the colour's upper-variant flag. False on any
// failure.
bool PrepareSml(const HVNESCP2SmlDataMgr* sml, std::int32_t i, std::int32_t row,
                std::int32_t code, std::int32_t smlCalib, const HVNClrMgr* clr,
                PreparedSml* copies) {
  HVNESCP2SmlDataEveryColor* rec = &copies->data.color[i];
  // The order matters: the copy allocates the rate table, calibration overwrites it in place, and
  // cumulation must come before the split.
  if (HVNCopySDMSmlDataEveryColor(sml, rec, row, copies->mem) != 0) return false;
  // The copy's table has room for the record's gradation x dot count rates,
  // which is what the corrected table fills.
  if (smlCalib == 1 && HVNGetSDMSmlTable(sml, rec->rate, code) != 0) return false;
  if (HVNAddRateESCP2SmlDataEveryColor(rec) != 0) return false;
  const std::int32_t upper = HVNIsV6UpperColor(clr, code);
  return upper >= 0 && HVNSplitESCP2SmlDataEveryColor(rec, upper) == 0;
}

}  // namespace

HVNESCP2UBECData** HVNCreateESCP2UBECData(const HVNESCP2LutSlc* lut,
                                          const HVNESCP2SmlDataMgr* sml,
                                          const HVNESCP2DthDataMgr* dth, std::int32_t area,
                                          std::int32_t encodeStep, std::int32_t smlCalib,
                                          std::int32_t tableType, std::int32_t* counter,
                                          const HVNClrMgr* clr, HVNMemMgr* mem) {
  const std::int32_t colors = HVNGetHalftoneColorNum(clr);
  if (tableType != 1 || area < 0 || area > 1 || colors < 1 || colors > HVN_DTH_DATA_COLOR_MAX ||
      counter == nullptr) {
    return nullptr;
  }
  auto** tables = static_cast<HVNESCP2UBECData**>(
      HVNAllocMem(mem, sizeof(HVNESCP2UBECData*) * HVN_DTH_DATA_COLOR_MAX));
  if (tables == nullptr) return nullptr;
  // Nulled up front so that unused slots and the rollback below see no stray pointers.
  std::fill(tables, tables + HVN_DTH_DATA_COLOR_MAX, nullptr);
  const DWORD* encode = HVNGetESCP2LutDbgEncTable(lut);
  const DWORD* decode = HVNGetESCP2LutDbgDecTable(lut);
  if (encode == nullptr || decode == nullptr) {
    HVNSetErrorInfo(HVN_ERR_UBEC_NO_GAMMA);
    HVNFreeMem(mem, tables);
    return nullptr;
  }
  // Holds the prepared records of all colours for the whole call, so later colours can be compared
  // with earlier ones; its destructor releases them on every return path.
  PreparedSml copies(mem);
  const HVNESCP2UBECSingleInfo* records[HVN_DTH_DATA_COLOR_MAX] = {};
  bool built[HVN_DTH_DATA_COLOR_MAX] = {};
  std::int32_t made = 0;
  bool ok = true;
  for (std::int32_t i = 0; ok && i < colors; ++i) {
    const std::int32_t code = HVNGetHalftoneColorCode(clr, i);
    const std::int32_t out = code < 0 ? -1 : HVNGetOutputColorOrder(clr, code);
    if (out < 0 || !PrepareSml(sml, i, out, code, smlCalib, clr, &copies)) {
      ok = false;
      break;
    }
    records[i] = HVNGetESCP2DthDataMgrUBECSingleInfo(dth, area, out);
    if (records[i] == nullptr) {
      ok = false;
      break;
    }
    // Sharing needs the same dither record pointer and an equal prepared record. The first match
    // wins and the search stops once tables[i] is set.
    for (std::int32_t j = 0; j < i && tables[i] == nullptr; ++j) {
      if (records[j] == records[i] && HVNCheckSameESCP2SmlDataEveryColor(&copies.data, j, i) == 0) {
        tables[i] = tables[j];
      }
    }
    if (tables[i] != nullptr) continue;
    tables[i] = HVNCreateESCP2UBECColorData(records[i], &copies.data.color[i], encode, decode,
                                            encodeStep, mem);
    // built marks only tables this colour owns, so the rollback frees each table once and leaves
    // shared aliases alone.
    built[i] = tables[i] != nullptr;
    ok = built[i];
    if (ok) ++made;
  }
  // Every failure path jumps here after break, so colours past the failing one are left untouched.
  if (!ok) {
    for (std::int32_t i = 0; i < colors; ++i) {
      if (built[i]) HVNDeleteESCP2UBECColorData(tables[i], mem);
    }
    HVNFreeMem(mem, tables);
    return nullptr;
  }
  *counter += made;
  return tables;
}

HVNESCP2UBECDataMgr* HVNCreateESCP2UBECDataMgr(const HVNESCP2LutSlc* lut,
                                               const HVNESCP2SmlDataMgr* sml,
                                               const HVNESCP2DthDataMgr* dth,
                                               std::int32_t encodeStep, std::int32_t smlCalib,
                                               std::int32_t tableType, const HVNClrMgr* clr,
                                               HVNMemMgr* mem) {
  auto* m = static_cast<HVNESCP2UBECDataMgr*>(HVNAllocMem(mem, sizeof(HVNESCP2UBECDataMgr)));
  if (m == nullptr) return nullptr;
  // Only a dither manager with exactly one area is accepted, and its tables go into area 0.
  if (HVNGetESCP2DthAreaNum(dth) != 1) {
    HVNSetErrorInfo(HVN_ERR_UBECMGR_AREAS);
    HVNFreeMem(mem, m);
    return nullptr;
  }
  std::int32_t counter = 0;
  m->area[0] = HVNCreateESCP2UBECData(lut, sml, dth, 0, encodeStep, smlCalib, tableType, &counter,
                                      clr, mem);
  if (m->area[0] == nullptr) {
    HVNFreeMem(mem, m);
    return nullptr;
  }
  // Set only after success; on failure the manager is freed without reading these slots.
  for (std::int32_t a = 1; a < HVN_DTH_DATA_AREA_MAX; ++a) m->area[a] = nullptr;
  m->areaNum = 1;
  m->dataNum = counter;
  return m;
}

std::int32_t HVNDeleteESCP2UBECColorData(HVNESCP2UBECData* d, HVNMemMgr* mem) {
  if (d == nullptr) return HVN_ERR_UBEC_NULL;
  // Frees the four tables in a fixed order and stops at the first error, leaving the record and
  // the remaining tables allocated.
  for (void* table : {static_cast<void*>(d->encode), static_cast<void*>(d->preDecode),
                      static_cast<void*>(d->postDecode), static_cast<void*>(d->order)}) {
    if (const std::int32_t rc = HVNFreeMem(mem, table); rc != 0) return rc;
  }
  return HVNFreeMem(mem, d);
}

std::int32_t HVNDeleteESCP2UBECData(HVNESCP2UBECData** areas[HVN_DTH_DATA_AREA_MAX],
                                    HVNMemMgr* mem) {
  if (areas == nullptr) return HVN_ERR_UBEC_NULL;
  for (std::int32_t a = 0; a < HVN_DTH_DATA_AREA_MAX; ++a) {
    if (areas[a] == nullptr) continue;
    for (std::int32_t c = 0; c < HVN_DTH_DATA_COLOR_MAX; ++c) {
      HVNESCP2UBECData* d = areas[a][c];
      if (d == nullptr) continue;
      // Earlier areas are already done, so only this area and the later ones are scanned. Every
      // alias of d is nulled before it is freed, so a shared table is deleted once.
      for (std::int32_t b = a; b < HVN_DTH_DATA_AREA_MAX; ++b) {
        if (areas[b] == nullptr) continue;
        for (std::int32_t e = 0; e < HVN_DTH_DATA_COLOR_MAX; ++e) {
          if (areas[b][e] == d) areas[b][e] = nullptr;
        }
      }
      if (const std::int32_t rc = HVNDeleteESCP2UBECColorData(d, mem); rc != 0) return rc;
    }
  }
  // Reached only if every table was freed. Each area slot is then released, the null ones
  // included, and nulled.
  for (std::int32_t a = 0; a < HVN_DTH_DATA_AREA_MAX; ++a) {
    if (const std::int32_t rc = HVNFreeMem(mem, areas[a]); rc != 0) return rc;
    areas[a] = nullptr;
  }
  return 0;
}

HVNESCP2UBECData* HVNGetESCP2UBECDataDblDecSingleInfo(HVNESCP2UBECData* const* area,
                                                      std::int32_t color) {
  if (area == nullptr || color < 0 || color >= HVN_DTH_DATA_COLOR_MAX) return nullptr;
  return area[color];
}

std::int32_t HVNDeleteESCP2UBECDataMgr(HVNESCP2UBECDataMgr* m, HVNMemMgr* mem) {
  if (m == nullptr) return HVN_ERR_UBECMGR_NULL;
  const std::int32_t rc = HVNDeleteESCP2UBECData(m->area, mem);
  // The manager is freed even when freeing its tables failed; the tables' error takes precedence
  // in the result.
  const std::int32_t own = HVNFreeMem(mem, m);
  return rc != 0 ? rc : own;
}

HVNESCP2UBECData** HVNGetESCP2UBECDataMgrUBECInfo(const HVNESCP2UBECDataMgr* m, std::int32_t area) {
  // Any non-negative area resolves to area 0, the only one ever built.
  if (m == nullptr || area < 0 || m->areaNum != 1) return nullptr;
  return m->area[0];
}

HVNESCP2UBECData* HVNGetESCP2UBECDataMgrDblDecSingleInfo(const HVNESCP2UBECDataMgr* m,
                                                         std::int32_t area, std::int32_t color) {
  return HVNGetESCP2UBECDataDblDecSingleInfo(HVNGetESCP2UBECDataMgrUBECInfo(m, area), color);
}

std::int32_t HVNGetESCP2UBECAreaNum(const HVNESCP2UBECDataMgr* m) {
  return m == nullptr ? -1 : m->areaNum;
}
