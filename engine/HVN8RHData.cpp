/*
 * Builds a printer-side data set from the engine's LUT, SML, dither and block-coded resources, and
 * hands its parts out as records of pointers. HVNCreateRHData first builds a working set of
 * managers (BuildWork) and reads the colour layout. It then fills one HVNRHCommonData with the LUT
 * part, the dither part, the SML part and the block-coded part, in that order, and adds each
 * part's byte count to totalSize. Every table is a little-endian byte block made by MakeBlock: a
 * maker runs once with a null destination to get its size, then again to write into a block from
 * the memory manager, which keeps every block, including those made before a failure. A failing
 * LUT or SML part ends the build, while a failing dither or block-coded part is cleared and the
 * build goes on without it.
 */
#include "engine/HVN8RHData.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorConvert.h"
#include "engine/HVN8ESCP2.h"
#include "engine/HVN8ESCP2LutRebuildCmn.h"
#include "engine/HVN8ESCP3.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8LutParse.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8ResReadCtrl.h"

namespace {

// Writes only the low 16 bits, low byte first, and drops any higher bits: 0x1234 becomes 34 12,
// and 0x12345 is written the same way.
void PutLe16(BYTE* at, std::uint32_t v) {
  at[0] = static_cast<BYTE>(v);
  at[1] = static_cast<BYTE>(v >> 8);
}

// No overflow check; the callers use it for grid sizes such as 17, giving 4913 cells.
constexpr std::uint64_t Cube(std::uint64_t n) { return n * n * n; }

// Ink t of a lane-packed cell: word t / 4, shift 0, 16, 8, 24 for t mod 4.
inline BYTE LaneInk(const DWORD* cell, std::int32_t t) {
  // Inks 0 to 3 sit in word 0 at shifts 0, 16, 8 and 24, so ink 1 is byte 2 of the word. Ink 5
  // reads word 1 at shift 16.
  static constexpr DWORD kShift[4] = {0, 16, 8, 24};
  return static_cast<BYTE>(cell[t >> 2] >> kShift[t & 3]);
}

// Bytes of a plain cell source (one byte per ink, `stride` bytes a cell)
// reordered into cells of p bytes: byte j of a cell is source byte pos[j].
DWORD WritePreLutRH(BYTE* dst, const BYTE* src, std::uint64_t cells, const std::int32_t* pos,
                    std::int32_t p, std::int32_t stride) {
  // The byte count must be 1 to 0x7FFFFFFF. A 0 result makes MakeBlock give up, and a null dst
  // only asks for the size.
  const std::uint64_t size = cells * static_cast<std::uint64_t>(p);
  if (size == 0 || size > 0x7FFFFFFFu) return 0;
  if (dst != nullptr) {
    for (std::uint64_t c = 0; c < cells; ++c) {
      // Source cells are `stride` bytes apart, while the output packs them at p bytes each.
      const BYTE* cell = src + c * static_cast<std::uint64_t>(stride);
      for (std::int32_t j = 0; j < p; ++j) dst[c * p + j] = cell[pos[j]];
    }
  }
  return static_cast<DWORD>(size);
}

// The positions must stay inside a cell of `stride` bytes.
bool PositionsFit(const std::int32_t* pos, std::int32_t p, std::int32_t stride) {
  // p must be 1 to HVN_RH_COLOR_MAX, and every position must index a byte of one source cell.
  // Otherwise the makers return 0.
  if (p <= 0 || p > HVN_RH_COLOR_MAX) return false;
  for (std::int32_t j = 0; j < p; ++j) {
    if (pos[j] < 0 || pos[j] >= stride) return false;
  }
  return true;
}

// Each value becomes 2 bytes with its high half dropped, so the result is always 2 * count bytes.
DWORD Le16Table(BYTE* dst, const DWORD* values, std::int32_t count) {
  if (dst != nullptr) {
    for (std::int32_t i = 0; i < count; ++i) PutLe16(dst + 2 * i, values[i]);
  }
  return static_cast<DWORD>(2 * count);
}

}  // namespace

// --- Block makers ---------------------------------------------------------

DWORD HVNGetRHLut(BYTE* dst, const HVNESCP2LutColorData* rec, const std::int32_t* pos,
                  std::int32_t p, std::int32_t lutInks) {
  // A missing 3D record is the only case here that records an error code. Bad positions or ink
  // count just return 0.
  if (rec == nullptr || rec->cells == nullptr) {
    HVNSetErrorInfo(HVN_ERR_RH_NO_3D);
    return 0;
  }
  // `words` is the number of 32-bit words in a packed cell. Positions are checked against 4 *
  // words because LaneInk picks one byte lane out of those words.
  const std::int32_t words = HVNGetLutUnitSizeU32(lutInks);
  if (pos == nullptr || words <= 0 || !PositionsFit(pos, p, 4 * words)) return 0;
  // The output has HVN_RH_LUT_GRID cubed cells of p bytes, with byte j of a cell taken from ink
  // pos[j].
  const std::uint64_t cells = Cube(HVN_RH_LUT_GRID);
  if (dst != nullptr) {
    for (std::uint64_t c = 0; c < cells; ++c) {
      const DWORD* cell = rec->cells + c * static_cast<std::uint64_t>(words);
      for (std::int32_t j = 0; j < p; ++j) dst[c * p + j] = LaneInk(cell, pos[j]);
    }
  }
  return static_cast<DWORD>(cells * static_cast<std::uint64_t>(p));
}

DWORD HVNGetRHPreLut(BYTE* dst, const HVNESCP2LutColorData* rec, const std::int32_t* pos,
                     std::int32_t p, std::int32_t lutInks, const HVNMemMgr* mem) {
  if (rec == nullptr || rec->srcCells == nullptr || pos == nullptr) return 0;
  // The source cell width is lutInks rounded up to a multiple of 4: 6 inks give 8 bytes, 5 give 8,
  // 4 give 4.
  const std::int32_t stride = (lutInks + 3) & ~3;
  const std::uint64_t cells = Cube(HVN_RH_PRE_LUT_GRID);
  // The copy holds the resource's own grid: only a 17-point source fills
  // the 17^3 cells of this block.
  if (stride <= 0 || !PositionsFit(pos, p, stride) ||
      HVNGetMemSize(mem, rec->srcCells) != cells * static_cast<std::uint64_t>(stride)) {
    return 0;
  }
  // The size check above already needs srcCells to be held by mem at exactly cells * stride bytes.
  // A block the manager does not hold reports size 0 and fails the check.
  return WritePreLutRH(dst, rec->srcCells, cells, pos, p, stride);
}

DWORD HVNGetRHGrayData(BYTE* dst, const HVNESCP2LutColorData* rec, const std::int32_t* pos,
                       std::int32_t p, std::int32_t lutInks, const HVNMemMgr* mem) {
  // The gray ramp holds HVN_RH_LUT_GRID cells of `stride` bytes. Its held size must be at least
  // that, and only those cells are reordered.
  if (rec == nullptr || rec->gray16 == nullptr || pos == nullptr) return 0;
  const std::int32_t stride = HVNGetLutUnitSizeU32(lutInks) * 4;
  if (stride <= 0 || !PositionsFit(pos, p, stride) ||
      HVNGetMemSize(mem, rec->gray16) < static_cast<std::uint64_t>(stride) * HVN_RH_LUT_GRID) {
    return 0;
  }
  return WritePreLutRH(dst, rec->gray16, HVN_RH_LUT_GRID, pos, p, stride);
}

// The output is always the 256-byte identity ramp 0..255. The MNPH table is only tested for
// presence, and inkSet 0 counts as missing.
DWORD HVNGetRHLutMNPH(BYTE* dst, std::int32_t inkSet, const HVNESCP2LutMNPHData* mnph) {
  if (inkSet == 0 || mnph == nullptr) {
    HVNSetErrorInfo(HVN_ERR_RH_NO_MNPH);
    return 0;
  }
  if (dst != nullptr) {
    for (int i = 0; i < 256; ++i) dst[i] = static_cast<BYTE>(i);
  }
  return 256;
}

// The grid levels must lie in 0..255 because each one indexes srcGridIndex. Any level outside that
// range, or a failing HVNGetRebuildGridPos, gives 0.
DWORD HVNGetRHLutGridPosTable(BYTE* dst, const HVNESCP2LutColorData* rec) {
  if (rec == nullptr) return 0;
  std::array<LONG, HVN_RH_LUT_GRID> levels{};
  if (HVNGetRebuildGridPos(levels.data(), HVN_RH_LUT_GRID, 3) != 0) return 0;
  std::array<DWORD, HVN_RH_LUT_GRID> entry{};
  for (int i = 0; i < HVN_RH_LUT_GRID; ++i) {
    const LONG level = levels[static_cast<std::size_t>(i)];
    if (level < 0 || level > 255) return 0;
    const DWORD a = static_cast<DWORD>(rec->srcGridIndex[level]);
    // Moves the bits above bit 6 up by one so bit 7 of the low byte stays clear. For example, a =
    // 300 becomes 2 * 256 + 44 = 556, written as 2C 02.
    entry[static_cast<std::size_t>(i)] = (a >> 7) * 256u + (a & 127u);
  }
  return Le16Table(dst, entry.data(), HVN_RH_LUT_GRID);
}

DWORD HVNGetRHLutEncTable(BYTE* dst, const HVNESCP2LutColorData* rec) {
  // The encode table has 257 entries, so the block is 514 bytes.
  return rec == nullptr ? 0 : Le16Table(dst, rec->encode, 257);
}

DWORD HVNGetRHLutDecTable(BYTE* dst, const HVNESCP2LutColorData* rec) {
  // 256 entries give 512 bytes. BuildLutPart compares two of these blocks over exactly 512 bytes.
  return rec == nullptr ? 0 : Le16Table(dst, rec->decode, 256);
}

// Always 512 bytes: the 256 grid positions of the record as 16-bit values.
DWORD HVNGetRHPrePos(BYTE* dst, const HVNESCP2LutColorData* rec) {
  if (rec == nullptr) return 0;
  if (dst != nullptr) {
    for (int i = 0; i < 256; ++i) PutLe16(dst + 2 * i, static_cast<DWORD>(rec->gridPos[i]));
  }
  return 512;
}

// The additional LUT is copied byte for byte. An empty or absent one yields 0, which makes
// MakeBlock fail, so BuildLutPart only calls this when `additional` is set.
DWORD HVNGetRHLutAdditionalLut(BYTE* dst, const HVNESCP2LutColorData* rec) {
  if (rec == nullptr || rec->additional == nullptr || rec->additional->data == nullptr ||
      rec->additional->length == 0) {
    return 0;
  }
  if (dst != nullptr) std::memcpy(dst, rec->additional->data, rec->additional->length);
  return rec->additional->length;
}

// Each threshold becomes a 16-bit value, width * height of them in row order.
DWORD HVNGetDitherMaskData(BYTE* dst, const HVNESCP2DthSingleInfo* m) {
  // Storage order 1 without update pixels: rows of exactly `width`.
  if (m == nullptr || m->data == nullptr || m->width <= 0 || m->height <= 0 ||
      m->stride != m->width) {
    return 0;
  }
  const std::int64_t cells = static_cast<std::int64_t>(m->width) * m->height;
  // Doubling the cell count must stay within 31 bits. For example, 1024 x 1024 gives 2 MiB and
  // passes.
  if (cells * 2 > 0x7FFFFFFF) return 0;
  if (dst != nullptr) {
    for (std::int64_t t = 0; t < cells; ++t) PutLe16(dst + 2 * t, HVNDthElement(m->data, t));
  }
  return static_cast<DWORD>(cells * 2);
}

// Writes gradationNum rows of three 16-bit rates (6 bytes a row). dotNum 3 writes the row's three
// rates, dotNum 1 repeats its one rate in all three slots, and dotNum 2 writes zeros without
// reading `rate`.
DWORD HVNGetRHSml(BYTE* dst, const HVNESCP2SmlDataEveryColor* rec, std::int32_t* level) {
  if (rec == nullptr || level == nullptr) return 0;
  const std::int32_t g = rec->gradationNum;
  const std::int32_t d = rec->dotNum;
  if (g <= 0 || d < 1 || d > 3 || (d != 2 && rec->rate == nullptr)) return 0;
  *level = 0;
  if (d == 3) {
    std::int64_t sumD = 0;
    std::int64_t sumE = 0;
    std::int64_t sumS = 0;
    for (std::int32_t i = 0; i < g; ++i) {
      const std::int32_t* r = rec->rate + 3 * static_cast<std::int64_t>(i);
      sumD += r[0] - r[1];
      sumE += r[1] - r[2];
      sumS += r[2];
    }
    // Example: every row (10,10,10) gives sumD = 0 and sumE = 0 with sumS > 0, so the level is 3.
    // Rows (10,4,0) give sumD != 0, so the level is 1.
    if (sumD != 0) {
      *level = 1;
    } else if (sumE == 0 && sumS == 0) {
      *level = 0;
    } else if (sumE != 0) {
      *level = 2;
    } else {
      *level = 3;
    }
  }
  if (dst != nullptr) {
    for (std::int32_t i = 0; i < g; ++i) {
      BYTE* row = dst + 6 * static_cast<std::int64_t>(i);
      for (std::int32_t k = 0; k < 3; ++k) {
        std::uint32_t v = 0;
        if (d == 3) v = static_cast<std::uint32_t>(rec->rate[3 * static_cast<std::int64_t>(i) + k]);
        if (d == 1) v = static_cast<std::uint32_t>(rec->rate[i]);
        PutLe16(row + 2 * k, v);
      }
    }
  }
  return static_cast<DWORD>(6 * g);
}

namespace {

// The row must be an index below HVN_SML_MAX_COLOR into the original SML table, and that row must
// have exactly 256 gradations. Both calibration makers require this.
bool Has256Gradations(const HVNESCP2SmlDataMgr* sml, std::int32_t row) {
  const HVNESCP2SmlData* data = HVNGetSDMOrgSmlTable(sml);
  return data != nullptr && row >= 0 && row < HVN_SML_MAX_COLOR &&
         data->color[row].gradationNum == 256;
}

}  // namespace

DWORD HVNGetRHCalTable(BYTE* dst, const HVNESCP2SmlDataMgr* sml, std::int32_t row,
                       std::int32_t colorCode) {
  // The table is indexed by the output row, and the index curve is looked up by colour code.
  if (!Has256Gradations(sml, row)) return 0;
  std::array<std::int32_t, 256> t{};
  if (HVNGetSDMSmlIndexTable(sml, t.data(), colorCode) != 0) return 0;
  if (dst != nullptr) {
    for (int i = 0; i < 256; ++i) {
      // Divides each index by 16 with rounding: 4095 gives (4095 + 8) >> 4 = 256, and 7 gives 0.
      PutLe16(dst + 2 * i, (static_cast<std::uint32_t>(t[static_cast<std::size_t>(i)]) + 8u) >> 4);
    }
  }
  return 512;
}

DWORD HVNGetRHMNPHCalTable(BYTE* dst, const HVNESCP2SmlDataMgr* sml, std::int32_t row) {
  if (!Has256Gradations(sml, row)) return 0;
  if (dst != nullptr) {
    // The +8 never carries past the shift, so entry i is exactly 16 * i. Entry 255 is 4080.
    for (std::uint32_t i = 0; i < 256; ++i) PutLe16(dst + 2 * i, (i * 256u + 8u) >> 4);
  }
  return 512;
}

namespace {

// Blocks of a UBEC table set: b = blocks per row x per column, 32 codes a
// block (encode step 2).
std::int64_t UbecBlocks(const HVNESCP2UBECData* t) {
  // Only sets of 32 codes a block with positive block counts are accepted. The product gives the
  // number of blocks the encode, pre-decode and order tables cover.
  if (t == nullptr || t->codeCount != 32 || t->blocksPerRow <= 0 || t->blocksPerColumn <= 0) {
    return 0;
  }
  return static_cast<std::int64_t>(t->blocksPerRow) * t->blocksPerColumn;
}

}  // namespace

DWORD HVNGetUBECEncTableData(BYTE* dst, const HVNESCP2UBECData* t) {
  const std::int64_t b = UbecBlocks(t);
  if (b == 0 || t->encode == nullptr) return 0;
  // b blocks of 32 encode bytes are copied as they stand.
  if (dst != nullptr) std::memcpy(dst, t->encode, static_cast<std::size_t>(b * 32));
  return static_cast<DWORD>(b * 32);
}

DWORD HVNGetUBECPreDecTableData(BYTE* dst, const HVNESCP2UBECData* t) {
  const std::int64_t b = UbecBlocks(t);
  if (b == 0 || t->preDecode == nullptr) return 0;
  if (dst != nullptr) {
    // b * 32 entries of 16 bits each, so the byte count is b * 64.
    for (std::int64_t i = 0; i < b * 32; ++i) PutLe16(dst + 2 * i, t->preDecode[i]);
  }
  return static_cast<DWORD>(b * 64);
}

DWORD HVNGetUBECPostDecTableData(BYTE* dst, const HVNESCP2UBECData* t) {
  if (t == nullptr || t->postDecode == nullptr) return 0;
  // An 8-cell block (for example 2 x 4) needs 256 entries and a 16-cell block needs 1024. Any
  // other block area, or a shorter table, gives 0.
  const std::int32_t cells = t->blockWidth * t->blockHeight;
  const std::int32_t n = cells == 8 ? 256 : (cells == 16 ? 1024 : 0);
  if (n == 0 || t->postDecodeNum < n) return 0;
  if (dst != nullptr) {
    for (std::int32_t i = 0; i < n; ++i) {
      // Each 32-bit entry is split into its low half and then its high half, 4 bytes an entry: 256
      // entries make 1024 bytes.
      PutLe16(dst + 4 * i, t->postDecode[i] & 0xFFFFu);
      PutLe16(dst + 4 * i + 2, t->postDecode[i] >> 16);
    }
  }
  return static_cast<DWORD>(4 * n);
}

DWORD HVNGetUBECOrderTableData(BYTE* dst, const HVNESCP2UBECData* t) {
  const std::int64_t b = UbecBlocks(t);
  if (b == 0 || t->order == nullptr) return 0;
  // The order table is copied as 8 bytes a block.
  if (dst != nullptr) std::memcpy(dst, t->order, static_cast<std::size_t>(b * 8));
  return static_cast<DWORD>(b * 8);
}

// Two colour records match only if dot count, gradation count, the first min(dotNum, 6) dot
// weights and every rate value are equal. It is used to share SML table numbers.
bool HVNCheckSMLDotRate(const HVNESCP2SmlDataEveryColor& a, const HVNESCP2SmlDataEveryColor& b) {
  if (a.dotNum != b.dotNum || a.gradationNum != b.gradationNum) return false;
  for (std::int32_t k = 0; k < a.dotNum && k < 6; ++k) {
    if (a.dotWeight[k] != b.dotWeight[k]) return false;
  }
  const std::int64_t n = static_cast<std::int64_t>(a.gradationNum) * a.dotNum;
  if (n <= 0) return true;
  // When there are rates to compare and one side has none, the records match only if neither has
  // any.
  if (a.rate == nullptr || b.rate == nullptr) return a.rate == b.rate;
  return std::memcmp(a.rate, b.rate, static_cast<std::size_t>(n) * sizeof(std::int32_t)) == 0;
}

// --- Builder -------------------------------------------------------------

namespace {

// The printer-side block's working set plus the block-coded managers,
// which stay with the memory manager when the set is deleted.
struct RHWork {
  // Zero-filled before BuildWork. Its lut, sml, sml2 and dth arrays are indexed by intent, and so
  // is ubec.
  HVNSlutWorkSet set;
  HVNESCP2UBECDataMgr* ubec[2];
};

// Everything the build needs about the colours.
struct RHColors {
  // `n` is 1 or 4 to 8 after ReadColors, and `p` is `n` rounded up to a multiple of 4: 5 gives 8,
  // 1 gives 4.
  std::int32_t n;                          // output colours
  std::int32_t p;                          // bytes per cell
  std::int32_t code[HVN_RH_COLOR_MAX];     // output codes
  // pos[j] is the LUT position of output colour j. Slots at or above `n` hold j with code 0.
  std::int32_t pos[HVN_RH_COLOR_MAX];      // LUT position per cell byte
  std::int32_t h;                          // halftone colours
  std::int32_t hCode[HVN_RH_COLOR_MAX];
  // hPos, hOut and hCode are indexed by halftone colour. hOut picks the output row used to look up
  // dither, SML and block-coded records.
  std::int32_t hPos[HVN_RH_COLOR_MAX];     // halftone position
  std::int32_t hOut[HVN_RH_COLOR_MAX];     // output position
  std::int32_t lutInks;
};

// Builds one block: size pass, allocation, write pass.
template <class Maker>
BYTE* MakeBlock(HVNMemMgr* mem, std::uint64_t* total, Maker make) {
  // A maker that reports 0 means nothing to build. Only a block whose write pass returns the same
  // count is returned and added to *total.
  const DWORD size = make(nullptr);
  if (size == 0) return nullptr;
  auto* block = static_cast<BYTE*>(HVNAllocMem(mem, size));
  if (block == nullptr || make(block) != size) return nullptr;
  *total += size;
  return block;
}

// Records the code and returns false, so a check can fail with one `return Fail(...)`.
bool Fail(std::int32_t code) {
  HVNSetErrorInfo(code);
  return false;
}

bool ReadColors(const HVNClrMgr* clr, const _HVN_HALFTONE_INFO* halftone, RHColors* c,
                HVNRHCommonData* common) {
  // More colours than HVN_RH_COLOR_MAX record an error code. No colours at all just fails.
  c->n = HVNGetOutputColorNum(clr);
  if (c->n > HVN_RH_COLOR_MAX) return Fail(HVN_ERR_RH_ARG_OR_COLORS);
  if (c->n < 1) return false;
  // Halftone types 5 and 6 mark every used output colour with 0xFF. BuildSmlPart later replaces
  // that mark with an SML level.
  const bool hybrid = halftone->halftoneType == 5 || halftone->halftoneType == 6;
  for (std::int32_t j = 0; j < HVN_RH_COLOR_MAX; ++j) {
    if (j >= c->n) {
      c->code[j] = 0;
      c->pos[j] = j;
      continue;
    }
    c->code[j] = HVNGetOutputColorCode(clr, j);
    c->pos[j] = HVNGetLutColorOrder(clr, c->code[j]);
    // A LUT position past the colour count records an error, while an unknown code (-1) or a
    // negative position fails silently.
    if (c->pos[j] >= c->n) return Fail(HVN_ERR_RH_ARG_OR_COLORS);
    if (c->code[j] == -1 || c->pos[j] < 0) return false;
    common->smlLevel[j] = hybrid ? 0xFF : 0;
  }
  c->h = HVNGetHalftoneColorNum(clr);
  if (c->h < 1 || c->h > HVN_RH_COLOR_MAX) return false;
  for (std::int32_t i = 0; i < c->h; ++i) {
    c->hCode[i] = HVNGetHalftoneColorCode(clr, i);
    c->hPos[i] = HVNGetHalftoneColorOrder(clr, c->hCode[i]);
    c->hOut[i] = HVNGetOutputColorOrderByHalftoneIndex(clr, i);
    // Halftone positions must fit the per-colour arrays, and each halftone colour must map to a
    // used output colour.
    if (c->hPos[i] < 0 || c->hPos[i] >= HVN_RH_COLOR_MAX || c->hOut[i] < 0 || c->hOut[i] >= c->n) {
      return false;
    }
  }
  // colorNum is stored before the count check, so a rejected count still leaves it set.
  common->colorNum = static_cast<BYTE>(c->n);
  // Only 1 or 4 to 8 output colours are accepted; for example, 3 records HVN_ERR_RH_INK_NUM.
  if (c->n != 1 && (c->n < 4 || c->n > 8)) return Fail(HVN_ERR_RH_INK_NUM);
  c->p = (c->n + 3) & ~3;
  c->lutInks = HVNGetLutColorNum(clr);
  return true;
}

// LUT part of the colour (not monochrome-photo) mode; adds the block sizes.
bool BuildLutPart(HVNRHCommonData* common, const RHWork& w, const RHColors& c,
                  std::int32_t intents, HVNMemMgr* mem, std::uint64_t* total) {
  // For each intent the order is LUT, pre-LUT, gray ramp (only if present), grid positions,
  // encode, decode, then the additional LUT (only if present).
  common->gridNum = HVN_RH_LUT_GRID;
  for (std::int32_t k = 0; k < intents; ++k) {
    const HVNESCP2LutColorData* rec = HVNGetESCP2Lut3DColor(w.set.lut[k]);
    BYTE** slot = nullptr;
    // Stores each block in table[kind][k] for the current intent, so a failure still leaves the
    // earlier blocks of this intent in place.
    const auto make = [&](HVNRHTable kind, auto maker) {
      slot = &common->table[kind][k];
      *slot = MakeBlock(mem, total, maker);
      return *slot != nullptr;
    };
    // A null record fails this first maker, so the later rec-> tests only run on a present record.
    if (!make(HVN_RH_LUT, [&](BYTE* d) { return HVNGetRHLut(d, rec, c.pos, c.p, c.lutInks); })) {
      return false;
    }
    if (!make(HVN_RH_PRE_LUT,
              [&](BYTE* d) { return HVNGetRHPreLut(d, rec, c.pos, c.p, c.lutInks, mem); })) {
      return false;
    }
    if (rec->gray16 != nullptr &&
        !make(HVN_RH_GRAY,
              [&](BYTE* d) { return HVNGetRHGrayData(d, rec, c.pos, c.p, c.lutInks, mem); })) {
      return false;
    }
    if (!make(HVN_RH_GRID_POS, [&](BYTE* d) { return HVNGetRHLutGridPosTable(d, rec); }) ||
        !make(HVN_RH_ENCODE, [&](BYTE* d) { return HVNGetRHLutEncTable(d, rec); }) ||
        !make(HVN_RH_DECODE, [&](BYTE* d) { return HVNGetRHLutDecTable(d, rec); })) {
      return false;
    }
    if (rec->additional != nullptr &&
        !make(HVN_RH_ADD_LUT, [&](BYTE* d) { return HVNGetRHLutAdditionalLut(d, rec); })) {
      return false;
    }
  }
  // The pre-position block is made once, from intent 0's record.
  const HVNESCP2LutColorData* first = HVNGetESCP2Lut3DColor(w.set.lut[0]);
  common->prePos = MakeBlock(mem, total, [&](BYTE* d) { return HVNGetRHPrePos(d, first); });
  if (common->prePos == nullptr) return false;
  // With two intents, both must give byte-identical decode tables (512 bytes) and grid-position
  // tables, or the LUT part fails.
  if (intents == 2 &&
      (std::memcmp(common->table[HVN_RH_DECODE][0], common->table[HVN_RH_DECODE][1], 512) != 0 ||
       std::memcmp(common->table[HVN_RH_GRID_POS][0], common->table[HVN_RH_GRID_POS][1],
                   2 * HVN_RH_LUT_GRID) != 0)) {
    return false;
  }
  return true;
}

// Horizontal dither offsets of area 0; a vertical one cannot be described.
bool BuildDitherOffsets(HVNRHCommonData* common, const HVNESCP2DthDataMgr* dth,
                        const RHColors& c) {
  // Only area 0 is read. The horizontal offset of halftone colour i is stored at index i and cut
  // to 16 bits.
  for (std::int32_t i = 0; i < c.h; ++i) {
    const HVNDthOffEntry* e = HVNGetESCP2DthDataMgrDthOffSingleInfo(dth, 0, c.hOut[i]);
    if (e == nullptr) return false;
    if (e->vOffset != 0) return Fail(HVN_ERR_RH_DTH_VOFFSET);
    common->dthOffsetH[i] = static_cast<SHORT>(e->hOffset);
  }
  return true;
}

// Dither matrices of area 0. Answers 0 or the code that leaves the set
// without matrices.
std::int32_t BuildDitherPart(HVNRHCommonData* common, const HVNESCP2DthDataMgr* dth,
                             const RHColors& c, HVNMemMgr* mem, std::uint64_t* total) {
  // Matrices are shared by pointer identity: colours that get the same matrix object share one
  // number in dthNo, up to HVN_RH_MATRIX_MAX distinct matrices.
  const HVNESCP2DthSingleInfo* list[HVN_RH_MATRIX_MAX] = {};
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < c.h; ++i) {
    const HVNESCP2DthSingleInfo* m = HVNGetESCP2DthDataMgrDthSingleInfo(dth, 0, c.hOut[i]);
    if (m == nullptr) return HVN_ERR_RH_DITHER;
    std::int32_t k = 0;
    while (k < count && list[k] != m) ++k;
    if (k == count) {
      if (count == HVN_RH_MATRIX_MAX) return HVN_ERR_RH_DTH_MANY;
      list[count++] = m;
    }
    common->dthNo[i] = static_cast<BYTE>(k);
  }
  // Parameters (HVNGetDitherPram): one width, one height, no vertical shift,
  // one horizontal shift for all matrices.
  static constexpr std::int32_t kWidths[] = {16, 32, 128, 256, 512, 1024};
  for (std::int32_t k = 0; k < count; ++k) {
    const HVNESCP2DthSingleInfo* m = list[k];
    if (m->width != list[0]->width ||
        std::find(std::begin(kWidths), std::end(kWidths), m->width) == std::end(kWidths)) {
      return HVN_ERR_RH_DTH_WIDTH;
    }
    if (m->height != list[0]->height || m->height < 1 || m->height > 1024) {
      return HVN_ERR_RH_DTH_HEIGHT;
    }
    if (m->yShift != 0) return HVN_ERR_RH_DTH_VSHIFT;
    if (m->xShift != list[0]->xShift || m->xShift < 0 || m->xShift > 0xFFFF) {
      return HVN_ERR_RH_DTH_HSHIFT;
    }
    common->dthWidth[k] = static_cast<SHORT>(m->width);
    common->dthHeight[k] = static_cast<SHORT>(m->height);
    common->dthShift[k] = static_cast<SHORT>(m->xShift);
  }
  // Sizes go to a local total first, so a dither part that fails part-way adds nothing to the
  // caller's count.
  std::uint64_t added = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    common->dthMask[k] = MakeBlock(mem, &added, [&](BYTE* d) { return HVNGetDitherMaskData(d, list[k]); });
    if (common->dthMask[k] == nullptr) return HVN_ERR_RH_DITHER;
  }
  // dthNum is set only when every mask was made. The caller clears the whole part on any nonzero
  // answer.
  common->dthNum = static_cast<BYTE>(count);
  *total += added;
  return 0;
}

void ClearDitherPart(HVNRHCommonData* common) {
  // With dthNum 0, HVNGetRHDitherData answers HVN_ERR_RH_DTH_NONE.
  common->dthNum = 0;
  std::fill(std::begin(common->dthNo), std::end(common->dthNo), BYTE{0});
  std::fill(std::begin(common->dthWidth), std::end(common->dthWidth), SHORT{0});
  std::fill(std::begin(common->dthHeight), std::end(common->dthHeight), SHORT{0});
  std::fill(std::begin(common->dthShift), std::end(common->dthShift), SHORT{0});
  std::fill(std::begin(common->dthMask), std::end(common->dthMask), nullptr);
}

// A halftone colour's SML record: its output row copied from `m`, made
// cumulative for 3 or 5 kinds and reduced to at most three kinds by the
// colour's upper-variant flag. `mnph` also merges the monochrome-photo
// table into the rates.
bool MakeSmlRecord(const HVNESCP2SmlDataMgr* m, const RHColors& c, std::int32_t i,
                   const HVNClrMgr* clr, const HVNESCP2LutMNPHData* mnph, HVNMemMgr* mem,
                   HVNESCP2SmlDataEveryColor* rec) {
  const std::int32_t row = c.hOut[i];
  const std::int32_t code = c.hCode[i];
  *rec = HVNESCP2SmlDataEveryColor{};
  if (HVNCopySDMSmlDataEveryColor(m, rec, row, mem) != 0) return false;
  if (mnph != nullptr) {
    const HVNESCP2SmlData* photo = HVNGetSDMOrgMNPHSmlTable(m);
    // Monochrome photo reloads the rates by colour code, merges the MNPH LUT at the colour's LUT
    // position, then takes the dot rates of the photo table's row.
    if (photo == nullptr || c.lutInks <= 0 || HVNGetSDMSmlTable(m, rec->rate, code) != 0 ||
        HVNMergeLutInSml(m, rec, mnph, row, c.lutInks, HVNGetLutColorOrder(clr, code)) != 0 ||
        HVNCopyESCP2SmlDotRate(&photo->color[row], rec) != 0) {
      return false;
    }
  }
  if ((rec->dotNum == 3 || rec->dotNum == 5) && HVNAddRateESCP2SmlDataEveryColor(rec) != 0) {
    return false;
  }
  // A negative answer from the upper-variant test counts as failure.
  const std::int32_t upper = HVNIsV6UpperColor(clr, code);
  return upper >= 0 && HVNSplitESCP2SmlDataEveryColor(rec, upper) == 0;
}

// SML table numbers (first, second) of each halftone colour, in table
// order; answers the number of tables and the count among them that came
// from first records, -1 when more than 8 would be needed.
std::int32_t SetSmlNoTbl(const HVNESCP2SmlDataEveryColor* first,
                         const HVNESCP2SmlDataEveryColor* second, std::int32_t h, bool sameSecond,
                         std::int32_t* no1, std::int32_t* no2, std::int32_t* firstCount) {
  // With the records first A, A, B and second A', B, C (A' unlike A): no1 becomes 0, 0, 1.
  // second[1] equals first[2], so it takes 1, and firstCount is 2. A' then takes 2 and C takes 3,
  // giving 4 tables.
  std::int32_t next = 0;
  for (std::int32_t j = 0; j < h; ++j) no2[j] = -1;
  for (std::int32_t j = 0; j < h; ++j) {
    std::int32_t i = 0;
    while (i < j && !HVNCheckSMLDotRate(first[i], first[j])) ++i;
    no1[j] = i < j ? no1[i] : next++;
    if (sameSecond) continue;
    // Unless a single second table is shared, a second record equal to a first record reuses that
    // first table's number.
    for (std::int32_t k = 0; k < h; ++k) {
      if (HVNCheckSMLDotRate(second[k], first[j])) no2[k] = no1[j];
    }
  }
  *firstCount = next;
  for (std::int32_t j = 0; j < h; ++j) {
    if (sameSecond) {
      no2[j] = next;  // one shared second table, from the first colour
      continue;
    }
    if (no2[j] != -1) continue;
    std::int32_t i = 0;
    while (i < j && !HVNCheckSMLDotRate(second[i], second[j])) ++i;
    // A second record not yet numbered reuses the number of the earliest equal second record, or
    // takes a new one.
    no2[j] = i < j ? no2[i] : next++;
  }
  // The shared second table counts once, so monochrome photo needs firstCount + 1 tables.
  if (sameSecond) ++next;
  return next > HVN_RH_COLOR_MAX ? -1 : next;
}

// SML part: the records, their numbering, the tables and the calibration
// curves. Answers 0 on success, 1 on failure; `none` reports that the
// monochrome-photo records could not be made (no SML tables then).
int BuildSmlPart(HVNRHCommonData* common, const RHWork& w, const RHColors& c,
                 std::int32_t intents, const HVNClrMgr* clr, const HVNESCP2LutMNPHData* mnph,
                 HVNMemMgr* mem, std::uint64_t* total, bool* none) {
  HVNESCP2SmlDataEveryColor first[HVN_RH_COLOR_MAX] = {};
  HVNESCP2SmlDataEveryColor second[HVN_RH_COLOR_MAX] = {};
  // Monochrome photo is chosen by the presence of `mnph`. In that mode the second records are
  // always copies of the first.
  const bool photo = mnph != nullptr;
  *none = false;
  for (std::int32_t i = 0; i < c.h; ++i) {
    if (!MakeSmlRecord(w.set.sml[0], c, i, clr, mnph, mem, &first[i])) {
      // In monochrome photo a failed record leaves the SML part out instead of failing the build.
      // The caller then sets smlNum 0.
      if (photo) {
        *none = true;
        return 0;
      }
      return 1;
    }
    if (!photo && w.set.sml2[0] != nullptr) {
      if (!MakeSmlRecord(w.set.sml2[0], c, i, clr, nullptr, mem, &second[i])) return 1;
    } else {
      // The copy shares its rate pointer with the first record. The release loop below frees it
      // only once.
      second[i] = first[i];
    }
  }
  std::int32_t no1[HVN_RH_COLOR_MAX] = {};
  std::int32_t no2[HVN_RH_COLOR_MAX] = {};
  std::int32_t firstCount = 0;
  const std::int32_t count = SetSmlNoTbl(first, second, c.h, photo, no1, no2, &firstCount);
  // In the colour mode, too many table numbers fail the part. In monochrome photo the error is
  // recorded and only the first min(firstCount, HVN_RH_COLOR_MAX) tables are written.
  if (count < 0) {
    HVNSetErrorInfo(HVN_ERR_RH_SML_MANY);
    if (!photo) return 1;
  }
  // With two intents or a second SML manager, the colour mode allows at most 4 distinct first
  // tables. This fails with no error code.
  if (!photo && (intents == 2 || w.set.sml2[0] != nullptr) && firstCount > 4) return 1;
  const std::int32_t tables = count < 0 ? std::min(firstCount, HVN_RH_COLOR_MAX) : count;
  for (std::int32_t i = 0; i < c.h; ++i) {
    // Numbers are stored at the halftone colour's position, one row for first tables and one for
    // second.
    common->smlNo[0][c.hPos[i]] = static_cast<BYTE>(no1[i]);
    common->smlNo[1][c.hPos[i]] = static_cast<BYTE>(no2[i]);
  }
  // Tables in number order: each number's first holder.
  std::int32_t level[HVN_RH_COLOR_MAX] = {};
  // Each table number takes its record from the first halftone colour holding it as a first table,
  // otherwise as a second table. HVNGetRHSml writes that table's level into level[t].
  for (std::int32_t t = 0; t < tables; ++t) {
    const HVNESCP2SmlDataEveryColor* rec = nullptr;
    for (std::int32_t i = 0; i < c.h && rec == nullptr; ++i) {
      if (no1[i] == t) rec = &first[i];
    }
    for (std::int32_t i = 0; i < c.h && rec == nullptr; ++i) {
      if (no2[i] == t) rec = &second[i];
    }
    if (rec == nullptr) return 1;
    common->sml[t] = MakeBlock(mem, total, [&](BYTE* d) { return HVNGetRHSml(d, rec, &level[t]); });
    if (common->sml[t] == nullptr) return 1;
  }
  common->smlNum = static_cast<BYTE>(tables);
  // One calibration curve per output colour. Monochrome photo uses the fixed 16 * i ramp, and the
  // colour mode uses the colour's index curve.
  for (std::int32_t j = 0; j < c.n; ++j) {
    common->calib[j] = MakeBlock(mem, total, [&](BYTE* d) {
      return photo ? HVNGetRHMNPHCalTable(d, w.set.sml[0], j)
                   : HVNGetRHCalTable(d, w.set.sml[0], j, c.code[j]);
    });
    if (common->calib[j] == nullptr) return 1;
    // Only colours marked 0xFF by ReadColors get a level: the lower of their two tables' levels.
    // The % keeps the lookup inside `level`.
    if (common->smlLevel[j] != 0) {
      common->smlLevel[j] = static_cast<BYTE>(
          std::min(level[common->smlNo[1][j] % HVN_RH_COLOR_MAX],
                   level[common->smlNo[0][j] % HVN_RH_COLOR_MAX]));
    }
  }
  for (std::int32_t i = 0; i < c.h; ++i) {
    if (first[i].rate != nullptr && HVNFreeMem(mem, first[i].rate) != 0) return 1;
    if (second[i].rate != nullptr && second[i].rate != first[i].rate &&
        HVNFreeMem(mem, second[i].rate) != 0) {
      return 1;
    }
  }
  // Too many numbers fail the colour mode above; the monochrome-photo mode
  // keeps the tables numbered so far.
  return 0;
}

void ClearUbecPart(HVNRHCommonData* common) {
  // With ubecNum 0, HVNGetRHUBECData answers HVN_ERR_RH_UBEC_NONE.
  common->ubecNum = 0;
  std::fill(std::begin(common->ubecBlocksPerRow), std::end(common->ubecBlocksPerRow), SHORT{0});
  std::fill(std::begin(common->ubecBlocksPerColumn), std::end(common->ubecBlocksPerColumn),
            SHORT{0});
  std::fill(std::begin(common->ubecBlockWidth), std::end(common->ubecBlockWidth), BYTE{0});
  std::fill(std::begin(common->ubecBlockHeight), std::end(common->ubecBlockHeight), BYTE{0});
  std::fill(std::begin(common->ubecShift), std::end(common->ubecShift), SHORT{0});
  std::fill(std::begin(common->ubecNo), std::end(common->ubecNo), LONG{0});
  for (int k = 0; k < HVN_RH_UBEC_MAX; ++k) {
    common->ubecEncode[k] = common->ubecPreDecode[k] = nullptr;
    common->ubecPostDecode[k] = common->ubecOrder[k] = nullptr;
  }
}

// For example, 8 x 64 = 512 passes, while 8 x 48 = 384 fails as not a power of two.
bool PowerOfTwoIn(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return v >= lo && v <= hi && (v & (v - 1)) == 0;
}

// Block-coded tables of area 0. Answers 0 or the code that leaves the set
// without them (-1: no code of its own).
std::int32_t BuildUbecPart(HVNRHCommonData* common, const HVNESCP2UBECDataMgr* ubec,
                           const RHColors& c, HVNMemMgr* mem, std::uint64_t* total) {
  // Only area 0 is used, read by halftone index. A missing area or entry gives -1, which the
  // caller clears without recording a code.
  HVNESCP2UBECData* const* area = HVNGetESCP2UBECDataMgrUBECInfo(ubec, 0);
  if (area == nullptr) return -1;
  const HVNESCP2UBECData* list[HVN_RH_UBEC_MAX] = {};
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < c.h; ++i) {
    const HVNESCP2UBECData* t = area[i];
    if (t == nullptr) return -1;
    std::int32_t k = 0;
    while (k < count && list[k] != t) ++k;
    if (k == count) {
      if (count == HVN_RH_UBEC_MAX) return HVN_ERR_RH_UBEC_MANY;
      list[count++] = t;
    }
    // Tables are shared by pointer identity, up to HVN_RH_UBEC_MAX. The table number is stored at
    // the halftone colour's position.
    common->ubecNo[c.hPos[i]] = k;
  }
  for (std::int32_t k = 0; k < count; ++k) {
    const HVNESCP2UBECData* t = list[k];
    // A row of blocks must span a power of two from 8 to 512 pixels, and a block may be at most
    // 256 rows tall.
    if (!PowerOfTwoIn(static_cast<std::int64_t>(t->blockWidth) * t->blocksPerRow, 8, 512)) {
      return HVN_ERR_RH_UBEC_WIDTH;
    }
    if (t->blockHeight > 256) return HVN_ERR_RH_UBEC_HEIGHT;
    common->ubecBlocksPerRow[k] = static_cast<SHORT>(t->blocksPerRow);
    common->ubecBlocksPerColumn[k] = static_cast<SHORT>(t->blocksPerColumn);
    common->ubecBlockWidth[k] = static_cast<BYTE>(t->blockWidth);
    common->ubecBlockHeight[k] = static_cast<BYTE>(t->blockHeight);
    common->ubecShift[k] = static_cast<SHORT>(t->xShift);
  }
  std::uint64_t added = 0;
  // Four blocks a table go to a local total, which is added to the caller's count only when every
  // block was made.
  for (std::int32_t k = 0; k < count; ++k) {
    const HVNESCP2UBECData* t = list[k];
    common->ubecEncode[k] = MakeBlock(mem, &added, [&](BYTE* d) { return HVNGetUBECEncTableData(d, t); });
    common->ubecPreDecode[k] =
        MakeBlock(mem, &added, [&](BYTE* d) { return HVNGetUBECPreDecTableData(d, t); });
    common->ubecPostDecode[k] =
        MakeBlock(mem, &added, [&](BYTE* d) { return HVNGetUBECPostDecTableData(d, t); });
    common->ubecOrder[k] = MakeBlock(mem, &added, [&](BYTE* d) { return HVNGetUBECOrderTableData(d, t); });
    if (common->ubecEncode[k] == nullptr || common->ubecPreDecode[k] == nullptr ||
        common->ubecPostDecode[k] == nullptr || common->ubecOrder[k] == nullptr) {
      return -1;
    }
  }
  common->ubecNum = count;
  *total += added;
  return 0;
}

bool FillInfo(HVNRHInfoData* info, const HVNResReadController* reader, const RHColors& c,
              const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option) {
  const HVNLutResParser* lut = HVNGetLutParser(reader, 0);
  if (lut == nullptr) return false;
  // inkSet 0 selects the monochrome double-gamma pair; any other value selects the colour pair.
  const bool color = halftone->inkSet != 0;
  info->dblGamma0 = color ? HVNGetLutColorDblGamma0(lut) : HVNGetLutMonoDblGamma0(lut);
  info->dblGamma255 = color ? HVNGetLutColorDblGamma255(lut) : HVNGetLutMonoDblGamma255(lut);
  info->dimension = HVNGetLutColorDimension(lut);
  info->gridNum = HVN_RH_LUT_GRID;
  for (std::int32_t j = 0; j < HVN_RH_COLOR_MAX; ++j) {
    // Unused colour slots get duty 1024. lutPosCode maps each LUT position back to its output
    // colour code.
    info->duty[j] = j < c.n ? option->duty[j] : 1024;
    if (j >= c.n) continue;
    if (c.code[j] == -1 || c.pos[j] < 0 || c.pos[j] > c.n) return false;
    info->colorCode[j] = static_cast<BYTE>(c.code[j]);
    info->lutPosCode[c.pos[j]] = static_cast<BYTE>(c.code[j]);
  }
  info->colorNum = static_cast<BYTE>(c.n);
  return true;
}

bool BuildWork(RHWork* w, const HVNResReadController* reader, const _HVN_HALFTONE_INFO* halftone,
               const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
               const _HVN_CALLBACK_FUNC* cb, const HVNClrMgr* clr, HVNMemMgr* mem,
               const char* dutyId, std::int32_t intents, bool multiDuty, bool photo) {
  // Monochrome photo builds MNPH slices on a 256 grid, and the colour mode builds 3D slices on
  // HVN_RH_LUT_GRID. Intent 1 uses inkMode2.
  const LONG lutType = photo ? HVN_LUT_TYPE_MNPH : HVN_LUT_TYPE_3D;
  const LONG grid = photo ? 256 : HVN_RH_LUT_GRID;
  for (std::int32_t k = 0; k < intents; ++k) {
    const HVNLutResParser* parser = HVNGetLutParser(reader, k);
    // An intent without a LUT parser is skipped, but intent 0 must yield a slice, as checked
    // below.
    if (parser == nullptr) continue;
    w->set.lut[k] = HVNCreateESCP2LutSlc(parser, lutType, grid, 3, halftone, option, dutyId,
                                     k == 0 ? option->inkMode : option->inkMode2, clr, mem);
    if (w->set.lut[k] == nullptr) return false;
    const HVNColorCvtAdditionalLut& add = param->additional[k];
    if (add.size > 0 && add.data != nullptr) {
      const HVNESCP2LutAdditional table{static_cast<DWORD>(add.size), add.data};
      if (HVN8SetESCP2LutSlcCopyAdditionalLUT(w->set.lut[k], &table, grid, option, dutyId, clr, mem) !=
          0) {
        return false;
      }
    }
  }
  // A monochrome ink set must have exactly one output colour.
  if (halftone->inkSet == 0 && HVNGetOutputColorNum(clr) != 1) return false;
  if (w->set.lut[0] == nullptr) return false;
  // which 0 fills `sml` and which 1 fills `sml2`. A nonzero code fails the build, while a null
  // manager with code 0 is accepted, and only intent 0's first SML manager is required.
  for (std::int32_t which = 0; which < 2; ++which) {
    HVNESCP2SmlDataMgr** slot = which == 0 ? w->set.sml : w->set.sml2;
    for (std::int32_t k = 0; k < intents; ++k) {
      std::int32_t code = 0;
      slot[k] = HVNCreateESCP2SmlDataMgr(reader, k, which, 256, 1, halftone, option->calibTable,
                                         option->printerId, cb, clr, mem, &code);
      if (code != 0) return false;
      if (slot[k] != nullptr && multiDuty && HVNExecMultyDutyFactor(slot[k], param->duty[k]) != 0) {
        return false;
      }
    }
  }
  if (w->set.sml[0] == nullptr) return false;
  for (std::int32_t k = 0; k < intents; ++k) {
    const HVNDthResMgr* res = HVNGetDthResMgr(reader, k);
    if (res == nullptr) continue;
    // Rows in order, 2 bytes, no addition, no update pixels, the
    // resource's own blocks; threshold records only for monochrome photo,
    // threshold and block-coded records otherwise.
    w->set.dth[k] = HVNCreateESCP2DthDataMgr(res, kHVNDthOrderRows, 0, 2, 0, 1, photo ? 1 : 3, clr, mem);
    if (w->set.dth[k] == nullptr) return false;
  }
  const HVNESCP2DthDataMgr* first = w->set.dth[0];
  // Intent 0's dither manager must have every area complete, or the build fails.
  if (!HVNDthAreasComplete(first)) return false;
  // Block-coded tables need the colour slice's double-gamma pair: none in
  // the monochrome-photo mode.
  if (!photo) {
    // Block-coded managers are made only for intents whose LUT, SML and dither managers all exist.
    // When intent 0 has one, it must describe every dither area.
    for (std::int32_t k = 0; k < intents; ++k) {
      if (w->set.lut[k] == nullptr || w->set.sml[k] == nullptr || w->set.dth[k] == nullptr) continue;
      w->ubec[k] = HVNCreateESCP2UBECDataMgr(w->set.lut[k], w->set.sml[k], w->set.dth[k], 2, 0, 1, clr, mem);
    }
    if (w->ubec[0] != nullptr) {
      for (std::int32_t a = 0; a < first->areaNum; ++a) {
        if (HVNGetESCP2UBECDataMgrUBECInfo(w->ubec[0], a) == nullptr) return false;
      }
    }
  }
  return true;
}

}  // namespace

HVNRHData* HVNCreateRHData(const HVNResReadController* reader, const _HVN_HALFTONE_INFO* halftone,
                           const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
                           const _HVN_CALLBACK_FUNC* cb, const HVNClrMgr* clr, HVNMemMgr* mem,
                           const char* dutyId) {
  if (reader == nullptr || halftone == nullptr || option == nullptr || param == nullptr ||
      cb == nullptr || clr == nullptr || mem == nullptr) {
    return nullptr;
  }
  // HVNCheckTableDuty validates the duty table, records its own errors, and reports whether
  // several duties are in use. In that case BuildWork applies the per-intent duty factors.
  bool multiDuty = false;
  if (!HVNCheckTableDuty(param, option, clr, dutyId, HVN_ERR_RH_DUTY_FORM,
                         HVN_ERR_RH_DUTY_RANGE_OR_INTENTS, &multiDuty)) {
    return nullptr;
  }
  const std::int32_t intents = HVNGetIntentNum(reader);
  if (intents != 1 && intents != 2) {
    HVNSetErrorInfo(HVN_ERR_RH_DUTY_RANGE_OR_INTENTS);
    return nullptr;
  }
  const bool photo = halftone->docType == HVN_SML_DOC_MNPH;
  // The working set lives in the memory manager. Every early return below leaves it, and any block
  // already made, for the manager to release.
  auto* w = static_cast<RHWork*>(HVNAllocMem(mem, sizeof(RHWork)));
  if (w == nullptr) return nullptr;
  *w = RHWork{};
  if (!BuildWork(w, reader, halftone, option, param, cb, clr, mem, dutyId, intents, multiDuty,
                 photo)) {
    return nullptr;
  }
  auto* common = static_cast<HVNRHCommonData*>(HVNAllocMem(mem, sizeof(HVNRHCommonData)));
  auto* info = static_cast<HVNRHInfoData*>(HVNAllocMem(mem, sizeof(HVNRHInfoData)));
  auto* rh = static_cast<HVNRHData*>(HVNAllocMem(mem, sizeof(HVNRHData)));
  if (common == nullptr || info == nullptr || rh == nullptr) return nullptr;
  *common = HVNRHCommonData{};
  *info = HVNRHInfoData{};
  RHColors c{};
  if (!ReadColors(clr, halftone, &c, common)) return nullptr;

  // LUT part.
  std::uint64_t lutPart = 0;
  if (photo) {
    // Monochrome photo takes only 6 or 8 output colours. Each intent gets the 256-byte identity
    // MNPH block.
    if (c.n != 6 && c.n != 8) {
      HVNSetErrorInfo(HVN_ERR_RH_MNPH_INK_NUM);
      return nullptr;
    }
    common->gridNum = 256;
    for (std::int32_t k = 0; k < intents; ++k) {
      const HVNESCP2LutMNPHData* table = HVNGetESCP2LutMNPH(w->set.lut[k]);
      common->table[HVN_RH_MNPH_LUT][k] = MakeBlock(
          mem, &lutPart, [&](BYTE* d) { return HVNGetRHLutMNPH(d, halftone->inkSet, table); });
      if (common->table[HVN_RH_MNPH_LUT][k] == nullptr) return nullptr;
    }
  } else if (!BuildLutPart(common, *w, c, intents, mem, &lutPart)) {
    return nullptr;
  }
  common->intentNum = static_cast<BYTE>(intents);
  // A zero LUT total fails the build whichever mode made it.
  if (lutPart == 0) return nullptr;

  // Dither offsets are required, but the matrices are optional: a failure records its code, clears
  // the part and continues.
  if (!BuildDitherOffsets(common, w->set.dth[0], c)) return nullptr;
  std::uint64_t dthPart = 0;
  const std::int32_t dthCode = BuildDitherPart(common, w->set.dth[0], c, mem, &dthPart);
  if (dthCode != 0) {
    HVNSetErrorInfo(dthCode);
    ClearDitherPart(common);
    dthPart = 0;
  }

  std::uint64_t smlPart = 0;
  bool noSml = false;
  const HVNESCP2LutMNPHData* photoLut = photo ? HVNGetESCP2LutMNPH(w->set.lut[0]) : nullptr;
  // A monochrome-photo set without an MNPH table skips the SML part the same way a failed photo
  // record does.
  if (photo && photoLut == nullptr) {
    noSml = true;
  } else if (BuildSmlPart(common, *w, c, intents, clr, photoLut, mem, &smlPart, &noSml) != 0) {
    return nullptr;
  }
  if (noSml) {
    // No monochrome-photo records: no SML tables, the part counts one byte.
    common->smlNum = 0;
    // The one byte keeps the part's total nonzero.
    smlPart = 1;
  }

  std::uint64_t ubecPart = 0;
  if (w->ubec[0] != nullptr) {
    const std::int32_t code = BuildUbecPart(common, w->ubec[0], c, mem, &ubecPart);
    if (code != 0) {
      // Only positive codes are recorded. -1 clears the part silently.
      if (code > 0) HVNSetErrorInfo(code);
      ClearUbecPart(common);
      ubecPart = 0;
    }
  }

  const std::uint64_t parts = lutPart + dthPart + smlPart + ubecPart;
  // The sum of the parts plus HVN_RH_COMMON_SIZE must fit in 31 bits, because it becomes
  // totalSize.
  if (parts == 0 || parts + HVN_RH_COMMON_SIZE > 0x7FFFFFFFu) return nullptr;
  if (!FillInfo(info, reader, c, halftone, option)) return nullptr;
  rh->common = common;
  rh->info = info;
  rh->totalSize = static_cast<DWORD>(parts + HVN_RH_COMMON_SIZE);
  // The working set's tables are deleted and its holder released only after everything is in
  // place. The common data, info and blocks stay with mem for the getters.
  if (!HVNDeleteSlutWorkSetTables(&w->set, mem) || HVNFreeMem(mem, w) != 0) return nullptr;
  return rh;
}

// --- Getters -------------------------------------------------------------

std::int32_t HVNGetRHData(const HVNRHData* rh, HVNRHCommonData** common, DWORD* size) {
  // No copy is made: the caller receives the built common data itself and the total size.
  if (rh == nullptr || common == nullptr || size == nullptr) return HVN_ERR_RH_ARG_OR_COLORS;
  *common = rh->common;
  *size = rh->totalSize;
  return 0;
}

// The unnamed fourth argument is ignored. The new record copies the colour count, horizontal
// dither offsets and SML levels, and its size is fixed at HVN_RH_COMMON_DATA_SIZE.
std::int32_t HVNGetRHCommonData(const HVNRHData* rh, HVNRHCommonRecord** out, DWORD* size,
                                std::int32_t, HVNMemMgr* mem) {
  if (rh == nullptr || out == nullptr || size == nullptr || mem == nullptr ||
      rh->common == nullptr) {
    return HVN_ERR_RH_COMMON_ARG;
  }
  auto* rec = static_cast<HVNRHCommonRecord*>(HVNAllocMem(mem, sizeof(HVNRHCommonRecord)));
  if (rec == nullptr) return HVN_ERR_RH_COMMON_MEM;
  rec->colorNum = rh->common->colorNum;
  std::copy(std::begin(rh->common->dthOffsetH), std::end(rh->common->dthOffsetH),
            rec->dthOffsetH);
  std::copy(std::begin(rh->common->smlLevel), std::end(rh->common->smlLevel), rec->smlLevel);
  *out = rec;
  *size = HVN_RH_COMMON_DATA_SIZE;
  return 0;
}

std::int32_t HVNGetRHLutData(const HVNRHData* rh, HVNRHLutData** out, DWORD* size,
                             std::int32_t kind, HVNMemMgr* mem) {
  // The outputs are cleared first, so every later failure leaves them null and zero.
  if (out == nullptr || size == nullptr) return HVN_ERR_RH_LUT_ARG;
  *out = nullptr;
  *size = 0;
  if (rh == nullptr || mem == nullptr) return HVN_ERR_RH_LUT_ARG;
  const HVNRHCommonData* c = rh->common;
  if (c == nullptr) return HVN_ERR_RH_LUT_NO_COMMON;
  // Kind 0 hands out the six colour-mode pre-LUT tables, kind 1 only the 3D LUT and kind 2 only
  // the MNPH LUT. Each needs intent 0's table to exist.
  static constexpr HVNRHTable kKind0[6] = {HVN_RH_PRE_LUT, HVN_RH_ADD_LUT, HVN_RH_GRAY,
                                           HVN_RH_ENCODE,  HVN_RH_DECODE,  HVN_RH_GRID_POS};
  const HVNRHTable* kinds = nullptr;
  std::int32_t pairs = 0;
  HVNRHTable only = HVN_RH_LUT;
  switch (kind) {
    case 0:
      if (c->table[HVN_RH_PRE_LUT][0] == nullptr) return HVN_ERR_RH_LUT_NO_PRE_LUT;
      kinds = kKind0;
      pairs = 6;
      break;
    case 1:
      if (c->table[HVN_RH_LUT][0] == nullptr) return HVN_ERR_RH_LUT_NO_LUT;
      only = HVN_RH_LUT;
      kinds = &only;
      pairs = 1;
      break;
    case 2:
      if (c->table[HVN_RH_MNPH_LUT][0] == nullptr) return HVN_ERR_RH_LUT_NO_MNPH;
      only = HVN_RH_MNPH_LUT;
      kinds = &only;
      pairs = 1;
      break;
    default:
      return HVN_ERR_RH_LUT_KIND;
  }
  auto* rec = static_cast<HVNRHLutData*>(HVNAllocMem(mem, sizeof(HVNRHLutData)));
  if (rec == nullptr) return HVN_ERR_RH_LUT_MEM;
  // The size is the fixed record size plus the held size of every referenced block. Null pointers,
  // such as an absent second intent, add 0.
  std::uint64_t bytes = HVN_RH_LUT_DATA_SIZE;
  rec->intentNum = c->intentNum;
  if (kind != 2) {
    rec->prePos = c->prePos;
    bytes += HVNGetMemSize(mem, c->prePos);
  }
  for (int j = 0; j < HVN_RH_COLOR_MAX; ++j) {
    rec->calib[j] = c->calib[j];
    bytes += HVNGetMemSize(mem, c->calib[j]);
  }
  rec->gridNum = c->gridNum;
  // Each chosen kind fills one row of two intent pointers. For example, kind 1 with one intent
  // gives the LUT block and a null.
  for (std::int32_t t = 0; t < pairs; ++t) {
    for (int k = 0; k < 2; ++k) {
      rec->table[t][k] = c->table[kinds[t]][k];
      bytes += HVNGetMemSize(mem, rec->table[t][k]);
    }
  }
  *out = rec;
  *size = static_cast<DWORD>(bytes);
  return 0;
}

std::int32_t HVNGetRHDitherData(const HVNRHData* rh, HVNRHDitherData** out, DWORD* size,
                                std::int32_t flag, HVNMemMgr* mem) {
  if (rh == nullptr || out == nullptr || size == nullptr || mem == nullptr) {
    return HVN_ERR_RH_DTH_ARG;
  }
  // Only flag 0 is accepted.
  if (flag != 0) return HVN_ERR_RH_DTH_FLAG;
  const HVNRHCommonData* c = rh->common;
  if (c == nullptr) return HVN_ERR_RH_DTH_NO_COMMON;
  if (c->dthNum == 0) return HVN_ERR_RH_DTH_NONE;
  auto* rec = static_cast<HVNRHDitherData*>(HVNAllocMem(mem, sizeof(HVNRHDitherData)));
  if (rec == nullptr) return HVN_ERR_RH_DTH_MEM;
  // Besides the matrices, the record carries the SML numbering and tables. Its size adds every
  // mask and SML block held by mem.
  std::uint64_t bytes = HVN_RH_DITHER_DATA_SIZE;
  rec->dthNum = c->dthNum;
  std::copy(std::begin(c->dthNo), std::end(c->dthNo), rec->dthNo);
  for (int k = 0; k < HVN_RH_MATRIX_MAX; ++k) {
    rec->width[k] = c->dthWidth[k];
    rec->height[k] = c->dthHeight[k];
    rec->shift[k] = c->dthShift[k];
    rec->mask[k] = c->dthMask[k];
    bytes += HVNGetMemSize(mem, c->dthMask[k]);
  }
  rec->smlNum = c->smlNum;
  for (int s = 0; s < 2; ++s) std::copy(std::begin(c->smlNo[s]), std::end(c->smlNo[s]), rec->smlNo[s]);
  for (int k = 0; k < HVN_RH_COLOR_MAX; ++k) {
    rec->sml[k] = c->sml[k];
    bytes += HVNGetMemSize(mem, c->sml[k]);
  }
  *out = rec;
  *size = static_cast<DWORD>(bytes);
  return 0;
}

std::int32_t HVNGetRHUBECData(const HVNRHData* rh, HVNRHUBECData** out, DWORD* size,
                              std::int32_t flag, HVNMemMgr* mem) {
  if (rh == nullptr || out == nullptr || size == nullptr || mem == nullptr) {
    return HVN_ERR_RH_UBEC_ARG;
  }
  // Only flag 0 is accepted. A cleared or never-built block-coded part answers
  // HVN_ERR_RH_UBEC_NONE.
  if (flag != 0) return HVN_ERR_RH_UBEC_FLAG;
  const HVNRHCommonData* c = rh->common;
  if (c == nullptr) return HVN_ERR_RH_UBEC_NO_COMMON;
  if (c->ubecNum == 0) return HVN_ERR_RH_UBEC_NONE;
  auto* rec = static_cast<HVNRHUBECData*>(HVNAllocMem(mem, sizeof(HVNRHUBECData)));
  if (rec == nullptr) return HVN_ERR_RH_UBEC_MEM;
  std::uint64_t bytes = HVN_RH_UBEC_DATA_SIZE;
  rec->num = c->ubecNum;
  for (int k = 0; k < HVN_RH_UBEC_MAX; ++k) {
    rec->blocksPerRow[k] = c->ubecBlocksPerRow[k];
    rec->blocksPerColumn[k] = c->ubecBlocksPerColumn[k];
    rec->blockWidth[k] = c->ubecBlockWidth[k];
    rec->blockHeight[k] = c->ubecBlockHeight[k];
    rec->shift[k] = c->ubecShift[k];
    rec->encode[k] = c->ubecEncode[k];
    rec->preDecode[k] = c->ubecPreDecode[k];
    rec->postDecode[k] = c->ubecPostDecode[k];
    rec->order[k] = c->ubecOrder[k];
    // All four tables of every slot are counted. Unused slots are null and add 0.
    for (const BYTE* b : {rec->encode[k], rec->preDecode[k], rec->postDecode[k], rec->order[k]}) {
      bytes += HVNGetMemSize(mem, b);
    }
  }
  std::copy(std::begin(c->ubecNo), std::end(c->ubecNo), rec->no);
  *out = rec;
  *size = static_cast<DWORD>(bytes);
  return 0;
}

// Takes any arguments, changes nothing and always answers 0.
std::int32_t HVNSetABR(HVNRHData*, std::int32_t) { return 0; }
