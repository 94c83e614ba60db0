// A synthetic type-2000 resource set made by the project's writers (index
// text, LUT, SML, dither switch, matrix and offset) served through the
// engine's GetResource callback, with host allocation counted, and helpers
// to drive one engine instance through its exported interface.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/HVN8Api.h"
#include "engine/HVN8ApiInstance.h"
#include "engine/HVN8ErrorCode.h"
#include "tests/engine/HostAlloc.h"
#include "tools/lib/dither_matrix.h"
#include "tools/lib/lut_resource.h"
#include "tools/lib/print_mode_index.h"
#include "tools/lib/sml_resources.h"

namespace hvn_job {

// Resource numbers of the set.
inline constexpr int kLutId = 1;
inline constexpr int kColorSmlId = 2;
inline constexpr int kMonoSmlId = 3;
inline constexpr int kSwitchId = 4;
inline constexpr int kOffsetId = 5;
inline constexpr int kMatrixId = 10;
inline constexpr int kMonoLutId = 11;
inline constexpr int kMnphLutId = 12;
inline constexpr int kColorSml1Id = 13;  // one dot kind, for 1-bit rows
inline constexpr int kMonoSml1Id = 14;

// Positions in the index's lists.
inline constexpr int kDither = 3;
inline constexpr int kED = 5;
inline constexpr int kHybridED = 6;
inline constexpr int kMonoPhoto = 7;

struct ResourceHost {
  std::map<int, std::vector<std::uint8_t>> resources;  // by id
  int gets = 0;
  int frees = 0;
  std::vector<int> asked;  // ids in request order
};

inline ResourceHost*& Host() {
  static thread_local ResourceHost* host = nullptr;
  return host;
}

inline void* GetResource(void* user, unsigned int* size, int id, int) {
  auto* host = static_cast<ResourceHost*>(user);
  host->asked.push_back(id);
  auto it = host->resources.find(id);
  if (it == host->resources.end()) return nullptr;
  ++host->gets;
  // A private copy, so the engine must release what it was handed.
  auto* bytes = static_cast<std::uint8_t*>(hvn_test::HostCalloc(
      1, static_cast<unsigned int>(it->second.empty() ? 1 : it->second.size())));
  std::memcpy(bytes, it->second.data(), it->second.size());
  *size = static_cast<unsigned int>(it->second.size());
  return bytes;
}

inline void FreeResource(void* user, void* bytes) {
  ++static_cast<ResourceHost*>(user)->frees;
  hvn_test::HostFree(bytes);
}

inline _HVN_CALLBACK_FUNC Callbacks(ResourceHost* host) {
  return _HVN_CALLBACK_FUNC{hvn_test::HostCalloc, hvn_test::HostFree, GetResource, FreeResource,
                            host, std::memcpy, std::memset, std::memcmp, std::strcpy,
                            std::strcmp, std::strncmp, std::strlen, std::atoi};
}

inline std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// The index: one row per (halftone type, dot mode) of the colour ink set,
// one monochrome row and one monochrome-photo row, all at 720 x 720 on
// plain paper.
inline qrtools::PrintModeIndexBuilder StandardIndex() {
  qrtools::PrintModeIndexBuilder b;
  b.ColorDocTypes({"Text", "Graphics", "Photo", "D3", "D4", "D5", "D6", "MonoPhoto"});
  b.MonoDocTypes({"MonoText", "Text", "Photo", "D3", "D4", "D5", "D6", "MonoPhoto"});
  for (const char* ht : {"Dither", "ED", "HybridED"}) {
    for (const char* bits : {"1", "2"}) {
      qrtools::PrintModeRow r;
      r.sml2Id = "-1";
      r.halftone = ht;
      r.dotMode = bits;
      if (bits[0] == '1') {
        r.colorSmlId = std::to_string(kColorSml1Id);
        r.monoSmlId = std::to_string(kMonoSml1Id);
      }
      r.docType = "Text";
      r.colorDbG0 = "100";
      r.colorDbG255 = "100";
      r.monoDbG0 = "100";
      r.monoDbG255 = "100";
      b.Row(r);
    }
  }
  // Monochrome photo: its own LUT with the "mnph" table.
  for (const char* bits : {"1", "2"}) {
    qrtools::PrintModeRow r;
    r.sml2Id = "-1";
    r.halftone = "Dither";
    r.dotMode = bits;
    r.docType = "MonoPhoto";
    r.lutId = std::to_string(kMnphLutId);
    if (bits[0] == '1') r.colorSmlId = std::to_string(kColorSml1Id);
    b.Row(r);
  }
  return b;
}

// 16 x 16 threshold matrix for every colour, one area, four offset rules.
inline void AddDither(ResourceHost& host) {
  host.resources[kSwitchId] = qr_tools::DitherSwitchResource({{kMatrixId, kMatrixId, kMatrixId,
                                                               kMatrixId, kMatrixId, kMatrixId,
                                                               kMatrixId, kMatrixId}});
  host.resources[kMatrixId] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16());
  host.resources[kOffsetId] = qr_tools::DitherOffsetResource(qr_tools::OffsetRules8());
}

// The colour set: CMYK LUT at 17 points, SML of codes 1, 2, 3, 0 with three
// dot kinds for 2-bit output and one for 1-bit output, the dither resources.
inline void AddColorSet(ResourceHost& host, const qrtools::PrintModeIndexBuilder& index) {
  host.resources[0] = Text(index.Build());
  // One LUT resource with the colour and the monochrome tables.
  qrtools::LutResource lut = qrtools::lutPresetRgb(17);
  qrtools::LutResource mono = qrtools::lutPresetMono(17);
  lut.add(*mono.find("mlut")).add(*mono.find("mdbg"));
  host.resources[kLutId] = lut.build();
  host.resources[kMnphLutId] = qrtools::lutPresetMonoPhoto({1, 2, 3, 0}).build();
  host.resources[kColorSmlId] = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3, 0}, 3));
  host.resources[kMonoSmlId] = qrtools::BuildSmlResource(qrtools::SmlPreset({0}, 3));
  host.resources[kColorSml1Id] = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3, 0}, 1));
  host.resources[kMonoSml1Id] = qrtools::BuildSmlResource(qrtools::SmlPreset({0}, 1));
  AddDither(host);
}

inline _HVN_IMAGE_INFO RgbImage(int width) { return _HVN_IMAGE_INFO{3, 1, 3, 0, width}; }

inline _HVN_HALFTONE_INFO Halftone(int inkSet, int type, int dotMode, int conv = 1,
                                   int doc = 0) {
  return _HVN_HALFTONE_INFO{inkSet, 0, doc, 0, type, 720, 720, dotMode, 0, conv, 0};
}

// Fixture: counting host allocator, a resource host, and a check that every
// host block (engine memory and resources handed out) is gone at the end.
class EngineJob : public ::testing::Test {
 protected:
  void SetUp() override {
    hvn_test::ResetHost();
    HVNSetErrorInfo(0);
    cb = Callbacks(&host);
  }
  void TearDown() override {
    if (instance != nullptr) {
      EXPECT_EQ(HVN_DeleteInstance(instance), 0);
    }
    EXPECT_EQ(hvn_test::HostState().live, 0);
    EXPECT_EQ(host.gets, host.frees);
  }
  HVNInstance* Inst() const { return static_cast<HVNInstance*>(instance); }

  ResourceHost host;
  _HVN_CALLBACK_FUNC cb{};
  void* instance = nullptr;
};

// Interleaved RGB pixels of one line.
using RgbLine = std::vector<std::uint8_t>;
inline RgbLine Fill(int width, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  RgbLine l;
  for (int i = 0; i < width; ++i) {
    l.push_back(r);
    l.push_back(g);
    l.push_back(b);
  }
  return l;
}

}  // namespace hvn_job
