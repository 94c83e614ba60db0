// Calibration blob: 256-entry correction curves per output colour.
//
// Layout (little-endian): total size at 0, version 400 (16-bit) at 8,
// entries per curve (256) at 16, directory slots (12) at 20, curve count
// (1..12) at 24, and from 32 twelve 8-byte slots {curve offset, colour code}.
// A curve is 256 signed 16-bit values on the 12-bit scale.
#pragma once

#include <cstdint>

inline constexpr std::int32_t HVN_ERR_CALIB_VERSION = 5251;
inline constexpr std::int32_t HVN_ERR_CALIB_ENTRIES = 5252;
inline constexpr std::int32_t HVN_ERR_CALIB_SLOTS = 5253;
inline constexpr std::int32_t HVN_ERR_CALIB_COUNT = 5254;
inline constexpr std::int32_t HVN_ERR_CALIB_SIZE = 5255;

struct HVNClbTblParser {
  const std::uint8_t* blob;
  std::int32_t curveNum;
};

// {blob, curve count}, or {null, 0} with a recorded code. A blob whose
// header or searched curves reach past its `size` bytes, or whose stated
// total size is not above curve count x 512 + 127, fails with 5255.
HVNClbTblParser HVNCreateClbTblParser(const std::uint8_t* blob, std::uint32_t size);
// The curve of the first of the first curve-count slots whose id equals `id`;
// null for a null parser or none.
const std::uint8_t* HVNSearchCalibTable(const HVNClbTblParser* parser, std::int32_t id);
// Curve value at 0..255 times 16 (sign kept); -1 for a null curve or an index
// outside 0..255.
std::int32_t HVNGetCalibData(const std::uint8_t* curve, std::int32_t index);
