/*
 * Checks a calibration blob's header and directory once, then answers curve lookups by offset into
 * it. Creation returns the empty parser on any failure, recording a code through Fail except for a
 * null blob. It has already checked each listed curve's 512 bytes against the handed-over size, so
 * the search and the value reads do no bounds checks of their own.
 */
#include "engine/HVN8CalibTableParse.h"

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8SmlParse.h"
#include "engine/HVN8Utility.h"

namespace {

constexpr std::uint32_t kHeaderSize = 128;  // fixed fields and the 12-slot directory
constexpr std::uint32_t kDirectory = 32;
constexpr std::uint32_t kSlotSize = 8;
constexpr std::uint32_t kCurveBytes = 512;

HVNClbTblParser Fail(std::int32_t code) {
  HVNSetErrorInfo(code);
  return {nullptr, 0};
}

}  // namespace

HVNClbTblParser HVNCreateClbTblParser(const std::uint8_t* blob, std::uint32_t size) {
  if (blob == nullptr) return {nullptr, 0};
  if (size < kHeaderSize) return Fail(HVN_ERR_CALIB_SIZE);
  if (LeToUint16(blob + 8) != 400) return Fail(HVN_ERR_CALIB_VERSION);
  if (LeToUint32(blob + 16) != 256) return Fail(HVN_ERR_CALIB_ENTRIES);
  if (LeToUint32(blob + 20) != 12) return Fail(HVN_ERR_CALIB_SLOTS);
  const std::uint32_t count = LeToUint32(blob + 24);
  if (count < 1 || count > 12) return Fail(HVN_ERR_CALIB_COUNT);
  const std::uint32_t total = LeToUint32(blob + 0);
  // count is at most 12 here, so the product cannot overflow; with 2 curves the stated total must
  // be at least 1152.
  if (total <= count * kCurveBytes + 127) return Fail(HVN_ERR_CALIB_SIZE);
  // The stated size is the blob's own word: every curve must lie in the
  // bytes actually handed over.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = LeToUint32(blob + kDirectory + i * kSlotSize);
    if (!hvn_detail::Fits(size, offset, kCurveBytes)) return Fail(HVN_ERR_CALIB_SIZE);
  }
  return {blob, static_cast<std::int32_t>(count)};
}

const std::uint8_t* HVNSearchCalibTable(const HVNClbTblParser* parser, std::int32_t id) {
  if (parser == nullptr || parser->blob == nullptr) return nullptr;
  for (std::int32_t i = 0; i < parser->curveNum; ++i) {
    const std::uint8_t* slot = parser->blob + kDirectory + i * kSlotSize;
    if (LeToInt32(slot + 4) == id) return parser->blob + LeToUint32(slot);
  }
  return nullptr;
}

std::int32_t HVNGetCalibData(const std::uint8_t* curve, std::int32_t index) {
  if (curve == nullptr || index < 0 || index > 255) return -1;
  // Every real result is a multiple of 16, so -1 cannot be mistaken for one; a stored -5 returns
  // -80.
  return LeToInt16(curve + 2 * index) * 16;
}
