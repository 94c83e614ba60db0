// Test support for the 3D conversion kernels: synthetic LUT records whose
// cells encode their grid coordinates, line-pair images, and one call of a
// kernel into a fresh intermediate data object.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/HVN8ColorConvert3D.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"

namespace cc3d_test {

using InkFn = std::function<DWORD(int ink, int r6, int g6, int b6)>;

// Default cell content: every ink tells its grid coordinates apart.
inline DWORD CoordInk(int k, int r6, int g6, int b6) {
  switch (k % 4) {
    case 0: return static_cast<DWORD>(r6 + 3 * k);
    case 1: return static_cast<DWORD>(g6 + 3 * k);
    case 2: return static_cast<DWORD>(b6 + 3 * k);
    default: return static_cast<DWORD>((r6 + g6 + b6 + k) & 0xFF);
  }
}

// Grid position of level v: grid point v / 2, fraction 0 for even and 128 for
// odd levels, up to level 126 (grid point 63).
inline LONG HalfStepPos(int v) { return (v < 126 ? v : 126) * 128; }

struct TestLut {
  std::vector<DWORD> cells;
  std::unique_ptr<HVNESCP2LutColorData> rec;

  TestLut(int inks, const InkFn& ink = CoordInk) : rec(std::make_unique<HVNESCP2LutColorData>()) {
    const int words = (inks + 3) / 4;
    cells.assign(static_cast<std::size_t>(64 * 64 * 64) * words, 0);
    std::vector<DWORD> v(static_cast<std::size_t>(inks));
    for (int r = 0; r < 64; ++r) {
      for (int g = 0; g < 64; ++g) {
        for (int b = 0; b < 64; ++b) {
          for (int k = 0; k < inks; ++k) v[k] = ink(k, r, g, b) & 0xFF;
          HVNRearrangeLut(&cells[static_cast<std::size_t>((r << 12) | (g << 6) | b) * words],
                          v.data(), inks);
        }
      }
    }
    std::memset(rec.get(), 0, sizeof(HVNESCP2LutColorData));
    rec->cells = cells.data();
    for (int l = 0; l < 256; ++l) rec->gridPos[l] = HalfStepPos(l);
    // Gamma 1.00 pair: amount 256 v, encode 32 k with 8160 at the end.
    for (int l = 0; l < 256; ++l) rec->decode[l] = 256u * static_cast<DWORD>(l);
    for (int k = 0; k < 256; ++k) rec->encode[k] = 32u * static_cast<DWORD>(k);
    rec->encode[256] = rec->encode[255];
  }
};

struct Rgb {
  int r, g, b;
};

// A line pair of RGB pixels with intent bytes, stored interleaved (step 3)
// as 8-bit or 16-bit samples.
struct LinePair {
  std::vector<Rgb> px[2];
  std::vector<BYTE> intent[2];
};

struct MemMgrDeleter {
  void operator()(HVNMemMgr* m) const { HVNDeleteMemMgr(m); }
};

inline void* TestCalloc(unsigned int count, unsigned int size) { return std::calloc(count, size); }

struct CallSpec {
  ColorCvtKernel kernel = nullptr;
  int inks = 4;
  const HVNESCP2LutColorData* lut0 = nullptr;
  const HVNESCP2LutColorData* lut1 = nullptr;  // null: class 0 record in both slots
  const void* kindData = nullptr;
  DWORD seed = 0;
  int mode = 1;
  int startX = 0;
  int endX = 0;
  int sampleType = 1;
  bool sameLine = false;     // line 1 is line 0 (vertical expansion)
  bool intentInput = false;  // intent bytes from the image; else one zero byte
  bool intentPlanes = true;  // the object keeps intent planes
  int reductionMethod = 0;
  int width = 0;             // object width; 0 = from the mode and endX
  BYTE fill = 0xA5;          // every byte of the object before the call
};

struct CallResult {
  std::unique_ptr<HVNMemMgr, MemMgrDeleter> mem;
  HVNIntermediateData* obj = nullptr;
  std::vector<std::vector<BYTE>> ink[2];  // [line][ink] whole lines
  std::vector<BYTE> intent[2];
  int area[2] = {0, 0};
  std::ptrdiff_t channelAdvance[6] = {};  // samples
  std::ptrdiff_t intentAdvance[2] = {};   // bytes

  BYTE Ink(int line, int k, int i) const { return ink[line][k][static_cast<std::size_t>(i)]; }
};

inline CallResult RunKernel(const CallSpec& s, const LinePair& img) {
  CallResult res;
  res.mem.reset(HVNCreateMemMgr(TestCalloc, std::free));
  int width = s.width;
  if (width == 0) width = s.mode == 0x20001 ? (s.endX + 1) / 2 : s.mode * s.endX;
  res.obj = HVNCreateIntermediateData(s.inks, width, 1, s.intentPlanes ? 1 : 0, nullptr, -1,
                                      res.mem.get());
  HVNSetReductionMethod(res.obj, s.reductionMethod);
  const int w = res.obj->lineWidth;
  std::memset(res.obj->inkPlanes, s.fill, static_cast<std::size_t>(2 * s.inks) * w);
  if (res.obj->intentPlanes != nullptr) std::memset(res.obj->intentPlanes, s.fill, 2u * w);
  HVNSetVExpansion(res.obj, s.sameLine ? 1 : 0);

  // Interleaved samples, line 1 a copy of line 0 for one input line.
  const int lines = s.sameLine ? 1 : 2;
  const std::size_t n = img.px[0].size();
  std::vector<std::uint8_t> s8[2];
  std::vector<std::uint16_t> s16[2];
  for (int l = 0; l < lines; ++l) {
    for (std::size_t p = 0; p < n; ++p) {
      const Rgb& c = img.px[l][p];
      const int v[3] = {c.r, c.g, c.b};
      for (int ch = 0; ch < 3; ++ch) {
        s8[l].push_back(static_cast<std::uint8_t>(v[ch]));
        // The low byte varies so that only the high byte may count.
        s16[l].push_back(static_cast<std::uint16_t>((v[ch] << 8) | ((p * 37 + ch * 11) & 0xFF)));
      }
    }
  }
  const BYTE* ch[6];
  for (int l = 0; l < 2; ++l) {
    const int src = l < lines ? l : 0;
    for (int c = 0; c < 3; ++c) {
      ch[l * 3 + c] = s.sampleType == 2
                          ? reinterpret_cast<const BYTE*>(s16[src].data() + c)
                          : reinterpret_cast<const BYTE*>(s8[src].data() + c);
    }
  }
  const BYTE* start[6];
  std::memcpy(start, ch, sizeof ch);
  const BYTE** chp = ch;
  static const BYTE kZero = 0;
  const BYTE* in[2];
  int intentStep = 0;
  if (s.intentInput) {
    in[0] = img.intent[0].data();
    in[1] = s.sameLine ? img.intent[0].data() : img.intent[1].data();
    intentStep = 1;
  } else {
    in[0] = in[1] = &kZero;
  }
  const BYTE* inStart[2] = {in[0], in[1]};

  HVNESCP2LutColorData* pair[2] = {const_cast<HVNESCP2LutColorData*>(s.lut0),
                                   const_cast<HVNESCP2LutColorData*>(s.lut1 ? s.lut1 : s.lut0)};
  s.kernel(pair, s.kindData, res.obj, s.seed, 3, s.sampleType, s.mode, &chp, in, intentStep,
           s.startX, s.endX);

  const std::ptrdiff_t sampleBytes = s.sampleType == 2 ? 2 : 1;
  for (int c = 0; c < 6; ++c) res.channelAdvance[c] = (ch[c] - start[c]) / sampleBytes;
  for (int l = 0; l < 2; ++l) res.intentAdvance[l] = in[l] - inStart[l];
  HVNGetWrittenArea(res.obj, &res.area[0], &res.area[1]);
  res.area[1] += res.area[0];
  // Raw planes, whatever the expansion flag says.
  for (int l = 0; l < 2; ++l) {
    res.ink[l].resize(static_cast<std::size_t>(s.inks));
    for (int k = 0; k < s.inks; ++k) {
      const BYTE* p = res.obj->inkPlanes + static_cast<std::size_t>(2 * k + l) * w;
      res.ink[l][k].assign(p, p + w);
    }
    if (res.obj->intentPlanes != nullptr) {
      const BYTE* p = res.obj->intentPlanes + static_cast<std::size_t>(l) * w;
      res.intent[l].assign(p, p + w);
    }
  }
  return res;
}

// The same pixel everywhere on both lines.
inline LinePair Uniform(int n, Rgb c, BYTE intent = 0) {
  LinePair img;
  for (int l = 0; l < 2; ++l) {
    img.px[l].assign(static_cast<std::size_t>(n), c);
    img.intent[l].assign(static_cast<std::size_t>(n), intent);
  }
  return img;
}

// x <- x * 69069 + 62003.
inline DWORD NextX(DWORD x) { return x * 69069u + 62003u; }

}  // namespace cc3d_test
