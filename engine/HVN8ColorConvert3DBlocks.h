// Vector stages of the 3D kernels' batched walk. A batch is up to
// kBatchBlocks 2 x 2 blocks of a line pair at repeat mode 1: the six
// channels (R, G, B of line 0, then of line 1) are first laid out as planes
// of 8-bit levels, two pixels per block, then every block's detail distance
// and channel sums come out of one pass over whole vectors. Each function is
// compiled for every instruction set Highway supports and picked at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hvn_cc3d {

// Blocks per batch; a multiple of the widest vector's 16-bit lane count.
inline constexpr int kBatchBlocks = 128;
inline constexpr int kBatchPixels = 2 * kBatchBlocks;

// Six level planes and two intent planes of one batch, pixel p of a plane
// at [p]. The bytes before the first plane let the vector stage read each
// block's left neighbour (its result for block 0 is not used).
struct BatchLevels {
  alignas(64) std::uint8_t before[64];
  std::uint8_t plane[6][kBatchPixels];
  std::uint8_t intent[2][kBatchPixels];
};

// Per block b of a batch (pixels 2b and 2b + 1 of each line, called a and b
// below, line 0 then line 1):
//   flags[b]     kDetail: some channel has |0a - 1b|, |0b - 0a| or |0b - 1a|
//                above 25, or the four pixels are not all of one LUT class
//                (class 1: intent & 3 = 1); kClass1: pixel 0a is of class 1;
//                kNearLeft (b > 0): pixel 0a lies within 8, 8, 20 of block
//                b - 1's pixel 0a in R, G, B and is of its class
//   sum[c][b]    0a + 0b + 1a + 1b of channel c
//   x[1 + b]     the random state x of the block (x[0]: of the block before)
//   e[b]         the rounding threshold: (x >> 24) & 0xFE of the block when
//                it draws afresh, else of the block before XOR 0x80
//   cellA[b], cellB[b]
//                cell indexes of the flat lookup: channel means
//                m = (sum + ((x >> 23) & 3)) >> 2, grid coordinates
//                (gridPos[m] + (e >> 1)) >> 8 and (gridPos[m] + (e >> 1) +
//                128) >> 8, index (r << 12) | (g << 6) | b
struct BatchTests {
  alignas(64) std::uint16_t flags[kBatchBlocks];
  alignas(64) std::uint16_t sum[3][kBatchBlocks];
  alignas(64) std::uint32_t x[kBatchBlocks + 1];
  alignas(64) std::uint32_t e[kBatchBlocks];
  alignas(64) std::uint32_t cellA[kBatchBlocks];
  alignas(64) std::uint32_t cellB[kBatchBlocks];
};

inline constexpr std::uint16_t kDetail = 1;
inline constexpr std::uint16_t kClass1 = 2;
inline constexpr std::uint16_t kNearLeft = 4;

// Fills the tests of blocks [0, blocks) (blocks <= kBatchBlocks). Lanes past
// `blocks` are computed from whatever the planes hold there. xBefore is the
// random state of the block before the batch, x0 that of block 0; block b
// draws afresh when b is even and firstFresh, or odd and not firstFresh (e[0]
// of a block 0 that does not draw takes xBefore's draw: the caller corrects
// it where the remembered draw differs). gridPos: 256 grid positions, 8.8.
void TestBlocks(const BatchLevels& in, int blocks, const std::int32_t* gridPos,
                std::uint32_t xBefore, std::uint32_t x0, bool firstFresh, BatchTests& out);

// The kernels' random step x * 69069 + 62003.
inline constexpr std::uint32_t kRandomMul = 69069u;
inline constexpr std::uint32_t kRandomAdd = 62003u;

// Line 0 of a batch's ink values from lane words: words[w * kBatchBlocks +
// b] holds, in its four 16-bit lanes, block b's byte pairs (columns 2b and
// 2b + 1) of inks 8 (w / 2) + 2 (w % 2) + {0, 1, 4, 5}. The pairs of inks
// below `inks` go to line 0 of their planes (ink k's line 0 at lines + 2k x
// kBatchPixels) for blocks [0, blocks) rounded up to whole vectors.
void SpreadLine0(const std::uint64_t* words, int laneWords, int inks, int blocks,
                 std::uint8_t* lines);

// Line 1 of a batch's ink values: a flat block writes its values to line 0
// only, a detail block to both lines and 0xFF to its two bytes of `detail`
// (0 elsewhere). For each of `inks` planes (line 0 at lines + 2k x
// kBatchPixels, line 1 right after it) line 1 becomes line 0 where detail is
// 0 over the first `bytes` bytes (rounded up to whole vectors).
void MergeLine1(std::uint8_t* lines, int inks, const std::uint8_t* detail, int bytes);

// Splits `pixels` interleaved 8-bit RGB pixels into three planes. Reads
// exactly 3 x pixels bytes.
void SplitRgb8(const std::uint8_t* rgb, int pixels, std::uint8_t* r, std::uint8_t* g,
               std::uint8_t* b);

}  // namespace hvn_cc3d
