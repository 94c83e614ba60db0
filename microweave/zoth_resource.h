// Model resource reader of the microweave engine (type 4000, id 256).
//
// The resource describes the printer model (heads, nozzle lines, mask data),
// one block per print mode, the microweave units (pass schedules) that the
// modes share and one ESC/P2 block per print mode. The reader finds the job's
// print mode and paper source in it and spreads what it reads over four
// blocks, one per consumer:
//   RSC_ICMData    the microweave core (job, page, pass loop, pass masks)
//   MLE_RESOURCE   the logic engine (pass planner, head table, positioning)
//   RSC_ESCData    the ESC/P2 command writer
//   RSC_RBMData    the raster ring buffer
// and creates the five feature modules (layered halftone, shift settings,
// y-direction shift, nozzle-limited mode, reactive-liquid switch), which pass
// to their owners through the RSC_Transfer* operations.
//
// Units used in the records:
//   raster  one dot row of the page at the mode's vertical resolution;
//   nozzle  counted from 0 at the top of a head; "virtual" nozzles number the
//           nozzles of all heads stacked into one column (head h starts at
//           the nozzle counts of the heads before it less their overlaps);
//   pitch   rasters between two adjacent nozzles of one line.
//
// Every block and every array is zero-filled when created and owned by the
// reader until RSC_Destructor. The blocks are read-only after construction.
// A unit that reaches MLE_RESOURCE has passed the reader's checks (see
// RSC_CheckUnit): consumers may rely on them without checking again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_complement_data.h"
#include "microweave/zoth_cursor.h"

struct LHT_Data;
struct SSS_Data;
struct YDS_Data;
struct NLM_Data;
struct RLS_Data;

// ---------------------------------------------------------------------------
// Result codes of the reader.
// ---------------------------------------------------------------------------
enum : int {
  RSC_ERR_READER_MEMORY = 101,  // reader record
  RSC_ERR_BLOCK_MEMORY = 102,   // one of the four blocks, or a feature module
  RSC_ERR_NO_RESOURCE = 103,    // get-resource answered null
  RSC_ERR_COMPRESSED = 105,     // compression byte not 0
  RSC_ERR_LINE_WEIGHT_MEMORY = 112,
  RSC_ERR_MODEL_TABLE_MEMORY = 115,
  RSC_ERR_HEAD_NOZZLE_MEMORY = 116,
  RSC_ERR_HEAD_OVERLAP_MEMORY = 117,
  RSC_ERR_COMPLEMENT_MEMORY = 118,
  RSC_ERR_PLANE_COLOR_MEMORY = 122,
  RSC_ERR_HPOS_MEMORY = 135,
  RSC_ERR_COLOR_CODE_MEMORY = 136,
  RSC_ERR_COLOR_OFFSET_MEMORY = 137,
  RSC_ERR_UNIT_SLOT_MEMORY = 140,
  RSC_ERR_FLAG800_MEMORY = 141,
  RSC_ERR_MODE_TABLE_MEMORY = 150,
  RSC_ERR_POL_KIND_MEMORY = 151,
  RSC_ERR_UND_MEMORY = 152,
  RSC_ERR_MASK_LIST_MEMORY = 153,
  RSC_ERR_POL_TABLE_REF_MEMORY = 154,
  RSC_ERR_USE_HEAD_MEMORY = 159,
  RSC_ERR_SPLIT_MEMORY = 162,
  RSC_ERR_SWITCHING_MEMORY = 163,
  RSC_ERR_ARC_MEMORY = 164,
  RSC_ERR_NO_MODE = 165,          // mode count 0, or the job's mode absent
  RSC_ERR_NO_PAPER_SOURCE = 166,  // the job's source not in the mode's mask
  RSC_ERR_UNIT_MEMORY = 172,
  RSC_ERR_LAYER_MEMORY = 173,
  RSC_ERR_UNIT_LIST_MEMORY = 174,
  RSC_ERR_LAYER_LIST_MEMORY = 175,
  RSC_ERR_NO_UNIT = 176,  // a unit the mode needs is not listed
  RSC_ERR_NULL_PASS_MEMORY = 177,
  RSC_ERR_REMAP_MEMORY = 183,
  RSC_ERR_NO_ESC = 184,   // ESC count below 1, or the job's mode absent
  RSC_ERR_VERSION = 190,  // top bit of the major or minor version set
  // Checks of this reader beyond the format's own:
  RSC_ERR_TRUNCATED = ZOTH_ERR_TRUNCATED,  // a read past the end of the resource
  RSC_ERR_BAD_SIZE = 192,           // a block not exactly its declared size, or a negative count
  RSC_ERR_ESC_PAYLOAD = 193,        // ESC payload longer than 256 bytes
  RSC_ERR_BAD_UNIT = 194,           // a unit fails its checks (RSC_CheckUnit)
  RSC_ERR_BAD_INDEX = 195,          // a matrix, table or mask-kind index outside its table
  RSC_ERR_RING_TOO_SMALL = 196,     // the ring holds fewer rasters than the head height
  RSC_ERR_BAD_HEADER = 198,         // (read without the sized getter) the header states no expanded block
};

// ---------------------------------------------------------------------------
// Function flags of a print mode (the mode block's per-source item F).
// ---------------------------------------------------------------------------
enum : std::uint32_t {
  RSC_FN_LOWER_END = 0x20,           // lower-end value byte present
  RSC_FN_UND = 0x40,                 // UND table present
  RSC_FN_MASK_PER_COLOR = 0x80,      // mask list is P x (UND k or C)
  RSC_FN_ARC = 0x100,                // ARC table present
  RSC_FN_SPLIT = 0x200,              // split nozzle lines
  RSC_FN_SWITCHING = 0x400,          // switching record present
  RSC_FN_FLAG800 = 0x800,            // 8 extra bytes present
  RSC_FN_GAP_CORRECTION = 0x1000,    // copied to MLE gapCorrection
  RSC_FN_HPOS = 0x2000,              // horizontal position table present
  RSC_FN_LAYERED_HT = 0x10000,       // layered halftone on
  RSC_FN_SHIFT_SETTINGS = 0x20000,   // shift settings on
  RSC_FN_DISCHARGE_AREAS = 0x40000,  // discharge-timing nozzle areas present
  RSC_FN_COMPLEMENT_PMC = 0x80000,   // unit complement data, pass-mask kind
  RSC_FN_COMPLEMENT_CMS = 0x200000,  // unit complement data, selector kind
};

// Kind flags of a POL mask kind (meaning belongs to the pass masks).
enum : std::uint16_t {
  RSC_POL_GRADATION_A = 0x0001,
  RSC_POL_GRADATION_B = 0x0002,
  RSC_POL_ROTATING_A = 0x0004,
  RSC_POL_ROTATING_B = 0x0008,
  RSC_POL_WORK_BYTE = 0x0030,
  RSC_POL_MATRIX = 0x0040,     // 4-byte matrix reference present
  RSC_POL_BIT_FLAGS = 0x0200,  // 3-byte table reference present
  RSC_POL_SPREAD = 0x4000,     // three-value spread record present
  RSC_POL_NO_VALUES = 0x420C,  // kinds that carry no value list
};

// ---------------------------------------------------------------------------
// Records.
// ---------------------------------------------------------------------------

// Threshold-matrix reference of a POL mask kind (kind bit 0x40).
struct RSC_POLMatrixRef {
  std::int16_t rowBytes;  // mask row width in bytes
  std::uint8_t matrix;    // index into the threshold matrices (model table bit 8)
  std::uint8_t rowStep;   // matrix rows advanced per run
};

// Spread record of a POL mask kind (kind bit 0x4000): three values; the
// second and third bound the 1-based word numbers (or thresholds) that the
// rows of the pattern are spread over.
struct RSC_POLSpread {
  std::int16_t value[3];
};

// Bit-flag table reference of a POL mask kind (kind bit 0x200).
struct RSC_POLTableRef {
  std::int16_t rowBytes;  // mask row width in bytes
  std::uint8_t table;     // index into the bit-flag tables (model table bit 9)
};

// One POL mask kind. Absent parts are null.
struct RSC_POLMaskKind {
  std::uint16_t flags;   // RSC_POL_ bits
  std::int16_t count;    // as read: rows of the pattern (0 = transition kind)
  std::int16_t* values;  // count values, only when count > 0 and no 0x420C bit
  RSC_POLMatrixRef* matrix;
  RSC_POLSpread* spread;
  RSC_POLTableRef* table;
};

// Threshold matrix (model table bit 8): width x height threshold bytes.
struct RSC_Matrix {
  std::uint8_t width;
  std::uint8_t height;
  std::uint8_t* thresholds;  // width x height bytes, row after row (null when empty)
};

// Bit-flag table (model table bit 9): rowCount rows of rowBytes bytes.
struct RSC_BitFlagTable {
  std::uint8_t rowBytes;
  std::int16_t rowCount;
  std::uint8_t* rows;   // rowCount x rowBytes bytes (null when empty)
  std::uint8_t* extra;  // rowCount more bytes with entry flag bit 0, else null
};

// Horizontal position table (function flag 0x2000).
struct RSC_HorizontalPositions {
  std::int16_t dotCount;    // horizontal dot count of the positions
  std::int16_t count;       // k
  std::int16_t* positions;  // k values
  std::int16_t* offsets;    // k x overlap count horizontal offsets, in dots
};

// Colour/mono switching record (function flag 0x400): three 32-bit figures,
// a 16-bit figure and a byte list. The microweave core reads the first two
// figures and the 16-bit figure; the third figure and the byte list are kept
// and read by nothing.
struct RSC_SwitchingRecord {
  std::int32_t period;      // passes between two switching decisions (>= 1)
  std::int32_t monoOffset;  // rasters between the mono ink's nozzle line and
                            // the upper nozzle line (>= 0)
  std::int32_t reserved;
  std::int16_t monoCode;    // low byte: ESC/P colour code of the ink printed in mono
  std::int16_t count;
  std::uint8_t* bytes;  // count bytes
};

// Split table (function flag 0x200): the ESC/P colour code of each sub-line.
struct RSC_SplitTable {
  std::uint8_t flag;
  std::int16_t factor;  // m, sub-lines per nozzle line
  std::uint8_t* codes;  // H x C x m codes: by head, then colour, then sub-line
};

// ARC table (function flag 0x100).
struct RSC_ARCTable {
  std::int16_t numerator;  // feed numerator (replaces the vertical denominator)
  std::int16_t count;
  std::int16_t* corrections;  // per-pass feed corrections, used in turn
};

// UND table (function flag 0x40); also the logic engine's segment table.
struct RSC_UNDTable {
  std::int16_t rowsPerInk;
  std::int16_t count;       // k
  std::uint8_t* headCodes;  // k head ESC/P colour codes (255 = none)
  std::uint8_t* pageCodes;  // k page colour codes
  std::int16_t* firstRows;  // k first rows
};

// Colour remap table of the ESC block (ESC flags bit 0).
struct RSC_ColorRemap {
  std::int16_t count;
  std::uint8_t* codes;
  std::uint8_t* replacements;
};

// A nozzle range of a pass: virtual nozzles [first, end).
struct MW_NozzleRange {
  std::int16_t first;
  std::int16_t end;
};

// One layer of a microweave unit: a repeating cycle of passes.
struct MW_LAYER {
  std::int16_t code;             // row x 20 + kind
  std::int32_t startRaster;      // >= 0 absolute (less rangeBase); < 0 relative
  std::int32_t endRaster;        // 0 or below: relative to the page end
  std::int16_t passCount;        // c >= 1
  std::int16_t* feeds;           // c raster advances after each pass
  MW_NozzleRange* nozzleRanges;  // c ranges of virtual nozzles
  std::int16_t groupCount;       // d >= 1
  std::int16_t* groupCodes;      // d first codes, each 1..overlap count
  std::int16_t sideCount;        // e >= 1
  std::int16_t* sideCodes;       // e second codes
  std::int16_t maskFlag;
  std::int16_t* maskIds;  // c mask ids (POL mask set rows, -1 none), null when maskFlag is 0
};

// An alignment table of four columns (tables A and B of a unit).
struct MW_AlignTable4 {
  std::int16_t count;
  std::int16_t* length;
  std::int16_t* flag;
  std::int16_t* offset;
  std::int16_t* phase;
};

// An alignment table of three columns (table C of a unit).
struct MW_AlignTable3 {
  std::int16_t count;
  std::int16_t* length;
  std::int16_t* adjust;
  std::int16_t* phase;
};

// Null-pass kinds of a unit.
enum : std::int16_t {
  MW_NULL_PASS_FOOTER = 2,
  MW_NULL_PASS_TRANSITION = 10,
};

// Layer kinds the reader's checks look at (kind = code mod 20).
enum : int {
  MW_KIND_FOOTER = 2,
  MW_KIND_TRANSITION = 10,
};

// A microweave unit (pass schedule).
struct MW_UNIT {
  std::int16_t nozzlePitch;  // rasters between adjacent nozzles, >= 1
  std::int16_t rangeBase;    // subtracted from non-negative layer rasters
  std::int32_t layerCount;
  MW_LAYER* layers;
  std::int16_t colorShiftCount;
  std::int16_t* colorShifts;
  std::uint16_t unitFlags;
  std::uint16_t brsFlags;
  std::int32_t nullPassCount;         // Q
  std::int16_t* nullPassKinds;        // Q kinds (2 footer, 10 transition)
  std::int32_t* nullPassIndexes;      // Q pass indexes
  std::int32_t transitionNullPasses;  // entries of kind 10
  std::int32_t footerNullPasses;      // the other entries
  std::int16_t feedBias;              // with unit flag 0x40
  std::int16_t transitionSpan;        // with unit flags 0x40, 0x20 and 0x01
  MW_AlignTable4 tableA;
  MW_AlignTable4 tableB;
  MW_AlignTable3 tableC;
};

// Unit flags the reader reads by.
enum : std::uint16_t {
  MW_UNIT_FOOTER_POSITIONING = 0x0001,
  MW_UNIT_FIXED_TRANSITION = 0x0020,
  MW_UNIT_FEED_ADJUSTED = 0x0040,
};

// Block of the logic engine.
struct MLE_RESOURCE {
  std::int16_t colorCount;    // C, colours of one head
  std::uint8_t* colorCodes;   // C ESC/P colour codes of the first head
  std::int16_t unitIndex[4];  // unit of microweave type 0..3, -1 = none
  std::int16_t unitCount;
  MW_UNIT* units;  // unitCount units
  // Head figures (the ICM block points here).
  std::int16_t headCount;           // H
  std::int16_t lineCount;           // N, nozzle lines
  std::int16_t* headNozzles;        // H nozzle counts (times the split factor)
  std::int16_t* headOverlap;        // H - 1 overlaps in nozzles, null when H = 1
  std::int16_t* lineWeight;         // N gap-correction weights
  std::int16_t valueFigure1;        // scaled into the first ZOTHS_VALUE figure
  std::int16_t valueFigure2;        // the second ZOTHS_VALUE figure
  std::int16_t* colorNozzleOffset;  // C offsets of each colour's first nozzle, in nozzles
  std::int16_t modelResolution;
  std::int16_t modeResolution;  // vertical resolution of the mode
  std::int16_t cyclePasses;     // passes per print cycle
  std::int32_t headTopBase;
  std::int16_t headTopMode;
  std::uint8_t gapCorrection;  // function flag 0x1000
  std::uint8_t flag800;        // function flag 0x800
  std::int32_t bottomLength;   // in model-resolution units
  std::int32_t bottomFixed;
  RSC_UNDTable* und;  // segment table, or null
  std::uint8_t lowerEndEnable;
  std::uint8_t lowerEndValue;  // 2 unless the mode gives one
  std::int32_t modeFlags;
  std::uint32_t functionFlags;
  std::int32_t htMaskSwitch;
  std::int32_t brsMethod;
  std::int32_t htMaskSwitchOffset;
  std::int32_t minLength;        // minimum page length in rasters
  std::int32_t preBufferRaster;  // -2 without paper sources
};

// Block of the microweave core.
struct RSC_ICMData {
  std::int16_t dotCount;            // horizontal dot count (the repeat dividend)
  std::int16_t verticalResolution;  // the core's vertical denominator
  std::int16_t bitsPerPixel;
  std::int16_t cyclePasses;
  std::int16_t modelResolution;
  std::int32_t ignoreTop;     // first ignored-raster figure, in rasters
  std::int32_t ignoreBottom;  // second ignored-raster figure, in rasters
  const MLE_RESOURCE* heads;  // the MLE head figures (headCount and on)
  std::int16_t polKindCount;  // R
  RSC_POLMaskKind* polKinds;
  // Model tables.
  std::int16_t maskWordCount;    // bit 0: LE32 values; pairs form the 64-bit
  std::int32_t* maskWords;       //   mask words of the gradation kinds (first high)
  std::int16_t startWordACount;  // bit 1
  std::int32_t* startWordA;
  std::int16_t startWordBCount;  // bit 2
  std::int32_t* startWordB;
  std::int16_t offsetACount;  // bit 3
  std::uint8_t* offsetA;
  std::int16_t offsetBCount;  // bit 4
  std::uint8_t* offsetB;
  std::int16_t matrixCount;  // bit 8
  RSC_Matrix* matrices;
  std::int16_t bitFlagTableCount;  // bit 9
  RSC_BitFlagTable* bitFlagTables;
  std::int16_t variantCount;  // bit 5: per-variant offsets of the gradation kinds
  std::uint8_t* variantOffsets;
  std::int16_t offsetCCount;  // bit 6
  std::uint8_t* offsetC;
  std::int16_t tenthCount;  // never set by the reader; released by it when set
  std::uint8_t* tenthTable;
  // Mode byte table: rows of C bytes, one per head (the last row serves
  // any further heads).
  std::int16_t modeTableLength;
  std::uint8_t* modeTable;
  RSC_HorizontalPositions* horizontalPositions;
  RSC_SwitchingRecord* switching;
  RSC_SplitTable* split;
  RSC_ARCTable* arc;
  std::int32_t slotExtra[2];     // the two LE32 of unit slot flags bits 1 and 2
  std::uint8_t* flag800Bytes;    // 8 bytes with function flag 0x800
  std::int16_t colorCount;       // C
  std::uint8_t* colorCodes;      // H x C ESC/P colour codes (C with split)
  std::uint8_t escFlag4;         // ESC flags bit 2: the 14-byte ESC i form
  std::uint32_t ringRasters;     // rasters the ring buffer holds
  std::int16_t planeColorCount;  // plane colour table
  std::uint8_t* planeColors;     // colour codes a page's planes may carry
  std::uint8_t* planeEscColors;  // their ESC/P colour codes
  std::uint32_t functionFlags;
  std::int16_t overlapCount;  // passes that share a raster
  RSC_UNDTable* und;
  std::int16_t polMaskSetCount;  // P
  std::int16_t* maskAssignment;  // kind indexes: P x (UND k or C), or P
  std::int32_t maskAssignmentCount;
  ZOTHS_USE_HEAD useHead;  // head count and H use flags
  LNC_RESOURCE_AREA* complement;
  std::uint8_t stackedHalftone;  // layered halftone's flag
};

// Block of the ESC/P2 command writer.
struct RSC_ESCData {
  std::uint8_t dotSize;         // ESC ( e value
  std::int32_t printMethod;     // ESC ( m value
  std::int16_t payloadLength;   // 0..256
  std::uint8_t payload[256];    // ESC ( f payload
  std::int16_t baseResolution;  // ESC ( D
  std::int16_t horizontalDivisor;
  std::int16_t verticalDivisor;
  std::int8_t runLengthThreshold;  // 0 = no run-length coding
  std::uint8_t bitsPerPixel;       // low byte of the mode's bits per pixel
  RSC_ColorRemap* remap;
  std::uint16_t escFlags;
};

// ESC flags.
enum : std::uint16_t {
  RSC_ESC_REMAP = 0x1,
  RSC_ESC_LONG_I = 0x4,
  RSC_ESC_BYTE_METHOD = 0x8,
};

// Block of the raster ring buffer.
struct RSC_RBMData {
  std::int16_t dotCount;  // horizontal dot count
  std::int16_t bitsPerPixel;
  std::int16_t overlapCount;
  std::int16_t repeatDivisor;
};

// The job as the reader needs it (the job start's identifier copy).
struct RSC_IDENTIFIER {
  std::uint32_t printModeId;  // whole 32-bit id
  std::uint32_t paperSource;  // 0..4
};

// The reader, one per job.
struct RSC_Reader {
  const ZOTH_CALLBACKS* callbacks;
  const RSC_IDENTIFIER* identifier;
  RSC_ICMData* icm;
  MLE_RESOURCE* mle;
  RSC_ESCData* esc;
  RSC_RBMData* rbm;
  std::uint32_t functionFlags;
  LHT_Data* lht;
  SSS_Data* sss;
  YDS_Data* yds;
  NLM_Data* nlm;
  RLS_Data* rls;
};

// ---------------------------------------------------------------------------
// Operations (0 = success, else a code).
// ---------------------------------------------------------------------------

// Builds the reader from resource 256 for the job. On success stores it in
// *out. On failure stores nothing and has released everything it built,
// feature modules included, and handed the resource bytes back.
int RSC_Constructor(RSC_Reader** out, const RSC_IDENTIFIER* identifier,
                    const ZOTH_CALLBACKS* callbacks);
// Releases the blocks with every array, the units, the complement area and
// the reader (null allowed). Feature modules already handed over are their
// owners'; one still held by the reader is released with it.
void RSC_Destructor(RSC_Reader* reader);

int RSC_GetICMResourceData(RSC_Reader* reader, RSC_ICMData** out);
int RSC_GetMLEResourceData(RSC_Reader* reader, MLE_RESOURCE** out);
int RSC_GetESCResourceData(RSC_Reader* reader, RSC_ESCData** out);
int RSC_GetRBMResourceData(RSC_Reader* reader, RSC_RBMData** out);

// Hand a feature module to its owner; the reader's pointer is cleared.
int RSC_TransferLht(LHT_Data** out, RSC_Reader* reader);
int RSC_TransferSss(SSS_Data** out, RSC_Reader* reader);
int RSC_TransferYds(YDS_Data** out, RSC_Reader* reader);
int RSC_TransferNlm(NLM_Data** out, RSC_Reader* reader);
int RSC_TransferRls(RLS_Data** out, RSC_Reader* reader);

// Internal steps, exposed for tests: the model section (from offset 16) and
// one unit block.
int RSC_GetModelResource(RSC_Reader* reader, ZOTH_CURSOR* cursor, int major, int minor);
int RSC_GetMWUnitResource_MWUnit(const ZOTH_CALLBACKS* callbacks, MW_UNIT* unit,
                                 ZOTH_CURSOR* cursor);
// Releases the lists and layers of a unit (not the unit record itself).
void RSC_FreeMWUnit(const ZOTH_CALLBACKS* callbacks, MW_UNIT* unit);

// Checks a unit against the model: pitch, at least one layer and one
// virtual nozzle, counts, cycles, nozzle ranges
// within the virtual nozzle count (and reaching it), group codes within
// 1..overlap count, mask ids within the POL mask sets, a footer layer when
// there is a transition layer. 0 or RSC_ERR_BAD_UNIT / RSC_ERR_BAD_INDEX.
int RSC_CheckUnit(const MW_UNIT* unit, int virtualNozzles, int overlapCount, int polMaskSets);

// Virtual nozzle count of the model: the heads' nozzle counts less their
// overlaps (after the split factor).
int RSC_VirtualNozzleCount(const MLE_RESOURCE* mle);
