// Writer of the microweave engine's transform resource (type 4000, id 768):
// lines per band, run-length threshold and the halftone-to-ESC/P colour
// code table (layout in microweave/zoth_transform.h).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qrtools {

struct TransformResourceDesc {
  std::uint16_t version = 1;
  std::uint32_t lineNum = 4;
  std::int8_t rle = 3;
  // {halftone ink code, ESC/P colour code}
  std::vector<std::pair<std::uint8_t, std::uint8_t>> inks;
};

std::vector<std::uint8_t> WriteTransformResource(const TransformResourceDesc& desc);

}  // namespace qrtools
