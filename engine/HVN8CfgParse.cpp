/*
 * Checks a correct-mode resource once at creation and then answers lookups by pointer into it.
 * Creation checks the magic and version, walks both name lists, the record list and every
 * correction block against the size, and rejects duplicate names and record keys.
 * HVNDeleteCfgResParser releases the parser allocated from the caller's memory manager. A search
 * turns the two names into their number bytes and returns the first matching record's block;
 * HVNGetCorrectOffset then reads from that block the row of one colour, found through the colour
 * manager's dither-offset order.
 */
#include "engine/HVN8CfgParse.h"

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8SmlParse.h"
#include "engine/HVN8Utility.h"

namespace {

using hvn_detail::Fits;

constexpr std::uint8_t kMagic[4] = {0x48, 0x4C, 0x3C, 0x63};
constexpr std::uint32_t kHeaderSize = 28;
constexpr std::uint32_t kRecordSize = 8;
// Value of a record's name field that matches any name, including one that FindName could not
// find.
constexpr std::uint8_t kAny = 0xFF;

// Checks a name list and collects its entry offsets. False when it reaches
// past the data.
bool WalkNames(const std::uint8_t* res, std::uint32_t size, std::uint32_t list,
               std::uint32_t (&entries)[256], std::uint32_t* count) {
  // The count comes from one byte, so at most 255 offsets go into entries. Positions are 64-bit so
  // that adding lengths cannot wrap; an entry of length 3 at offset 10 takes bytes 10-14, and the
  // next entry starts at 15.
  if (!Fits(size, list, 1)) return false;
  *count = res[list];
  std::uint64_t pos = static_cast<std::uint64_t>(list) + 1;
  for (std::uint32_t i = 0; i < *count; ++i) {
    if (!Fits(size, pos, 1)) return false;
    const std::uint32_t length = res[pos];
    if (!Fits(size, pos + 1, length + 1)) return false;  // text and number byte
    entries[i] = static_cast<std::uint32_t>(pos);
    pos += 2 + length;
  }
  return true;
}

// Two entries are duplicates when length byte and text are equal.
bool HasDuplicateName(const std::uint8_t* res, const std::uint32_t (&entries)[256],
                      std::uint32_t count, HVNMemcmpFunc compare) {
  for (std::uint32_t a = 0; a < count; ++a) {
    for (std::uint32_t b = a + 1; b < count; ++b) {
      const std::uint8_t* ea = res + entries[a];
      const std::uint8_t* eb = res + entries[b];
      // With equal length bytes, comparing length + 1 bytes covers the length byte and the whole
      // text.
      if (ea[0] == eb[0] && compare(ea, eb, ea[0] + 1u) == 0) return true;
    }
  }
  return false;
}

// Number byte of the entry whose text is the whole name; -1 when none.
std::int32_t FindName(const std::uint8_t* list, const char* name, HVNStrncmpFunc compare) {
  // Reads without bounds checks and relies on the list having been walked at creation. Counting
  // stops one past the entry length, so name "ab" matches a length-2 entry "ab", while "abc"
  // reaches n = 3 and does not match.
  if (name == nullptr) return -1;
  const std::uint32_t count = list[0];
  const std::uint8_t* entry = list + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = entry[0];
    const char* text = reinterpret_cast<const char*>(entry + 1);
    if (length > 0) {
      std::uint32_t n = 0;
      while (n <= length && name[n] != '\0') ++n;
      if (n == length && compare(name, text, length) == 0) return entry[1 + length];
    }
    entry += 2 + length;
  }
  return -1;
}

}  // namespace

HVNCfgResParser* HVNCreateCfgResParser(const std::uint8_t* resource, std::uint32_t size,
                                       HVNMemcmpFunc compare, HVNMemMgr* mgr) {
  if (resource == nullptr || compare == nullptr) return nullptr;
  if (size < sizeof kMagic || compare(resource, kMagic, sizeof kMagic) != 0) {
    HVNSetErrorInfo(HVN_ERR_CFGRES_MAGIC);
    return nullptr;
  }
  auto* p = static_cast<HVNCfgResParser*>(HVNAllocMem(mgr, sizeof(HVNCfgResParser)));
  if (p == nullptr) return nullptr;
  // A resource too short to hold the version reads as version 0 and so fails the version check.
  const std::uint32_t version = size >= 10 ? LeToUint16(resource + 8) : 0;
  if (version != 2 && version != 3) {
    HVNSetErrorInfo(HVN_ERR_CFGRES_VERSION);
    return nullptr;
  }
  p->idSize = version == 2 ? 1 : 2;
  if (size < kHeaderSize) return nullptr;

  const std::uint32_t microOff = LeToUint32(resource + 16);
  const std::uint32_t inkSetOff = LeToUint32(resource + 20);
  const std::uint32_t recordOff = LeToUint32(resource + 24);
  std::uint32_t micro[256], inkSets[256];
  std::uint32_t microNum = 0, inkSetNum = 0;
  if (!WalkNames(resource, size, microOff, micro, &microNum) ||
      !WalkNames(resource, size, inkSetOff, inkSets, &inkSetNum) || !Fits(size, recordOff, 1)) {
    return nullptr;
  }
  const std::uint32_t recordNum = resource[recordOff];
  const std::uint8_t* records = resource + recordOff + 1;
  // The record list is a count byte followed by count x 8 bytes; 1ull keeps the sum from wrapping.
  if (!Fits(size, recordOff + 1ull, static_cast<std::uint64_t>(recordNum) * kRecordSize)) {
    return nullptr;
  }
  for (std::uint32_t r = 0; r < recordNum; ++r) {
    const std::uint32_t block = LeToUint32(records + r * kRecordSize + 4);
    if (!Fits(size, block, 2)) return nullptr;
    // Checking R x V positions of the id size for every block here is what lets
    // HVNGetCorrectOffset read position row x V + v without checks, since row < R and v < V there.
    // For example, 3 rows of 2 two-byte ids need 12 bytes after the 2-byte head.
    const std::uint64_t positions = static_cast<std::uint64_t>(resource[block]) * resource[block + 1];
    if (!Fits(size, block + 2ull, positions * p->idSize)) return nullptr;
  }

  if (HasDuplicateName(resource, micro, microNum, compare)) {
    HVNSetErrorInfo(HVN_ERR_CFGRES_DUP_MICRO);
    return nullptr;
  }
  if (HasDuplicateName(resource, inkSets, inkSetNum, compare)) {
    HVNSetErrorInfo(HVN_ERR_CFGRES_DUP_INKSET);
    return nullptr;
  }
  // Records are compared on their first four bytes as one word, so two records may share an ink
  // set and dot mode only if their name numbers differ.
  for (std::uint32_t a = 0; a < recordNum; ++a) {
    for (std::uint32_t b = a + 1; b < recordNum; ++b) {
      if (LeToUint32(records + a * kRecordSize) == LeToUint32(records + b * kRecordSize)) {
        HVNSetErrorInfo(HVN_ERR_CFGRES_DUP_RECORD);
        return nullptr;
      }
    }
  }
  p->resource = resource;
  p->microList = resource + microOff;
  p->inkSetList = resource + inkSetOff;
  p->recordList = resource + recordOff;
  return p;
}

std::int32_t HVNDeleteCfgResParser(HVNCfgResParser* parser, HVNMemMgr* mgr) {
  if (parser == nullptr) return HVN_ERR_CFGPARSER_NULL;
  return HVNFreeMem(mgr, parser);
}

const std::uint8_t* HVNSearchCorrectMode(const HVNCfgResParser* parser, std::int32_t inkSet,
                                         std::int32_t dotMode, const char* microName,
                                         const char* inkSetName, HVNStrncmpFunc compare) {
  if (parser == nullptr || compare == nullptr) return nullptr;
  const std::int32_t micro = FindName(parser->microList, microName, compare);
  const std::int32_t inks = FindName(parser->inkSetList, inkSetName, compare);
  const std::uint32_t count = parser->recordList[0];
  for (std::uint32_t r = 0; r < count; ++r) {
    const std::uint8_t* rec = parser->recordList + 1 + r * kRecordSize;
    if (rec[0] != inkSet || rec[1] != dotMode) continue;
    // FindName's -1 never equals a byte, so a name missing from its list matches only records with
    // FF in that field.
    if (rec[2] != kAny && rec[2] != micro) continue;
    if (rec[3] != kAny && rec[3] != inks) continue;
    return parser->resource + LeToUint32(rec + 4);
  }
  return nullptr;
}

HVNCrctOffset HVNGetCorrectOffset(const std::uint8_t* block, std::int32_t colorCode,
                                  std::int32_t dotIndex, std::int32_t idSize,
                                  const HVNClrMgr* clr) {
  HVNCrctOffset out{};
  if (block == nullptr) return out;
  const std::int32_t rows = block[0];
  const std::int32_t perRow = block[1];
  // V is capped at 4 to match the four slots of value.
  if (perRow < 1 || perRow > 4) {
    HVNSetErrorInfo(HVN_ERR_CFGRES_VALUES_PER_ROW);
    return out;
  }
  const std::int32_t order = HVNGetOutputColorOrder(clr, colorCode);
  const std::int32_t position = HVNGetOutputDthOffOrder(clr, order);
  if (position < 0) return out;
  // The colours before this one in dither-offset order take one row per kind.
  std::int32_t row = 0;
  // If the two earlier colours have 2 and 3 dot kinds, dot index 1 of this colour reads row 2 + 3
  // + 1 = 6. A colour with no kinds gives count 0.
  for (std::int32_t j = 0; j < position; ++j) {
    const std::int32_t kinds = HVNGetOutputDotNum(clr, HVNGetOutputColorOrderByDthOff(clr, j));
    if (kinds == 0) return out;
    row += kinds;
  }
  const std::int32_t own = HVNGetOutputDotNum(clr, order);
  if (own == 0 || dotIndex < 0 || dotIndex >= own) return out;
  row += dotIndex;
  if (row >= rows) {
    HVNSetErrorInfo(HVN_ERR_CFGRES_ROW);
    return out;
  }
  const std::uint8_t* values = block + 2;
  for (std::int32_t v = 0; v < perRow; ++v) {
    const std::int32_t index = row * perRow + v;
    std::int32_t id = 0;
    // Empty positions are skipped, so count can be below V; an id size other than 1 or 2 gives
    // count 0.
    if (idSize == 1) {
      id = values[index];
      if (id == 0xFF) continue;
    } else if (idSize == 2) {
      id = LeToUint16(values + 2 * index);
      if (id == 0xFFFF) continue;
    } else {
      continue;
    }
    out.value[out.count++] = id;
  }
  return out;
}

std::int32_t HVNGetIdPosSize(const HVNCfgResParser* parser) {
  if (parser == nullptr || parser->idSize <= 0) return -1;
  return parser->idSize;
}
