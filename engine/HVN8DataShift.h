// Data-shift object: for a raster line and an output colour, how many heads
// print it, which nozzle number each head uses (the dither row follows it)
// and which rate scales its dot-size table. The engine accepts no data-shift
// table, so the object always holds its built-in default: one head, nozzle
// number = line number, rate 255 (rates used as they are).
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_ERR_DATASHIFT_LINE = 10105;

// A data-shift entry is 6 little-endian bytes: nozzle number of head 0, of
// head 1 (0xFFFF: head not used), SML rate of head 0, of head 1.
inline constexpr std::int32_t HVN_DATASHIFT_ENTRY_BYTES = 6;

struct HVNDataShiftObj {
  std::int32_t entryPos[12];    // per output colour: entry of the line record that holds it
  std::int32_t entriesPerLine;  // entries in one line record
  std::int32_t lastLine;        // highest line number served
  std::int32_t entrySize;       // bytes per entry
  const BYTE* table;            // first line record
  BYTE defaultEntry[HVN_DATASHIFT_ENTRY_BYTES];
};

// Object holding the default, or none (allocation failure, or a request the
// object refuses).
HVNDataShiftObj* HVNCreateDataShift(const std::int32_t* request, const HVNClrMgr* clr,
                                    HVNMemMgr* mgr);
// 1 for a missing object or a request whose first and second words are both
// non-zero (nothing changes); otherwise installs the built-in default, 0.
std::int32_t HVNSetDataShiftDataShift(HVNDataShiftObj* obj, const std::int32_t* request,
                                      const HVNClrMgr* clr);
// 1 for a missing object or a line outside 0 .. last line; else 0.
std::int32_t HVNDataShiftGetCorrection(const HVNDataShiftObj* obj, std::int32_t line);
// Heads printing the colour on the line: 0, 1 or 2 (0 with error 10105 for a
// line out of range).
std::int32_t HVNGetUseHeadNum(const HVNDataShiftObj* obj, std::int32_t line, std::int32_t color);
// SML rate of the head (0 for an unused head or a line out of range).
std::int32_t HVNGetUseSmlRate(const HVNDataShiftObj* obj, std::int32_t line, std::int32_t color,
                              std::int32_t head);
// Nozzle number of the head: the line itself with the default; -1 for an
// unused head or a line out of range.
std::int32_t HVNGetUseNozzleNumber(const HVNDataShiftObj* obj, std::int32_t line,
                                   std::int32_t color, std::int32_t head);
// 1 when the object holds anything but the default, 0 when it holds the
// default, -1 for a missing object or table.
std::int32_t HVNIsDataShiftCorrection(const HVNDataShiftObj* obj);
