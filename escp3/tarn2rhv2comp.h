// RHV2 line codec: the lossless coder of image planes behind RHV2 objects
// (escp3/rhv2.h), and what it shares with the decoder
// (escp3/tarn2rhv2decomp.h).
//
// A strip of lines is coded one plane at a time. Every plane of every line
// is an independent bit stream, packed from the least significant bit of
// each byte upwards and padded with zero bits to a whole byte. It is a
// sequence of tokens, each introduced by a unary prefix (k one bits, then a
// zero) whose meaning depends on the plane's coding state:
//
//   k | state 2             | state 3           | state 4
//   0 | above run           | literal sequence  | literal repeat
//   1 | previous-value run  | literal run       | literal run
//   2 | last-value run      | above run         | above run
//   3 | literal run         | last-value run    | last-value run
//   4 | literal sequence    | previous-value run| previous-value run
//   5 | -                   | -                 | literal sequence
//
// A plane whose code would be longer than its samples is stored raw as the
// byte 0x7F (seven one bits: no valid prefix in any state) followed by the
// samples. The coding state of each plane carries over from line to line.
//
// Sample layouts (type codes). The object entry uses 4 (gray), 14 (four
// bytes per pixel) and 15 (three bytes per pixel), where plane c holds byte
// c of every pixel. The other codes fill the line buffer from the pixel
// line as below and cut it into segments of `width` bytes, one per plane;
// a segment is token-coded as above, stored as its bytes, or bit-packed
// (bit 0 of each sample, eight per byte, the first in the most significant
// bit). k is the record's sample bits.
//
//   code bytes/pixel line buffer                          segments
//   0    4           the line                             4 coded
//   1    4           b0 - b1 - 128, b1, b2 - b1 - 128, b3 4 coded
//   2    4           Rhv2YuvConv of the line              4 coded
//   3    4           the line                             4 stored
//   5    1           each byte >> (8 - k)                 coded
//   6    1           the line                             stored
//   7    1           each byte >> (8 - k)                 stored
//   8    1           bit 0 of each byte                   coded
//   9    1           the line                             bit-packed
//   10   5           bytes 0-3, bit 0 of byte 4           5 coded
//   11   5           bytes 0-3 >> (8 - k), bit 0 of byte 4 5 coded
//   12   5           the line                             4 stored, 1 bit-packed
//   13   5           bytes 0-3 >> (8 - k), byte 4         4 stored, 1 bit-packed
//
// The decoder undoes the conversions: code 1 adds b1 + 128 back to bytes 0
// and 2, code 2 runs Rhv2YuvDeconv, and the shifting codes widen each k-bit
// sample to 8 bits by repeating its bits (k = 4: s x 17). Taking bit 0 and
// bit-packing keep only bit 0, and code 2 halves and averages the chroma:
// those layouts are lossy.
#pragma once

#include <cstdint>
#include <span>

// Codec parameter record. The object entry always passes inter-line coding
// 1, raw fallback 1, source advance 2, alignment 0 and output limit mode 2
// (no limit); the codec refuses any other combination of these options.
struct Tarn2Rhv2Param {
    std::int32_t width;         // samples per plane (at least 3)
    std::int32_t lines;         // lines to code
    std::int32_t typeCode;      // sample layout: 0 to 15
    std::int32_t sampleBits;    // low byte: bits kept by the shifting layouts (1..8)
    std::int32_t sourceAdvance; // 2: the source moves on by the stride per line
    std::int32_t outputAlign;   // 0: planes follow each other directly
    std::int32_t stride;        // bytes between source (or destination) lines
    std::int32_t interLine;     // 1: the line above feeds runs and prediction
    std::int32_t rawFallback;   // 1: a plane longer coded than raw is stored raw
    std::int32_t limitMode;     // 2: no output limit
    std::int32_t limitOffset1;  // unused with limit mode 2
    std::int32_t limitOffset2;  // unused with limit mode 2
};

// Sample layouts (type codes) of the object entry: bytes per pixel, which is
// also the number of planes, plane c holding byte c of every pixel.
inline constexpr std::int32_t kTarn2Rhv2Gray = 4;       // 1 plane
inline constexpr std::int32_t kTarn2Rhv2FourByte = 14;  // 4 planes
inline constexpr std::int32_t kTarn2Rhv2ThreeByte = 15; // 3 planes
// The layout whose line buffer is Rhv2YuvConv of the line.
inline constexpr std::int32_t kTarn2Rhv2Yuv = 2;

// Planes (bytes per pixel) of a type code; 0 for a code the codec does not
// know.
std::uint32_t Tarn2Rhv2Planes(std::int32_t typeCode);

// Converts n / 2 pairs of four-byte pixels c0 c1 c2 c3. Each pair becomes
// Y0 U V c3, Y1 U V c3 with, per pixel, Y = (c0 + 2 c1 + c2) / 4 rounded
// down, u = (c2 - c1) / 2 and v = (c0 - c1) / 2 rounded toward minus
// infinity, stored as u + 128 and v + 128; U and V are the pair's two
// bytes averaged, rounded down. Lossy: the chroma is halved and shared.
void Rhv2YuvConv(const std::uint8_t* source, std::uint32_t n, std::uint8_t* destination);
// The inverse of each pair: u = U - 128, v = V - 128 (the second pixel's
// copies are ignored), then per pixel c0 = Y - (u >> 1) + ((3v) >> 1),
// c1 = Y - (u >> 1) - (v >> 1), c2 = Y + ((3u) >> 1) - (v >> 1), each held
// to 0..255; c3 is copied.
void Rhv2YuvDeconv(const std::uint8_t* source, std::uint32_t n, std::uint8_t* destination);

// Coding state of one plane; one set per plane index, carried from line to
// line within a call.
struct Tarn2Rhv2PlaneState {
    std::uint8_t last = 255;   // most recent sample value
    std::uint8_t prev = 0;     // most recent value other than `last`
    std::uint32_t run = 1;     // length of the most recent counted run
    std::uint32_t repeat = 1;  // a run length that occurred twice in a row
    std::uint8_t state = 2;    // prefix table: 2, 3 or 4
};

// The run- and value-history updates that coder and decoder share.
//   After a counted run of length n (last-value, previous-value, literal run
//   with n > 0, the run after a literal sequence's terminator).
inline void Tarn2Rhv2CountedRun(Tarn2Rhv2PlaneState& s, std::uint32_t n) {
    if (n == s.run) s.repeat = n;
    s.run = n;
}
//   After each token, for the sample value it ends with (and for every
//   literal of a sequence).
inline void Tarn2Rhv2SeeValue(Tarn2Rhv2PlaneState& s, std::uint8_t v) {
    if (v != s.last) s.prev = s.last;
    s.last = v;
}
// Prediction of a literal at position x of line y from its left neighbour
// and the sample above.
inline std::uint8_t Tarn2Rhv2Predict(std::uint32_t y, std::uint32_t x, std::uint8_t left,
                                     std::uint8_t above) {
    if (y == 0) return x == 0 ? 0 : left;
    return x == 0 ? above : static_cast<std::uint8_t>((left + above) >> 1);
}

namespace tarn2rhv2 {

// Tokens of the line code.
enum Token : int { kAbove, kLastRun, kPrevRun, kLitRun, kLitRepeat, kLitSeq, kTokenCount };

// Number of one bits of each token's prefix (the prefix is that many ones,
// then a zero), by coding state 2, 3, 4; -1 where the token is not used.
inline constexpr int kPrefixOnes[3][kTokenCount] = {
    // above, last, prev, lit run, lit repeat, lit seq
    {0, 2, 1, 3, -1, 4},   // state 2
    {2, 3, 4, 1, -1, 0},   // state 3
    {2, 3, 4, 1, 0, 5},    // state 4
};

}  // namespace tarn2rhv2

namespace tarn2rhv2 {

// How a plane's segment of the line buffer is written.
enum class Segment : std::uint8_t {
    kCoded,   // token code, or raw when the code is longer than the samples
    kStored,  // its width bytes as they are
    kBits,    // bit 0 of each sample, eight per byte, first sample in bit 7
};

// The segment kind of plane c of a type code.
Segment SegmentOf(std::int32_t typeCode, std::uint32_t c);

}  // namespace tarn2rhv2

// Geometry of a checked record.
struct Tarn2Rhv2Geometry {
    std::int32_t typeCode;
    std::uint32_t sampleBits; // 1..8 for the shifting layouts, else 8
    std::uint32_t planes;
    std::uint32_t width;
    std::uint32_t lines;
    std::uint64_t stride;
    std::uint64_t lineBytes;  // width x planes
    std::uint64_t ratBytes;   // 4 x planes x lines
};

// Checks the record: a known type code, width >= 3 (even for code 2), lines
// >= 1, stride >= width x planes, sample bits 1..8 for the shifting layouts
// (5, 7, 11, 13) and the fixed options. False when refused.
bool Tarn2Rhv2CheckParam(const Tarn2Rhv2Param& rec, Tarn2Rhv2Geometry* g);

// Fills the line buffer (width x planes bytes, cut into one segment of
// width bytes per plane) from one source line of the record's layout.
void Tarn2Rhv2FillLine(const Tarn2Rhv2Geometry& g, const std::uint8_t* src, std::uint8_t* line);
// The inverse: writes one image line (width x planes bytes) from the line
// buffer, undoing the layout's conversion.
void Tarn2Rhv2EmptyLine(const Tarn2Rhv2Geometry& g, const std::uint8_t* line, std::uint8_t* dst);

// Codes `rec.lines` lines of the image starting at source[0], stride bytes
// apart, into `coded` (planes one after the other) and writes one big-endian
// 32-bit length per line and plane into `rat`. *sizeOut receives the total
// coded length (0 first). The work area needs 2 x width x planes bytes.
// Answers 0, or -1 when an argument is null, the record is refused, or a
// buffer (source, coded output, RAT, work) is too small; no byte outside the
// spans is touched.
int Tarn2Rhv2Compress(std::span<const std::uint8_t> source, std::span<std::uint8_t> coded,
                      std::span<std::uint8_t> rat, std::span<std::uint8_t> work,
                      const Tarn2Rhv2Param& rec, std::int32_t* sizeOut);
