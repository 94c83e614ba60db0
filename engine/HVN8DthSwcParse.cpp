/*
 * Checks the dither switch resource's header and magic, then records, for each area, a pointer
 * into the resource where that area's list of 16-bit matrix numbers starts. Nothing is copied, so
 * the resource must outlive the parser. HVNGetDthResNo later reads one little-endian number per
 * area and colour position from those pointers.
 */
#include "engine/HVN8DthSwcParse.h"

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Utility.h"

namespace {

constexpr std::uint8_t kMagic[4] = {0xFC, 0xF9, 0x2E, 0xB8};
constexpr std::uint32_t kHeader = 16;

// 0 when a list of `colors` numbers at `offset` lies inside the resource.
bool ListFits(std::uint64_t offset, std::int32_t colors, std::uint32_t size) {
  // The sum is taken in 64 bits, so a large offset cannot wrap. For example, 12 colours at offset
  // 16 need 40 bytes.
  return offset + 2 * std::uint64_t(colors) <= size;
}

std::int32_t Parse(HVNDthSwcResParser* p, const std::uint8_t* res, std::uint32_t size) {
  const std::int32_t form = res[8];
  const std::int32_t colors = res[9];
  // The count is a single byte, so only the upper bound needs checking.
  if (colors > HVN_DTH_COLOR_MAX) return HVN_ERR_DTHSWC_COLORS;
  p->colorNum = colors;
  if (form == 1) {
    if (!ListFits(kHeader, colors, size)) return HVN_ERR_DTHSWC_FORM;
    p->areaNum = 1;
    p->list[0] = res + kHeader;
    return 0;
  }
  if (form != 2) return HVN_ERR_DTHSWC_FORM;
  // An area count of 0 passes here; the dither resource manager refuses it.
  const std::int32_t areas = res[10];
  if (areas > HVN_DTH_AREA_MAX) return HVN_ERR_DTHSWC_AREAS;
  // The whole offset table must fit before any offset in it is read.
  if (kHeader + 4 * std::uint64_t(areas) > size) return HVN_ERR_DTHSWC_FORM;
  for (std::int32_t a = 0; a < areas; ++a) {
    const std::uint32_t offset = LeToUint32(res + kHeader + 4 * a);
    if (!ListFits(offset, colors, size)) return HVN_ERR_DTHSWC_FORM;
    p->list[a] = res + offset;
  }
  p->areaNum = areas;
  return 0;
}

}  // namespace

HVNDthSwcResParser* HVNCreateDthSwcResParser(const std::uint8_t* resource, std::uint32_t size,
                                             HVNStrncmpFunc compare, HVNMemMgr* mem) {
  if (resource == nullptr || compare == nullptr) return nullptr;
  // A resource shorter than the header is reported as a magic mismatch.
  if (size < kHeader || compare(reinterpret_cast<const char*>(resource + 4),
                                reinterpret_cast<const char*>(kMagic), 4) != 0) {
    HVNSetErrorInfo(HVN_ERR_DTHSWC_MAGIC);
    return nullptr;
  }
  auto* p = static_cast<HVNDthSwcResParser*>(HVNAllocMem(mem, sizeof(HVNDthSwcResParser)));
  if (p == nullptr) return nullptr;
  // A parse failure frees the parser and leaves its code recorded.
  if (const std::int32_t rc = Parse(p, resource, size); rc != 0) {
    HVNSetErrorInfo(rc);
    HVNFreeMem(mem, p);
    return nullptr;
  }
  return p;
}

std::int32_t HVNGetDthResNo(const HVNDthSwcResParser* p, std::int32_t area, std::int32_t position) {
  if (p == nullptr) return -1;
  if (area < 0 || area >= p->areaNum) {
    HVNSetErrorInfo(HVN_ERR_DTHSWC_AREA);
    return -1;
  }
  if (position < 0 || position >= p->colorNum) {
    HVNSetErrorInfo(HVN_ERR_DTHSWC_POSITION);
    return -1;
  }
  return LeToUint16(p->list[area] + 2 * position);
}

std::int32_t HVNGetDthSwcResAreaNum(const HVNDthSwcResParser* p) {
  return p == nullptr ? -1 : p->areaNum;
}

std::int32_t HVNDeleteDthSwcResParser(HVNDthSwcResParser* parser, HVNMemMgr* mem) {
  if (parser == nullptr) return HVN_ERR_DTHSWC_NULL;
  return HVNFreeMem(mem, parser);
}
