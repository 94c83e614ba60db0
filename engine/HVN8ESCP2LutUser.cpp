/*
 * Builds the packed user LUT table. The host resource is parsed, and entry 0 must hold exactly the
 * colour manager's LUT colour count. Then each of up to 256 entries has the inks its ink mode
 * excludes zeroed, and HVNRearrangeLut packs it into its own cell. All cells share one
 * memory-manager block, which goes to the caller.
 */
#include "engine/HVN8ESCP2LutUser.h"

#include <cstdint>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8LutUserParse.h"
#include "engine/HVN8MemMgr.h"

DWORD* HVNCreateESCP2LutUserData(const BYTE* resource, std::size_t size, LONG inkMode,
                                 const HVNClrMgr* clr, HVNMemMgr* mgr) {
  const HVNUserLutParser parser = HVNCreateUserLutParser(resource, size);
  if (parser.data == nullptr) return nullptr;
  const LONG n = HVNGetLutColorNum(clr);
  // The count must fit v, the twelve-slot buffer that every HVNGetUserLutData call fills.
  if (n < 1 || n > 12) return nullptr;
  // Ink modes 4 and 5 keep only the clear ink, 2 drops it; with no clear ink
  // every mode keeps all inks.
  const LONG clear = HVNGetLutColorOrder(clr, HVN_CLEAR_INK_CODE);
  const bool onlyClear = clear >= 0 && (inkMode == 4 || inkMode == 5);
  const bool dropClear = clear >= 0 && inkMode == 2;
  DWORD v[12];
  if (HVNGetUserLutData(&parser, 0, v) != n) {
    HVNSetErrorInfo(HVN_ERR_LUTUSER_INK_NUM);
    return nullptr;
  }
  const LONG words = HVNGetLutUnitSizeU32(n);
  auto* cells = static_cast<DWORD*>(HVNAllocMem(mgr, static_cast<std::uint32_t>(256 * words * 4)));
  if (cells == nullptr) return nullptr;
  // Stops at the first entry whose value count differs from n; that entry's cell and every later
  // cell are not written here.
  for (LONG k = 0; k < 256 && HVNGetUserLutData(&parser, k, v) == n; ++k) {
    for (LONG t = 0; t < n; ++t) {
      if ((onlyClear && t != clear) || (dropClear && t == clear)) v[t] = 0;
    }
    HVNRearrangeLut(cells + static_cast<std::size_t>(k) * words, v, n);
  }
  return cells;
}
