// What the colour conversion kernel comparisons (3D and 4D families) share:
// the generator of the test data, the double-gamma table pair, cell packing
// into LUT records, the intermediate object a kernel writes (set up with
// every byte preset, read back, freed) and the first difference between the
// reference model's result and the kernel's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HostAlloc.h"

namespace refcvt {

// Small deterministic generator for the test data.
struct Gen {
  uint64_t s;
  explicit Gen(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
  int In(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
  }
  bool Chance(int percent) { return In(0, 99) < percent; }
  template <typename T>
  T Pick(std::initializer_list<T> list) {
    return *(list.begin() + In(0, static_cast<int>(list.size()) - 1));
  }
};

inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A convex decode curve (0 .. 65280) and the encode table that inverts it in
// 1/32 ink steps; `linear` gives the unit-gamma pair. Two decode values sum
// below 2^17.
inline void DoubleGammaPair(bool linear, std::array<uint32_t, 256>& dec,
                            std::array<uint32_t, 257>& enc) {
  for (int v = 0; v < 256; ++v) {
    dec[v] = linear ? 256u * v : static_cast<uint32_t>((v * 256 * (v + 255)) / 510);
  }
  for (int k = 0; k < 256; ++k) {
    double v;
    if (linear) {
      v = k;
    } else {
      const double a = 256.0 * k;
      v = (-255.0 + std::sqrt(255.0 * 255.0 + 4.0 * 510.0 * a / 256.0)) / 2.0;
    }
    enc[k] = static_cast<uint32_t>(std::min(8160.0, std::floor(32.0 * v + 0.5)));
  }
  enc[256] = enc[255];
}

inline int WordsPerCell(int n) { return (n + 3) / 4; }

// Ink k of a cell sits in word k / 4 at bit 0, 16, 8 or 24 for k mod 4 = 0..3.
inline void PackCell(const std::array<uint8_t, 12>& c, int n, DWORD* words) {
  static constexpr int kShift[4] = {0, 16, 8, 24};
  for (int w = 0; w < WordsPerCell(n); ++w) words[w] = 0;
  for (int k = 0; k < n; ++k) words[k / 4] |= static_cast<DWORD>(c[k]) << kShift[k % 4];
}

// 256 unpacked cells as the packed user table of an ink count.
inline void PackUserTable(const std::array<std::array<uint8_t, 12>, 256>& table, int n,
                          std::vector<DWORD>& out) {
  const int words = WordsPerCell(n);
  out.assign(static_cast<size_t>(256) * words, 0);
  out.shrink_to_fit();
  for (int v = 0; v < 256; ++v) {
    PackCell(table[static_cast<size_t>(v)], n, &out[static_cast<size_t>(v) * words]);
  }
}

// An engine LUT record over its own packed cell array.
struct EngineLut {
  std::vector<DWORD> cells;
  HVNESCP2LutColorData rec{};
};

// Packs a model LUT class (cells, gridPos, decode, encode) for `n` inks.
template <typename LutClass>
void BuildEngineLut(const LutClass& lut, int n, EngineLut& out) {
  const int words = WordsPerCell(n);
  const size_t count = lut.cells.size();
  // Exactly the cell array, so that a read past it shows under the sanitizer.
  out.cells.assign(count * words, 0);
  out.cells.shrink_to_fit();
  for (size_t i = 0; i < count; ++i) PackCell(lut.cells[i], n, &out.cells[i * words]);
  out.rec = HVNESCP2LutColorData{};
  out.rec.cells = out.cells.data();
  for (int v = 0; v < 256; ++v) {
    out.rec.gridPos[v] = lut.gridPos[v];
    out.rec.decode[v] = lut.decode[v];
  }
  for (int k = 0; k < 257; ++k) out.rec.encode[k] = lut.encode[k];
}

// The engine's memory manager over the counting test host.
struct EngineHost {
  HVNMemMgr* mgr = nullptr;
  EngineHost() {
    hvn_test::ResetHost();
    mgr = HVNCreateMemMgr(hvn_test::HostCalloc, hvn_test::HostFree);
  }
  ~EngineHost() { HVNDeleteMemMgr(mgr); }
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;
};

// A run's outcome in the shape of the intermediate object.
struct Result {
  std::vector<uint8_t> planes;   // 2n planes of `width` bytes, plane = ink x 2 + line
  std::vector<uint8_t> intents;  // 2 lines of `width` bytes, or empty
  int width = 0;
  int areaStart = 0;
  int areaEnd = 0;
  std::vector<long> chanOff;  // byte offsets of the channel pointers from pixel 0
  long intentOff[2] = {};     // byte offsets of the two intent pointers
};

inline constexpr uint8_t kFill = 0xA5;
inline constexpr int kAreaUnset = -77;

// A new intermediate object of `n` inks and at least `width` pixels, every
// ink and intent byte preset to kFill and the written range unset; null (with
// a test failure) when the engine refuses it.
inline HVNIntermediateData* MakeObject(HVNMemMgr* mgr, int n, int width, bool withIntent,
                                       int clearPos, bool vexp, int reductionMethod) {
  HVNIntermediateData* d =
      HVNCreateIntermediateData(n, width, 1, withIntent ? 1 : 0, nullptr, clearPos, mgr);
  if (d == nullptr) {
    ADD_FAILURE() << "no intermediate object";
    return nullptr;
  }
  std::memset(d->inkPlanes, kFill, static_cast<size_t>(2 * n) * d->lineWidth);
  if (d->intentPlanes != nullptr) {
    std::memset(d->intentPlanes, kFill, static_cast<size_t>(2) * d->lineWidth);
  }
  d->writtenStart = kAreaUnset;
  d->writtenEnd = kAreaUnset;
  HVNSetVExpansion(d, vexp ? 1 : 0);
  HVNSetReductionMethod(d, reductionMethod);
  return d;
}

// The object's planes and written range into `r`; then frees the object.
inline void ReadBackAndFree(HVNMemMgr* mgr, HVNIntermediateData* d, int n, Result& r) {
  r.width = d->lineWidth;
  r.planes.assign(d->inkPlanes, d->inkPlanes + static_cast<size_t>(2 * n) * d->lineWidth);
  if (d->intentPlanes != nullptr) {
    r.intents.assign(d->intentPlanes, d->intentPlanes + static_cast<size_t>(2) * d->lineWidth);
  }
  r.areaStart = d->writtenStart;
  r.areaEnd = d->writtenEnd;
  HVNFreeMem(mgr, d->inkPlanes);
  HVNFreeMem(mgr, d->intentPlanes);
  HVNFreeMem(mgr, d);
}

// Input samples of a line pair as a converter hands them over: `channels`
// channel pointers per line, planar (pixel step 1, one buffer per channel) or
// interleaved (`step` samples per pixel, one buffer per line); 16-bit samples
// carry the level in their high byte and bytes of `low` in their low byte.
// Each buffer is exactly as large as the pixels it holds, so that a read past
// the end shows under the address sanitizer. With `sameLine` line 1's
// pointers are line 0's.
struct InputLines {
  std::vector<std::vector<uint8_t>> buffers;
  const BYTE* chan[8] = {};
  const BYTE* start[8] = {};
  int channels = 0;

  // level(line, channel, pixel) gives a pixel's 8-bit level.
  template <typename Level>
  void SetUp(int nch, int width, bool sameLine, int step, int sampleBytes,
             const std::vector<uint8_t>& low, Level level) {
    channels = nch;
    buffers.clear();
    buffers.reserve(8);
    auto put = [&](std::vector<uint8_t>& buf, size_t index, int value, uint8_t lowByte) {
      if (sampleBytes == 1) {
        buf[index] = static_cast<uint8_t>(value);
      } else {
        const uint16_t s = static_cast<uint16_t>((value << 8) | lowByte);
        std::memcpy(&buf[index * 2], &s, 2);
      }
    };
    size_t lowIndex = 0;
    for (int line = 0; line < (sameLine ? 1 : 2); ++line) {
      if (step == 1) {
        for (int ch = 0; ch < nch; ++ch) {
          buffers.emplace_back(static_cast<size_t>(width) * sampleBytes);
          for (int p = 0; p < width; ++p) {
            put(buffers.back(), static_cast<size_t>(p), level(line, ch, p),
                low[lowIndex++ % low.size()]);
          }
          chan[line * nch + ch] = buffers.back().data();
        }
      } else {
        // Interleaved: the last pixel ends at its last channel's sample.
        const size_t samples = static_cast<size_t>(width - 1) * step + nch;
        buffers.emplace_back(samples * sampleBytes, 0x5A);
        for (int p = 0; p < width; ++p) {
          for (int ch = 0; ch < nch; ++ch) {
            put(buffers.back(), static_cast<size_t>(p) * step + ch, level(line, ch, p),
                low[lowIndex++ % low.size()]);
          }
        }
        for (int ch = 0; ch < nch; ++ch) {
          chan[line * nch + ch] = buffers.back().data() + ch * sampleBytes;
        }
      }
    }
    if (sameLine) {
      for (int ch = 0; ch < nch; ++ch) chan[nch + ch] = chan[ch];
    }
    std::copy(chan, chan + 8, start);
  }
  void Moved(Result& r) const {
    for (int p = 0; p < 2 * channels; ++p) {
      r.chanOff.push_back(static_cast<long>(chan[p] - start[p]));
    }
  }
};

// Intent lines as a converter hands them over: one zero byte for both lines
// without intents, else each line's bytes `step` apart with noise in between.
struct IntentLines {
  std::vector<uint8_t> buf[2];
  const BYTE* ptr[2] = {nullptr, nullptr};
  const BYTE* start[2] = {nullptr, nullptr};

  void SetUp(const std::vector<uint8_t> bytes[2], int step, int width, bool sameLine) {
    static const BYTE kZero = 0;
    ptr[0] = ptr[1] = &kZero;
    if (step != 0) {
      for (int line = 0; line < (sameLine ? 1 : 2); ++line) {
        buf[line].assign(static_cast<size_t>(width - 1) * step + 1, 0xC3);
        for (int p = 0; p < width; ++p) {
          buf[line][static_cast<size_t>(p) * step] = bytes[line][static_cast<size_t>(p)];
        }
        ptr[line] = buf[line].data();
      }
      if (sameLine) ptr[1] = ptr[0];
    }
    start[0] = ptr[0];
    start[1] = ptr[1];
  }
  void Moved(Result& r) const {
    for (int p = 0; p < 2; ++p) r.intentOff[p] = static_cast<long>(ptr[p] - start[p]);
  }
};

// A model's output planes (inks, ink[k][line], intent[line], written range)
// into `r`.
template <typename ModelOutput>
void FromModel(const ModelOutput& out, Result& r) {
  r.width = out.width;
  for (int k = 0; k < out.inks; ++k) {
    for (int l = 0; l < 2; ++l) {
      r.planes.insert(r.planes.end(), out.ink[k][l].begin(), out.ink[k][l].end());
    }
  }
  if (out.hasIntent) {
    r.intents.insert(r.intents.end(), out.intent[0].begin(), out.intent[0].end());
    r.intents.insert(r.intents.end(), out.intent[1].begin(), out.intent[1].end());
  }
  r.areaStart = out.areaSet ? out.areaStart : kAreaUnset;
  r.areaEnd = out.areaSet ? out.areaEnd : kAreaUnset;
}

// How far the model moved the pointers, in bytes: `channels` channel
// pointers per line, line l's by channelPixels[l] pixels of `pixelBytes`, and
// intent pointer l by intentPixels[l] steps.
inline void ModelMoves(Result& r, int channels, const int channelPixels[2],
                       const int intentPixels[2], long pixelBytes, int intentStep) {
  r.chanOff.clear();
  for (int l = 0; l < 2; ++l) {
    for (int ch = 0; ch < channels; ++ch) r.chanOff.push_back(channelPixels[l] * pixelBytes);
  }
  for (int l = 0; l < 2; ++l) r.intentOff[l] = static_cast<long>(intentPixels[l]) * intentStep;
}

// A pixel range [start, end) of a call: mostly short, odd and even,
// sometimes empty, sometimes from 0; both bounds even for a halving kernel.
inline void RandomRange(Gen& g, bool halving, int& start, int& end) {
  const int width = g.Chance(5) ? 0 : g.In(1, 44);
  if (halving) {
    start = 2 * g.In(0, std::min(3, width / 2));
    end = start + 2 * g.In(0, (width - start) / 2);
  } else {
    start = g.Chance(30) ? 0 : g.In(0, std::min(5, width));
    end = g.In(start, width);
    if (g.Chance(40)) end = width;
  }
}

// First difference between the model's and the kernel's results, or "".
inline std::string FirstDifference(const Result& want, const Result& got) {
  std::ostringstream o;
  if (want.areaStart != got.areaStart || want.areaEnd != got.areaEnd) {
    o << "writing area model [" << want.areaStart << "," << want.areaEnd << ") kernel ["
      << got.areaStart << "," << got.areaEnd << ")";
    return o.str();
  }
  if (want.planes.size() != got.planes.size() || want.intents.size() != got.intents.size()) {
    o << "plane sizes model " << want.planes.size() << "/" << want.intents.size() << " kernel "
      << got.planes.size() << "/" << got.intents.size();
    return o.str();
  }
  for (size_t i = 0; i < want.planes.size(); ++i) {
    if (want.planes[i] != got.planes[i]) {
      const int plane = static_cast<int>(i) / want.width;
      o << "ink " << plane / 2 << " line " << plane % 2 << " pixel " << i % want.width
        << ": model " << int{want.planes[i]} << " kernel " << int{got.planes[i]};
      return o.str();
    }
  }
  for (size_t i = 0; i < want.intents.size(); ++i) {
    if (want.intents[i] != got.intents[i]) {
      o << "intent line " << i / want.width << " pixel " << i % want.width << ": model "
        << int{want.intents[i]} << " kernel " << int{got.intents[i]};
      return o.str();
    }
  }
  for (size_t p = 0; p < want.chanOff.size() && p < got.chanOff.size(); ++p) {
    if (want.chanOff[p] != got.chanOff[p]) {
      o << "channel pointer " << p << " moved " << got.chanOff[p] << " bytes, model "
        << want.chanOff[p];
      return o.str();
    }
  }
  for (int p = 0; p < 2; ++p) {
    if (want.intentOff[p] != got.intentOff[p]) {
      o << "intent pointer " << p << " moved " << got.intentOff[p] << " bytes, model "
        << want.intentOff[p];
      return o.str();
    }
  }
  return "";
}

}  // namespace refcvt
