#include "tools/lib/dither_matrix.h"

#include <numeric>
#include <stdexcept>
#include <utility>

namespace qr_tools {

DitherMatrix::DitherMatrix(int width, int height, const std::vector<int>& thresholds, int xShift,
                           int yShift, int addition)
    : width_(width), matrix_(thresholds) {
  if (width <= 0 || height <= 0 ||
      thresholds.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("matrix size");
  }
  const int stride = HVNDthRowStride(width, 4);
  const std::size_t count = static_cast<std::size_t>(stride) * height;
  words_.assign((count + 1) / 2, 0);
  auto put = [this](std::size_t t, int value) {
    words_[t / 2] |= (static_cast<std::uint32_t>(value) & 0xFFFFu) << ((t & 1) * 16);
  };
  for (int r = 0; r < height; ++r) {
    const int next = (r + yShift) % height;
    for (int i = 0; i < stride; ++i) {
      const int v = i < width ? threshold(i, r) : threshold((i - width) % width, next);
      put(static_cast<std::size_t>(r) * stride + i, v + addition);
    }
  }
  info_ = HVNESCP2DthSingleInfo{width, height, xShift, yShift, words_.data(), stride};
}

std::vector<int> DitherMatrix::Permutation(int width, int height, std::uint32_t seed) {
  std::vector<int> m(static_cast<std::size_t>(width) * height);
  std::iota(m.begin(), m.end(), 0);
  std::uint32_t x = seed;
  for (std::size_t i = m.size(); i > 1; --i) {
    x = x * 69069u + 62003u;
    std::swap(m[i - 1], m[(x >> 8) % i]);
  }
  return m;
}

}  // namespace qr_tools
