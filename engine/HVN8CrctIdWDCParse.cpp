/*
 * Reads the host's identification blob as a {count, pointer} view over its one-byte ids, without
 * copying them. The two query functions read only through that view, so the blob must stay alive
 * as long as the view is used.
 */
#include "engine/HVN8CrctIdWDCParse.h"

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Utility.h"

HVNCrctIdParser HVNCreateCrctIdParser(const std::uint8_t* blob, std::uint32_t size) {
  if (blob == nullptr || size < 1) return {0, nullptr};
  std::uint64_t n = 0;
  std::uint32_t idStart = 0;
  if (blob[0] == 0x20) {
    if (size < 2) return {0, nullptr};
    n = blob[1];
    idStart = 3;
  } else if (blob[0] == 0x30) {
    if (size < 3) return {0, nullptr};
    n = LeToUint16(blob + 1);
    idStart = 4;
  } else {
    return {0, nullptr};
  }
  // n - 1 ids follow the header; the blob must hold them all.
  if (n < 2 || idStart + (n - 1) > size) {
    HVNSetErrorInfo(HVN_ERR_CRCTID_COUNT);
    return {0, nullptr};
  }
  return {static_cast<std::int32_t>(n - 1), blob + idStart};
}

std::int32_t HVNIsCrctIdAllZero(const HVNCrctIdParser* list) {
  if (list == nullptr) return -1;
  if (list->count <= 0 || list->ids == nullptr) return 1;
  for (std::int32_t i = 0; i < list->count; ++i) {
    if (list->ids[i] != 0) return 0;
  }
  return 1;
}

std::int32_t HVNGetCrctId(const HVNCrctIdParser* list, std::int32_t position) {
  // Positions run 0 .. count - 1. An empty list has a null pointer, so it always answers -1.
  if (list == nullptr || list->ids == nullptr || position < 0 || position >= list->count) return -1;
  return list->ids[position];
}
