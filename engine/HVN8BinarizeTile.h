// Threshold stream shared by the ordered-dither and error-diffusion kernels:
// the tiled walk over a threshold matrix record, four thresholds at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/HVN8ESCP2Dth.h"

namespace hvn_bnrz {

// Walks the stored thresholds of one matrix from the group that holds pixel
// `alignedStart` (a multiple of four) of raster row `nozzle`. Moving right by
// a whole matrix width moves the rows down by the y shift; each matrix height
// down the page (through the nozzle number) moves the matrix right by the
// x shift. The start is computed in 64 bits so that the row numbers of long
// roll pages cannot overflow.
class DthStream {
 public:
  DthStream(const HVNESCP2DthSingleInfo& dth, const HVNDthOffEntry& off, std::int64_t alignedStart,
            std::int32_t nozzle)
      : data_(dth.data),
        width_(dth.width),
        rowStep_(std::int64_t{dth.yShift} * dth.stride),
        wrap_(std::int64_t{dth.height} * dth.stride) {
    const std::int64_t w = dth.width;
    const std::int64_t h = dth.height;
    const std::int64_t v = std::int64_t{nozzle} + off.vOffset;
    // (offset + (v / H) x x shift + start) mod W, each term reduced first.
    x_ = (off.hOffset % w + ((v / h) % w) * dth.xShift % w + alignedStart % w) % w;
    // The row phase follows the span start and the horizontal offset only.
    const std::int64_t tiles = (alignedStart + off.hOffset) / w;
    row_ = ((v % h + (dth.yShift * (tiles % h)) % h) % h) * dth.stride;
  }

  // The four thresholds of the next group, then one step right.
  void Next(std::uint32_t t[4]) {
    const std::int64_t pos = row_ + x_;
    if constexpr (std::endian::native == std::endian::little) {
      std::uint64_t v;
      std::memcpy(&v, reinterpret_cast<const unsigned char*>(data_) + 2 * pos, sizeof v);
      t[0] = static_cast<std::uint32_t>(v & 0xFFFF);
      t[1] = static_cast<std::uint32_t>((v >> 16) & 0xFFFF);
      t[2] = static_cast<std::uint32_t>((v >> 32) & 0xFFFF);
      t[3] = static_cast<std::uint32_t>(v >> 48);
    } else {
      for (int p = 0; p < 4; ++p) t[p] = HVNDthElement(data_, pos + p);
    }
    Skip();
  }

  // The thresholds of the next `n` pixels (a multiple of four) into `dst`,
  // one 16-bit value per pixel, moving the walk on by n / 4 groups. Each run
  // along a matrix row is one copy: a group that starts before the width
  // reads on into the row's extension columns, exactly as Next does.
  void Fill(std::uint16_t* dst, std::int64_t n) {
    while (n > 0) {
      const std::int64_t run = std::min<std::int64_t>(n, (width_ - x_ + 3) / 4 * 4);
      const std::int64_t pos = row_ + x_;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, reinterpret_cast<const unsigned char*>(data_) + 2 * pos,
                    static_cast<std::size_t>(run) * 2);
      } else {
        for (std::int64_t p = 0; p < run; ++p) {
          dst[p] = static_cast<std::uint16_t>(HVNDthElement(data_, pos + p));
        }
      }
      dst += run;
      n -= run;
      x_ += run;
      if (x_ >= width_) {
        x_ -= width_;
        row_ += rowStep_;
        if (row_ >= wrap_) row_ -= wrap_;
      }
    }
  }

  // Skips one group without reading it.
  void Skip() {
    x_ += 4;
    if (x_ >= width_) {
      x_ -= width_;
      row_ += rowStep_;
      if (row_ >= wrap_) row_ -= wrap_;
    }
  }

 private:
  const std::uint32_t* data_;
  std::int64_t width_;
  std::int64_t rowStep_;
  std::int64_t wrap_;
  std::int64_t x_;
  std::int64_t row_;
};

// Bit 12 of (threshold - rate) as a 32-bit two's-complement number: 1 exactly
// where the rate exceeds the matrix threshold (threshold = matrix + 8192).
inline std::uint32_t Fires(std::uint32_t threshold, std::int32_t rate) {
  return ((threshold - static_cast<std::uint32_t>(rate)) >> 12) & 1u;
}

// A record the kernels can walk without leaving its rows: at least four
// columns (so one subtraction wraps a column that stepped past the width),
// rows long enough for a group read from the last column, shifts inside the
// matrix and a row offset that fits the data. The data itself cannot be sized
// from the record; its builder allocates height x stride thresholds.
inline bool DthUsable(const HVNESCP2DthSingleInfo& dth, const HVNDthOffEntry& off) {
  if (dth.data == nullptr || dth.width < 4 || dth.height < 1) return false;
  if (std::int64_t{dth.stride} < std::int64_t{dth.width} + 3) return false;
  if (dth.xShift < 0 || dth.xShift >= dth.width) return false;
  if (dth.yShift < 0 || dth.yShift >= dth.height) return false;
  if (std::int64_t{dth.height} * dth.stride > INT32_MAX) return false;
  return off.hOffset >= 0 && off.vOffset >= 0;
}

}  // namespace hvn_bnrz
