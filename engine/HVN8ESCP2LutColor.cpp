/*
 * Builds the LUT record of one colour-conversion class from a parsed LUT resource. Build checks
 * the ink count and ink codes against the colour manager and fills a temporary grid table: the
 * monochrome diagonal or the colour cube. When the overlay applies it also fills temporary 16-gray
 * rows, then runs the colour and duty adjustments on them in place. From these it derives the
 * record's double-gamma tables, padded source cells, rebuilt cells and grid-position table. The
 * public creator frees both temporary tables whatever Build returns; the other entry points build
 * a record with only the double-gamma tables, forward the duty check, or copy and duty-scale an
 * additional LUT.
 */
#include "engine/HVN8ESCP2LutColor.h"

#include <cstdint>
#include <cstring>

#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorAdjust3D.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8ESCP2LutRebuild.h"
#include "engine/HVN8ESCP2LutRebuildCmn.h"
#include "engine/HVN8LutDbg.h"
#include "engine/HVN8LutGrid.h"
#include "engine/HVN8LutParse.h"
#include "engine/HVN8MemMgr.h"

namespace {

// Upper bound on the LUT colour count that Build accepts, matching the twelve-slot per-ink arrays
// of the record.
constexpr int kMaxInks = 12;

// How the ink mode reads the clear ink, and whether it is 0 at white.
struct InkModeRule {
  LONG select;     // HVN_LUT_SELECT_*
  bool zeroAll;    // no clear ink to keep: every ink reads 0
  LONG whitePoint;
};

// Modes 1 and 2 skip the clear ink when one exists, and mode 3 reads every ink with white point 1.
// Modes 4 and 5 read only the clear ink, and with no clear ink they set zeroAll; mode 5 has white
// point 1. Example: mode 4 with clearPos -1 gives {ALL, true, 0}.
InkModeRule RuleOf(LONG inkMode, LONG clearPos) {
  const bool hasClear = clearPos >= 0;
  switch (inkMode) {
    case 1:
    case 2:
      return {hasClear ? HVN_LUT_SELECT_ALL_BUT : HVN_LUT_SELECT_ALL, false, 0};
    case 3:
      return {HVN_LUT_SELECT_ALL, false, 1};
    case 4:
    case 5:
      return {hasClear ? HVN_LUT_SELECT_ONLY : HVN_LUT_SELECT_ALL, !hasClear, inkMode == 5 ? 1 : 0};
    default:
      return {HVN_LUT_SELECT_ALL, false, 0};
  }
}

// Records a code (when non-zero) and fails.
bool Refuse(LONG code) {
  if (code != 0) HVNSetErrorInfo(code);
  return false;
}

bool GammaOk(LONG gamma, LONG code) {
  // A gamma of -1 fails without recording any code. Other values outside 50..300 record the given
  // code, so 49 fails with it and 300 passes.
  if (gamma == -1) return false;
  if (gamma < 50 || gamma > 300) return Refuse(code);
  return true;
}

// The table's gamma from the "gama" value.
bool TakeGamma(HVNLutGridData* grid, const HVNLutResParser* p) {
  const LONG gamma = HVNGetLutGamma(p);
  if (!GammaOk(gamma, HVN_ERR_LUTCOLOR_GAMMA)) return false;
  grid->gamma = gamma;
  return true;
}

// grid to the power dim in 64 bits; for example, g = 17 and dim = 4 give 83521 cells.
std::uint64_t CellCount(LONG grid, LONG dim) {
  std::uint64_t c = 1;
  for (LONG a = 0; a < dim; ++a) c *= static_cast<std::uint64_t>(grid);
  return c;
}

// Monochrome table: its rows on the diagonal of a g^3 cube.
bool FillMono(HVNLutGridData* grid, const HVNLutResParser* p, LONG n, const HVNClrMgr* clr,
              HVNMemMgr* mgr) {
  // The ink count must match, and then each ink code must match the colour manager's code at the
  // same position.
  if (n != HVNGetLutMonoInkNum(p)) return Refuse(HVN_ERR_LUTMONO_INK_NUM);
  for (LONG i = 0; i < n; ++i) {
    if (HVNGetLutColorCode(clr, i) != HVNGetLutMonoInkCode(p, i)) {
      return Refuse(HVN_ERR_LUTMONO_INK_CODE);
    }
  }
  if (HVNGetLutMonoDimension(p) != 1) return Refuse(HVN_ERR_LUTMONO_DIM);
  const LONG g = HVNGetLutMonoGridNum(p);
  if (g < 1 || g > HVN_LUT_GRID_MAX) return Refuse(HVN_ERR_LUTMONO_GRID);
  // The whole g^3 cube is allocated, but only the g diagonal cells are written. For example, g =
  // 17 and n = 4 give 4913 cells, 19652 bytes, of which 17 cells are written.
  grid->cells = static_cast<BYTE*>(HVNAllocMem(mgr, static_cast<std::uint32_t>(CellCount(g, 3) * n)));
  if (grid->cells == nullptr) return false;
  BYTE row[256];
  for (LONG j = 0; j < g; ++j) {
    if (HVNGetLutMonoLut(p, j, row) != 0) return false;
    // Offset of cell (j, j, j) with the last axis fastest. For example, g = 17, j = 2 and n = 4
    // give ((34 + 2) * 17 + 2) * 4 = 2456.
    BYTE* cell = grid->cells + ((static_cast<std::size_t>(j) * g + j) * g + j) * n;
    std::memcpy(cell, row, static_cast<std::size_t>(n));
  }
  grid->gridNum = g;
  // Positions past the grid count are marked -1; the colour and gray tables follow the same rule.
  for (LONG k = 0; k < HVN_LUT_GRID_MAX; ++k) grid->gridPos[k] = k < g ? HVNGetLutMonoGridPos(p, k) : -1;
  grid->dimension = 3;
  grid->clearInkPos = -1;
  grid->whitePoint = 0;
  // The gamma is read last, so a bad gamma fails after the cells exist; the public creator's
  // FreeTables releases them.
  return TakeGamma(grid, p);
}

bool FillColor(HVNLutGridData* grid, const HVNLutResParser* p, LONG n, LONG inkMode,
               const HVNClrMgr* clr, HVNMemMgr* mgr) {
  if (n != HVNGetLutColorInkNum(p)) return Refuse(HVN_ERR_LUTCOLOR_INK_NUM);
  for (LONG i = 0; i < n; ++i) {
    if (HVNGetLutColorCode(clr, i) != HVNGetLutColorInkCode(p, i)) {
      return Refuse(HVN_ERR_LUTCOLOR_INK_CODE);
    }
  }
  // RuleOf treats a negative position as no clear ink.
  const LONG clear = HVNGetLutColorOrder(clr, HVN_CLEAR_INK_CODE);
  const LONG dim = HVNGetLutColorDimension(p);
  if (dim != 3 && dim != 4) return Refuse(HVN_ERR_LUTCOLOR_DIM);
  const LONG g = HVNGetLutColorGridNum(p);
  if (g < 1 || g > HVN_LUT_GRID_MAX) return Refuse(HVN_ERR_LUTCOLOR_GRID);
  const InkModeRule rule = RuleOf(inkMode, clear);
  const std::uint64_t cells = CellCount(g, dim);
  grid->cells = static_cast<BYTE*>(HVNAllocMem(mgr, static_cast<std::uint32_t>(cells * n)));
  if (grid->cells == nullptr) return false;
  // With zeroAll the parser is asked for no cell at all.
  if (!rule.zeroAll) {
    BYTE* cell = grid->cells;
    LONG idx[4] = {0, 0, 0, 0};
    for (std::uint64_t c = 0; c < cells; ++c, cell += n) {
      // Cell number c in grid digits, the last axis fastest.
      std::uint64_t rest = c;
      // For example, g = 17, dim = 3 and c = 300 give idx[2] = 11, idx[1] = 0 and idx[0] = 1,
      // since 1 * 289 + 0 * 17 + 11 = 300.
      for (LONG a = dim - 1; a >= 0; --a) {
        idx[a] = static_cast<LONG>(rest % static_cast<std::uint64_t>(g));
        rest /= static_cast<std::uint64_t>(g);
      }
      // Each call writes n bytes into the cell in place, using the rule's selection and the clear
      // position.
      const LONG r = dim == 3 ? HVNGetLutColor3dLut(p, idx[0], idx[1], idx[2], rule.select, clear, cell)
                              : HVNGetLutColor4dLut(p, idx[0], idx[1], idx[2], idx[3], rule.select,
                                                    clear, cell);
      if (r != 0) return false;
    }
  }
  grid->gridNum = g;
  for (LONG k = 0; k < HVN_LUT_GRID_MAX; ++k) grid->gridPos[k] = k < g ? HVNGetLutColorGridPos(p, k) : -1;
  grid->dimension = dim;
  grid->clearInkPos = clear;
  grid->whitePoint = rule.whitePoint;
  return TakeGamma(grid, p);
}

// The 16-gray rows of the neutral axis.
bool FillGray(HVNLut16GrayData* gray, const HVNLutResParser* p, LONG n, LONG inkMode,
              const HVNLutGridData* grid, const HVNClrMgr* clr, HVNMemMgr* mgr) {
  if (n != HVNGetLut16GrayInkNum(p)) return Refuse(HVN_ERR_LUTGRAY_INK_NUM);
  for (LONG i = 0; i < n; ++i) {
    if (HVNGetLutColorCode(clr, i) != HVNGetLut16GrayInkCode(p, i)) {
      return Refuse(HVN_ERR_LUTGRAY_INK_CODE);
    }
  }
  if (HVNGetLut16GrayDimension(p) != 1) return Refuse(HVN_ERR_LUTGRAY_DIM);
  const LONG g = HVNGetLut16GrayGridNum(p);
  if (g < 1 || g > HVN_LUT_GRAY_GRID_MAX) return Refuse(HVN_ERR_LUTGRAY_GRID);
  if (HVNGetLut16GrayMaxValue(p) != 255) return Refuse(HVN_ERR_LUTGRAY_MAX);
  const LONG gamma = HVNGetLut16GrayGamma(p);
  if (!GammaOk(gamma, HVN_ERR_LUTGRAY_GAMMA)) return false;
  gray->values = static_cast<LONG*>(
      HVNAllocMem(mgr, static_cast<std::uint32_t>(static_cast<std::uint64_t>(g) * n * sizeof(LONG))));
  if (gray->values == nullptr) return false;
  // The rule comes from the grid's clear position, so the gray rows use the same ink selection as
  // the colour table.
  const InkModeRule rule = RuleOf(inkMode, grid->clearInkPos);
  // With zeroAll no row is read.
  for (LONG j = 0; j < g && !rule.zeroAll; ++j) {
    LONG* row = gray->values + static_cast<std::size_t>(j) * n;
    if (HVNGetLut16GrayLut(p, j, rule.select, grid->clearInkPos, row) != 0) return false;
    // The rows index the decode table when the diagonal is rebuilt.
    for (LONG t = 0; t < n; ++t) {
      if (row[t] < 0 || row[t] > 255) return Refuse(HVN_ERR_LUTPARSE_EGRY_RANGE);
    }
  }
  gray->gridNum = g;
  for (LONG k = 0; k < HVN_LUT_GRAY_GRID_MAX; ++k) gray->gridPos[k] = k < g ? HVNGetLut16GrayGridPos(p, k) : -1;
  gray->inkNum = n;
  gray->gamma = gamma;
  // The white point and clear position are copied from the grid so that the overlay agrees with
  // the colour table.
  gray->whitePoint = grid->whitePoint;
  gray->clearInkPos = grid->clearInkPos;
  return true;
}

// Decode and encode tables of the pair the table uses.
bool FillDbg(HVNESCP2LutColorData* rec, LONG g0, LONG g255) {
  // The pair is checked before either table is built; any non-zero check code is recorded.
  const LONG code = HVNCheckDbgPair(g0, g255);
  if (code != 0) return Refuse(code);
  return HVNGetDbgDecTable(rec->decode, g0, g255) == 0 &&
         HVNGetDbgEncTable(rec->encode, g0, g255) == 0;
}

void FreeTables(HVNLutGridData* grid, HVNLut16GrayData* gray, HVNMemMgr* mgr) {
  HVNFreeMem(mgr, grid->cells);
  // The pointers are reset so that the caller's stack tables keep no released address.
  grid->cells = nullptr;
  HVNFreeMem(mgr, gray->values);
  gray->values = nullptr;
}

HVNESCP2LutColorData* Build(const HVNLutResParser* parser, LONG expectedDim, LONG targetGrid,
                            LONG inkSet, LONG docType, const _HVN_OPTION_INFO* option,
                            const LONG* duty, const char* dutyId, LONG inkMode,
                            const HVNClrMgr* clr, HVNMemMgr* mgr, HVNLutGridData* grid,
                            HVNLut16GrayData* gray) {
  if (parser == nullptr || option == nullptr || clr == nullptr) return nullptr;
  // An ink set of 0 selects the monochrome section everywhere below, including the double-gamma
  // pair.
  const bool mono = inkSet == 0;
  const LONG n = HVNGetLutColorNum(clr);
  if (n <= 0 || n > kMaxInks) return nullptr;
  // These are set on the grid before filling; the grid is later handed to the adjustments and the
  // rebuild.
  grid->inkNum = n;
  grid->dutyFactor = HVN_DUTY_UNIT;
  if (!(mono ? FillMono(grid, parser, n, clr, mgr) : FillColor(grid, parser, n, inkMode, clr, mgr))) {
    return nullptr;
  }
  // The overlay needs the colour table, a document type other than 4, all three option channel
  // strengths at 0, and a 16-gray section in the resource (grid number not -1).
  const bool withGray = !mono && docType != 4 && option->red == 0 && option->green == 0 &&
                        option->blue == 0 && HVNGetLut16GrayGridNum(parser) != -1;
  BYTE* grayOut = nullptr;
  if (withGray) {
    if (!FillGray(gray, parser, n, inkMode, grid, clr, mgr)) return nullptr;
    grayOut = static_cast<BYTE*>(
        HVNAllocMem(mgr, static_cast<std::uint32_t>(HVNGetLutUnitSizeU32(n) * 4 * targetGrid)));
    if (grayOut == nullptr) return nullptr;
  }
  // This is checked after filling; a monochrome table is always dimension 3, so it fails when 4 is
  // expected.
  if (grid->dimension != expectedDim) {
    Refuse(HVN_ERR_LUTCOLOR_EXPECTED_DIM);
    return nullptr;
  }
  HVNLut16GrayData* grayIn = withGray ? gray : nullptr;
  // Both adjustments change the grid (and the gray rows, when used) in place; their failure
  // records no code here.
  if (HVNAdjustColor(grid, grayIn, option, mono ? 1 : 0, mgr) != 0 ||
      HVNAdjustDuty(grid, grayIn, duty, dutyId) != 0) {
    return nullptr;
  }

  auto* rec = static_cast<HVNESCP2LutColorData*>(HVNAllocMem(mgr, sizeof(HVNESCP2LutColorData)));
  if (rec == nullptr) return nullptr;
  const LONG g0 = mono ? HVNGetLutMonoDblGamma0(parser) : HVNGetLutColorDblGamma0(parser);
  const LONG g255 = mono ? HVNGetLutMonoDblGamma255(parser) : HVNGetLutColorDblGamma255(parser);
  if (!FillDbg(rec, g0, g255)) return nullptr;

  // The resource's cells at their own grid, each padded to whole words.
  const std::uint64_t cells = CellCount(grid->gridNum, grid->dimension);
  // Rounds the ink count up to a multiple of 4 (6 gives 8, 12 stays 12); only n bytes per cell are
  // copied.
  const std::uint64_t padded = static_cast<std::uint64_t>((n + 3) & ~3);
  rec->srcCells = static_cast<BYTE*>(HVNAllocMem(mgr, static_cast<std::uint32_t>(cells * padded)));
  if (rec->srcCells == nullptr) return nullptr;
  for (std::uint64_t c = 0; c < cells; ++c) {
    std::memcpy(rec->srcCells + c * padded, grid->cells + c * n, static_cast<std::size_t>(n));
  }
  // The source grid index is derived from the resource's own positions and must exist before the
  // rebuild, which reads it.
  if (HVNGetSrcLutGridPosIndex(rec->srcGridIndex, grid->gridNum, grid->gridPos) != 0) return nullptr;
  // Resamples the adjusted grid to the target grid through the decode and encode tables, writing
  // the 16-gray bytes into grayOut when the overlay is used.
  rec->cells = HVNRebuildLut(grid, grayIn, rec->decode, rec->encode, rec->srcGridIndex, targetGrid,
                             mgr, grayOut);
  if (rec->cells == nullptr) return nullptr;
  rec->gray16 = grayOut;
  // Fills the input-level positions for the target grid and dimension.
  if (HVNGetPreTable(rec->gridPos, targetGrid, grid->dimension) != 0) return nullptr;
  return rec;
}

}  // namespace

HVNESCP2LutColorData* HVNCreateESCP2LutColorData(const HVNLutResParser* parser,
                                                 LONG expectedDim, LONG targetGrid, LONG inkSet,
                                                 LONG docType, const _HVN_OPTION_INFO* option,
                                                 const LONG* duty, const char* dutyId,
                                                 LONG inkMode, const HVNClrMgr* clr,
                                                 HVNMemMgr* mgr) {
  // Value-initialised, so FreeTables sees null pointers for tables that Build never allocated.
  HVNLutGridData grid{};
  HVNLut16GrayData gray{};
  HVNESCP2LutColorData* rec = Build(parser, expectedDim, targetGrid, inkSet, docType, option, duty,
                                    dutyId, inkMode, clr, mgr, &grid, &gray);
  // The tables under construction go in every case; a failed record's
  // other parts stay with the memory manager until the instance goes.
  FreeTables(&grid, &gray, mgr);
  return rec;
}

LONG HVNDeleteESCP2LutColorData(HVNESCP2LutColorData* rec, HVNMemMgr* mgr) {
  if (rec == nullptr) return HVN_ERR_LUTCOLOR_DELETE_NULL;
  // The cell array goes first; if releasing it fails, the record itself is kept and that result is
  // returned.
  const LONG r = HVNFreeMem(mgr, rec->cells);
  if (r != 0) return r;
  return HVNFreeMem(mgr, rec);
}

HVNESCP2LutColorData* HVNCreateESCP2LutColorDataOnlyDbg(const HVNLutResParser* parser,
                                                        LONG inkSet, HVNMemMgr* mgr) {
  if (parser == nullptr) return nullptr;
  // Only the decode and encode tables are filled; the record's other fields stay as the allocator
  // left them.
  auto* rec = static_cast<HVNESCP2LutColorData*>(HVNAllocMem(mgr, sizeof(HVNESCP2LutColorData)));
  if (rec == nullptr) return nullptr;
  const bool mono = inkSet == 0;
  const LONG g0 = mono ? HVNGetLutMonoDblGamma0(parser) : HVNGetLutColorDblGamma0(parser);
  const LONG g255 = mono ? HVNGetLutMonoDblGamma255(parser) : HVNGetLutColorDblGamma255(parser);
  if (!FillDbg(rec, g0, g255)) return nullptr;
  return rec;
}

LONG HVNCheckESCP2LutColorDataDutyFactorParam(const LONG* duty, const char* dutyId) {
  return HVNCheckDutyFactorParam(duty, dutyId);
}

HVNESCP2LutAdditional* HVN8SetESCP2LutColorCopyAdditionalLUT(const HVNESCP2LutAdditional* table,
                                                             LONG lengthPerInk, const LONG* duty,
                                                             const char* dutyId,
                                                             const HVNClrMgr* clr,
                                                             HVNMemMgr* mgr) {
  if (table == nullptr || table->data == nullptr) return nullptr;
  // The product is formed in 64 bits; for example, 256 per ink with 6 colours must equal a length
  // of exactly 1536.
  const std::int64_t expected = std::int64_t{lengthPerInk} * HVNGetLutColorNum(clr);
  if (expected != std::int64_t{table->length}) {
    HVNSetErrorInfo(HVN_ERR_LUTADD_LENGTH);
    return nullptr;
  }
  auto* copy = static_cast<HVNESCP2LutAdditional*>(HVNAllocMem(mgr, sizeof(HVNESCP2LutAdditional)));
  if (copy == nullptr) return nullptr;
  copy->data = static_cast<BYTE*>(HVNAllocMem(mgr, table->length));
  // A null buffer is accepted only for a zero length, and nothing is copied then.
  if (copy->data == nullptr && table->length != 0) return nullptr;
  copy->length = table->length;
  if (table->length != 0) std::memcpy(copy->data, table->data, table->length);
  // Duty scaling changes only the copy; the source table is left untouched.
  if (HVNAdjsutDutyAdditionalLUT(copy, duty, dutyId) != 0) return nullptr;
  return copy;
}
