/*
 * Serializes a TransformResourceDesc into little-endian bytes: a 16-bit version, three zero bytes,
 * a 32-bit line count, the rle byte, a 16-bit ink count, then the ink codes.
 */
#include "tools/lib/zoth_transform_writer.h"

namespace qrtools {

std::vector<std::uint8_t> WriteTransformResource(const TransformResourceDesc& desc) {
  std::vector<std::uint8_t> out(5, 0);  // version, then three bytes kept, not read
  out[0] = static_cast<std::uint8_t>(desc.version);
  out[1] = static_cast<std::uint8_t>(desc.version >> 8);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(desc.lineNum >> (8 * i)));
  out.push_back(static_cast<std::uint8_t>(desc.rle));
  const auto n = static_cast<std::uint16_t>(desc.inks.size());
  out.push_back(static_cast<std::uint8_t>(n));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  // The codes are written as two parallel arrays rather than interleaved pairs: inks {(1,2),(3,4)}
  // end as 1,3,2,4.
  for (const auto& ink : desc.inks) out.push_back(ink.first);
  for (const auto& ink : desc.inks) out.push_back(ink.second);
  return out;
}

}  // namespace qrtools
