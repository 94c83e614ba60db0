// Container of the microweave engine's compressed resources (see
// zoth_decompress.h). The bit stream is decoded by the engine's shared
// resource decoder.
#include "microweave/zoth_decompress.h"

#include <cstdint>

#include "engine/HVN8slh2r.h"

namespace {

// Bytes 5, 6, 7, 8 hold bits 16, 0, 24 and 8 of the expanded size.
std::uint32_t StoredSize(const unsigned char* src) {
  // Worked example: bytes 5 to 8 of 34 12 78 56 give the expanded size 0x78345612.
  return (static_cast<std::uint32_t>(src[7]) << 24) | (static_cast<std::uint32_t>(src[5]) << 16) |
         (static_cast<std::uint32_t>(src[8]) << 8) | static_cast<std::uint32_t>(src[6]);
}

// The three bytes every expanded resource must begin with; ZothExpandedLength tests them in the
// block and ZOTH_DecompressResource tests them in its output.
constexpr unsigned char kSignature[3] = {0xAB, 0xB0, 0xA0};

}  // namespace

bool ZothExpandedLength(const unsigned char* block, std::uint64_t* length) {
  // Only an already expanded block (method byte 0) has a length to report here; a compressed one
  // is sized through ZOTH_GetResourceDataSize.
  if (block[4] != 0) return false;
  const std::uint32_t size = StoredSize(block);
  if (size < 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (block[ZOTH_DECOMP_HEADER_SIZE + i] != kSignature[i]) return false;
  }
  *length = std::uint64_t{size} + ZOTH_DECOMP_HEADER_SIZE;
  return true;
}

int ZOTH_GetResourceDataSize(unsigned char* src, unsigned int length, unsigned int* size) {
  if (src == nullptr || size == nullptr) return ZOTH_DECOMP_SIZE_NULL;
  if (length <= ZOTH_DECOMP_HEADER_SIZE) return ZOTH_DECOMP_TOO_SHORT;
  // The method is tested before the size is read, so any block other than method 1 answers 532
  // whatever its size bytes hold.
  if (src[4] != 1) return ZOTH_DECOMP_SIZE_METHOD;
  // The answer counts the header too; a size that cannot be told in 32 bits
  // with it cannot be expanded into any buffer the caller could ask for.
  const std::uint64_t total = std::uint64_t{StoredSize(src)} + ZOTH_DECOMP_HEADER_SIZE;
  if (total > UINT32_MAX) return ZOTH_DECOMP_NO_ROOM;
  *size = static_cast<unsigned int>(total);
  return 0;
}

int ZOTH_DecompressResource(unsigned char* src, unsigned int length, unsigned char* dst,
                            unsigned int dst_length, unsigned char* work, QRF_COMMON* common) {
  if (work != nullptr) return ZOTH_DECOMP_WORK_GIVEN;
  if (dst == nullptr || common == nullptr || src == nullptr) return ZOTH_DECOMP_BAD_ARGUMENT;
  if (common->lpAlloc == nullptr || common->lpFree == nullptr || common->lpCopy == nullptr) {
    return ZOTH_DECOMP_BAD_ARGUMENT;
  }
  if (length < ZOTH_DECOMP_HEADER_SIZE + 1) return ZOTH_DECOMP_TOO_SHORT;
  const std::uint32_t size = StoredSize(src);
  if (size < 3) return ZOTH_DECOMP_SIZE_TOO_SMALL;
  // Summed in 64 bits and checked before anything is written, so a short output buffer is refused
  // untouched.
  if (std::uint64_t{size} + ZOTH_DECOMP_HEADER_SIZE > dst_length) return ZOTH_DECOMP_NO_ROOM;
  // Tested after the size checks, so a resource that is not compressed but has a bad size reports
  // 503 or 504 rather than 505.
  if (src[4] != 1) return ZOTH_DECOMP_NOT_COMPRESSED;

  // The header goes over with method byte 1 still in it, and ZothExpandedLength refuses dst until
  // byte 4 is cleared at the end, so a failed expansion is never taken for an expanded block.
  common->lpCopy(dst, src, static_cast<int>(ZOTH_DECOMP_HEADER_SIZE));
  auto* context = static_cast<HVNDeCompContext*>(common->lpAlloc(sizeof(HVNDeCompContext)));
  if (context == nullptr) return ZOTH_DECOMP_NO_MEMORY;

  unsigned char* const out = dst + ZOTH_DECOMP_HEADER_SIZE;
  const HVNDeCompOutcome result =
      HVNDeCompDecodeStream(context, src + ZOTH_DECOMP_HEADER_SIZE,
                            length - ZOTH_DECOMP_HEADER_SIZE, out, size, size);
  // Freed before the result is examined, so every path after a successful allocation gives the
  // work record back.
  common->lpFree(context);

  if (result.status == HVNDeCompStatus::kEndSymbol) return ZOTH_DECOMP_END_SYMBOL;
  if (result.status == HVNDeCompStatus::kOverrun) return ZOTH_DECOMP_OVERFLOW;
  if (result.written == 0) return ZOTH_DECOMP_NOTHING;
  if (result.written != size) return ZOTH_DECOMP_SIZE_MISMATCH;
  for (int i = 0; i < 3; ++i) {
    if (out[i] != kSignature[i]) return ZOTH_DECOMP_BAD_SIGNATURE;
  }
  dst[4] = 0;
  return 0;
}
