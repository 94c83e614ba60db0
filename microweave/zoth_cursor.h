// Bounded reader of the engine's resource bytes. Every field is read through
// a cursor that knows where the data ends; a read past the end leaves the
// cursor failed (and every later read answers 0), so a loader reads its
// fields and tests the cursor once at the points where it must stop.
// All multi-byte fields are little-endian and read from any alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/HVN8Utility.h"

// Code of every loader whose data runs past the end of the resource.
inline constexpr int ZOTH_ERR_TRUNCATED = 191;

struct ZOTH_CURSOR {
  const std::uint8_t* data = nullptr;  // first byte of the resource
  std::size_t size = 0;                // bytes of the resource
  std::size_t pos = 0;                 // next byte to read
  bool failed = false;                 // a read went past the end

  ZOTH_CURSOR() = default;
  ZOTH_CURSOR(const void* bytes, std::size_t length)
      : data(static_cast<const std::uint8_t*>(bytes)), size(length) {}

  bool ok() const { return !failed; }
  std::size_t remaining() const { return failed ? 0 : size - pos; }

  // The next n bytes, or null (and the cursor failed) when fewer remain.
  const std::uint8_t* take(std::uint64_t n) {
    if (failed || n > size - pos) {
      failed = true;
      return nullptr;
    }
    const std::uint8_t* p = data + pos;
    pos += static_cast<std::size_t>(n);
    return p;
  }
  bool skip(std::uint64_t n) {
    take(n);
    return !failed;
  }
  // Moves to an absolute position within the data.
  bool seek(std::uint64_t at) {
    if (failed || at > size) {
      failed = true;
      return false;
    }
    pos = static_cast<std::size_t>(at);
    return true;
  }

  std::uint8_t u8() {
    const std::uint8_t* p = take(1);
    return p != nullptr ? *p : 0;
  }
  std::int16_t le16() {
    const std::uint8_t* p = take(2);
    return p != nullptr ? LeToInt16(p) : 0;
  }
  std::uint16_t leu16() { return static_cast<std::uint16_t>(le16()); }
  std::int32_t le32() {
    const std::uint8_t* p = take(4);
    return p != nullptr ? LeToInt32(p) : 0;
  }
};
