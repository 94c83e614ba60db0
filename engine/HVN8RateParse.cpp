/*
 * Parses the rate resource and evaluates its per-colour two-point lines. HVNCreateRateResParser
 * checks the magic, the version and the format, and checks that every record and every positive
 * two-point offset lies inside the data. Once that passes, the lookups index the resource with no
 * further bounds checks. Both lookups locate their points through GetCorrectStartOffset.
 */
#include "engine/HVN8RateParse.h"

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8SmlParse.h"
#include "engine/HVN8Utility.h"

namespace {

constexpr std::uint8_t kMagic[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kTwoPointSize = 8;

// A record is a 2-byte colour code plus 2 bytes per dot slot, so 3 slots give 8 bytes.
std::uint64_t RecordSize(std::int32_t pointNum) { return 2 + 2 * static_cast<std::uint64_t>(pointNum); }

// Offset of the two points of a colour and dot index; 0 when there are none.
std::int32_t GetCorrectStartOffset(const HVNRateResParser* p, std::int32_t colorCode,
                                   std::int32_t dotIndex) {
  // The dot index is checked before any record search. A bad index records 4654, while a colour
  // with no record returns 0 without a code.
  if (dotIndex < 0 || dotIndex >= p->pointNum) {
    HVNSetErrorInfo(HVN_ERR_RATERES_DOT_INDEX);
    return 0;
  }
  // The first record with a matching colour code wins, and later duplicates are never reached.
  for (std::int32_t r = 0; r < p->recordNum; ++r) {
    const std::uint8_t* rec = p->resource + kHeaderSize + r * RecordSize(p->pointNum);
    if (LeToInt16(rec) == colorCode) {
      const std::int32_t offset = LeToInt16(rec + 2 + 2 * dotIndex);
      // Offsets of zero or below collapse to 0, which callers read as "no points".
      return offset > 0 ? offset : 0;
    }
  }
  return 0;
}

}  // namespace

HVNRateResParser* HVNCreateRateResParser(const std::uint8_t* resource, std::uint32_t size,
                                         HVNMemcmpFunc compare, HVNMemMgr* mgr) {
  if (resource == nullptr || compare == nullptr) return nullptr;
  // A buffer shorter than the magic, or one the caller's compare rejects, records 4651.
  if (size < sizeof kMagic || compare(resource, kMagic, sizeof kMagic) != 0) {
    HVNSetErrorInfo(HVN_ERR_RATERES_MAGIC);
    return nullptr;
  }
  auto* p = static_cast<HVNRateResParser*>(HVNAllocMem(mgr, sizeof(HVNRateResParser)));
  if (p == nullptr) return nullptr;
  if (size < 10 || LeToUint16(resource + 8) != 1) {
    HVNSetErrorInfo(HVN_ERR_RATERES_VERSION);
    return nullptr;
  }
  // A buffer too short for the 32-byte header fails without a code.
  if (size < kHeaderSize) return nullptr;
  p->resource = resource;
  p->keptValue = LeToInt16(resource + 16);
  // Both counts are single bytes, so each is at most 255.
  p->recordNum = resource[18];
  p->pointNum = resource[19];
  p->format = resource[20];
  if (p->format != 1) {
    HVNSetErrorInfo(HVN_ERR_RATERES_FORMAT);
    return nullptr;
  }
  // Every record and every two-point entry it names must lie in the data.
  const std::uint64_t recSize = RecordSize(p->pointNum);
  // The whole record table must fit after the 32-byte header.
  if (!hvn_detail::Fits(size, kHeaderSize, recSize * p->recordNum)) return nullptr;
  for (std::int32_t r = 0; r < p->recordNum; ++r) {
    const std::uint8_t* rec = resource + kHeaderSize + r * recSize;
    for (std::int32_t d = 0; d < p->pointNum; ++d) {
      const std::int32_t offset = LeToInt16(rec + 2 + 2 * d);
      // Each positive offset needs its four 16-bit values (8 bytes) inside the data.
      if (offset > 0 && !hvn_detail::Fits(size, static_cast<std::uint32_t>(offset), kTwoPointSize)) {
        return nullptr;
      }
    }
  }
  return p;
}

std::int32_t HVNDeleteRateResParser(HVNRateResParser* parser, HVNMemMgr* mgr) {
  if (parser == nullptr) return HVN_ERR_RATEPARSER_NULL;
  return HVNFreeMem(mgr, parser);
}

std::int32_t HVNGetCorrectValue(const HVNRateResParser* parser, std::int32_t colorCode,
                                std::int32_t dotIndex, std::int32_t x) {
  if (parser == nullptr) return -1;
  const std::int32_t offset = GetCorrectStartOffset(parser, colorCode, dotIndex);
  // Because x is cast unsigned, a negative x fails like one above 255.
  if (offset == 0 || static_cast<std::uint32_t>(x) > 255) return -1;
  const std::uint8_t* pt = parser->resource + offset;
  const std::int32_t x0 = LeToInt16(pt), y0 = LeToInt16(pt + 2);
  const std::int32_t x1 = LeToInt16(pt + 4), y1 = LeToInt16(pt + 6);
  // This check rules out the division by zero below.
  if (x0 == x1) {
    HVNSetErrorInfo(HVN_ERR_RATERES_SAME_X);
    return -1;
  }
  // 32-bit signed arithmetic that wraps as the factor's format defines it
  // (real resources stay far inside the range; damaged ones must not trap).
  const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  // For example, with x0=0, y0=128, x1=255, y1=128 and x=100: (155·128 + 100·128)·256 = 8355840,
  // divided by 255 gives 32768, and adding 32768 gives 65536, which is 1.0.
  const auto mix = static_cast<std::int32_t>(
      (u(x1 - x) * u(y0) + u(x - x0) * u(y1)) * 256u);
  const std::int32_t span = x1 - x0;
  // A span of -1 is negated in unsigned arithmetic, because dividing the most negative int by -1
  // would overflow.
  const std::int32_t quotient =
      span == -1 ? static_cast<std::int32_t>(0u - u(mix)) : mix / span;
  return static_cast<std::int32_t>(32768u + u(quotient));
}

std::int32_t HVNGetRateData2Point(const HVNRateResParser* parser, std::int32_t* out,
                                  std::int32_t colorCode, std::int32_t dotIndex) {
  if (parser == nullptr || out == nullptr) return 1;
  const std::int32_t offset = GetCorrectStartOffset(parser, colorCode, dotIndex);
  if (offset == 0) return 1;
  const std::uint8_t* pt = parser->resource + offset;
  // Copies the raw points without interpolation, so out must hold four values.
  for (int i = 0; i < 4; ++i) out[i] = LeToInt16(pt + 2 * i);
  return 0;
}
