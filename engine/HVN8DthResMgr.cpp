/*
 * Builds and queries a table of dither matrix parsers indexed by area and colour position.
 * Creation reads each slot's matrix number from the switch resource, fetches every named matrix
 * through the resource manager and parses it, giving a slot the parser an earlier slot made for
 * the same number; it then parses the offset resource and stores the colour manager last. Every
 * query goes through Slot, which maps an output colour to its position and answers -1 for an empty
 * slot. Deletion frees each shared parser once, and HVNIsSameDth compares parser pointers, so both
 * rely on that sharing.
 */
#include "engine/HVN8DthResMgr.h"

#include <algorithm>
#include <iterator>

#include "engine/HVN8ErrorCode.h"

namespace {

// Marks a slot without a matrix; numbers read from the switch resource are 0..65535, so -1 never
// clashes with a real matrix number.
constexpr std::int32_t kNoMatrix = -1;
// Largest block of the block-coded view (4 x 4 cells).
constexpr std::int32_t kMaxBlockCells = 16;

using Numbers = std::int32_t[HVN_DTH_AREA_MAX][HVN_DTH_COLOR_MAX];

// The parser of an output colour's slot, or null.
const HVNDthResParser* Slot(const HVNDthResMgr* m, std::int32_t area, std::int32_t color) {
  // The area is range-checked here and the colour position below, so any caller's indices reach
  // parser[][] only inside the array.
  if (m == nullptr || area < 0 || area >= HVN_DTH_AREA_MAX) return nullptr;
  const std::int32_t pos = HVNGetOutputDthOffOrder(m->clrMgr, color);
  if (pos < 0 || pos >= HVN_DTH_COLOR_MAX) return nullptr;
  return m->parser[area][pos];
}

// Runs one per-parser query on a slot, so every accessor gives the same -1 for a null manager, a
// bad area, a colour without a position or an empty slot; the query may be a parser accessor or a
// lambda.
template <class Query>
std::int32_t Ask(const HVNDthResMgr* m, std::int32_t area, std::int32_t color, Query query) {
  const HVNDthResParser* p = Slot(m, area, color);
  return p == nullptr ? -1 : query(p);
}

// Length of a cached resource, looked up by its data pointer; each parser gets this as its bound.
std::uint32_t SizeOf(const HVNResMgr* res, const std::uint8_t* copy) {
  return HVNGetResourceDataSize(res, copy);
}

// Matrix numbers from the switch resource: 0 on success, -1 when the switch
// resource parses but does not give a number for every area and colour.
// A switch resource that does not parse names the matrix of every colour.
std::int32_t ReadNumbers(std::int32_t switchNo, std::int32_t colors, const std::uint8_t* swc,
                         HVNStrncmpFunc compare, HVNResMgr* res, HVNMemMgr* mem, Numbers& numbers,
                         std::int32_t* areas) {
  // Every slot starts empty, so areas beyond the switch's count and positions at or beyond
  // `colors` stay kNoMatrix and Build skips them.
  for (auto& area : numbers) std::fill(std::begin(area), std::end(area), kNoMatrix);
  // The switch parse may record a code that is then cleared; a code recorded
  // before it belongs to an earlier failure and stays visible.
  const std::int32_t earlier = HVNGetErrorInfo(nullptr);
  // Drops whatever the switch parse recorded and puts back the code that was there before it, if
  // any.
  auto clearStore = [earlier] {
    HVNSetErrorInfo(0);
    if (earlier != 0) HVNSetErrorInfo(earlier);
  };
  HVNDthSwcResParser* parser = HVNCreateDthSwcResParser(swc, SizeOf(res, swc), compare, mem);
  // Any null result, including a failed allocation, takes this fallback: area 0 uses matrix
  // switchNo at each of the `colors` positions, and the area count becomes 1.
  if (parser == nullptr) {
    for (std::int32_t c = 0; c < colors; ++c) numbers[0][c] = switchNo;
    *areas = 1;
    clearStore();
    return 0;
  }
  const std::int32_t n = HVNGetDthSwcResAreaNum(parser);
  // An area count of 0, which a form-2 switch resource can carry, or one above 6 is refused.
  std::int32_t rc = n < 1 || n > HVN_DTH_AREA_MAX ? -1 : 0;
  for (std::int32_t a = 0; rc == 0 && a < n; ++a) {
    for (std::int32_t c = 0; rc == 0 && c < colors; ++c) {
      numbers[a][c] = HVNGetDthResNo(parser, a, c);
      if (numbers[a][c] < 0) rc = -1;
    }
  }
  // On this path the codes the switch parser recorded, such as 5154 or 5153, are left in the
  // store.
  if (rc != 0) {
    HVNDeleteDthSwcResParser(parser, mem);
    return -1;
  }
  clearStore();
  if (HVNDeleteDthSwcResParser(parser, mem) != 0) return -1;
  *areas = n;
  return 0;
}

// The parser an earlier slot already holds for matrix `number`, or null.
HVNDthResParser* Shared(const HVNDthResMgr* m, const Numbers& numbers, std::int32_t area,
                        std::int32_t pos) {
  // Scans slots in the order Build fills them: every position of the areas before `area`, then
  // positions below `pos` in it. For (1, 2) that is (0, 0..11), then (1, 0..1). The first match
  // that holds a parser is returned.
  for (std::int32_t a = 0; a <= area; ++a) {
    const std::int32_t end = a < area ? HVN_DTH_COLOR_MAX : pos;
    for (std::int32_t c = 0; c < end; ++c) {
      if (numbers[a][c] == numbers[area][pos] && m->parser[a][c] != nullptr) return m->parser[a][c];
    }
  }
  return nullptr;
}

HVNDthResMgr* Build(std::int32_t switchNo, std::int32_t offsetNo, const HVNClrMgr* clr,
                    HVNStrncmpFunc compare, HVNResMgr* res, HVNMemMgr* mem, HVNDthResMgr* m) {
  const std::int32_t colors = HVNGetOutputColorNum(clr);
  // Each numbers row has room for 12 colours, so a larger output colour count is refused.
  if (colors < 1 || colors > HVN_DTH_COLOR_MAX) return nullptr;
  const std::uint8_t* swc = HVNGetResource(res, switchNo, kHVNResDthSwitch);
  if (swc == nullptr) return nullptr;
  Numbers numbers;
  std::int32_t areas = 0;
  if (ReadNumbers(switchNo, colors, swc, compare, res, mem, numbers, &areas) != 0) return nullptr;
  m->areaNum = areas;
  for (std::int32_t a = 0; a < HVN_DTH_AREA_MAX; ++a) {
    for (std::int32_t c = 0; c < HVN_DTH_COLOR_MAX; ++c) {
      if (numbers[a][c] == kNoMatrix) continue;
      // The matrix resource is fetched even for a slot that will share a parser, so a missing
      // resource still fails the build.
      const std::uint8_t* matrix = HVNGetResource(res, numbers[a][c], kHVNResDthMatrix);
      if (matrix == nullptr) return nullptr;
      // Reusing the parser gives slots with the same number the same pointer, which deletion and
      // HVNIsSameDth depend on.
      HVNDthResParser* p = Shared(m, numbers, a, c);
      if (p == nullptr) p = HVNCreateDthResParser(matrix, SizeOf(res, matrix), compare, mem);
      if (p == nullptr) return nullptr;
      m->parser[a][c] = p;
    }
  }
  const std::uint8_t* off = HVNGetResource(res, offsetNo, kHVNResDthOffset);
  if (off == nullptr) return nullptr;
  m->offParser = HVNCreateDthOffResParser(off, SizeOf(res, off), compare, mem);
  if (m->offParser == nullptr) return nullptr;
  // Stored only after every parser exists; Slot reads it for every query.
  m->clrMgr = clr;
  return m;
}

}  // namespace

HVNDthResMgr* HVNCreateDthResMgr(std::int32_t switchNo, std::int32_t offsetNo, const HVNClrMgr* clr,
                                 HVNStrncmpFunc compare, HVNResMgr* res, HVNMemMgr* mem) {
  if (compare == nullptr) return nullptr;
  auto* m = static_cast<HVNDthResMgr*>(HVNAllocMem(mem, sizeof(HVNDthResMgr)));
  if (m == nullptr) return nullptr;
  if (Build(switchNo, offsetNo, clr, compare, res, mem, m) == nullptr) {
    // Release the parsers built so far; the cached resources stay with the
    // resource manager.
    HVNDeleteDthResMgr(m, mem);
    return nullptr;
  }
  return m;
}

std::int32_t HVNDeleteDthResMgr(HVNDthResMgr* m, HVNMemMgr* mem) {
  if (m == nullptr) return HVN_ERR_DTHRESMGR_NULL;
  std::int32_t first = 0;
  // Keeps the first nonzero result; later failures do not stop the remaining deletes.
  auto keep = [&first](std::int32_t rc) {
    if (first == 0) first = rc;
  };
  for (std::int32_t a = 0; a < HVN_DTH_AREA_MAX; ++a) {
    for (std::int32_t c = 0; c < HVN_DTH_COLOR_MAX; ++c) {
      HVNDthResParser* p = m->parser[a][c];
      if (p == nullptr) continue;
      // Clear every slot sharing this parser so that it goes once.
      for (auto& area : m->parser) {
        for (auto& slot : area) {
          if (slot == p) slot = nullptr;
        }
      }
      keep(HVNDeleteDthResParser(p, mem));
    }
  }
  if (m->offParser != nullptr) keep(HVNDeleteDthOffResParser(m->offParser, mem));
  // The manager itself goes last, after everything reached through it.
  keep(HVNFreeMem(mem, m));
  return first;
}

std::int32_t HVNGetDthResAreaNum(const HVNDthResMgr* m) { return m == nullptr ? -1 : m->areaNum; }

std::int32_t HVNGetDthResMgrThresh(const HVNDthResMgr* m, std::int32_t area, std::int32_t color,
                                   std::int32_t x, std::int32_t y) {
  return Ask(m, area, color, [x, y](const HVNDthResParser* p) -> std::int32_t {
    if (p->form == kHVNDthFormMatrix) return HVNGetDthThresh(p, x, y);
    // Block-coded form: the cell is located through the block layout. Negative coordinates are
    // refused because the division and modulo below would give negative indices.
    if (x < 0 || y < 0) return -1;
    const std::int32_t bw = p->blockWidth;
    const std::int32_t bh = p->blockHeight;
    const std::int32_t nbh = p->width / bw;
    // x wraps at nbh blocks per row; y does not, so a row past the last block answers -1. For
    // example, with width 16 and 4 x 2 blocks, nbh = 4; cell (18, 3) gives block 4 x 1 + (18 / 4)
    // % 4 = 4 and entry 18 % 4 + 4 x (3 % 2) = 6. The product is taken in 64 bits.
    const std::int64_t k = std::int64_t{nbh} * (y / bh) + (x / bw) % nbh;
    if (k >= p->blockNum) return -1;
    const std::int32_t e = x % bw + bw * (y % bh);
    const auto block = static_cast<std::int32_t>(k);
    // The entry's rank names the entry that holds this cell's threshold, as laid out in the block
    // data.
    return HVNGetDthUBECThresh(p, block, HVNGetDthUBECOrder(p, block, e));
  });
}

std::int32_t HVNGetDthResMgrUBECThresh(const HVNDthResMgr* m, std::int32_t area, std::int32_t color,
                                       std::int32_t block, std::int32_t entry, std::int32_t bw,
                                       std::int32_t bh, std::int32_t* order) {
  // Negative block or entry and non-positive sizes are refused before any slot lookup; *order is
  // written only on success.
  if (order == nullptr || bw <= 0 || bh <= 0 || block < 0 || entry < 0) return -1;
  return Ask(m, area, color, [&](const HVNDthResParser* p) -> std::int32_t {
    if (p->form == kHVNDthFormBlock) {
      // A block-coded matrix answers only for its own block shape.
      if (bw != p->blockWidth || bh != p->blockHeight) return -1;
      const std::int32_t rank = HVNGetDthUBECOrder(p, block, entry);
      if (rank < 0) return -1;
      *order = rank;
      return HVNGetDthUBECThresh(p, block, entry);
    }
    // These limits keep the view inside the matrix and the 16-cell arrays; bw no larger than the
    // width also makes nbh at least 1.
    if (bw > p->width || bh > p->height || bw * bh > kMaxBlockCells || entry >= bw * bh) return -1;
    const std::int32_t nbh = p->width / bw;
    // Blocks are numbered row by row, nbh per row. With width 16 and 4 x 4 blocks, block 5 has
    // left 4 x (5 % 4) = 4 and top 4 x (5 / 4) = 4. Since block % nbh < nbh, left + bw never
    // passes the width.
    const std::int64_t left = std::int64_t{bw} * (block % nbh);
    const std::int64_t top = std::int64_t{bh} * (block / nbh);
    // Only the bottom edge can run past the matrix; such a block answers -1.
    if (top + bh > p->height) return -1;
    std::int32_t cells[kMaxBlockCells];
    const std::int32_t n = bw * bh;
    // Cell i of the block is (left + i % bw, top + i / bw), row by row.
    for (std::int32_t i = 0; i < n; ++i) {
      cells[i] = HVNGetDthThresh(p, static_cast<std::int32_t>(left + i % bw),
                                 static_cast<std::int32_t>(top + i / bw));
      if (cells[i] < 0) return -1;
    }
    std::int32_t sorted[kMaxBlockCells];
    std::copy(cells, cells + n, sorted);
    std::sort(sorted, sorted + n);
    // Rank of the entry's own cell: the first position of its threshold in
    // ascending order.
    *order = static_cast<std::int32_t>(std::lower_bound(sorted, sorted + n, cells[entry]) - sorted);
    // For cells {30, 10, 20, 10}, sorted is {10, 10, 20, 30}. Entry 0 gets *order 3 (where 30
    // sits) and returns 10; entry 1 gets *order 0 and returns 10. Equal thresholds share the lower
    // rank.
    return sorted[entry];
  });
}

std::int32_t HVNGetDthResMgrSizeH(const HVNDthResMgr* m, std::int32_t area, std::int32_t color) {
  return Ask(m, area, color, HVNGetDthSizeH);
}
std::int32_t HVNGetDthResMgrSizeV(const HVNDthResMgr* m, std::int32_t area, std::int32_t color) {
  return Ask(m, area, color, HVNGetDthSizeV);
}
std::int32_t HVNGetDthResMgrShiftH(const HVNDthResMgr* m, std::int32_t area, std::int32_t color) {
  return Ask(m, area, color, HVNGetDthShiftH);
}
std::int32_t HVNGetDthResMgrShiftV(const HVNDthResMgr* m, std::int32_t area, std::int32_t color) {
  return Ask(m, area, color, HVNGetDthShiftV);
}

std::int32_t HVNGetDthResMgrOffsetH(const HVNDthResMgr* m, std::int32_t area, std::int32_t color) {
  return Ask(m, area, color, [&](const HVNDthResParser* p) {
    // The offset parser is indexed by area and colour position and scales its rule by the matrix
    // size; the slot lookup has already confirmed that the colour has a position.
    return HVNGetDthOffsetH(m->offParser, area, HVNGetOutputDthOffOrder(m->clrMgr, color),
                            HVNGetDthSizeH(p));
  });
}
std::int32_t HVNGetDthResMgrOffsetV(const HVNDthResMgr* m, std::int32_t area, std::int32_t color) {
  return Ask(m, area, color, [&](const HVNDthResParser* p) {
    return HVNGetDthOffsetV(m->offParser, area, HVNGetOutputDthOffOrder(m->clrMgr, color),
                            HVNGetDthSizeV(p));
  });
}

std::int32_t HVNGetDthResMgrUBECBlockNum(const HVNDthResMgr* m, std::int32_t area,
                                         std::int32_t color) {
  return Ask(m, area, color, HVNGetDthUBECBlockNum);
}
std::int32_t HVNGetDthResMgrUBECBlockNumH(const HVNDthResMgr* m, std::int32_t area,
                                          std::int32_t color) {
  return Ask(m, area, color, HVNGetDthUBECBlockNumH);
}
std::int32_t HVNGetDthResMgrUBECBlockNumV(const HVNDthResMgr* m, std::int32_t area,
                                          std::int32_t color) {
  return Ask(m, area, color, HVNGetDthUBECBlockNumV);
}
std::int32_t HVNGetDthResMgrUBECBlockSize(const HVNDthResMgr* m, std::int32_t area,
                                          std::int32_t color) {
  return Ask(m, area, color, HVNGetDthUBECBlockSize);
}
std::int32_t HVNGetDthResMgrUBECBlockSizeH(const HVNDthResMgr* m, std::int32_t area,
                                           std::int32_t color) {
  return Ask(m, area, color, HVNGetDthUBECBlockSizeH);
}
std::int32_t HVNGetDthResMgrUBECBlockSizeV(const HVNDthResMgr* m, std::int32_t area,
                                           std::int32_t color) {
  return Ask(m, area, color, HVNGetDthUBECBlockSizeV);
}

std::int32_t HVNIsSameDth(const HVNDthResMgr* m, std::int32_t areaA, std::int32_t colorA,
                          std::int32_t areaB, std::int32_t colorB) {
  const HVNDthResParser* a = Slot(m, areaA, colorA);
  // Parsers are shared per matrix number, so 1 means both slots name the same matrix; an empty
  // slot never matches.
  return a != nullptr && a == Slot(m, areaB, colorB) ? 1 : 0;
}
