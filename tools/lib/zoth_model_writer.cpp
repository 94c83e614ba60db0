// Writer of the microweave engine's model resource (see zoth_model_writer.h).
#include "tools/lib/zoth_model_writer.h"

#include <algorithm>
#include <bit>
#include <set>
#include <stdexcept>

#include "tools/lib/resource_compressor.h"

namespace qrtools {

namespace {

// Which parts of the layout a version has: wide ids (32-bit mode and print-method fields, a second
// unit id per slot and unit), the 1.3 blocks, and the 1.4 fields.
struct Form {
  bool wide = false;
  bool form13 = false;
  bool form14 = false;
};

// The thresholds nest, so form14 implies form13 and form13 implies wide. For example, 1.2 gives
// wide only, 1.3 wide and form13, 1.4 or any major above 1 all three, and 1.0 or 1.1 none.
Form FormOf(int major, int minor) {
  Form f;
  f.wide = (major == 1 && minor > 1) || major > 1;
  f.form13 = (major == 1 && minor > 2) || major > 1;
  f.form14 = (major == 1 && minor > 3) || major > 1;
  return f;
}

// An append-only little-endian byte buffer. Each writer keeps only the low bits that fit, so
// Le16(-1) writes FF FF, and a narrow Id of 300 would write one byte 0x2C; ZothModelFitsVersion
// keeps narrow mode ids at 255 or below.
class Out {
 public:
  void U8(unsigned v) { b_.push_back(static_cast<std::uint8_t>(v)); }
  void Le16(int v) {
    U8(static_cast<unsigned>(v) & 0xFF);
    U8((static_cast<unsigned>(v) >> 8) & 0xFF);
  }
  void Le32(std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8((u >> (8 * i)) & 0xFF);
  }
  void Bytes(const std::vector<std::uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  void Words(const std::vector<std::int16_t>& v) {
    for (std::int16_t x : v) Le16(x);
  }
  void Id(std::uint32_t id, bool wide) {
    if (wide) {
      Le32(id);
    } else {
      U8(id);
    }
  }
  void Put32At(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::size_t size() const { return b_.size(); }
  ZothBytes& bytes() { return b_; }

 private:
  ZothBytes b_;
};

// Function flags the mode's blocks announce.
std::uint32_t FunctionFlags(const ZothModeDesc& m) {
  // Starts from the mode's extra flags and adds one bit per optional block that is present.
  // WriteMode writes each of these blocks under the same presence test, so the flags and the
  // blocks agree.
  std::uint32_t f = m.extraFlags;
  if (m.lowerEnd) f |= 0x20;
  if (m.und) f |= 0x40;
  if (m.maskPerColor) f |= 0x80;
  if (m.arc) f |= 0x100;
  if (m.split) f |= 0x200;
  if (m.switching) f |= 0x400;
  if (m.flag800) f |= 0x800;
  if (m.hpos) f |= 0x2000;
  if (m.layered) f |= 0x10000;
  if (m.shifts) f |= 0x20000;
  if (m.dischargeAreas) f |= 0x40000;
  if (m.complementPmc) f |= 0x80000;
  if (m.complementCms) f |= 0x200000;
  return f;
}

// Only bits 0..4 count as paper sources; for example, mask 0xA gives 2 sources (1 and 3), which
// must match the number of source records.
int SourceCount(const ZothModeDesc& m) { return std::popcount(m.sourceMask & 0x1Fu); }

int SplitFactor(const ZothModeDesc& m) { return m.split ? m.split->factor : 1; }

// The heads laid end to end, less each consecutive pair's overlap, all scaled by the split factor.
// For example, {32, 32} with overlap {4} gives 60; {16, 16} with overlap {2} at factor 2 gives 32
// + 32 - 4 = 60. Overlap entries beyond the head pairs are ignored.
long long VirtualNozzles(const ZothModelDesc& model, int factor) {
  long long v = 0;
  for (std::size_t h = 0; h < model.headNozzles.size(); ++h) {
    v += static_cast<long long>(model.headNozzles[h]) * factor;
    if (h > 0 && h - 1 < model.headOverlap.size()) {
      v -= static_cast<long long>(model.headOverlap[h - 1]) * factor;
    }
  }
  return v;
}

// Without per-colour masks there is one assignment per POL kind. With them it is polSets times the
// UND head-code count, or the colour count when there is no UND; for example, 1 set x 2 head codes
// = 2.
std::size_t MaskAssignmentCount(const ZothModeDesc& m) {
  if (!m.maskPerColor) return m.polKinds.size();
  const std::size_t width =
      m.und ? m.und->headCodes.size() : static_cast<std::size_t>(m.colorCount);
  return static_cast<std::size_t>(m.polSets) * width;
}

// The whole list is scanned, so of duplicate ids the last one wins; returns null when no unit
// matches.
const ZothUnitDesc* FindUnit(const ZothModelDesc& model, std::int32_t a, std::int32_t b) {
  const ZothUnitDesc* found = nullptr;
  for (const ZothUnitDesc& u : model.units) {
    if (u.idA == a && u.idB == b) found = &u;  // the last listing is the one read
  }
  return found;
}

// Answers "" for a usable unit, otherwise the first rule it breaks. The nozzle ranges must stay
// within 0..nozzles, and together they must end exactly at the last nozzle. A layer whose code is
// 10 mod 20 requires some layer whose code is 2 mod 20.
std::string CheckUnit(const ZothUnitDesc& u, long long nozzles, int overlap, int polSets) {
  if (u.pitch < 1) return "unit pitch below 1";
  if (u.layers.empty() || nozzles < 1) return "unit without layers or nozzles";
  long long largest = 0;
  bool transition = false;
  bool footer = false;
  for (const ZothLayerDesc& l : u.layers) {
    if (l.feeds.empty() || l.groups.empty() || l.sides.empty()) return "layer without passes";
    if (l.ranges.size() != l.feeds.size()) return "layer ranges differ from its feeds";
    // Mask ids are either absent or one per pass, because WriteLayer writes only a 0/1 presence
    // word for them, not a count.
    if (!l.maskIds.empty() && l.maskIds.size() != l.feeds.size()) return "mask ids per pass";
    long long cycle = 0;
    for (std::int16_t f : l.feeds) cycle += f;
    if (cycle < 1) return "layer cycle below 1";
    for (const auto& r : l.ranges) {
      if (r[0] < 0 || r[0] > r[1] || r[1] > nozzles) return "nozzle range outside the heads";
      largest = std::max<long long>(largest, r[1]);
    }
    for (std::int16_t g : l.groups) {
      if (g < 1 || g > overlap) return "group code outside 1..overlap";
    }
    for (std::int16_t id : l.maskIds) {
      // Mask ids are bounded only when there are mask sets; -1 is accepted alongside 0..polSets-1.
      if (polSets > 0 && (id < -1 || id >= polSets)) return "mask id beyond the mask sets";
    }
    if (l.code % 20 == 10) transition = true;
    if (l.code % 20 == 2) footer = true;
  }
  // Only the largest range end is compared: with 4 nozzles, ranges {0,1} and {0,4} pass because 4
  // reaches the last nozzle.
  if (largest != nozzles) return "no range reaches the last nozzle";
  if (transition && !footer) return "transition without footer";
  return {};
}

// Checks the mode's list lengths against its heads, colours and sources, then each POL kind's
// indexes into the model tables, then, for every used slot of every source, the unit it names and
// the ring length that unit needs.
std::string CheckMode(const ZothModelDesc& model, const ZothModeDesc& m) {
  const int heads = static_cast<int>(model.headNozzles.size());
  const int C = m.colorCount;
  const int S = SourceCount(m);
  if (static_cast<int>(m.sources.size()) != S) return "one source record per paper source";
  // With split lines the colour codes are one per colour; the split block then carries heads x
  // colours x factor codes.
  const std::size_t codes = m.split ? C : static_cast<std::size_t>(heads) * C;
  if (m.colorCodes.size() != codes) return "colour codes: heads x colours";
  if (m.colorOffsets.size() != static_cast<std::size_t>(C)) return "one offset per colour";
  if (m.useHeads.size() != static_cast<std::size_t>(heads)) return "one use flag per head";
  if (m.maskAssignment.size() != MaskAssignmentCount(m)) return "mask assignment count";
  if (m.hpos && m.hpos->offsets.size() != m.hpos->positions.size() * m.overlap) {
    return "horizontal offsets: positions x overlap";
  }
  if (m.split && (m.split->factor < 1 ||
                  m.split->codes.size() != static_cast<std::size_t>(heads) * C * m.split->factor)) {
    return "split codes: heads x colours x factor";
  }
  if (m.und && (m.und->pageCodes.size() != m.und->headCodes.size() ||
                m.und->firstRows.size() != m.und->headCodes.size())) {
    return "UND lists of one length";
  }
  if (m.layered) {
    const auto& lt = *m.layered;
    if (lt.layers > 0 && C > 0 &&
        (lt.thresholds.size() != static_cast<std::size_t>(C) ||
         lt.indexes.size() != static_cast<std::size_t>(C))) {
      return "layered halftone: one list per colour";
    }
    // Even when the per-colour count test above is skipped (zero layers or zero colours), every
    // list present must still hold exactly `layers` values.
    for (std::size_t a = 0; a < lt.thresholds.size(); ++a) {
      if (lt.thresholds[a].size() != static_cast<std::size_t>(lt.layers) ||
          lt.indexes[a].size() != static_cast<std::size_t>(lt.layers)) {
        return "layered halftone: L values per list";
      }
    }
  }
  if (m.payload.size() > 256) return "payload above 256 bytes";
  const int R = static_cast<int>(m.polKinds.size());
  // Mask words are counted in pairs: 4 words give indexes 0 and 1 for kinds with flag bits 0x3.
  const std::size_t words = model.maskWords.size() / 2;
  for (const ZothPolKindDesc& k : m.polKinds) {
    if ((k.flags & 0x40) != 0 && static_cast<std::size_t>(k.matrix[1]) >= model.matrices.size()) {
      return "matrix index outside the matrices";
    }
    if ((k.flags & 0x200) != 0 &&
        static_cast<std::size_t>(k.table[1]) >= model.bitFlagTables.size()) {
      return "table index outside the bit-flag tables";
    }
    if ((k.flags & 0x3) != 0) {
      for (std::int16_t v : k.values) {
        if (v < 0 || static_cast<std::size_t>(v) >= words) return "word index outside the words";
      }
    }
    // Flag 0x4 needs start words A; flag 0x8 needs start words B only when 0x4 is not also set.
    if ((k.flags & 0x4) != 0 && model.startWordA.size() < 2) return "no start word A";
    if ((k.flags & 0x8) != 0 && (k.flags & 0x4) == 0 && model.startWordB.size() < 2) {
      return "no start word B";
    }
  }
  for (std::int16_t k : m.maskAssignment) {
    if (k < -1 || k >= R) return "mask assignment outside the kinds";
  }
  // Mask ids are bounded by the mode's polSets when masks are per colour, otherwise by the number
  // of POL kinds.
  const int polSets = m.maskPerColor ? m.polSets : R;
  const long long nozzles = VirtualNozzles(model, SplitFactor(m));
  const Form form = FormOf(model.major, model.minor);
  // The ring holds the head height: the spread of the negated colour
  // offsets (0 included) plus the nozzle span of a pass.
  long long high = 0;
  // high and low start at 0, so the spread always includes offset 0. For example, offsets {0, 1,
  // 0, 1} give high 0 and low -1, a spread of 1.
  long long low = 0;
  for (std::int16_t r : m.colorOffsets) {
    high = std::max<long long>(high, -r);
    low = std::min<long long>(low, -r);
  }
  for (const ZothSourceDesc& s : m.sources) {
    for (int slot = 0; slot < 4; ++slot) {
      if ((m.slotMask & (1u << slot)) == 0) continue;
      const auto& id = s.slots[slot];
      // In the wide form a slot id of (-1, -1) marks an empty slot. In the narrow form the second
      // id is not written, so the lookup uses 0.
      if (form.wide && id[0] == -1 && id[1] == -1) continue;
      const ZothUnitDesc* u = FindUnit(model, id[0], form.wide ? id[1] : 0);
      if (u == nullptr) return "slot names no unit";
      if (std::string e = CheckUnit(*u, nozzles, m.overlap, polSets); !e.empty()) return e;
      // The ring needed is the spread plus the span of one pass at this unit's pitch. For example,
      // spread 1, 32 nozzles and pitch 2 need 1 + 31 x 2 + 1 = 64, while a pitch-1 unit of 32
      // needs 33. Each source's ring is tested against every used slot's unit.
      if (nozzles > 0 &&
          s.ringRasters < static_cast<std::uint64_t>(high - low + (nozzles - 1) * u->pitch + 1)) {
        return "ring shorter than the head height";
      }
    }
  }
  return {};
}

// Counts come first, then the arrays in the same order. Each range is written as its start and end
// words.
void WriteLayer(Out& o, const ZothLayerDesc& l) {
  o.Le16(l.code);
  o.Le32(l.start);
  o.Le32(l.end);
  o.Le16(static_cast<int>(l.feeds.size()));
  o.Le16(static_cast<int>(l.groups.size()));
  o.Le16(static_cast<int>(l.sides.size()));
  o.Le16(l.maskIds.empty() ? 0 : 1);
  o.Words(l.feeds);
  for (const auto& r : l.ranges) {
    o.Le16(r[0]);
    o.Le16(r[1]);
  }
  o.Words(l.groups);
  o.Words(l.sides);
  o.Words(l.maskIds);
}

// A fixed header of counts, then the layers, then the optional feed bias (flag 0x40) and
// transition span (0x40 together with both 0x20 and 0x01), then the colour shifts and the tables.
// Null passes are written as all their first words, then all their 32-bit second values.
ZothBytes WriteUnit(const ZothUnitDesc& u) {
  Out o;
  o.Le16(u.pitch);
  o.Le16(u.rangeBase);
  o.Le32(static_cast<std::int64_t>(u.layers.size()));
  o.Le16(static_cast<int>(u.colorShifts.size()));
  o.Le16(u.flags);
  o.Le16(u.brsFlags);
  o.Le32(static_cast<std::int64_t>(u.nullPasses.size()));
  for (const auto& np : u.nullPasses) o.Le16(np.first);
  for (const auto& np : u.nullPasses) o.Le32(np.second);
  o.Le16(static_cast<int>(u.tableA.size()));
  o.Le16(static_cast<int>(u.tableB.size()));
  o.Le16(static_cast<int>(u.tableC.size()));
  for (const ZothLayerDesc& l : u.layers) WriteLayer(o, l);
  if ((u.flags & 0x40) != 0) {
    o.Le16(u.feedBias);
    if ((u.flags & 0x21) == 0x21) o.Le16(u.transitionSpan);
  }
  o.Words(u.colorShifts);
  // Tables A and B are written column by column: with rows r0 and r1, the order is r0[0], r1[0],
  // r0[1], r1[1], and so on for 4 columns; table C has 3 columns.
  for (const auto* table : {&u.tableA, &u.tableB}) {
    for (int col = 0; col < 4; ++col) {
      for (const auto& row : *table) o.Le16(row[col]);
    }
  }
  for (int col = 0; col < 3; ++col) {
    for (const auto& row : u.tableC) o.Le16(row[col]);
  }
  return std::move(o.bytes());
}

// The seven per-source values of step 5 of the mode block: seven runs of one
// item per paper source.
void WriteSourceRuns(Out& o, const ZothModeDesc& m, std::uint32_t flags) {
  // Each run lists one item per source record, in the order of `sources`, so two sources give two
  // head-top bases before the two head-top modes.
  for (const auto& s : m.sources) o.Le32(s.headTopBase);
  for (const auto& s : m.sources) o.U8(static_cast<std::uint8_t>(s.headTopMode));
  for (const auto& s : m.sources) o.Le32(s.ignoreTop);
  for (const auto& s : m.sources) o.Le32(s.ignoreBottom);
  for (const auto& s : m.sources) o.Le32(s.minLength);
  for (const auto& s : m.sources) o.Le32(s.preBuffer);
  // The mode's function flags are repeated once per source.
  for (std::size_t i = 0; i < m.sources.size(); ++i) o.Le32(flags);
}

// Lays out the mode block: the fixed header, the POL kinds, slot extras, per-source runs, colour
// codes and offsets, then the optional blocks in this fixed order, then the mask assignment, more
// per-source runs, the head use flags and the slot unit ids.
ZothBytes WriteMode(const ZothModelDesc& model, const ZothModeDesc& m, const Form& form) {
  Out o;
  const std::uint32_t F = FunctionFlags(m);
  o.Le16(m.dotCount);
  o.Le16(m.resolution);
  o.Le16(m.bitsPerPixel);
  o.Le16(m.cyclePasses);
  o.Le16(m.overlap);
  o.Le32(m.modeFlags);
  o.Le16(static_cast<int>(m.polKinds.size()));
  o.Le16(static_cast<int>(m.modeTable.size()));
  o.Le16(m.colorCount);
  o.Le16(m.sourceMask);
  o.Le16(m.slotMask);
  o.Le16(m.polSets);
  for (const ZothPolKindDesc& k : m.polKinds) {
    o.Le16(k.flags);
    o.Le16(k.count);
    // Values are written only when there are some and none of the bits 0x4, 0x8, 0x200 or 0x4000
    // is set. Flags 0x1 write their values, while 0x4040 writes the matrix and spread instead.
    if (k.count > 0 && (k.flags & 0x420C) == 0) o.Words(k.values);
    if ((k.flags & 0x40) != 0) {
      o.Le16(k.matrix[0]);
      o.U8(static_cast<std::uint8_t>(k.matrix[1]));
      o.U8(static_cast<std::uint8_t>(k.matrix[2]));
    }
    if ((k.flags & 0x4000) != 0) {
      for (std::int16_t v : k.spread) o.Le16(v);
    }
    if ((k.flags & 0x200) != 0) {
      o.Le16(k.table[0]);
      o.U8(static_cast<std::uint8_t>(k.table[1]));
    }
  }
  o.Bytes(m.modeTable);
  // The fixed bottom value is written only when slot 3 is used (mask 0x9 writes it); the two slot
  // extras only when slot 1 or 2 is used (mask 0x3 writes them).
  if ((m.slotMask & 0x8) != 0) o.Le32(m.bottomFixed);
  if ((m.slotMask & 0x6) != 0) {
    o.Le32(m.slotExtra[0]);
    o.Le32(m.slotExtra[1]);
  }
  WriteSourceRuns(o, m, F);
  o.Bytes(m.colorCodes);
  o.Words(m.colorOffsets);
  if (m.flag800) o.Bytes(std::vector<std::uint8_t>(m.flag800->begin(), m.flag800->end()));
  if (m.hpos) {
    o.Le16(m.hpos->dotCount);
    o.Le16(static_cast<int>(m.hpos->positions.size()));
    o.Words(m.hpos->positions);
    o.Words(m.hpos->offsets);
  }
  if (m.switching) {
    for (std::int32_t f : m.switching->figures) o.Le32(f);
    o.Le16(m.switching->value);
    o.Le16(static_cast<int>(m.switching->bytes.size()));
    o.Bytes(m.switching->bytes);
  }
  if (m.split) {
    o.U8(m.split->flag);
    o.Le16(m.split->factor);
    o.Bytes(m.split->codes);
  }
  if (m.arc) {
    o.Le16(m.arc->numerator);
    o.Le16(static_cast<int>(m.arc->corrections.size()));
    o.Words(m.arc->corrections);
  }
  if (m.und) {
    o.Le16(m.und->rowsPerInk);
    o.Le16(static_cast<int>(m.und->headCodes.size()));
    o.Bytes(m.und->headCodes);
    o.Bytes(m.und->pageCodes);
    o.Words(m.und->firstRows);
  }
  if (m.layered) {
    o.Le16(m.layered->layers);
    for (const auto& list : m.layered->thresholds) o.Words(list);
    for (const auto& list : m.layered->indexes) o.Words(list);
    // The stacked byte exists only from 1.3 on; ZothModelFitsVersion refuses a nonzero stacked
    // value before that.
    if (form.form13) o.U8(m.layered->stacked);
  }
  if (m.shifts) {
    o.Le16(m.shifts->resolution);
    o.Le16(m.shifts->count);
    o.Words(m.shifts->shifts);
  }
  if (m.dischargeAreas) {
    o.Le16(static_cast<int>(m.dischargeAreas->size()));
    for (const auto& area : *m.dischargeAreas) {
      o.Le16(static_cast<int>(area.size()));
      o.Words(area);
    }
  }
  if (m.complementPmc) o.Bytes(*m.complementPmc);
  if (m.complementCms) o.Bytes(*m.complementCms);
  if (m.lowerEnd) o.U8(*m.lowerEnd);
  o.Words(m.maskAssignment);
  for (const auto& s : m.sources) o.Le32(s.htMaskSwitch);
  for (const auto& s : m.sources) o.Le32(s.brsMethod);
  for (const auto& s : m.sources) o.Le32(s.htMaskSwitchOffset);
  o.Bytes(m.useHeads);
  // For each source, one id per used slot, plus the second id in the wide form. Two sources with
  // slots 0 and 3 give 4 entries.
  for (const auto& s : m.sources) {
    for (int slot = 0; slot < 4; ++slot) {
      if ((m.slotMask & (1u << slot)) == 0) continue;
      o.Le32(s.slots[slot][0]);
      if (form.wide) o.Le32(s.slots[slot][1]);
    }
  }
  (void)model;
  return std::move(o.bytes());
}

// Lays out the ESC block. The print method takes 4 bytes in the wide form and 1 byte otherwise;
// ZothModelFitsVersion keeps the narrow value within 0..255.
ZothBytes WriteEsc(const ZothModeDesc& m, const Form& form) {
  Out o;
  for (const auto& s : m.sources) o.Le32(s.ringRasters);
  o.U8(m.dotSize);
  if (form.wide) {
    o.Le32(m.printMethod);
  } else {
    o.U8(static_cast<std::uint32_t>(m.printMethod));
  }
  o.U8(static_cast<std::uint8_t>(m.runLength));
  // An override of 0 or more replaces only the length field; the payload bytes are still written
  // in full.
  o.Le16(m.payloadLengthOverride >= 0 ? m.payloadLengthOverride
                                      : static_cast<int>(m.payload.size()));
  o.Le16(m.baseResolution);
  o.Le16(m.horizontalDivisor);
  o.Le16(m.verticalDivisor);
  o.Le16(m.repeatDivisor);
  // Bit 0 is set from whether a remap block follows, whatever escFlags holds there: 0x4 with a
  // remap is written as 0x5.
  o.Le16((m.escFlags & ~1u) | (m.remap ? 1u : 0u));
  o.Bytes(m.payload);
  if (m.remap) {
    o.Le16(static_cast<int>(m.remap->codes.size()));
    o.Bytes(m.remap->codes);
    o.Bytes(m.remap->replacements);
  }
  return std::move(o.bytes());
}

// A directory: count, ids, sizes, blocks back to back.
template <class IdWriter>
void WriteDirectory(Out& o, const std::vector<ZothBytes>& blocks, IdWriter writeIds,
                    std::vector<std::size_t>* sizeFields, std::vector<std::size_t>* starts) {
  // Writes the count word, then the ids through the callback. It records each size field's offset
  // and each block's start in the layout vectors, which are appended to, not cleared, and must not
  // be null.
  o.Le16(static_cast<int>(blocks.size()));
  writeIds(o);
  for (const ZothBytes& b : blocks) {
    sizeFields->push_back(o.size());
    o.Le32(static_cast<std::int64_t>(b.size()));
  }
  for (const ZothBytes& b : blocks) {
    starts->push_back(o.size());
    o.Bytes(b);
  }
}

}  // namespace

// The form-dependent refusals: the 1.3 model fields, 1.4 bit-flag extras, and, in the narrow form,
// second unit ids, negative unit ids, mode ids above 255, print methods outside 0..255 and nonzero
// second slot ids.
bool ZothModelFitsVersion(const ZothModelDesc& model, int major, int minor) {
  const Form f = FormOf(major, minor);
  if (!f.form13 && (model.ydsResolution || model.headColumns || model.headKinds)) return false;
  if (!f.form14) {
    for (const auto& t : model.bitFlagTables) {
      if (!t.extra.empty()) return false;
    }
  }
  if (!f.wide) {
    for (const auto& u : model.units) {
      if (u.idB != 0 || u.idA < 0) return false;
    }
    for (const auto& m : model.modes) {
      if (m.id > 255 || m.printMethod < 0 || m.printMethod > 255) return false;
      for (const auto& s : m.sources) {
        for (const auto& id : s.slots) {
          if (id[1] != 0) return false;
        }
      }
    }
  }
  for (const auto& m : model.modes) {
    if (!f.form13 && m.layered && m.layered->stacked != 0) return false;
  }
  return true;
}

// Answers "" for a usable model, else the first problem. For example, heads {32, 32} need exactly
// one overlap entry. Head columns and kinds go one per line weight, and a bit-flag table with row
// length 0 must have no rows.
std::string CheckZothModel(const ZothModelDesc& model) {
  const std::size_t heads = model.headNozzles.size();
  if (heads < 1) return "no head";
  if (model.headOverlap.size() != heads - 1) return "one overlap per head pair";
  const std::size_t lines = model.lineWeights.size();
  if (model.headColumns && model.headColumns->size() != lines) return "head columns per line";
  if (model.headKinds && model.headKinds->size() != lines) return "head kinds per line";
  for (const auto& t : model.bitFlagTables) {
    if (t.rowBytes == 0 ? !t.rows.empty() : t.rows.size() % t.rowBytes != 0) {
      return "bit-flag rows of whole rows";
    }
  }
  for (const ZothModeDesc& m : model.modes) {
    if (std::string e = CheckMode(model, m); !e.empty()) return e;
  }
  return {};
}

// Throws invalid_argument when the model does not fit its version. The full check runs only when
// model.check is set, so an unchecked model can be written with inconsistent counts.
ZothBytes WriteZothModel(const ZothModelDesc& model, ZothLayout* layout) {
  if (!ZothModelFitsVersion(model, model.major, model.minor)) {
    throw std::invalid_argument("model features do not fit its version");
  }
  if (model.check) {
    if (std::string e = CheckZothModel(model); !e.empty()) throw std::invalid_argument(e);
  }
  const Form form = FormOf(model.major, model.minor);
  ZothLayout where;
  Out o;
  // Header: version, compression byte 0, the size after the 9-byte container
  // header (filled in last), the expanded data's signature.
  o.Le16(model.major);
  o.Le16(model.minor);
  // The compression byte at offset 4; bytes 5..8 are the size placeholder, patched at the end.
  o.U8(0);
  o.Le32(0);
  o.U8(0xAB);
  o.U8(0xB0);
  o.U8(0xA0);
  o.Le32(0);

  // Model section.
  std::uint16_t modelFlags = 0;
  if (model.ydsResolution) modelFlags |= 0x8;
  if (model.headColumns) modelFlags |= 0x10;
  if (model.headKinds) modelFlags |= 0x20;
  o.Le16(model.modelResolution);
  o.Le32(model.bottomLength);
  o.Le16(static_cast<int>(model.headNozzles.size()));
  o.Le16(static_cast<int>(model.lineWeights.size()));
  o.Le16(model.value1);
  o.Le16(model.value2);
  if (form.form13) o.Le16(modelFlags);

  const bool bit15 = model.tableBit15;
  struct Table {
    int bit;
    std::size_t count;
    bool skippedBy15;
  };
  const Table tables[9] = {
      {0, model.maskWords.size(), false},     {1, model.startWordA.size(), false},
      {2, model.startWordB.size(), false},    {3, model.offsetA.size(), true},
      {4, model.offsetB.size(), true},        {8, model.matrices.size(), false},
      {9, model.bitFlagTables.size(), false}, {5, model.variantOffsets.size(), false},
      {6, model.offsetC.size(), true}};
  // Bit 15 comes from tableBit15. With it set, tables 3, 4 and 6 are left out even when they hold
  // data; every other non-empty table sets its bit.
  std::uint16_t tableFlags = bit15 ? 0x8000 : 0;
  for (const Table& t : tables) {
    if (t.count > 0 && !(bit15 && t.skippedBy15))
      tableFlags |= static_cast<std::uint16_t>(1u << t.bit);
  }
  if (model.complementModel) tableFlags |= 0x400;
  o.Le16(tableFlags);
  // Every unkept value is written as 32 bits, with no count before it.
  for (std::int32_t v : model.unkept) o.Le32(v);
  o.Words(model.headNozzles);
  o.Words(model.headOverlap);
  o.Words(model.lineWeights);
  if (form.form13) {
    if (model.ydsResolution) o.Le16(*model.ydsResolution);
    if (model.headColumns) o.Words(*model.headColumns);
    if (model.headKinds) o.Words(*model.headKinds);
  }
  // Counts and data both follow the tables array's order (0, 1, 2, 3, 4, 8, 9, 5, 6), not bit
  // order.
  for (const Table& t : tables) {
    if ((tableFlags >> t.bit) & 1u) o.Le16(static_cast<int>(t.count));
  }
  auto present = [&](int bit) { return ((tableFlags >> bit) & 1u) != 0; };
  if (present(0))
    for (std::int32_t v : model.maskWords) o.Le32(v);
  if (present(1))
    for (std::int32_t v : model.startWordA) o.Le32(v);
  if (present(2))
    for (std::int32_t v : model.startWordB) o.Le32(v);
  if (present(3)) o.Bytes(model.offsetA);
  if (present(4)) o.Bytes(model.offsetB);
  if (present(8)) {
    for (const auto& m : model.matrices) {
      o.U8(m.width);
      o.U8(m.height);
      o.Bytes(m.thresholds);
    }
  }
  if (present(9)) {
    for (const auto& t : model.bitFlagTables) {
      // From 1.4 on, a 32-bit flag says whether extra bytes follow. The extra bytes are written in
      // any form, but ZothModelFitsVersion refuses them before 1.4.
      if (form.form14) o.Le32(t.extra.empty() ? 0 : 1);
      o.U8(t.rowBytes);
      // The row count is the rows' byte length divided by the row length; a partial row is refused
      // only by the check.
      o.Le16(t.rowBytes == 0 ? 0 : static_cast<int>(t.rows.size() / t.rowBytes));
      o.Bytes(t.rows);
      o.Bytes(t.extra);
    }
  }
  if (present(5)) o.Bytes(model.variantOffsets);
  if (present(6)) o.Bytes(model.offsetC);
  if (model.complementModel) o.Bytes(*model.complementModel);

  // Plane colour table.
  where.planeColors = o.size();
  // Written as all first bytes, then all second bytes.
  o.Le16(static_cast<int>(model.planeColors.size()));
  for (const auto& p : model.planeColors) o.U8(p[0]);
  for (const auto& p : model.planeColors) o.U8(p[1]);

  // Mode directory.
  where.modeDirectory = o.size();
  o.Le32(0);
  std::vector<ZothBytes> modeBlocks;
  std::vector<ZothBytes> escBlocks;
  // Each mode yields a mode block and an ESC block. Both directories use the same ids in the same
  // order, so the two blocks of a mode share their index.
  for (const ZothModeDesc& m : model.modes) {
    modeBlocks.push_back(WriteMode(model, m, form));
    escBlocks.push_back(WriteEsc(m, form));
  }
  auto modeIds = [&](Out& out) {
    for (const ZothModeDesc& m : model.modes) out.Id(m.id, form.wide);
  };
  WriteDirectory(o, modeBlocks, modeIds, &where.modeSizeFields, &where.modeBlocks);

  // Unit directory.
  where.unitDirectory = o.size();
  std::vector<ZothBytes> unitBlocks;
  for (const ZothUnitDesc& u : model.units) unitBlocks.push_back(WriteUnit(u));
  auto unitIds = [&](Out& out) {
    for (const ZothUnitDesc& u : model.units) {
      out.Le32(u.idA);
      if (form.wide) out.Le32(u.idB);
    }
  };
  WriteDirectory(o, unitBlocks, unitIds, &where.unitSizeFields, &where.unitBlocks);

  // ESC directory.
  where.escDirectory = o.size();
  // The ESC directory reuses the mode ids.
  WriteDirectory(o, escBlocks, modeIds, &where.escSizeFields, &where.escBlocks);
  where.end = o.size();

  // Bytes 5 to 8: bits 16-23, 0-7, 24-31 and 8-15 of the size after byte 9.
  const auto size = static_cast<std::uint32_t>(o.size() - 9);
  ZothBytes& bytes = o.bytes();
  bytes[5] = static_cast<std::uint8_t>(size >> 16);
  bytes[6] = static_cast<std::uint8_t>(size);
  bytes[7] = static_cast<std::uint8_t>(size >> 24);
  bytes[8] = static_cast<std::uint8_t>(size >> 8);
  // The layout is handed back only on success and only when asked for.
  if (layout != nullptr) *layout = where;
  return std::move(bytes);
}

ZothBytes WriteZothModelCompressed(const ZothModelDesc& model) {
  // Builds the plain resource, then passes the data after its 9-byte header and the four version
  // bytes to MakeZothContainer.
  const ZothBytes plain = WriteZothModel(model);
  const ZothBytes expanded(plain.begin() + 9, plain.end());
  return MakeZothContainer(expanded, {plain[0], plain[1], plain[2], plain[3]});
}

}  // namespace qrtools
