/*
 * Parses a LUT resource into a HVNLutResParser whose table pointers point into the resource bytes,
 * so the resource must outlive the parser. The resource begins with "QR", has its version text at
 * bytes 16..19 and the directory count at 20, and holds 8-byte directory entries of tag and offset
 * from byte 24. Parser first locates the chunks. Each Read method then checks its sizes against
 * the bytes left in the resource and throws Fail; HVNCreateLutResParser catches it and records any
 * nonzero code. Fields of absent chunks keep the -1 from MarkAbsent. The getters index the stored
 * arrays with range checks, and Select zeroes the inks a caller deselects.
 */
#include "engine/HVN8LutParse.h"

#include <cstdint>

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Utility.h"

namespace {

// Chunk tags in the order the parser tries them.
enum Chunk { kClut, kMlut, kEgry, kCdbg, kMdbg, kGama, kEncd, kInkd, kMnph, kCtcn, kChunkCount };
// Indexed by Chunk, so this order must follow the enum.
constexpr const char* kTags[kChunkCount] = {"clut", "mlut", "egry", "cdbg", "mdbg",
                                            "gama", "encd", "inkd", "mnph", "ctcn"};

// Code refusing a chunk that does not fit; 0 refuses silently.
constexpr LONG kFitCode[kChunkCount] = {
    HVN_ERR_LUTPARSE_CLUT_DIM,   HVN_ERR_LUTPARSE_MLUT_POS, HVN_ERR_LUTPARSE_EGRY_RANGE,
    HVN_ERR_LUTPARSE_GAMMA,      HVN_ERR_LUTPARSE_GAMMA,    HVN_ERR_LUTPARSE_GAMMA,
    HVN_ERR_LUTPARSE_SIGNATURE,  0,                         0,
    0};

// Maximum value selected by the index of "egry" and "mnph".
constexpr LONG kMaxValues[4] = {0xFF0, 0xFFF, 0xFF, 0xFF00};

// Tone-control slot of each type 1..5 (slots hold types 3, 4, 5, 1, 2), and
// the range that bounds its tone values (range 1: types 1 and 4, range 2:
// types 2 and 5, range 3: type 3).
constexpr int kCtcnSlot[6] = {-1, 3, 4, 0, 1, 2};
// For example, type 3 goes to slot 0 and range 2, and type 4 goes to slot 1 and range 0.
constexpr int kCtcnRange[6] = {-1, 0, 1, 2, 0, 1};

// Located chunk: offset, and whether the directory put it past the end.
struct Located {
  bool present = false;
  // Set when the directory offset leaves no room for the 4-byte tag. The chunk still counts as
  // present, so reading it fails.
  bool outside = false;
  std::uint64_t offset = 0;
};

// Bounds of one chunk: everything from its offset to the end of the resource.
struct ChunkView {
  const BYTE* p;
  // Counts everything to the end of the resource, not to the end of the chunk, so Has only guards
  // against reading past the resource.
  std::uint64_t avail;
  bool Has(std::uint64_t n) const { return n <= avail; }
};

// Failure of the parse: the code to record, or 0 for a silent failure.
struct Fail {
  // 0 means the parse fails without recording an error code.
  LONG code;
};

// A grid-position list is valid when it starts at 0, ends at 255 and never
// decreases; fewer than two entries cannot satisfy that.
bool ValidGridPos(const BYTE* pos, std::uint64_t g) {
  // g is checked before pos[g - 1] is read. For example, {0, 64, 64, 255} passes, while {0, 128,
  // 64, 255} fails.
  if (g < 2 || pos[0] != 0 || pos[g - 1] != 255) return false;
  for (std::uint64_t i = 1; i < g; ++i) {
    if (pos[i] < pos[i - 1]) return false;
  }
  return true;
}

class Parser {
 public:
  Parser(const BYTE* res, std::size_t size, HVNStrncmpFunc strncmpFn, HVNMemcmpFunc memcmpFn)
      : res_(res), size_(size), strncmp_(strncmpFn), memcmp_(memcmpFn) {}

  bool TagIs(const BYTE* at, Chunk c) const {
    // Only the first four bytes are compared, so a tag needs no terminator.
    return strncmp_(reinterpret_cast<const char*>(at), kTags[c], 4) == 0;
  }

  // Walks the directory; false when it does not fit in the resource.
  bool Locate() {
    // 64-bit arithmetic keeps 24 + count x 8 from wrapping for any 32-bit count. The caller has
    // already checked that the first 24 bytes exist.
    const std::uint64_t count = LeToUint32(res_ + 20);
    if (24 + count * 8 > size_) return false;
    for (std::uint64_t e = 0; e < count; ++e) {
      const BYTE* entry = res_ + 24 + e * 8;
      // Each entry holds a 4-byte tag followed by a little-endian 32-bit offset.
      const std::uint64_t off = LeToUint32(entry + 4);
      for (int c = 0; c < kChunkCount; ++c) {
        if (!TagIs(entry, static_cast<Chunk>(c))) continue;
        // For example, with a size of 100 an offset of 97 is marked as lying past the end.
        if (off + 4 > size_) {
          // The directory names the chunk but places it past the end.
          found_[c] = Located{true, true, off};
        } else if (TagIs(res_ + off, static_cast<Chunk>(c))) {
          found_[c] = Located{true, false, off};
        }
        // Each entry names at most one chunk. A later entry with the same tag replaces an earlier
        // one.
        break;
      }
    }
    return true;
  }

  bool Present(Chunk c) const { return found_[c].present; }

  // The bytes of a located chunk; throws the chunk's code when it lies past
  // the end of the resource.
  ChunkView View(Chunk c) const {
    if (found_[c].outside) throw Fail{kFitCode[c]};
    // Locate guarantees offset + 4 <= size, so this subtraction cannot wrap.
    return ChunkView{res_ + found_[c].offset, size_ - found_[c].offset};
  }
  static void Need(const ChunkView& v, std::uint64_t n, Chunk c) {
    if (!v.Has(n)) throw Fail{kFitCode[c]};
  }

  void ReadClut(HVNLutResParser* p) const {
    const ChunkView v = View(kClut);
    // Byte 4 is the dimension, byte 5 the unit size n, byte 6 the output type, and the grid counts
    // of each axis start at byte 7.
    Need(v, 7, kClut);
    const std::uint64_t d = v.p[4];
    if (d != 3 && d != 4) throw Fail{HVN_ERR_LUTPARSE_CLUT_DIM};
    Need(v, 7 + d, kClut);
    const std::uint64_t n = v.p[5];
    const std::uint64_t g = v.p[7];
    for (std::uint64_t a = 1; a < d; ++a) {
      // Every axis must have the same grid count as the first.
      if (v.p[7 + a] != g) throw Fail{HVN_ERR_LUTPARSE_CLUT_GRID};
    }
    // The layout is: header, d grid counts, n ink codes, then d position lists of g bytes each,
    // followed by the cells.
    const std::uint64_t posAt = 7 + d + n;
    Need(v, posAt + d * g, kClut);
    const BYTE* pos = v.p + posAt;
    for (std::uint64_t a = 1; a < d; ++a) {
      // Each axis's position list must equal the first one. For g 0 the comparison is skipped, and
      // ValidGridPos rejects that case anyway.
      if (g > 0 && memcmp_(pos, pos + a * g, g) != 0) throw Fail{HVN_ERR_LUTPARSE_CLUT_POS_DIFF};
    }
    if (!ValidGridPos(pos, g)) throw Fail{HVN_ERR_LUTPARSE_CLUT_POS};
    std::uint64_t cells = 1;
    // cells = g^d. For example, g 17 and d 4 give 83521 cells of n bytes each; even 255^4 x 255
    // fits in 64 bits.
    for (std::uint64_t a = 0; a < d; ++a) cells *= g;
    const std::uint64_t cellAt = posAt + d * g;
    Need(v, cellAt + cells * n, kClut);
    p->colorDim = static_cast<LONG>(d);
    p->colorUnitSize = static_cast<LONG>(n);
    p->colorOutputType = v.p[6];
    p->colorGridNum = static_cast<LONG>(g);
    p->colorInkCodes = v.p + 7 + d;
    p->colorGridPos = pos;
    p->colorCells = v.p + cellAt;
  }

  void ReadMlut(HVNLutResParser* p) const {
    const ChunkView v = View(kMlut);
    // The mono header is 8 bytes, laid out like the colour header but with a single grid count at
    // byte 7. g positions follow, then g rows of n bytes.
    Need(v, 8, kMlut);
    const std::uint64_t n = v.p[5];
    const std::uint64_t g = v.p[7];
    Need(v, 8 + g, kMlut);
    if (!ValidGridPos(v.p + 8, g)) throw Fail{HVN_ERR_LUTPARSE_MLUT_POS};
    Need(v, 8 + g + g * n, kMlut);
    // The dimension byte is stored as read, without any check.
    p->monoDim = v.p[4];
    p->monoUnitSize = static_cast<LONG>(n);
    p->monoOutputType = v.p[6];
    p->monoGridNum = static_cast<LONG>(g);
    p->monoGridPos = v.p + 8;
    p->monoRows = v.p + 8 + g;
  }

  void ReadEgry(HVNLutResParser* p) const {
    const ChunkView v = View(kEgry);
    // The header is 14 bytes: gamma as LE16 at 8 and the max-value index at 11. Then come n ink
    // codes, g positions and g rows of n signed 16-bit values.
    Need(v, 14, kEgry);
    const std::uint64_t n = v.p[5];
    const std::uint64_t g = v.p[7];
    const BYTE maxIndex = v.p[11];
    if (maxIndex > 3) throw Fail{HVN_ERR_LUTPARSE_EGRY_RANGE};
    Need(v, 14 + n + g, kEgry);
    if (!ValidGridPos(v.p + 14 + n, g)) throw Fail{HVN_ERR_LUTPARSE_EGRY_POS};
    Need(v, 14 + n + g + g * n * 2, kEgry);
    p->grayDim = v.p[4];
    p->grayUnitSize = static_cast<LONG>(n);
    p->grayOutputType = v.p[6];
    p->grayGridNum = static_cast<LONG>(g);
    p->grayGamma = LeToInt16(v.p + 8);
    // For example, index 3 gives 0xFF00.
    p->grayMaxValue = kMaxValues[maxIndex];
    p->grayInkCodes = v.p + 14;
    p->grayGridPos = v.p + 14 + n;
    p->grayRows = v.p + 14 + n + g;
  }

  // "cdbg", "mdbg": LE16 at 4 and 6; "gama": LE16 at 4.
  void ReadPair(Chunk c, LONG* at0, LONG* at255) const {
    const ChunkView v = View(c);
    // A truncated "cdbg" or "mdbg" chunk records the gamma code, as kFitCode gives for both.
    Need(v, 8, c);
    *at0 = LeToInt16(v.p + 4);
    *at255 = LeToInt16(v.p + 6);
  }
  void ReadGama(HVNLutResParser* p) const {
    const ChunkView v = View(kGama);
    // Only the gamma at byte 4 is read, so 6 bytes are enough.
    Need(v, 6, kGama);
    p->colorGamma = LeToInt16(v.p + 4);
  }

  void ReadInkd(HVNLutResParser* p) const {
    const ChunkView v = View(kInkd);
    Need(v, 6, kInkd);
    // Byte 5 holds k. It is followed by k code bytes and then k LE16 values at 6 + k, which makes
    // 6 + 3k bytes in all.
    const std::uint64_t k = v.p[5];
    if (k == 0) throw Fail{0};
    Need(v, 6 + 3 * k, kInkd);
    for (std::uint64_t i = 0; i < k; ++i) {
      // The first code equal to 20 selects its value. If no code is 20, the parse fails silently.
      if (v.p[6 + i] == 20) {
        p->mnphTotalInkDuty = LeToInt16(v.p + 6 + k + 2 * i);
        return;
      }
    }
    throw Fail{0};
  }

  void ReadMnph(HVNLutResParser* p) const {
    const ChunkView v = View(kMnph);
    Need(v, 15, kMnph);
    // A dimension byte other than 1 is refused with the "egry" range code.
    if (v.p[4] != 1) throw Fail{HVN_ERR_LUTPARSE_EGRY_RANGE};
    const std::uint64_t n = v.p[5];
    // Unlike the other tables, the grid count here is LE16 at 7, the gamma is at 9, the max-value
    // index is at 12, and the ink codes start at 15.
    const std::uint64_t g = LeToUint16(v.p + 7);
    const LONG gamma = LeToInt16(v.p + 9);
    const BYTE maxIndex = v.p[12];
    // More than 12 inks, a gamma of 0 or below, or an index above 3 fails silently.
    if (n > 12 || gamma <= 0 || maxIndex > 3) throw Fail{0};
    Need(v, 15 + n + g + g * n * 2, kMnph);
    // The dimension is fixed at 1, which HVNGetLutMNPHLut requires.
    p->mnphDim = 1;
    p->mnphUnitSize = static_cast<LONG>(n);
    p->mnphGridNum = static_cast<LONG>(g);
    p->mnphGamma = gamma;
    p->mnphMaxValue = kMaxValues[maxIndex];
    p->mnphInkCodes = v.p + 15;
    p->mnphGridPos = v.p + 15 + n;
    p->mnphRows = v.p + 15 + n + g;
  }

  void ReadCtcn(HVNLutResParser* p) const {
    const ChunkView v = View(kCtcn);
    Need(v, 8, kCtcn);
    // Byte 4 holds m entries and byte 7 the rate mode. After 8 bytes come m type bytes, three
    // 4-byte ranges, m tone blocks of 8 bytes and m rate blocks of 12 bytes, which makes 20 + 21m
    // bytes.
    const std::uint64_t m = v.p[4];
    const LONG perEntry = v.p[6];
    const LONG rateMode = v.p[7];
    if (perEntry != 4) throw Fail{0};
    Need(v, 20 + 21 * m, kCtcn);
    const BYTE* types = v.p + 8;
    const BYTE* ranges = v.p + 8 + m;
    for (int r = 0; r < 3; ++r) {
      const LONG max = LeToInt16(ranges + 4 * r);
      const LONG min = LeToInt16(ranges + 4 * r + 2);
      // Every range must be exactly max 75 and min -75. Each is stored as {min, max}.
      if (max != 75 || min != -75) throw Fail{0};
      p->ctcnRange[r][0] = min;
      p->ctcnRange[r][1] = max;
    }
    const BYTE* tone = v.p + 20 + m;
    const BYTE* rate = v.p + 20 + 9 * m;
    for (std::uint64_t k = 0; k < m; ++k) {
      const int type = types[k];
      const BYTE* t = tone + 8 * k;
      const BYTE* r = rate + 12 * k;
      // In rate modes 1 and 2, the third rate value of every entry must be 0.
      if ((rateMode == 1 || rateMode == 2) && LeToInt16(r + 4) != 0) throw Fail{0};
      // Types 6, 17..19 and anything above 21 are refused. Types 0, 7..16, 20 and 21 are read
      // past, and only types 1..5 are stored.
      if (type == 6 || type == 17 || type == 18 || type == 19 || type > 21) throw Fail{0};
      if (type < 1 || type > 5) continue;  // consumed, not used
      const LONG* range = p->ctcnRange[kCtcnRange[type]];
      const int slot = kCtcnSlot[type];
      for (int i = 0; i < 4; ++i) {
        const LONG value = LeToInt16(t + 2 * i);
        // Every tone value must lie within its type's range, that is, within -75..75.
        if (value < range[0] || value > range[1]) throw Fail{0};
        p->ctcnTone[slot][i] = value;
      }
      for (int i = 0; i < 6; ++i) p->ctcnRate[slot][i] = LeToInt16(r + 2 * i);
    }
    // The mode and the per-entry count are written only after every entry has passed, so
    // HVNGetLutMNPHCtcnNum reflects a complete read.
    p->ctcnRateMode = rateMode;
    p->ctcnValuesPerEntry = perEntry;
  }

 private:
  const BYTE* res_;
  std::uint64_t size_;
  HVNStrncmpFunc strncmp_;
  HVNMemcmpFunc memcmp_;
  Located found_[kChunkCount];
};

void MarkAbsent(HVNLutResParser* p) {
  // -1 is how the getters report an absent table, so every table whose chunk is not read keeps
  // these values.
  p->colorDim = p->colorUnitSize = p->colorOutputType = p->colorGridNum = -1;
  p->monoDim = p->monoUnitSize = p->monoOutputType = p->monoGridNum = -1;
  p->grayDim = p->grayUnitSize = p->grayOutputType = p->grayGridNum = -1;
  p->grayGamma = p->grayMaxValue = -1;
  p->colorDbg0 = p->colorDbg255 = p->monoDbg0 = p->monoDbg255 = -1;
  p->colorGamma = -1;
}

// Codes before the first 255 of a list of unitSize codes; -1 without it.
LONG InkNum(const BYTE* codes, LONG unitSize) {
  // For example, codes {1, 2, 3, 255, ...} with unit size 6 give 3, and a list without 255 gives
  // the full unit size.
  if (codes == nullptr) return -1;
  for (LONG i = 0; i < unitSize; ++i) {
    if (codes[i] == 255) return i;
  }
  return unitSize;
}

LONG InkCode(const BYTE* codes, LONG unitSize, LONG i) {
  if (codes == nullptr || i < 0 || i >= unitSize) return -1;
  return codes[i];
}

LONG GridPos(const BYTE* pos, LONG gridNum, LONG i) {
  if (pos == nullptr || i < 0 || i >= gridNum) return -1;
  return pos[i];
}

// Applies a cell selection to `inks` values read by `get`.
template <class T, class Get>
LONG Select(LONG inks, LONG select, LONG pos, T* out, Get get) {
  if (select < HVN_LUT_SELECT_ALL || select > HVN_LUT_SELECT_ONLY) return -1;
  // The position is only checked when something is deselected. With no inks, any position passes.
  if (select != HVN_LUT_SELECT_ALL && inks > 0 && (pos < 0 || pos >= inks)) return -1;
  for (LONG i = 0; i < inks; ++i) {
    // ALL keeps every ink, ALL_BUT zeroes only `pos`, and any other accepted value keeps only
    // `pos`. For example, 4 inks, pos 1 and ALL_BUT give {v0, 0, v2, v3}.
    const bool keep = select == HVN_LUT_SELECT_ALL || (select == HVN_LUT_SELECT_ALL_BUT) == (i != pos);
    out[i] = keep ? get(i) : T{0};
  }
  return 0;
}

LONG ColorCell(const HVNLutResParser* p, const LONG* idx, LONG dim, LONG select, LONG pos,
               BYTE* out) {
  // The dimension must equal the parsed one, so the 3D getter on a 4D table returns -1.
  if (p == nullptr || out == nullptr || p->colorCells == nullptr || p->colorDim != dim) return -1;
  const LONG g = p->colorGridNum;
  std::uint64_t cell = 0;
  for (LONG a = 0; a < dim; ++a) {
    if (idx[a] < 0 || idx[a] >= g) return -1;
    // Row-major with the last axis fastest. For example, g 17 and indices {1, 2, 3} give cell 1 x
    // 289 + 2 x 17 + 3 = 326, at byte offset 326 x unit size.
    cell = cell * static_cast<std::uint64_t>(g) + static_cast<std::uint64_t>(idx[a]);
  }
  const LONG inks = InkNum(p->colorInkCodes, p->colorUnitSize);
  if (inks > p->colorUnitSize) return -1;
  const BYTE* src = p->colorCells + cell * static_cast<std::uint64_t>(p->colorUnitSize);
  return Select(inks, select, pos, out, [src](LONG i) { return src[i]; });
}

}  // namespace

HVNLutResParser* HVNCreateLutResParser(const BYTE* resource, std::size_t size,
                                       HVNStrncmpFunc strncmpFn, HVNAtoiFunc atoiFn,
                                       HVNMemcmpFunc memcmpFn, HVNMemMgr* mgr) {
  if (resource == nullptr || strncmpFn == nullptr || atoiFn == nullptr || memcmpFn == nullptr) {
    return nullptr;
  }
  // Requiring 24 bytes ensures that the version text and the directory count can be read.
  if (size < 24 || strncmpFn(reinterpret_cast<const char*>(resource), "QR", 2) != 0) {
    HVNSetErrorInfo(HVN_ERR_LUTPARSE_SIGNATURE);
    return nullptr;
  }
  Parser parser(resource, size, strncmpFn, memcmpFn);
  if (!parser.Locate()) {
    HVNSetErrorInfo(HVN_ERR_LUTPARSE_SIGNATURE);
    return nullptr;
  }
  auto* p = static_cast<HVNLutResParser*>(HVNAllocMem(mgr, sizeof(HVNLutResParser)));
  if (p == nullptr) return nullptr;
  // The four version bytes are copied and zero-terminated so that atoi can read them. They must
  // read 5100.
  char version[5] = {static_cast<char>(resource[16]), static_cast<char>(resource[17]),
                     static_cast<char>(resource[18]), static_cast<char>(resource[19]), 0};
  if (atoiFn(version) != 5100) {
    HVNSetErrorInfo(HVN_ERR_LUTPARSE_VERSION);
    return nullptr;
  }
  // Reset before any chunk is read, so that chunks which are absent or never reached keep -1.
  MarkAbsent(p);
  // Chunks are read in a fixed order, and the first failure stops the parse.
  try {
    if (parser.Present(kClut)) parser.ReadClut(p);
    if (parser.Present(kMlut)) parser.ReadMlut(p);
    if (parser.Present(kEgry)) parser.ReadEgry(p);
    if (parser.Present(kCdbg)) parser.ReadPair(kCdbg, &p->colorDbg0, &p->colorDbg255);
    if (parser.Present(kMdbg)) parser.ReadPair(kMdbg, &p->monoDbg0, &p->monoDbg255);
    if (parser.Present(kGama)) parser.ReadGama(p);
    // Nothing is read from "encd". View still fails when the directory placed it past the end.
    if (parser.Present(kEncd)) parser.View(kEncd);  // located only
    if (parser.Present(kMnph)) {
      // The duty reads -1 unless "inkd" supplies it. "inkd" and "ctcn" are only read when "mnph"
      // is present.
      p->mnphTotalInkDuty = -1;
      if (parser.Present(kInkd)) parser.ReadInkd(p);
      parser.ReadMnph(p);
      if (parser.Present(kCtcn)) parser.ReadCtcn(p);
    }
  } catch (const Fail& f) {
    // Silent failures leave the recorded error code untouched.
    if (f.code != 0) HVNSetErrorInfo(f.code);
    return nullptr;
  }
  // When both gammas are present they must agree. For example, 180 and 220 record the gamma code.
  if (p->grayGamma != -1 && p->colorGamma != -1 && p->grayGamma != p->colorGamma) {
    HVNSetErrorInfo(HVN_ERR_LUTPARSE_GAMMA);
    return nullptr;
  }
  return p;
}

LONG HVNDeleteLutResParser(HVNLutResParser* p, HVNMemMgr* mgr) {
  // A null parser returns the delete code without touching the memory manager.
  if (p == nullptr) return HVN_ERR_LUTPARSE_DELETE_NULL;
  return HVNFreeMem(mgr, p);
}

// Each getter returns -1 for a null parser, else the stored field, which is -1 for a table whose
// chunk was absent.
#define HVN_LUT_FIELD_GETTER(NAME, FIELD) \
  LONG NAME(const HVNLutResParser* p) { return p == nullptr ? -1 : p->FIELD; }
HVN_LUT_FIELD_GETTER(HVNGetLutColorDimension, colorDim)
HVN_LUT_FIELD_GETTER(HVNGetLutColorUnitSize, colorUnitSize)
HVN_LUT_FIELD_GETTER(HVNGetLutColorOutputType, colorOutputType)
HVN_LUT_FIELD_GETTER(HVNGetLutColorGridNum, colorGridNum)
HVN_LUT_FIELD_GETTER(HVNGetLutColorDblGamma0, colorDbg0)
HVN_LUT_FIELD_GETTER(HVNGetLutColorDblGamma255, colorDbg255)
HVN_LUT_FIELD_GETTER(HVNGetLutGamma, colorGamma)
HVN_LUT_FIELD_GETTER(HVNGetLutMonoDimension, monoDim)
HVN_LUT_FIELD_GETTER(HVNGetLutMonoUnitSize, monoUnitSize)
HVN_LUT_FIELD_GETTER(HVNGetLutMonoOutputType, monoOutputType)
HVN_LUT_FIELD_GETTER(HVNGetLutMonoGridNum, monoGridNum)
HVN_LUT_FIELD_GETTER(HVNGetLutMonoDblGamma0, monoDbg0)
HVN_LUT_FIELD_GETTER(HVNGetLutMonoDblGamma255, monoDbg255)
HVN_LUT_FIELD_GETTER(HVNGetLut16GrayDimension, grayDim)
HVN_LUT_FIELD_GETTER(HVNGetLut16GrayUnitSize, grayUnitSize)
HVN_LUT_FIELD_GETTER(HVNGetLut16GrayOutputType, grayOutputType)
HVN_LUT_FIELD_GETTER(HVNGetLut16GrayGridNum, grayGridNum)
HVN_LUT_FIELD_GETTER(HVNGetLut16GrayGamma, grayGamma)
HVN_LUT_FIELD_GETTER(HVNGetLut16GrayMaxValue, grayMaxValue)
HVN_LUT_FIELD_GETTER(HVNGetLutMNPHGamma, mnphGamma)
HVN_LUT_FIELD_GETTER(HVNGetLutMNPHDimension, mnphDim)
HVN_LUT_FIELD_GETTER(HVNGetLutMNPHUnitSize, mnphUnitSize)
HVN_LUT_FIELD_GETTER(HVNGetLutMNPHOutputType, mnphOutputType)
HVN_LUT_FIELD_GETTER(HVNGetLutMNPHGridNum, mnphGridNum)
#undef HVN_LUT_FIELD_GETTER

LONG HVNGetLutMNPHTotalInkDuty(const HVNLutResParser* p) {
  // A duty of 0 or below, including the -1 set when "inkd" is absent, reads as -1.
  return p == nullptr || p->mnphTotalInkDuty <= 0 ? -1 : p->mnphTotalInkDuty;
}
LONG HVNGetLutMNPHMaxValue(const HVNLutResParser* p) {
  return p == nullptr || p->mnphMaxValue <= 0 ? -1 : p->mnphMaxValue;
}
LONG HVNGetLutMNPHCtcnNum(const HVNLutResParser* p) {
  // Reports the values per entry, which is 4 once "ctcn" has been read.
  return p == nullptr || p->ctcnValuesPerEntry <= 0 ? -1 : p->ctcnValuesPerEntry;
}
LONG HVNGetLutMNPHCtcnIncAndDecRate(const HVNLutResParser* p) {
  return p == nullptr || p->ctcnRateMode < 0 ? -1 : p->ctcnRateMode;
}

LONG HVNGetLutColorInkCode(const HVNLutResParser* p, LONG i) {
  return p == nullptr ? -1 : InkCode(p->colorInkCodes, p->colorUnitSize, i);
}
LONG HVNGetLutMonoInkCode(const HVNLutResParser* p, LONG i) {
  // Mono tables store no ink codes, so every index within the unit size reads 0.
  return p == nullptr || i < 0 || i >= p->monoUnitSize ? -1 : 0;
}
LONG HVNGetLut16GrayInkCode(const HVNLutResParser* p, LONG i) {
  return p == nullptr ? -1 : InkCode(p->grayInkCodes, p->grayUnitSize, i);
}
LONG HVNGetLutMNPHInkCode(const HVNLutResParser* p, LONG i) {
  return p == nullptr ? -1 : InkCode(p->mnphInkCodes, p->mnphUnitSize, i);
}

LONG HVNGetLutColorGridPos(const HVNLutResParser* p, LONG i) {
  return p == nullptr ? -1 : GridPos(p->colorGridPos, p->colorGridNum, i);
}
LONG HVNGetLutMonoGridPos(const HVNLutResParser* p, LONG i) {
  return p == nullptr ? -1 : GridPos(p->monoGridPos, p->monoGridNum, i);
}
LONG HVNGetLut16GrayGridPos(const HVNLutResParser* p, LONG i) {
  return p == nullptr ? -1 : GridPos(p->grayGridPos, p->grayGridNum, i);
}
LONG HVNGetLutMNPHGridPos(const HVNLutResParser* p, LONG i) {
  return p == nullptr ? -1 : GridPos(p->mnphGridPos, p->mnphGridNum, i);
}

LONG HVNGetLutColorInkNum(const HVNLutResParser* p) {
  return p == nullptr ? -1 : InkNum(p->colorInkCodes, p->colorUnitSize);
}
LONG HVNGetLutMonoInkNum(const HVNLutResParser* p) {
  // A mono table always counts as one ink when its unit size is positive.
  return p == nullptr || p->monoUnitSize <= 0 ? -1 : 1;
}
LONG HVNGetLut16GrayInkNum(const HVNLutResParser* p) {
  return p == nullptr ? -1 : InkNum(p->grayInkCodes, p->grayUnitSize);
}
LONG HVNGetLutMNPHInkNum(const HVNLutResParser* p) {
  return p == nullptr ? -1 : InkNum(p->mnphInkCodes, p->mnphUnitSize);
}

LONG HVNGetLutColor3dLut(const HVNLutResParser* p, LONG a, LONG b, LONG c, LONG select, LONG pos,
                         BYTE* out) {
  const LONG idx[3] = {a, b, c};
  return ColorCell(p, idx, 3, select, pos, out);
}

LONG HVNGetLutColor4dLut(const HVNLutResParser* p, LONG a, LONG b, LONG c, LONG e, LONG select,
                         LONG pos, BYTE* out) {
  const LONG idx[4] = {a, b, c, e};
  return ColorCell(p, idx, 4, select, pos, out);
}

LONG HVNGetLutMonoLut(const HVNLutResParser* p, LONG k, BYTE* out) {
  if (p == nullptr || out == nullptr || p->monoRows == nullptr || k < 0 || k >= p->monoGridNum) {
    return -1;
  }
  // Row k holds monoUnitSize bytes, and all of them are copied without stopping at a 255 code.
  const BYTE* row = p->monoRows + static_cast<std::uint64_t>(k) * p->monoUnitSize;
  for (LONG i = 0; i < p->monoUnitSize; ++i) out[i] = row[i];
  return 0;
}

LONG HVNGetLut16GrayLut(const HVNLutResParser* p, LONG k, LONG select, LONG pos, LONG* out) {
  if (p == nullptr || out == nullptr || p->grayRows == nullptr || k < 0 || k >= p->grayGridNum) {
    return -1;
  }
  const LONG inks = InkNum(p->grayInkCodes, p->grayUnitSize);
  if (inks > p->grayUnitSize) return -1;
  // Gray rows hold 2 bytes per value, read as signed little-endian.
  const BYTE* row = p->grayRows + static_cast<std::uint64_t>(k) * p->grayUnitSize * 2;
  return Select(inks, select, pos, out, [row](LONG i) { return LONG{LeToInt16(row + 2 * i)}; });
}

LONG HVNGetLutMNPHLut(const HVNLutResParser* p, LONG k, DWORD* out) {
  if (p == nullptr || out == nullptr || p->mnphRows == nullptr || p->mnphDim != 1 || k < 0 ||
      k >= p->mnphGridNum) {
    return -1;
  }
  const LONG inks = InkNum(p->mnphInkCodes, p->mnphUnitSize);
  const BYTE* row = p->mnphRows + static_cast<std::uint64_t>(k) * p->mnphUnitSize * 2;
  // MNPH values are unsigned LE16, and only the inks before the first 255 code are written.
  for (LONG i = 0; i < inks; ++i) out[i] = LeToUint16(row + 2 * i);
  return 0;
}

LONG HVNGetLutMNPHColorControlParam(const HVNLutResParser* p, LONG* const* toneOut,
                                    LONG* const* rateOut) {
  if (p == nullptr || toneOut == nullptr || rateOut == nullptr) return -1;
  for (int i = 0; i < 3; ++i) {
    if (toneOut[i] == nullptr || rateOut[i] == nullptr) return -1;
  }
  const LONG inks = InkNum(p->mnphInkCodes, p->mnphUnitSize);
  if (inks < 0 || inks > p->mnphUnitSize) return -1;
  // Codes 4 and 5 are counted. Only counts of exactly 0 or 2 are accepted.
  int light = 0;
  for (LONG i = 0; i < inks; ++i) {
    if (p->mnphInkCodes[i] == 4 || p->mnphInkCodes[i] == 5) ++light;
  }
  // Types of the three arrays, and the slot and range of each type.
  int types[3];
  if (light == 0) {
    // With no such codes the arrays use types 1 and 2, with two such codes types 4 and 5; the
    // third array always uses type 3.
    types[0] = 1, types[1] = 2;
  } else if (light == 2) {
    types[0] = 4, types[1] = 5;
  } else {
    return -1;
  }
  types[2] = 3;
  for (int a = 0; a < 3; ++a) {
    // For example, type 4 reads slot 1 and range 0.
    const LONG* tone = p->ctcnTone[kCtcnSlot[types[a]]];
    const LONG* rate = p->ctcnRate[kCtcnSlot[types[a]]];
    const LONG* range = p->ctcnRange[kCtcnRange[types[a]]];
    // Output order is {tone2, tone0, tone3, tone1, min, max} for tones and {r4, r2, r5, r3, r1,
    // r0} for rates.
    const LONG t[6] = {tone[2], tone[0], tone[3], tone[1], range[0], range[1]};
    const LONG r[6] = {rate[4], rate[2], rate[5], rate[3], rate[1], rate[0]};
    for (int i = 0; i < 6; ++i) {
      toneOut[a][i] = t[i];
      rateOut[a][i] = r[i];
    }
  }
  return 0;
}
