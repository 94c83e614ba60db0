/*
 * Checks a dither-offset resource's header and rule-table bounds once at creation. Offsets are
 * then computed straight from the rule bytes inside the caller's resource, which must outlive the
 * parser. Every area pointer is set to the same table, so the area index only has to be in range.
 * The horizontal and vertical getters share one routine and differ only in which three-byte half
 * of a rule they read.
 */
#include "engine/HVN8DthOffParse.h"

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Utility.h"

namespace {

constexpr std::uint8_t kMagic[4] = {0xE7, 0xCB, 0x0D, 0xFF};
constexpr std::uint32_t kHeader = 20;
constexpr std::uint32_t kRuleBytes = 6;

// `half` 0 reads the horizontal three bytes of the rule, 3 the vertical.
std::int32_t Offset(const HVNDthOffResParser* p, std::int32_t area, std::int32_t rule,
                    std::int32_t value, int half) {
  if (p == nullptr || area < 0 || area >= HVN_DTH_AREA_MAX) return -1;
  if (rule < 0 || rule >= p->ruleNum) {
    HVNSetErrorInfo(HVN_ERR_DTHOFF_RULE);
    return -1;
  }
  // Example: rule 2, vertical half, reads bytes 15..17 counted from the table start (2 x 6 + 3).
  const std::uint8_t* r = p->area[area] + std::int64_t{rule} * kRuleBytes + half;
  if (r[1] == 0) {
    HVNSetErrorInfo(HVN_ERR_DTHOFF_DIVISOR);
    return -1;
  }
  // Example: multiplier 3, divisor 2, addend 5 and value 7 give 5 + 21 / 2 = 15. The 64-bit
  // product keeps value x multiplier from overflowing before the range check.
  const std::int64_t offset = r[2] + std::int64_t{value} * r[0] / r[1];
  if (offset < INT32_MIN || offset > INT32_MAX) {
    HVNSetErrorInfo(HVN_ERR_DTHOFF_RULE);
    return -1;
  }
  return static_cast<std::int32_t>(offset);
}

}  // namespace

HVNDthOffResParser* HVNCreateDthOffResParser(const std::uint8_t* resource, std::uint32_t size,
                                             HVNStrncmpFunc compare, HVNMemMgr* mem) {
  if (resource == nullptr || compare == nullptr) return nullptr;
  // The magic is compared at bytes 4..7. Requiring at least 20 bytes first keeps every header read
  // inside the resource.
  if (size < kHeader || compare(reinterpret_cast<const char*>(resource + 4),
                                reinterpret_cast<const char*>(kMagic), 4) != 0) {
    HVNSetErrorInfo(HVN_ERR_DTHOFF_MAGIC);
    return nullptr;
  }
  auto* p = static_cast<HVNDthOffResParser*>(HVNAllocMem(mem, sizeof(HVNDthOffResParser)));
  if (p == nullptr) return nullptr;
  const std::uint64_t table = LeToUint32(resource + 12);
  const std::uint32_t count = LeToUint32(resource + 16);
  if (LeToUint32(resource + 8) != 1 || count > INT32_MAX ||
      table + std::uint64_t{count} * kRuleBytes > size) {
    HVNSetErrorInfo(HVN_ERR_DTHOFF_VERSION);
    HVNFreeMem(mem, p);
    return nullptr;
  }
  p->one = 1;
  p->ruleNum = static_cast<std::int32_t>(count);
  for (auto& a : p->area) a = resource + table;
  return p;
}

std::int32_t HVNGetDthOffsetH(const HVNDthOffResParser* p, std::int32_t area, std::int32_t rule,
                              std::int32_t value) {
  return Offset(p, area, rule, value, 0);
}

std::int32_t HVNGetDthOffsetV(const HVNDthOffResParser* p, std::int32_t area, std::int32_t rule,
                              std::int32_t value) {
  return Offset(p, area, rule, value, 3);
}

std::int32_t HVNDeleteDthOffResParser(HVNDthOffResParser* parser, HVNMemMgr* mem) {
  if (parser == nullptr) return HVN_ERR_DTHOFF_NULL;
  return HVNFreeMem(mem, parser);
}
