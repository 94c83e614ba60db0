// Shared set-up of the binarizer's control-plane tests: a colour manager, a
// dither data manager built from the dither writers' resources through the
// resource manager, an SML data manager built from an SML resource, and the
// ESC/P2 data set that hands them to the binarizer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8ESCP2.h"
#include "engine/HVN8ESCP2DthMgr.h"
#include "engine/HVN8ESCP2SmlMgr.h"
#include "tests/engine/dither_fixture.h"
#include "tools/lib/dither_matrix.h"
#include "tools/lib/sml_resources.h"

namespace hvn_test {

inline int SmlMemCmp(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n); }

class BinarizeFixture : public DitherFixture<> {
 protected:
  // Colour manager of the ink set and dot mode (black code 0).
  bool Colours(int inkSet, int dotMode) {
    clr = HVNCreateClrMgr(inkSet, dotMode, 0, mgr);
    halftone.inkSet = inkSet;
    halftone.dotMode = dotMode;
    return clr != nullptr;
  }
  // Dither data manager of `areas` (each a list of matrix numbers by dither
  // position) over the matrices put in host.resources, with the 4-colour
  // offset rules.
  HVNESCP2DthDataMgr* Dither(const std::vector<std::vector<int>>& areas) {
    // The resource manager caches by number: every manager gets a switch
    // resource of its own.
    const int switchNo = nextSwitch++;
    host.resources[switchNo] = qr_tools::DitherSwitchResource(areas);
    host.resources[400] = qr_tools::DitherOffsetResource(qr_tools::OffsetRules4());
    HVNDthResMgr* r = HVNCreateDthResMgr(switchNo, 400, clr, Strncmp, res, mgr);
    if (r == nullptr) return nullptr;
    return HVNCreateESCP2DthDataMgr(r, 1, 8192, 2, 4, 1, 1, clr, mgr);
  }
  // SML data manager of the description, uncorrected. With halftone.docType
  // 7 it also holds the monochrome-photo form: 256 rows for the LUT merge
  // (lutFlag 1) or 65,535 for the expansion (lutFlag 0).
  HVNESCP2SmlDataMgr* Sml(const qrtools::SmlResourceDesc& desc, int lutFlag = 0) {
    smlBytes.push_back(qrtools::BuildSmlResource(desc));
    const qrtools::Bytes& b = smlBytes.back();
    HVNSmlResParser* p =
        HVNCreateSmlResParser(b.data(), static_cast<std::uint32_t>(b.size()), SmlMemCmp, mgr);
    if (p == nullptr) return nullptr;
    callbacks.strncmp = Strncmp;
    const HVNSmlMgrSources src{p, nullptr, nullptr, "MW1", "CMYK"};
    std::int32_t code = -1;
    return HVNCreateESCP2SmlDataMgr(src, 0, lutFlag, &halftone, {}, &callbacks, clr, mgr, &code);
  }
  // The usual job: one 16 x 16 Bayer matrix (number 200) for every colour
  // and the given SML description for intent 0.
  bool Job(const qrtools::SmlResourceDesc& desc) {
    host.resources[200] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16());
    set.dth[0] = Dither({{200, 200, 200, 200}});
    set.sml[0] = Sml(desc);
    return set.dth[0] != nullptr && set.sml[0] != nullptr;
  }

  HVNClrMgr* clr = nullptr;
  _HVN_HALFTONE_INFO halftone{};
  _HVN_CALLBACK_FUNC callbacks{};
  std::vector<qrtools::Bytes> smlBytes;
  HVNESCP2Data set{};
  int nextSwitch = 100;
};

}  // namespace hvn_test
