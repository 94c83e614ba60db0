/*
 * Builds the colour manager for one ink set. It allocates the block from the memory manager and
 * points it at the ink set's base output and LUT rows. It then fills in the dot count, the
 * dither-offset order, the real output codes and the halftone codes for each position; the inline
 * queries in the header read these. If a table lookup fails, or a dot row's count disagrees with
 * the output row, the block is released and null is returned.
 */
#include "engine/HVN8ClrMgr.h"

HVNClrMgr* HVNCreateClrMgr(std::int32_t inkSet, std::int32_t dotMode, std::int32_t blackInk,
                           HVNMemMgr* mgr) {
  auto* c = static_cast<HVNClrMgr*>(HVNAllocMem(mgr, sizeof(HVNClrMgr)));
  if (c == nullptr) return nullptr;
  // Frees the half-filled block, so each failure path after the allocation returns null without
  // keeping it.
  auto fail = [&]() -> HVNClrMgr* {
    HVNFreeMem(mgr, c);
    return nullptr;
  };

  const HVNClrTableRow* output = HVNGetBaseOutputTable(inkSet);
  if (output == nullptr) return fail();
  c->output = output;
  const std::int32_t count = output->count;
  // A nonzero high nibble selects the special mode; otherwise the low nibble is the bits per dot
  // used below.
  const bool specialMode = (dotMode & 0xF0) != 0;

  // Dot kinds per output colour: listed for the special two-bit mode, else
  // every dot size that the bits per dot can express.
  if (specialMode) {
    const HVNClrDotRow* dots = HVNGetSpecialDotTable(inkSet, dotMode);
    if (dots == nullptr || dots->count != count) return fail();
    for (std::int32_t i = 0; i < HVN_CLR_TABLE_MAX; ++i) c->dotNum[i] = i < count ? dots->dots[i] : 0;
  } else {
    // Example: a low nibble of 2 gives (1 << 2) - 1 = 3 dot kinds.
    const std::int32_t kinds = (1 << (dotMode & 0xF)) - 1;
    for (std::int32_t i = 0; i < HVN_CLR_TABLE_MAX; ++i) c->dotNum[i] = i < count ? kinds : 0;
  }

  // Dither-offset order: the first four colours rotate (1, 2, 3, 0).
  for (std::int32_t i = 0; i < HVN_CLR_TABLE_MAX; ++i) {
    if (i >= count) {
      c->dthOffOrder[i] = -1;
    } else if (count >= 4 && i < 4) {
      // With four or more colours, positions 0..3 get orders 1, 2, 3, 0.
      c->dthOffOrder[i] = (i + 1) & 3;
    } else {
      c->dthOffOrder[i] = i;
    }
  }

  // Real output colours: a split ink set only in the special dot mode.
  const HVNClrTableRow* real = HVNGetSpecialOutputTable(inkSet);
  if (real != nullptr && !specialMode) return fail();
  if (real == nullptr) real = output;
  c->realNum = real->count;
  for (std::int32_t i = 0; i < HVN_CLR_TABLE_MAX; ++i) {
    if (i >= real->count) {
      c->realCodes[i] = -1;
    } else {
      // A zero code marks the black slot, which takes the blackInk argument.
      c->realCodes[i] = real->codes[i] == 0 ? blackInk : real->codes[i];
    }
  }

  c->lut = HVNGetLutTable(inkSet);
  if (c->lut == nullptr) return fail();

  const HVNClrTableRow* halftone = HVNGetSpecialHalftoneTable(inkSet);
  if (halftone == nullptr) halftone = output;
  c->halftoneNum = halftone->count;
  for (std::int32_t i = 0; i < HVN_CLR_TABLE_MAX; ++i) {
    c->halftoneCodes[i] = i < halftone->count ? halftone->codes[i] : -1;
  }
  return c;
}

std::int32_t HVNDeleteClrMgr(HVNClrMgr* clr, HVNMemMgr* mgr) {
  if (clr == nullptr) return HVN_ERR_CLRMGR_NULL;
  return HVNFreeMem(mgr, clr);
}
