// Model resource reader (see zoth_resource.h).
//
// Layout of the resource (all fields little-endian, read in order; optional
// items are present exactly when their condition holds):
//   header (16 bytes): major LE16, minor LE16, compression byte (0), 11 bytes
//   model section: figures, head and nozzle-line tables, model tables,
//     optional complement data
//   plane colour table
//   mode directory: 4 bytes, count M, M ids, M block sizes, M mode blocks
//   unit directory: count U, U id pairs, U block sizes, U unit blocks
//   ESC directory: count M2, M2 ids, M2 block sizes, M2 ESC blocks
// Ids are LE32 from version 1.2 on ("wide ids"), single bytes before. Each
// mode, unit and ESC block is read through a cursor bounded by its declared
// size, and must be consumed exactly.
#include "microweave/zoth_resource.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

#include "microweave/zoth_decompress.h"
#include "microweave/zoth_layeredht.h"
#include "microweave/zoth_nozzlelimitedmode.h"
#include "microweave/zoth_reactiveliquidswitch.h"
#include "microweave/zoth_sls.h"
#include "microweave/zoth_ydirectionshift.h"

namespace {

// The id the constructor passes to the resource getter callbacks.
constexpr int kModelResourceId = 256;
// The model section starts right after the 16-byte header, and Run seeks there because ReadHeader
// reads only 5 of those bytes.
constexpr std::size_t kModelSectionOffset = 16;
// The fixed fields at the start of a mode block total 26 bytes: eleven LE16 fields and one LE32
// flag word. ReadModeBlock checks for all of them at once.
constexpr int kModeFixedSize = 26;
// A larger ESC payload length is refused with RSC_ERR_ESC_PAYLOAD.
constexpr int kMaxEscPayload = 256;

struct Version {
  bool wideIds = false;  // 1.2 and later: LE32 mode ids, id pairs for units
  bool form13 = false;   // 1.3 and later
  bool form14 = false;   // 1.4 and later (major 2 behaves as 1.4)
  int major = 0;
  int minor = 0;
};

// For example, 1.1 gives no flags, 1.2 gives wideIds only, 1.3 adds form13, and 1.4 and every
// major of 2 or more set all three flags.
Version MakeVersion(int major, int minor) {
  Version v;
  v.major = major;
  v.minor = minor;
  v.wideIds = (major == 1 && minor > 1) || major > 1;
  v.form13 = (major == 1 && minor > 2) || major > 1;
  v.form14 = (major == 1 && minor > 3) || major > 1;
  return v;
}

// Reads `count` items of type T (16-bit values, 32-bit values or bytes) into
// a new array; the data must hold them before anything is allocated.
template <class T>
int ReadArray(ZOTH_CURSOR* at, long long count, T** out, const ZOTH_CALLBACKS* cb, int code) {
  // The item width in the data follows the element size: 1 byte, 2 bytes, and 4 bytes for every
  // larger type, which is read through le32.
  constexpr int width = sizeof(T) == 1 ? 1 : (sizeof(T) == 2 ? 2 : 4);
  // A zero or negative count reads nothing and leaves *out untouched.
  if (count <= 0) return 0;
  // The product is compared in unsigned 64-bit, so a count derived from multiplied fields cannot
  // wrap before the comparison.
  if (static_cast<unsigned long long>(count) * width > at->remaining()) return RSC_ERR_TRUNCATED;
  T* array = ZothAllocArray<T>(cb, static_cast<std::size_t>(count));
  if (array == nullptr) return code;
  *out = array;
  for (long long i = 0; i < count; ++i) {
    if constexpr (width == 1) {
      array[i] = static_cast<T>(at->u8());
    } else if constexpr (width == 2) {
      array[i] = static_cast<T>(at->le16());
    } else {
      array[i] = static_cast<T>(at->le32());
    }
  }
  return 0;
}

// A count field that sizes data: negative counts are refused.
int ReadCount(ZOTH_CURSOR* at, std::int16_t* out) {
  *out = at->le16();
  // A truncated read takes precedence over the sign check. Zero is accepted.
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  return *out < 0 ? RSC_ERR_BAD_SIZE : 0;
}

// One per-source list: S items of `width` bytes, item s kept.
std::int32_t PickItem(ZOTH_CURSOR* at, int sources, int index, int width) {
  // Every one of the S items is read so the cursor passes the whole list; only the item at index
  // is kept. One-byte items are sign-extended. For example, with S = 3, index 1 and bytes 05 FF
  // 07, the result is -1. With S = 0 nothing is read and the result is 0.
  std::int32_t kept = 0;
  for (int i = 0; i < sources; ++i) {
    const std::int32_t v = width == 4 ? at->le32() : static_cast<std::int8_t>(at->u8());
    if (i == index) kept = v;
  }
  return kept;
}

// The size table of a directory: `count` LE32 sizes, none negative. The
// blocks follow it back to back.
struct SizeTable {
  // Points into the resource bytes taken by the cursor; the sizes are not copied.
  const std::uint8_t* sizes = nullptr;
  int count = 0;
  std::uint64_t blocksStart = 0;

  // Directory has already refused sizes whose sign bit is set.
  std::uint32_t Size(int i) const { return LeToUint32(sizes + 4 * i); }
  // Where block i starts.
  std::uint64_t Start(int i) const {
    // Sums the sizes of all earlier blocks in 64 bits. Start(count) is the end of the last block,
    // which the directory readers seek to.
    std::uint64_t at = blocksStart;
    for (int k = 0; k < i; ++k) at += Size(k);
    return at;
  }
};

// The default pair (-1, -1) is also the pattern that marks an unused slot when ids are wide.
struct UnitId {
  std::int32_t a = -1;
  std::int32_t b = -1;
  bool operator==(const UnitId&) const = default;
};

// Builder parses one resource in a single pass over the all_ cursor. Per-source lists use sources_
// and sourceIndex_, which the mode block sets. The unit slots that ReadUnitSlots records decide
// which unit blocks ReadUnits parses.
class Builder {
 public:
  Builder(RSC_Reader* reader, const std::uint8_t* data, std::size_t size)
      : r_(reader), cb_(reader->callbacks), all_(data, size) {}

  int Run();

 private:
  int ReadHeader();
  int CreateBlocks();
  int ReadPlaneColors();
  int ReadModeDirectory();
  int ReadModeBlock(ZOTH_CURSOR* at);
  int ReadPolKinds(ZOTH_CURSOR* at);
  int ReadModeLists(ZOTH_CURSOR* at);
  int ReadColorCodes(ZOTH_CURSOR* at);
  int ReadOptionalTables(ZOTH_CURSOR* at);
  int ReadFeatureData(ZOTH_CURSOR* at);
  int ReadMaskAndHeads(ZOTH_CURSOR* at);
  int ReadUnitSlots(ZOTH_CURSOR* at);
  int ReadUnits();
  int ReadEsc();
  int ReadEscBlock(ZOTH_CURSOR* at);
  int Validate();
  int ReadId(ZOTH_CURSOR* at, std::uint32_t* id);
  int FindModeBlock(int missing, ZOTH_CURSOR* block, SizeTable* sizes);
  int Directory(ZOTH_CURSOR* at, int count, SizeTable* table);

  RSC_Reader* r_;
  const ZOTH_CALLBACKS* cb_;
  ZOTH_CURSOR all_;
  Version v_;
  // The number of paper sources the mode's source mask enables.
  int sources_ = 0;      // S
  // The position of the job's paper source among the enabled ones, which selects its item from
  // every per-source list.
  int sourceIndex_ = 0;  // s
  // Bits 0 to 3 mark unit slots, and the same bits also switch the optional mode fields read in
  // ReadModeBlock.
  std::uint16_t slotFlags_ = 0;
  // Filled by ReadUnitSlots and looked up by ReadUnits. slotPresent_ tells which entries hold an
  // id.
  UnitId slots_[4];
  bool slotPresent_[4] = {};
};

// The order follows the data and its dependencies. ReadHeader sets the version used everywhere
// else. CreateBlocks must precede the model section, which fills the blocks and the feature
// modules. The unit directory needs the slots from the mode block, the ESC block needs the source
// selection, and Validate checks everything at the end.
int Builder::Run() {
  if (const int rc = ReadHeader()) return rc;
  if (const int rc = CreateBlocks()) return rc;
  if (!all_.seek(kModelSectionOffset)) return RSC_ERR_TRUNCATED;
  if (const int rc = RSC_GetModelResource(r_, &all_, v_.major, v_.minor)) return rc;
  if (const int rc = ReadPlaneColors()) return rc;
  if (const int rc = ReadModeDirectory()) return rc;
  if (const int rc = ReadUnits()) return rc;
  if (const int rc = ReadEsc()) return rc;
  return Validate();
}

int Builder::ReadHeader() {
  const std::int16_t major = all_.le16();
  const std::int16_t minor = all_.le16();
  const std::uint8_t compression = all_.u8();
  if (!all_.ok()) return RSC_ERR_TRUNCATED;
  // A negative major or minor means bit 7 of its high byte is set, which the constructor's unsized
  // path also checks.
  if (major < 0 || minor < 0) return RSC_ERR_VERSION;
  if (compression != 0) return RSC_ERR_COMPRESSED;
  v_ = MakeVersion(major, minor);
  return 0;
}

// The four result blocks and the five feature modules are created up front. On a failure the
// constructor's ReleaseAll frees whatever was made, since it checks each block for null.
int Builder::CreateBlocks() {
  r_->icm = ZothAllocArray<RSC_ICMData>(cb_, 1);
  r_->mle = ZothAllocArray<MLE_RESOURCE>(cb_, 1);
  r_->esc = ZothAllocArray<RSC_ESCData>(cb_, 1);
  r_->rbm = ZothAllocArray<RSC_RBMData>(cb_, 1);
  if (r_->icm == nullptr || r_->mle == nullptr || r_->esc == nullptr || r_->rbm == nullptr) {
    return RSC_ERR_BLOCK_MEMORY;
  }
  // heads shares the MLE block; it is not a separate allocation.
  r_->icm->heads = r_->mle;
  // These defaults stand when the optional data is absent: lowerEndValue until the lower-end flag
  // supplies a byte, and preBufferRaster when there are no sources.
  r_->mle->lowerEndValue = 2;
  r_->mle->preBufferRaster = -2;
  // -1 marks a slot with no unit; ReadUnitSlots overwrites only the slots it keeps.
  for (std::int16_t& index : r_->mle->unitIndex) index = -1;
  if (LHT_Allocate(&r_->lht, cb_) != 0 || SSS_Allocate(&r_->sss, cb_) != 0 ||
      YDS_Allocate(&r_->yds, cb_) != 0 || NLM_Allocate(&r_->nlm, cb_) != 0 ||
      RLS_Allocate(&r_->rls, cb_) != 0) {
    return RSC_ERR_BLOCK_MEMORY;
  }
  return 0;
}

// A count followed by two arrays of that same count.
int Builder::ReadPlaneColors() {
  RSC_ICMData* icm = r_->icm;
  if (const int rc = ReadCount(&all_, &icm->planeColorCount)) return rc;
  if (const int rc = ReadArray(&all_, icm->planeColorCount, &icm->planeColors, cb_,
                               RSC_ERR_PLANE_COLOR_MEMORY)) {
    return rc;
  }
  return ReadArray(&all_, icm->planeColorCount, &icm->planeEscColors, cb_,
                   RSC_ERR_PLANE_COLOR_MEMORY);
}

int Builder::ReadId(ZOTH_CURSOR* at, std::uint32_t* id) {
  *id = v_.wideIds ? static_cast<std::uint32_t>(at->le32()) : at->u8();
  return at->ok() ? 0 : RSC_ERR_TRUNCATED;
}

// Takes the 4-byte-per-entry size table in place and refuses any size that is negative as an
// int32. It then records that the blocks start right after the table. A count of 0 gives an empty
// table whose blocks start at the current position.
int Builder::Directory(ZOTH_CURSOR* at, int count, SizeTable* table) {
  table->count = count;
  table->sizes = at->take(static_cast<std::uint64_t>(count) * 4);
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  for (int i = 0; i < count; ++i) {
    if (LeToInt32(table->sizes + 4 * i) < 0) return RSC_ERR_BAD_SIZE;
  }
  table->blocksStart = at->pos;
  return 0;
}

// A block of the directory: a cursor over exactly its declared bytes.
bool BlockCursor(const ZOTH_CURSOR& all, std::uint64_t start, std::uint32_t size,
                 ZOTH_CURSOR* out) {
  // Written as size > all.size - start so that the sum cannot overflow. For example, with all.size
  // 100, start 90 and size 20, 20 > 10 refuses the block.
  if (start > all.size || size > all.size - start) return false;
  *out = ZOTH_CURSOR(all.data + start, static_cast<std::size_t>(size));
  return true;
}

// The block must end exactly where its data ends.
int Consumed(const ZOTH_CURSOR& block) {
  // A read past the block end reports truncation; leftover bytes report a bad size.
  if (!block.ok()) return RSC_ERR_TRUNCATED;
  return block.pos == block.size ? 0 : RSC_ERR_BAD_SIZE;
}

// Temporary arrays of the reader go back through the callback record.
template <class T>
struct Scoped {
  const ZOTH_CALLBACKS* cb;
  T* p = nullptr;
  ~Scoped() { ZothRelease(cb, p); }
};

// A directory of blocks by print-mode id (the mode and ESC directories):
// count, ids, sizes, blocks. Answers the job's block (the first listing of
// its id) and the size table; `missing` when the count is below 1 or the id
// is not listed.
int Builder::FindModeBlock(int missing, ZOTH_CURSOR* block, SizeTable* sizes) {
  // Every id is read even after a match so that all_ reaches the size table. The first listing of
  // the job's id wins. The size table is read before the missing check, so a valid table is still
  // filled when the id is absent.
  const std::int16_t count = all_.le16();
  if (!all_.ok()) return RSC_ERR_TRUNCATED;
  if (count < 1) return missing;
  int found = -1;
  for (int i = 0; i < count; ++i) {
    std::uint32_t id = 0;
    if (const int rc = ReadId(&all_, &id)) return rc;
    if (found < 0 && id == r_->identifier->printModeId) found = i;
  }
  if (const int rc = Directory(&all_, count, sizes)) return rc;
  if (found < 0) return missing;
  return BlockCursor(all_, sizes->Start(found), sizes->Size(found), block) ? 0 : RSC_ERR_TRUNCATED;
}

int Builder::ReadModeDirectory() {
  // Skips the 4 bytes that precede the mode count.
  all_.skip(4);
  SizeTable sizes;
  ZOTH_CURSOR block;
  if (const int rc = FindModeBlock(RSC_ERR_NO_MODE, &block, &sizes)) return rc;
  if (const int rc = ReadModeBlock(&block)) return rc;
  if (const int rc = Consumed(block)) return rc;
  // The unit directory follows the last mode block.
  return all_.seek(sizes.Start(sizes.count)) ? 0 : RSC_ERR_TRUNCATED;
}

int Builder::ReadModeBlock(ZOTH_CURSOR* at) {
  RSC_ICMData* icm = r_->icm;
  MLE_RESOURCE* mle = r_->mle;
  // One check covers all the fixed reads below, so they need no checks of their own.
  if (at->remaining() < kModeFixedSize) return RSC_ERR_TRUNCATED;
  icm->dotCount = at->le16();
  icm->verticalResolution = at->le16();
  icm->bitsPerPixel = at->le16();
  icm->cyclePasses = at->le16();
  icm->overlapCount = at->le16();
  mle->modeFlags = at->le32();
  icm->polKindCount = at->le16();
  icm->modeTableLength = at->le16();
  icm->colorCount = at->le16();
  const std::uint16_t sourceMask = at->leu16();
  slotFlags_ = at->leu16();
  icm->polMaskSetCount = at->le16();
  // Only the fields that size later reads are refused when negative.
  if (icm->polKindCount < 0 || icm->modeTableLength < 0 || icm->colorCount < 0 ||
      icm->overlapCount < 0 || icm->polMaskSetCount < 0) {
    return RSC_ERR_BAD_SIZE;
  }
  mle->modeResolution = icm->verticalResolution;
  mle->cyclePasses = icm->cyclePasses;
  mle->colorCount = icm->colorCount;
  r_->rbm->dotCount = icm->dotCount;
  r_->rbm->bitsPerPixel = icm->bitsPerPixel;
  r_->rbm->overlapCount = icm->overlapCount;
  r_->esc->bitsPerPixel = static_cast<std::uint8_t>(icm->bitsPerPixel);

  const std::uint32_t source = r_->identifier->paperSource;
  // The job's source must be 0 to 4 and enabled in the mask. With mask 0b10110 and source 4, S = 3
  // (bits 1, 2 and 4) and s = 2 (bits 1 and 2 lie below bit 4).
  if (source > 4 || ((sourceMask >> source) & 1u) == 0) return RSC_ERR_NO_PAPER_SOURCE;
  sources_ = std::popcount(static_cast<unsigned>(sourceMask & 0x1Fu));
  sourceIndex_ = std::popcount(static_cast<unsigned>(sourceMask & ((1u << source) - 1u)));

  if (const int rc = ReadPolKinds(at)) return rc;
  if (const int rc =
          ReadArray(at, icm->modeTableLength, &icm->modeTable, cb_, RSC_ERR_MODE_TABLE_MEMORY)) {
    return rc;
  }
  // Bit 3 adds one LE32, and either bit 1 or bit 2 adds two. These reads are checked together by
  // the ok() test below.
  if ((slotFlags_ & 0x8u) != 0) mle->bottomFixed = at->le32();
  if ((slotFlags_ & 0x6u) != 0) {
    icm->slotExtra[0] = at->le32();
    icm->slotExtra[1] = at->le32();
  }
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  if (const int rc = ReadModeLists(at)) return rc;
  if (const int rc = ReadColorCodes(at)) return rc;
  if (const int rc = ReadOptionalTables(at)) return rc;
  if (const int rc = ReadFeatureData(at)) return rc;
  if (const int rc = ReadMaskAndHeads(at)) return rc;
  return ReadUnitSlots(at);
}

// Each kind needs at least its 4 header bytes, which is checked before the array is allocated.
// polKinds is stored at once, so FreePolKinds releases any kind that is only partly read. Indexes
// into the matrix and bit-flag tables are checked later in Validate.
int Builder::ReadPolKinds(ZOTH_CURSOR* at) {
  RSC_ICMData* icm = r_->icm;
  const int count = icm->polKindCount;
  if (count == 0) return 0;
  if (static_cast<std::size_t>(count) * 4 > at->remaining()) return RSC_ERR_TRUNCATED;
  icm->polKinds = ZothAllocArray<RSC_POLMaskKind>(cb_, count);
  if (icm->polKinds == nullptr) return RSC_ERR_POL_KIND_MEMORY;
  for (int i = 0; i < count; ++i) {
    RSC_POLMaskKind& kind = icm->polKinds[i];
    kind.flags = at->leu16();
    kind.count = at->le16();
    if (!at->ok()) return RSC_ERR_TRUNCATED;
    // The value list is read only for a positive count, and the RSC_POL_NO_VALUES flag suppresses
    // it.
    if (kind.count > 0 && (kind.flags & RSC_POL_NO_VALUES) == 0) {
      if (const int rc = ReadArray(at, kind.count, &kind.values, cb_, RSC_ERR_POL_KIND_MEMORY)) {
        return rc;
      }
    }
    if ((kind.flags & RSC_POL_MATRIX) != 0) {
      kind.matrix = ZothAllocArray<RSC_POLMatrixRef>(cb_, 1);
      if (kind.matrix == nullptr) return RSC_ERR_POL_KIND_MEMORY;
      kind.matrix->rowBytes = at->le16();
      kind.matrix->matrix = at->u8();
      kind.matrix->rowStep = at->u8();
    }
    if ((kind.flags & RSC_POL_SPREAD) != 0) {
      kind.spread = ZothAllocArray<RSC_POLSpread>(cb_, 1);
      if (kind.spread == nullptr) return RSC_ERR_POL_KIND_MEMORY;
      for (std::int16_t& value : kind.spread->value) value = at->le16();
    }
    if ((kind.flags & RSC_POL_BIT_FLAGS) != 0) {
      kind.table = ZothAllocArray<RSC_POLTableRef>(cb_, 1);
      if (kind.table == nullptr) return RSC_ERR_POL_TABLE_REF_MEMORY;
      kind.table->rowBytes = at->le16();
      kind.table->table = at->u8();
    }
    // The fixed-size references above are read unchecked, and this test catches a truncation in
    // any of them.
    if (!at->ok()) return RSC_ERR_TRUNCATED;
  }
  return 0;
}

// Step 5 of the mode block: seven per-source lists, each a run of S items,
// then the function flags act on the feature modules.
int Builder::ReadModeLists(ZOTH_CURSOR* at) {
  RSC_ICMData* icm = r_->icm;
  MLE_RESOURCE* mle = r_->mle;
  const int S = sources_;
  const int s = sourceIndex_;
  mle->headTopBase = PickItem(at, S, s, 4);
  mle->headTopMode = static_cast<std::int16_t>(PickItem(at, S, s, 1));
  icm->ignoreTop = PickItem(at, S, s, 4);
  icm->ignoreBottom = PickItem(at, S, s, 4);
  mle->minLength = PickItem(at, S, s, 4);
  // With no sources nothing is read, and the -2 default stays.
  mle->preBufferRaster = S == 0 ? -2 : PickItem(at, S, s, 4);
  const auto flags = static_cast<std::uint32_t>(PickItem(at, S, s, 4));
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  // The same flag word is kept in the reader, the ICM block and the MLE block.
  r_->functionFlags = icm->functionFlags = mle->functionFlags = flags;
  mle->gapCorrection = (flags & RSC_FN_GAP_CORRECTION) != 0 ? 1 : 0;
  mle->flag800 = (flags & RSC_FN_FLAG800) != 0 ? 1 : 0;
  // The modules learn their on/off state here. ReadFeatureData loads their data later and consults
  // that state.
  LHT_SetOnOff((flags & RSC_FN_LAYERED_HT) != 0, r_->lht);
  LHT_SetVirtualNozzleArrayNum(icm->colorCount, r_->lht);
  SSS_SetOnOff((flags & RSC_FN_SHIFT_SETTINGS) != 0, r_->sss);
  RLS_SetArrayOfNozzleAreaOfDischargeTimingExistence((flags & RSC_FN_DISCHARGE_AREAS) != 0,
                                                     r_->rls);
  return 0;
}

// Steps 6 to 8: colour codes of the first head (and of the others unless the
// lines are split), the nozzle-line colour order of the feature modules, and
// each colour's nozzle offset.
int Builder::ReadColorCodes(ZOTH_CURSOR* at) {
  // Splitting stores colour codes for the first head only; otherwise there are C × H codes, head
  // after head. For example, with C = 4, H = 2 and no split, 8 codes are read and the MLE block
  // keeps the first 4. H is at least 1 because the model section refused smaller counts.
  RSC_ICMData* icm = r_->icm;
  MLE_RESOURCE* mle = r_->mle;
  const int C = icm->colorCount;
  const bool split = (r_->functionFlags & RSC_FN_SPLIT) != 0;
  const long long total = split ? C : static_cast<long long>(C) * mle->headCount;
  if (C > 0) {
    if (static_cast<unsigned long long>(total) > at->remaining()) return RSC_ERR_TRUNCATED;
    mle->colorCodes = ZothAllocArray<std::uint8_t>(cb_, C);
    icm->colorCodes = ZothAllocArray<std::uint8_t>(cb_, static_cast<std::size_t>(total));
    if (mle->colorCodes == nullptr || icm->colorCodes == nullptr) {
      return RSC_ERR_COLOR_CODE_MEMORY;
    }
    for (long long i = 0; i < total; ++i) icm->colorCodes[i] = at->u8();
    for (int i = 0; i < C; ++i) mle->colorCodes[i] = icm->colorCodes[i];
  }
  // For split lines the modules receive the order later, once ReadOptionalTables has read the
  // split table.
  if (v_.form13 && !split) {
    const int t = static_cast<int>(total);
    if (const int rc = YDS_SetEscpColorCodeInOrderOfNozzleLine(icm->colorCodes, t, r_->yds)) {
      return rc;
    }
    if (const int rc = NLM_SetEscpColorCodeInOrderOfNozzleLine(icm->colorCodes, t, r_->nlm)) {
      return rc;
    }
    if (const int rc = RLS_SetEscpColorCodeInOrderOfNozzleLine(icm->colorCodes, t, r_->rls)) {
      return rc;
    }
  }
  return ReadArray(at, C, &mle->colorNozzleOffset, cb_, RSC_ERR_COLOR_OFFSET_MEMORY);
}

// Steps 9 to 14: the tables that function flags switch on.
int Builder::ReadOptionalTables(ZOTH_CURSOR* at) {
  // The flagged tables follow in a fixed order. Each record is stored in the ICM block before its
  // arrays are read, so FreeIcm releases a partly read record.
  RSC_ICMData* icm = r_->icm;
  MLE_RESOURCE* mle = r_->mle;
  const std::uint32_t F = r_->functionFlags;
  if ((F & RSC_FN_FLAG800) != 0) {
    if (const int rc = ReadArray(at, 8, &icm->flag800Bytes, cb_, RSC_ERR_FLAG800_MEMORY)) {
      return rc;
    }
  }
  if ((F & RSC_FN_HPOS) != 0) {
    auto* hp = ZothAllocArray<RSC_HorizontalPositions>(cb_, 1);
    if (hp == nullptr) return RSC_ERR_HPOS_MEMORY;
    icm->horizontalPositions = hp;
    hp->dotCount = at->le16();
    // ReadCount's truncation test also covers the unchecked read just above it.
    if (const int rc = ReadCount(at, &hp->count)) return rc;
    if (const int rc = ReadArray(at, hp->count, &hp->positions, cb_, RSC_ERR_HPOS_MEMORY)) {
      return rc;
    }
    // There is one offset per position and overlap: count × overlapCount values.
    if (const int rc = ReadArray(at, static_cast<long long>(hp->count) * icm->overlapCount,
                                 &hp->offsets, cb_, RSC_ERR_HPOS_MEMORY)) {
      return rc;
    }
  }
  if ((F & RSC_FN_SWITCHING) != 0) {
    auto* sw = ZothAllocArray<RSC_SwitchingRecord>(cb_, 1);
    if (sw == nullptr) return RSC_ERR_SWITCHING_MEMORY;
    icm->switching = sw;
    sw->period = at->le32();
    sw->monoOffset = at->le32();
    sw->reserved = at->le32();
    sw->monoCode = at->le16();
    if (const int rc = ReadCount(at, &sw->count)) return rc;
    if (const int rc = ReadArray(at, sw->count, &sw->bytes, cb_, RSC_ERR_SWITCHING_MEMORY)) {
      return rc;
    }
  }
  if ((F & RSC_FN_SPLIT) != 0) {
    auto* split = ZothAllocArray<RSC_SplitTable>(cb_, 1);
    if (split == nullptr) return RSC_ERR_SPLIT_MEMORY;
    icm->split = split;
    split->flag = at->u8();
    split->factor = at->le16();
    if (!at->ok()) return RSC_ERR_TRUNCATED;
    // The factor must be at least 1, and the codes number factor × H × C.
    if (split->factor < 1) return RSC_ERR_BAD_SIZE;
    const long long m = split->factor;
    if (const int rc = ReadArray(at, m * mle->headCount * icm->colorCount, &split->codes, cb_,
                                 RSC_ERR_SPLIT_MEMORY)) {
      return rc;
    }
    // The logic engine sees sub-line nozzle units.
    for (int h = 0; h < mle->headCount; ++h) {
      const long long n = mle->headNozzles[h] * m;
      if (n > INT16_MAX) return RSC_ERR_BAD_SIZE;
      mle->headNozzles[h] = static_cast<std::int16_t>(n);
      if (h + 1 < mle->headCount) {
        const long long o = mle->headOverlap[h] * m;
        if (o > INT16_MAX || o < INT16_MIN) return RSC_ERR_BAD_SIZE;
        mle->headOverlap[h] = static_cast<std::int16_t>(o);
      }
    }
    if (v_.form13) {
      const int C = icm->colorCount;
      if (const int rc = YDS_SetEscpColorCodeInOrderOfNozzleLineForSplit(C, split->factor,
                                                                         split->codes, r_->yds)) {
        return rc;
      }
      if (const int rc = NLM_SetEscpColorCodeInOrderOfNozzleLineForSplit(C, split->factor,
                                                                         split->codes, r_->nlm)) {
        return rc;
      }
      if (const int rc = RLS_SetEscpColorCodeInOrderOfNozzleLineForSplit(C, split->factor,
                                                                         split->codes, r_->rls)) {
        return rc;
      }
    }
  }
  if ((F & RSC_FN_ARC) != 0) {
    auto* arc = ZothAllocArray<RSC_ARCTable>(cb_, 1);
    if (arc == nullptr) return RSC_ERR_ARC_MEMORY;
    icm->arc = arc;
    arc->numerator = at->le16();
    if (const int rc = ReadCount(at, &arc->count)) return rc;
    if (const int rc = ReadArray(at, arc->count, &arc->corrections, cb_, RSC_ERR_ARC_MEMORY)) {
      return rc;
    }
  }
  if ((F & RSC_FN_UND) != 0) {
    auto* und = ZothAllocArray<RSC_UNDTable>(cb_, 1);
    if (und == nullptr) return RSC_ERR_UND_MEMORY;
    // The UND record is shared by the ICM and MLE blocks but owned through the ICM block; FreeMle
    // only clears its pointer.
    icm->und = mle->und = und;
    und->rowsPerInk = at->le16();
    // The three UND arrays that follow all have this count.
    if (const int rc = ReadCount(at, &und->count)) return rc;
    const int k = und->count;
    if (const int rc = ReadArray(at, k, &und->headCodes, cb_, RSC_ERR_UND_MEMORY)) return rc;
    if (const int rc = ReadArray(at, k, &und->pageCodes, cb_, RSC_ERR_UND_MEMORY)) return rc;
    if (const int rc = ReadArray(at, k, &und->firstRows, cb_, RSC_ERR_UND_MEMORY)) return rc;
  }
  return at->ok() ? 0 : RSC_ERR_TRUNCATED;
}

// Steps 15 to 19: layered halftone, shift settings, discharge-timing areas,
// unit complement data and the lower-end byte.
int Builder::ReadFeatureData(ZOTH_CURSOR* at) {
  // The modules read in the data's order. Each module reads only what the flags set in
  // ReadModeLists switched on; the RLS areas, for example, need the discharge-areas flag. The
  // complement record always exists here because the model section allocated it.
  RSC_ICMData* icm = r_->icm;
  MLE_RESOURCE* mle = r_->mle;
  const std::uint32_t F = r_->functionFlags;
  if (const int rc = LHT_LoadFromResource(at, v_.major, v_.minor, r_->lht)) return rc;
  icm->stackedHalftone = static_cast<std::uint8_t>(LHT_GetStackedHTEachNozzleLineFlag(r_->lht));
  if (const int rc = SSS_LoadFromResource(at, r_->sss)) return rc;
  if (const int rc = RLS_LoadNozzleAreaOfEachDischargeTiming(at, r_->rls)) return rc;
  const int form14 = v_.form14 ? 1 : 0;
  if ((F & RSC_FN_COMPLEMENT_PMC) != 0) {
    if (const int rc = LNC_LoadUnitResource(LNC_KIND_PMC, icm->complement, at, form14, cb_)) {
      return rc;
    }
  }
  if ((F & RSC_FN_COMPLEMENT_CMS) != 0) {
    if (const int rc = LNC_LoadUnitResource(LNC_KIND_CMS, icm->complement, at, form14, cb_)) {
      return rc;
    }
  }
  if ((F & RSC_FN_LOWER_END) != 0) {
    // The byte replaces the default of 2 set in CreateBlocks.
    mle->lowerEndValue = at->u8();
    mle->lowerEndEnable = 1;
  }
  return at->ok() ? 0 : RSC_ERR_TRUNCATED;
}

// Steps 20 to 22: the mask assignment list, three per-source lists and the
// head use flags.
int Builder::ReadMaskAndHeads(ZOTH_CURSOR* at) {
  // The mask list has polKindCount entries without per-colour masks, and then the set count is
  // forced to match. Otherwise it has polMaskSetCount × the UND count, or × colorCount when there
  // is no UND table. For example, 2 sets and 6 colours give 12 entries. Validate later checks
  // every entry against polKindCount.
  RSC_ICMData* icm = r_->icm;
  MLE_RESOURCE* mle = r_->mle;
  const std::uint32_t F = r_->functionFlags;
  long long count = 0;
  if ((F & RSC_FN_MASK_PER_COLOR) == 0) {
    count = icm->polKindCount;
    icm->polMaskSetCount = icm->polKindCount;
  } else if (icm->und != nullptr) {
    count = static_cast<long long>(icm->polMaskSetCount) * icm->und->count;
  } else {
    count = static_cast<long long>(icm->polMaskSetCount) * icm->colorCount;
  }
  icm->maskAssignmentCount = static_cast<std::int32_t>(count);
  if (const int rc = ReadArray(at, count, &icm->maskAssignment, cb_, RSC_ERR_MASK_LIST_MEMORY)) {
    return rc;
  }
  mle->htMaskSwitch = PickItem(at, sources_, sourceIndex_, 4);
  mle->brsMethod = PickItem(at, sources_, sourceIndex_, 4);
  mle->htMaskSwitchOffset = PickItem(at, sources_, sourceIndex_, 4);
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  // There is one use flag per head.
  icm->useHead.count = mle->headCount;
  return ReadArray(at, mle->headCount, &icm->useHead.use, cb_, RSC_ERR_USE_HEAD_MEMORY);
}

// Step 23 and the slot de-duplication: slot k (bit k of the slot flags)
// names a unit by its id pair; slots naming the same unit share its index.
int Builder::ReadUnitSlots(ZOTH_CURSOR* at) {
  MLE_RESOURCE* mle = r_->mle;
  // perItem is the number of unit ids per source, one for each slot bit set.
  const int perItem = std::popcount(static_cast<unsigned>(slotFlags_ & 0xFu));
  Scoped<UnitId> ids{cb_};
  if (perItem > 0) {
    ids.p = ZothAllocArray<UnitId>(cb_, static_cast<std::size_t>(perItem));
    if (ids.p == nullptr) return RSC_ERR_UNIT_SLOT_MEMORY;
  }
  // Each source has perItem ids, and only the job's source is kept. Because the job's bit was
  // found in the source mask, sourceIndex_ < sources_, so every kept entry is written.
  for (int item = 0; item < sources_; ++item) {
    for (int k = 0; k < perItem; ++k) {
      UnitId id;
      id.a = at->le32();
      id.b = v_.wideIds ? at->le32() : 0;
      if (item == sourceIndex_) ids.p[k] = id;
    }
  }
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  int next = 0;
  int k = 0;
  for (int slot = 0; slot < 4; ++slot) {
    if ((slotFlags_ & (1u << slot)) == 0) continue;
    const UnitId id = ids.p[k++];
    // With wide ids, the pair (-1, -1) leaves the slot empty, and its unit index stays -1.
    if (v_.wideIds && id.a == -1 && id.b == -1) continue;
    slots_[slot] = id;
    slotPresent_[slot] = true;
    mle->unitIndex[slot] = static_cast<std::int16_t>(next);
    // A slot that repeats an earlier slot's id reuses that slot's index. For example, slots 0, 1
    // and 3 with ids A, B and A get indexes 0, 1 and 0, and unitCount is 2.
    for (int earlier = 0; earlier < slot; ++earlier) {
      if (slotPresent_[earlier] && slots_[earlier] == id) {
        mle->unitIndex[slot] = mle->unitIndex[earlier];
        break;
      }
    }
    // next advances only when the slot took a new index.
    if (mle->unitIndex[slot] == next) ++next;
  }
  mle->unitCount = static_cast<std::int16_t>(next);
  return 0;
}

// Reads the unit directory and parses one unit block for each distinct index that ReadUnitSlots
// handed out. Units the job's slots do not name are never read.
int Builder::ReadUnits() {
  MLE_RESOURCE* mle = r_->mle;
  std::int16_t count = 0;
  if (const int rc = ReadCount(&all_, &count)) return rc;
  Scoped<UnitId> ids{cb_};
  if (count > 0) {
    // Each listed id takes 8 bytes when ids are wide and 4 otherwise.
    if (static_cast<std::size_t>(count) * (v_.wideIds ? 8 : 4) > all_.remaining()) {
      return RSC_ERR_TRUNCATED;
    }
    ids.p = ZothAllocArray<UnitId>(cb_, count);
    if (ids.p == nullptr) return RSC_ERR_UNIT_MEMORY;
    for (int i = 0; i < count; ++i) {
      ids.p[i].a = all_.le32();
      ids.p[i].b = v_.wideIds ? all_.le32() : 0;
    }
  }
  SizeTable sizes;
  if (const int rc = Directory(&all_, count, &sizes)) return rc;

  if (mle->unitCount > 0) {
    mle->units = ZothAllocArray<MW_UNIT>(cb_, mle->unitCount);
    if (mle->units == nullptr) return RSC_ERR_UNIT_MEMORY;
  }
  for (int index = 0; index < mle->unitCount; ++index) {
    int slot = 0;
    while (!(slotPresent_[slot] && mle->unitIndex[slot] == index)) ++slot;
    int found = -1;
    for (int i = 0; i < count; ++i) {
      if (ids.p[i] == slots_[slot]) found = i;  // the last listing wins
    }
    if (found < 0) return RSC_ERR_NO_UNIT;
    ZOTH_CURSOR block;
    // Each unit block gets its own cursor bounded by its declared size, and Consumed then requires
    // that it be read exactly.
    if (!BlockCursor(all_, sizes.Start(found), sizes.Size(found), &block)) {
      return RSC_ERR_TRUNCATED;
    }
    if (const int rc = RSC_GetMWUnitResource_MWUnit(cb_, &mle->units[index], &block)) return rc;
    if (const int rc = Consumed(block)) return rc;
  }
  // The ESC directory follows the last unit block.
  return all_.seek(sizes.Start(count)) ? 0 : RSC_ERR_TRUNCATED;
}

// Uses the same directory search as the mode directory, matched by the job's print-mode id. An
// absent id reports RSC_ERR_NO_ESC.
int Builder::ReadEsc() {
  SizeTable sizes;
  ZOTH_CURSOR block;
  if (const int rc = FindModeBlock(RSC_ERR_NO_ESC, &block, &sizes)) return rc;
  if (const int rc = ReadEscBlock(&block)) return rc;
  return Consumed(block);
}

int Builder::ReadEscBlock(ZOTH_CURSOR* at) {
  RSC_ESCData* esc = r_->esc;
  // The ring size comes first, as a per-source list; Validate compares it against the head height.
  r_->icm->ringRasters = static_cast<std::uint32_t>(PickItem(at, sources_, sourceIndex_, 4));
  esc->dotSize = at->u8();
  // The print method's width follows the id width of the version.
  esc->printMethod = v_.wideIds ? at->le32() : at->u8();
  esc->runLengthThreshold = static_cast<std::int8_t>(at->u8());
  esc->payloadLength = at->le16();
  esc->baseResolution = at->le16();
  esc->horizontalDivisor = at->le16();
  esc->verticalDivisor = at->le16();
  r_->rbm->repeatDivisor = at->le16();
  esc->escFlags = at->leu16();
  // One truncation test covers all the fixed fields above.
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  if (esc->payloadLength < 0 || esc->payloadLength > kMaxEscPayload) return RSC_ERR_ESC_PAYLOAD;
  r_->icm->escFlag4 = (esc->escFlags & RSC_ESC_LONG_I) != 0 ? 1 : 0;
  // The payload, at most kMaxEscPayload bytes, is copied into the ESC block and does not point
  // into the resource.
  const std::uint8_t* payload = at->take(static_cast<std::uint64_t>(esc->payloadLength));
  if (payload == nullptr) return RSC_ERR_TRUNCATED;
  for (int i = 0; i < esc->payloadLength; ++i) esc->payload[i] = payload[i];
  // The remap has a count followed by two arrays of that count: codes and their replacements.
  if ((esc->escFlags & RSC_ESC_REMAP) != 0) {
    auto* remap = ZothAllocArray<RSC_ColorRemap>(cb_, 1);
    if (remap == nullptr) return RSC_ERR_REMAP_MEMORY;
    esc->remap = remap;
    if (const int rc = ReadCount(at, &remap->count)) return rc;
    if (const int rc = ReadArray(at, remap->count, &remap->codes, cb_, RSC_ERR_REMAP_MEMORY)) {
      return rc;
    }
    if (const int rc =
            ReadArray(at, remap->count, &remap->replacements, cb_, RSC_ERR_REMAP_MEMORY)) {
      return rc;
    }
  }
  return 0;
}

// The checks the consumers rely on: every index names an entry of its table,
// every unit passes RSC_CheckUnit, and the ring holds the rasters of a pass.
//
// A pass at head position h prints, for a colour with first-nozzle offset r,
// the rasters h - r + n x pitch (offsets normalised so the largest -r is 0).
// The pass loop emits it once the rasters up to h + (the most negative
// offset) + N - 1 are stored, so the ring of N rasters must hold the whole
// head height: the spread of the offsets, max(0, -r) - min(0, -r) over the
// colours, plus (V - 1) x pitch + 1 for V virtual nozzles. The job's gap
// adjustment can shift the offsets further; the model alone cannot tell
// that, so the unadjusted offsets are counted here and the job start grows
// the ring by what the adjustment adds.
int Builder::Validate() {
  const RSC_ICMData* icm = r_->icm;
  const MLE_RESOURCE* mle = r_->mle;
  // Each value of a gradation kind must name one of these words.
  const int words = icm->maskWordCount / 2;  // 64-bit words of model table bit 0
  for (int i = 0; i < icm->polKindCount; ++i) {
    const RSC_POLMaskKind& kind = icm->polKinds[i];
    if (kind.matrix != nullptr && kind.matrix->matrix >= icm->matrixCount) {
      return RSC_ERR_BAD_INDEX;
    }
    if (kind.table != nullptr && kind.table->table >= icm->bitFlagTableCount) {
      return RSC_ERR_BAD_INDEX;
    }
    if ((kind.flags & (RSC_POL_GRADATION_A | RSC_POL_GRADATION_B)) != 0 && kind.values != nullptr) {
      for (int k = 0; k < kind.count; ++k) {
        if (kind.values[k] < 0 || kind.values[k] >= words) return RSC_ERR_BAD_INDEX;
      }
    }
    if ((kind.flags & (RSC_POL_ROTATING_A | RSC_POL_ROTATING_B)) != 0) {
      const bool a = (kind.flags & RSC_POL_ROTATING_A) != 0;
      // A rotating kind needs at least two start words in its table, and A's table is used when
      // both flags are set.
      if ((a ? icm->startWordACount : icm->startWordBCount) < 2) return RSC_ERR_BAD_INDEX;
    }
  }
  for (int i = 0; i < icm->maskAssignmentCount; ++i) {
    const int kind = icm->maskAssignment[i];
    // -1 is allowed for an assignment; any other value must name a mask kind.
    if (kind < -1 || kind >= icm->polKindCount) return RSC_ERR_BAD_INDEX;
  }
  // A negative or zero count fails the unit check below for every unit.
  const int nozzles = RSC_VirtualNozzleCount(mle);
  std::int64_t high = 0;
  std::int64_t low = 0;
  for (int c = 0; c < mle->colorCount && mle->colorNozzleOffset != nullptr; ++c) {
    // For example, offsets {0, -2, 3} give -r values {0, 2, -3}, so high is 2, low is -3 and the
    // spread is 5. With V = 180 and pitch 2, the span is 5 + 179 × 2 + 1 = 364, and ringRasters
    // must be at least 364.
    high = std::max<std::int64_t>(high, -static_cast<std::int64_t>(mle->colorNozzleOffset[c]));
    low = std::min<std::int64_t>(low, -static_cast<std::int64_t>(mle->colorNozzleOffset[c]));
  }
  const std::uint64_t spread = static_cast<std::uint64_t>(high - low);
  std::uint64_t span = 0;
  for (int u = 0; u < mle->unitCount; ++u) {
    const MW_UNIT& unit = mle->units[u];
    if (const int rc = RSC_CheckUnit(&unit, nozzles, icm->overlapCount, icm->polMaskSetCount)) {
      return rc;
    }
    if (nozzles > 0) {
      const std::uint64_t unitSpan =
          spread +
          static_cast<std::uint64_t>(nozzles - 1) * static_cast<std::uint64_t>(unit.nozzlePitch) +
          1;
      if (unitSpan > span) span = unitSpan;
    }
  }
  // With no units the span stays 0, and any ring size passes.
  return icm->ringRasters < span ? RSC_ERR_RING_TOO_SMALL : 0;
}

// Releases a POL mask kind array.
void FreePolKinds(const ZOTH_CALLBACKS* cb, RSC_ICMData* icm) {
  // Each kind's attached arrays are released before the kind array. The loop uses polKindCount
  // because the array was allocated with that count.
  if (icm->polKinds == nullptr) return;
  for (int i = 0; i < icm->polKindCount; ++i) {
    RSC_POLMaskKind& kind = icm->polKinds[i];
    ZothRelease(cb, kind.values);
    ZothRelease(cb, kind.matrix);
    ZothRelease(cb, kind.spread);
    ZothRelease(cb, kind.table);
  }
  ZothRelease(cb, icm->polKinds);
}

// Nested arrays are released before the records that hold them. The loops use the same counts that
// sized the allocations.
void FreeIcm(const ZOTH_CALLBACKS* cb, RSC_ICMData* icm) {
  FreePolKinds(cb, icm);
  ZothRelease(cb, icm->maskWords);
  ZothRelease(cb, icm->startWordA);
  ZothRelease(cb, icm->startWordB);
  ZothRelease(cb, icm->offsetA);
  ZothRelease(cb, icm->offsetB);
  if (icm->matrices != nullptr) {
    for (int i = 0; i < icm->matrixCount; ++i) ZothRelease(cb, icm->matrices[i].thresholds);
  }
  ZothRelease(cb, icm->matrices);
  if (icm->bitFlagTables != nullptr) {
    for (int i = 0; i < icm->bitFlagTableCount; ++i) {
      ZothRelease(cb, icm->bitFlagTables[i].rows);
      ZothRelease(cb, icm->bitFlagTables[i].extra);
    }
  }
  ZothRelease(cb, icm->bitFlagTables);
  ZothRelease(cb, icm->variantOffsets);
  ZothRelease(cb, icm->offsetC);
  ZothRelease(cb, icm->tenthTable);
  ZothRelease(cb, icm->modeTable);
  if (icm->horizontalPositions != nullptr) {
    ZothRelease(cb, icm->horizontalPositions->positions);
    ZothRelease(cb, icm->horizontalPositions->offsets);
    ZothRelease(cb, icm->horizontalPositions);
  }
  if (icm->switching != nullptr) {
    ZothRelease(cb, icm->switching->bytes);
    ZothRelease(cb, icm->switching);
  }
  if (icm->split != nullptr) {
    ZothRelease(cb, icm->split->codes);
    ZothRelease(cb, icm->split);
  }
  if (icm->arc != nullptr) {
    ZothRelease(cb, icm->arc->corrections);
    ZothRelease(cb, icm->arc);
  }
  ZothRelease(cb, icm->flag800Bytes);
  ZothRelease(cb, icm->colorCodes);
  ZothRelease(cb, icm->planeColors);
  ZothRelease(cb, icm->planeEscColors);
  if (icm->und != nullptr) {
    ZothRelease(cb, icm->und->headCodes);
    ZothRelease(cb, icm->und->pageCodes);
    ZothRelease(cb, icm->und->firstRows);
    ZothRelease(cb, icm->und);
  }
  ZothRelease(cb, icm->maskAssignment);
  ZothRelease(cb, icm->useHead.use);
  if (icm->complement != nullptr) {
    // The complement's own contents are released through its module before the record itself.
    LNC_FreeResourceMemory(icm->complement, cb);
    ZothRelease(cb, icm->complement);
  }
}

// Releases the unit blocks and the per-head and per-line arrays. The UND record is left to
// FreeIcm.
void FreeMle(const ZOTH_CALLBACKS* cb, MLE_RESOURCE* mle) {
  ZothRelease(cb, mle->colorCodes);
  if (mle->units != nullptr) {
    for (int i = 0; i < mle->unitCount; ++i) RSC_FreeMWUnit(cb, &mle->units[i]);
  }
  ZothRelease(cb, mle->units);
  ZothRelease(cb, mle->headNozzles);
  ZothRelease(cb, mle->headOverlap);
  ZothRelease(cb, mle->lineWeight);
  ZothRelease(cb, mle->colorNozzleOffset);
  mle->und = nullptr;  // owned through the ICM block
}

}  // namespace

// ---------------------------------------------------------------------------
// Model section.
// ---------------------------------------------------------------------------

namespace {

// Model tables in reading order: the bit of the table-flag word that makes
// the count present, and whether the count also needs bit 15 clear.
struct TableSlot {
  // Which bit of the table-flag word makes this table's count present.
  int bit;
  bool needsBit15Clear;
};
// Counts are read in this order of bits: 0, 1, 2, 3, 4, 8, 9, 5, 6. The tables themselves follow
// in the order the assignments below give. For example, table flags 0x8019 set bits 0, 3, 4 and
// 15, so only the first count is read; the two counts of bits 3 and 4 need bit 15 clear.
constexpr TableSlot kTableOrder[9] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true},
                                      {8, false}, {9, false}, {5, false}, {6, true}};

// Each matrix needs at least its two dimension bytes, which is checked before allocating. It then
// holds width × height threshold values, and a zero dimension reads none.
int ReadMatrices(ZOTH_CURSOR* at, RSC_ICMData* icm, const ZOTH_CALLBACKS* cb) {
  const int count = icm->matrixCount;
  if (count == 0) return 0;
  if (static_cast<std::size_t>(count) * 2 > at->remaining()) return RSC_ERR_TRUNCATED;
  icm->matrices = ZothAllocArray<RSC_Matrix>(cb, count);
  if (icm->matrices == nullptr) return RSC_ERR_MODEL_TABLE_MEMORY;
  for (int i = 0; i < count; ++i) {
    RSC_Matrix& m = icm->matrices[i];
    m.width = at->u8();
    m.height = at->u8();
    if (const int rc =
            ReadArray(at, m.width * m.height, &m.thresholds, cb, RSC_ERR_MODEL_TABLE_MEMORY)) {
      return rc;
    }
  }
  return at->ok() ? 0 : RSC_ERR_TRUNCATED;
}

// Each table needs at least its row-byte and count fields. From form 1.4 on, a leading LE32 flag
// word comes first, and its bit 0 adds one extra value per row. Rows take rowCount × rowBytes
// values.
int ReadBitFlagTables(ZOTH_CURSOR* at, RSC_ICMData* icm, bool form14, const ZOTH_CALLBACKS* cb) {
  const int count = icm->bitFlagTableCount;
  if (count == 0) return 0;
  if (static_cast<std::size_t>(count) * 3 > at->remaining()) return RSC_ERR_TRUNCATED;
  icm->bitFlagTables = ZothAllocArray<RSC_BitFlagTable>(cb, count);
  if (icm->bitFlagTables == nullptr) return RSC_ERR_MODEL_TABLE_MEMORY;
  for (int i = 0; i < count; ++i) {
    RSC_BitFlagTable& t = icm->bitFlagTables[i];
    const std::int32_t flags = form14 ? at->le32() : 0;
    t.rowBytes = at->u8();
    if (const int rc = ReadCount(at, &t.rowCount)) return rc;
    if (const int rc = ReadArray(at, static_cast<long long>(t.rowCount) * t.rowBytes, &t.rows, cb,
                                 RSC_ERR_MODEL_TABLE_MEMORY)) {
      return rc;
    }
    if ((flags & 1) != 0) {
      if (const int rc = ReadArray(at, t.rowCount, &t.extra, cb, RSC_ERR_MODEL_TABLE_MEMORY)) {
        return rc;
      }
    }
  }
  return at->ok() ? 0 : RSC_ERR_TRUNCATED;
}

}  // namespace

// Builder::Run calls this with the cursor placed at the model section. It reads the head figures
// and refuses a count below one head or a negative line count. It then tells the feature modules
// the counts before their data, reads the per-head and per-line arrays and the model tables, and
// allocates the complement record.
int RSC_GetModelResource(RSC_Reader* reader, ZOTH_CURSOR* at, int major, int minor) {
  const ZOTH_CALLBACKS* cb = reader->callbacks;
  const Version v = MakeVersion(major, minor);
  RSC_ICMData* icm = reader->icm;
  MLE_RESOURCE* mle = reader->mle;

  mle->modelResolution = icm->modelResolution = at->le16();
  mle->bottomLength = at->le32();
  mle->headCount = at->le16();
  mle->lineCount = at->le16();
  mle->valueFigure1 = at->le16();
  mle->valueFigure2 = at->le16();
  // Model flags exist only from 1.3 on. Older resources read as 0, which leaves the module
  // features off.
  const std::uint16_t modelFlags = v.form13 ? at->leu16() : 0;
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  // A model has at least one head (the colour codes are counted per head).
  if (mle->headCount < 1 || mle->lineCount < 0) return RSC_ERR_BAD_SIZE;
  const int H = mle->headCount;
  const int N = mle->lineCount;

  // The modules learn the counts before any of their data is read.
  if (const int rc = YDS_PrepareBeforeLoadingResource(N, (modelFlags >> 3) & 1,
                                                      (modelFlags >> 4) & 1, reader->yds)) {
    return rc;
  }
  if (const int rc = NLM_PrepareBeforeLoadingResource(H, N, (modelFlags >> 5) & 1, reader->nlm)) {
    return rc;
  }
  if (const int rc = RLS_PrepareBeforeLoadingModelResource(N, (modelFlags >> 5) & 1, reader->rls)) {
    return rc;
  }

  const std::uint16_t tableFlags = at->leu16();
  // Skips three LE32 values that are not kept.
  at->skip(12);  // three LE32 not kept
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  if (const int rc = ReadArray(at, H, &mle->headNozzles, cb, RSC_ERR_HEAD_NOZZLE_MEMORY)) {
    return rc;
  }
  if (H > 1) {
    if (const int rc = ReadArray(at, H - 1, &mle->headOverlap, cb, RSC_ERR_HEAD_OVERLAP_MEMORY)) {
      return rc;
    }
  }
  if (const int rc = ReadArray(at, N, &mle->lineWeight, cb, RSC_ERR_LINE_WEIGHT_MEMORY)) {
    return rc;
  }
  if (v.form13) {
    if (const int rc = YDS_LoadResolutionBetweenNozzles(at, reader->yds)) return rc;
    if (const int rc = YDS_LoadHeadColumnOfNozzleLine(at, reader->yds)) return rc;
    if (const int rc = NLM_LoadHeadKindOfNozzleLine(at, reader->nlm)) return rc;
    std::int16_t lines = 0;
    std::uint8_t present = 0;
    // RLS takes its head kinds from the nozzle-limited-mode module, so that module must load them
    // first.
    const std::int16_t* kinds = NLM_GetHeadKindOfNozzleLinePointer(&lines, &present, reader->nlm);
    if (const int rc = RLS_CopyHeadKindOfNozzleLine(kinds, lines, present, reader->rls)) {
      return rc;
    }
  }

  std::int16_t counts[9] = {};
  // A count that is absent stays 0, and its table then reads nothing.
  for (int i = 0; i < 9; ++i) {
    const TableSlot slot = kTableOrder[i];
    const bool present = ((tableFlags >> slot.bit) & 1u) != 0 &&
                         !(slot.needsBit15Clear && (tableFlags & 0x8000u) != 0);
    if (!present) continue;
    if (const int rc = ReadCount(at, &counts[i])) return rc;
  }
  icm->maskWordCount = counts[0];
  icm->startWordACount = counts[1];
  icm->startWordBCount = counts[2];
  icm->offsetACount = counts[3];
  icm->offsetBCount = counts[4];
  icm->matrixCount = counts[5];
  icm->bitFlagTableCount = counts[6];
  icm->variantCount = counts[7];
  icm->offsetCCount = counts[8];
  constexpr int code = RSC_ERR_MODEL_TABLE_MEMORY;
  if (const int rc = ReadArray(at, counts[0], &icm->maskWords, cb, code)) return rc;
  if (const int rc = ReadArray(at, counts[1], &icm->startWordA, cb, code)) return rc;
  if (const int rc = ReadArray(at, counts[2], &icm->startWordB, cb, code)) return rc;
  if (const int rc = ReadArray(at, counts[3], &icm->offsetA, cb, code)) return rc;
  if (const int rc = ReadArray(at, counts[4], &icm->offsetB, cb, code)) return rc;
  if (const int rc = ReadMatrices(at, icm, cb)) return rc;
  if (const int rc = ReadBitFlagTables(at, icm, v.form14, cb)) return rc;
  if (const int rc = ReadArray(at, counts[7], &icm->variantOffsets, cb, code)) return rc;
  if (const int rc = ReadArray(at, counts[8], &icm->offsetC, cb, code)) return rc;

  // The complement record is always allocated because ReadFeatureData may load unit complement
  // data into it. Its model data follows only when bit 10 of the table flags is set.
  icm->complement = ZothAllocArray<LNC_RESOURCE_AREA>(cb, 1);
  if (icm->complement == nullptr) return RSC_ERR_COMPLEMENT_MEMORY;
  if ((tableFlags & 0x400u) != 0) {
    if (const int rc =
            LNC_LoadModelResource(LNC_KIND_PMC, icm->complement, at, v.form14 ? 1 : 0, cb)) {
      return rc;
    }
  }
  return at->ok() ? 0 : RSC_ERR_TRUNCATED;
}

// ---------------------------------------------------------------------------
// Unit block.
// ---------------------------------------------------------------------------

namespace {

// The header holds the code, the raster range, three counts refused when negative, and the mask
// flag. It is followed by per-pass feeds and nozzle ranges, then the group codes and side codes.
// Per-pass mask ids follow only when the mask flag is non-zero.
int ReadLayer(ZOTH_CURSOR* at, MW_LAYER* layer, const ZOTH_CALLBACKS* cb) {
  layer->code = at->le16();
  layer->startRaster = at->le32();
  layer->endRaster = at->le32();
  if (const int rc = ReadCount(at, &layer->passCount)) return rc;
  if (const int rc = ReadCount(at, &layer->groupCount)) return rc;
  if (const int rc = ReadCount(at, &layer->sideCount)) return rc;
  layer->maskFlag = at->le16();
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  const int c = layer->passCount;
  constexpr int code = RSC_ERR_LAYER_LIST_MEMORY;
  if (const int rc = ReadArray(at, c, &layer->feeds, cb, code)) return rc;
  if (c > 0) {
    // Each nozzle range takes 4 bytes, first and end, which is checked before allocating.
    if (static_cast<std::size_t>(c) * 4 > at->remaining()) return RSC_ERR_TRUNCATED;
    layer->nozzleRanges = ZothAllocArray<MW_NozzleRange>(cb, c);
    if (layer->nozzleRanges == nullptr) return code;
    for (int i = 0; i < c; ++i) {
      layer->nozzleRanges[i].first = at->le16();
      layer->nozzleRanges[i].end = at->le16();
    }
  }
  if (const int rc = ReadArray(at, layer->groupCount, &layer->groupCodes, cb, code)) return rc;
  if (const int rc = ReadArray(at, layer->sideCount, &layer->sideCodes, cb, code)) return rc;
  if (layer->maskFlag != 0) {
    if (const int rc = ReadArray(at, c, &layer->maskIds, cb, code)) return rc;
  }
  return 0;
}

// Four parallel arrays, all sized by the count that RSC_GetMWUnitResource_MWUnit already read.
int ReadAlign4(ZOTH_CURSOR* at, MW_AlignTable4* t, const ZOTH_CALLBACKS* cb) {
  constexpr int code = RSC_ERR_UNIT_LIST_MEMORY;
  if (const int rc = ReadArray(at, t->count, &t->length, cb, code)) return rc;
  if (const int rc = ReadArray(at, t->count, &t->flag, cb, code)) return rc;
  if (const int rc = ReadArray(at, t->count, &t->offset, cb, code)) return rc;
  return ReadArray(at, t->count, &t->phase, cb, code);
}

int ReadAlign3(ZOTH_CURSOR* at, MW_AlignTable3* t, const ZOTH_CALLBACKS* cb) {
  constexpr int code = RSC_ERR_UNIT_LIST_MEMORY;
  if (const int rc = ReadArray(at, t->count, &t->length, cb, code)) return rc;
  if (const int rc = ReadArray(at, t->count, &t->adjust, cb, code)) return rc;
  return ReadArray(at, t->count, &t->phase, cb, code);
}

}  // namespace

// Reads the unit header, then the null-pass kinds and indexes. Next come the counts of the three
// alignment tables, the layers, and the optional feed fields. The colour shifts and the
// alignment-table arrays come last, in that order.
int RSC_GetMWUnitResource_MWUnit(const ZOTH_CALLBACKS* cb, MW_UNIT* unit, ZOTH_CURSOR* at) {
  unit->nozzlePitch = at->le16();
  unit->rangeBase = at->le16();
  unit->layerCount = at->le32();
  if (const int rc = ReadCount(at, &unit->colorShiftCount)) return rc;
  unit->unitFlags = at->leu16();
  unit->brsFlags = at->leu16();
  unit->nullPassCount = at->le32();
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  // Both counts are 32-bit and must not be negative.
  if (unit->layerCount < 0 || unit->nullPassCount < 0) return RSC_ERR_BAD_SIZE;
  if (unit->nullPassCount > 0) {
    const int q = unit->nullPassCount;
    // Each null pass takes 6 bytes in total across its kind and index arrays, which is checked
    // before either array is allocated.
    if (static_cast<std::uint64_t>(q) * 6 > at->remaining()) return RSC_ERR_TRUNCATED;
    if (const int rc = ReadArray(at, q, &unit->nullPassKinds, cb, RSC_ERR_NULL_PASS_MEMORY)) {
      return rc;
    }
    if (const int rc = ReadArray(at, q, &unit->nullPassIndexes, cb, RSC_ERR_NULL_PASS_MEMORY)) {
      return rc;
    }
    for (int i = 0; i < q; ++i) {
      // Every kind other than MW_NULL_PASS_TRANSITION is counted as a footer null pass.
      if (unit->nullPassKinds[i] == MW_NULL_PASS_TRANSITION) {
        ++unit->transitionNullPasses;
      } else {
        ++unit->footerNullPasses;
      }
    }
  }
  // The table counts come before the layers, but their arrays are read only after them.
  if (const int rc = ReadCount(at, &unit->tableA.count)) return rc;
  if (const int rc = ReadCount(at, &unit->tableB.count)) return rc;
  if (const int rc = ReadCount(at, &unit->tableC.count)) return rc;
  if (unit->layerCount > 0) {
    // Every layer has at least its 20-byte header.
    if (static_cast<std::uint64_t>(unit->layerCount) * 20 > at->remaining()) {
      return RSC_ERR_TRUNCATED;
    }
    unit->layers = ZothAllocArray<MW_LAYER>(cb, static_cast<std::size_t>(unit->layerCount));
    if (unit->layers == nullptr) return RSC_ERR_LAYER_MEMORY;
    for (int i = 0; i < unit->layerCount; ++i) {
      if (const int rc = ReadLayer(at, &unit->layers[i], cb)) return rc;
    }
  }
  if ((unit->unitFlags & MW_UNIT_FEED_ADJUSTED) != 0) {
    unit->feedBias = at->le16();
    // A transition span is present only when the feed is adjusted and both the fixed-transition
    // and footer-positioning flags are set.
    if ((unit->unitFlags & MW_UNIT_FIXED_TRANSITION) != 0 &&
        (unit->unitFlags & MW_UNIT_FOOTER_POSITIONING) != 0) {
      unit->transitionSpan = at->le16();
    }
  }
  if (!at->ok()) return RSC_ERR_TRUNCATED;
  if (const int rc =
          ReadArray(at, unit->colorShiftCount, &unit->colorShifts, cb, RSC_ERR_UNIT_LIST_MEMORY)) {
    return rc;
  }
  if (const int rc = ReadAlign4(at, &unit->tableA, cb)) return rc;
  if (const int rc = ReadAlign4(at, &unit->tableB, cb)) return rc;
  return ReadAlign3(at, &unit->tableC, cb);
}

// Each layer's lists are released before the layer array, with the loop bounded by the count that
// sized it.
void RSC_FreeMWUnit(const ZOTH_CALLBACKS* cb, MW_UNIT* unit) {
  if (unit->layers != nullptr) {
    for (int i = 0; i < unit->layerCount; ++i) {
      MW_LAYER& layer = unit->layers[i];
      ZothRelease(cb, layer.feeds);
      ZothRelease(cb, layer.nozzleRanges);
      ZothRelease(cb, layer.groupCodes);
      ZothRelease(cb, layer.sideCodes);
      ZothRelease(cb, layer.maskIds);
    }
  }
  ZothRelease(cb, unit->layers);
  ZothRelease(cb, unit->colorShifts);
  ZothRelease(cb, unit->nullPassKinds);
  ZothRelease(cb, unit->nullPassIndexes);
  for (MW_AlignTable4* t : {&unit->tableA, &unit->tableB}) {
    ZothRelease(cb, t->length);
    ZothRelease(cb, t->flag);
    ZothRelease(cb, t->offset);
    ZothRelease(cb, t->phase);
  }
  ZothRelease(cb, unit->tableC.length);
  ZothRelease(cb, unit->tableC.adjust);
  ZothRelease(cb, unit->tableC.phase);
}

// Sums the nozzles of all heads minus the overlap between each pair of neighbouring heads. For
// example, heads {180, 180} with overlap {20} give 340. A negative total gives -1, and a total
// above the int16 range is clamped to INT16_MAX + 1.
int RSC_VirtualNozzleCount(const MLE_RESOURCE* mle) {
  long long total = 0;
  for (int h = 0; h < mle->headCount && mle->headNozzles != nullptr; ++h) {
    total += mle->headNozzles[h];
    if (h > 0 && mle->headOverlap != nullptr) total -= mle->headOverlap[h - 1];
  }
  return total < 0 ? -1 : (total > INT16_MAX ? INT16_MAX + 1 : static_cast<int>(total));
}

// Checks one unit against the head: every pass range lies within the virtual nozzles, and the
// largest range end reaches the last nozzle. Each layer's feeds must sum to at least 1, and every
// group code must lie in 1..overlapCount. Mask ids are checked only when mask sets exist. A layer
// of the transition kind requires a footer layer in the same unit.
int RSC_CheckUnit(const MW_UNIT* unit, int virtualNozzles, int overlapCount, int polMaskSets) {
  // A unit plans passes of at least one layer over at least one nozzle.
  if (unit->nozzlePitch < 1 || virtualNozzles < 1 || unit->layerCount < 1) {
    return RSC_ERR_BAD_UNIT;
  }
  int largestEnd = 0;
  bool transition = false;
  bool footer = false;
  for (int i = 0; i < unit->layerCount; ++i) {
    const MW_LAYER& layer = unit->layers[i];
    if (layer.passCount < 1 || layer.groupCount < 1 || layer.sideCount < 1) {
      return RSC_ERR_BAD_UNIT;
    }
    long long cycle = 0;
    for (int p = 0; p < layer.passCount; ++p) {
      cycle += layer.feeds[p];
      const MW_NozzleRange range = layer.nozzleRanges[p];
      if (range.first < 0 || range.first > range.end || range.end > virtualNozzles) {
        return RSC_ERR_BAD_UNIT;
      }
      if (range.end > largestEnd) largestEnd = range.end;
      if (layer.maskIds != nullptr && polMaskSets > 0 &&
          (layer.maskIds[p] < -1 || layer.maskIds[p] >= polMaskSets)) {
        return RSC_ERR_BAD_INDEX;
      }
    }
    if (cycle < 1) return RSC_ERR_BAD_UNIT;
    for (int g = 0; g < layer.groupCount; ++g) {
      if (layer.groupCodes[g] < 1 || layer.groupCodes[g] > overlapCount) {
        return RSC_ERR_BAD_UNIT;
      }
    }
    // The layer's kind is its code modulo 20.
    const int kind = layer.code % 20;
    if (kind == MW_KIND_TRANSITION) transition = true;
    if (kind == MW_KIND_FOOTER) footer = true;
  }
  if (largestEnd != virtualNozzles) return RSC_ERR_BAD_UNIT;
  if (transition && !footer) return RSC_ERR_BAD_UNIT;
  return 0;
}

// ---------------------------------------------------------------------------
// Construction and release.
// ---------------------------------------------------------------------------

namespace {

// Works on a partly built reader, since each block is checked for null before its contents are
// released. The remap is released here because neither FreeIcm nor FreeMle covers it. RLS_Free
// returns at once for a module that Transfer has already taken.
void ReleaseAll(RSC_Reader* reader) {
  const ZOTH_CALLBACKS* cb = reader->callbacks;
  if (reader->icm != nullptr) FreeIcm(cb, reader->icm);
  if (reader->mle != nullptr) FreeMle(cb, reader->mle);
  if (reader->esc != nullptr && reader->esc->remap != nullptr) {
    ZothRelease(cb, reader->esc->remap->codes);
    ZothRelease(cb, reader->esc->remap->replacements);
    ZothRelease(cb, reader->esc->remap);
  }
  ZothRelease(cb, reader->icm);
  ZothRelease(cb, reader->mle);
  ZothRelease(cb, reader->esc);
  ZothRelease(cb, reader->rbm);
  LHT_Free(&reader->lht, cb);
  SSS_Free(&reader->sss, cb);
  YDS_Free(&reader->yds, cb);
  NLM_Free(&reader->nlm, cb);
  RLS_Free(&reader->rls, cb);
  // The reader itself goes back through the callback record last, after everything it holds.
  cb->free(reader);
}

}  // namespace

// The sized getter reports the resource length. Otherwise the length comes from the block's own
// header once its version and compression bytes pass. Every table is copied into arrays of its
// own, so the resource bytes are returned right after Run, whether it succeeds or fails.
int RSC_Constructor(RSC_Reader** out, const RSC_IDENTIFIER* identifier,
                    const ZOTH_CALLBACKS* callbacks) {
  auto* reader = ZothAllocArray<RSC_Reader>(callbacks, 1);
  if (reader == nullptr) return RSC_ERR_READER_MEMORY;
  reader->callbacks = callbacks;
  reader->identifier = identifier;
  // The resource's length: told by the sized getter when the record has
  // one, else stated by the expanded block's own header.
  std::uint64_t length = 0;
  void* bytes = nullptr;
  if (callbacks->getResourceSized != nullptr) {
    unsigned int told = 0;
    bytes = callbacks->getResourceSized(callbacks->resourceContext, kModelResourceId, &told);
    length = told;
  } else if (callbacks->getResource != nullptr) {
    bytes = callbacks->getResource(callbacks->resourceContext, kModelResourceId);
  }
  if (bytes == nullptr) {
    ReleaseAll(reader);
    return RSC_ERR_NO_RESOURCE;
  }
  if (callbacks->getResourceSized == nullptr) {
    // The header's checks in the order the sized path makes them: the
    // version, the method, then the length the expanded block states.
    const auto* header = static_cast<const std::uint8_t*>(bytes);
    int rc = 0;
    // Bit 7 of each version field's high byte marks a negative LE16, and byte 4 is the compression
    // byte, matching the checks in ReadHeader.
    if ((header[1] & 0x80) != 0 || (header[3] & 0x80) != 0) {
      rc = RSC_ERR_VERSION;
    } else if (header[4] != 0) {
      rc = RSC_ERR_COMPRESSED;
    } else if (!ZothExpandedLength(header, &length)) {
      rc = RSC_ERR_BAD_HEADER;
    }
    if (rc != 0) {
      callbacks->freeResource(callbacks->resourceContext, bytes);
      ReleaseAll(reader);
      return rc;
    }
  }
  Builder builder(reader, static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length));
  const int rc = builder.Run();
  callbacks->freeResource(callbacks->resourceContext, bytes);
  if (rc != 0) {
    ReleaseAll(reader);
    return rc;
  }
  *out = reader;
  return 0;
}

void RSC_Destructor(RSC_Reader* reader) {
  if (reader != nullptr) ReleaseAll(reader);
}

// Returns the reader's block, which the reader still owns and releases in RSC_Destructor.
int RSC_GetICMResourceData(RSC_Reader* reader, RSC_ICMData** out) {
  *out = reader->icm;
  return 0;
}

int RSC_GetMLEResourceData(RSC_Reader* reader, MLE_RESOURCE** out) {
  *out = reader->mle;
  return 0;
}

int RSC_GetESCResourceData(RSC_Reader* reader, RSC_ESCData** out) {
  *out = reader->esc;
  return 0;
}

int RSC_GetRBMResourceData(RSC_Reader* reader, RSC_RBMData** out) {
  *out = reader->rbm;
  return 0;
}

namespace {

// Moves ownership to the caller and clears the reader's field, so the reader's release path no
// longer reaches the module.
template <class T>
int Transfer(T** out, T*& held) {
  *out = held;
  held = nullptr;
  return 0;
}

}  // namespace

int RSC_TransferLht(LHT_Data** out, RSC_Reader* reader) { return Transfer(out, reader->lht); }
int RSC_TransferSss(SSS_Data** out, RSC_Reader* reader) { return Transfer(out, reader->sss); }
int RSC_TransferYds(YDS_Data** out, RSC_Reader* reader) { return Transfer(out, reader->yds); }
int RSC_TransferNlm(NLM_Data** out, RSC_Reader* reader) { return Transfer(out, reader->nlm); }
int RSC_TransferRls(RLS_Data** out, RSC_Reader* reader) { return Transfer(out, reader->rls); }
