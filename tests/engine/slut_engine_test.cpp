// Output kind 2 through the engine's interface: the job start builds the
// printer-side table block from the print mode's resources and
// HVN_GetSlut hands it out; the record sequence and the heads are checked
// against the record order of the block.
#include <cstdint>
#include <vector>

#include "engine/HVN8ESCP3.h"
#include "tests/engine/engine_job_fixture.h"

namespace {

using namespace hvn_job;

std::uint32_t Le32At(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Record {
  std::uint32_t id;
  std::uint32_t size;
  const unsigned char* body;
};

// Splits a block into its records; the walk must end exactly at the end
// record.
std::vector<Record> Records(const unsigned char* data, int size) {
  std::vector<Record> out;
  int at = 0;
  while (at + 8 <= size) {
    const Record r{Le32At(data + at), Le32At(data + at + 4), data + at + 8};
    out.push_back(r);
    EXPECT_EQ(r.size % 4, 0u);
    at += 8 + static_cast<int>(r.size);
    if (r.id == 0) break;
  }
  EXPECT_EQ(at, size);
  return out;
}

class SlutEngine : public EngineJob, public ::testing::WithParamInterface<int> {};

TEST_P(SlutEngine, StartJobBuildsTheBlockAndGetSlutHandsItOut) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, GetParam()), 0);
  unsigned char* slut = nullptr;
  int size = 0;
  EXPECT_EQ(HVN_GetSlut(instance, &slut, &size), 1403);
  ASSERT_EQ(HVN_StartJob(instance), 0) << HVNGetErrorInfo(nullptr);
  EXPECT_EQ(HVN_GetSlut(instance, nullptr, &size), 1401);
  ASSERT_EQ(A_QrhtHVN_GetSlut(instance, &slut, &size), 0);
  ASSERT_NE(slut, nullptr);
  const std::vector<Record> recs = Records(slut, size);
  // LUT (one intent, 3D at 64 points for the four inks: 16 + 64^3 x 4),
  // grid, four SML records, the list, one matrix, 12 index records, four
  // offset records, the end record.
  ASSERT_EQ(recs.size(), 1u + 1 + 4 + 1 + 1 + 12 + 4 + 1);
  EXPECT_EQ(recs[0].id, 0x10u);
  EXPECT_EQ(recs[0].size, 16u + 64u * 64 * 64 * 4);
  EXPECT_EQ(recs[0].body[4], 4);   // inks
  EXPECT_EQ(recs[0].body[5], 1);   // ink set
  EXPECT_EQ(recs[0].body[6], 64);  // grid count
  // White (the last cell, RGB 255 255 255) takes no ink.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(recs[0].body[16 + (64 * 64 * 64 - 1) * 4 + t], 0) << t;
  EXPECT_EQ(recs[1].id, 0x20001u);
  EXPECT_EQ(recs[1].size, 4u + 2 + 64 + 2);
  EXPECT_EQ(recs[1].body[6], 0);
  EXPECT_EQ(recs[1].body[6 + 63], 255);
  const std::uint32_t smlIds[4] = {0x10001, 0x10002, 0x10003, 0x10004};
  for (int i = 0; i < 4; ++i) {
    const Record& r = recs[2 + i];
    EXPECT_EQ(r.id, smlIds[i]);
    // Three kinds, 256 gradations: 28 + 6 + 1536 = 1570, padded to 1572.
    EXPECT_EQ(r.size, 1572u);
    EXPECT_EQ(r.body[4], 3);
    EXPECT_EQ(Le32At(r.body + 12), 34u);
  }
  EXPECT_EQ(recs[6].id, 0x40000u);
  EXPECT_EQ(recs[6].body[4], 1);
  EXPECT_EQ(recs[7].id, 0x40010u);
  // 16 x 16 matrix with no shifts: 16 + 512.
  EXPECT_EQ(recs[7].size, 528u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(recs[8 + k].id, 0x40110u + 0x10u * (k / 3) + (k % 3));
    EXPECT_EQ(recs[8 + k].body[4], 0);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recs[20 + i].id, 0x50001u + i);
  EXPECT_EQ(recs[24].id, 0u);
  EXPECT_EQ(recs[24].size, 0u);
}

// Kind 2 alone, and together with the host-halftoning data set.
INSTANTIATE_TEST_SUITE_P(Kinds, SlutEngine, ::testing::Values(2, 3));

}  // namespace

namespace {

// Monochrome photo: LUT type 17 at 256 points. The LUT record (0x20) holds
// 256 rows of one LE16 per ink and the grid record the levels 0..255.
TEST_F(EngineJob, MonochromePhotoTables) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2, 1, kMonoPhoto);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 2), 0);
  ASSERT_EQ(HVN_StartJob(instance), 0) << HVNGetErrorInfo(nullptr);
  unsigned char* slut = nullptr;
  int size = 0;
  ASSERT_EQ(HVN_GetSlut(instance, &slut, &size), 0);
  const std::vector<Record> recs = Records(slut, size);
  ASSERT_GE(recs.size(), 2u);
  EXPECT_EQ(recs[0].id, 0x20u);
  // 16 + 256 rows x 4 inks x 2 bytes.
  EXPECT_EQ(recs[0].size, 16u + 256 * 4 * 2);
  EXPECT_EQ(recs[0].body[6] | (recs[0].body[7] << 8), 256);
  EXPECT_EQ(recs[1].id, 0x20001u);
  EXPECT_EQ(recs[1].size, 4u + 2 + 256 + 2);  // two bytes of padding
  for (int i = 0; i < 256; ++i) ASSERT_EQ(recs[1].body[6 + i], i);
}

// The RH set of a monochrome-photo mode needs six or eight colours.
TEST_F(EngineJob, MonochromePhotoRhDataNeedsSixOrEightColours) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2, 1, kMonoPhoto);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 4), 0);
  EXPECT_EQ(HVN_StartJob(instance), 20209);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 7213);
}

}  // namespace

namespace {

// Duty-factor blocks the table builders refuse (the multi-duty blocks are
// then not valid either): kind 2 records 7151 / 7152, kind 4 7251 / 7253.
struct DutyCase {
  int kinds;
  int word;
  int value;
  int start;
  int detail;
};

class TableDuty : public EngineJob, public ::testing::WithParamInterface<DutyCase> {};

TEST_P(TableDuty, RefusedWithItsCode) {
  const DutyCase c = GetParam();
  AddColorSet(host, StandardIndex());
  _HVN_OPTION_INFO opt;
  ASSERT_EQ(HVN_GetDefaultValue(&opt), 0);
  ASSERT_EQ(HVN_SetDutyFactorValue(&opt, 1024), 0);
  opt.duty[c.word] = c.value;
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, &opt, &cb, c.kinds), 0);
  EXPECT_EQ(HVN_StartJob(instance), c.start);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), c.detail);
}

INSTANTIATE_TEST_SUITE_P(Codes, TableDuty,
                         ::testing::Values(DutyCase{2, 4, 9000, 20208, 7152},
                                           DutyCase{2, 5, 0, 20208, 7151},
                                           DutyCase{4, 4, 9000, 20209, 7253},
                                           DutyCase{4, 5, 0, 20209, 7251}));

}  // namespace
