// RHV2 line codec: the lossless coder of image planes behind RHV2 objects
// (escp3/rhv2.h), and what it shares with the decoder
// (escp3/tarn2rhv2decomp.h).
//
// A strip of lines is coded one plane at a time (one plane per byte of the
// pixel). Every plane of every line is an independent bit stream, packed
// from the least significant bit of each byte upwards and padded with zero
// bits to a whole byte. It is a sequence of tokens, each introduced by a
// unary prefix (k one bits, then a zero) whose meaning depends on the
// plane's coding state:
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
#pragma once

#include <cstdint>
#include <span>

// Codec parameter record. The object entry always passes inter-line coding
// 1, raw fallback 1, source advance 2, alignment 0 and output limit mode 2
// (no limit); the codec refuses any other combination.
struct Tarn2Rhv2Param {
    std::int32_t width;         // samples per plane (at least 3)
    std::int32_t lines;         // lines to code
    std::int32_t typeCode;      // sample layout: 4, 14 or 15
    std::int32_t sampleBits;    // only for the shifting layouts; ignored here
    std::int32_t sourceAdvance; // 2: the source moves on by the stride per line
    std::int32_t outputAlign;   // 0: planes follow each other directly
    std::int32_t stride;        // bytes between source (or destination) lines
    std::int32_t interLine;     // 1: the line above feeds runs and prediction
    std::int32_t rawFallback;   // 1: a plane longer coded than raw is stored raw
    std::int32_t limitMode;     // 2: no output limit
    std::int32_t limitOffset1;  // unused with limit mode 2
    std::int32_t limitOffset2;  // unused with limit mode 2
};

// Sample layouts (type codes) the codec handles: bytes per pixel, which is
// also the number of planes, plane c holding byte c of every pixel.
inline constexpr std::int32_t kTarn2Rhv2Gray = 4;       // 1 plane
inline constexpr std::int32_t kTarn2Rhv2FourByte = 14;  // 4 planes
inline constexpr std::int32_t kTarn2Rhv2ThreeByte = 15; // 3 planes

// Planes of a type code; 0 for a layout the codec does not handle.
std::uint32_t Tarn2Rhv2Planes(std::int32_t typeCode);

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

// Geometry of a checked record.
struct Tarn2Rhv2Geometry {
    std::uint32_t planes;
    std::uint32_t width;
    std::uint32_t lines;
    std::uint64_t stride;
    std::uint64_t lineBytes;  // width x planes
    std::uint64_t ratBytes;   // 4 x planes x lines
};

// Checks the record: a handled type code, width >= 3, lines >= 1,
// stride >= width x planes and the fixed options. False when refused.
bool Tarn2Rhv2CheckParam(const Tarn2Rhv2Param& rec, Tarn2Rhv2Geometry* g);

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
