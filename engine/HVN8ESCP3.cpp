/*
 * Serialises the printer-side halftone tables into one byte block of id- and size-tagged records.
 * HVNCreateESCP3Data gathers the LUT slices, SML managers and dither managers into an
 * HVNSlutWorkSet. It then calls CreateSlutResource twice: first with a null cursor to total the
 * size, then into a buffer of that size, and it refuses the block when the two totals differ.
 * CreateSlutResource chains the record writers in a fixed order; each fills a body 8 bytes past
 * the main cursor and then closes it with CloseRecord. The byte writers answer their byte counts
 * even when they write nothing, which keeps the counting pass exact.
 */
#include "engine/HVN8ESCP3.h"

#include <array>

#include "engine/HVN8ESCP2.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Halftone.h"
#include "engine/HVN8LutGrid.h"
#include "engine/HVN8ESCP2LutRebuildCmn.h"
#include "engine/HVN8ResReadCtrl.h"

namespace {

// Record ids by colour code: SML record, dither index records of areas 0, 1
// and 2, dither offset record. Code 0 (the black of some ink sets) shares
// the ids of code 12.
struct SlutIdRow {
  // Rows are matched on this code in table order, so the first row carrying a code wins.
  std::int32_t code;
  std::int32_t sml;
  // Indexed by area 0..2; HVNGetSlutDthIndexId checks the area before reading.
  std::int32_t index[3];
  std::int32_t offset;
};

// Searched linearly by FindIdRow. A code absent here makes every id getter answer -1, which the
// SML, dither index and dither offset writers treat as failure.
constexpr SlutIdRow kSlutIds[] = {
    {1, 0x10001, {0x40110, 0x40111, 0x40112}, 0x50001},
    {2, 0x10002, {0x40120, 0x40121, 0x40122}, 0x50002},
    {3, 0x10003, {0x40130, 0x40131, 0x40132}, 0x50003},
    {12, 0x10004, {0x40140, 0x40141, 0x40142}, 0x50004},
    {4, 0x10005, {0x40150, 0x40151, 0x40152}, 0x50005},
    {5, 0x10006, {0x40160, 0x40161, 0x40162}, 0x50006},
    {7, 0x10007, {0x40170, 0x40171, 0x40172}, 0x50007},
    {11, 0x10008, {0x40180, 0x40181, 0x40182}, 0x50008},
    {14, 0x10009, {0x40190, 0x40191, 0x40192}, 0x50009},
    {15, 0x1000A, {0x401A0, 0x401A1, 0x401A2}, 0x5000A},
    {9, 0x1000B, {0x401B0, 0x401B1, 0x401B2}, 0x5000B},
    {13, 0x1000C, {0x401C0, 0x401C1, 0x401C2}, 0x5000C},
    {0, 0x10004, {0x40140, 0x40141, 0x40142}, 0x50004},
    {21, 0x1000D, {0x401D0, 0x401D1, 0x401D2}, 0x5000D},
};

// Answers the first matching row or null; -1 is the getters' own failure value and is refused
// before the scan.
const SlutIdRow* FindIdRow(std::int32_t code) {
  if (code == -1) return nullptr;
  for (const SlutIdRow& row : kSlutIds) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// Body cursor of a record: 8 bytes past the main cursor, none while counting.
BYTE* BodyOf(BYTE** cursor) { return *cursor == nullptr ? nullptr : *cursor + 8; }

// Closes a record whose body took `body` bytes (padding included): writes
// the head at the main cursor, advances it, answers head plus body.
DWORD CloseRecord(BYTE** cursor, DWORD id, DWORD body) {
  // The head goes in only now, after the body, because the body size is not known until the body
  // is written. In the counting pass HVNWriteSlutHeader gets a null address and its writers skip.
  HVNWriteSlutHeader(*cursor, id, body);
  // Moving past head and body puts the main cursor where the next record's head belongs; e.g. a
  // 20-byte body advances it 28 bytes.
  if (*cursor != nullptr) *cursor += 8 + body;
  return 8 + body;
}

// Zero bytes up to the next multiple of 4 of n, counted like any write; e.g. n = 13 gives (0 - 13)
// & 3 = 3 bytes, and n = 16 gives none.
DWORD Pad4(BYTE** body, DWORD n) { return HVNWrite0(body, HVNGetBurySizeAlign4(n)); }

// --- LUT record ---------------------------------------------------------

// Body of a 3D/4D table: inks bytes per cell, ink t from word t / 4 of the
// cell at lane shift 0, 16, 8, 24 for t mod 4.
DWORD WriteLutColorCells(BYTE** body, const HVNESCP2LutColorData* rec, std::uint64_t cells,
                         LONG inks, LONG words) {
  // Counting pass: every cell gives exactly inks bytes, so the size is known without touching
  // rec->cells.
  if (*body == nullptr) return static_cast<DWORD>(cells * static_cast<std::uint64_t>(inks));
  // Lane order inside a word: ink 0 at bits 0..7, ink 1 at 16..23, ink 2 at 8..15, ink 3 at
  // 24..31.
  static constexpr DWORD kShift[4] = {0, 16, 8, 24};
  DWORD n = 0;
  for (std::uint64_t c = 0; c < cells; ++c) {
    // Cells lie words apart (the LUT colour stride), not inks bytes apart; e.g. with words 2, cell
    // 3 starts at word 6.
    const DWORD* cell = rec->cells + c * static_cast<std::uint64_t>(words);
    // Example: ink t = 5 reads word 1 of the cell (5 >> 2) shifted right by kShift[1] = 16, then
    // masked to one byte.
    for (LONG t = 0; t < inks; ++t) n += HVNWrite1Byte(body, (cell[t >> 2] >> kShift[t & 3]) & 0xFFu);
  }
  return n;
}

}  // namespace

// --- Byte writers ---------------------------------------------------------

DWORD HVNWriteLe4Byte(BYTE** cursor, DWORD value) {
  // The null checks let one call serve both passes: without a cursor it writes nothing and still
  // answers 4.
  if (cursor != nullptr && *cursor != nullptr) {
    // Least significant byte first; e.g. 0x00010203 is written as 03 02 01 00.
    for (int i = 0; i < 4; ++i) (*cursor)[i] = static_cast<BYTE>(value >> (8 * i));
    *cursor += 4;
  }
  return 4;
}

DWORD HVNWriteLe2Byte(BYTE** cursor, DWORD value) {
  if (cursor != nullptr && *cursor != nullptr) {
    HVNWriteLe2ByteCore(*cursor, value);
    *cursor += 2;
  }
  return 2;
}

DWORD HVNWrite1Byte(BYTE** cursor, DWORD value) {
  if (cursor != nullptr && *cursor != nullptr) {
    **cursor = static_cast<BYTE>(value);
    *cursor += 1;
  }
  return 1;
}

// Serves both the fixed reserved fields and the alignment padding; a count of 0 writes nothing and
// answers 0.
DWORD HVNWrite0(BYTE** cursor, DWORD count) {
  if (cursor != nullptr && *cursor != nullptr) {
    for (DWORD i = 0; i < count; ++i) (*cursor)[i] = 0;
    *cursor += count;
  }
  return count;
}

// Writes at a raw address without moving anything; callers advance their own cursor.
void HVNWriteLe2ByteCore(BYTE* at, DWORD value) {
  if (at == nullptr) return;
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

DWORD HVNWriteSlutHeader(BYTE* at, DWORD id, DWORD size) {
  // p is a local copy, so the caller's pointer does not move; with at null both writes are skipped
  // and 8 is still answered.
  BYTE* p = at;
  HVNWriteLe4Byte(&p, id);
  HVNWriteLe4Byte(&p, size);
  return 8;
}

std::int32_t HVNGetSlutSmlId(std::int32_t colorCode) {
  const SlutIdRow* row = FindIdRow(colorCode);
  return row == nullptr ? -1 : row->sml;
}

std::int32_t HVNGetSlutDthIndexId(std::int32_t colorCode, std::int32_t area) {
  const SlutIdRow* row = FindIdRow(colorCode);
  // An area outside 0..2 answers -1 like an unknown code, so callers need only one failure test.
  return row == nullptr || area < 0 || area > 2 ? -1 : row->index[area];
}

std::int32_t HVNGetSlutDthOffId(std::int32_t colorCode) {
  const SlutIdRow* row = FindIdRow(colorCode);
  return row == nullptr ? -1 : row->offset;
}

// --- Record writers -------------------------------------------------------

DWORD HVNGetSlutLut(BYTE** cursor, const HVNESCP2LutSlc* slice, LONG gridNum, LONG inks,
                    LONG lutInks, LONG inkSet, LONG lutType, LONG intent) {
  // inks is written as one byte, so counts above 255 are refused. Every failure answers 0 before
  // CloseRecord, so the main cursor stays where it was.
  if (cursor == nullptr || slice == nullptr || gridNum <= 0 || inks <= 0 || inks > 255 ||
      lutInks <= 0) {
    return 0;
  }
  BYTE* body = BodyOf(cursor);
  DWORD id = 0;
  DWORD n = 0;
  // Shared 16-byte body head of both table kinds: LE32 1, ink count, ink set, LE16 grid count, 8
  // zero bytes.
  const auto head = [&]() {
    n += HVNWriteLe4Byte(&body, 1);
    n += HVNWrite1Byte(&body, static_cast<DWORD>(inks));
    n += HVNWrite1Byte(&body, static_cast<DWORD>(inkSet));
    n += HVNWriteLe2Byte(&body, static_cast<DWORD>(gridNum));
    n += HVNWrite0(&body, 8);
  };
  if (lutType == HVN_LUT_TYPE_3D || lutType == HVN_LUT_TYPE_4D) {
    LONG dim = 3;
    const HVNESCP2LutColorData* rec = HVNGetESCP2Lut3DColor(slice);
    // A slice holding a 3D table is written as 3D; the 4D table is tried only when the 3D getter
    // answers null.
    if (rec == nullptr) {
      rec = HVNGetESCP2Lut4DColor(slice);
      dim = 4;
    }
    if (rec == nullptr || rec->cells == nullptr) return 0;
    if (dim == 3) {
      // The 3D record is tagged by intent, so intents other than 0 and 1 fail; the 4D record has a
      // single id.
      if (intent != 0 && intent != 1) return 0;
      id = intent == 0 ? HVN_SLUT_ID_LUT3D_0 : HVN_SLUT_ID_LUT3D_1;
    } else {
      id = HVN_SLUT_ID_LUT4D;
    }
    // The cells hold the LUT colours only: an ink past the cell's words
    // has no byte to take.
    const LONG words = HVNGetLutUnitSizeU32(lutInks);
    if (HVNGetLutUnitSizeU32(inks) > words) return 0;
    std::uint64_t cells = 1;
    // cells is gridNum to the power dim; e.g. gridNum 17 with dim 3 gives 4913 cells.
    for (LONG d = 0; d < dim; ++d) cells *= static_cast<std::uint64_t>(gridNum);
    // Keeps the body within 31 bits; e.g. 4913 cells of 4 inks give 19652 bytes plus the 16-byte
    // head.
    if (cells * static_cast<std::uint64_t>(inks) + 16u > 0x7FFFFFFFu) return 0;
    head();
    n += WriteLutColorCells(&body, rec, cells, inks, words);
  } else if (lutType == HVN_LUT_TYPE_MNPH) {
    const HVNESCP2LutMNPHData* rec = HVNGetESCP2LutMNPH(slice);
    // The MNPH table holds lutInks values per grid row. Only the first gridNum rows and the first
    // inks values of each row are taken, so neither may exceed the table's own sizes.
    if (rec == nullptr || rec->values == nullptr || gridNum > rec->gridNum || inks > lutInks) {
      return 0;
    }
    id = HVN_SLUT_ID_LUT_MNPH;
    head();
    for (LONG g = 0; g < gridNum; ++g) {
      // The row stride is lutInks values, not inks.
      const DWORD* row = rec->values + static_cast<std::int64_t>(g) * lutInks;
      for (LONG t = 0; t < inks; ++t) {
        // Each value keeps its low 16 bits. The row is read only in the writing pass, so counting
        // needs no table access.
        n += HVNWriteLe2Byte(&body, body == nullptr ? 0 : row[t] & 0xFFFFu);
      }
    }
  } else {
    return 0;
  }
  // The padding counts into the body size the head records; e.g. 16 + 19652 = 19668 is already a
  // multiple of 4 and gets none.
  n += Pad4(&body, n);
  return CloseRecord(cursor, id, n);
}

namespace {

// Grid bytes: the rebuilt grid's input levels of a 3D/4D table (at most 64
// points), the levels 0..255 of a monochrome-photo table (256 points).
DWORD WriteGrid(BYTE** body, const HVNESCP2LutSlc* slice, LONG gridNum, LONG lutType) {
  // 256 entries cover the largest grid, the monochrome-photo one; 3D/4D grids are capped at 64
  // below.
  std::array<LONG, 256> pos{};
  if (lutType == HVN_LUT_TYPE_3D || lutType == HVN_LUT_TYPE_4D) {
    LONG dim = 0;
    // Same 3D-before-4D precedence as HVNGetSlutLut, so the grid describes the table kind that was
    // written.
    if (HVNGetESCP2Lut3DColor(slice) != nullptr) {
      dim = 3;
    } else if (HVNGetESCP2Lut4DColor(slice) != nullptr) {
      dim = 4;
    }
    if (dim == 0 || gridNum <= 0 || gridNum > 64) return 0;
    // A nonzero answer from the rebuild is taken as failure.
    if (HVNGetRebuildGridPos(pos.data(), gridNum, dim) != 0) return 0;
  } else if (lutType == HVN_LUT_TYPE_MNPH) {
    if (HVNGetESCP2LutMNPH(slice) == nullptr || gridNum != 256) return 0;
    // Identity grid: position i is level i.
    for (LONG i = 0; i < 256; ++i) pos[static_cast<std::size_t>(i)] = i;
  } else {
    return 0;
  }
  DWORD n = 0;
  for (LONG i = 0; i < gridNum; ++i) {
    n += HVNWrite1Byte(body, static_cast<DWORD>(pos[static_cast<std::size_t>(i)]));
  }
  // Answers gridNum bytes; 0 comes only from the failure paths above, since every accepted grid
  // has gridNum of at least 1.
  return n;
}

}  // namespace

DWORD HVNGetSlutGrid(BYTE** cursor, const HVNESCP2LutSlc* slice, LONG gridNum, LONG lutType) {
  if (cursor == nullptr || slice == nullptr) return 0;
  BYTE* body = BodyOf(cursor);
  // Body: LE32 1 and LE16 grid count, then one byte per point; e.g. 17 points give 6 + 17 = 23
  // bytes, padded to 24, in a 32-byte record.
  DWORD n = HVNWriteLe4Byte(&body, 1);
  n += HVNWriteLe2Byte(&body, static_cast<DWORD>(gridNum));
  const DWORD grid = WriteGrid(&body, slice, gridNum, lutType);
  // On failure CloseRecord is never reached, so nothing reaches the main cursor and the head bytes
  // counted so far are dropped.
  if (grid == 0) return 0;
  n += grid;
  n += Pad4(&body, n);
  return CloseRecord(cursor, HVN_SLUT_ID_GRID, n);
}

namespace {

// Correction sources of the SML records: the correct-mode block that
// matched the print mode (null when none) with its id size, and the rate
// parser for the two-point values.
struct SmlCorrection {
  // Null when correction is off or no correct-mode block matched; WriteSmlFmt2 adds the correction
  // and two-point sections only when this and rate are both set.
  const std::uint8_t* block;
  // 1 or 2: the byte width of each correction value and of its 0xFF or 0xFFFF filler.
  std::int32_t idSize;
  const HVNRateResParser* rate;
};

// LE32 format, four single bytes, two LE16 fields and four LE32 section offsets: 4 + 4 + 4 + 16 =
// 28.
constexpr DWORD kSmlHeadSize = 28;
// LE16 count 256, two single bytes and 256 LE16 entries: 4 + 512 = 516.
constexpr DWORD kSmlIndexSize = 516;

// One colour's SML record (format 2).
DWORD WriteSmlFmt2(BYTE** cursor, const HVNESCP2SmlDataEveryColor& rec,
                   const HVNESCP2SmlDataMgr* sml, const SmlCorrection& crct,
                   std::int32_t code, const HVNClrMgr* clr) {
  const std::int32_t id = HVNGetSlutSmlId(code);
  if (id == -1) return 0;
  const std::int32_t d = rec.dotNum;
  const std::int32_t g = rec.gradationNum;
  // d is bounded by the six offs slots; the rate table is required only when it has entries (g * d
  // > 0).
  if (d < 0 || d > 6 || g < 0 || g > 0xFFFF || (d > 0 && g > 0 && rec.rate == nullptr)) return 0;
  std::array<std::int32_t, 256> index{};
  // A nonzero answer from the index lookup is failure.
  if (HVNGetSDMSmlIndexTable(sml, index.data(), code) != 0) return 0;
  bool identity = true;
  // Identity means entry i equals 256 * i for all 256 entries (e.g. entry 255 holds 65280). Such a
  // table is left out, and its offset field stays 0.
  for (std::int32_t i = 0; i < 256; ++i) identity = identity && index[i] == 256 * i;

  const bool withCrct = crct.block != nullptr && crct.rate != nullptr;
  std::array<HVNCrctOffset, 6> offs{};
  std::int32_t m = 0;
  if (withCrct) {
    for (std::int32_t k = 0; k < d; ++k) {
      offs[k] = HVNGetCorrectOffset(crct.block, code, k, crct.idSize, clr);
      // Counts outside 0..4 are treated as no values. m becomes the widest count over the dots,
      // and every dot's row is filled out to m.
      if (offs[k].count < 0 || offs[k].count > 4) offs[k].count = 0;
      if (offs[k].count > m) m = offs[k].count;
    }
  }
  // Layout of the body.
  DWORD end = kSmlHeadSize + 2u * d + 2u * static_cast<DWORD>(g) * d;
  DWORD crctOff = 0;
  DWORD twoOff = 0;
  DWORD indexOff = 0;
  if (withCrct) {
    crctOff = end;
    // Correction section: m byte, idSize byte, then d rows of m values; with d 3, m 2 and idSize 1
    // that is 2 + 6 = 8 bytes, ending at 1578.
    end += 2u + static_cast<DWORD>(d * m * crct.idSize);
    // Aligns the two-point section to 2 bytes, matching the HVNWrite0 padding written after the
    // values.
    end += HVNGetBurySizeAlign2(end);
    twoOff = end;
    // Two-point section: two single bytes, then four LE16 values per dot; 2 + 24 = 26 for d 3,
    // ending at 1604.
    end += 2u + 8u * d;
  }
  if (!identity) {
    indexOff = end;
    // The index section adds 516, e.g. ending at 2120.
    end += kSmlIndexSize;
  }

  BYTE* body = BodyOf(cursor);
  DWORD n = HVNWriteLe4Byte(&body, 2);
  n += HVNWrite1Byte(&body, static_cast<DWORD>(d));
  n += HVNWrite1Byte(&body, 2);
  n += HVNWrite1Byte(&body, 0);
  n += HVNWrite1Byte(&body, 0);
  n += HVNWriteLe2Byte(&body, HVN_SML_FULL_RATE);
  n += HVNWriteLe2Byte(&body, static_cast<DWORD>(g));
  // First offset: where the rate table starts, right after the head and the dot weights.
  n += HVNWriteLe4Byte(&body, kSmlHeadSize + 2u * d);
  n += HVNWriteLe4Byte(&body, crctOff);
  n += HVNWriteLe4Byte(&body, twoOff);
  n += HVNWriteLe4Byte(&body, indexOff);
  for (std::int32_t k = 0; k < d; ++k) {
    // Dot weights are stored scaled by 10.
    n += HVNWriteLe2Byte(&body, static_cast<DWORD>(rec.dotWeight[k] * 10));
  }
  for (std::int64_t r = 0; r < static_cast<std::int64_t>(g) * d; ++r) {
    // g * d rate values in the order rec.rate holds them, read only in the writing pass.
    n += HVNWriteLe2Byte(&body, body == nullptr ? 0 : static_cast<DWORD>(rec.rate[r]));
  }
  if (withCrct) {
    n += HVNWrite1Byte(&body, static_cast<DWORD>(m));
    n += HVNWrite1Byte(&body, static_cast<DWORD>(crct.idSize));
    for (std::int32_t k = 0; k < d; ++k) {
      for (std::int32_t v = 0; v < m; ++v) {
        const bool have = v < offs[k].count;
        if (crct.idSize == 2) {
          n += HVNWriteLe2Byte(&body, have ? static_cast<DWORD>(offs[k].value[v]) : 0xFFFFu);
        } else {
          n += HVNWrite1Byte(&body, have ? static_cast<DWORD>(offs[k].value[v]) : 0xFFu);
        }
      }
    }
    n += HVNWrite0(&body, HVNGetBurySizeAlign2(n));
    n += HVNWrite1Byte(&body, 1);
    n += HVNWrite1Byte(&body, 0);
    for (std::int32_t k = 0; k < d; ++k) {
      std::int32_t pts[4] = {0, 128, 255, 128};
      std::int32_t got[4] = {};
      // A zero answer replaces the default points {0, 128, 255, 128}; any other answer keeps the
      // defaults.
      if (HVNGetRateData2Point(crct.rate, got, code, k) == 0) {
        for (int i = 0; i < 4; ++i) pts[i] = got[i];
      }
      for (const std::int32_t p : pts) n += HVNWriteLe2Byte(&body, static_cast<DWORD>(p));
    }
  }
  if (!identity) {
    n += HVNWriteLe2Byte(&body, 256);
    n += HVNWrite1Byte(&body, 16);
    n += HVNWrite1Byte(&body, 0);
    for (const std::int32_t e : index) n += HVNWriteLe2Byte(&body, static_cast<DWORD>(e));
  }
  // Checks the precomputed layout against the bytes actually written. A mismatch fails the record,
  // so the stored offsets always match the body.
  if (n != end) return 0;
  n += Pad4(&body, n);
  return CloseRecord(cursor, static_cast<DWORD>(id), n);
}

}  // namespace

DWORD HVNGetSlutSmlFmt2(BYTE** cursor, const HVNESCP2SmlDataMgr* sml,
                        const HVNResReadController* reader, const HVNClrMgr* clr, LONG inkSet,
                        LONG dotMode, LONG lutType, HVNStrncmpFunc compare) {
  if (cursor == nullptr || sml == nullptr || reader == nullptr || clr == nullptr) return 0;
  // Both correction sources come from the reader's first resource; correction needs the rate
  // parser and the cfg parser together.
  SmlCorrection crct{nullptr, 0, HVNGetRateParser(reader, 0)};
  const HVNCfgResParser* cfg = HVNGetCfgRateParser(reader, 0);
  if (cfg != nullptr && crct.rate != nullptr) {
    // The compare callback is needed only for the correct-mode search.
    if (compare == nullptr) return 0;
    crct.block = HVNSearchCorrectMode(cfg, inkSet, dotMode, HVNGetMicroStr(reader, 0),
                                      HVNGetInkSetStr(reader, 0), compare);
    crct.idSize = HVNGetIdPosSize(cfg);
    if (crct.idSize != 1 && crct.idSize != 2) return 0;
    // When no block matches, dropping the rate parser turns correction off for every colour.
    if (crct.block == nullptr) crct.rate = nullptr;
  }
  const HVNESCP2SmlData* data =
      lutType == HVN_LUT_TYPE_MNPH ? HVNGetSDMOrgMNPHSmlTable(sml) : HVNGetSDMOrgSmlTable(sml);
  if (data == nullptr) return 0;
  const std::int32_t colors = HVNGetOutputColorNum(clr);
  if (colors <= 0 || colors > HVN_SML_MAX_COLOR) return 0;
  DWORD total = 0;
  for (std::int32_t i = 0; i < colors; ++i) {
    const std::int32_t code = HVNGetOutputColorCode(clr, i);
    if (code == -1) return 0;
    // data->color is indexed by output position i, while the record id comes from the colour's
    // code.
    const DWORD n = WriteSmlFmt2(cursor, data->color[i], sml, crct, code, clr);
    // One failing colour fails the whole set, and the caller then answers 0 for the whole block.
    if (n == 0) return 0;
    total += n;
  }
  return total;
}

DWORD HVNGetSlutDither(BYTE** cursor, const HVNESCP2DthDataMgr* dth, const HVNClrMgr* clr) {
  if (cursor == nullptr || dth == nullptr || clr == nullptr) return 0;
  const std::int32_t areas = HVNGetESCP2DthAreaNum(dth);
  if (areas < 1 || areas > HVN_SLUT_AREA_MAX) return 0;
  HVNESCP2DthSingleInfo* list[HVN_SLUT_MATRIX_MAX] = {};
  const std::int32_t count = HVNGetESCP2DthSingleInfoDataList(dth, list, HVN_SLUT_MATRIX_MAX);
  // The list holds at most HVN_SLUT_MATRIX_MAX entries. The count must equal the manager's matrix
  // total, so a manager with more matrices than fit is refused.
  if (count < 0 || count != HVNGetESCP2DthDataNum(dth)) return 0;
  const std::int32_t colors = HVNGetOutputColorNum(clr);
  if (colors <= 0 || colors > HVN_DTH_DATA_COLOR_MAX) return 0;
  // Matrix number of each colour in each of the three areas; areas the
  // manager lacks repeat area 0.
  std::int32_t number[HVN_SLUT_AREA_MAX][HVN_DTH_DATA_COLOR_MAX];
  for (std::int32_t a = 0; a < HVN_SLUT_AREA_MAX; ++a) {
    for (std::int32_t i = 0; i < colors; ++i) {
      // Areas past the manager's count look up area 0; a negative answer is stored as 0xFF.
      const std::int32_t k = HVNSherchESCP2DthSingleInfoData(dth, list, count, a < areas ? a : 0, i);
      number[a][i] = k < 0 ? 0xFF : k;
    }
  }
  // List record.
  BYTE* body = BodyOf(cursor);
  DWORD n = HVNWriteLe4Byte(&body, 1);
  // List body: LE32 1, matrix count, 3 zero bytes, which is 8 bytes and already 4-aligned.
  n += HVNWrite1Byte(&body, static_cast<DWORD>(count));
  n += HVNWrite0(&body, 3);
  DWORD total = CloseRecord(cursor, HVN_SLUT_ID_DITHER_LIST, n);
  // Matrix records: thresholds in storage order 2 (row pairs), each 16-bit
  // element low half first, as the record stores them.
  for (std::int32_t k = 0; k < count; ++k) {
    const HVNESCP2DthSingleInfo* m = list[k];
    // Matrices must be unpadded (stride equals width), have both sides even for row-pair order,
    // and fit each side into an LE16 field.
    if (m == nullptr || m->data == nullptr || m->width <= 0 || m->height <= 0 ||
        m->width > 0xFFFF || m->height > 0xFFFF || m->stride != m->width ||
        (m->width & 1) != 0 || (m->height & 1) != 0) {
      return 0;
    }
    body = BodyOf(cursor);
    n = HVNWriteLe4Byte(&body, 1);
    n += HVNWriteLe2Byte(&body, static_cast<DWORD>(m->width));
    n += HVNWriteLe2Byte(&body, static_cast<DWORD>(m->height));
    n += HVNWrite1Byte(&body, 1);
    // Shift mode byte: 1 with the vertical shift when there is no horizontal shift; otherwise 2
    // with the horizontal shift when there is no vertical one.
    if (m->xShift == 0) {
      n += HVNWrite1Byte(&body, 1);
      n += HVNWriteLe2Byte(&body, static_cast<DWORD>(m->yShift));
    } else if (m->yShift == 0) {
      n += HVNWrite1Byte(&body, 2);
      n += HVNWriteLe2Byte(&body, static_cast<DWORD>(m->xShift));
    }
    n += HVNWrite0(&body, 4);
    // Body: a 16-byte head, then two bytes per threshold; e.g. a 64 x 64 matrix gives 16 + 8192 =
    // 8208 bytes.
    const std::int64_t cells = static_cast<std::int64_t>(m->width) * m->height;
    for (std::int64_t t = 0; t < cells; ++t) {
      n += HVNWriteLe2Byte(&body, body == nullptr ? 0 : HVNDthElement(m->data, t));
    }
    n += Pad4(&body, n);
    // k runs from 0 to count - 1 and is added to the base matrix id.
    total += CloseRecord(cursor, HVN_SLUT_ID_MATRIX + static_cast<DWORD>(k), n);
  }
  // Index records: per colour, areas 0, 1, 2.
  for (std::int32_t i = 0; i < colors; ++i) {
    const std::int32_t code = HVNGetOutputColorCode(clr, i);
    for (std::int32_t a = 0; a < HVN_SLUT_AREA_MAX; ++a) {
      const std::int32_t id = HVNGetSlutDthIndexId(code, a);
      // A colour code without an id row fails the whole dither set.
      if (id == -1) return 0;
      body = BodyOf(cursor);
      n = HVNWriteLe4Byte(&body, 1);
      n += HVNWrite1Byte(&body, static_cast<DWORD>(number[a][i]));
      n += HVNWrite0(&body, 3);
      total += CloseRecord(cursor, static_cast<DWORD>(id), n);
    }
  }
  return total;
}

DWORD HVNGetSlutDitherOffset(BYTE** cursor, const HVNESCP2DthDataMgr* dth, const HVNClrMgr* clr) {
  if (cursor == nullptr || dth == nullptr || clr == nullptr) return 0;
  const std::int32_t colors = HVNGetOutputColorNum(clr);
  if (colors <= 0 || colors > HVN_DTH_DATA_COLOR_MAX) return 0;
  DWORD total = 0;
  for (std::int32_t i = 0; i < colors; ++i) {
    const std::int32_t id = HVNGetSlutDthOffId(HVNGetOutputColorCode(clr, i));
    // Offsets are taken from area 0 only, one entry per output colour position.
    const HVNDthOffEntry* e = HVNGetESCP2DthDataMgrDthOffSingleInfo(dth, 0, i);
    if (id == -1 || e == nullptr) return 0;
    BYTE* body = BodyOf(cursor);
    // Body: LE32 1 plus LE16 horizontal and vertical offsets, 8 bytes with no padding.
    DWORD n = HVNWriteLe4Byte(&body, 1);
    n += HVNWriteLe2Byte(&body, static_cast<DWORD>(e->hOffset));
    n += HVNWriteLe2Byte(&body, static_cast<DWORD>(e->vOffset));
    total += CloseRecord(cursor, static_cast<DWORD>(id), n);
  }
  return total;
}

DWORD CreateSlutResource(BYTE* cursor, const HVNSlutWorkSet* set,
                         const HVNResReadController* reader, LONG gridNum, const HVNClrMgr* clr,
                         LONG inkSet, LONG dotMode, LONG lutType, HVNStrncmpFunc compare) {
  // cursor is a local copy whose address goes to each writer, so each record lands right after the
  // previous one; a null cursor makes every writer only count.
  if (set == nullptr || clr == nullptr) return 0;
  const std::int32_t intents = HVNGetIntentNum(reader);
  if (intents != 1 && intents != 2) return 0;
  const LONG inks = HVNGetOutputColorNum(clr);
  const LONG lutInks = HVNGetLutColorNum(clr);
  // Summed in 64 bits and checked against 0x7FFFFFFF at the end, so an oversized total answers 0
  // rather than wrapping.
  std::uint64_t total = 0;
  const auto add = [&total](DWORD n) {
    total += n;
    // A writer answering 0 stops the chain, and the whole block answers 0.
    return n != 0;
  };
  for (std::int32_t k = 0; k < intents; ++k) {
    // One LUT record per intent, each from its own slice and tagged with its intent number.
    if (!add(HVNGetSlutLut(&cursor, set->lut[k], gridNum, inks, lutInks, inkSet, lutType, k))) {
      return 0;
    }
  }
  // The grid, SML and dither records come from intent 0's tables only.
  if (!add(HVNGetSlutGrid(&cursor, set->lut[0], gridNum, lutType))) return 0;
  if (!add(HVNGetSlutSmlFmt2(&cursor, set->sml[0], reader, clr, inkSet, dotMode, lutType,
                             compare))) {
    return 0;
  }
  if (!add(HVNGetSlutDither(&cursor, set->dth[0], clr))) return 0;
  if (!add(HVNGetSlutDitherOffset(&cursor, set->dth[0], clr))) return 0;
  // End record: id 0 and an empty body, 8 bytes.
  total += CloseRecord(&cursor, HVN_SLUT_ID_END, 0);
  return total > 0x7FFFFFFFu ? 0 : static_cast<DWORD>(total);
}

// --- Builder -------------------------------------------------------------

namespace {

bool BuildSlutDither(HVNSlutWorkSet* set, const HVNResReadController* reader,
                     const HVNClrMgr* clr, HVNMemMgr* mem, std::int32_t intents) {
  for (std::int32_t k = 0; k < intents; ++k) {
    const HVNDthResMgr* res = HVNGetDthResMgr(reader, k);
    // A missing dither resource leaves that intent's manager null. Only intent 0's manager is
    // checked afterwards, and HVNDthAreasComplete refuses null.
    if (res == nullptr) continue;
    // Row pairs, 2 bytes per threshold, no addition, 2 update pixels,
    // the resource's own blocks, threshold records only.
    set->dth[k] = HVNCreateESCP2DthDataMgr(res, kHVNDthOrderRowPairs, 0, 2, 2, 1, 1, clr, mem);
    if (set->dth[k] == nullptr) return false;
  }
  return HVNDthAreasComplete(set->dth[0]);
}

}  // namespace

bool HVNCheckTableDuty(const HVNColorCvtParam* param, const _HVN_OPTION_INFO* option,
                       const HVNClrMgr* clr, const char* dutyId, std::int32_t formCode,
                       std::int32_t rangeCode, bool* multiDuty) {
  *multiDuty = HVNGetESCP2DutyMode(param, clr) == HVN_DUTY_MODE_PER_COLOR;
  if (*multiDuty) return true;
  const LONG rc = HVNCheckESCP2LutSlcDutyFactorParam(option->duty, dutyId);
  // Answers 1 and 2 record their detail codes; any other nonzero answer fails without recording
  // one.
  if (rc == 1) HVNSetErrorInfo(formCode);
  if (rc == 2) HVNSetErrorInfo(rangeCode);
  return rc == 0;
}

bool HVNDthAreasComplete(const HVNESCP2DthDataMgr* dth) {
  // Every area from 0 to areaNum - 1 needs both its threshold data and its offset data.
  if (dth == nullptr || dth->areaNum <= 0) return false;
  for (std::int32_t a = 0; a < dth->areaNum; ++a) {
    if (dth->data[a] == nullptr || dth->off[a] == nullptr) return false;
  }
  return true;
}

bool HVNDeleteSlutWorkSetTables(HVNSlutWorkSet* set, HVNMemMgr* mem) {
  bool ok = true;
  // Covers both intents and all four table kinds; null slots are skipped.
  for (int k = 0; k < 2; ++k) {
    // The delete call sits left of && ok, so it still runs after an earlier failure; ok only
    // records that some deletion failed.
    if (set->lut[k] != nullptr) ok = HVNDeleteESCP2LutSlc(set->lut[k], mem) == 0 && ok;
    if (set->sml[k] != nullptr) ok = HVNDeleteESCP2SmlDataMgr(set->sml[k], mem) == 0 && ok;
    if (set->sml2[k] != nullptr) ok = HVNDeleteESCP2SmlDataMgr(set->sml2[k], mem) == 0 && ok;
    if (set->dth[k] != nullptr) ok = HVNDeleteESCP2DthDataMgr(set->dth[k], mem) == 0 && ok;
  }
  return ok;
}

HVNSlutBlock* HVNCreateESCP3Data(const HVNResReadController* reader, const HVNHtController* ht,
                                 const _HVN_HALFTONE_INFO* halftone,
                                 const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
                                 const _HVN_CALLBACK_FUNC* cb, const HVNClrMgr* clr,
                                 HVNMemMgr* mem, const char* dutyId) {
  if (reader == nullptr || ht == nullptr || halftone == nullptr || option == nullptr ||
      param == nullptr || cb == nullptr || clr == nullptr || mem == nullptr) {
    return nullptr;
  }
  const LONG lutType = HVNGetLutType(ht);
  const LONG gridNum = HVNGetLutGridNum(ht);
  bool multiDuty = false;
  // The duty check comes first, so its detail code is recorded before any table is built.
  if (!HVNCheckTableDuty(param, option, clr, dutyId, HVN_ERR_ESCP3_DUTY_FORM,
                         HVN_ERR_ESCP3_DUTY_RANGE, &multiDuty)) {
    return nullptr;
  }
  const std::int32_t intents = HVNGetIntentNum(reader);
  if (intents != 1 && intents != 2) return nullptr;
  if (HVNNeedLut(ht) != 1) return nullptr;
  // Two intents are accepted only with a 3D LUT, the only table kind HVNGetSlutLut tags per
  // intent.
  if (intents == 2 && lutType != HVN_LUT_TYPE_3D) return nullptr;

  // The set comes from the instance's memory manager and is zeroed, so every slot starts null for
  // the delete pass.
  auto* set = static_cast<HVNSlutWorkSet*>(HVNAllocMem(mem, sizeof(HVNSlutWorkSet)));
  if (set == nullptr) return nullptr;
  *set = HVNSlutWorkSet{};
  for (std::int32_t k = 0; k < intents; ++k) {
    const HVNLutResParser* parser = HVNGetLutParser(reader, k);
    if (parser == nullptr) continue;
    // Intent 1 takes the option record's second ink mode.
    set->lut[k] = HVNCreateESCP2LutSlc(parser, lutType, gridNum, HVNGetLutGridInfoType(ht),
                                       halftone, option, dutyId,
                                       k == 0 ? option->inkMode : option->inkMode2, clr, mem);
    if (set->lut[k] == nullptr) return nullptr;
  }
  // Intent 0's slice is required; the grid record is built from it.
  if (set->lut[0] == nullptr) return nullptr;
  // Two SML manager sets that differ only in the last argument (0 and 1); only sml[0] reaches the
  // block.
  if (!HVNCreateIntentSmlMgrs(set->sml, reader, ht, halftone, option, param, cb, clr, mem,
                              multiDuty, true, intents, 0) ||
      !HVNCreateIntentSmlMgrs(set->sml2, reader, ht, halftone, option, param, cb, clr, mem,
                              multiDuty, true, intents, 1)) {
    return nullptr;
  }
  if (HVNNeedDth(ht) != 1) return nullptr;
  if (!BuildSlutDither(set, reader, clr, mem, intents)) return nullptr;

  // Counting pass: a null cursor answers the exact size.
  const DWORD size = CreateSlutResource(nullptr, set, reader, gridNum, clr, halftone->inkSet,
                                        halftone->dotMode, lutType, cb->strncmp);
  if (size == 0) return nullptr;
  auto* bytes = static_cast<BYTE*>(HVNAllocMem(mem, size));
  auto* block = static_cast<HVNSlutBlock*>(HVNAllocMem(mem, sizeof(HVNSlutBlock)));
  if (bytes == nullptr || block == nullptr) return nullptr;
  // Writing pass with the same inputs; any size difference means the two passes diverged, and the
  // block is refused.
  if (CreateSlutResource(bytes, set, reader, gridNum, clr, halftone->inkSet, halftone->dotMode,
                         lutType, cb->strncmp) != size) {
    return nullptr;
  }
  block->data = bytes;
  block->size = size;
  // The work tables are released only after the block holds its bytes; the block keeps only data
  // and size.
  if (!HVNDeleteSlutWorkSetTables(set, mem) || HVNFreeMem(mem, set) != 0) return nullptr;
  return block;
}

std::int32_t HVNGetSlut(const HVNSlutBlock* block, BYTE** data, DWORD* size) {
  // Hands out the block's own buffer, not a copy, which stays owned by the memory manager.
  if (block == nullptr || data == nullptr || size == nullptr) return HVN_ERR_SLUT_ARG;
  *data = block->data;
  *size = block->size;
  return 0;
}
