// Container reader of the engine's compressed resources (see HVN8decomp.h).
#include "engine/HVN8decomp.h"

#include <cstring>

#include "engine/HVN8Utility.h"

namespace {

constexpr BYTE kSignature[7] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C};
constexpr BYTE kDataKind = 0xB9;
constexpr BYTE kPlanarLutKind = 0xBA;
constexpr DWORD kHeaderSize = 12;  // signature and stream length

// Where the cells of a LUT lie and how many bytes each has.
struct CellArea {
  std::uint64_t start = 0;
  std::uint64_t bytes = 0;  // bytes per cell x number of cells
  DWORD perCell = 0;
};

// The early layout: byte 14 blank or '2', byte 15 '1' to '3', grid counts in
// bytes 72 to 74, bytes per cell in byte 75, the cells after the grid
// position tables that follow byte 75.
bool LocateEarly(const BYTE* d, DWORD count, CellArea* area) {
  if (d[15] != '1' && d[15] != '2' && d[15] != '3') return false;
  if (count < 76) return false;
  const std::uint64_t g0 = d[72], g1 = d[73], g2 = d[74];
  area->perCell = d[75];
  area->start = 76 + g0 + g1 + g2;
  area->bytes = g0 * g1 * g2 * area->perCell;
  return true;
}

// The tagged layout: bytes 15 and 16 both '5'; the first "clut" tag at a
// multiple of 4 from 16 on is followed by the offset of the colour-LUT
// chunk, which begins with "clut" again and gives the dimension (3 or 4), the
// bytes per cell and the grid counts.
bool LocateTagged(const BYTE* d, DWORD count, CellArea* area) {
  if (d[15] != '5' || d[16] != '5') return false;
  // The last tag position, 16 + 4 x floor((count - 1) / 4), leaves its tag
  // and offset word inside the decoded bytes and their 24-byte zero tail.
  const std::uint64_t last = 16 + 4 * ((std::uint64_t{count} - 1) / 4);
  std::uint64_t tag = 0;
  bool found = false;
  for (std::uint64_t p = 16; p <= last; p += 4) {
    if (std::memcmp(d + p, "clut", 4) == 0) {
      tag = p;
      found = true;
      break;
    }
  }
  if (!found) return false;
  const std::uint64_t chunk = LeToUint32(d + tag + 4);
  if (chunk > count) return false;
  if (std::memcmp(d + chunk, "clut", 4) != 0) return false;  // inside the zero tail at worst
  // "clut" matched, so the chunk's first four bytes are decoded data; its
  // bytes 4 to 10 are read only after they are known to be inside too.
  if (chunk + 11 > count) return false;
  const unsigned dimension = d[chunk + 4];
  area->perCell = d[chunk + 5];
  const std::uint64_t g0 = d[chunk + 7], g1 = d[chunk + 8], g2 = d[chunk + 9];
  if (dimension == 3) {
    area->start = chunk + 10 + area->perCell + g0 + g1 + g2;
    area->bytes = g0 * g1 * g2 * area->perCell;
  } else if (dimension == 4) {
    const std::uint64_t g3 = d[chunk + 10];
    area->start = chunk + 11 + area->perCell + g0 + g1 + g2 + g3;
    area->bytes = g0 * g1 * g2 * g3 * area->perCell;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::int32_t HVNDeCompNew(HVNDeCompContext** work, HVNMemMgr* mgr) {
  if (work == nullptr || mgr == nullptr) return HVN_ERR_DECOMP_NULL;
  *work = static_cast<HVNDeCompContext*>(HVNAllocMem(mgr, sizeof(HVNDeCompContext)));
  if (*work == nullptr) return HVN_ERR_DECOMP_NO_MEMORY;
  return 0;
}

std::int32_t HVNDeCompDelete(HVNDeCompContext* work, HVNMemMgr* mgr) {
  if (work == nullptr || mgr == nullptr) return HVN_ERR_DECOMP_NULL;
  return HVNFreeMem(mgr, work);
}

std::int32_t HVNDeCompPlanarToCells(BYTE* data, DWORD count, HVNMemMgr* mgr) {
  if (data == nullptr || count < 2 || data[0] != 'Q' || data[1] != 'R') {
    return HVN_DECOMP_BAD_PLANAR_LUT;
  }
  // Bytes 14 to 16 lie inside the decoded bytes or their zero tail.
  CellArea area;
  const bool located = (data[14] == ' ' || data[14] == '2') ? LocateEarly(data, count, &area)
                                                            : LocateTagged(data, count, &area);
  // Every cell must lie inside the decoded bytes, and a cell needs at least
  // one byte (one plane).
  if (!located || area.perCell == 0 || area.bytes > count || area.bytes % area.perCell != 0 ||
      area.start + area.bytes > count) {
    return HVN_DECOMP_BAD_PLANAR_LUT;
  }
  if (area.bytes == 0) return 0;

  const DWORD bytes = static_cast<DWORD>(area.bytes);
  const DWORD planes = area.perCell;
  const DWORD cells = bytes / planes;
  auto* temporary = static_cast<BYTE*>(HVNAllocMem(mgr, bytes));
  if (temporary == nullptr) return HVN_ERR_DECOMP_NO_MEMORY;
  // Stored: plane i of cell c at i x cells + c. Wanted: at c x planes + i.
  const BYTE* stored = data + area.start;
  for (DWORD i = 0; i < planes; ++i) {
    const BYTE* plane = stored + static_cast<std::uint64_t>(i) * cells;
    for (DWORD c = 0; c < cells; ++c) temporary[static_cast<std::uint64_t>(c) * planes + i] = plane[c];
  }
  std::memcpy(data + area.start, temporary, bytes);
  HVNFreeMem(mgr, temporary);
  return 0;
}

std::int32_t HVNDeComp(HVNDeCompContext* work, BYTE* resource, DWORD size, BYTE** result,
                       DWORD* resultSize, HVNMemMgr* mgr) {
  if (work == nullptr || resource == nullptr || result == nullptr || resultSize == nullptr ||
      mgr == nullptr) {
    return HVN_DECOMP_REFUSED;
  }
  if (size < 8 || std::memcmp(resource, kSignature, sizeof kSignature) != 0 ||
      (resource[7] != kDataKind && resource[7] != kPlanarLutKind)) {
    *result = resource;
    *resultSize = size;
    return 0;
  }
  const bool planar = resource[7] == kPlanarLutKind;

  // The stream length must cover the decoded-length field and stay inside
  // the resource; the decoded length is bounded before anything is allocated.
  if (size < kHeaderSize + 4) return HVN_DECOMP_REFUSED;
  const DWORD streamLength = LeToUint32(resource + 8);
  if (streamLength < 4 || streamLength > size - kHeaderSize) return HVN_DECOMP_REFUSED;
  const DWORD count = LeToUint32(resource + kHeaderSize);
  if (count > kHVNDeCompMaxExpanded) return HVN_DECOMP_REFUSED;

  auto* out = static_cast<BYTE*>(HVNAllocMem(mgr, count + kHVNDeCompTailBytes));
  if (out == nullptr) return HVN_ERR_DECOMP_NO_MEMORY;

  if (count > 0) {
    const HVNDeCompOutcome decoded = HVNDeCompDecodeStream(
        work, resource + kHeaderSize + 4, streamLength - 4, out, count, count);
    if (decoded.status != HVNDeCompStatus::kComplete || decoded.written != count) {
      HVNFreeMem(mgr, out);
      return HVN_DECOMP_REFUSED;
    }
  }

  if (planar) {
    const std::int32_t rc = count > 0 ? HVNDeCompPlanarToCells(out, count, mgr)
                                      : HVN_DECOMP_BAD_PLANAR_LUT;
    if (rc != 0) {
      HVNFreeMem(mgr, out);
      return rc;
    }
  }
  *result = out;
  *resultSize = count;
  return 0;
}
