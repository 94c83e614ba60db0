/*
 * Builds dither-matrix data for tests and tools. DitherMatrix packs a threshold grid into 16-bit
 * halves of 32-bit words, with each row padded out to a row stride. The free functions encode
 * threshold-matrix, block-matrix, dither-switch and dither-offset resources as little-endian byte
 * arrays, with bytes 0..3 left zero and a four-byte magic at 4..7. Bayer16, Bayer8 and
 * VoidAndCluster make threshold grids in roughly the 0..4095 range, and Permutation makes seeded
 * shuffles. The Damaged*Resources lists take valid resources from these builders and change or cut
 * one thing in each through With and Cut.
 */
#include "tools/lib/dither_matrix.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace qr_tools {

// Throws std::invalid_argument unless `thresholds` holds exactly width x height entries. Each
// stored value is the threshold plus `addition`, kept to its low 16 bits. info_ keeps
// words_.data(), so words_ must not be reassigned or resized after construction.
DitherMatrix::DitherMatrix(int width, int height, const std::vector<int>& thresholds, int xShift,
                           int yShift, int addition)
    : width_(width), matrix_(thresholds) {
  if (width <= 0 || height <= 0 ||
      thresholds.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("matrix size");
  }
  const int stride = HVNDthRowStride(width, 4);
  const std::size_t count = static_cast<std::size_t>(stride) * height;
  // Two 16-bit entries share each word. For an odd count, (count + 1) / 2 words leave the high
  // half of the last word zero, and the zero fill lets put combine halves with |=.
  words_.assign((count + 1) / 2, 0);
  auto put = [this](std::size_t t, int value) {
    // Even index t goes in the low half and odd t in the high half of words_[t / 2]. For example,
    // t = 5 lands in bits 16..31 of words_[2].
    words_[t / 2] |= (static_cast<std::uint32_t>(value) & 0xFFFFu) << ((t & 1) * 16);
  };
  for (int r = 0; r < height; ++r) {
    const int next = (r + yShift) % height;
    for (int i = 0; i < stride; ++i) {
      // Entries past `width` continue with the row yShift rows further down, wrapping at the
      // bottom. With width 4, a stride of 6, height 4 and yShift 1, entries 4 and 5 of row 3 take
      // cells 0 and 1 of row 0.
      const int v = i < width ? threshold(i, r) : threshold((i - width) % width, next);
      put(static_cast<std::size_t>(r) * stride + i, v + addition);
    }
  }
  info_ = HVNESCP2DthSingleInfo{width, height, xShift, yShift, words_.data(), stride};
}

// Returns 0 .. width*height-1, shuffled from the last position down by a swap with an
// earlier-or-same position. The same seed always gives the same order.
std::vector<int> DitherMatrix::Permutation(int width, int height, std::uint32_t seed) {
  std::vector<int> m(static_cast<std::size_t>(width) * height);
  std::iota(m.begin(), m.end(), 0);
  std::uint32_t x = seed;
  for (std::size_t i = m.size(); i > 1; --i) {
    // The step is a fixed linear congruential generator. Bits 8 and up of the state choose the
    // swap partner from positions 0 .. i-1.
    x = x * 69069u + 62003u;
    std::swap(m[i - 1], m[(x >> 8) % i]);
  }
  return m;
}

}  // namespace qr_tools

namespace qr_tools {

namespace {

// The largest threshold that the headers announce. Bayer16 reaches exactly this value: 255 x 16.
constexpr int kMaxThreshold = 4080;

// Writes a 16-bit little-endian value: the low byte at `at`, the high byte after it. Higher bits
// are dropped.
void Put16(ResBytes* b, std::size_t at, int v) {
  (*b)[at] = static_cast<std::uint8_t>(v);
  (*b)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Writes the low 32 bits little-endian, so negative values appear in two's complement, for example
// -8 as F8 FF FF FF.
void Put32(ResBytes* b, std::size_t at, std::int64_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Magic(ResBytes* b, std::uint8_t m0, std::uint8_t m1, std::uint8_t m2, std::uint8_t m3) {
  (*b)[4] = m0;
  (*b)[5] = m1;
  (*b)[6] = m2;
  (*b)[7] = m3;
}

void CheckMatrix(int width, int height, const std::vector<int>& thresholds) {
  if (width <= 0 || height <= 0 ||
      thresholds.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("matrix size");
  }
}

// A copy of `b` with one change.
template <class Change>
ResBytes With(const ResBytes& b, Change change) {
  ResBytes r = b;
  change(&r);
  return r;
}

// Keeps the first `size` bytes, or all of them when `size` exceeds the length.
ResBytes Cut(const ResBytes& b, std::size_t size) {
  return ResBytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(size, b.size())));
}

}  // namespace

// Lays out a 28-byte header followed by the cells in row-major order. `bits` == 16 stores two
// bytes per cell. Any other value packs each cell into 12 bits.
ResBytes ThresholdMatrixResource(int width, int height, const std::vector<int>& thresholds,
                                 int bits, int shift, int direction) {
  CheckMatrix(width, height, thresholds);
  const std::size_t cells = thresholds.size();
  // In 12-bit form, two cells share three bytes, and a final unpaired cell takes two. For 256
  // cells that is 3*255/2+2 = 384 bytes; for 3 cells it is 5.
  const std::size_t dataBytes = bits == 16 ? 2 * cells : 3 * (cells - 1) / 2 + 2;
  ResBytes b(28 + dataBytes, 0);
  Magic(&b, 0xCF, 0xF9, 0x2E, 0x47);
  b[8] = 3;
  b[9] = 3;
  Put16(&b, 10, 28);
  Put16(&b, 12, width);
  Put16(&b, 14, height);
  Put32(&b, 16, kMaxThreshold);
  // Bytes 22 and 23 differ by bit depth: 2 and 0 for 16-bit data, 1 and 4 otherwise.
  b[22] = bits == 16 ? 2 : 1;
  b[23] = bits == 16 ? 0 : 4;
  Put16(&b, 24, shift);
  b[26] = static_cast<std::uint8_t>(direction);
  // In 12-bit form, cells 2j and 2j+1 share the byte at 28+3j+1. Both write into it with |=, which
  // needs the zero fill. For example, 0xABC then 0x123 give BC, 3A, 12. Bits above 11 are lost.
  for (std::size_t i = 0; i < cells; ++i) {
    const int t = thresholds[i];
    if (bits == 16) {
      Put16(&b, 28 + 2 * i, t);
    } else if (i % 2 == 0) {
      // Cell 2j: low byte, then its high nibble in the low half of the next.
      b[28 + 3 * i / 2] = static_cast<std::uint8_t>(t);
      b[28 + 3 * i / 2 + 1] |= static_cast<std::uint8_t>((t >> 8) & 0x0F);
    } else {
      // Cell 2j + 1: low nibble in the high half of the shared byte, then the rest.
      b[28 + 3 * i / 2] |= static_cast<std::uint8_t>((t & 0x0F) << 4);
      b[28 + 3 * i / 2 + 1] = static_cast<std::uint8_t>(t >> 4);
    }
  }
  return b;
}

// Cuts the matrix into blockWidth x blockHeight blocks and throws unless they tile it exactly.
// Blocks are stored in row-major order, each holding one 16-bit entry per cell.
ResBytes BlockMatrixResource(int width, int height, const std::vector<int>& thresholds,
                             int blockWidth, int blockHeight, int shiftH, int shiftV, int gap) {
  CheckMatrix(width, height, thresholds);
  if (blockWidth <= 0 || blockHeight <= 0 || width % blockWidth != 0 || height % blockHeight != 0) {
    throw std::invalid_argument("block shape");
  }
  const int cells = blockWidth * blockHeight;
  const int perRow = width / blockWidth;
  const int count = perRow * (height / blockHeight);
  // Data starts after the 72-byte header plus `gap` zero bytes; the header records this offset at
  // byte 12. Header bytes not written stay zero.
  const std::size_t data = 72 + static_cast<std::size_t>(gap);
  ResBytes b(data + 2 * static_cast<std::size_t>(count) * cells, 0);
  Magic(&b, 0xE7, 0xCB, 0x0D, 0x1E);
  Put32(&b, 8, 2);
  Put32(&b, 12, static_cast<std::int64_t>(data));
  Put32(&b, 16, cells);
  Put32(&b, 20, blockWidth);
  Put32(&b, 24, blockHeight);
  Put32(&b, 28, count);
  Put32(&b, 32, width);
  Put32(&b, 36, height);
  Put32(&b, 40, kMaxThreshold);
  Put32(&b, 52, shiftH);
  Put32(&b, 56, shiftV);
  Put32(&b, 68, gap);
  std::vector<int> cell(static_cast<std::size_t>(cells));
  std::vector<int> byRank(static_cast<std::size_t>(cells));
  // Block k starts at column blockWidth*(k % perRow) and row blockHeight*(k / perRow). For Bayer8
  // in 4x2 blocks, perRow is 2, so block 3 starts at column 4, row 2.
  for (int k = 0; k < count; ++k) {
    const int left = blockWidth * (k % perRow);
    const int top = blockHeight * (k / perRow);
    for (int e = 0; e < cells; ++e) {
      cell[e] = thresholds[static_cast<std::size_t>(top + e / blockWidth) * width + left +
                           e % blockWidth];
    }
    // Cells in rank order (ties by cell number); entry r holds the threshold
    // of rank r and the rank of cell r.
    std::iota(byRank.begin(), byRank.end(), 0);
    std::stable_sort(byRank.begin(), byRank.end(), [&](int a, int c) { return cell[a] < cell[c]; });
    std::vector<int> rank(static_cast<std::size_t>(cells));
    for (int r = 0; r < cells; ++r) rank[byRank[r]] = r;
    // Entry e packs the threshold of rank e in its low 12 bits and the rank of cell e above them.
    // For block thresholds {30, 10, 20}, byRank is {1, 2, 0} and rank is {2, 0, 1}, so the entries
    // are 10|2<<12, 20|0<<12 and 30|1<<12.
    for (int e = 0; e < cells; ++e) {
      Put16(&b, data + 2 * (static_cast<std::size_t>(k) * cells + e),
            cell[byRank[e]] | (rank[e] << 12));
    }
  }
  return b;
}

// Each area is a list of one value per colour, and every list must be as long as the first,
// otherwise this throws. Lists sit after a 16-byte header. When there are several areas, or
// `severalAreas` is set, a table of 32-bit list offsets comes between the header and the lists.
ResBytes DitherSwitchResource(const std::vector<std::vector<int>>& areas, bool severalAreas) {
  if (areas.empty()) throw std::invalid_argument("no area");
  const std::size_t colors = areas[0].size();
  const bool several = severalAreas || areas.size() > 1;
  // Two areas of four colours give lists starting at 24, offsets 24 and 32 at bytes 16 and 20, and
  // 40 bytes in all.
  const std::size_t lists = 16 + (several ? 4 * areas.size() : 0);
  ResBytes b(lists + 2 * colors * areas.size(), 0);
  Magic(&b, 0xFC, 0xF9, 0x2E, 0xB8);
  b[8] = several ? 2 : 1;
  b[9] = static_cast<std::uint8_t>(colors);
  b[10] = static_cast<std::uint8_t>(several ? areas.size() : 0);
  for (std::size_t a = 0; a < areas.size(); ++a) {
    if (areas[a].size() != colors) throw std::invalid_argument("list length");
    const std::size_t at = lists + 2 * colors * a;
    if (several) Put32(&b, 16 + 4 * a, static_cast<std::int64_t>(at));
    for (std::size_t c = 0; c < colors; ++c) Put16(&b, at + 2 * c, areas[a][c]);
  }
  return b;
}

// The header records version 1, table offset 20 and the rule count. Each rule then takes six
// bytes.
ResBytes DitherOffsetResource(const std::vector<OffsetRule>& rules) {
  ResBytes b(20 + 6 * rules.size(), 0);
  Magic(&b, 0xE7, 0xCB, 0x0D, 0xFF);
  Put32(&b, 8, 1);
  Put32(&b, 12, 20);
  Put32(&b, 16, static_cast<std::int64_t>(rules.size()));
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const OffsetRule& o = rules[r];
    const int v[6] = {o.hMul, o.hDiv, o.hAdd, o.vMul, o.vDiv, o.vAdd};
    // Each of the six fields keeps only its low byte.
    for (int i = 0; i < 6; ++i) b[20 + 6 * r + i] = static_cast<std::uint8_t>(v[i]);
  }
  return b;
}

namespace {

// Recursive Bayer index matrix of size n (a power of two): 0 .. n^2 - 1.
std::vector<int> BayerIndex(int n) {
  // Each doubling places four copies of the current matrix, times 4, into the quadrants, adding 0,
  // 2, 3 and 1. From {0} this gives 0 2 / 3 1. The next step's top row is then 0 8 2 10.
  std::vector<int> m{0};
  for (int s = 1; s < n; s *= 2) {
    std::vector<int> next(static_cast<std::size_t>(4 * s * s));
    const int quad[4] = {0, 2, 3, 1};  // top-left, top-right, bottom-left, bottom-right
    for (int q = 0; q < 4; ++q) {
      for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
          next[static_cast<std::size_t>((q / 2) * s + y) * 2 * s + (q % 2) * s + x] =
              4 * m[static_cast<std::size_t>(y) * s + x] + quad[q];
        }
      }
    }
    m = std::move(next);
  }
  return m;
}

std::vector<int> Scaled(std::vector<int> m, int factor) {
  for (int& v : m) v *= factor;
  return m;
}

// Rule p for p in 0..n-1 is {p, n, 0, p, 8, p}, so OffsetRules4 gives four rules and OffsetRules8
// gives eight.
std::vector<OffsetRule> Rules(int n) {
  std::vector<OffsetRule> r;
  for (int p = 0; p < n; ++p) r.push_back({p, n, 0, p, 8, p});
  return r;
}

}  // namespace

// Indices 0..255 times 16 give thresholds 0..4080.
std::vector<int> Bayer16() { return Scaled(BayerIndex(16), 16); }
// Indices 0..63 times 64 give thresholds 0..4032.
std::vector<int> Bayer8() { return Scaled(BayerIndex(8), 64); }
// Throws unless both sides are 2..256. Returns one threshold per cell in row-major order, from a
// ranking that is fixed by `seed` and `sigma`.
std::vector<int> VoidAndCluster(int width, int height, std::uint32_t seed, double sigma) {
  if (width < 2 || height < 2 || width > 256 || height > 256)
    throw std::invalid_argument("void-and-cluster size out of range");
  const int n = width * height;
  // Filter weight by toroidal offset (dx, dy), the distance taken the short
  // way round so that the tiled matrix has no seams.
  std::vector<double> kernel(static_cast<std::size_t>(n));
  // Offsets wrap at the edges: with width 8, dx = 6 counts as distance 2.
  for (int dy = 0; dy < height; ++dy) {
    const int wy = std::min(dy, height - dy);
    for (int dx = 0; dx < width; ++dx) {
      const int wx = std::min(dx, width - dx);
      kernel[static_cast<std::size_t>(dy * width + dx)] =
          std::exp(-(wx * wx + wy * wy) / (2.0 * sigma * sigma));
    }
  }
  std::vector<std::uint8_t> on(static_cast<std::size_t>(n), 0);
  std::vector<double> energy(static_cast<std::size_t>(n), 0.0);
  // Adds (or, with sign -1, removes) one cell's Gaussian to every cell's energy, measured by the
  // wrapped offset. `energy` therefore always equals the sum over the lit cells.
  auto apply = [&](int cell, double sign) {
    const int cx = cell % width;
    const int cy = cell / width;
    for (int y = 0; y < height; ++y) {
      const int dy = (y - cy + height) % height;
      for (int x = 0; x < width; ++x) {
        const int dx = (x - cx + width) % width;
        energy[static_cast<std::size_t>(y * width + x)] +=
            sign * kernel[static_cast<std::size_t>(dy * width + dx)];
      }
    }
  };
  // The tightest cluster: the lit cell of most energy; the largest void:
  // the dark cell of least energy. First index wins a tie.
  auto extreme = [&](bool lit) {
    // Returns -1 when no cell is in the wanted state.
    int best = -1;
    for (int i = 0; i < n; ++i) {
      if ((on[static_cast<std::size_t>(i)] != 0) != lit) continue;
      if (best < 0 || (lit ? energy[static_cast<std::size_t>(i)] > energy[static_cast<std::size_t>(best)]
                           : energy[static_cast<std::size_t>(i)] < energy[static_cast<std::size_t>(best)]))
        best = i;
    }
    return best;
  };
  // Starting pattern: a tenth of the cells from a fixed generator, then
  // cluster-to-void swaps until the pattern is stable.
  std::uint32_t state = seed * 2654435761u + 1u;
  // At least one cell starts lit; a 16x16 grid starts with 25. Draws that hit an already-lit cell
  // are repeated, so exactly `initial` cells are placed.
  const int initial = std::max(1, n / 10);
  for (int placed = 0; placed < initial;) {
    state = state * 1664525u + 1013904223u;
    const int cell = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    if (on[static_cast<std::size_t>(cell)] != 0) continue;
    on[static_cast<std::size_t>(cell)] = 1;
    apply(cell, 1.0);
    ++placed;
  }
  // Each round moves the tightest cluster into the largest void, so the lit count stays at
  // `initial`. The loop stops when the void found is the cell just removed, or after n rounds.
  for (int round = 0; round < n; ++round) {
    const int cluster = extreme(true);
    on[static_cast<std::size_t>(cluster)] = 0;
    apply(cluster, -1.0);
    const int gap = extreme(false);
    on[static_cast<std::size_t>(gap)] = 1;
    apply(gap, 1.0);
    if (gap == cluster) break;
  }
  std::vector<int> rank(static_cast<std::size_t>(n), 0);
  // Ranks below the starting count: take clusters away one by one (on a
  // copy), the last one taken gets rank 0.
  {
    std::vector<std::uint8_t> keep = on;
    std::vector<double> keepEnergy = energy;
    // Removing the `initial` lit cells one at a time gives each of them a distinct rank below
    // `initial`. The saved pattern and energy are restored afterwards, so filling starts from the
    // stable pattern.
    for (int r = initial - 1; r >= 0; --r) {
      const int cluster = extreme(true);
      on[static_cast<std::size_t>(cluster)] = 0;
      apply(cluster, -1.0);
      rank[static_cast<std::size_t>(cluster)] = r;
    }
    on = std::move(keep);
    energy = std::move(keepEnergy);
  }
  // The rest: fill the largest void one by one.
  for (int r = initial; r < n; ++r) {
    // Each still-dark cell is lit once, so together with the removal pass every cell gets a
    // distinct rank from 0 to n-1.
    const int gap = extreme(false);
    on[static_cast<std::size_t>(gap)] = 1;
    apply(gap, 1.0);
    rank[static_cast<std::size_t>(gap)] = r;
  }
  // Rank r becomes r*4096/n, computed in 64 bits, so values stay below 4096. For n = 256, rank 255
  // becomes 4080.
  for (int& v : rank) v = static_cast<int>(static_cast<std::int64_t>(v) * 4096 / n);
  return rank;
}

std::vector<OffsetRule> OffsetRules4() { return Rules(4); }
std::vector<OffsetRule> OffsetRules8() { return Rules(8); }

// Each entry pairs a description, a copy of a valid resource with one field changed or its bytes
// cut, and a number. The bases are a 16-bit and a 12-bit 16x16 Bayer matrix of 540 and 412 bytes,
// and an 8x8 matrix in 4x2 blocks: eight blocks of eight cells, 200 bytes.
std::vector<DamagedResource> DamagedMatrixResources() {
  const ResBytes m16 = ThresholdMatrixResource(16, 16, Bayer16());
  const ResBytes m12 = ThresholdMatrixResource(16, 16, Bayer16(), 12);
  const ResBytes blk = BlockMatrixResource(8, 8, Bayer8(), 4, 2);
  auto at16 = [](std::size_t at, int v) { return [at, v](ResBytes* b) { Put16(b, at, v); }; };
  auto at32 = [](std::size_t at, std::int64_t v) {
    return [at, v](ResBytes* b) { Put32(b, at, v); };
  };
  auto byte = [](std::size_t at, int v) {
    return [at, v](ResBytes* b) { (*b)[at] = static_cast<std::uint8_t>(v); };
  };
  // Entries that change two fields keep the other field consistent so that only one thing is off.
  // The gap of 1000 comes with a data offset of 1072, and the announced 2^30 blocks come with a
  // width of 2^30. The comma in those lambdas runs both writes.
  return {
      {"neither magic", With(m16, byte(7, 0x48)), 4951},
      {"shorter than the magic", Cut(m16, 7), 4951},
      {"matrix header cut", Cut(m16, 27), 4951},
      {"matrix byte 8 not 3", With(m16, byte(8, 2)), 4952},
      {"matrix byte 9 not 3", With(m16, byte(9, 4)), 4952},
      {"matrix maximum 4095", With(m16, at32(16, 4095)), 4953},
      {"matrix width 0", With(m16, at16(12, 0)), 4954},
      {"matrix height 0", With(m16, at16(14, 0)), 4954},
      {"matrix narrower than 4", With(m16, at16(12, 3)), 4954},
      {"matrix direction 2", With(m16, byte(26, 2)), 4955},
      {"matrix vertical shift of the height", With(m16, at16(24, 16)), 4955},
      {"matrix horizontal shift of the width",
       With(m16, [](ResBytes* b) { (*b)[26] = 1, Put16(b, 24, 16); }), 4955},
      {"matrix threshold size 2/4", With(m16, byte(23, 4)), 4956},
      {"matrix threshold size 1/0", With(m16, byte(22, 1)), 4956},
      {"matrix byte 27", With(m16, byte(27, 1)), 4957},
      {"matrix data cut", Cut(m16, m16.size() - 1), 4954},
      {"12-bit matrix data cut", Cut(m12, m12.size() - 1), 4954},
      {"matrix data offset past the end", With(m16, at16(10, 0xFFFF)), 4954},
      {"matrix of 65535 x 65535",
       With(m16, [](ResBytes* b) { Put16(b, 12, 0xFFFF), Put16(b, 14, 0xFFFF); }), 4954},
      {"block version 3", With(blk, at32(8, 3)), 4952},
      {"block header cut", Cut(blk, 71), 4980},
      {"block data offset not 72 + gap", With(blk, at32(12, 73)), 4980},
      {"block gap past the end",
       With(blk, [](ResBytes* b) { Put32(b, 68, 1000), Put32(b, 12, 1072); }), 4980},
      {"block maximum 4095", With(blk, at32(40, 4095)), 4981},
      {"block width 0", With(blk, at32(32, 0)), 4982},
      {"block height negative", With(blk, at32(36, -8)), 4982},
      {"block width 5 cells", With(blk, at32(20, 5)), 4983},
      {"16 cells as 4 x 2", With(blk, at32(16, 16)), 4983},
      {"12 cells per block", With(blk, at32(16, 12)), 4984},
      {"width not a multiple", With(blk, at32(32, 10)), 4985},
      {"height not a multiple", With(blk, at32(36, 9)), 4986},
      {"wrong block count", With(blk, at32(28, 7)), 4987},
      {"both shifts", With(blk, [](ResBytes* b) { Put32(b, 52, 4), Put32(b, 56, 2); }), 4988},
      {"horizontal shift off the blocks", With(blk, at32(52, 2)), 4989},
      {"horizontal shift of the width", With(blk, at32(52, 8)), 4989},
      {"horizontal shift negative", With(blk, at32(52, -4)), 4989},
      {"vertical shift off the blocks", With(blk, at32(56, 3)), 4990},
      {"vertical shift of the height", With(blk, at32(56, 8)), 4990},
      {"value at 60", With(blk, at32(60, 1)), 4991},
      {"block data cut", Cut(blk, blk.size() - 1), 4980},
      {"2^30 blocks announced",
       With(blk, [](ResBytes* b) { Put32(b, 32, 0x40000000), Put32(b, 28, 0x40000000); }), 4980},
  };
}

// The bases are one area of four colours, which has no offset table and is 24 bytes, and two
// areas, which have offsets at 16 and 20 and are 40 bytes.
std::vector<DamagedResource> DamagedSwitchResources() {
  const ResBytes one = DitherSwitchResource({{1, 2, 3, 4}});
  const ResBytes two = DitherSwitchResource({{1, 2, 3, 4}, {5, 6, 7, 8}});
  auto byte = [](std::size_t at, int v) {
    return [at, v](ResBytes* b) { (*b)[at] = static_cast<std::uint8_t>(v); };
  };
  // Cutting `two` to 20 bytes keeps only the first list offset. Twelve colours over two areas need
  // 48 bytes of lists after byte 24, more than the 40 bytes present.
  return {
      {"magic", With(one, byte(4, 0xFD)), 5151},
      {"header cut", Cut(one, 15), 5151},
      {"13 colours", With(one, byte(9, 13)), 5155},
      {"form 3", With(one, byte(8, 3)), 5152},
      {"form 0", With(two, byte(8, 0)), 5152},
      {"7 areas", With(two, byte(10, 7)), 5156},
      {"one-area list cut", Cut(one, one.size() - 1), 5152},
      {"area list cut", Cut(two, two.size() - 1), 5152},
      {"area offsets cut", Cut(two, 20), 5152},
      {"area offset past the end", With(two, [](ResBytes* b) { Put32(b, 20, 0xFFFFFFFF); }), 5152},
      {"more colours than the lists hold", With(two, byte(9, 12)), 5152},
  };
}

// The base holds the four OffsetRules4 rules: a 20-byte header plus 24 bytes of rules.
std::vector<DamagedResource> DamagedOffsetResources() {
  const ResBytes off = DitherOffsetResource(OffsetRules4());
  return {
      {"magic", With(off, [](ResBytes* b) { (*b)[7] = 0xFE; }), 5051},
      {"header cut", Cut(off, 19), 5051},
      {"version 2", With(off, [](ResBytes* b) { Put32(b, 8, 2); }), 5052},
      {"rule table cut", Cut(off, off.size() - 1), 5052},
      {"rule table past the end", With(off, [](ResBytes* b) { Put32(b, 12, 0xFFFFFFF0); }), 5052},
      {"2^31 rules", With(off, [](ResBytes* b) { Put32(b, 16, 0x80000000); }), 5052},
      {"2^29 rules", With(off, [](ResBytes* b) { Put32(b, 16, 0x20000000); }), 5052},
  };
}

}  // namespace qr_tools
