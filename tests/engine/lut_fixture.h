// Test support for the LUT pipeline: resources written by the project's LUT
// writer, parsed from a buffer of exactly their size (so that the sanitizer
// build catches any read past the end), default engine options and colour
// managers, all on the counting engine memory fixture.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostAlloc.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorAdjust3D.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8LutParse.h"
#include "tools/lib/engine_host.h"
#include "tools/lib/lut_resource.h"

namespace lut_test {

using qrtools::engine_host::Atoi;
using qrtools::engine_host::Memcmp;
using qrtools::engine_host::Strncmp;

// Test name of a table case: its name with every other character than a
// letter or digit made '_'.
template <class Info>
std::string CaseName(const Info& info) {
  std::string n = info.param.name;
  for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

// Options as the engine's defaults set them: every colour setting neutral,
// monochrome-photo gamma 220, and no duty-factor block (1024 in all words).
inline _HVN_OPTION_INFO DefaultOptions() {
  _HVN_OPTION_INFO o{};
  o.gamma = -1;
  o.mono_gamma = 220;
  for (std::int32_t& d : o.duty) d = 1024;
  return o;
}

// A valid duty-factor block with factor f.
inline void SetDutyFactor(_HVN_OPTION_INFO* o, std::int32_t f) {
  std::memcpy(o->duty, DFMODE_ID, 16);
  o->duty[4] = f;
  for (int w = 5; w < 12; ++w) o->duty[w] = -1;
}

// Ink t of cell number `cell` of a packed cell array of `inks` inks: word
// t / 4, bit shift 0, 16, 8, 24 for t mod 4 = 0..3.
inline DWORD CellInk(const DWORD* cells, int inks, std::size_t cell, int t) {
  static constexpr int kShift[4] = {0, 16, 8, 24};
  return (cells[cell * ((inks + 3) / 4) + t / 4] >> kShift[t % 4]) & 255u;
}

template <class Base = ::testing::Test>
class LutFixture : public hvn_test::EngineMemFixture<Base> {
 protected:
  void SetUp() override {
    hvn_test::EngineMemFixture<Base>::SetUp();
    HVNSetErrorInfo(0);
  }
  void TearDown() override {
    HVNSetErrorInfo(0);
    hvn_test::EngineMemFixture<Base>::TearDown();
  }
  // Keeps a copy of exactly the resource's bytes alive for the test.
  const BYTE* Keep(const qrtools::Bytes& bytes) {
    buffers_.emplace_back(new BYTE[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty()) std::memcpy(buffers_.back().get(), bytes.data(), bytes.size());
    return buffers_.back().get();
  }
  HVNLutResParser* Parse(const qrtools::Bytes& bytes) {
    return HVNCreateLutResParser(Keep(bytes), bytes.size(), Strncmp, Atoi, Memcmp, this->mgr);
  }
  HVNLutResParser* Parse(const qrtools::LutResource& res) { return Parse(res.build()); }
  HVNClrMgr* Clr(int inkSet) { return HVNCreateClrMgr(inkSet, 1, 0, this->mgr); }
  static std::int32_t Error() { return HVNGetErrorInfo(nullptr); }

 private:
  std::vector<std::unique_ptr<BYTE[]>> buffers_;
};

}  // namespace lut_test
