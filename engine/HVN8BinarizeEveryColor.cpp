#include "engine/HVN8BinarizeEveryColor.h"

#include <algorithm>
#include <cstring>

#include "engine/HVN8BinarizeMode.h"

namespace {

// Inputs of one halftone colour on one line, shared by its heads.
struct ColorLine {
  std::int32_t index;      // halftone index j
  std::int32_t code;       // halftone colour code
  std::int32_t output;     // output position w
  std::int32_t line;       // raster line L
  std::int32_t lineIndex;  // 0 or 1 within the group
  std::int32_t elementSize;
  const BYTE* ink8;
  const WORD* ink16;
  const BYTE* intent;
  std::int32_t start;
  std::int32_t length;
  const HVNESCP2DthSingleInfo* dth;
  const HVNDthOffEntry* offset;
  std::int32_t heads;
  bool unmapped;  // an output ink the LUT does not separate: no ink plane
};

// Writes "no dot" over pixels [start, start + length) of a dot row the way a
// kernel would: the pixels before the span in its first byte stay, the rest
// of the bytes the span touches become 0.
void ClearWrittenArea(BYTE* row, std::int32_t start, std::int32_t length, std::int32_t bits) {
  if (row == nullptr || start < 0 || length <= 0 || (bits != 1 && bits != 2)) return;
  const std::int64_t perByte = 8 / bits;
  const std::int64_t end = std::int64_t{start} + length;
  const std::int64_t first = start / perByte;
  const std::int64_t last = (end + perByte - 1) / perByte;  // exclusive
  const int before = static_cast<int>(start % perByte);
  const unsigned keep = before == 0 ? 0u : (0xFF00u >> (bits * before)) & 0xFFu;
  row[first] = static_cast<BYTE>(row[first] & keep);
  if (last > first + 1) std::memset(row + first + 1, 0, static_cast<std::size_t>(last - first - 1));
}

// The nozzle list of a line: every head of every LUT colour, for the BRS
// step. 1 when a LUT colour has no output code or not one or two heads.
std::int32_t BrsStep(const HVNBinarizeEveryColorObj* obj, std::int32_t lutNum, std::int32_t line) {
  HVNBrsNozzle list[2 * HVN_BNRZ_MAX_COLORS];
  std::int32_t n = 0;
  for (std::int32_t c = 0; c < lutNum; ++c) {
    const std::int32_t code = HVNGetOutputColorCode(obj->clr, c);
    if (code == -1) return 1;
    const std::int32_t heads = HVNGetUseHeadNum(obj->dataShift, line, c);
    if (heads != 1 && heads != 2) return 1;
    for (std::int32_t k = 0; k < heads; ++k) {
      list[n++] = {code, HVNGetUseNozzleNumber(obj->dataShift, line, c, k)};
    }
  }
  return HVNBrsGetCorrection(obj->runtimeSml, n, list);
}

// Gathers what every head of the colour needs; 1 when a step fails.
// The output position indexes the per-output-colour data (threshold
// matrices, dither offsets, SML rows, data-shift entries), so it is bounded
// by the output colour count. Some ink sets have output inks without a LUT
// position; the conversion writes no plane for them and their rows stay
// blank.
std::int32_t PrepareColor(const HVNBinarizeEveryColorObj* obj, const HVNIntermediateData* inter,
                          std::int32_t outputNum, ColorLine& c) {
  c.code = HVNGetHalftoneColorCode(obj->clr, c.index);
  if (c.code == -1) return 1;
  const std::int32_t mode = HVNGetBnrzDitheMode(obj->dither);
  // Monochrome photo: every colour reads the single grey plane through its
  // LUT column. A colour without a LUT position has no ink in any mode.
  const std::int32_t lutPos = HVNGetLutColorOrder(obj->clr, c.code);
  const std::int32_t plane = mode == 4 ? 0 : lutPos;
  c.unmapped = lutPos < 0;
  c.elementSize = HVNGetInkElementSize(inter);
  c.ink8 = c.elementSize == 1 ? HVNGetInkQuantityBuf(inter, plane, c.lineIndex) : nullptr;
  c.ink16 = c.elementSize == 2 ? HVNGetInkQuantityBuf16(inter, plane, c.lineIndex) : nullptr;
  c.intent = HVNGetIntentBuf(inter, c.lineIndex);
  if (HVNGetWrittenArea(inter, &c.start, &c.length) != 0) return 1;
  c.output = HVNGetOutputColorOrder(obj->clr, c.code);
  if (c.output < 0 || c.output >= outputNum) return 1;
  c.dth = HVNGetDthDataSingleInfo(obj->runtimeDither, c.line, c.output);
  c.offset = HVNGetDthOffDataSingleInfo(obj->runtimeDither, c.line, c.output);
  if (c.dth == nullptr || c.offset == nullptr) return 1;
  c.heads = HVNGetUseHeadNum(obj->dataShift, c.line, c.output);
  return c.heads == 1 || c.heads == 2 ? 0 : 1;
}

// An error-diffusion call of one head of one colour, run later with the
// same head of the line's other colours.
struct DeferredHead {
  HVNHybridEDJob job;
  HVNRateTable tables[2];
  HVNBnrzCountArray counts;
  std::int32_t index;  // halftone index
};

// Counts one head's dots; sets `*anyDot` once a dot is counted.
std::int32_t CountHead(HVNBinarizeEveryColorObj* obj, const HVNBnrzCountArray& counts,
                       std::int32_t index, std::int32_t* anyDot) {
  if (HVNAddDotCounter(obj->countDot, counts.count + 1, index) != 0) return 1;
  if (*anyDot == 0 &&
      std::any_of(counts.count + 1, counts.count + 7, [](DWORD v) { return v != 0; })) {
    *anyDot = 1;
  }
  return 0;
}

// One head of one colour on one line: the SML tables of both intents, the
// kernel, the dot counter. Sets `*anyDot` once a dot is counted. An
// error-diffusion kernel call goes to `*defer` instead (its dots counted
// when it has run), with `*deferred` set.
std::int32_t BinarizeHead(HVNBinarizeEveryColorObj* obj, HVNRandNum* rand, BYTE* outRow,
                          const ColorLine& c, std::int32_t head, const HVNESCP2LutMNPHData* lut,
                          std::int32_t* anyDot, DeferredHead* defer, bool* deferred) {
  *deferred = false;
  HVNBnrzCountArray counts{};
  if (c.unmapped) {
    // No ink for this colour in any mode: blank over the written area,
    // nothing counted.
    ClearWrittenArea(outRow, c.start, c.length, obj->dither->bitsPerPixel);
    return HVNAddDotCounter(obj->countDot, counts.count + 1, c.index) != 0 ? 1 : 0;
  }
  const std::int32_t selector = c.heads - 1;
  const std::int32_t rate = HVNGetUseSmlRate(obj->dataShift, c.line, c.output, head);
  const std::int32_t nozzle = HVNGetUseNozzleNumber(obj->dataShift, c.line, c.output, head);
  const std::int32_t mode = HVNGetBnrzDitheMode(obj->dither);
  HVNESCP2SmlDataEveryColor* sml[2] = {};
  for (std::int32_t b = 0; b < 2; ++b) {
    if (HVNPrepareEveryLineSml(obj->runtimeSml, b, selector) != 0) return 1;
    if (HVNCorrectBrs(obj->runtimeSml, c.code, nozzle, b, selector) != 0) return 1;
    sml[b] = HVNGetRnrzSmlTable(obj->runtimeSml, c.code, b, selector, rate, mode, lut, obj->clr);
    if (sml[b] == nullptr) return 1;
  }
  const bool noInk = c.ink8 == nullptr && c.ink16 == nullptr;
  switch (obj->binarizeMode[c.index]) {
    case HVN_BNRZ_MODE_DITHER: {
      if (outRow == nullptr) break;
      if (noInk) {
        ClearWrittenArea(outRow, c.start, c.length, obj->dither->bitsPerPixel);
        break;
      }
      const std::int32_t r =
          c.elementSize == 1
              ? HVNBinarizeDither(obj->dither, outRow, &counts, c.ink8, c.intent, c.start, c.length,
                                  c.dth, c.offset, sml, nozzle)
              : HVNBinarizeDither16bit(obj->dither, outRow, &counts, c.ink16, c.intent, c.start,
                                       c.length, c.dth, c.offset, sml, nozzle);
      if (r != 0) return 1;
      break;
    }
    case HVN_BNRZ_MODE_HYBRID_ED: {
      HVNBinarizeHybridEDObj* ed = obj->hybridEd[c.index];
      if (HVNSwitchHybridEDErrorBuff(ed, c.heads) != 0) return 1;
      std::int32_t* errorRow = HVNGetHybridEDErrorBuffer(ed, rand, c.line, head);
      if (errorRow == nullptr || c.elementSize != 1) return 1;
      if (outRow == nullptr) break;
      if (noInk) {
        ClearWrittenArea(outRow, c.start, c.length, ed->bitsPerPixel);
        break;
      }
      defer->counts = HVNBnrzCountArray{};
      if (HVNPrepareHybridEDJob(ed, outRow, &defer->counts, c.ink8, errorRow, c.start, c.length,
                                c.dth, c.offset, sml, nozzle, defer->tables, &defer->job,
                                deferred) != 0) {
        return 1;
      }
      if (*deferred) {
        defer->index = c.index;
        return 0;
      }
      break;
    }
    default:
      return 1;
  }
  return CountHead(obj, counts, c.index, anyDot);
}

bool AllUbec(const HVNBinarizeEveryColorObj* obj, std::int32_t n) {
  return std::all_of(obj->binarizeMode, obj->binarizeMode + n,
                     [](std::int32_t m) { return m == HVN_BNRZ_MODE_UBEC; });
}

}  // namespace

HVNBinarizeEveryColorObj* HVNCreateBinarizeEveryColor(
    std::int32_t halftoneType, std::int32_t inkSet, std::int32_t /*firstRes*/,
    std::int32_t /*secondRes*/, std::int32_t dotMode, std::int32_t conversionMode,
    std::int32_t elementSize, const HVNClrMgr* clr, HVNMemMgr* mem) {
  if (clr == nullptr) return nullptr;
  auto* obj =
      static_cast<HVNBinarizeEveryColorObj*>(HVNAllocMem(mem, sizeof(HVNBinarizeEveryColorObj)));
  if (obj == nullptr || HVNCheckHtType(halftoneType) != 0) return nullptr;
  const std::int32_t n = HVNGetHalftoneColorNum(clr);
  if (n <= 0) return nullptr;
  // The error-diffusion mode rows count the ink set's LUT colours (ink
  // planes), not its halftone colours: ink sets 25, 26 and 28 have output
  // inks without a plane, so a colour's halftone index can lie past its row
  // (colour 17 of ink set 25 sits at index 6 of a 5-colour row). A colour
  // with a plane is looked up at its LUT position; one without keeps its
  // halftone index (outside monochrome photo its rows are blanked before the
  // mode is consulted; in it, ordered dither still serves every colour).
  for (std::int32_t j = 0; j < HVN_BNRZ_MAX_COLORS; ++j) {
    obj->binarizeMode[j] = HVN_BNRZ_MODE_NONE;
    if (j >= n) continue;
    const std::int32_t code = HVNGetHalftoneColorCode(clr, j);
    const std::int32_t plane = code == -1 ? -1 : HVNGetLutColorOrder(clr, code);
    obj->binarizeMode[j] = HVNGetBinarizeMode(inkSet, halftoneType, plane >= 0 ? plane : j);
  }
  obj->dither = HVNCreateBinarizeDither(conversionMode, elementSize, dotMode, mem);
  if (obj->dither == nullptr) return nullptr;
  std::fill(obj->hybridEd, obj->hybridEd + HVN_BNRZ_MAX_COLORS, nullptr);
  // A missing run-time dither is not fatal here: every later use fails.
  obj->runtimeDither = HVNCreateRuntimeDither(mem);
  obj->runtimeSml = HVNCreateRuntimeSml(nullptr, mem);
  if (obj->runtimeSml == nullptr) return nullptr;
  obj->clr = clr;
  obj->dataShift = HVNCreateDataShift(nullptr, clr, mem);
  if (obj->dataShift == nullptr) return nullptr;
  obj->countDot = HVNCreateCountDot(mem);
  return obj->countDot == nullptr ? nullptr : obj;
}

std::int32_t HVNSetBrsBinarizeEveryColor(HVNBinarizeEveryColorObj* obj, const _HVN_BRS_FUNC* brs) {
  return obj == nullptr ? 1 : HVNSetBrsRuntimeSml(obj->runtimeSml, brs);
}

std::int32_t HVNSetDataShiftBinarizeEveryColor(HVNBinarizeEveryColorObj* obj,
                                               const std::int32_t* request, const HVNClrMgr* clr) {
  return obj == nullptr ? 1 : HVNSetDataShiftDataShift(obj->dataShift, request, clr);
}

std::int32_t HVNSetBinarizeEveryColorData(HVNBinarizeEveryColorObj* obj, const HVNESCP2Data* set,
                                          const HVNClrMgr* clr, HVNMemMgr* mem) {
  if (obj == nullptr) return 1;
  HVNESCP2DthDataMgr* dth = HVNGetDthDataMgr(set, 0);
  if (dth == nullptr || HVNSetDthMgr(obj->runtimeDither, dth) != 0) return 1;
  const std::int32_t mode = HVNGetBnrzDitheMode(obj->dither);
  HVNRuntimeSmlObj* rt = obj->runtimeSml;

  HVNESCP2SmlDataMgr* first0 = HVNGetSmlDataMgr(set, 0, 0);
  if (first0 == nullptr || HVNSetSmlData(rt, first0, 0, 0, mode, clr, mem) != 0) return 1;
  HVNESCP2SmlDataMgr* second0 = HVNGetSmlDataMgr(set, 0, 1);
  if (second0 != nullptr && HVNCheckCoordinationSml(set, 0) != 0) return 1;
  if (HVNSetSmlData(rt, second0 != nullptr ? second0 : first0, 0, 1, mode, clr, mem) != 0) {
    return 1;
  }
  HVNESCP2SmlDataMgr* first1 = HVNGetSmlDataMgr(set, 1, 0);
  if (first1 == nullptr) first1 = first0;
  if (HVNSetSmlData(rt, first1, 1, 0, mode, clr, mem) != 0) return 1;
  HVNESCP2SmlDataMgr* second1 = HVNGetSmlDataMgr(set, 1, 1);
  if (second1 != nullptr && HVNCheckCoordinationSml(set, 1) != 0) return 1;
  return HVNSetSmlData(rt, second1 != nullptr ? second1 : first1, 1, 1, mode, clr, mem) != 0 ? 1
                                                                                             : 0;
}

std::int32_t HVNSetBnrzEvrClrSwitchPos(HVNBinarizeEveryColorObj* obj, const std::int32_t* record,
                                       std::int32_t mode, HVNMemMgr* mem) {
  if (obj == nullptr || obj->runtimeDither == nullptr) return 1;
  if (mode == 0) {
    // Switching positions and a data-shift correction exclude each other.
    if (HVNIsDataShiftCorrection(obj->dataShift) == 1 && record != nullptr && record[0] != 0) {
      return 1;
    }
    return HVNCreatDthSwitchInfo(obj->runtimeDither, record, mem) != 0 ? 0 : 1;
  }
  if (mode == 1) return HVNResetDthSwitchInfo(obj->runtimeDither, record) != 0 ? 0 : 1;
  return 1;
}

std::int32_t HVNBinarizeEveryColor(HVNBinarizeEveryColorObj* obj, const HVNIntermediateData* inter,
                                   HVNRandNum* rand, BYTE* const* out, std::int32_t* anyDot,
                                   std::int32_t lineCount, std::int32_t firstLine,
                                   const HVNESCP2LutMNPHData* lut) {
  if (obj == nullptr || inter == nullptr || rand == nullptr || out == nullptr) return 1;
  if (lineCount != 1 && lineCount != 2) return 1;
  const std::int32_t colors = HVNGetHalftoneColorNum(obj->clr);
  const std::int32_t lutNum = HVNGetLutColorNum(obj->clr);
  const std::int32_t outputNum = HVNGetOutputColorNum(obj->clr);
  if (colors <= 0 || lutNum <= 0 || colors > HVN_BNRZ_MAX_COLORS || lutNum > HVN_BNRZ_MAX_COLORS ||
      outputNum > HVN_BNRZ_MAX_COLORS) {
    return 1;
  }
  std::int32_t dots = 0;
  for (std::int32_t i = 0; i < lineCount; ++i) {
    const std::int32_t line = firstLine + i;
    if (HVNDataShiftGetCorrection(obj->dataShift, line) != 0) return 1;
    if (BrsStep(obj, lutNum, line) != 0) return 1;
    // Head by head over the colours: the error-diffusion calls of one head
    // are independent of each other (each colour has its own error rows and
    // rate record) and run together, side by side where the processor has
    // vector lanes for them. A colour's second head comes after its first,
    // whose record it rewrites.
    ColorLine lineColors[HVN_BNRZ_MAX_COLORS];
    DeferredHead deferred[HVN_BNRZ_MAX_COLORS];
    HVNHybridEDJob jobs[HVN_BNRZ_MAX_COLORS];
    for (std::int32_t k = 0; k < 2; ++k) {
      std::int32_t pending = 0;
      for (std::int32_t j = 0; j < colors; ++j) {
        ColorLine& c = lineColors[j];
        if (k == 0) {
          c = ColorLine{};
          c.index = j;
          c.line = line;
          c.lineIndex = i;
          if (PrepareColor(obj, inter, outputNum, c) != 0) return 1;
        } else if (k >= c.heads) {
          continue;
        }
        BYTE* row = out[k * (lineCount * colors) + i * colors + j];
        bool isDeferred = false;
        if (BinarizeHead(obj, rand, row, c, k, lut, &dots, &deferred[pending], &isDeferred) != 0) {
          return 1;
        }
        if (isDeferred) ++pending;
      }
      for (std::int32_t p = 0; p < pending; ++p) {
        jobs[p] = deferred[p].job;
        jobs[p].call.tables = deferred[p].tables;
        jobs[p].call.counts = &deferred[p].counts;
      }
      HVNRunHybridEDJobs(jobs, pending);
      for (std::int32_t p = 0; p < pending; ++p) {
        if (CountHead(obj, deferred[p].counts, deferred[p].index, &dots) != 0) return 1;
      }
    }
    for (std::int32_t j = 0; j < colors; ++j) {
      if (obj->hybridEd[j] != nullptr && HVNSetHybridEDVPostion(obj->hybridEd[j], line) != 0) {
        return 1;
      }
    }
  }
  if (anyDot != nullptr) *anyDot = dots;
  return 0;
}

std::int32_t HVNCreateBinarizeEveryColorHybridED(HVNBinarizeEveryColorObj* obj, std::int32_t inkSet,
                                                 std::int32_t firstRes, std::int32_t secondRes,
                                                 std::int32_t conversionMode,
                                                 std::int32_t elementSize, std::int32_t dotMode,
                                                 std::int32_t halftoneType,
                                                 const HVNIntermediateData* inter, HVNRandNum* rand,
                                                 HVNMemMgr* mem) {
  if (obj == nullptr) return 1;
  bool any = false;
  for (std::int32_t j = 0; j < HVN_BNRZ_MAX_COLORS; ++j) {
    obj->hybridEd[j] = nullptr;
    const std::int32_t code = HVNGetHalftoneColorCode(obj->clr, j);
    if (obj->binarizeMode[j] != HVN_BNRZ_MODE_HYBRID_ED || code == -1) continue;
    HVNESCP2SmlDataEveryColor* sml[4] = {
        HVNGetRnrzOrgSmlTable(obj->runtimeSml, code, 0, 0, obj->clr),
        HVNGetRnrzOrgSmlTable(obj->runtimeSml, code, 0, 1, obj->clr),
        HVNGetRnrzOrgSmlTable(obj->runtimeSml, code, 1, 0, obj->clr),
        HVNGetRnrzOrgSmlTable(obj->runtimeSml, code, 1, 1, obj->clr)};
    obj->hybridEd[j] =
        HVNCreateBinarizeHybridED(inkSet, firstRes, secondRes, conversionMode, elementSize, dotMode,
                                  halftoneType, code, sml, inter, rand, mem);
    any = any || obj->hybridEd[j] != nullptr;
  }
  return any ? 0 : 1;
}

std::int32_t HVNResetErrorBufferBinarizeEveryColor(HVNBinarizeEveryColorObj* obj,
                                                   HVNRandNum* rand) {
  if (obj == nullptr || rand == nullptr) return 1;
  for (std::int32_t j = 0; j < HVN_BNRZ_MAX_COLORS; ++j) {
    if (obj->binarizeMode[j] != HVN_BNRZ_MODE_HYBRID_ED) continue;
    if (obj->hybridEd[j] == nullptr) return 1;
    HVNSetHybridEDErrorBuffInitialValue(obj->hybridEd[j], rand, 0);
  }
  return 0;
}

std::int32_t HVNGetBnrzEvrClrDotCounter(HVNBinarizeEveryColorObj* obj, std::uint64_t* table) {
  if (obj == nullptr || table == nullptr) return 0;
  const std::int32_t real = HVNGetRealOutputColorNum(obj->clr);
  if (real <= 0) return 0;
  for (std::int32_t i = 0; i < real; ++i) {
    std::uint64_t six[6];
    if (HVNGetDotCounter(obj->countDot, six, i) != 0) return 0;
    const std::int32_t o = HVNGetOutputColorOrderByHalftoneIndex(obj->clr, i);
    if (o < 0) return 0;
    const std::int32_t kinds = HVNGetOutputDotNum(obj->clr, o);
    if (kinds != 1 && kinds != 3 && kinds != 5) return 0;
    const std::int32_t shown = std::min(kinds, std::int32_t{3});
    for (std::int32_t t = 0; t < 3; ++t) table[i * 3 + t] = t < shown ? six[t] : 0;
  }
  if (HVNClearDotCounter(obj->countDot) != 0) return 0;
  return real * 3;
}

std::int32_t HVNGetBnrzEvrClrDthThreshAddition(const HVNBinarizeEveryColorObj* obj) {
  return obj == nullptr ? 0 : HVNGetBnrzDitherDthThreshAddition(obj->dither);
}

std::int32_t HVNGetBnrzEvrClrUsingUBECTable(const HVNBinarizeEveryColorObj* obj) {
  if (obj == nullptr) return 0;
  const std::int32_t n = HVNGetHalftoneColorNum(obj->clr);
  if (n <= 0) return 0;
  return AllUbec(obj, std::min(n, HVN_BNRZ_MAX_COLORS)) ? 1 : 0;
}

std::int32_t HVNGetBnrzEvrClrDthDataType(const HVNBinarizeEveryColorObj* obj) {
  if (obj == nullptr) return 0;
  const std::int32_t n = HVNGetHalftoneColorNum(obj->clr);
  if (n <= 0) return 0;
  return AllUbec(obj, std::min(n, HVN_BNRZ_MAX_COLORS)) ? 2 : 1;
}

std::int32_t HVNGetBnrzEvrClrOutputColorOrder(const HVNBinarizeEveryColorObj* obj,
                                              std::int32_t colorCode) {
  return obj == nullptr ? -1 : HVNGetOutputColorOrder(obj->clr, colorCode);
}

std::int32_t HVNGetBnrzEvrClrHalftoneColorNum(const HVNBinarizeEveryColorObj* obj) {
  return obj == nullptr ? 0 : HVNGetHalftoneColorNum(obj->clr);
}
