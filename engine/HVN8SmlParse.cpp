/*
 * Parses the SML resource into a fixed table of up to twelve colour slots and answers per-colour
 * queries from it. HVNCreateSmlResParser checks the magic and version, then ReadDirectory records
 * one index table per type. ReadSlot follows each type-0 entry to its colour block, then through
 * table 3 to a rate block, which names the dot record (table 1) and the double-gamma record (table
 * 2). Every offset is checked with Fits before it is read, so a filled slot points only at bytes
 * inside the resource. The query functions find a code with FindSlot and answer from its slot,
 * reading rates from the resource at query time.
 */
#include "engine/HVN8SmlParse.h"

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Utility.h"

namespace {

using hvn_detail::Fits;

// Compared with bytes 4 to 7 of the resource through the caller's compare function.
constexpr std::uint8_t kMagic[4] = {0xFB, 0x69, 0xF7, 0xDC};
// Must equal the little-endian 32-bit value at offset 8.
constexpr std::uint32_t kVersion = 5;
// Ends just past the 16-bit gradation count at offset 16.
constexpr std::uint32_t kHeaderSize = 18;
// Table types run 0..5; the directory rejects any type byte of 6 or more.
constexpr int kTableTypes = 6;
constexpr std::uint32_t kColorEntrySize = 5;   // code byte + 32-bit block offset
constexpr std::uint32_t kOffsetEntrySize = 4;  // 32-bit record offset
// Rate block bytes 2, 3 and 4 hold the dot index, dot count and gamma index; the rates start at
// byte 6.
constexpr std::uint32_t kRateBlockHeader = 6;
// Dot record: element size byte, 16-bit maximum, then the dot count at byte 3, with the kinds
// after it.
constexpr std::uint32_t kDotRecordHeader = 4;
// Each dot kind takes six bytes, of which only the first two (the signed weight) are read.
constexpr std::uint32_t kDotKindSize = 6;
constexpr std::uint32_t kGammaRecordSize = 5;

// Where one directory table's entries start; `present` stays false for a type the directory never
// lists.
struct IndexTable {
  std::uint32_t entries = 0;  // offset of the first entry
  std::uint32_t count = 0;
  std::uint32_t entrySize = 0;
  bool present = false;
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}

  // Record offset of entry `index` of a type-1..3 table, when the index is
  // inside the table; `valid` is false for an index the table lacks.
  bool RecordOffset(const IndexTable& t, std::uint32_t index, std::uint32_t* out) const {
    // ReadDirectory already checked that count x entrySize bytes fit, so any index below count
    // reads inside the data.
    if (!t.present || index >= t.count) return false;
    *out = LeToUint32(data_ + t.entries + static_cast<std::uint64_t>(index) * t.entrySize);
    return true;
  }
  bool Fits(std::uint64_t offset, std::uint64_t length) const {
    return hvn_detail::Fits(size_, offset, length);
  }
  const std::uint8_t* At(std::uint32_t offset) const { return data_ + offset; }

 private:
  const std::uint8_t* data_;
  std::uint32_t size_;
};

// Reads the directory into one table per type. False for a structural fault.
bool ReadDirectory(const std::uint8_t* res, std::uint32_t size, IndexTable (&tables)[kTableTypes]) {
  // The caller has already ensured at least 18 bytes, so the header field at 12 is readable.
  const std::uint32_t dir = LeToUint32(res + 12);
  if (!Fits(size, dir, 1)) return false;
  const std::uint32_t tableCount = res[dir];
  if (tableCount == 0) return false;
  // 64-bit, so adding table lengths cannot wrap before Fits rejects them.
  std::uint64_t pos = static_cast<std::uint64_t>(dir) + 1;
  for (std::uint32_t t = 0; t < tableCount; ++t) {
    if (!Fits(size, pos, 3)) return false;
    const std::uint32_t type = res[pos];
    const std::uint32_t count = res[pos + 1];
    const std::uint32_t entrySize = res[pos + 2];
    if (type >= kTableTypes) return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * entrySize;
    if (!Fits(size, pos + 3, bytes)) return false;
    // Type-0 entries need a code byte plus an offset, and types 1-3 need a 32-bit offset; types 4
    // and 5 are recorded but never read here.
    const std::uint32_t need = type == 0 ? kColorEntrySize : (type <= 3 ? kOffsetEntrySize : 0);
    // An empty table may declare any entry size, since nothing in it is read.
    if (count > 0 && entrySize < need) return false;
    // A later table of the same type overwrites the earlier one.
    tables[type] = IndexTable{static_cast<std::uint32_t>(pos + 3), count, entrySize, true};
    pos += 3 + bytes;
  }
  return true;
}

// Fills one slot from type-0 entry `entry`. Returns 0, a code to record, or
// -1 for a structural fault without a code.
std::int32_t ReadSlot(const Reader& r, const IndexTable (&tables)[kTableTypes],
                      std::uint32_t entry, std::uint32_t gradations, HVNSmlResSlot* slot) {
  // The 32-bit offset follows the colour code byte; a zero offset counts as a structural fault.
  const std::uint32_t blockOffset = LeToUint32(r.At(entry + 1));
  if (blockOffset == 0 || !r.Fits(blockOffset, 2)) return -1;
  const std::uint8_t* block = r.At(blockOffset);
  // Byte 1 of a colour block must be FF; byte 0 picks the rate block through table 3.
  if (block[1] != 0xFF) return HVN_ERR_SMLRES_COLOR_BLOCK;

  std::uint32_t rateOffset = 0;
  // An index the type-3 table lacks gets its own code; an offset reaching past the data gets none.
  if (!r.RecordOffset(tables[3], block[0], &rateOffset)) return HVN_ERR_SMLRES_RATE_INDEX;
  if (!r.Fits(rateOffset, kRateBlockHeader)) return -1;
  const std::uint8_t* rateBlock = r.At(rateOffset);

  std::uint32_t dotOffset = 0;
  if (!r.RecordOffset(tables[1], rateBlock[2], &dotOffset)) return HVN_ERR_SMLRES_DOT_INDEX;
  if (!r.Fits(dotOffset, kDotRecordHeader)) return -1;
  const std::uint8_t* dot = r.At(dotOffset);
  const std::uint32_t dotNum = dot[3];
  // The dot record and the rate block must agree on the kind count, which may not exceed six.
  if (dotNum != rateBlock[3] || dotNum > HVN_SML_MAX_DOT) return HVN_ERR_SMLRES_DOT_COUNT;
  if (!r.Fits(static_cast<std::uint64_t>(dotOffset) + kDotRecordHeader,
              static_cast<std::uint64_t>(dotNum) * kDotKindSize)) {
    return -1;
  }
  slot->elementSize = dot[0];
  slot->maxValue = LeToUint16(dot + 1);
  slot->dotNum = static_cast<std::int32_t>(dotNum);
  for (std::uint32_t k = 0; k < HVN_SML_MAX_DOT; ++k) {
    // Weights are stored times ten; the division truncates toward zero.
    slot->dotWeight[k] =
        k < dotNum ? LeToInt16(dot + kDotRecordHeader + k * kDotKindSize) / 10 : 0;
  }
  // The last rate read starts at (dotNum x gradations - 1) x element size.
  if (dotNum > 0 && gradations > 0) {
    // Example: 3 kinds, 256 gradations, element size 2 give last = 767 x 2 = 1534, so 1536 bytes
    // must fit; with element size 1 it is 769, because each read takes two bytes.
    const std::uint64_t last =
        (static_cast<std::uint64_t>(dotNum) * gradations - 1) * slot->elementSize;
    if (!r.Fits(static_cast<std::uint64_t>(rateOffset) + kRateBlockHeader, last + 2)) return -1;
  }
  // Points into the resource, so the resource must outlive the parser.
  slot->rate = rateBlock + kRateBlockHeader;

  std::uint32_t gammaOffset = 0;
  if (!r.RecordOffset(tables[2], rateBlock[4], &gammaOffset)) return HVN_ERR_SMLRES_GAMMA_INDEX;
  if (!r.Fits(gammaOffset, kGammaRecordSize)) return -1;
  slot->dbGamma0 = LeToUint16(r.At(gammaOffset + 1));
  slot->dbGamma255 = LeToUint16(r.At(gammaOffset + 3));
  // Every slot shares the header's gradation count.
  slot->gradationNum = static_cast<std::int32_t>(gradations);
  return 0;
}

// Linear search, so a code listed twice resolves to its first slot; the second bound keeps a bad
// colorNum inside the arrays.
const HVNSmlResSlot* FindSlot(const HVNSmlResParser* p, std::int32_t code) {
  if (p == nullptr) return nullptr;
  for (std::int32_t i = 0; i < p->colorNum && i < HVN_SML_MAX_COLOR; ++i) {
    if (p->colorCode[i] == code) return &p->slot[i];
  }
  return nullptr;
}

}  // namespace

HVNSmlResParser* HVNCreateSmlResParser(const std::uint8_t* resource, std::uint32_t size,
                                       HVNMemcmpFunc compare, HVNMemMgr* mgr) {
  if (resource == nullptr || compare == nullptr) return nullptr;
  // The size is checked before the compare so that bytes 4 to 7 exist.
  if (size < 8 || compare(resource + 4, kMagic, sizeof kMagic) != 0) {
    HVNSetErrorInfo(HVN_ERR_SMLRES_MAGIC);
    return nullptr;
  }
  auto* parser = static_cast<HVNSmlResParser*>(HVNAllocMem(mgr, sizeof(HVNSmlResParser)));
  if (parser == nullptr) return nullptr;
  if (size < 12 || LeToUint32(resource + 8) != kVersion) {
    HVNSetErrorInfo(HVN_ERR_SMLRES_VERSION);
    return nullptr;
  }
  // The gradation count at offset 16 needs 18 bytes.
  if (size < kHeaderSize) return nullptr;
  const std::uint32_t gradations = LeToUint16(resource + 16);

  IndexTable tables[kTableTypes];
  if (!ReadDirectory(resource, size, tables)) return nullptr;
  const IndexTable& colors = tables[0];
  // The colour list must exist and hold 1 to 12 entries, the slot capacity.
  if (!colors.present || colors.count == 0 || colors.count > HVN_SML_MAX_COLOR) return nullptr;

  const Reader reader(resource, size);
  for (std::uint32_t i = 0; i < colors.count; ++i) {
    // Entries lie entrySize apart, which may be more than the five bytes read.
    const std::uint32_t entry = colors.entries + i * colors.entrySize;
    parser->colorCode[i] = resource[entry];
    const std::int32_t code = ReadSlot(reader, tables, entry, gradations, &parser->slot[i]);
    // Positive results are codes to record, and -1 fails without one; either stops the parse at
    // the first bad colour.
    if (code > 0) HVNSetErrorInfo(code);
    if (code != 0) return nullptr;
  }
  // Unused slots are marked, although FindSlot never looks past colorNum.
  for (std::uint32_t i = colors.count; i < HVN_SML_MAX_COLOR; ++i) {
    parser->colorCode[i] = -1;
    parser->slot[i].rate = nullptr;
  }
  parser->colorNum = static_cast<std::int32_t>(colors.count);
  return parser;
}

std::int32_t HVNDeleteSmlResParser(HVNSmlResParser* parser, HVNMemMgr* mgr) {
  if (parser == nullptr) return HVN_ERR_SMLPARSER_NULL;
  return HVNFreeMem(mgr, parser);
}

std::int32_t HVNGetSmlGradNum(const HVNSmlResParser* parser, std::int32_t colorCode) {
  const HVNSmlResSlot* s = FindSlot(parser, colorCode);
  return s == nullptr ? 0 : s->gradationNum;
}

std::int32_t HVNGetSmlMaxValue(const HVNSmlResParser* parser, std::int32_t colorCode) {
  const HVNSmlResSlot* s = FindSlot(parser, colorCode);
  return s == nullptr ? 0 : s->maxValue;
}

std::int32_t HVNGetSmlDotNum(const HVNSmlResParser* parser, std::int32_t colorCode) {
  const HVNSmlResSlot* s = FindSlot(parser, colorCode);
  return s == nullptr ? 0 : s->dotNum;
}

std::int32_t HVNGetSmlDotWeight(const HVNSmlResParser* parser, std::int32_t colorCode,
                                std::int32_t dotKind) {
  const HVNSmlResSlot* s = FindSlot(parser, colorCode);
  // Kinds past dotNum are zero-filled anyway, so both range failures and padding give 0.
  if (s == nullptr || dotKind < 0 || dotKind >= s->dotNum) return 0;
  return s->dotWeight[dotKind];
}

std::int32_t HVNGetSmlGenerateRate(const HVNSmlResParser* parser, std::int32_t colorCode,
                                   std::int32_t dotKind, std::int32_t gradation) {
  const HVNSmlResSlot* s = FindSlot(parser, colorCode);
  // ReadSlot checked the rate area up to the last kind and gradation, so reads within these bounds
  // stay inside the resource.
  if (s == nullptr || s->rate == nullptr || dotKind < 0 || dotKind >= s->dotNum ||
      gradation < 0 || gradation >= s->gradationNum) {
    return -1;
  }
  // Dot-kind-major: kind k, gradation g at (k x gradations + g) x element size.
  const std::uint64_t index = static_cast<std::uint64_t>(dotKind) * s->gradationNum + gradation;
  // Example: kind 1, gradation 10, 256 gradations, element size 2 give index 266 and a read at
  // byte 532.
  return LeToUint16(s->rate + index * s->elementSize);
}

std::int32_t HVNGetSmlDoubleGamma0(const HVNSmlResParser* parser, std::int32_t colorCode) {
  const HVNSmlResSlot* s = FindSlot(parser, colorCode);
  // -1 marks an absent colour, because stored values run from 0 to 65535.
  return s == nullptr ? -1 : s->dbGamma0;
}

std::int32_t HVNGetSmlDoubleGamma255(const HVNSmlResParser* parser, std::int32_t colorCode) {
  const HVNSmlResSlot* s = FindSlot(parser, colorCode);
  return s == nullptr ? -1 : s->dbGamma255;
}
