// Resource manager cache and the read controller's print-mode search and
// resource reading for one and two intents.
#include <cstring>
#include <string>
#include <vector>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ResReadCtrl.h"
#include "tests/engine/engine_job_fixture.h"

namespace {

using namespace hvn_job;

// Adds a memory manager built on the counting host allocator, so each block the engine takes
// through it is seen by the base fixture's live-block check.
class ReadController : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    mem = HVNCreateMemMgr(hvn_test::HostCalloc, hvn_test::HostFree);
    ASSERT_NE(mem, nullptr);
  }
  // The memory manager is deleted before the base teardown runs, because that teardown expects
  // zero live host blocks.
  void TearDown() override {
    EXPECT_EQ(HVNDeleteMemMgr(mem), 0);
    EngineJob::TearDown();
  }
  HVNMemMgr* mem = nullptr;
};

// Resource 7 is asked for under two kinds and must give back one cached block, so the cache key
// ignores the kind.
TEST_F(ReadController, CacheIsKeyedByIdAloneAndCopiesCarryAZeroTail) {
  host.resources[7] = {1, 2, 3, 4, 5};
  HVNResMgr* res = HVNCreateResMgr(GetResource, FreeResource, &host, std::memcpy, mem);
  ASSERT_NE(res, nullptr);
  std::uint8_t* a = HVNGetResource(res, 7, kHVNResLut);
  std::uint8_t* b = HVNGetResource(res, 7, kHVNResSml);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // One get and one free show the host's buffer is copied into a manager block and returned at
  // once; the second request never reaches the host.
  EXPECT_EQ(host.gets, 1);
  EXPECT_EQ(host.frees, 1);
  // 5 bytes of data, then 24 zero bytes in the same block.
  EXPECT_EQ(HVNGetResourceDataSize(res, a), 5u);
  EXPECT_EQ(HVNGetMemSize(mem, a), 29u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], i + 1);
  for (int i = 5; i < 29; ++i) EXPECT_EQ(a[i], 0) << i;
  // An id the host lacks gives null, and deleting a null manager gives 3203.
  EXPECT_EQ(HVNGetResource(res, 8, kHVNResLut), nullptr);
  EXPECT_EQ(HVNDeleteResMgr(res), 0);
  EXPECT_EQ(HVNDeleteResMgr(nullptr), 3203);
}

TEST_F(ReadController, OneIntentReadsEveryResourceOnceAndDeletes) {
  AddColorSet(host, StandardIndex());
  HVNResReadController* rc = HVNCreateResReadController(&cb, mem);
  ASSERT_NE(rc, nullptr);
  _HVN_OPTION_INFO opt;
  HVN_GetDefaultValue(&opt);
  opt.docType2 = 0;  // the same document type: one intent, no second search
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  // Ink set 1, Dither (list position 3) at 2 bits picks the one matching row of the standard
  // index.
  ASSERT_EQ(HVNFindPrintMode(rc, &ht, &opt), 0);
  EXPECT_EQ(HVNGetIntentNum(rc), 1);
  EXPECT_EQ(HVNGetBlackInkCode(rc), 0);
  HVNClrMgr* clr = HVNCreateClrMgr(1, 2, 0, mem);
  ASSERT_EQ(HVNReadAllResource(rc, clr), 0);
  EXPECT_NE(HVNGetLutParser(rc, 0), nullptr);
  EXPECT_NE(HVNGetSmlParser(rc, 0, 0), nullptr);
  EXPECT_EQ(HVNGetSmlParser(rc, 0, 1), nullptr);  // bSMB-ID -1
  EXPECT_EQ(HVNGetSmlParser(rc, 0, 2), nullptr);
  EXPECT_EQ(HVNGetRateParser(rc, 0), nullptr);    // INK-ID -1
  EXPECT_NE(HVNGetDthResMgr(rc, 0), nullptr);
  // AddDither builds a single-area switch, so area count 1 is expected.
  EXPECT_EQ(HVNGetDthResMgrAreaNum(HVNGetDthResMgr(rc, 0), 0), 1);
  EXPECT_EQ(HVNGetLutParser(rc, 1), nullptr);
  EXPECT_EQ(HVNGetCfgRateParser(rc, 0), nullptr);  // no resource 991
  EXPECT_STREQ(HVNGetMicroStr(rc, 0), "MW1");
  // StandardIndex sets colorDbG0 to "100" on every colour row.
  EXPECT_EQ(HVNGetDblGamma0(rc, 0), 100);
  // Index, LUT, SML, switch, matrix (once for every colour), offset, 991.
  EXPECT_EQ(host.asked, (std::vector<int>{0, kLutId, kColorSmlId, kSwitchId, kMatrixId,
                                          kOffsetId, HVN_CORRECT_MODE_RES_ID}));
  EXPECT_EQ(HVNDeleteResReadController(rc), 0);
  // Deleting a null controller gives 4141, separate from the resource manager's null code.
  EXPECT_EQ(HVNDeleteResReadController(nullptr), 4141);
  // The expected answers pin the mapping: 0 and 5 give 0, 1 and 2 give 1, and 8 gives -1.
  EXPECT_EQ(HVNCheckSwitchResource(0), 0);
  EXPECT_EQ(HVNCheckSwitchResource(1), 1);
  EXPECT_EQ(HVNCheckSwitchResource(2), 1);
  EXPECT_EQ(HVNCheckSwitchResource(5), 0);
  EXPECT_EQ(HVNCheckSwitchResource(8), -1);
}

// Second intent (document type 1, "Graphics") rows against the first
// (document type 0): each row a variation of the first intent's row.
struct TwoIntentCase {
  // The name becomes the parameterised test's suffix through the name generator lambda.
  const char* name;
  // Edits the second intent's row after its document type is set to "Graphics".
  void (*second)(qrtools::PrintModeRow&);
  bool duplicate;      // a second matching row for the first intent
  std::int32_t find;   // HVNFindPrintMode
  std::int32_t read;   // HVNReadAllResource
  std::int32_t detail; // recorded
};

class TwoIntents : public ReadController, public ::testing::WithParamInterface<TwoIntentCase> {};

// The index holds the first intent's row, an optional duplicate of it, and the edited second row;
// AddColorSet then serves that index as resource 0.
TEST_P(TwoIntents, SecondIntentSharesOrSwitchesItsResources) {
  const TwoIntentCase& c = GetParam();
  auto base = [] {
    qrtools::PrintModeRow r;
    r.sml2Id = "-1";
    r.halftone = "Dither";
    return r;
  };
  qrtools::PrintModeIndexBuilder index;
  qrtools::PrintModeRow first = base();
  index.Row(first);
  if (c.duplicate) index.Row(first);
  qrtools::PrintModeRow second = base();
  second.docType = "Graphics";
  c.second(second);
  index.Row(second);
  AddColorSet(host, index);
  // Ids 21, 22 and 31 hold byte copies of the LUT, SML and switch, so a different id brings
  // identical content. Id 30 is a rate resource the first row never names.
  host.resources[21] = host.resources[kLutId];
  host.resources[22] = host.resources[kColorSmlId];
  host.resources[30] = qrtools::BuildRateResource(qrtools::RatePreset({1, 2, 3, 0}, 3));
  host.resources[31] = host.resources[kSwitchId];
  HVNResReadController* rc = HVNCreateResReadController(&cb, mem);
  ASSERT_NE(rc, nullptr);
  _HVN_OPTION_INFO opt;
  HVN_GetDefaultValue(&opt);
  // Document type 1 for the second intent starts a second print-mode search.
  opt.docType2 = 1;
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVNFindPrintMode(rc, &ht, &opt), c.find);
  if (c.find == 0) {
    EXPECT_EQ(HVNGetIntentNum(rc), 2);
    HVNClrMgr* clr = HVNCreateClrMgr(1, 2, 0, mem);
    EXPECT_EQ(HVNReadAllResource(rc, clr), c.read);
  }
  // The recorded detail is checked in every case, including cases where the search itself failed.
  EXPECT_EQ(HVNGetErrorInfo(nullptr), c.detail);
  // Distinct LUT and SML ids give separate parsers, while the shared switch id gives one dither
  // manager for both intents.
  if (c.find == 0 && c.read == 0) {
    EXPECT_NE(HVNGetLutParser(rc, 1), HVNGetLutParser(rc, 0));
    EXPECT_NE(HVNGetSmlParser(rc, 1, 0), HVNGetSmlParser(rc, 0, 0));
    EXPECT_EQ(HVNGetDthResMgr(rc, 1), HVNGetDthResMgr(rc, 0));
  }
  EXPECT_EQ(HVNDeleteResReadController(rc), 0);
}

// Differing LUT or SML ids pass. A differing rate or switch passes the search but fails the read
// as not switchable. A duplicated first row fails the search as "many". A "Photo" second row
// leaves type 1 unmatched.
INSTANTIATE_TEST_SUITE_P(
    Table, TwoIntents,
    ::testing::Values(
        TwoIntentCase{"OwnLutAndSml",
                      [](qrtools::PrintModeRow& r) {
                        r.lutId = "21";
                        r.colorSmlId = "22";
                      },
                      false, 0, 0, 0},
        TwoIntentCase{"OwnRate", [](qrtools::PrintModeRow& r) { r.rateId = "30"; }, false, 0,
                      HVN_ERR_RRC_RATE_DIFFERS, HVN_ERR_RRC_DETAIL_NOT_SWITCHABLE},
        TwoIntentCase{"OwnDitherSwitch", [](qrtools::PrintModeRow& r) { r.dthSwcId = "31"; },
                      false, 0, HVN_ERR_RRC_DTH_DIFFERS, HVN_ERR_RRC_DETAIL_NOT_SWITCHABLE},
        TwoIntentCase{"FirstIntentTwice", [](qrtools::PrintModeRow&) {}, true,
                      HVN_ERR_RRC_MODE_MANY, 0, HVN_ERR_RRC_DETAIL_MANY},
        TwoIntentCase{"NoSecondRow", [](qrtools::PrintModeRow& r) { r.docType = "Photo"; },
                      false, HVN_ERR_RRC_MODE2_NONE, 0, HVN_ERR_RRC_DETAIL_NONE2}),
    [](const auto& info) { return std::string(info.param.name); });

// No resources are added, so the index request for id 0 fails and the search returns 4102.
TEST_F(ReadController, RefusalsOfNullAndMissingResources) {
  EXPECT_EQ(HVNCreateResReadController(nullptr, mem), nullptr);
  HVNResReadController* rc = HVNCreateResReadController(&cb, mem);
  ASSERT_NE(rc, nullptr);
  _HVN_OPTION_INFO opt;
  HVN_GetDefaultValue(&opt);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  EXPECT_EQ(HVNFindPrintMode(nullptr, &ht, &opt), 4101);
  EXPECT_EQ(HVNFindPrintMode(rc, &ht, &opt), 4102);  // no index
  EXPECT_EQ(HVNReadAllResource(rc, nullptr), 4111);
  HVNClrMgr* clr = HVNCreateClrMgr(1, 2, 0, mem);
  // With no successful search, a valid colour manager still fails with 4112, and no LUT parser
  // exists.
  EXPECT_EQ(HVNReadAllResource(rc, clr), 4112);
  EXPECT_EQ(HVNGetIntentNum(nullptr), 0);
  EXPECT_EQ(HVNGetLutParser(rc, 0), nullptr);
  EXPECT_EQ(HVNDeleteResReadController(rc), 0);
}

}  // namespace
