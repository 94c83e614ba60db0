// Test-data helper: a compressor for the resource stream (LZ77 over a 16 KiB
// window with an adaptive canonical Huffman code of 392 symbols) and the two
// containers that carry it: the colour engine's (data and planar-LUT
// signatures) and the microweave engine's (9-byte header).
//
// The encoder keeps its own copy of the adaptive model, built independently
// of the library's decoder, so that a round trip checks one against the
// other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrtools {

using ByteString = std::vector<std::uint8_t>;

inline constexpr int kStreamSymbols = 392;
inline constexpr std::uint32_t kStreamMaxDistance = 16383;
inline constexpr std::uint32_t kStreamMinMatch = 3;
inline constexpr std::uint32_t kStreamMaxMatch = 257;

// One step of a stream: a literal byte, a match (copy `length` bytes from
// `distance` back) or the end marker.
struct StreamToken {
  enum class Kind { kLiteral, kMatch, kEnd };
  Kind kind = Kind::kLiteral;
  std::uint8_t byte = 0;
  std::uint32_t distance = 0;  // 1..16383
  std::uint32_t length = 0;    // 3..257

  static StreamToken Literal(std::uint8_t b) { return {Kind::kLiteral, b, 0, 0}; }
  static StreamToken Match(std::uint32_t distance, std::uint32_t length) {
    return {Kind::kMatch, 0, distance, length};
  }
  static StreamToken End() { return {Kind::kEnd, 0, 0, 0}; }
};

// Code lengths and canonical code values per symbol for a frequency vector.
struct StreamCode {
  std::array<std::uint8_t, kStreamSymbols> length{};
  std::array<std::uint16_t, kStreamSymbols> code{};
};
StreamCode BuildStreamCode(const std::array<std::uint32_t, kStreamSymbols>& frequency);

// The bits of the tokens (without the count field), padded with zero bits to
// whole bytes. Tokens are taken as given: a match longer than what remains of
// the data is cut by the decoder, not here.
ByteString EncodeStreamTokens(const std::vector<StreamToken>& tokens);

// A greedy LZ77 parse of `data` into literals and matches.
std::vector<StreamToken> ParseStream(const ByteString& data);

// The count field (little-endian 32 bits) and the bits of `data`.
ByteString CompressStream(const ByteString& data);

// The colour engine's container: signature (data, or planar LUT), stream
// length, stream. A zero byte is appended to the stream when its length
// would equal the decoded length plus 12 or the decoded length itself, the
// lengths an older reader takes for a failed decode.
ByteString MakeEngineContainer(const ByteString& data, bool planarLut = false);
// The same container around an already encoded stream (count field + bits).
ByteString WrapEngineStream(const ByteString& stream, bool planarLut = false);

// The microweave engine's container: four bytes copied unchanged, the method
// byte, the expanded size with bytes 5..8 holding bits 16, 0, 24 and 8, the
// bits. The stream is never empty, so the resource is at least 10 bytes.
ByteString MakeZothContainer(const ByteString& data,
                             std::array<std::uint8_t, 4> prefix = {0, 0, 0, 0},
                             std::uint8_t method = 1);

// Stores `cellCount` cells of `bytesPerCell` bytes at `cellStart` plane by
// plane (plane i of cell c at i x cellCount + c), as a planar-LUT container
// carries them.
void StoreCellsByPlane(ByteString& lut, std::size_t cellStart, std::size_t cellCount,
                       std::size_t bytesPerCell);

}  // namespace qrtools
