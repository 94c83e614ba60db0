// Test support shared by the 3D and 4D conversion kernel tests: one kernel
// call on a line pair of C interleaved channels into a fresh intermediate
// data object, with everything the call left behind.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/HVN8ColorCvtCore.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"

namespace color_kernel_test {

struct MemMgrDeleter {
  void operator()(HVNMemMgr* m) const { HVNDeleteMemMgr(m); }
};

inline void* TestCalloc(unsigned int count, unsigned int size) { return std::calloc(count, size); }

// x <- x * 69069 + 62003.
inline DWORD NextX(DWORD x) { return x * 69069u + 62003u; }

// One call: the kernel and its arguments, and the object it writes.
struct KernelCall {
  ColorCvtKernel kernel = nullptr;
  int inks = 4;
  HVNESCP2LutColorData* lutPair[2] = {nullptr, nullptr};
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
  int clearPos = -1;
  int width = 0;             // object width
  BYTE fill = 0xA5;          // every byte of the object before the call
};

struct CallResult {
  std::unique_ptr<HVNMemMgr, MemMgrDeleter> mem;
  HVNIntermediateData* obj = nullptr;
  std::vector<std::vector<BYTE>> ink[2];  // [line][ink] whole lines
  std::vector<BYTE> intent[2];
  int area[2] = {0, 0};
  std::ptrdiff_t channelAdvance[8] = {};  // samples
  std::ptrdiff_t intentAdvance[2] = {};   // bytes

  BYTE Ink(int line, int k, int i) const { return ink[line][k][static_cast<std::size_t>(i)]; }
};

// level(l, p, c): channel c of pixel p of line l, 0..255. The samples are
// interleaved (pixel step C); 16-bit samples carry a low byte that varies
// from sample to sample, so that only the high byte may count.
template <int C>
CallResult RunLinePair(const KernelCall& s, std::size_t n,
                       const std::function<int(int, std::size_t, int)>& level,
                       const BYTE* intent0, const BYTE* intent1) {
  CallResult res;
  res.mem.reset(HVNCreateMemMgr(TestCalloc, std::free));
  res.obj = HVNCreateIntermediateData(s.inks, s.width, 1, s.intentPlanes ? 1 : 0, nullptr,
                                      s.clearPos, res.mem.get());
  HVNSetReductionMethod(res.obj, s.reductionMethod);
  const int w = res.obj->lineWidth;
  std::memset(res.obj->inkPlanes, s.fill, static_cast<std::size_t>(2 * s.inks) * w);
  if (res.obj->intentPlanes != nullptr) std::memset(res.obj->intentPlanes, s.fill, 2u * w);
  HVNSetVExpansion(res.obj, s.sameLine ? 1 : 0);

  const int lines = s.sameLine ? 1 : 2;
  std::vector<std::uint8_t> s8[2];
  std::vector<std::uint16_t> s16[2];
  for (int l = 0; l < lines; ++l) {
    for (std::size_t p = 0; p < n; ++p) {
      for (int c = 0; c < C; ++c) {
        const int v = level(l, p, c);
        s8[l].push_back(static_cast<std::uint8_t>(v));
        s16[l].push_back(static_cast<std::uint16_t>((v << 8) | ((p * 37 + c * 11) & 0xFF)));
      }
    }
  }
  const BYTE* ch[2 * C];
  for (int l = 0; l < 2; ++l) {
    const int src = l < lines ? l : 0;
    for (int c = 0; c < C; ++c) {
      ch[l * C + c] = s.sampleType == 2 ? reinterpret_cast<const BYTE*>(s16[src].data() + c)
                                        : reinterpret_cast<const BYTE*>(s8[src].data() + c);
    }
  }
  const BYTE* start[2 * C];
  std::memcpy(start, ch, sizeof ch);
  const BYTE** chp = ch;
  static const BYTE kZero = 0;
  const BYTE* in[2];
  int intentStep = 0;
  if (s.intentInput) {
    in[0] = intent0;
    in[1] = s.sameLine ? intent0 : intent1;
    intentStep = 1;
  } else {
    in[0] = in[1] = &kZero;
  }
  const BYTE* inStart[2] = {in[0], in[1]};

  HVNESCP2LutColorData* pair[2] = {s.lutPair[0], s.lutPair[1]};
  s.kernel(pair, s.kindData, res.obj, s.seed, C, s.sampleType, s.mode, &chp, in, intentStep,
           s.startX, s.endX);

  const std::ptrdiff_t sampleBytes = s.sampleType == 2 ? 2 : 1;
  for (int c = 0; c < 2 * C; ++c) res.channelAdvance[c] = (ch[c] - start[c]) / sampleBytes;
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

}  // namespace color_kernel_test
