/*
 * Builds the monochrome-photo record from a LUT resource parser. It checks the colour manager's
 * LUT colours against the parser's ink list, then reads the one-dimensional grid rows and
 * tone-control parameters into a temporary table. The monochrome-photo adjustment runs on that
 * table, and only the value rows and the grid count are kept in a smaller record. The temporary
 * table is freed either way: on success the value array passes to the record, and the delete
 * function frees it.
 */
#include "engine/HVN8ESCP2LutMNPH.h"

#include <cstdint>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorAdjustMNPH.h"
#include "engine/HVN8LutParse.h"
#include "engine/HVN8MemMgr.h"

namespace {

// Colour codes of the colour-tone inks in HVNESCP2LutMNPHTable::colorPos order.
constexpr LONG kToneCodes[5] = {1, 4, 2, 5, 3};

// Fills the table from the parser; false on any failure.
bool Fill(HVNESCP2LutMNPHTable* t, const HVNLutResParser* p, LONG expectedDim,
          const HVNMnphSettings* settings, const HVNClrMgr* clr, HVNMemMgr* mgr) {
  const LONG n = HVNGetLutColorNum(clr);
  // The colour manager's count must lie in 1..12 and equal the parser's ink count.
  if (n <= 0 || n > HVN_MNPH_INK_MAX || n != HVNGetLutMNPHInkNum(p)) return false;
  for (LONG i = 0; i < n; ++i) {
    // Codes are compared position by position, so the same inks in a different order are rejected.
    if (HVNGetLutColorCode(clr, i) != HVNGetLutMNPHInkCode(p, i)) return false;
  }
  // colorPos[k] is the LUT position of code kToneCodes[k]; for example colorPos[HVN_MNPH_C4],
  // index 1, holds the position of code 4.
  for (int k = 0; k < 5; ++k) t->colorPos[k] = HVNGetLutColorOrder(clr, kToneCodes[k]);
  // The C4 and C5 inks must be both present or both absent.
  if ((t->colorPos[HVN_MNPH_C4] < 0) != (t->colorPos[HVN_MNPH_C5] < 0)) return false;
  if (HVNGetLutMNPHDimension(p) != 1) return false;
  const LONG g = HVNGetLutMNPHGridNum(p);
  if (g < 1 || g > HVN_MNPH_GRID_MAX) return false;
  t->values = static_cast<DWORD*>(
      HVNAllocMem(mgr, static_cast<std::uint32_t>(static_cast<std::uint64_t>(g) * n * sizeof(DWORD))));
  if (t->values == nullptr) return false;
  for (LONG r = 0; r < g; ++r) {
    // Row r starts at r * n; any nonzero parser result stops the build.
    if (HVNGetLutMNPHLut(p, r, t->values + static_cast<std::size_t>(r) * n) != 0) return false;
  }
  t->gridNum = g;
  for (LONG k = 0; k < HVN_MNPH_GRID_MAX; ++k) t->gridPos[k] = k < g ? HVNGetLutMNPHGridPos(p, k) : -1;
  t->dimension = 1;
  t->inkNum = n;
  t->totalInkDuty = HVNGetLutMNPHTotalInkDuty(p);
  t->maxValue = HVNGetLutMNPHMaxValue(p);
  t->gamma = HVNGetLutMNPHGamma(p);
  t->rateUnit = HVNGetLutMNPHCtcnIncAndDecRate(p);
  t->ctcnNum = HVNGetLutMNPHCtcnNum(p);
  // Exactly four tone-control values per entry are accepted.
  if (t->ctcnNum != 4) return false;
  LONG* tone[3] = {t->tone[0], t->tone[1], t->tone[2]};
  LONG* rate[3] = {t->rate[0], t->rate[1], t->rate[2]};
  if (HVNGetLutMNPHColorControlParam(p, tone, rate) != 0) return false;
  if (expectedDim != 1) return false;
  // The adjustment runs last, on the fully filled table; its 0 means success.
  return HVNAdjustColorMNPH(t, settings, mgr) == 0;
}

}  // namespace

HVNESCP2LutMNPHData* HVNCreateESCP2LutMNPHData(const HVNLutResParser* parser, LONG expectedDim,
                                               LONG /*targetGrid*/, LONG /*docType*/,
                                               const HVNMnphSettings* settings,
                                               const HVNClrMgr* clr, HVNMemMgr* mgr) {
  if (parser == nullptr || clr == nullptr) return nullptr;
  auto* table = static_cast<HVNESCP2LutMNPHTable*>(HVNAllocMem(mgr, sizeof(HVNESCP2LutMNPHTable)));
  if (table == nullptr) return nullptr;
  HVNESCP2LutMNPHData* rec = nullptr;
  if (Fill(table, parser, expectedDim, settings, clr, mgr)) {
    rec = static_cast<HVNESCP2LutMNPHData*>(HVNAllocMem(mgr, sizeof(HVNESCP2LutMNPHData)));
    if (rec != nullptr) {
      rec->values = table->values;
      rec->gridNum = table->gridNum;
    }
  }
  // Only the value table outlives the build, and only with the record.
  if (rec == nullptr) HVNFreeMem(mgr, table->values);
  HVNFreeMem(mgr, table);
  return rec;
}

// The values are freed first; if that fails, the record is kept and that error is returned.
LONG HVNDeleteESCP2LutMNPHData(HVNESCP2LutMNPHData* rec, HVNMemMgr* mgr) {
  if (rec == nullptr) return HVN_ERR_LUTMNPH_DELETE_NULL;
  const LONG r = HVNFreeMem(mgr, rec->values);
  if (r != 0) return r;
  return HVNFreeMem(mgr, rec);
}
