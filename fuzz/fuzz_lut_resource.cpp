// Fuzz target of the LUT resource parser and the LUT record builders. The
// first input byte picks how the rest is used:
//   0: the rest is a LUT resource, parsed as it is and, when it parses,
//      built into a 3D record (32 points), a monochrome record and a
//      monochrome-photo record; it is also read as a user LUT;
//   1: the rest patches a clean RGB resource (and sets colour options);
//   2: the rest patches a clean monochrome-photo resource;
//   3: the rest patches a clean four-channel resource (rarer: a
//      four-channel rebuild is a million cells).
// A patch is {LE16 offset, value}; offsets wrap to the resource's length, and
// a final odd byte cuts that many bytes off the end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorAdjust3D.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8ESCP2LutSlc.h"
#include "engine/HVN8ESCP2LutUser.h"
#include "engine/HVN8LutParse.h"
#include "tools/lib/engine_host.h"
#include "tools/lib/lut_resource.h"

namespace {

using namespace qrtools::engine_host;

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> res, const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 3 <= n && !res.empty(); i += 3) {
    const std::size_t at = (p[i] | (p[i + 1] << 8)) % res.size();
    res[at] = p[i + 2];
  }
  if (i < n) res.resize(res.size() - std::min<std::size_t>(res.size(), p[i]));
  return res;
}

_HVN_OPTION_INFO Options(const std::uint8_t* p, std::size_t n) {
  _HVN_OPTION_INFO o{};
  o.gamma = -1;
  o.mono_gamma = 220;
  for (std::int32_t& d : o.duty) d = 1024;
  if (n >= 8) {
    // Settings mostly inside their ranges, sometimes just outside.
    o.brightness = static_cast<std::int8_t>(p[0]) % 52;
    o.contrast = static_cast<std::int8_t>(p[1]) % 52;
    o.saturation = static_cast<std::int8_t>(p[2]) % 52;
    o.gamma = p[3] < 16 ? -1 : 40 + p[3];
    std::memcpy(o.duty, DFMODE_ID, 16);
    o.duty[4] = 100 + p[4] * 40;
    for (int w = 5; w < 12; ++w) o.duty[w] = -1;
    o.circle_x = static_cast<std::int8_t>(p[5]) % 76;
    o.max_od = -(p[6] % 51);
    o.highlight_point = p[7] & 1;
  }
  return o;
}

void Build(const std::vector<std::uint8_t>& bytes, int mode, const _HVN_OPTION_INFO& o, LONG grid) {
  HVNMemMgr* mgr = HVNCreateMemMgr(Calloc, Free);
  if (mgr == nullptr) std::abort();
  // Exactly the resource's bytes, so that a read past them is caught.
  std::uint8_t* copy = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  HVNLutResParser* p = HVNCreateLutResParser(copy, bytes.size(), Strncmp, Atoi, Memcmp, mgr);
  HVNClrMgr* clr = HVNCreateClrMgr(1, 1, 0, mgr);
  _HVN_HALFTONE_INFO h{};
  h.inkSet = 1;
  if (p != nullptr) {
    if (mode == 0 || mode == 1) {
      HVNCreateESCP2LutSlc(p, 3, grid, 3, &h, &o, DFMODE_ID, o.saturation & 7, clr, mgr);
    }
    if (mode == 0) {
      h.inkSet = 0;
      HVNCreateESCP2LutSlc(p, 3, grid, 3, &h, &o, DFMODE_ID, 0, HVNCreateClrMgr(0, 1, 0, mgr), mgr);
      h.inkSet = 1;
    }
    if (mode == 0 || mode == 2) HVNCreateESCP2LutSlc(p, 17, 256, 3, &h, &o, DFMODE_ID, 0, clr, mgr);
    if (mode == 3) HVNCreateESCP2LutSlc(p, 4, grid, 3, &h, &o, DFMODE_ID, 0, clr, mgr);
  }
  if (mode == 0) HVNCreateESCP2LutUserData(copy, bytes.size(), 0, clr, mgr);
  HVNDeleteMemMgr(mgr);
  std::free(copy);
  HVNSetErrorInfo(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 16 == 3 ? 3 : data[0] % 3;
  const std::uint8_t* rest = data + 1;
  const std::size_t n = size - 1;
  static const std::vector<std::uint8_t> rgb = qrtools::lutPresetRgb(5).build();
  static const std::vector<std::uint8_t> photo = qrtools::lutPresetMonoPhoto({1, 2, 3, 0}).build();
  static const std::vector<std::uint8_t> four = qrtools::lutPresetFourChannel(3).build();
  const LONG grid = (data[0] & 0xF0) == 0xF0 ? 32 : 16;
  const std::size_t skip = std::min<std::size_t>(n, 8);
  switch (mode) {
    case 0: Build(std::vector<std::uint8_t>(rest, rest + n), 0, Options(nullptr, 0), grid); break;
    case 1: Build(Patched(rgb, rest + skip, n - skip), 1, Options(rest, n), grid); break;
    case 2: Build(Patched(photo, rest + skip, n - skip), 2, Options(rest, n), grid); break;
    default: Build(Patched(four, rest, n), 3, Options(nullptr, 0), grid); break;
  }
  return 0;
}
