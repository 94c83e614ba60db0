// Correction-id list: the printer-identification blob the host hands over,
// read as one-byte correction ids. Two forms: first byte 0x20, count n in
// byte 1, ids from offset 3 (n + 2 bytes in all); first byte 0x30, count n
// as 16-bit at 1, ids from offset 4 (n + 3 bytes). Either holds n - 1 ids.
#pragma once

#include <cstdint>

inline constexpr std::int32_t HVN_ERR_CRCTID_COUNT = 5351;

struct HVNCrctIdParser {
  std::int32_t count;        // ids in the list
  const std::uint8_t* ids;   // first id inside the blob, null for an empty list
};

// {0, null} for another first byte (no code), and for a count below 2 or one
// whose ids reach past the `size` bytes of the blob (both record 5351).
HVNCrctIdParser HVNCreateCrctIdParser(const std::uint8_t* blob, std::uint32_t size);
// -1 for a null list; 1 when the count is 0 or below or every id is 0; else 0.
std::int32_t HVNIsCrctIdAllZero(const HVNCrctIdParser* list);
// Id 0..255 at a position; -1 for a null list or a position outside the list.
std::int32_t HVNGetCrctId(const HVNCrctIdParser* list, std::int32_t position);
