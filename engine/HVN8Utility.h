// Readers of 16- and 32-bit values in either byte order from resource bytes.
// They accept unaligned pointers and read only the named bytes.
#pragma once

#include <cstdint>

inline std::uint16_t LeToUint16(const void* p) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  // Low byte first: bytes 34 12 give 0x1234.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
// Reads the 16 bits as two's complement: bytes F6 FF give -10.
inline std::int16_t LeToInt16(const void* p) { return static_cast<std::int16_t>(LeToUint16(p)); }

inline std::uint16_t BeToUint16(const void* p) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  // High byte first: bytes 12 34 give 0x1234.
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}
inline std::int16_t BeToInt16(const void* p) { return static_cast<std::int16_t>(BeToUint16(p)); }

inline std::uint32_t LeToUint32(const void* p) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  // Each byte is widened before shifting, so the shift by 24 acts on an unsigned 32-bit value
  // rather than on an int.
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline std::int32_t LeToInt32(const void* p) { return static_cast<std::int32_t>(LeToUint32(p)); }

inline std::uint32_t BeToUint32(const void* p) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
         (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}
inline std::int32_t BeToInt32(const void* p) { return static_cast<std::int32_t>(BeToUint32(p)); }
