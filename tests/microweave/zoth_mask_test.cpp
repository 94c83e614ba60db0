// Pass masks: built-in offset tables, work words, each pattern kind worked
// by hand, the kind index table per plane, reuse across pages, transition
// rows, the masking kernels and the failure codes.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "microweave/zoth_buffering.h"
#include "microweave/zoth_mask.h"
#include "microweave/zoth_resource.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A schedule answering from plain fields.
struct FakePlan {
  std::set<int> used = {0, 1, 2, 3};
  int ftransPasses = 0;
  int ftransIndex = -1;
  int ftransRows = 0;
  int setIndex = -1;
  PMM_NozzleWindow window{};

  PMM_Schedule Schedule() {
    PMM_Schedule s{};
    s.context = this;
    s.usesPOLIndex = [](void* c, int i) { return static_cast<FakePlan*>(c)->used.count(i) != 0; };
    s.ftransPassCount = [](void* c) { return static_cast<FakePlan*>(c)->ftransPasses; };
    s.ftransPOLIndex = [](void* c) { return static_cast<FakePlan*>(c)->ftransIndex; };
    s.ftransPOL = [](void* c, int) { return static_cast<FakePlan*>(c)->ftransRows; };
    s.setFtransPOLIndex = [](void* c, int i) { static_cast<FakePlan*>(c)->setIndex = i; };
    s.firstNozzleIndex = [](void*, int plane) { return plane; };
    s.nozzleWindow = [](void* c, int, int, PMM_NozzleWindow* out) {
      *out = static_cast<FakePlan*>(c)->window;
      return 0;
    };
    return s;
  }
};

class MaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrtools::ResetZothAlloc();
    icm_.bitsPerPixel = 1;
    job_.icm = &icm_;
    job_.planes = 1;
    job_.heads = 1;
  }
  void TearDown() override {
    PMM_Free_POLMask(&job_, &host_.callbacks);
    // Built-in offset tables stay in the block (its owner releases them).
    ZothRelease(&host_.callbacks, icm_.offsetA);
    ZothRelease(&host_.callbacks, icm_.offsetB);
    ZothRelease(&host_.callbacks, icm_.offsetC);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
  // One mask set per kind, the assignment list naming kind i for set i.
  void Kinds(std::vector<RSC_POLMaskKind> kinds) {
    kinds_ = std::move(kinds);
    icm_.polKinds = kinds_.data();
    icm_.polKindCount = static_cast<std::int16_t>(kinds_.size());
    icm_.polMaskSetCount = icm_.polKindCount;
    assign_.resize(kinds_.size());
    std::iota(assign_.begin(), assign_.end(), 0);
    icm_.maskAssignment = assign_.data();
    icm_.maskAssignmentCount = static_cast<std::int32_t>(assign_.size());
  }
  int Alloc() {
    schedule_ = plan_.Schedule();
    return PMM_Alloc_POLMaskPattern(&job_, &schedule_, &host_.callbacks);
  }
  const PMM_POLMaskSet& Set(int i) const { return job_.pol.sets[i]; }
  Bytes Row(const PMM_POLMaskSet& s, int r, const std::uint8_t* base = nullptr) const {
    const std::uint8_t* p = (base ? base : s.pattern) + static_cast<std::ptrdiff_t>(r) * s.rowWidth;
    return Bytes(p, p + s.rowWidth);
  }

  qrtools::ZothHost host_;
  RSC_ICMData icm_{};
  PMM_MaskJob job_{};
  FakePlan plan_;
  PMM_Schedule schedule_{};
  std::vector<RSC_POLMaskKind> kinds_;
  std::vector<std::int16_t> assign_;
};

RSC_POLMaskKind K(std::uint16_t flags, std::int16_t count, std::int16_t* values = nullptr,
                  RSC_POLMatrixRef* matrix = nullptr, RSC_POLSpread* spread = nullptr,
                  RSC_POLTableRef* table = nullptr) {
  return RSC_POLMaskKind{flags, count, values, matrix, spread, table};
}

Bytes Be64(std::uint64_t x) {
  Bytes b(8);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(x >> (56 - 8 * i));
  return b;
}

TEST(MaskTables, BuiltInOffsetTables) {
  std::uint8_t t[64];
  int n = 0;
  // A: 63 -> 13 x 63 + 7 = 826 = 58 (mod 64), then 57, 44, 3, 46, 29, (0
  // skipped), 7, 34, 1, 20.
  PMM_BuiltInOffsetTable('A', t, &n);
  ASSERT_EQ(n, 63);
  EXPECT_EQ(Bytes(t, t + 10), (Bytes{58, 57, 44, 3, 46, 29, 7, 34, 1, 20}));
  EXPECT_EQ(std::accumulate(t, t + n, 0), 2016);  // 1 + ... + 63
  PMM_BuiltInOffsetTable('B', t, &n);
  ASSERT_EQ(n, 31);
  EXPECT_EQ(Bytes(t, t + 5), (Bytes{26, 25, 12, 3, 14}));
  EXPECT_EQ(std::accumulate(t, t + n, 0), 496);
  PMM_BuiltInOffsetTable('C', t, &n);
  ASSERT_EQ(n, 32);
  EXPECT_EQ(Bytes(t, t + 7), (Bytes{26, 25, 12, 3, 14, 29, 0}));
  EXPECT_EQ(std::set<int>(t, t + n).size(), 32u);
  EXPECT_EQ(PMM_CheckKindPOLMaskPatternExists(0x0200), 1);
  EXPECT_EQ(PMM_CheckKindPOLMaskPatternExists(0x0130), 0);
  EXPECT_EQ(PMM_CheckKindGradationDispersionPOL(0x0002), 1);
  EXPECT_EQ(PMM_CheckKindGradationDispersionPOL(0x0004), 0);
  EXPECT_EQ(PMM_CountPOLMaskSetNum(nullptr), -1);
}

TEST_F(MaskTest, WorkWordAndItsShift) {
  std::int16_t one[1] = {0x5A};
  std::int16_t two[2] = {1, 2};
  Kinds({K(0x0004, 3, nullptr), K(0x0010, 1, one)});
  PMM_POLMaskInfo& info = job_.pol;
  ASSERT_EQ(PMM_Alloc_POLMaskWork(&info, 2, kinds_.data(), 2, &host_.callbacks), 0);
  EXPECT_EQ(info.workCount, 1);
  EXPECT_EQ(info.workPatterns[1], 0x5A5A5A5Au);
  EXPECT_EQ(*info.workInverse, 0xFFA5);
  // B = 1, R = 2, r = 3: copy 0 rotates by 1 x (1 + 1) = 2 bits, copy 1 by 1.
  // 0x5A = 01011010 -> 10010110 = 96, and 00101101 = 2D.
  PMM_ShiftPOLMaskPattern(&info, 2, 1, 2, 3);
  EXPECT_EQ(info.workPatterns[0], 0x96969696u);
  EXPECT_EQ(info.workPatterns[1], 0x2D2D2D2Du);
  EXPECT_EQ(info.workInverses[1], ~0x2D2D2D2Du);
  PMM_ShiftPOLMaskPattern(&info, 2, 1, 2, 0);  // a later page without remainder
  EXPECT_EQ(info.workPatterns[0], 0x5A5A5A5Au);
  // R = 1 below O = 2, B = 1, r = 1: the ring starts copy 0 at source dot
  // g = 1 and moves it by g + r - 0 = 2 dots, copy 1 at g = 0 by 0 dots;
  // the masks turn alike (not by r / R = 1 each): 0x5A -> 10010110 = 96,
  // copy 1 unturned.
  PMM_ShiftPOLMaskPattern(&info, 2, 1, 1, 1);
  EXPECT_EQ(info.workPatterns[0], 0x96969696u) << "copy 0 not turned as the ring shifts it";
  EXPECT_EQ(info.workPatterns[1], 0x5A5A5A5Au) << "copy 1 not turned as the ring shifts it";
  EXPECT_EQ(info.workInverses[0], ~0x96969696u);
  // The ring's own figures for the same page: 2 and 0 bits.
  EXPECT_EQ(RBM_CopyShiftBits(2, 1, 1, 1, 0), 2);
  EXPECT_EQ(RBM_CopyShiftBits(2, 1, 1, 1, 1), 0);

  PMM_POLMaskInfo other{};
  RSC_POLMaskKind many = K(0x0020, 2, two);
  EXPECT_EQ(PMM_Alloc_POLMaskWork(&other, 1, &many, 2, &host_.callbacks), PMM_ERR_WORK_COUNT);
  RSC_POLMaskKind none = K(0x0004, 1, nullptr);
  EXPECT_EQ(PMM_Alloc_POLMaskWork(&other, 1, &none, 2, &host_.callbacks), 0);
  EXPECT_EQ(other.workPatterns, nullptr);
  PMM_ShiftPOLMaskPattern(&other, 2, 1, 2, 3);  // nothing to shift
  PMM_Free_POLMask(&job_, &host_.callbacks);
  qrtools::ResetZothAlloc(2);
  PMM_POLMaskInfo failing{};
  EXPECT_EQ(PMM_Alloc_POLMaskWork(&failing, 2, kinds_.data(), 2, &host_.callbacks), PMM_ERR_WORK_MEMORY);
  EXPECT_EQ(failing.workPatterns, nullptr);
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
}

TEST_F(MaskTest, GradationRowsByHand) {
  // Words: 0 = 8000000000000000, 1 = 0000000000000001; kind bit 0 (table A,
  // factor 1), values {1, 0}: row 0 starts from word 1, row 1 from word 0.
  std::int32_t words[4] = {static_cast<std::int32_t>(0x80000000u), 0, 0, 1};
  std::uint8_t variants[1] = {0};
  icm_.maskWords = words;
  icm_.maskWordCount = 4;
  icm_.variantOffsets = variants;
  icm_.variantCount = 1;
  std::int16_t values[2] = {1, 0};
  Kinds({K(0x0001, 2, values)});
  ASSERT_EQ(Alloc(), 0);
  const PMM_POLMaskSet& s = Set(0);
  ASSERT_EQ(s.rowWidth, 64);
  ASSERT_EQ(s.rowCount, 2);
  ASSERT_EQ(s.patternSize, 128);
  // Row 0: positions 0..7 of A rotate right by 58, 57, 44, 3, 46, 29, 7, 34
  // cumulatively: bit 0 -> 6 -> 13 -> 33 -> 30 -> 48 -> 19 -> 12 -> 42.
  Bytes row0;
  for (std::uint64_t w : {1ull << 6, 1ull << 13, 1ull << 33, 1ull << 30, 1ull << 48, 1ull << 19, 1ull << 12,
                          1ull << 42}) {
    const Bytes b = Be64(w);
    row0.insert(row0.end(), b.begin(), b.end());
  }
  EXPECT_EQ(Row(s, 0), row0);
  // Row 1 skips position 8 and starts at 9 (A[9] = 20): bit 63 -> 43.
  EXPECT_EQ(Bytes(s.pattern + 64, s.pattern + 72), Be64(1ull << 43));
  for (int i = 0; i < 128; ++i) ASSERT_EQ(s.inverse[i], static_cast<std::uint8_t>(~s.pattern[i]));
  EXPECT_NE(icm_.offsetA, nullptr);  // the built-in table is kept in the block
  EXPECT_EQ(icm_.offsetACount, 63);
}

TEST_F(MaskTest, GradationSpreadAndVariants) {
  // Kind 0x4002 (table B, factor 2) without values, spread {0, 1, 2}, 4 rows:
  // D = 2; t = floor(2 (r + 1) / 4) = 0, 1, 1, 2 -> word numbers 1, 2, 2, 2
  // (t = D: lo - 1 + t) -> words 0, 1, 1, 1. Variants {0, 3}.
  std::int32_t words[4] = {static_cast<std::int32_t>(0x80000000u), 0, 0, 1};
  std::uint8_t variants[2] = {0, 3};
  icm_.maskWords = words;
  icm_.maskWordCount = 4;
  icm_.variantOffsets = variants;
  icm_.variantCount = 2;
  RSC_POLSpread spread{{0, 1, 2}};
  Kinds({K(0x4002, 4, nullptr, nullptr, &spread, nullptr)});
  ASSERT_EQ(Alloc(), 0);
  const PMM_POLMaskSet& s = Set(0);
  ASSERT_EQ(s.patternSize, 2 * 4 * 64);
  EXPECT_EQ(s.variantSize, 4 * 64);  // a pass class selects one of the two
  // B[0] = 26: variant 0 rotates word 0 (bit 63) by 52 -> bit 11; variant 1 by
  // (26 + 3) x 2 = 58 -> bit 5. Row 1 (position 9, B[9]) starts from word 1.
  std::uint8_t b[64];
  int n = 0;
  PMM_BuiltInOffsetTable('B', b, &n);
  EXPECT_EQ(Bytes(s.pattern, s.pattern + 8), Be64(1ull << 11));
  EXPECT_EQ(Bytes(s.pattern + 4 * 64, s.pattern + 4 * 64 + 8), Be64(1ull << 5));
  const int rot = (b[9] * 2) % 64;
  EXPECT_EQ(Bytes(s.pattern + 64, s.pattern + 72), Be64(rot == 0 ? 1ull : 1ull << (64 - rot)));
}

TEST_F(MaskTest, RotatingWordRowsAndPeriod) {
  // Table A built in: s = 2016 mod 64 = 32, H = 2: 126 rows of 200.
  std::int32_t start[2] = {0x01234567, static_cast<std::int32_t>(0x89ABCDEFu)};
  icm_.startWordA = start;
  icm_.startWordACount = 2;
  Kinds({K(0x0004, 200, nullptr)});
  ASSERT_EQ(Alloc(), 0);
  const PMM_POLMaskSet& s = Set(0);
  ASSERT_EQ(s.rowCount, 126);
  std::uint8_t a[64];
  int n = 0;
  PMM_BuiltInOffsetTable('A', a, &n);
  // Word k = start rotated right by the sum of A over positions 0..k.
  auto word = [&](int k) {
    std::uint64_t x = 0x0123456789ABCDEFull;
    for (int i = 0; i <= k; ++i) {
      const unsigned r = a[i % 63] % 64;
      x = r ? (x >> r) | (x << (64 - r)) : x;
    }
    return x;
  };
  EXPECT_EQ(Bytes(s.pattern, s.pattern + 8), Be64((0x0123456789ABCDEFull >> 58) | (0x0123456789ABCDEFull << 6)));
  for (int r : {0, 1, 125})
    for (int j : {0, 1, 7})
      EXPECT_EQ(Bytes(s.pattern + r * 64 + 8 * j, s.pattern + r * 64 + 8 * j + 8), Be64(word(r + 180 * j)))
          << r << " " << j;
  // The word sequence repeats after 126 words.
  EXPECT_EQ(word(126 + 5), word(5));
  // Table B (factor 2): 496 mod 32 = 16 -> H = 2, period 62.
  std::int32_t startB[2] = {1, 2};
  icm_.startWordB = startB;
  icm_.startWordBCount = 2;
  PMM_Free_POLMask(&job_, &host_.callbacks);
  Kinds({K(0x0008, 100, nullptr)});
  ASSERT_EQ(Alloc(), 0);
  EXPECT_EQ(Set(0).rowCount, 62);
}

TEST_F(MaskTest, ThresholdMatrixRows) {
  // 2 x 2 matrix {10, 200 / 100, 50}, row width 1 byte (8 pixels), step 1,
  // thresholds {60, 150, 60} for rows 0..2 (rows 0 and 1 upper: k <= 3 / 2).
  std::uint8_t th[4] = {10, 200, 100, 50};
  RSC_Matrix m{2, 2, th};
  icm_.matrices = &m;
  icm_.matrixCount = 1;
  std::int16_t values[3] = {60, 150, 60};
  RSC_POLMatrixRef ref{1, 0, 1};
  RSC_POLMatrixRef ref2{1, 0, 2};
  Kinds({K(0x0040, 3, values, &ref), K(0x0040, 3, values, &ref2)});
  ASSERT_EQ(Alloc(), 0);
  // Row 0 (t 60): entries 0,1 -> on (10), off; then 2,3 -> off, on (50): 1001
  // twice = 99. Row 1 (t 150, start row 1): 100, 50 on; 10 on, 200 off: EE.
  // Row 2 (lower, start row (3 - 2) mod 2 = 1, on at >= 195): 0001 0001 = 11.
  EXPECT_EQ(Bytes(Set(0).pattern, Set(0).pattern + 3), (Bytes{0x99, 0xEE, 0x11}));
  EXPECT_EQ(Bytes(Set(0).inverse, Set(0).inverse + 3), (Bytes{0x66, 0x11, 0xEE}));
  // Step 2: each run advances 2 x 2 entries = back to the same matrix row.
  EXPECT_EQ(Bytes(Set(1).pattern, Set(1).pattern + 3), (Bytes{0xAA, 0xFF, 0x00}));
}

TEST_F(MaskTest, BitFlagRowsForTwoBits) {
  icm_.bitsPerPixel = 2;
  std::uint8_t rows[4] = {0xA5, 0x0F, 0x3C, 0xF0};
  RSC_BitFlagTable t{1, 4, rows, nullptr};
  icm_.bitFlagTables = &t;
  icm_.bitFlagTableCount = 1;
  RSC_POLTableRef ref{2, 0};
  Kinds({K(0x0200, 2, nullptr, nullptr, nullptr, &ref)});
  ASSERT_EQ(Alloc(), 0);
  // A5: 1010 -> CC, 0101 -> 33; 0F -> 00 FF. Second half: 3C -> 0F F0; F0 -> FF 00.
  EXPECT_EQ(Bytes(Set(0).pattern, Set(0).pattern + 4), (Bytes{0xCC, 0x33, 0x00, 0xFF}));
  EXPECT_EQ(Bytes(Set(0).inverse, Set(0).inverse + 4), (Bytes{0x0F, 0xF0, 0xFF, 0x00}));
  // Three rows need six table rows.
  PMM_Free_POLMask(&job_, &host_.callbacks);
  kinds_[0].count = 3;
  EXPECT_EQ(Alloc(), PMM_ERR_BIT_FLAG_ROWS);
}

TEST_F(MaskTest, PerPlaneTableHeadBytesAndReuse) {
  // Two colours {01, 02}; sets x colours assignment {0, 1 / 1, 0}; planes
  // carry codes {02, 01}: plane 0 = colour 1 -> rows {1, 0}; plane 1 -> {0, 1}.
  std::uint8_t codes[2] = {0x01, 0x02};
  std::uint8_t modeTable[4] = {10, 11, 20, 21};
  icm_.colorCodes = codes;
  icm_.colorCount = 2;
  icm_.modeTable = modeTable;
  icm_.modeTableLength = 4;
  icm_.functionFlags = RSC_FN_MASK_PER_COLOR;
  std::uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  RSC_BitFlagTable t{1, 8, rows, nullptr};
  icm_.bitFlagTables = &t;
  icm_.bitFlagTableCount = 1;
  RSC_POLTableRef ref{4, 0};
  Kinds({K(0x2200, 2, nullptr, nullptr, nullptr, &ref), K(0x0200, 4, nullptr, nullptr, nullptr, &ref)});
  assign_ = {0, 1, 1, 0};
  icm_.maskAssignment = assign_.data();
  icm_.maskAssignmentCount = 4;
  const std::uint8_t planeCodes[2] = {0x02, 0x01};
  job_.planes = 2;
  job_.heads = 3;
  job_.planeCodes = planeCodes;
  ASSERT_EQ(Alloc(), 0);  // flag 0x80: only the head bytes and the record now
  EXPECT_EQ(job_.pol.sets, nullptr);
  EXPECT_EQ(job_.needsHeadBytes, 1);
  EXPECT_EQ(icm_.offsetCCount, 32);  // the reading table is built in
  ASSERT_EQ(PMM_ReAlloc_POLMaskPattern(&job_, &schedule_, &host_.callbacks), 0);
  const PMM_CRPMTable& c = *job_.pol.crpm;
  ASSERT_EQ(c.columns, 2);
  ASSERT_EQ(c.rows, 2);
  EXPECT_EQ(std::vector<int>(c.table, c.table + 4), (std::vector<int>{1, 0, 0, 1}));
  // Head bytes: plane 0 is colour 1: heads 0, 1, 2 -> 11, 21, 21 (last row
  // serves further heads); plane 1 -> 10, 20, 20.
  EXPECT_EQ(Bytes(job_.headBytes, job_.headBytes + 6), (Bytes{11, 21, 21, 10, 20, 20}));
  const std::uint8_t* before = Set(1).pattern;
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(Set(1).rowCount, 4);
  // The next page takes the patterns over instead of building them again.
  ASSERT_EQ(PMM_ReAlloc_POLMaskPattern(&job_, &schedule_, &host_.callbacks), 0);
  EXPECT_EQ(Set(1).pattern, before);
  // A plane colour outside the list is refused.
  const std::uint8_t stray[2] = {0x07, 0x01};
  job_.planeCodes = stray;
  EXPECT_EQ(PMM_ReAlloc_POLMaskPattern(&job_, &schedule_, &host_.callbacks), PMM_ERR_BAD_DATA);
}

TEST_F(MaskTest, UnusedSetsAndTransitionRows) {
  // Set 0 uses kind 1 (a transition kind: count 0, its rows from the plan),
  // set 1 uses kind 0 which the plan does not use.
  std::int32_t start[2] = {1, 0};
  icm_.startWordA = start;
  icm_.startWordACount = 2;
  Kinds({K(0x0004, 8, nullptr), K(0x0004, 0, nullptr)});
  assign_ = {1, 0};
  plan_.used = {0};
  plan_.ftransPasses = 3;
  plan_.ftransIndex = 0;
  plan_.ftransRows = 5;
  ASSERT_EQ(Alloc(), 0);
  // Rows 2 + (3 - 1); the extra rows copy the transition row; the plan's
  // later transition passes are numbered from the set count on.
  const PMM_CRPMTable& c = *job_.pol.crpm;
  EXPECT_EQ(c.rows, 4);
  EXPECT_EQ(c.extra, 2);
  EXPECT_EQ(plan_.setIndex, 2);
  EXPECT_EQ(std::vector<int>(c.table, c.table + 4), (std::vector<int>{1, 0, 1, 1}));
  ASSERT_EQ(job_.pol.setCount, 4);
  EXPECT_EQ(Set(0).kindIndex, -1);  // not used by the plan
  EXPECT_EQ(Set(0).pattern, nullptr);
  EXPECT_EQ(Set(1).kindIndex, 1);
  EXPECT_EQ(Set(1).rowCount, 5);  // rows of the transition pass
}

TEST_F(MaskTest, ConstructionFailuresLeaveNothing) {
  std::int32_t words[2] = {1, 0};
  std::uint8_t variants[1] = {0};
  icm_.maskWords = words;
  icm_.maskWordCount = 2;
  icm_.variantOffsets = variants;
  icm_.variantCount = 1;
  std::int16_t values[2] = {0, 0};
  Kinds({K(0x0001, 2, values)});
  // CRPM record, CRPM table, sets, offset table A, pattern, inverse.
  const int codes[] = {26, 27, 78, 49, 36, 36};
  for (int k = 1; k <= 6; ++k) {
    qrtools::ResetZothAlloc(k);
    EXPECT_EQ(Alloc(), codes[k - 1]) << k;
    PMM_Free_POLMask(&job_, &host_.callbacks);
    ZothRelease(&host_.callbacks, icm_.offsetA);
    icm_.offsetACount = 0;
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << k;
  }
  qrtools::ResetZothAlloc();
  // No variants: a pattern of 0 bytes cannot be allocated.
  icm_.variantCount = 0;
  EXPECT_EQ(Alloc(), PMM_ERR_GRADATION_MEMORY);
  // A word index beyond the table.
  PMM_Free_POLMask(&job_, &host_.callbacks);
  icm_.variantCount = 1;
  values[1] = 5;
  EXPECT_EQ(Alloc(), PMM_ERR_BAD_DATA);
  // No mask sets: nothing at all.
  PMM_Free_POLMask(&job_, &host_.callbacks);
  icm_.polMaskSetCount = 0;
  EXPECT_EQ(Alloc(), 0);
  EXPECT_EQ(job_.pol.crpm, nullptr);
}

TEST(MaskKernels, MatchTheModularRule) {
  std::mt19937 rng(5);
  for (int width : {4, 6, 8, 64, 1}) {
    for (unsigned start : {0u, 1u, 3u, 5u, 63u}) {
      for (int count : {0, 1, 3, 17, 130}) {
        Bytes src(count), m1(width), m2(width + 4), dst(count + 1, 0xEE);
        for (auto& b : src) b = static_cast<std::uint8_t>(rng());
        for (auto& b : m1) b = static_cast<std::uint8_t>(rng());
        for (auto& b : m2) b = static_cast<std::uint8_t>(rng());
        const PMM_MaskRow rows[2] = {{m1.data(), width, start}, {m2.data(), width + 4, start + 2}};
        PMM_Masking_RasterData_pol(src.data(), count, rows, dst.data());
        for (int i = 0; i < count; ++i)
          ASSERT_EQ(dst[i], src[i] & m1[(start + i) % width]) << width << " " << start << " " << i;
        EXPECT_EQ(dst[count], 0xEE);
        PMM_Masking_RasterData_polpol(src.data(), count, rows, dst.data());
        for (int i = 0; i < count; ++i)
          ASSERT_EQ(dst[i], src[i] & m1[(start + i) % width] & m2[(start + 2 + i) % (width + 4)]);
      }
    }
  }
}

TEST_F(MaskTest, MaskByteOfANozzle) {
  std::uint8_t rows[4] = {1, 2, 3, 4};
  RSC_BitFlagTable t{1, 4, rows, nullptr};
  icm_.bitFlagTables = &t;
  icm_.bitFlagTableCount = 1;
  RSC_POLTableRef ref{1, 0};
  Kinds({K(0x0200, 2, nullptr, nullptr, nullptr, &ref)});
  ASSERT_EQ(Alloc(), 0);
  const std::uint8_t g0[2] = {0x11, 0x22}, g1[2] = {0x33, 0x44};
  job_.pol.sets[0].grade[0] = g0;
  job_.pol.sets[0].grade[1] = g1;
  // Nozzles 4..7: marks 1, 2, 3, 0x83; mask id 0; pass indexes 0..3.
  const std::uint8_t marks[4] = {1, 2, 3, 0x83};
  const std::int16_t ids[4] = {0, 0, 0, 0};
  const std::int32_t pass[4] = {0, 1, 2, 3};
  plan_.window = {4, 8, 0, 0, 0, 0, marks, nullptr, nullptr, ids, pass, 0};
  schedule_ = plan_.Schedule();
  std::uint8_t mark = 0, byte = 0;
  EXPECT_EQ(PMM_GetPOLMaskGrad(&schedule_, &job_.pol, kinds_.data(), 0, 0, 8, &mark, &byte),
            PMM_ERR_NOZZLE_RANGE);
  byte = 0x99;
  EXPECT_EQ(PMM_GetPOLMaskGrad(&schedule_, &job_.pol, kinds_.data(), 0, 0, 4, &mark, &byte), 0);
  EXPECT_EQ(mark, 1);
  EXPECT_EQ(byte, 0x99);  // no mask byte for mark 1
  EXPECT_EQ(PMM_GetPOLMaskGrad(&schedule_, &job_.pol, kinds_.data(), 0, 0, 5, &mark, &byte), 0);
  EXPECT_EQ(byte, 0x22);  // mark 2: first grade table at pass index 1
  EXPECT_EQ(PMM_GetPOLMaskGrad(&schedule_, &job_.pol, kinds_.data(), 0, 0, 7, &mark, &byte), 0);
  EXPECT_EQ(mark, 0x83);
  EXPECT_EQ(byte, 0x44);  // mark 3 (low 7 bits): second table at 3 mod 2
}

// Damaged mode data: an index or table the mode names that is not there.
TEST_F(MaskTest, DamagedMaskDataIsRefused) {
  std::uint8_t th[4] = {1, 2, 3, 4};
  RSC_Matrix m{2, 2, th};
  RSC_Matrix empty{0, 2, th};
  std::uint8_t rows[2] = {1, 2};
  RSC_BitFlagTable t{1, 2, rows, nullptr};
  std::int16_t values[2] = {10, 20};
  RSC_POLMatrixRef badMatrix{1, 1, 1}, goodMatrix{1, 0, 1};
  RSC_POLTableRef badTable{1, 3};
  struct Case {
    const char* what;
    RSC_POLMaskKind kind;
    RSC_Matrix* matrix;
    std::int16_t assignment;
  } cases[] = {
      {"matrix index", K(0x0040, 2, values, &badMatrix), &m, 0},
      {"matrix without columns", K(0x0040, 2, values, &goodMatrix), &empty, 0},
      {"matrix rows without thresholds", K(0x0040, 2, nullptr, &goodMatrix), &m, 0},
      {"bit-flag table index", K(0x0200, 1, nullptr, nullptr, nullptr, &badTable), &m, 0},
      {"rotating word without start word", K(0x0004, 4), &m, 0},
      {"assignment beyond the kinds", K(0x0004, 4), &m, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PMM_Free_POLMask(&job_, &host_.callbacks);
    icm_.matrices = c.matrix;
    icm_.matrixCount = 1;
    icm_.bitFlagTables = &t;
    icm_.bitFlagTableCount = 1;
    Kinds({c.kind});
    assign_[0] = c.assignment;
    EXPECT_EQ(Alloc(), PMM_ERR_BAD_DATA);
  }
}

}  // namespace
