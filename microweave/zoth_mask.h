// Pass masks (POL masks) of the microweave engine.
//
// Where O passes print the same raster, each pass prints only a share of its
// dots; mask patterns choose the shares so that the passes together print
// every dot once and the pass boundaries do not show. This module builds the
// patterns of the job's print mode from the POL mask kinds and model tables
// of the model resource, rebuilds them per page, and supplies the kernels
// that AND a ring-buffer line copy with one or two mask rows.
//
// Pattern kinds (kind flags of RSC_POLMaskKind, first match wins):
//   0x0001/0x0002  gradation dispersion: 64-byte rows of rotated 64-bit mask
//                  words, one set of rows per variant (model table bit 5);
//   0x0004/0x0008  rotating word: 64-byte rows, column j of row r holds word
//                  r + 180 j of a rotating 64-bit start word;
//   0x0040         threshold matrix: rows drawn from a threshold matrix;
//   0x0200         bit-flag table: rows copied (pixel-doubled for 2 bits) from
//                  a table, the second half of the table as the second pattern;
//   0x0010/0x0020  the work byte: a kind with a single value v whose 32-bit
//                  word v v v v masks whole lines ("work patterns").
// Patterns are stored as rows of bytes back to back, high bits = leftmost
// pixels; the inverse pattern holds each byte's complement (for bit-flag
// kinds: the table's second half).
//
// Positioning a mask on a cell (done by the pass loop): value a of the
// positioning is the cell's aligned start `top` in source bytes, so a row's
// start is (reading position + a / R) mod row width; the pattern pointer of
// a gradation kind selects a variant by adding the pass class times the size
// of one variant's rows (rowCount x rowWidth, patternSize / variants).
//
// The schedule's answers (POL indexes in use, transition passes, nozzle
// windows) come through PMM_Schedule, which the microweave core fills from
// its logic engine.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"

struct RSC_ICMData;
struct RSC_POLMaskKind;

enum : int {
  PMM_ERR_CRPM_RECORD_MEMORY = 26,
  PMM_ERR_CRPM_MEMORY = 27,
  PMM_ERR_WORK_MEMORY = 34,
  PMM_ERR_GRADATION_MEMORY = 36,
  PMM_ERR_ROTATING_MEMORY = 38,
  PMM_ERR_MATRIX_MEMORY = 48,
  PMM_ERR_OFFSET_A_MEMORY = 49,
  PMM_ERR_OFFSET_B_MEMORY = 50,
  PMM_ERR_OFFSET_C_MEMORY = 51,
  PMM_ERR_BIT_FLAG_ROWS = 75,     // bit-flag table has fewer than 2 L rows
  PMM_ERR_BIT_FLAG_MEMORY = 76,
  PMM_ERR_HEAD_BYTES_MEMORY = 77, // per-plane head byte table
  PMM_ERR_SET_MEMORY = 78,
  PMM_ERR_WORK_COUNT = 91,        // the work kind has more than one value (or none to read)
  PMM_ERR_NOZZLE_RANGE = 92,      // nozzle outside the pass's range
  // Checks of this module beyond the format's own: a kind, word, matrix or
  // table index outside its table, a plane colour missing from the colour
  // list, a mode byte table shorter than one row, or a grade table that is
  // not there.
  PMM_ERR_BAD_DATA = 94,
};

// One row of a mask as a kernel reads it: bytes row[0..width-1], the line's
// first byte meeting row[start].
struct PMM_MaskRow {
  const std::uint8_t* row;
  std::int32_t width;
  std::uint32_t start;
};

// A built pattern (one per kind index, plus the transition extra rows).
struct PMM_POLMaskSet {
  std::int16_t kindIndex;    // -1: no kind
  std::uint16_t kindFlags;
  std::int32_t rowWidth;     // bytes
  std::int32_t rowCount;     // -1 until built
  std::int32_t patternSize;  // bytes of the pattern (all variants)
  std::int32_t variantSize;  // bytes of one variant's rows: rowCount x rowWidth
                             // (a gradation pattern holds one per variant)
  std::uint8_t* pattern;
  std::uint8_t* inverse;     // complements, or the bit-flag second pattern
  // Filled by the core's mask positioning, read by PMM_GetPOLMaskGrad.
  const std::uint8_t* grade[2];
  std::uint8_t gradeFlag;
};

// Kind index table: rows (POL mask sets plus transition rows) x columns (1,
// or one per page plane).
struct PMM_CRPMTable {
  std::int16_t rows;
  std::int16_t columns;
  std::int16_t extra;     // extra mask sets for transition rows
  std::int16_t* table;    // rows x columns kind indexes, -1 none
  const std::int16_t* offsets;  // per-entry grade offsets (set by the core)
};

struct PMM_POLMaskInfo {
  std::int16_t workCount;        // count of the work kind (0 none)
  const std::int16_t* workValues;
  std::uint16_t* workInverse;    // one value: complement of the work byte
  std::int32_t setCount;
  PMM_POLMaskSet* sets;
  PMM_CRPMTable* crpm;
  std::uint32_t* workPatterns;   // O words (one per copy)
  std::uint32_t* workInverses;   // O words
  std::uint32_t workWord;        // v v v v before any shift
  std::int16_t workCopies;       // O
  std::int32_t reading[4];       // reading positions (set by the core)
};

// The microweave core's view of the job for the pass masks.
struct PMM_MaskJob {
  RSC_ICMData* icm;              // built-in offset tables are stored into it
  PMM_POLMaskInfo pol;
  // Per-plane head byte table (the column table of the core's reading
  // positions): planes x heads bytes.
  std::uint8_t* headBytes;
  std::int16_t headBytesPlanes;
  std::int16_t headBytesHeads;
  std::uint8_t needsHeadBytes;
  // The page: plane count, head count and the ESC/P colour code of each
  // plane (set by the job and page starts before the calls below).
  std::int16_t planes;
  std::int16_t heads;
  const std::uint8_t* planeCodes;
};

// A head's printing window for one plane in the current pass (for
// PMM_GetPOLMaskGrad). Arrays are indexed by nozzle - firstNozzle, the
// overlap row tables by nozzle - the overlap's first nozzle.
struct PMM_NozzleWindow {
  std::int16_t firstNozzle, endNozzle;
  std::int16_t prevOverlapFirst, prevOverlapEnd;
  std::int16_t nextOverlapFirst, nextOverlapEnd;
  const std::uint8_t* marks;
  const std::int16_t* prevMask;
  const std::int16_t* nextMask;
  const std::int16_t* maskId;
  const std::int32_t* passIndex;
  std::int16_t polWidth;
};

// The schedule's answers the masks need.
struct PMM_Schedule {
  void* context;
  bool (*usesPOLIndex)(void* context, int index);  // a mask set the plan uses
  int (*ftransPassCount)(void* context);           // transition passes (0 none)
  int (*ftransPOLIndex)(void* context);            // CRPM row of the transition
  int (*ftransPOL)(void* context, int index);      // rows of a transition kind
  void (*setFtransPOLIndex)(void* context, int index);
  int (*firstNozzleIndex)(void* context, int plane);
  int (*nozzleWindow)(void* context, int head, int plane, PMM_NozzleWindow* out);
};

// Finds the first kind with bit 0x10 or 0x20 and, with a single value,
// builds the O work patterns. 91, 34.
int PMM_Alloc_POLMaskWork(PMM_POLMaskInfo* info, int kindCount, const RSC_POLMaskKind* kinds,
                          int overlap, const ZOTH_CALLBACKS* callbacks);
// Sets each copy's work pattern to the work word rotated right by the bits
// the ring buffer shifts that copy (RBM_CopyShiftBits: B x (g + r - i) / R,
// g the copy's first source dot, which for R = O is B x (r / R + (i < r mod
// R))); r = 0 restores the unshifted words. Nothing without work patterns.
void PMM_ShiftPOLMaskPattern(PMM_POLMaskInfo* info, int overlap, int bits, int repeat, int r);
// Job start: per-plane head byte table (unless the UND table defers it),
// CRPM record and, unless function flag 0x80 defers them to the page, the
// kind index table, mask sets and patterns.
int PMM_Alloc_POLMaskPattern(PMM_MaskJob* job, const PMM_Schedule* schedule,
                             const ZOTH_CALLBACKS* callbacks);
// Page start (and schedule changes): the head byte table and, with function
// flag 0x80 or transition passes, the table, sets and patterns again
// (patterns whose kind and row count did not change are carried over).
int PMM_ReAlloc_POLMaskPattern(PMM_MaskJob* job, const PMM_Schedule* schedule,
                               const ZOTH_CALLBACKS* callbacks);
// Releases every set, pattern, table and work block of the job.
void PMM_Free_POLMask(PMM_MaskJob* job, const ZOTH_CALLBACKS* callbacks);

// dst[i] = src[i] AND row[(start + i) mod width] for i < count.
void PMM_Masking_RasterData_pol(const std::uint8_t* src, std::int32_t count,
                                const PMM_MaskRow* masks, std::uint8_t* dst);
// The same with masks[0] and masks[1] both ANDed in.
void PMM_Masking_RasterData_polpol(const std::uint8_t* src, std::int32_t count,
                                   const PMM_MaskRow* masks, std::uint8_t* dst);
using PMM_MaskKernel = void (*)(const std::uint8_t*, std::int32_t, const PMM_MaskRow*,
                                std::uint8_t*);

int PMM_CheckKindPOLMaskPatternExists(std::uint16_t flags);   // any of 0x024F
int PMM_CheckKindGradationDispersionPOL(std::uint16_t flags); // any of 0x0003
// The counting of mask sets is not provided: always -1.
int PMM_CountPOLMaskSetNum(const PMM_POLMaskInfo* info);

// Mask byte of a nozzle for the complement methods: the nozzle's mark, and
// for marks 2 and 3 the byte of the mask set's grade table. 92, 94.
int PMM_GetPOLMaskGrad(const PMM_Schedule* schedule, const PMM_POLMaskInfo* info,
                       const RSC_POLMaskKind* kinds, int plane, int head, int nozzle,
                       std::uint8_t* mark, std::uint8_t* maskByte);

// Built-in offset tables used when the resource leaves them out: A (63
// entries, a = (13 a + 7) mod 64 from 63, zeros skipped), B (31 entries, mod
// 32 from 31), C (32 entries, mod 32 from 31, all kept). Fills `out`.
void PMM_BuiltInOffsetTable(char which, std::uint8_t* out, int* count);
