/*
 * Builds the per-area dither records of the ESC/P2 data from the dither resource manager and later
 * releases them. HVNCreateESCP2DthData walks the output colours of one area; for each colour it
 * either reuses the records of an earlier colour that the resource reports as the same matrix, or
 * it calls CreateDthData and CreateUBECDthData. Those two builders read the geometry and
 * thresholds, and Fill and Sink lay the thresholds out. Because records are shared across colours
 * and areas, the delete path clears every later slot that holds a record before freeing it. A
 * failed build frees only the colours the call built itself.
 */
#include "engine/HVN8ESCP2Dth.h"

#include <limits>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8MemMgr.h"

namespace {

// Bytes of `count` values of `size` bytes, or 0 when that does not fit the
// memory manager's 32-bit sizes.
std::uint32_t ByteCount(std::int64_t count, std::int64_t size) {
  // A negative count yields 0, the same as an oversize one; each caller decides whether 0 is an
  // error.
  if (count < 0) return 0;
  const std::int64_t bytes = count * size;
  // Example: 2^31 values of 4 bytes make 2^33 bytes, above 4294967295, so the result is 0.
  return bytes > std::int64_t{std::numeric_limits<std::uint32_t>::max()}
             ? 0
             : static_cast<std::uint32_t>(bytes);
}

// Writer of 16- or 32-bit values into the threshold words.
class Sink {
 public:
  Sink(std::uint32_t* words, std::int32_t bytes) : words_(words), bytes_(bytes) {}
  void Put(std::int64_t t, std::uint32_t value) {
    if (bytes_ == 4) {
      words_[t] = value;
    } else {
      // Example: t = 5 goes to word 2, bits 16-31; the OR keeps the other half of the word, which
      // holds value 4.
      words_[t >> 1] |= (value & 0xFFFFu) << ((t & 1) * 16);
    }
  }

 private:
  std::uint32_t* words_;
  std::int32_t bytes_;
};

// Fills the threshold words; false when a threshold cannot be read.
bool Fill(const HVNDthResMgr* res, std::int32_t area, std::int32_t color, std::int32_t order,
          std::int32_t addition, const HVNESCP2DthSingleInfo& d, Sink sink) {
  // The data must already hold height x stride values for order 1 or height x width values for
  // order 2, because the indexes below are not checked.
  const std::int32_t w = d.width;
  const std::int32_t h = d.height;
  // Each threshold is raised by `addition`; a negative answer from the resource ends the fill with
  // false, leaving the values already written.
  auto value = [&](std::int32_t x, std::int32_t y, std::uint32_t* out) {
    const std::int32_t t = HVNGetDthResMgrThresh(res, area, color, x, y);
    if (t < 0) return false;
    *out = static_cast<std::uint32_t>(t + addition);
    return true;
  };
  std::uint32_t v;
  if (order == kHVNDthOrderRows) {
    for (std::int32_t y = 0; y < h; ++y) {
      // One subtraction is enough only because yShift is below h.
      std::int32_t next = y + d.yShift;
      if (next >= h) next -= h;
      const std::int64_t row = std::int64_t{y} * d.stride;
      for (std::int32_t x = 0; x < w; ++x) {
        if (!value(x, y, &v)) return false;
        sink.Put(row + x, v);
      }
      // The tail continues the stored row with columns 0.. of row `next`, because the matrix
      // repeats to the right shifted down by yShift. Example: w = 5 and 4 update pixels give
      // stride 8, so stored row y ends with columns 0-2 of row next.
      for (std::int32_t x = 0; x < d.stride - w; ++x) {
        if (!value(x, next, &v)) return false;
        sink.Put(row + w + x, v);
      }
    }
    return true;
  }
  // Order 2 reaches Fill only with an even h, which CreateDthData checks, so row y + 1 exists.
  for (std::int32_t y = 0; y < h; y += 2) {
    // Each row pair takes 2 x w values, so the pair starting at row y begins at index y x w.
    // Example: w = 4, y = 2, x = 1, dy = 1 lands on index 8 + 2 + 1 = 11.
    const std::int64_t pair = std::int64_t{y} * w;
    for (std::int32_t x = 0; x < w; ++x) {
      for (std::int32_t dy = 0; dy < 2; ++dy) {
        if (!value(x, y + dy, &v)) return false;
        sink.Put(pair + 2 * std::int64_t{x} + dy, v);
      }
    }
  }
  return true;
}

// Clears slot (area, color) and every later slot, in this area and the later
// ones, that holds `record`, so that a shared record is released once.
template <class Record>
void ReleaseShared(HVNESCP2DthData* data[HVN_DTH_DATA_AREA_MAX], std::int32_t area,
                   std::int32_t color, Record* (HVNESCP2DthData::*slots)[HVN_DTH_DATA_COLOR_MAX],
                   const Record* record) {
  // The slot (area, color) itself is cleared too, so the caller must keep the record in a local.
  // Earlier slots are skipped because the delete walk has already handled them in this same order.
  for (std::int32_t a = area; a < HVN_DTH_DATA_AREA_MAX; ++a) {
    if (data[a] == nullptr) continue;
    for (std::int32_t c = a == area ? color : 0; c < HVN_DTH_DATA_COLOR_MAX; ++c) {
      if ((data[a]->*slots)[c] == record) (data[a]->*slots)[c] = nullptr;
    }
  }
}

// Frees the threshold words, then the record; the first non-zero code is returned and the rest is
// skipped.
std::int32_t FreeDth(HVNESCP2DthSingleInfo* d, HVNMemMgr* mem) {
  const std::int32_t rc = HVNFreeMem(mem, d->data);
  return rc != 0 ? rc : HVNFreeMem(mem, d);
}

// Frees the thresholds, then the ranks, then the record, stopping at the first non-zero code.
std::int32_t FreeUBEC(HVNESCP2UBECSingleInfo* u, HVNMemMgr* mem) {
  std::int32_t rc = HVNFreeMem(mem, u->thresh);
  if (rc == 0) rc = HVNFreeMem(mem, u->order);
  return rc != 0 ? rc : HVNFreeMem(mem, u);
}

// The earlier colour whose matrix is the same parser as colour i's: in the
// current area the first earlier colour; over earlier areas the first match
// within an area, a later area's match replacing an earlier one's. Both
// record pointers are taken from the data of the matching area.
const HVNESCP2DthData* FindShared(const HVNDthResMgr* res, HVNESCP2DthData* const earlier[],
                                  const HVNESCP2DthData* current, std::int32_t area, std::int32_t i,
                                  std::int32_t* match) {
  const HVNESCP2DthData* found = nullptr;
  // Earlier areas are scanned first and the current area last, so a match in the current area
  // overrides any match from an earlier area.
  for (std::int32_t k = 0; k <= area; ++k) {
    const HVNESCP2DthData* data = k == area ? current : earlier[k];
    if (data == nullptr) continue;
    // In the current area only colours before i are filled in `current`, so only they are checked;
    // an earlier area is checked over all 12 slots.
    const std::int32_t end = k == area ? i : HVN_DTH_DATA_COLOR_MAX;
    for (std::int32_t j = 0; j < end; ++j) {
      if (HVNIsSameDth(res, k, j, area, i) == 1) {
        found = data;
        *match = j;
        // The break leaves only the colour loop, so the first match within an area wins while
        // later areas keep searching.
        break;
      }
    }
  }
  return found;
}

// Size and shifts of a colour's matrix; ok is false when any is missing.
struct Geometry {
  std::int32_t w, h, shiftH, shiftV;
  bool ok;
};

Geometry ReadGeometry(const HVNDthResMgr* res, std::int32_t area, std::int32_t color) {
  Geometry g{HVNGetDthResMgrSizeH(res, area, color), HVNGetDthResMgrSizeV(res, area, color),
             HVNGetDthResMgrShiftH(res, area, color), HVNGetDthResMgrShiftV(res, area, color),
             false};
  // Only negative answers fail here; zero sizes pass.
  g.ok = g.w >= 0 && g.h >= 0 && g.shiftH >= 0 && g.shiftV >= 0;
  return g;
}

}  // namespace

// Missing geometry, an unknown storage order or a byte count other than 2 or 4 returns null before
// any allocation. Only an odd size under order 2 records an error code.
HVNESCP2DthSingleInfo* CreateDthData(const HVNDthResMgr* res, std::int32_t storageOrder,
                                     std::int32_t addition, std::int32_t bytes,
                                     std::int32_t updatePixels, std::int32_t area,
                                     std::int32_t color, HVNMemMgr* mem) {
  const Geometry geo = ReadGeometry(res, area, color);
  if (!geo.ok) return nullptr;
  const std::int32_t w = geo.w;
  const std::int32_t h = geo.h;
  if ((storageOrder != kHVNDthOrderRows && storageOrder != kHVNDthOrderRowPairs) ||
      (bytes != 2 && bytes != 4)) {
    return nullptr;
  }
  std::int64_t stride = w;
  if (storageOrder == kHVNDthOrderRows && updatePixels > 1) {
    // Same formula as HVNDthRowStride, but in 64 bits; example: w = 5 and 4 update pixels give (5
    // + 4) & ~1 = 8. Order 2 keeps stride = w.
    stride = (std::int64_t{w} + updatePixels) & ~std::int64_t{1};
  }
  // The stride is stored in a 32-bit field, so a larger stride fails here.
  if (stride > std::numeric_limits<std::int32_t>::max()) return nullptr;
  if (storageOrder == kHVNDthOrderRowPairs && (w % 2 != 0 || h % 2 != 0)) {
    HVNSetErrorInfo(HVN_ERR_ESCP2DTH_ODD);
    return nullptr;
  }
  const std::int64_t values = std::int64_t{h} * stride;
  // Two-byte values take half a word each, rounded up. Example: w = 5, h = 3, stride 8 gives 24
  // values, so 12 words or 48 bytes; with 4 bytes it is 24 words or 96 bytes.
  const std::uint32_t size = ByteCount(bytes == 4 ? values : (values + 1) / 2, 4);
  // An empty matrix also gives 0 here, so it fails the same way as an oversize one.
  if (size == 0) return nullptr;
  auto* d = static_cast<HVNESCP2DthSingleInfo*>(HVNAllocMem(mem, sizeof(HVNESCP2DthSingleInfo)));
  if (d == nullptr) return nullptr;
  d->data = static_cast<std::uint32_t*>(HVNAllocMem(mem, size));
  if (d->data == nullptr) {
    HVNFreeMem(mem, d);
    return nullptr;
  }
  d->width = w;
  d->height = h;
  d->xShift = geo.shiftH;
  d->yShift = geo.shiftV;
  d->stride = static_cast<std::int32_t>(stride);
  if (!Fill(res, area, color, storageOrder, addition, *d, Sink(d->data, bytes))) {
    FreeDth(d, mem);
    return nullptr;
  }
  return d;
}

HVNESCP2UBECSingleInfo* CreateUBECDthData(const HVNDthResMgr* res, std::int32_t bytes,
                                          std::int32_t blockType, std::int32_t area,
                                          std::int32_t color, HVNMemMgr* mem) {
  const Geometry geo = ReadGeometry(res, area, color);
  if (!geo.ok) return nullptr;
  std::int32_t bw;
  std::int32_t bh;
  std::int32_t perRow;
  std::int32_t perColumn;
  std::int32_t count;
  // Block type 1 takes the block geometry from the resource; types 2-4 derive it from fixed block
  // sizes.
  switch (blockType) {
    case 1:
      bw = HVNGetDthResMgrUBECBlockSizeH(res, area, color);
      bh = HVNGetDthResMgrUBECBlockSizeV(res, area, color);
      perRow = HVNGetDthResMgrUBECBlockNumH(res, area, color);
      perColumn = HVNGetDthResMgrUBECBlockNumV(res, area, color);
      count = HVNGetDthResMgrUBECBlockNum(res, area, color);
      if (bw < 0 || bh < 0 || perRow < 0 || perColumn < 0 || count < 0) return nullptr;
      break;
    case 2:
    case 3:
    case 4:
      bw = blockType == 4 ? 2 : 4;
      bh = blockType == 3 ? 2 : 4;
      // Only whole blocks are kept, so columns and rows beyond a multiple of the block size are
      // dropped. Example: type 3 on a 10 x 8 matrix gives 4 x 2 blocks, 2 per row and 4 per
      // column, 8 in all.
      perRow = geo.w / bw;
      perColumn = geo.h / bh;
      count = perRow * perColumn;
      break;
    default:
      return nullptr;
  }
  // The byte count is checked only after the block geometry is resolved.
  if (bytes != 2) return nullptr;
  const std::int32_t cells = bw * bh;
  const std::int64_t values = std::int64_t{count} * cells;
  const std::uint32_t size = ByteCount(values, 4);
  // No blocks means a zero-byte request that is accepted; only an oversize count fails.
  if (size == 0 && values != 0) return nullptr;
  auto* u = static_cast<HVNESCP2UBECSingleInfo*>(HVNAllocMem(mem, sizeof(HVNESCP2UBECSingleInfo)));
  if (u == nullptr) return nullptr;
  u->thresh = static_cast<std::int32_t*>(HVNAllocMem(mem, size));
  u->order = static_cast<std::int32_t*>(HVNAllocMem(mem, size));
  u->blockWidth = bw;
  u->blockHeight = bh;
  u->blocksPerRow = perRow;
  u->blocksPerColumn = perColumn;
  u->xShift = geo.shiftH;
  u->yShift = geo.shiftV;
  // Both arrays are requested before either is checked; a failure of either one skips the loops
  // and releases all three allocations below.
  bool ok = u->thresh != nullptr && u->order != nullptr;
  for (std::int32_t k = 0; ok && k < count; ++k) {
    for (std::int32_t e = 0; ok && e < cells; ++e) {
      const std::int64_t at = std::int64_t{k} * cells + e;
      // The resource writes the rank of cell e straight into `order` and returns the threshold for
      // position e. No addition is applied, unlike in CreateDthData.
      const std::int32_t t =
          HVNGetDthResMgrUBECThresh(res, area, color, k, e, bw, bh, &u->order[at]);
      u->thresh[at] = t;
      // A negative threshold ends both loops, and the partly filled arrays are then freed with the
      // record.
      ok = t >= 0;
    }
  }
  if (!ok) {
    FreeUBEC(u, mem);
    return nullptr;
  }
  return u;
}

HVNESCP2DthData* HVNCreateESCP2DthData(const HVNDthResMgr* res,
                                       HVNESCP2DthData* const earlier[HVN_DTH_DATA_AREA_MAX],
                                       std::int32_t area, std::int32_t storageOrder,
                                       std::int32_t addition, std::int32_t bytes,
                                       std::int32_t updatePixels, std::int32_t blockType,
                                       std::int32_t dataType, std::int32_t* counter,
                                       const HVNClrMgr* clr, HVNMemMgr* mem) {
  const std::int32_t colors = HVNGetOutputColorNum(clr);
  const std::int32_t areas = HVNGetDthResAreaNum(res);
  // `earlier` may be null only for area 0, because FindShared reads earlier[k] only for k < area.
  if (colors < 1 || colors > HVN_DTH_DATA_COLOR_MAX || area < 0 || area >= areas ||
      areas > HVN_DTH_DATA_AREA_MAX || dataType < 1 || dataType > 3 || counter == nullptr ||
      (area > 0 && earlier == nullptr)) {
    return nullptr;
  }
  auto* data = static_cast<HVNESCP2DthData*>(HVNAllocMem(mem, sizeof(HVNESCP2DthData)));
  if (data == nullptr) return nullptr;
  bool built[HVN_DTH_DATA_COLOR_MAX] = {};
  bool ok = true;
  std::int32_t made = 0;
  for (std::int32_t i = 0; ok && i < colors; ++i) {
    std::int32_t j = -1;
    // A shared colour copies both pointers of the matched colour. It is not counted in `made` and
    // not marked in `built`, so only the colour that built a record counts it and frees it.
    if (const HVNESCP2DthData* from = FindShared(res, earlier, data, area, i, &j)) {
      data->dth[i] = from->dth[j];
      data->ubec[i] = from->ubec[j];
      continue;
    }
    // dataType works as a bit set: bit 0 asks for a threshold record and bit 1 for a block-coded
    // one.
    if (dataType & 1) {
      data->dth[i] = CreateDthData(res, storageOrder, addition, bytes, updatePixels, area, i, mem);
      if (data->dth[i] != nullptr) ++made;
    }
    if (dataType & 2) {
      data->ubec[i] = CreateUBECDthData(res, bytes, blockType, area, i, mem);
      if (data->ubec[i] != nullptr) ++made;
    }
    built[i] = true;
    // Example: with dataType 3, a colour that has only a threshold record passes; with dataType 2
    // the same colour fails and the loop stops.
    ok = dataType == 3 ? (data->dth[i] != nullptr || data->ubec[i] != nullptr)
                       : (dataType == 1 ? data->dth[i] != nullptr : data->ubec[i] != nullptr);
  }
  // On failure the caller's counter is left unchanged.
  if (!ok) {
    // Release what this call built; shared records belong to earlier colours.
    for (std::int32_t i = 0; i < colors; ++i) {
      if (!built[i]) continue;
      if (data->dth[i] != nullptr) FreeDth(data->dth[i], mem);
      if (data->ubec[i] != nullptr) FreeUBEC(data->ubec[i], mem);
    }
    HVNFreeMem(mem, data);
    return nullptr;
  }
  *counter += made;
  return data;
}

// A memory-manager error returns at once, leaving the records not yet reached and all area blocks
// allocated.
std::int32_t HVNDeleteESCP2DthData(HVNESCP2DthData* data[HVN_DTH_DATA_AREA_MAX], HVNMemMgr* mem) {
  if (data == nullptr) return HVN_ERR_ESCP2DTH_NULL;
  for (std::int32_t a = 0; a < HVN_DTH_DATA_AREA_MAX; ++a) {
    if (data[a] == nullptr) continue;
    for (std::int32_t c = 0; c < HVN_DTH_DATA_COLOR_MAX; ++c) {
      if (HVNESCP2DthSingleInfo* d = data[a]->dth[c]) {
        // Clearing every later slot that holds d before freeing it means a shared record is met
        // only here, at its first slot.
        ReleaseShared(data, a, c, &HVNESCP2DthData::dth, d);
        if (const std::int32_t rc = FreeDth(d, mem); rc != 0) return rc;
      }
      if (HVNESCP2UBECSingleInfo* u = data[a]->ubec[c]) {
        ReleaseShared(data, a, c, &HVNESCP2DthData::ubec, u);
        if (const std::int32_t rc = FreeUBEC(u, mem); rc != 0) return rc;
      }
    }
  }
  // Area blocks are freed only after all records, because the record walk reads slots across
  // areas.
  for (std::int32_t a = 0; a < HVN_DTH_DATA_AREA_MAX; ++a) {
    if (const std::int32_t rc = HVNFreeMem(mem, data[a]); rc != 0) return rc;
    data[a] = nullptr;
  }
  return 0;
}

HVNESCP2DthSingleInfo* HVNGetESCP2DthDataSingleInfo(const HVNESCP2DthData* data,
                                                    std::int32_t color) {
  // The bound is the array size, 12, not the number of output colours.
  if (data == nullptr || color < 0 || color >= HVN_DTH_DATA_COLOR_MAX) return nullptr;
  return data->dth[color];
}

HVNESCP2UBECSingleInfo* HVNGetESCP2DthDataUBECSingleInfo(const HVNESCP2DthData* data,
                                                         std::int32_t color) {
  if (data == nullptr || color < 0 || color >= HVN_DTH_DATA_COLOR_MAX) return nullptr;
  return data->ubec[color];
}
