/*
 * Parses a dither resource in one of two forms, chosen by the magic at bytes 4..7. One form is a
 * plain threshold matrix with 16- or 12-bit cells. The other is block-coded, with each 16-bit
 * entry packing a 12-bit threshold and a 4-bit order. Creation validates the header and checks
 * that all data fits within size, then keeps a pointer into the caller's resource, so accessors
 * only check indices against the stored dimensions. Matrix thresholds answer -1 for a block
 * parser, and block queries answer -1 for a matrix parser; the size, shift and type getters serve
 * both.
 */
#include "engine/HVN8DthParse.h"

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Utility.h"

namespace {

constexpr std::uint8_t kMatrixMagic[4] = {0xCF, 0xF9, 0x2E, 0x47};
constexpr std::uint8_t kBlockMagic[4] = {0xE7, 0xCB, 0x0D, 0x1E};
constexpr std::uint32_t kMatrixHeader = 28;
constexpr std::uint32_t kBlockHeader = 72;
constexpr std::int32_t kMaxThreshold = 4080;
// The binarizer reads four thresholds of a row at a time.
constexpr std::int32_t kMinWidth = 4;

bool HasMagic(const std::uint8_t* res, const std::uint8_t (&magic)[4], HVNStrncmpFunc compare) {
  return compare(reinterpret_cast<const char*>(res + 4), reinterpret_cast<const char*>(magic), 4) ==
         0;
}

// Bytes the threshold data of n cells occupies: 2 per cell at 16 bits; at 12
// bits the last cell's 16-bit read starts at byte 3 (n - 1) / 2.
std::uint64_t MatrixDataBytes(std::uint64_t cells, std::int32_t bits) {
  // cells is at least 4 here, because width >= 4 and height >= 1, so cells - 1 cannot wrap.
  // Example at 12 bits: 8 cells need 3 x 7 / 2 + 2 = 12 bytes.
  return bits == 16 ? 2 * cells : 3 * (cells - 1) / 2 + 2;
}

std::int32_t ParseMatrix(HVNDthResParser* p, const std::uint8_t* res, std::uint32_t size) {
  if (size < kMatrixHeader) return HVN_ERR_DTHPARSE_MAGIC;
  if (res[8] != 3 || res[9] != 3) return HVN_ERR_DTHPARSE_VERSION;
  if (LeToUint32(res + 16) != kMaxThreshold) return HVN_ERR_DTHPARSE_MAX;
  const std::int32_t width = LeToUint16(res + 12);
  const std::int32_t height = LeToUint16(res + 14);
  if (width == 0 || height == 0 || width < kMinWidth) return HVN_ERR_DTHPARSE_SIZE;
  const std::uint8_t direction = res[26];
  if (direction > 1) return HVN_ERR_DTHPARSE_SHIFT;
  std::int32_t bits;
  if (res[22] == 2 && res[23] == 0) {
    bits = 16;
  } else if (res[22] == 1 && res[23] == 4) {
    bits = 12;
  } else {
    return HVN_ERR_DTHPARSE_BITS;
  }
  if (res[27] != 0) return HVN_ERR_DTHPARSE_BYTE27;
  const std::int32_t shift = LeToUint16(res + 24);
  // The shift runs along one axis only. Direction 0 shifts vertically and must stay below height,
  // direction 1 shifts horizontally and must stay below width, and the other shift is stored as 0.
  if (shift >= (direction == 0 ? height : width)) return HVN_ERR_DTHPARSE_SHIFT;
  const std::uint64_t offset = LeToUint16(res + 10);
  const std::uint64_t cells = std::uint64_t(width) * std::uint64_t(height);
  // 64-bit sizes keep width x height and the byte count from wrapping. Example: a 64 x 64 matrix
  // at 16 bits with data at offset 28 needs 28 + 8192 bytes.
  if (offset + MatrixDataBytes(cells, bits) > size) return HVN_ERR_DTHPARSE_SIZE;
  p->data = res + offset;
  p->maxThresh = kMaxThreshold;
  p->width = width;
  p->height = height;
  p->shiftH = direction == 1 ? shift : 0;
  p->shiftV = direction == 0 ? shift : 0;
  p->form = kHVNDthFormMatrix;
  p->bits = bits;
  p->byte27 = res[27];
  return 0;
}

std::int32_t ParseBlock(HVNDthResParser* p, const std::uint8_t* res, std::uint32_t size) {
  if (size < kBlockHeader) return HVN_ERR_UBECPARSE_OFFSET;
  if (LeToUint32(res + 8) != 2) return HVN_ERR_DTHPARSE_VERSION;
  const std::uint64_t offset = LeToUint32(res + 12);
  // The data must start right after the 72-byte header plus the extra length stored at byte 68.
  if (offset != kBlockHeader + std::uint64_t{LeToUint32(res + 68)}) return HVN_ERR_UBECPARSE_OFFSET;
  if (LeToUint32(res + 40) != kMaxThreshold) return HVN_ERR_UBECPARSE_MAX;
  const std::int32_t width = LeToInt32(res + 32);
  const std::int32_t height = LeToInt32(res + 36);
  if (width <= 0 || height <= 0 || width < kMinWidth) return HVN_ERR_UBECPARSE_SIZE;
  const std::int32_t cells = LeToInt32(res + 16);
  const std::int32_t bw = LeToInt32(res + 20);
  const std::int32_t bh = LeToInt32(res + 24);
  if (bw > 4 || bh > 4) return HVN_ERR_UBECPARSE_SHAPE;
  if (cells == 8) {
    // Only 4x2 and 2x4 blocks (8 cells) and 4x4 blocks (16 cells) pass.
    if (!((bw == 4 && bh == 2) || (bw == 2 && bh == 4))) return HVN_ERR_UBECPARSE_SHAPE;
  } else if (cells == 16) {
    if (bw != 4 || bh != 4) return HVN_ERR_UBECPARSE_SHAPE;
  } else {
    return HVN_ERR_UBECPARSE_CELLS;
  }
  if (width % bw != 0) return HVN_ERR_UBECPARSE_WIDTH;
  if (height % bh != 0) return HVN_ERR_UBECPARSE_HEIGHT;
  const std::int32_t count = LeToInt32(res + 28);
  // Example: a 64 x 32 matrix with 4 x 2 blocks must declare 2048 / 8 = 256 blocks.
  if (std::int64_t{count} != std::int64_t{width} * height / (bw * bh))
    return HVN_ERR_UBECPARSE_COUNT;
  const std::int32_t shiftH = LeToInt32(res + 52);
  const std::int32_t shiftV = LeToInt32(res + 56);
  // Shifting along both axes at once is refused. Each shift must be a whole number of blocks
  // inside the matrix; for example, shiftH 8 works with 4-wide blocks and width 64.
  if (shiftH > 0 && shiftV > 0) return HVN_ERR_UBECPARSE_BOTH_SHIFTS;
  if (shiftH % bw != 0 || shiftH < 0 || shiftH >= width) return HVN_ERR_UBECPARSE_SHIFT_H;
  if (shiftV % bh != 0 || shiftV < 0 || shiftV >= height) return HVN_ERR_UBECPARSE_SHIFT_V;
  if (LeToUint32(res + 60) != 0) return HVN_ERR_UBECPARSE_RESERVED;
  // The blocks must lie inside the resource.
  if (offset + 2 * std::uint64_t(count) * std::uint64_t(cells) > size)
    return HVN_ERR_UBECPARSE_OFFSET;
  p->data = res + offset;
  p->maxThresh = kMaxThreshold;
  p->width = width;
  p->height = height;
  p->shiftH = shiftH;
  p->shiftV = shiftV;
  p->form = kHVNDthFormBlock;
  p->blockCells = cells;
  p->blockWidth = bw;
  p->blockHeight = bh;
  p->blockNum = count;
  p->reserved60 = 0;
  return 0;
}

// Entry of a block-coded parser, or -1 outside the block data.
std::int32_t BlockEntry(const HVNDthResParser* p, std::int32_t block, std::int32_t entry) {
  if (p == nullptr || p->form != kHVNDthFormBlock) return -1;
  if (block < 0 || block >= p->blockNum || entry < 0 || entry >= p->blockCells) return -1;
  const std::int64_t index = std::int64_t{block} * p->blockCells + entry;
  // Entries are stored block after block, 2 bytes each. Example: block 3, entry 5 of 16-cell
  // blocks reads bytes 106..107.
  return LeToUint16(p->data + 2 * index);
}

std::int32_t BlockQuery(const HVNDthResParser* p, std::int32_t value) {
  // Returns the value only for a block parser. Callers compute the value first and guard null
  // themselves, because p is dereferenced there.
  return p == nullptr || p->form != kHVNDthFormBlock ? -1 : value;
}

}  // namespace

HVNDthResParser* HVNCreateDthResParser(const std::uint8_t* resource, std::uint32_t size,
                                       HVNStrncmpFunc compare, HVNMemMgr* mem) {
  if (resource == nullptr || compare == nullptr) return nullptr;
  auto* p = static_cast<HVNDthResParser*>(HVNAllocMem(mem, sizeof(HVNDthResParser)));
  if (p == nullptr) return nullptr;
  std::int32_t rc;
  // Fewer than 8 bytes cannot hold the magic at bytes 4..7.
  if (size < 8) {
    rc = HVN_ERR_DTHPARSE_MAGIC;
  } else if (HasMagic(resource, kMatrixMagic, compare)) {
    rc = ParseMatrix(p, resource, size);
  } else if (HasMagic(resource, kBlockMagic, compare)) {
    rc = ParseBlock(p, resource, size);
  } else {
    rc = HVN_ERR_DTHPARSE_MAGIC;
  }
  // Both forms share one failure path, which records the code and frees the partly filled parser.
  if (rc != 0) {
    HVNSetErrorInfo(rc);
    HVNFreeMem(mem, p);
    return nullptr;
  }
  return p;
}

std::int32_t HVNDeleteDthResParser(HVNDthResParser* parser, HVNMemMgr* mem) {
  if (parser == nullptr) return HVN_ERR_DTHPARSE_NULL;
  return HVNFreeMem(mem, parser);
}

std::int32_t HVNGetDthThresh(const HVNDthResParser* p, std::int32_t x, std::int32_t y) {
  if (p == nullptr || p->form != kHVNDthFormMatrix) return -1;
  if (x < 0 || x >= p->width || y < 0 || y >= p->height) return -1;
  const std::int64_t i = std::int64_t{y} * p->width + x;
  if (p->bits == 16) return LeToUint16(p->data + 2 * i);
  // At 12 bits two cells share three bytes, and cell i starts at byte 3i / 2. An even cell takes
  // the low 12 bits of that 16-bit read and an odd cell the high 12; for example, i = 5 reads
  // bytes 7..8 and shifts right by 4.
  const std::uint16_t v = LeToUint16(p->data + 3 * i / 2);
  return ((i & 1) != 0 ? v >> 4 : v) & 0xFFF;
}

std::int32_t HVNGetDthSizeH(const HVNDthResParser* p) { return p == nullptr ? -1 : p->width; }
std::int32_t HVNGetDthSizeV(const HVNDthResParser* p) { return p == nullptr ? -1 : p->height; }
std::int32_t HVNGetDthShiftH(const HVNDthResParser* p) { return p == nullptr ? -1 : p->shiftH; }
std::int32_t HVNGetDthShiftV(const HVNDthResParser* p) { return p == nullptr ? -1 : p->shiftV; }

std::int32_t HVNGetDthUBECThresh(const HVNDthResParser* p, std::int32_t block, std::int32_t entry) {
  const std::int32_t e = BlockEntry(p, block, entry);
  // The low 12 bits hold the threshold, and the top 4 bits hold the order that HVNGetDthUBECOrder
  // returns.
  return e < 0 ? -1 : e & 0xFFF;
}

std::int32_t HVNGetDthUBECOrder(const HVNDthResParser* p, std::int32_t block, std::int32_t entry) {
  const std::int32_t e = BlockEntry(p, block, entry);
  return e < 0 ? -1 : e >> 12;
}

std::int32_t HVNGetDthUBECBlockNum(const HVNDthResParser* p) {
  return BlockQuery(p, p == nullptr ? 0 : p->blockNum);
}
std::int32_t HVNGetDthUBECBlockNumH(const HVNDthResParser* p) {
  // Gives the number of blocks across; for example, width 64 with 4-wide blocks gives 16.
  return BlockQuery(p, p == nullptr || p->blockWidth == 0 ? 0 : p->width / p->blockWidth);
}
std::int32_t HVNGetDthUBECBlockNumV(const HVNDthResParser* p) {
  return BlockQuery(p, p == nullptr || p->blockHeight == 0 ? 0 : p->height / p->blockHeight);
}
std::int32_t HVNGetDthUBECBlockSize(const HVNDthResParser* p) {
  return BlockQuery(p, p == nullptr ? 0 : p->blockCells);
}
std::int32_t HVNGetDthUBECBlockSizeH(const HVNDthResParser* p) {
  return BlockQuery(p, p == nullptr ? 0 : p->blockWidth);
}
std::int32_t HVNGetDthUBECBlockSizeV(const HVNDthResParser* p) {
  return BlockQuery(p, p == nullptr ? 0 : p->blockHeight);
}
std::int32_t HVNGetDthResType(const HVNDthResParser* p) { return p == nullptr ? -1 : p->form; }
