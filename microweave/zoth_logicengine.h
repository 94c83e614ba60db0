// Logic engine of the microweave core: the print head's geometry, the page's
// pass plan and, pass by pass, which raster every nozzle prints.
//
// One MLE_INSTANCE per job. Per page the core calls MLE_StartPage (maps the
// page's colours onto the resource's nozzle lines), MLE_CreateSchedulingTable
// (plans the page's passes from a microweave unit), then for every pass reads
// the head table and the nozzle windows (MLE_GetNozzleInfo) and steps with
// MLE_Next until its end flag, and last MLE_EndPage.
//
// Units:
//   raster   one dot row of the page at the mode's vertical resolution,
//            0 at the top of the page;
//   nozzle   counted from 0 at the top of a head; virtual nozzles number the
//            nozzles of all heads stacked into one column (head h starts at
//            headStart[h]);
//   pitch    rasters between two adjacent nozzles of one line (the unit's
//            first field).
// The head position of a pass is the raster under virtual nozzle 0 for the
// reference colour; virtual nozzle v of a colour prints raster
//   head position + slot offset of the colour + (v + row shift) x pitch.
// Slot offsets are kept in rasters (they are added to raster positions
// everywhere); row shifts are in nozzles.
//
// Every function answers 0 for success or a positive code (201..290, or the
// code of a feature module), unless its comment says otherwise.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_resource.h"

struct LHT_Data;
struct YDS_Data;
struct NLM_Data;
struct RLS_Data;

// ---------------------------------------------------------------------------
// Result codes.
// ---------------------------------------------------------------------------
enum : int {
    MLE_ERR_MEMORY = 201,              // record or input ink info
    MLE_ERR_LAYER_COPY = 202,          // the unit's private layer copy
    MLE_ERR_PLAN_MEMORY = 203,         // any other allocation of the planning
    MLE_ERR_HEAD_ARRAY = 204,          // the per-head array of the head table
    MLE_ERR_GEOMETRY = 205,            // another head geometry array
    MLE_ERR_MIR_MEMORY = 206,
    MLE_ERR_NEXT_TABLE = 222,          // head table in MLE_Next
    MLE_ERR_LOGIC_TABLE = 223,         // head table after a logic change
    MLE_ERR_FOOTER_TOP_TABLE = 224,
    MLE_ERR_PLAN_TABLE = 225,          // head table after planning
    MLE_ERR_MAKE_TABLE = 226,          // head table in MLE_MakeHeadTable
    MLE_ERR_BOTTOM_BEYOND = 240,
    MLE_ERR_BOTTOM_NO_LAYER = 241,
    MLE_ERR_NO_UNIT = 242,             // microweave type without a unit (or above 3)
    MLE_ERR_NO_COLOR = 243,            // colour code not in the resource
    MLE_ERR_NO_CANDIDATES = 244,       // footer phase without footer candidates
    MLE_ERR_BOTTOM_ABOVE = 245,
    MLE_ERR_TOO_SHORT = 246,           // page too short for the unit
    MLE_ERR_ALIGN_TABLE = 247,         // alignment table empty or summing below 1
    MLE_ERR_FEED_ADJUST = 248,         // feed adjustment out of range
    MLE_ERR_BAD_UNIT = 249,            // a unit the planner cannot walk (see below)
    MLE_ERR_LOWER_TRANSITION = 251,
    MLE_ERR_LOWER_TABLE = 252,
    MLE_ERR_NEGATIVE_GAP = 253,
    MLE_ERR_GAP_TABLE = 254,
    MLE_ERR_MODE_CHANGE_INDEX = 260,
    MLE_ERR_MODE_CHANGE_RANGE = 261,
    MLE_ERR_MODE_CHANGE_TABLE = 262,
    MLE_ERR_MIR_TABLE = 271,
    MLE_ERR_NO_MIN_LENGTH = 281,
    MLE_ERR_HT_SWITCH = 282,
    MLE_ERR_HT_SWITCH_TABLE = 283,
    MLE_ERR_HT_SWITCH_NO_HEAD = 284,
    MLE_ERR_PRE_BUFFER = 290,
    MLE_ERR_AFTER_PASS_TABLE = 957,
};
// MLE_ERR_BAD_UNIT: the unit's layer rows exceed the head entries, a layer
// has no passes, or a cycle walk (alignment, candidate search) does not end
// within its bound.

// Unit flags read by the planner.
enum : std::uint16_t {
    MLE_UF_FOOTER_POSITIONING = 0x0001,
    MLE_UF_TRANSITION_POSITIONING = 0x0002,
    MLE_UF_KEEP_LAST_FEED = 0x0004,
    MLE_UF_TRANSITION_POL = 0x0010,
    MLE_UF_FIXED_TRANSITION = 0x0020,
    MLE_UF_FEED_ADJUSTED = 0x0040,
    MLE_UF_PERIODIC = 0x0100,
    MLE_UF_ROWS_ALTERNATE = 0x4000,
    MLE_UF_ROWS_HALVES = 0x8000,
};

// Marks of the head table.
enum : std::uint8_t {
    MLE_MARK_NONE = 0,
    MLE_MARK_PLAIN = 1,
    MLE_MARK_POL_EARLIER = 2,   // under the POL mask of the earlier pass
    MLE_MARK_POL_LATER = 3,     // under the POL mask of the later pass
    MLE_MARK_SWITCH = 5,        // also printed by a pass of the other second code
    MLE_MARK_SWITCH_POL_6 = 6,
    MLE_MARK_SWITCH_POL_7 = 7,
};

// ---------------------------------------------------------------------------
// Records.
// ---------------------------------------------------------------------------

// A layer of the schedule's private copy: the resource's layer plus the
// phases of its three cycles at the layer's first pass and its cycle length.
// The position of pass p is startRaster + (p / n) x cycleLength + the feeds
// at feedPhase, feedPhase + 1, ... (p mod n of them, indexes modulo n); its
// range and mask id are those at (p + feedPhase) mod n, its group code at
// (p + groupPhase) mod groupCount, its side code at (p + sidePhase) mod
// sideCount.
struct MLE_LAYER : MW_LAYER {
    std::int16_t feedPhase;
    std::int16_t groupPhase;
    std::int16_t sidePhase;
    std::int32_t cycleLength;   // sum of the feeds
};

// One pass of the feed-transition phase.
struct FTRANS_PASS {
    std::int32_t position;      // head position
    std::int16_t first;         // first nozzle
    std::int16_t plainEnd;      // end of the plain range
    std::int16_t markedStart;   // start of the marked (POL) tail
    std::int16_t end;           // end nozzle
    std::uint8_t code1;
    std::uint8_t code2;
    std::int16_t polIndex;      // mask id of the marked tail, -1 none
};

// One pass of the footer phase (also a footer candidate record).
struct FOOTER_PASS {
    std::int16_t first;
    std::int16_t end;
    std::uint8_t code1;
    std::uint8_t code2;
};

// Lower-end record: how the last footer passes split their POL tail.
struct MLE_LOWER_END {
    std::uint8_t value;         // the resource's lower-end value
    std::int16_t split;
    std::int16_t rest;
    std::uint8_t mark;          // 2 or 3
    std::int32_t startNozzle;
    std::int32_t rangeIndex;
    std::uint8_t* flags;        // footerPasses bytes
};

// The plan of one page.
struct MLE_SCHEDULE {
    FTRANS_PASS* transitionTable;   // transitionPasses records
    FOOTER_PASS* footerTable;       // footerPasses records
    FOOTER_PASS* candidateTable;    // planning only
    MLE_LAYER** candidateLayers;    // the kind-5 layers, planning only
    std::int32_t candidateLayerCount;
    // Phase pass counts, in page order.
    std::int32_t topPasses;
    std::int32_t topSwitchPasses;
    std::int32_t normalPasses;
    std::int32_t switchPasses;
    std::int32_t transitionPasses;
    std::int32_t footerPasses;
    std::int32_t candidatePasses;
    // Anchor layers by code (the last layer of each code).
    MLE_LAYER* top;             // code 0
    MLE_LAYER* topSwitch;       // code 9
    MLE_LAYER* normal;          // code 1
    MLE_LAYER* normal2;         // code 21
    MLE_LAYER* pol;             // code 3
    MLE_LAYER* pol4;            // code 4
    MLE_LAYER* sw;              // code 6
    MLE_LAYER* swPol7;          // code 7
    MLE_LAYER* transition;      // code 10
    MLE_LAYER* companion;       // code 12
    MLE_LAYER* footer;          // code 2
    MW_UNIT unit;               // copy of the unit (layers point to layerCopy)
    MLE_LAYER* layerCopy;       // unit.layerCount layers
    std::int16_t normalFeedCount;
    std::int16_t* normalFeedDelta;  // normal feeds less feedBias (unit flag 0x40)
    std::int16_t* privateFeeds;     // feeds of the layers of codes 10, 12, 2 (0x40)
    std::int32_t topSwitchStart;
    std::int32_t normalStart;
    std::int32_t switchStart;
    std::int32_t transitionStart;
    std::int32_t footerStart;
    std::int16_t nozzleCount;   // virtual nozzles (largest range end)
    std::int32_t notPrintTop;   // rasters above are never printed
    std::int32_t notPrintBottom;// rasters from here on are never printed
    std::int32_t polPeriod;
    std::int32_t pageLength;
    MLE_LOWER_END* lowerEnd;
    std::int32_t alignedEnd;
    std::int32_t alignPhase;
};

// One head's entry of the head table.
struct MLE_HEAD_ENTRY {
    std::int16_t code1;         // first code (the copy the head prints)
    std::int16_t code2;         // second code
    std::int16_t first;         // virtual nozzles [first, end) of its layer
    std::int16_t end;
};

struct MLE_RANGE16 {
    std::int16_t first;
    std::int16_t end;
};

// The head table of one pass.
struct MLE_HEAD_TABLE {
    std::int32_t headPosition;      // raster under virtual nozzle 0
    MLE_HEAD_ENTRY* heads;          // head entries (at least headCount)
    std::int16_t** overlapMask;     // per head pair, overlap nozzles' mask ids
    MLE_RANGE16* overlapRange;      // per head pair, shared virtual nozzles
    std::int16_t* headStart;        // virtual nozzle of each head's nozzle 0
    std::int16_t minUsed;           // first marked virtual nozzle
    std::int16_t maxUsed;           // one past the last marked one
    std::int16_t nozzleShift;       // periodic mode: nozzles against the repeated pass
    std::int16_t directionBit;
    std::int32_t polPassA;
    std::int32_t polPassB;
    std::int16_t* polWidth;         // per head
    // Per virtual nozzle (nozzleCount entries).
    std::int32_t* passIndexOf;      // index within the marked range
    std::int16_t* rowOf;
    std::int16_t* maskIdOf;         // -1 none
    std::uint8_t* markOf;
    std::uint8_t* filteredMark;     // with layered halftone
};

// One head's printing window for one colour (answer of MLE_GetNozzleInfo).
// Head-relative nozzle k in [firstNozzle, endNozzle) prints raster
// firstRaster + k x infoPitch; its mark is marks[k - firstNozzle].
struct MLE_NOZZLE_INFO {
    std::int16_t infoHead;
    std::int16_t infoHeadNozzles;
    std::int16_t prevOverlapFirst;
    std::int16_t prevOverlapEnd;
    std::int16_t nextOverlapFirst;
    std::int16_t nextOverlapEnd;
    std::int16_t infoPitch;
    std::int16_t infoCode1;
    std::int16_t infoCode2;
    std::int16_t* prevMask;
    std::int16_t* nextMask;
    std::int16_t infoDirectionBit;
    std::int32_t firstRaster;
    std::int16_t firstNozzle;
    std::int16_t endNozzle;
    const std::int32_t* passIndex;
    const std::int16_t* row;
    const std::int16_t* maskId;
    const std::uint8_t* marks;
    const std::int16_t* lhtLayer;
    const std::int16_t* lhtIndex;
    std::int16_t infoPolWidth;
    std::uint8_t lowerEndPresent;
    std::uint8_t lowerEndMark;
    std::int16_t lowerEndRest;
    std::int16_t dotShift;
};

// Input ink info: the page's colours as handed to MLE_StartPage.
struct MLE_INK_INFO {
    std::int16_t count;
    std::uint8_t* codes;        // ESC/P colour code per page colour
    std::int16_t* lineIndex;    // colorCount - 1 - position in the colour list, 0 absent
};

// MIR table: per phase the feeds that bring the head to each pass.
struct MLE_MIR_ENTRY {
    std::int32_t phase;         // 1 top, 2 top switch, 3 normal, 5 transition, 6 footer
    std::int32_t passCount;
    std::int32_t capacity;
    std::int32_t* feeds;        // capacity (+1 extra) values
};
struct MLE_MIR {
    std::int32_t count;
    MLE_MIR_ENTRY* entries;
    std::int32_t anchorPhase;   // 0 none, 5 transition, 6 footer
    std::int32_t anchorFeed;
};

// The engine, one per job.
struct MLE_INSTANCE {
    std::int16_t adjustValue;
    const ZOTH_CALLBACKS* callbacks;
    std::int32_t bottomRaster;
    const MLE_RESOURCE* resource;
    // Colour map of the page.
    std::int16_t slotCount;
    std::int16_t slotRank[32];
    std::int16_t slotOffset[32];        // rasters, largest 0
    std::int16_t minOffsetSlot;
    std::int16_t maxOffsetSlot;
    std::int16_t minRawOffset;
    std::int16_t pageColorCount;
    std::int16_t colorSlot[32];
    std::int16_t colorRowShift[32];
    std::int16_t highColor;
    std::int16_t lowColor;
    std::uint8_t slotCode[32];          // ESC/P colour code of each slot
    MLE_INK_INFO* inkInfo;
    std::int32_t vPos;
    std::int32_t passIndex;
    std::int32_t layerShift;
    MLE_SCHEDULE schedule;
    MLE_HEAD_TABLE headTable;
    MLE_NOZZLE_INFO nozzleInfo;
    MLE_MIR* mir;
    LHT_Data* lht;
    YDS_Data* yds;
    NLM_Data* nlm;
    RLS_Data* rls;
    // Head geometry.
    std::int16_t headCount;
    std::int16_t headEntryCount;        // head entries (heads, or more rows)
    std::int16_t* headNozzles;          // borrowed from the resource
};

// ---------------------------------------------------------------------------
// Instance and page.
// ---------------------------------------------------------------------------

// Builds the engine for the job from the reader's MLE block; takes over the
// layered-halftone, dot-shift, nozzle-line and discharge-timing modules.
int MLE_Constructor(MLE_INSTANCE** out, std::int16_t adjustValue, const ZOTH_CALLBACKS* callbacks,
                    RSC_Reader* reader);
// Frees the engine and everything it owns (null allowed). Does not free the
// schedule: MLE_EndPage does.
void MLE_Destructor(MLE_INSTANCE* engine);

// Maps the page's n colours (ESC/P codes) onto nozzle-line slots; writes the
// head top position. 243 for a code missing from the resource.
int MLE_StartPage(MLE_INSTANCE* engine, std::int32_t pageLength, int colorCount,
                  const std::uint8_t* codes, std::int32_t unused, std::int32_t* headTop);
// Plans the page with the unit of microweave type `type` (0..3) and builds
// the head table of the current pass; writes its vertical position.
int MLE_CreateSchedulingTable(MLE_INSTANCE* engine, int type, std::int32_t* vPos);
// Re-plans with unit type 0 for a new page length.
int MLE_ReCreateSchedulingTable(MLE_INSTANCE* engine, std::int32_t pageLength);
// Re-plans from pass passIndex - k for a new page length.
int MLE_ChangeSpecification(MLE_INSTANCE* engine, std::int32_t* prevHeadPosition,
                            std::int32_t* vPos, std::int32_t pageLength, std::int32_t k);
// Switches the page to the unit of type t (-1..3); v is a page length (t =
// -1) or a raster shift of the layers (t = 0..2).
int MLE_ChangeMicroWeaveLogic(MLE_INSTANCE* engine, int type, std::int32_t value,
                              std::int32_t* vPos);
// Frees the page's schedule and head-table arrays (repeatable).
void MLE_EndPage(MLE_INSTANCE* engine);

// Rebuilds the head table of the current pass and resets the nozzle
// information to head 0.
int MLE_MakeHeadTable(MLE_INSTANCE* engine);
// Steps to the next pass: end flag 1 once past the last pass.
int MLE_Next(MLE_INSTANCE* engine, std::int32_t* vPos, std::uint8_t* endFlag);
bool MLE_IsLastPass(const MLE_INSTANCE* engine);
std::int32_t MLE_GetVPos(const MLE_INSTANCE* engine);
// Sum of the six phase counts.
std::int32_t MLE_GetTotalPassCount(const MLE_INSTANCE* engine);

// ---------------------------------------------------------------------------
// Accessors (a colour is the index of a page colour of MLE_StartPage).
// ---------------------------------------------------------------------------
int MLE_GetOffsetNozzleMax(const MLE_INSTANCE* engine);
int MLE_GetOffsetNozzle(const MLE_INSTANCE* engine, int color);
int MLE_GetIndexNozzle(const MLE_INSTANCE* engine, int color);
int MLE_GetUpperColumnIndex(const MLE_INSTANCE* engine);
std::int32_t MLE_GetHeadTopPosition(const MLE_INSTANCE* engine);
int MLE_GetNozzlePitchIncludedNozzleInfo(const MLE_INSTANCE* engine);
int MLE_GetHeadNum(const MLE_INSTANCE* engine);
int MLE_GetNozzleNum(const MLE_INSTANCE* engine, int head, int divisor);
int MLE_GetNozzleMax(const MLE_INSTANCE* engine);
int MLE_GetVirtualNozzleNum(const MLE_INSTANCE* engine);
int MLE_GetHeadOffsetSize(const MLE_INSTANCE* engine, int head);
int MLE_GetEndHeadNo(const MLE_INSTANCE* engine, int color);
// The colour nozzle offset of an ESC/P code (first match in the resource's
// colour list) into *offset; MLE_ERR_NO_COLOR when the code is not listed.
int MLE_GetNozzleOffsetESCP(const MLE_INSTANCE* engine, int code, std::int16_t* offset);
// The head colour codes (UND table, skipping 255) or the resource's list;
// at most 32 codes.
int MLE_GetESCPColorCode(const MLE_INSTANCE* engine, std::int16_t* count, std::uint8_t* codes);
int MLE_GetUNDIndex(const MLE_INSTANCE* engine, int row);
int MLE_GetMinLength(const MLE_INSTANCE* engine, std::int32_t* out);
int MLE_GetPreBuffringRasterPos(const MLE_INSTANCE* engine, std::int32_t* out);
bool MLE_IsBRSCalculationMethod(const MLE_INSTANCE* engine);
int MLE_GetNormalMaxFeed(const MLE_INSTANCE* engine);
int MLE_GetPOLPassNo(const MLE_INSTANCE* engine, std::int32_t* a, std::int32_t* b);
// Fills the nozzle information of (head, colour) for the current pass.
int MLE_GetNozzleInfo(MLE_INSTANCE* engine, int head, int color, MLE_NOZZLE_INFO** out);
int MLE_GetHeadOffset(MLE_INSTANCE* engine, int color, int head);
int MLE_GetHeadInfo(MLE_INSTANCE* engine, int color, int head, std::int32_t* start,
                    std::int16_t* nozzles, std::int16_t* firstNozzle, std::int16_t* endNozzle,
                    MLE_RANGE16* prevOverlap, MLE_RANGE16* nextOverlap, const std::uint8_t** marks,
                    const std::int16_t** lhtIndex);
int MLE_GetLayeredHTEnable(const MLE_INSTANCE* engine);
int MLE_SetYdsCorrectionArray(MLE_INSTANCE* engine, int tableCount, int entryCount,
                              const std::int16_t* const* amounts,
                              const std::int16_t* const* divisors);
int MLE_SetNlmChipUsed(MLE_INSTANCE* engine, int kind, int count, const std::int16_t* chips);
int MLE_SetRlsDischargeTiming(MLE_INSTANCE* engine, int timing);
int MLE_SetNotPrintRaster(MLE_INSTANCE* engine, std::int32_t top, std::int32_t bottom);
int MLE_SumAllocateMemorySize(MLE_INSTANCE* engine, std::int64_t* size);

// ---------------------------------------------------------------------------
// Positioning and moving range.
// ---------------------------------------------------------------------------
int MLE_GetFooterTopPosition(MLE_INSTANCE* engine, std::int32_t* position, std::int32_t* flag);
bool MLE_BRS(const MLE_INSTANCE* engine);
bool MLE_BRSUpper(const MLE_INSTANCE* engine);
bool MLE_BRSLower(const MLE_INSTANCE* engine);
bool MLE_BRSAutoLower(const MLE_INSTANCE* engine);
bool MLE_BRSPositioning(const MLE_INSTANCE* engine);
int MLE_BRSPositioningGap(MLE_INSTANCE* engine, std::int32_t* gap);
int MLE_BRSCorrectLowerPosition(MLE_INSTANCE* engine, std::int32_t* raster);
int MLE_GetAutoBottomRange(MLE_INSTANCE* engine, std::int32_t* top, std::int32_t* length);
std::int32_t MLE_GetHeadheight(const MLE_INSTANCE* engine);
// Rasters by which the gap correction of the job's adjustment value widens
// the spread of the colour offsets over the resource's colours (0 when it
// narrows it or is off).
std::int32_t MLE_GetGapSpreadGrowth(const MLE_INSTANCE* engine);
// The raster after the colour's last printing nozzle in the current pass, or -1.
std::int32_t MLE_GetNozzleEndPosition(MLE_INSTANCE* engine, int color);
int MLE_GetHeadPosAfterPass(MLE_INSTANCE* engine, std::int32_t k, std::uint8_t* valid,
                            std::int32_t* vPos, std::int32_t* headPosition,
                            std::int32_t* shifted, std::int16_t* code1);
int MLE_GetHTMaskSwitchingPosition(MLE_INSTANCE* engine, std::int32_t* first,
                                   std::int32_t* second);
int MLE_GetMIR(MLE_INSTANCE* engine, const MLE_MIR** out);
bool MLE_FindPOLIndex(const MLE_INSTANCE* engine, int id);
int MLE_GetFtransCalcPassNum(const MLE_INSTANCE* engine);
int MLE_GetFtransCalcPOLIndex(const MLE_INSTANCE* engine);
int MLE_GetFtransCalcPOL(const MLE_INSTANCE* engine, int id);
int MLE_SetFtransCalcPOLIndex(MLE_INSTANCE* engine, int id);
bool MLE_IsInsertNullPass(const MLE_INSTANCE* engine, std::int32_t pass);
int MLE_GetInsertNullPassNum(const MLE_INSTANCE* engine, std::int32_t first, std::int32_t count);
