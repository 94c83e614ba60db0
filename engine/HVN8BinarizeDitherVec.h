// Vector form of the ordered-dither kernels, compiled for every instruction
// set the build supports and chosen for the running processor on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/win_def.h"
#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8ESCP2Dth.h"

namespace hvn_bnrz {

// The arguments of one kernel call.
struct DitherCall {
  BYTE* out;
  HVNBnrzCountArray* counts;
  const void* ink;
  const HVNRateTable* tables;
  const HVNESCP2DthSingleInfo* dth;
  const HVNDthOffEntry* off;
  std::int32_t start;
  std::int32_t length;
  std::int32_t nozzle;
};

// Low and high bytes of the low 16 bits of the rates for every 8-bit table
// index (rate r of index v in lo[r][v], hi[r][v]), indexes past the table's
// last row holding that row's rates. The fire test reads no more of a rate
// than its low 13 bits, so these planes decide exactly what the 32-bit rates
// decide.
struct RatePlanes {
  alignas(64) std::uint8_t lo[3][256];
  alignas(64) std::uint8_t hi[3][256];
};

// One set of planes with the table it was built from, so that it is rebuilt
// only when the table changes.
struct RatePlanesEntry {
  const std::int32_t* rates = nullptr;
  std::int32_t rows = 0;
  int width = 0;
  std::int32_t copy[256 * 3];
  RatePlanes planes;
};

// The last few entries of one kind a thread built, made on the thread's first
// use, so threads that never look anything up carry none of them.
template <class Entry, int N = 8>
struct RecentEntries {
  Entry entry[N];
  int next = 0;

  static RecentEntries& OfThread() {
    thread_local std::unique_ptr<RecentEntries> recent;
    if (!recent) recent = std::make_unique<RecentEntries>();
    return *recent;
  }
  // The first entry `match` accepts, or none.
  template <class Match>
  Entry* Find(Match match) {
    for (Entry& e : entry) {
      if (match(e)) return &e;
    }
    return nullptr;
  }
  // The entry to rebuild: the oldest.
  Entry& Oldest() {
    Entry& e = entry[next];
    next = (next + 1) % N;
    return e;
  }
};

// The planes of `table` for `width` rates per row (1 or 3): from `own` when
// given (rebuilt there when the table changed), else from a cache kept per
// thread for the last few tables.
const RatePlanes& RatePlanesOf(const HVNRateTable& table, int width,
                               RatePlanesEntry* own = nullptr);

// Runs one ordered-dither call in vector form. `code` holds the output bits
// (1 or 2) in bits 0-1, the zero-group skip in bit 2 and 16-bit input in
// bit 3. False, with nothing written, when the call needs the scalar form:
// 16-bit input with a rate table of more than 256 rows, or a processor
// without vector support.
bool DitherRowVector(const DitherCall& call, int code);


// For `count` pixels of 8-bit table indexes `idx` and thresholds `thr`: how
// many of the first `rates` (1 or 3) rates of each index fire, into `levels`.
void FireLevels(const std::uint8_t* idx, const std::uint16_t* thr, const RatePlanes& planes,
                int rates, std::uint8_t* levels, std::size_t count);

// Packs `count` levels (a multiple of the pixels per byte) into output bytes
// of `bits` (1 or 2) per pixel, first pixel in the high bits, and adds them
// to `hits[level]`.
void PackLevels(const std::uint8_t* levels, std::size_t count, int bits, BYTE* out,
                std::uint32_t* hits);

// Name of the instruction set the vector form runs with (as the dispatcher
// chose it for this processor, or as a test forced it).
const char* DitherVectorTarget();

}  // namespace hvn_bnrz
