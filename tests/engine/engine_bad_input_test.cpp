// Broken resource sets and requests: each job start is refused with its
// code, the detail code stays in the error store, and nothing is leaked
// (the fixture checks every host block and resource).
#include <functional>
#include <string>

#include "tests/engine/engine_job_fixture.h"

namespace {

using namespace hvn_job;

struct BadCase {
  const char* name;
  std::function<void(ResourceHost&)> breakSet;
  _HVN_IMAGE_INFO image;
  _HVN_HALFTONE_INFO halftone;
  int outputKinds;
  int start;   // HVN_StartJob
  int detail;  // first detail code recorded, 0 for none
};

qrtools::PrintModeRow DitherRow() {
  qrtools::PrintModeRow r;
  r.sml2Id = "-1";
  r.halftone = "Dither";
  return r;
}

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public EngineJob, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, StartIsRefusedWithItsCodeAndLeavesNothing) {
  const BadCase& c = GetParam();
  AddColorSet(host, StandardIndex());
  c.breakSet(host);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &c.image, &c.halftone, nullptr, &cb, c.outputKinds),
            0);
  EXPECT_EQ(HVN_StartJob(instance), c.start);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), c.detail);
  // A failed start keeps the created state.
  EXPECT_EQ(Inst()->state, HVN_STATE_CREATED);
  EXPECT_EQ(HVN_DeleteInstance(instance), 0);
  instance = nullptr;
  // The one-step form answers 202 and hands the instance over for deletion.
  HVNSetErrorInfo(0);
  EXPECT_EQ(A_QrhtHVN_CreateInstance(&instance, &c.image, &c.halftone, nullptr, &cb,
                                     c.outputKinds),
            202);
  EXPECT_NE(instance, nullptr);
}

const _HVN_IMAGE_INFO kRgb = RgbImage(32);

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCase{"NoIndex", [](ResourceHost& h) { h.resources.erase(0); }, kRgb,
                Halftone(1, kDither, 2), 1, 20205, 0},
        BadCase{"NoMatchingRow",
                [](ResourceHost& h) {
                  qrtools::PrintModeIndexBuilder b;
                  qrtools::PrintModeRow r = DitherRow();
                  r.resolutionH = "1440";
                  b.Row(r);
                  h.resources[0] = Text(b.Build());
                },
                kRgb, Halftone(1, kDither, 2), 1, 20205, 4151},
        BadCase{"TwoMatchingRows",
                [](ResourceHost& h) {
                  qrtools::PrintModeIndexBuilder b;
                  b.Row(DitherRow()).Row(DitherRow());
                  h.resources[0] = Text(b.Build());
                },
                kRgb, Halftone(1, kDither, 2), 1, 20205, 4152},
        BadCase{"NoLut", [](ResourceHost& h) { h.resources.erase(kLutId); }, kRgb,
                Halftone(1, kDither, 2), 1, 20205, 0},
        BadCase{"SmlWithoutBlackInk",
                [](ResourceHost& h) {
                  h.resources[kColorSmlId] =
                      qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3}, 3));
                },
                kRgb, Halftone(1, kDither, 2), 1, 20207, 6751},
        BadCase{"DitherOffsetRuleMissing",
                [](ResourceHost& h) {
                  std::vector<qr_tools::OffsetRule> rules = qr_tools::OffsetRules4();
                  rules.resize(2);
                  h.resources[kOffsetId] = qr_tools::DitherOffsetResource(rules);
                },
                kRgb, Halftone(1, kDither, 2), 1, 20207, 5053},
        BadCase{"FourChannelInputOnAnRgbLut", [](ResourceHost&) {},
                _HVN_IMAGE_INFO{4, 1, 4, 0, 32}, Halftone(1, kDither, 2), 1, 20207, 6366},
        BadCase{"ElevenInkDirectInput", [](ResourceHost&) {}, _HVN_IMAGE_INFO{111, 1, 1, 0, 32},
                Halftone(1, kDither, 2), 1, 20206, 9002},
        BadCase{"DirectInkCountDiffers", [](ResourceHost&) {},
                _HVN_IMAGE_INFO{106, 1, 1, 0, 32}, Halftone(1, kDither, 2), 1, 20206, 9003},
        BadCase{"ConversionModeThree", [](ResourceHost&) {}, kRgb, Halftone(1, kDither, 2, 3),
                1, 20206, 9011},
        // Printer-side tables store matrices in row pairs: an odd height
        // cannot be stored.
        BadCase{"PrinterSideTablesOddMatrix",
                [](ResourceHost& h) {
                  std::vector<int> t(16 * 15);
                  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<int>(i) * 16;
                  h.resources[kMatrixId] = qr_tools::ThresholdMatrixResource(16, 15, t);
                },
                kRgb, Halftone(1, kDither, 2), 2, 20208, 6951},
        // The RH data set has no field for a vertical dither offset, which
        // the standard offset rules give.
        BadCase{"RhDataVerticalDitherOffset", [](ResourceHost&) {}, kRgb,
                Halftone(1, kDither, 2), 5, 20209, 7701}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineJob, RefusedPrinterIdBlobLeavesNoInstance) {
  _HVN_OPTION_INFO opt;
  HVN_GetDefaultValue(&opt);
  const std::uint8_t id[4] = {0x21, 2, 0, 0};
  opt.printerId = id;
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  instance = reinterpret_cast<void*>(1);
  EXPECT_EQ(HVN_CreateInstanceEx(&instance, &kRgb, &ht, &opt, &cb, 1), 20005);
  EXPECT_EQ(instance, nullptr);
  _HVN_CALLBACK_FUNC noCopy = cb;
  noCopy.memcpy = nullptr;
  EXPECT_EQ(HVN_CreateInstanceEx(&instance, &kRgb, &ht, &opt, &noCopy, 1), 20002);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 9021);
  EXPECT_EQ(HVN_CreateInstanceEx(nullptr, &kRgb, &ht, &opt, &cb, 1), 20001);
  // A missing image, halftone or callback record: the out argument is
  // cleared before 20001, whatever the caller had left in it.
  struct Missing {
    const _HVN_IMAGE_INFO* image;
    const _HVN_HALFTONE_INFO* halftone;
    _HVN_CALLBACK_FUNC* callbacks;
  };
  for (const Missing m : {Missing{nullptr, &ht, &cb}, Missing{&kRgb, nullptr, &cb}, Missing{&kRgb, &ht, nullptr}}) {
    instance = reinterpret_cast<void*>(1);
    EXPECT_EQ(HVN_CreateInstanceEx(&instance, m.image, m.halftone, &opt, m.callbacks, 1), 20001);
    EXPECT_EQ(instance, nullptr);
  }
  EXPECT_EQ(A_QrhtHVN_CreateInstance(&instance, &kRgb, &ht, &opt, &cb, 1), 201);
}

}  // namespace
