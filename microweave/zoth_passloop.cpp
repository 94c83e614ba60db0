// Pass loop of the microweave core: prints every pass whose rasters are all
// in the ring buffer.
//
// A pass is printed cell by cell: a cell is one colour slot on one head.
// For every cell the loop finds which stored raster each nozzle prints
// (nozzle k of the head's window prints raster firstRaster + pitch x
// (dotShift + k)), skips the cell when all of them are blank, and sends:
//   ESC ( v   feed to the pass (only before the pass's first printed cell)
//   ESC ( $   horizontal position of the cell's first data byte (omitted at 0)
//   ESC i     raster header: one line per nozzle of the head
//   data      one line per nozzle (zero lines where the nozzle prints nothing)
//   CR
// Every line of a cell spans the same bytes [offset, offset + n) of the
// ring's slot (the union of the nozzles' data, aligned); n is made even with
// a zero byte taken from the instance's own zero-filled masked line, never
// from the slot after it. Overlap passes AND each line with one or two mask
// rows before it is sent.
//
// Layered halftone: a nozzle reads the ring's plane group of its halftone
// index (the layer of the head it belongs to), so one nozzle line prints
// each layer from that layer's halftone of the plane.
//
// Colour/mono switching (function flag 10): at every multiple of the switching
// record's period the ring is searched for the raster where the page turns
// mono (or colour again); the switch is recorded, the current plan stops
// short of it, and once the passes reach it the page is planned again with
// the mono unit (microweave type 1) or the colour unit (type 0) from that
// raster on. In mono only the mono ink's slot prints, through the nozzle
// windows of the upper nozzle line (the line of offset 0); the writer's head
// position moves back by the record's mono offset, which is the mono line's
// distance to the upper line, so that its nozzles land where the upper
// line's would. The ring's searches report nothing in this engine.
#include <climits>
#include <cstdint>

#include "microweave/zoth_core.h"

namespace {

// A line of a cell as the walk hands it out: a zero line (info null) or the
// nozzle's raster.
struct LineRef {
  const MLE_NOZZLE_INFO* info;
  int index;            // nozzle - firstNozzle
  int nozzle;           // head-relative nozzle
  std::int32_t raster;  // stored raster index
  int plane;
  int group;            // ring plane group: the nozzle's halftone index
};

// The extent of a cell.
struct Cell {
  int slot;
  int head;
  int copy;             // first info code - 1
  std::int32_t top;     // aligned start of the data, in source bytes
  std::int32_t offset;  // first byte in the slot
  std::int32_t n;       // bytes of the ring line sent
  std::int32_t sent;    // bytes per line sent (n made even)
  std::int32_t lines;   // lines of the head
};

constexpr int kStopWalk = -1;
// Microweave types of the logic engine's units for colour/mono switching.
constexpr int kColourType = 0;
constexpr int kMonoType = 1;

bool MonoPrinting(const ICM_INSTANCE* in) {
  const ICM_Switching* sw = in->switchBlock;
  return in->flags.colorMono && sw != nullptr && (sw->state == 3 || sw->state == 4);
}

// The page colour whose nozzle window a slot row prints through: the slot
// table's entry, or in mono printing the upper nozzle line's.
int InfoColour(const ICM_INSTANCE* in, int entry) {
  return MonoPrinting(in) ? MLE_GetUpperColumnIndex(in->mle) : entry;
}

// Ring plane group of the window's nozzle k - firstNozzle.
int NozzleGroup(const MLE_NOZZLE_INFO* info, int index) {
  return info->lhtIndex != nullptr ? info->lhtIndex[index] : 0;
}
// A split sub-line code that names no sub-line: its line step is not sent.
constexpr std::uint8_t kSkipStep = 255;

// Whether a raster a nozzle prints can be read from the ring: 1 yes; 0 no,
// it lies outside the page (blank); -1 no, it is a page raster that is not
// (or no longer) in the ring, which a print mode whose ring is shorter than
// its passes reach would cause: its dots would be lost.
int InRing(const ICM_INSTANCE* in, std::int32_t raster) {
  const std::int64_t N = in->icm->ringRasters;
  if (raster < 0 || raster >= in->workingLength) return 0;
  if (raster < in->rastersStored &&
      static_cast<std::int64_t>(raster) >= static_cast<std::int64_t>(in->rastersStored) - N) {
    return 1;
  }
  return -1;
}

int ValidMark(std::uint8_t byte) {
  const int mark = byte & 0x7F;
  switch (mark) {
    case 1: case 2: case 3: case 5: case 6: case 7:
      return mark;
    default:
      return 0;
  }
}

// Walks the line positions of a cell in head order and calls visit(LineRef)
// for each: zero lines before each row's window, the window's nozzles, zero
// lines after the last row up to the head's line count. With split nozzle
// lines (steps > 1) only the positions congruent to step modulo steps are
// visited: one sub-line's nozzles. A visitor answering kStopWalk ends the
// walk early (answer 0).
template <class Visit>
int WalkCell(ICM_INSTANCE* in, int slot, int head, int lines, int step, int steps, Visit&& visitAny) {
  auto visit = [&](const LineRef& ref) { return ref.nozzle % steps == step ? visitAny(ref) : 0; };
  const int slots = in->colourSlots;
  int pos = 0;
  for (int r = 0; r < in->rowsPerSlot; ++r) {
    const int entry = in->slotTable[r * slots + slot];
    if (entry < 0) continue;
    const int plane = in->sourcePlane[r * slots + slot];
    MLE_NOZZLE_INFO* info = nullptr;
    int rc = MLE_GetNozzleInfo(in->mle, head, InfoColour(in, entry), &info);
    if (rc != 0) return rc;
    if (info->firstNozzle >= info->endNozzle) continue;
    if (info->endNozzle > lines) return ICM_ERR_PASS_LOOP;
    while (pos < info->firstNozzle) {
      rc = visit(LineRef{nullptr, 0, pos, 0, plane, 0});
      if (rc != 0) return rc == kStopWalk ? 0 : rc;
      ++pos;
    }
    if (pos > info->firstNozzle) return ICM_ERR_PASS_LOOP;  // rows overlap
    std::int32_t raster = info->firstRaster + info->infoPitch * (info->dotShift + info->firstNozzle);
    for (int k = info->firstNozzle; k < info->endNozzle; ++k, raster += info->infoPitch) {
      const int index = k - info->firstNozzle;
      rc = visit(LineRef{info, index, k, raster, plane, NozzleGroup(info, index)});
      if (rc != 0) return rc == kStopWalk ? 0 : rc;
      ++pos;
    }
  }
  while (pos < lines) {
    const int rc = visit(LineRef{nullptr, 0, pos, 0, 0, 0});
    if (rc != 0) return rc == kStopWalk ? 0 : rc;
    ++pos;
  }
  return 0;
}

// Blank test: whether any nozzle of the cell prints stored data, and the
// common leading and trailing blank bytes of those lines.
int IsBlank(ICM_INSTANCE* in, int slot, int head, bool* blank, std::int32_t* lead,
            std::int32_t* trail, int* copy) {
  *blank = true;
  *lead = *trail = in->lineSize;
  *copy = 0;
  const int slots = in->colourSlots;
  for (int r = 0; r < in->rowsPerSlot; ++r) {
    const int entry = in->slotTable[r * slots + slot];
    if (entry < 0) continue;
    const int plane = in->sourcePlane[r * slots + slot];
    MLE_NOZZLE_INFO* info = nullptr;
    const int rc = MLE_GetNozzleInfo(in->mle, head, InfoColour(in, entry), &info);
    if (rc != 0) return rc;
    if (info->firstNozzle >= info->endNozzle) continue;
    const int c = info->infoCode1 - 1;
    std::int32_t raster = info->firstRaster + info->infoPitch * (info->dotShift + info->firstNozzle);
    for (int k = info->firstNozzle; k < info->endNozzle; ++k, raster += info->infoPitch) {
      if (info->marks[k - info->firstNozzle] == 0) continue;
      const int ring = InRing(in, raster);
      if (ring < 0) return ICM_ERR_RING_REACH;
      if (ring == 0) continue;
      std::int32_t f = 0;
      std::int32_t t = 0;
      const int group = NozzleGroup(info, k - info->firstNozzle);
      if (RBM_GetSpacesize(in->ring, raster, plane, group, c, &f, &t) == 0) continue;
      *blank = false;
      *copy = c;
      if (f < *lead) *lead = f;
      if (t < *trail) *trail = t;
    }
  }
  return 0;
}

// --- Mask positioning -------------------------------------------------------

const PMM_POLMaskSet* MaskSet(const ICM_INSTANCE* in, int row, int slot) {
  const PMM_POLMaskInfo& pol = in->maskJob.pol;
  const PMM_CRPMTable* crpm = pol.crpm;
  if (crpm == nullptr || crpm->table == nullptr || crpm->columns < 1) return nullptr;
  if (row < 0 || row >= crpm->rows) return nullptr;
  const int x = crpm->table[row * crpm->columns + slot % crpm->columns];
  if (x < 0 || x >= pol.setCount) return nullptr;
  return &pol.sets[x];
}

std::uint16_t KindFlags(const ICM_INSTANCE* in, const PMM_POLMaskSet* set) {
  if (set->kindIndex < 0 || set->kindIndex >= in->icm->polKindCount) return set->kindFlags;
  return in->icm->polKinds[set->kindIndex].flags;
}

// Reading positions of the nozzle's row.
void SetReadingPosition(ICM_INSTANCE* in, int slot, int row) {
  PMM_MaskJob& job = in->maskJob;
  const RSC_ICMData* icm = in->icm;
  const int period = icm->offsetCCount;
  if (job.headBytes == nullptr || period < 1 || icm->offsetC == nullptr) return;
  std::int32_t p1 = 0;
  std::int32_t p2 = 0;
  MLE_GetPOLPassNo(in->mle, &p1, &p2);
  if (p1 < 0) p1 = period + p1 % period;
  if (p2 < 0) p2 = period + p2 % period;
  int k = 0;
  if (slot < job.headBytesPlanes && row >= 0 && row < job.headBytesHeads) {
    k = job.headBytes[slot * job.headBytesHeads + row];
  }
  const std::uint8_t* t = icm->offsetC;
  job.pol.reading[0] = 4 * t[(p1 + k) % period];
  job.pol.reading[1] = 4 * t[k % period];
  job.pol.reading[2] = 4 * t[(p2 + k) % period];
  job.pol.reading[3] = 4 * t[k % period];
}

std::int32_t ReadingFor(const ICM_INSTANCE* in, std::uint16_t flags, int row) {
  const std::int32_t* r = in->maskJob.pol.reading;
  if ((flags & 0x8000) != 0) return row == 1 ? r[0] : r[2];
  if ((flags & 0x2000) != 0) return row == 1 ? r[1] : r[3];
  return 0;
}

PMM_MaskRow WorkRow(const ICM_INSTANCE* in, bool inverse, int code) {
  const PMM_POLMaskInfo& pol = in->maskJob.pol;
  const std::uint32_t* words = inverse ? pol.workInverses : pol.workPatterns;
  return PMM_MaskRow{reinterpret_cast<const std::uint8_t*>(words + code), 4, 0};
}

// A pattern row: row t of the pattern (or inverse), in the variant of the
// pass class for gradation kinds.
int PatternRow(const ICM_INSTANCE* in, const PMM_POLMaskSet* set, std::uint16_t flags, bool inverse,
               std::int32_t t, int row, std::int32_t a, PMM_MaskRow* out) {
  const std::uint8_t* base = inverse ? set->inverse : set->pattern;
  if (base == nullptr || set->rowCount < 1 || set->rowWidth < 1) return PMM_ERR_BAD_DATA;
  const std::int64_t variant = static_cast<std::int64_t>(set->rowCount) * set->rowWidth;
  std::int64_t at = static_cast<std::int64_t>(set->rowWidth) * (((t % set->rowCount) + set->rowCount) % set->rowCount);
  if ((flags & 3) != 0) at += in->mask.passClass * variant;
  if (at + set->rowWidth > set->patternSize) return PMM_ERR_BAD_DATA;
  const std::int32_t reading = ReadingFor(in, flags, row);
  const std::int32_t R = in->repeat < 1 ? 1 : in->repeat;
  const std::uint32_t start =
      static_cast<std::uint32_t>(reading + a / R) % static_cast<std::uint32_t>(set->rowWidth);
  *out = PMM_MaskRow{base + at, set->rowWidth, start};
  return 0;
}

// First mask of nozzle index i (relative to the window's first nozzle).
// A split table of kind 2 counts mask pattern rows per whole nozzle line:
// the sub-line pass index is divided by the split factor.
std::int32_t SplitRow(const ICM_INSTANCE* in, std::int32_t t) {
  const RSC_SplitTable* split = in->icm->split;
  if (!in->flags.split || split == nullptr || split->flag != 2 || split->factor < 1) return t;
  return t / split->factor;
}

int ICM_SetMaskInfo(ICM_INSTANCE* in, std::int32_t a, int i, int slot, const MLE_NOZZLE_INFO* info) {
  ICM_MaskState& m = in->mask;
  m.kernel = PMM_Masking_RasterData_pol;
  const int mark = ValidMark(info->marks[i]);
  if (mark == 1) {
    m.needed = 0;
    return 0;
  }
  const PMM_POLMaskSet* set = info->maskId != nullptr ? MaskSet(in, info->maskId[i], slot) : nullptr;
  const std::uint16_t flags = set != nullptr ? KindFlags(in, set) : 0;
  const int G = info->infoDirectionBit;
  const int C = info->infoCode1;
  int e = 1;
  bool plain = false;
  int row = G;
  std::int32_t extra = 0;
  switch (mark) {
    case 2:
      if ((flags & 0x24F) != 0) {
        row = 1;
        e = 2;
      } else if ((flags & 0x10) == 0) {
        if ((flags & 0x20) != 0) {
          plain = true;
          row = 1;
        } else {
          e = 0;
        }
      } else if (G != 0) {
        row = 2;
      } else {
        plain = true;
        row = 1;
      }
      break;
    case 3: {
      if ((flags & 0x24F) != 0) {
        row = 2;
        e = 2;
      } else if ((flags & 0x10) == 0) {
        row = (flags & 0x20) != 0 ? 2 : G;
        e = (flags & 0x20) != 0 ? 1 : 0;
      } else {
        row = G != 0 ? 2 : 1;
        e = 1;
        plain = G == 0;
      }
      const int w = info->infoPolWidth;
      if ((flags & 0x200) != 0 && w > 0 && set != nullptr) extra = w < set->rowCount ? set->rowCount - w : 0;
      break;
    }
    case 5:
      plain = info->infoCode1 == info->infoCode2;
      row = plain ? 1 : 2;
      break;
    case 6:
      if ((flags & 0x4F) != 0) {
        row = 1;
        e = 2;
      } else {
        plain = true;
        row = 1;
      }
      break;
    case 7:
      row = 2;
      if ((flags & 0x4F) != 0) e = 2;
      break;
    default:
      e = 0;
      break;
  }
  m.needed = e;
  if (e == 0) return 0;
  const int work = in->maskJob.pol.workCopies;
  if (plain || (row == 2 && (e & 1) != 0)) {
    if (C < 1 || C > work || in->maskJob.pol.workPatterns == nullptr) return PMM_ERR_BAD_DATA;
    m.masks[0] = WorkRow(in, !plain, C - 1);
    return 0;
  }
  if (e == 2) {
    if (set == nullptr) return PMM_ERR_BAD_DATA;
    const std::int32_t t = SplitRow(in, extra + (info->passIndex != nullptr ? info->passIndex[i] : 0));
    return PatternRow(in, set, flags, row == 2, t, row, a, &m.masks[0]);
  }
  // e = 1 on row 1 without the plain work pattern: no mask row is named.
  return PMM_ERR_BAD_DATA;
}

// Second mask for a nozzle in the overlap with the previous or the next head.
int ICM_SetMaskInfoToHeadConnection(ICM_INSTANCE* in, std::int32_t a, int i, int nozzle, int slot,
                                    const MLE_NOZZLE_INFO* info) {
  ICM_MaskState& m = in->mask;
  const bool prev = info->prevMask != nullptr && nozzle >= info->prevOverlapFirst &&
                    nozzle < info->prevOverlapEnd;
  const bool next = !prev && info->nextMask != nullptr && nozzle >= info->nextOverlapFirst &&
                    nozzle < info->nextOverlapEnd;
  if (!prev && !next) return 0;
  const int rowId = prev ? info->prevMask[nozzle - info->prevOverlapFirst]
                         : info->nextMask[nozzle - info->nextOverlapFirst];
  const PMM_POLMaskSet* set = MaskSet(in, rowId, slot);
  if (set == nullptr) return PMM_ERR_BAD_DATA;
  const std::uint16_t flags = KindFlags(in, set);
  PMM_MaskRow* target = m.needed == 0 ? &m.masks[0] : &m.masks[1];
  const int C = info->infoCode1;
  auto raise = [&](const int (&to)[3]) {
    if (m.needed >= 0 && m.needed <= 2) m.needed = to[m.needed];
  };
  if ((flags & 0x24F) == 0) {
    if ((flags & 0x30) == 0) return 0;
    if (C < 1 || C > in->maskJob.pol.workCopies || in->maskJob.pol.workPatterns == nullptr) {
      return PMM_ERR_BAD_DATA;
    }
    static constexpr int kTo[3] = {1, 3, 4};
    raise(kTo);
    *target = WorkRow(in, next, C - 1);
  } else {
    static constexpr int kTo[3] = {2, 4, 5};
    raise(kTo);
    const std::int32_t t = SplitRow(in, info->passIndex != nullptr ? info->passIndex[i] : 0);
    const int rc = PatternRow(in, set, flags, next, t, prev ? 1 : 2, a, target);
    if (rc != 0) return rc;
  }
  m.kernel = m.needed <= 2 ? PMM_Masking_RasterData_pol : PMM_Masking_RasterData_polpol;
  return 0;
}

// The line a nozzle sends: null for a zero line, else the raster's bytes
// (masked, or padded to the even count, in the masked line when needed).
int GetLine(ICM_INSTANCE* in, const Cell& cell, const LineRef& ref, bool mask,
            const std::uint8_t** out) {
  *out = nullptr;
  if (ref.info == nullptr || ValidMark(ref.info->marks[ref.index]) == 0) return 0;
  const int ring = InRing(in, ref.raster);
  if (ring < 0) return ICM_ERR_RING_REACH;
  if (ring == 0) return 0;
  std::uint8_t* addr = nullptr;
  if (RBM_GetRasterdata(in->ring, ref.raster, ref.plane, ref.group, cell.copy, &addr) == 0) return 0;
  const std::uint8_t* src = addr + cell.offset;
  int needed = 0;
  if (mask) {
    const MLE_NOZZLE_INFO* info = ref.info;
    if (info->row != nullptr) SetReadingPosition(in, cell.slot, info->row[ref.index]);
    int rc = ICM_SetMaskInfo(in, cell.top, ref.index, cell.slot, info);
    if (rc == 0) rc = ICM_SetMaskInfoToHeadConnection(in, cell.top, ref.index, ref.nozzle, cell.slot, info);
    if (rc != 0) return rc;
    needed = in->mask.needed;
  }
  std::uint8_t* line = in->maskedLine;
  if (needed > 0) {
    in->mask.kernel(src, cell.n, in->mask.masks, line);
  } else if (cell.sent != cell.n) {
    in->callbacks.copy(line, const_cast<std::uint8_t*>(src), cell.n);
  } else {
    *out = src;
    return 0;
  }
  line[cell.n] = 0;  // the even padding byte (when n is odd)
  *out = line;
  return 0;
}

// Whether the 9-byte form compresses the cell: when the predicted run-length
// size of its lines does not exceed the raw size.
int ICM_IsRLECompress(ICM_INSTANCE* in, const Cell& cell, bool* compress) {
  if (in->icm->overlapCount > 1 || in->icm->escFlag4 != 0) {
    *compress = true;
    return 0;
  }
  if (!QRC_CheckCompress(in->writer)) {
    *compress = false;
    return 0;
  }
  const std::int64_t raw = static_cast<std::int64_t>(cell.sent) * cell.lines;
  const std::int64_t zero = QRC_ClacRunLengthEncodingSize(in->writer, in->zeroLines, cell.sent);
  std::int64_t predicted = 0;
  const int rc = WalkCell(in, cell.slot, cell.head, cell.lines, 0, 1, [&](const LineRef& ref) {
    const std::uint8_t* line = nullptr;
    const int r = GetLine(in, cell, ref, false, &line);
    if (r != 0) return r;
    predicted += line == nullptr ? zero : QRC_ClacRunLengthEncodingSize(in->writer, line, cell.sent);
    return predicted > raw ? kStopWalk : 0;
  });
  if (rc != 0) return rc;
  *compress = raw >= predicted;
  return 0;
}

// Sends one cell: per line step (one step unless nozzle lines are split)
// the horizontal position, the ESC i header of that step's lines and the
// lines, then CR. codes[k] is the colour code of step k; 255 skips the step.
int SendCell(ICM_INSTANCE* in, const Cell& cell, const std::uint8_t* codes, int steps) {
  QRC_Writer* w = in->writer;
  const RSC_ICMData* icm = in->icm;
  const std::int32_t x = ICM_Calc_hpos(in, cell.copy, cell.top);
  const std::int32_t lines = cell.lines / steps;
  int rc = 0;
  const bool longForm = icm->escFlag4 != 0;
  if (longForm && QRC_CheckCompress(w)) {
    // Multi-line run-length form: every line encoded, then one command.
    for (int k = 0; k < steps; ++k) {
      if (codes[k] == kSkipStep) continue;
      rc = QRC_SendHPos(w, x);
      if (rc != 0) return rc;
      std::int64_t size = 0;
      rc = WalkCell(in, cell.slot, cell.head, cell.lines, k, steps, [&](const LineRef& ref) {
        const std::uint8_t* line = nullptr;
        const int r = GetLine(in, cell, ref, true, &line);
        if (r != 0) return r;
        const std::int32_t s = line == nullptr ? QRC_EncodeNullRastergraphics(w, cell.sent)
                                               : QRC_EncodeRastergraphics(w, line, cell.sent);
        if (s < 0) return static_cast<int>(QRC_ERR_MULTI_RANGE);
        size += s;
        return 0;
      });
      if (rc != 0) {
        w->fillOffset = 0;
        return rc;
      }
      rc = QRC_SendRasterImage_head_multi(w, cell.head + 1, codes[k], cell.sent,
                                          static_cast<std::int32_t>(size), lines, 1);
      if (rc == 0) rc = QRC_SendRasterImage_data_multi(w, nullptr);
      w->fillOffset = 0;
      if (rc == 0) rc = QRC_SendCR(w);
      if (rc != 0) return rc;
    }
    return 0;
  }
  bool compress = false;
  if (!longForm) {
    rc = ICM_IsRLECompress(in, cell, &compress);
    if (rc != 0) return rc;
  }
  for (int k = 0; k < steps; ++k) {
    if (codes[k] == kSkipStep) continue;
    rc = QRC_SendHPos(w, x);
    if (rc != 0) return rc;
    if (longForm) {
      rc = QRC_SendRasterImage_head_multi(w, cell.head + 1, codes[k], cell.sent, cell.sent * lines,
                                          lines, 0);
    } else {
      rc = QRC_SendRasterImage_head(w, codes[k], cell.sent, lines, compress ? 1 : 0, in->zeroLines);
    }
    if (rc != 0) return rc;
    rc = WalkCell(in, cell.slot, cell.head, cell.lines, k, steps, [&](const LineRef& ref) {
      const std::uint8_t* line = nullptr;
      const int r = GetLine(in, cell, ref, true, &line);
      if (r != 0) return r;
      if (longForm) return QRC_SendRasterImage_data_multi(w, line != nullptr ? line : in->zeroLines);
      if (line == nullptr) return QRC_SendRasterImage_data(w, in->zeroLines, 1);
      return QRC_SendRasterImage_data(w, line, 0);
    });
    if (rc != 0) return rc;
    rc = QRC_SendCR(w);
    if (rc != 0) return rc;
  }
  return 0;
}

// Prints the current pass.
int PrintPass(ICM_INSTANCE* in) {
  int rc = MLE_MakeHeadTable(in->mle);
  if (rc != 0) return rc;
  const RSC_ICMData* icm = in->icm;
  const int slots = in->colourSlots;
  const bool perHead = in->headInkSize > slots;
  const RSC_SplitTable* split = in->flags.split ? icm->split : nullptr;
  const bool mono = MonoPrinting(in);
  for (int s = 0; s < slots; ++s) {
    // In mono only the mono ink's slot prints.
    if (mono && s != in->switchBlock->selectedSlot) continue;
    if (icm->variantCount > 1) {
      const int index = MLE_GetIndexNozzle(in->mle, in->slotTable[s] < 0 ? s : in->slotTable[s]);
      in->mask.passClass = index < icm->variantCount - 1 ? index : icm->variantCount - 1;
    } else {
      in->mask.passClass = 0;
    }
    for (int j = 0; j < in->heads; ++j) {
      // Line steps and their colour codes: with split nozzle lines the m
      // sub-line codes of the slot's line on head j, else the head ink code.
      std::uint8_t plainCode = in->headInk[perHead ? j * slots + s : s];
      const std::uint8_t* codes = &plainCode;
      int steps = 1;
      if (split != nullptr) {
        // The reader sized the table by its head count and multiplied each
        // head's nozzle count by the factor; anything else cannot be split.
        if (j >= icm->heads->headCount || icm->heads->headNozzles[j] % split->factor != 0) {
          return ICM_ERR_PASS_LOOP;
        }
        steps = split->factor;
        codes = split->codes + (static_cast<std::int64_t>(j) * icm->colorCount + in->splitLine[s]) * steps;
      }
      const int lines = icm->heads->headNozzles[j];
      bool blank = true;
      Cell cell{};
      cell.slot = s;
      cell.head = j;
      cell.lines = lines;
      std::int32_t lead = 0;
      std::int32_t trail = 0;
      rc = IsBlank(in, s, j, &blank, &lead, &trail, &cell.copy);
      if (rc != 0) return rc;
      if (blank) continue;
      if (in->noDataSent) {
        in->noDataSent = 0;
        rc = QRC_SendVPos(in->writer, MLE_GetVPos(in->mle));
        if (rc != 0) return rc;
      }
      cell.top = RBM_CalcRasterTop(in->ring, lead);
      rc = RBM_CalcRasterGraphicsWidth(in->ring, cell.top, trail, &cell.offset, &cell.n);
      if (rc != 0) return rc;
      if (cell.n < 1) continue;
      cell.sent = cell.n + (cell.n & 1);
      rc = SendCell(in, cell, codes, steps);
      if (rc != 0) return rc;
    }
  }
  return 0;
}

void AdvanceHpos(ICM_INSTANCE* in) {
  const RSC_HorizontalPositions* hp = in->icm->horizontalPositions;
  ICM_HposStep* b = in->hposBlock;
  if (b == nullptr || hp == nullptr || hp->count < 1) return;
  b->passCount += 1;
  const int index = b->stepIndex < hp->count ? b->stepIndex : 0;
  if (b->passCount >= hp->positions[index]) {
    b->passCount = 0;
    b->stepIndex = static_cast<std::int16_t>((index + 1) % hp->count);
  }
}

// Whether the switching block's pass count is at a multiple of its period.
bool AtPeriod(const ICM_INSTANCE* in) {
  return in->switchBlock->passCount % in->icm->switching->period == 0;
}

// Before a pass, at a multiple of the period: search the stored rasters the
// current pass has not passed yet for the raster where the page turns mono
// (colour printing) or colour (mono printing).
void SearchSwitch(ICM_INSTANCE* in) {
  ICM_Switching* sw = in->switchBlock;
  if (!in->flags.colorMono || sw == nullptr || !AtPeriod(in)) return;
  if ((sw->state != 1 && sw->state != 3) || sw->selectedSlot < 0) return;
  const std::int32_t start = in->passPosition > 0 ? in->passPosition : 0;
  const std::int32_t count = in->rastersStored - start;
  if (count < 1) return;
  const std::int32_t found = sw->state == 1 ? RBM_SearchNextMonoRaster(in->ring, start, count)
                                            : RBM_SearchNextColorRaster(in->ring, start, count);
  if (found >= 0) ICM_RecordColorMonoSwitch(in, found);
}

// After a pass: count it and, at a multiple of the period, switch once the
// passes have reached a recorded position, i.e. the next pass of the current
// plan could print no raster above it any more (its lowest line, the mono
// offset below the upper line while printing colour, lies at or past it):
// plan the page again from there with the other unit (which then prints
// nothing above it), announce the new ink set and move the writer's head
// position by the mono offset (back into mono, forward out of it).
int SwitchAfterPass(ICM_INSTANCE* in) {
  ICM_Switching* sw = in->switchBlock;
  if (!in->flags.colorMono || sw == nullptr) return 0;
  sw->passCount += 1;
  if (!AtPeriod(in) || (sw->state != 2 && sw->state != 4)) return 0;
  const bool toMono = sw->state == 2;
  const std::int32_t offset = in->icm->switching->monoOffset;
  const std::int64_t lowest = static_cast<std::int64_t>(in->passPosition) - (toMono ? offset : 0);
  for (std::int32_t& position : sw->position) {
    if (position == INT_MAX || lowest < position) continue;
    std::int32_t pos = 0;
    int rc = MLE_ChangeMicroWeaveLogic(in->mle, toMono ? kMonoType : kColourType, position, &pos);
    if (rc == 0) rc = MLE_SetNotPrintRaster(in->mle, position, -1);
    if (rc == 0) rc = PMM_ReAlloc_POLMaskPattern(&in->maskJob, &in->schedule, &in->callbacks);
    if (rc == 0) rc = QRC_SendColorMonoSelection(in->writer, toMono ? 1 : 2);
    if (rc != 0) return rc;
    QRC_ChangeCurrentHeadPos(in->writer, toMono ? -offset : offset);
    in->passPosition = pos;
    in->lastPass = 0;
    position = INT_MAX;
    sw->state = toMono ? 3 : 1;
    break;
  }
  return 0;
}

}  // namespace

void ICM_RecordColorMonoSwitch(ICM_INSTANCE* in, std::int32_t raster) {
  ICM_Switching* sw = in->switchBlock;
  if (sw == nullptr || raster < 0 || (sw->state != 1 && sw->state != 3)) return;
  sw->position[sw->nextSlot] = raster;
  sw->nextSlot = static_cast<std::int16_t>(sw->nextSlot ^ 1);
  MLE_SetNotPrintRaster(in->mle, -1, raster);
  sw->state += 1;
}

void ICM_Updata_Bufferingarea(ICM_INSTANCE* in) {
  std::int64_t end = 0;
  const ICM_Switching* sw = in->flags.colorMono ? in->switchBlock : nullptr;
  if (sw == nullptr) {
    end = static_cast<std::int64_t>(in->passPosition) +
          static_cast<std::int16_t>(MLE_GetOffsetNozzleMax(in->mle)) + in->icm->ringRasters;
  } else if (AtPeriod(in)) {
    // Colour printing reaches the mono offset above the upper line.
    end = static_cast<std::int64_t>(in->passPosition) + in->icm->ringRasters -
          ((sw->state == 1 || sw->state == 2) ? in->icm->switching->monoOffset : 0);
  } else {
    // Kept within a period; still capped below so that the page end
    // completes every pass.
    end = in->bufferingEnd;
  }
  if (end > in->workingLength && (in->identifier.paperSource != 3 || in->state == 1)) {
    end = in->workingLength;
  }
  if (end > INT_MAX) end = INT_MAX;
  in->bufferingEnd = static_cast<std::int32_t>(end);
}

void ICM_Calc_ARC_vpos(ICM_INSTANCE* in, std::int32_t v) {
  const RSC_ARCTable* arc = in->icm->arc;
  ICM_Arc* b = in->arcBlock;
  const std::int64_t denominator = in->icm->verticalResolution;
  if (arc == nullptr || b == nullptr || denominator < 1) return;
  const std::int64_t distance = static_cast<std::int64_t>(v) - b->last;
  const std::int64_t f = arc->numerator;
  const std::int64_t feed =
      b->count == 0 ? (denominator + distance * f - 1) / denominator : distance * f / denominator;
  const std::int64_t correction = arc->count > 0 ? arc->corrections[b->count % arc->count] : 0;
  b->last = v;
  b->count += 1;
  QRC_Set_arc_vpos(in->writer, static_cast<std::int32_t>(feed + correction));
}

std::int32_t ICM_Calc_hpos(const ICM_INSTANCE* in, int copy, std::int32_t top) {
  const RSC_ICMData* icm = in->icm;
  std::int64_t x = RBM_GetLeftOffset(in->ring);
  if (top > 0 && icm->bitsPerPixel > 0) x += static_cast<std::int64_t>(top) * 8 / icm->bitsPerPixel;
  const RSC_HorizontalPositions* hp = icm->horizontalPositions;
  if (!in->flags.hposTable || hp == nullptr || in->hposBlock == nullptr || icm->dotCount == 0) {
    return static_cast<std::int32_t>(x + copy);
  }
  x = x * hp->dotCount / icm->dotCount;
  const std::int64_t index = copy + static_cast<std::int64_t>(in->hposBlock->stepIndex) * icm->overlapCount;
  const std::int64_t count = static_cast<std::int64_t>(hp->count) * icm->overlapCount;
  if (index >= 0 && index < count && hp->offsets != nullptr) x += hp->offsets[index];
  return static_cast<std::int32_t>(x);
}

int ICM_Draw_Rasterdata(ICM_INSTANCE* in) {
  int rc = 0;
  while (in->rastersStored >= in->bufferingEnd) {
    if (in->lastPass) return 0;
    // Automatic bottom range: re-planned only when the ring finds data there.
    if (in->bottomBlock != nullptr && in->bottomBlock->armed && in->rastersStored >= in->workingLength) {
      in->bottomBlock->armed = 0;
      const ICM_AutoBottom& b = *in->bottomBlock;
      const std::int32_t after = RBM_SearchNextRaster(in->ring, b.start + b.length, in->rastersStored);
      if (after < 0) {
        const std::int32_t inside = RBM_SearchNextRaster(in->ring, b.start, b.length);
        if (inside >= 0) {
          if (in->bandBlock != nullptr) in->bandBlock->armed = 0;
          std::int32_t pos = 0;
          rc = MLE_ChangeMicroWeaveLogic(in->mle, 3, inside, &pos);
          if (rc != 0) return rc;
        }
      }
    }
    SearchSwitch(in);
    // A page grown on roll paper is re-planned before its next pass.
    if (in->pageExtended) {
      in->pageExtended = 0;
      std::int32_t pos = 0;
      rc = MLE_ChangeMicroWeaveLogic(in->mle, -1, in->workingLength, &pos);
      if (rc == 0) rc = PMM_ReAlloc_POLMaskPattern(&in->maskJob, &in->schedule, &in->callbacks);
      if (rc != 0) return rc;
      if (pos > in->passPosition) {
        in->passPosition = pos;
        ICM_Updata_Bufferingarea(in);
        return 0;
      }
      if (pos < in->passPosition) return ICM_ERR_PASS_LOOP;
    }
    in->noDataSent = 1;
    if (MLE_IsInsertNullPass(in->mle, in->passesEmitted)) {
      rc = QRC_SendVPosZero(in->writer);
      if (rc != 0) return rc;
      in->passesEmitted += 1;
      continue;
    }
    rc = PrintPass(in);
    if (rc != 0) return rc;
    // End of the pass: step the schedule.
    rc = MLE_Next(in->mle, &in->passPosition, &in->lastPass);
    if (rc != 0) return rc;
    in->passesEmitted += 1;
    rc = SwitchAfterPass(in);
    if (rc != 0) return rc;
    ICM_Updata_Bufferingarea(in);
    if (in->flags.arc) ICM_Calc_ARC_vpos(in, MLE_GetVPos(in->mle));
    if (in->flags.hposTable) AdvanceHpos(in);
  }
  return 0;
}
