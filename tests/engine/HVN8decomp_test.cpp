// The engine's resource container. Streams are worked out by hand: under the
// initial code every byte below 120 is its own 8-bit code, so a stream of
// such bytes (fewer than the 1096 symbols before the first rebuild) is the
// decoded length followed by the bytes themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/HVN8decomp.h"
#include "engine/HVN8MemMgr.h"
#include "tests/engine/HostAlloc.h"

using namespace hvn_test;

namespace {

using Bytes = std::vector<BYTE>;

constexpr BYTE kData = 0xB9;
constexpr BYTE kPlanar = 0xBA;

void Append(Bytes* d, const Bytes& s) {
  for (BYTE b : s) d->push_back(b);
}

void PutLe32(Bytes* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Signature, stream length, then the stream (decoded length + bits).
Bytes Container(BYTE kind, const Bytes& stream) {
  Bytes r = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C, kind};
  PutLe32(&r, static_cast<std::uint32_t>(stream.size()));
  Append(&r, stream);
  return r;
}

// The stream of `data` when every byte is a literal below 120, followed by
// `pad` zero bytes.
Bytes LiteralStream(const Bytes& data, size_t pad = 0) {
  Bytes s;
  PutLe32(&s, static_cast<std::uint32_t>(data.size()));
  for (BYTE b : data) {
    EXPECT_LT(b, 120) << "not a literal of the initial 8-bit codes";
    s.push_back(b);
  }
  for (size_t i = 0; i < pad; ++i) s.push_back(0);
  return s;
}

class DeCompTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHost();
    mgr_ = HVNCreateMemMgr(HostCalloc, HostFree);
    ASSERT_NE(mgr_, nullptr);
    ASSERT_EQ(HVNDeCompNew(&work_, mgr_), 0);
    baseline_ = HVNGetAllMemSize(mgr_);
  }
  void TearDown() override {
    EXPECT_EQ(HVNDeCompDelete(work_, mgr_), 0);
    EXPECT_EQ(HVNDeleteMemMgr(mgr_), 0);
    EXPECT_EQ(HostState().live, 0);
  }

  // Runs the reader; on failure checks that nothing stayed allocated.
  std::int32_t Read(Bytes& resource, Bytes* decoded) {
    BYTE* result = nullptr;
    DWORD size = 0;
    const std::int32_t rc = HVNDeComp(work_, resource.data(),
                                      static_cast<DWORD>(resource.size()), &result, &size, mgr_);
    if (rc != 0) {
      EXPECT_EQ(HVNGetAllMemSize(mgr_), baseline_) << "failure left memory behind";
      return rc;
    }
    EXPECT_NE(result, resource.data()) << "container returned unchanged";
    EXPECT_EQ(HVNGetMemSize(mgr_, result), size + 24);
    decoded->assign(result, result + size);
    for (DWORD i = 0; i < 24; ++i) EXPECT_EQ(result[size + i], 0) << "tail byte " << i;
    return rc;
  }

  HVNMemMgr* mgr_ = nullptr;
  HVNDeCompContext* work_ = nullptr;
  std::uint64_t baseline_ = 0;
};

TEST_F(DeCompTest, WorkAreaLifecycle) {
  HVNDeCompContext* w = nullptr;
  EXPECT_EQ(HVNDeCompNew(nullptr, mgr_), 3202);
  EXPECT_EQ(HVNDeCompNew(&w, nullptr), 3202);
  EXPECT_EQ(HVNDeCompDelete(nullptr, mgr_), 3202);
  EXPECT_EQ(HVNDeCompDelete(work_, nullptr), 3202);
  HostState().failAfter = HostState().calls;
  EXPECT_EQ(HVNDeCompNew(&w, mgr_), 3201);
  EXPECT_EQ(w, nullptr);
}

TEST_F(DeCompTest, WithoutSignatureTheResourceComesBackUnchanged) {
  const Bytes cases[] = {
      {0x7B, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C, 0xB9, 4, 0, 0, 0, 0, 0, 0, 0},  // first byte
      {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3D, 0xB9, 4, 0, 0, 0, 0, 0, 0, 0},  // byte 6
      {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C, 0xBB, 4, 0, 0, 0, 0, 0, 0, 0},  // byte 7
      {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C},                                 // too short
  };
  for (Bytes c : cases) {
    BYTE* result = nullptr;
    DWORD size = 0;
    EXPECT_EQ(HVNDeComp(work_, c.data(), static_cast<DWORD>(c.size()), &result, &size, mgr_), 0);
    EXPECT_EQ(result, c.data());
    EXPECT_EQ(size, c.size());
  }
  EXPECT_EQ(HVNGetAllMemSize(mgr_), baseline_);
}

TEST_F(DeCompTest, DecodesTheDataContainer) {
  // 'a' 'b' 'c', then a match of distance 3 and length 7 (see the decoder's
  // tests): "abcabcabca".
  Bytes resource = Container(kData, {0x0A, 0, 0, 0, 0x61, 0x62, 0x63, 0xC7, 0x50});
  Bytes decoded;
  ASSERT_EQ(Read(resource, &decoded), 0);
  EXPECT_EQ(decoded, (Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'}));
}

TEST_F(DeCompTest, ZeroLengthDecodesToTheZeroTail) {
  Bytes resource = Container(kData, {0, 0, 0, 0});
  Bytes decoded;
  ASSERT_EQ(Read(resource, &decoded), 0);
  EXPECT_TRUE(decoded.empty());
}

TEST_F(DeCompTest, DecodedLengthEqualToStreamLengthLessTwelveIsAccepted) {
  // N = 5 literals and 8 padding bytes: L = 4 + 5 + 8 = 17 = N + 12.
  Bytes resource = Container(kData, LiteralStream({1, 2, 3, 4, 5}, 8));
  ASSERT_EQ(resource.size(), 12u + 17u);
  Bytes decoded;
  ASSERT_EQ(Read(resource, &decoded), 0);
  EXPECT_EQ(decoded, (Bytes{1, 2, 3, 4, 5}));
}

struct RefusedContainer {
  const char* name;
  Bytes resource;
};

class DeCompRefusalTest : public DeCompTest, public ::testing::WithParamInterface<RefusedContainer> {};

TEST_P(DeCompRefusalTest, IsRefused) {
  Bytes resource = GetParam().resource;
  Bytes decoded;
  EXPECT_EQ(Read(resource, &decoded), -200);
}

Bytes Truncated(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

Bytes WithStreamLength(Bytes b, std::uint32_t l) {
  for (int i = 0; i < 4; ++i) b[8 + static_cast<size_t>(i)] = static_cast<BYTE>(l >> (8 * i));
  return b;
}

const Bytes kFive = Container(kData, LiteralStream({1, 2, 3, 4, 5}));

INSTANTIATE_TEST_SUITE_P(
    Container, DeCompRefusalTest,
    ::testing::Values(
        RefusedContainer{"no_room_for_the_decoded_length", Truncated(kFive, 15)},
        RefusedContainer{"stream_length_below_four", WithStreamLength(kFive, 3)},
        RefusedContainer{"stream_length_past_the_resource", WithStreamLength(kFive, 10)},
        RefusedContainer{"stream_length_wrapping", WithStreamLength(kFive, 0xFFFFFFF8u)},
        // 256 MiB + 1 announced: refused before any allocation.
        RefusedContainer{"decoded_length_too_large",
                         Container(kData, {0x01, 0x00, 0x00, 0x10, 0x61})},
        // 'a', then the end marker (code 376 = 101111000) before 5 bytes.
        RefusedContainer{"end_marker", Container(kData, {0x05, 0, 0, 0, 0x61, 0xBC, 0x00})},
        RefusedContainer{"end_marker_in_planar_lut",
                         Container(kPlanar, {0x05, 0, 0, 0, 0x61, 0xBC, 0x00})}),
    [](const ::testing::TestParamInfo<RefusedContainer>& info) { return std::string(info.param.name); });

TEST_F(DeCompTest, NullArgumentsAreRefused) {
  Bytes resource = kFive;
  BYTE* result = nullptr;
  DWORD size = 0;
  const DWORD n = static_cast<DWORD>(resource.size());
  EXPECT_EQ(HVNDeComp(nullptr, resource.data(), n, &result, &size, mgr_), -200);
  EXPECT_EQ(HVNDeComp(work_, nullptr, n, &result, &size, mgr_), -200);
  EXPECT_EQ(HVNDeComp(work_, resource.data(), n, nullptr, &size, mgr_), -200);
  EXPECT_EQ(HVNDeComp(work_, resource.data(), n, &result, nullptr, mgr_), -200);
  EXPECT_EQ(HVNDeComp(work_, resource.data(), n, &result, &size, nullptr), -200);
}

TEST_F(DeCompTest, OutputAllocationFailure) {
  Bytes resource = kFive;
  HostState().failAfter = HostState().calls;
  Bytes decoded;
  EXPECT_EQ(Read(resource, &decoded), 3201);
}

// ---------------------------------------------------------------------------
// Planar LUTs. Cells: 2 cells of 3 bytes stored plane by plane as
// A1 A2 B1 B2 C1 C2 read back as A1 B1 C1 A2 B2 C2.

const Bytes kStoredCells = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32};
const Bytes kCells = {0x11, 0x21, 0x31, 0x12, 0x22, 0x32};

// Early layout: "QR", byte 14 '2', byte 15 '1', grid counts 1 1 2 and 3
// bytes per cell at 72..75, four grid positions at 76..79, cells at 80.
Bytes EarlyLut(const Bytes& cells, BYTE byte14 = '2', BYTE byte15 = '1') {
  Bytes d(80, 0);
  d[0] = 'Q';
  d[1] = 'R';
  d[14] = byte14;
  d[15] = byte15;
  d[72] = 1;
  d[73] = 1;
  d[74] = 2;
  d[75] = 3;
  d[79] = 64;
  Append(&d, cells);
  return d;
}

// Tagged layout: byte 14 '0', bytes 15 and 16 '5', an unaligned decoy "clut"
// at 18, the tag at 24 with the chunk offset 36 after it; the chunk: "clut",
// dimension, bytes per cell, one byte, grid counts, the per-cell and grid
// position bytes, then the cells.
Bytes TaggedLut(BYTE dimension, const Bytes& grid, BYTE perCell, const Bytes& cells) {
  Bytes d(36, 0);
  d[0] = 'Q';
  d[1] = 'R';
  d[14] = '0';
  d[15] = '5';
  d[16] = '5';
  for (int i = 0; i < 4; ++i) {
    d[18 + static_cast<size_t>(i)] = static_cast<BYTE>("clut"[i]);
    d[24 + static_cast<size_t>(i)] = static_cast<BYTE>("clut"[i]);
  }
  d[28] = 36;
  for (char c : {'c', 'l', 'u', 't'}) d.push_back(static_cast<BYTE>(c));
  d.push_back(dimension);
  d.push_back(perCell);
  d.push_back(0);
  size_t positions = 0;
  for (BYTE g : grid) {
    d.push_back(g);
    positions += g;
  }
  for (size_t i = 0; i < perCell + positions; ++i) d.push_back(7);
  Append(&d, cells);
  return d;
}

Bytes Replace(Bytes b, size_t at, BYTE v) {
  b[at] = v;
  return b;
}

struct PlanarCase {
  const char* name;
  Bytes lut;        // the decoded LUT with its cells plane by plane
  Bytes expected;   // the decoded LUT with its cells in cell order
};

class PlanarLutTest : public DeCompTest, public ::testing::WithParamInterface<PlanarCase> {};

TEST_P(PlanarLutTest, CellsComeBackInCellOrder) {
  const PlanarCase& c = GetParam();
  Bytes resource = Container(kPlanar, LiteralStream(c.lut));
  Bytes decoded;
  ASSERT_EQ(Read(resource, &decoded), 0);
  EXPECT_EQ(decoded, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PlanarLutTest,
    ::testing::Values(
        PlanarCase{"early_blank", EarlyLut(kStoredCells, ' ', '3'), EarlyLut(kCells, ' ', '3')},
        PlanarCase{"early_two", EarlyLut(kStoredCells), EarlyLut(kCells)},
        // 3D chunk: grid 1 2 1, 2 bytes per cell: P0 of both cells, then P1.
        PlanarCase{"tagged_3d", TaggedLut(3, {1, 2, 1}, 2, {0x10, 0x11, 0x20, 0x21}),
                   TaggedLut(3, {1, 2, 1}, 2, {0x10, 0x20, 0x11, 0x21})},
        PlanarCase{"tagged_4d", TaggedLut(4, {1, 1, 3, 1}, 2, {1, 2, 3, 4, 5, 6}),
                   TaggedLut(4, {1, 1, 3, 1}, 2, {1, 4, 2, 5, 3, 6})},
        // Data after the cells stays where it is.
        PlanarCase{"early_with_trailer", [] { Bytes b = EarlyLut(kStoredCells); b.push_back(9); return b; }(),
                   [] { Bytes b = EarlyLut(kCells); b.push_back(9); return b; }()}),
    [](const ::testing::TestParamInfo<PlanarCase>& info) { return std::string(info.param.name); });

struct MalformedLut {
  const char* name;
  Bytes lut;
};

class MalformedLutTest : public DeCompTest, public ::testing::WithParamInterface<MalformedLut> {};

TEST_P(MalformedLutTest, IsRefused) {
  Bytes resource = Container(kPlanar, LiteralStream(GetParam().lut));
  Bytes decoded;
  EXPECT_EQ(Read(resource, &decoded), -300);
}

const Bytes kTagged = TaggedLut(3, {1, 2, 1}, 2, {0x10, 0x11, 0x20, 0x21});

INSTANTIATE_TEST_SUITE_P(
    Rules, MalformedLutTest,
    ::testing::Values(
        MalformedLut{"not_qr", Replace(EarlyLut(kStoredCells), 1, 'S')},
        MalformedLut{"early_version", EarlyLut(kStoredCells, '2', '4')},
        MalformedLut{"early_header_cut", Truncated(EarlyLut(kStoredCells), 75)},
        // The grid promises one byte more than the data holds.
        MalformedLut{"early_cells_past_the_end", Truncated(EarlyLut(kStoredCells), 85)},
        MalformedLut{"early_no_planes", Replace(EarlyLut(kStoredCells), 75, 0)},
        MalformedLut{"early_area_too_large", Replace(EarlyLut(kStoredCells), 72, 100)},
        MalformedLut{"tagged_version", Replace(kTagged, 16, '4')},
        MalformedLut{"tagged_no_tag", Replace(Replace(kTagged, 24, 'k'), 36, 'k')},
        MalformedLut{"tagged_chunk_past_the_end", Replace(kTagged, 28, 100)},
        MalformedLut{"tagged_chunk_not_clut", Replace(kTagged, 28, 32)},
        MalformedLut{"tagged_dimension", Replace(kTagged, 40, 5)},
        MalformedLut{"tagged_no_planes", Replace(kTagged, 41, 0)},
        MalformedLut{"tagged_cells_past_the_end", Truncated(kTagged, kTagged.size() - 1)}),
    [](const ::testing::TestParamInfo<MalformedLut>& info) { return std::string(info.param.name); });

TEST_F(DeCompTest, EmptyPlanarLutIsMalformed) {
  Bytes resource = Container(kPlanar, {0, 0, 0, 0});
  Bytes decoded;
  EXPECT_EQ(Read(resource, &decoded), -300);
}

TEST_F(DeCompTest, PlanarTemporaryAllocationFailure) {
  Bytes resource = Container(kPlanar, LiteralStream(EarlyLut(kStoredCells)));
  HostState().failAfter = HostState().calls + 1;  // the output succeeds, the temporary fails
  Bytes decoded;
  EXPECT_EQ(Read(resource, &decoded), 3201);
}

}  // namespace
