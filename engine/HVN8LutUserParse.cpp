/*
 * Checks a user LUT header and hands out its rows without copying: the record points into the
 * caller's bytes, which must outlive it.
 */
#include "engine/HVN8LutUserParse.h"

#include <cstdint>

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Utility.h"

HVNUserLutParser HVNCreateUserLutParser(const BYTE* resource, std::size_t size) {
  HVNUserLutParser p{0, 0, nullptr};
  if (resource == nullptr || size < 1) return p;
  const LONG inks = resource[0];
  if (inks < 1 || inks > 12) return p;
  // A header shorter than four bytes counts as zero entries, so it fails below with code 5451; 256
  // entries of 12 inks need 4 + 3072 = 3076 bytes.
  const LONG entries = size < 4 ? 0 : LeToUint16(resource + 2);
  if (entries < 1 || entries > 256 ||
      4 + static_cast<std::uint64_t>(entries) * static_cast<std::uint64_t>(inks) > size) {
    HVNSetErrorInfo(HVN_ERR_USERLUT_ENTRY_NUM);
    return p;
  }
  p.inkNum = inks;
  p.entryNum = entries;
  p.data = resource + 4;
  return p;
}

LONG HVNGetUserLutData(const HVNUserLutParser* p, LONG k, DWORD* out) {
  if (p == nullptr || out == nullptr || p->data == nullptr || k < 0 || k >= p->entryNum) return 0;
  const BYTE* row = p->data + static_cast<std::size_t>(k) * p->inkNum;
  for (LONG i = 0; i < p->inkNum; ++i) out[i] = row[i];
  return p->inkNum;
}
