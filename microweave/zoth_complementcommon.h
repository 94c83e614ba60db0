// Missing-nozzle complement: the state its methods share.
//
// A lost (clogged or missing) nozzle is reported by the host; for every
// coming pass in which it would print a raster (a complement raster) the
// methods arrange for another pass or a neighbour to print it. This record
// keeps, per ink: the lost nozzles, the complement rasters found for them,
// the head geometry of the current pass, the search area; and per pass of
// the search the vertical position of the head.
//
// Units: rasters of the page; virtual nozzles number the nozzles of all
// heads stacked into one column (nozzle v prints raster vertical position +
// ink offset + v x pitch); pass indexes count passes from the current one
// (0 = the current pass), at most 32.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_mask.h"

struct MLE_INSTANCE;

enum : int {
  CCMN_ERR_RECORD = 931,
  CCMN_ERR_LOSS_MEMORY = 932,
  CCMN_ERR_COMPLEMENT_MEMORY = 933,
  CCMN_ERR_HEAD_POS_MEMORY = 934,
  CCMN_ERR_HEAD_INFO_MEMORY = 935,
  CCMN_ERR_VIRTUAL_NOZZLE = 936,  // pitch 0, or a raster outside the virtual nozzles
  CCMN_ERR_REPORT_HEAD = 937,
  CCMN_ERR_REPORT_NOZZLE = 938,
  CCMN_ERR_REPORT_COLOR = 939,
  CCMN_ERR_NO_INK = 940,          // colour code not mapped to an ink
  CCMN_ERR_EMPTY = 941,           // report without entries, split factor 0, or no inks
  CCMN_ERR_NEGATIVE_MAX = 942,
  CCMN_ERR_NO_PER_INK = 943,      // loss-nozzle maximum per ink is 0
  CCMN_ERR_AREA_MEMORY = 944,
  CCMN_ERR_MW_PARAM = 959,
};

inline constexpr int CCMN_PASS_MAX = 32;  // passes one search may span
inline constexpr int CCMN_PATTERN_BYTES = 4;

// The logic engine as the complement reads it: its geometry and the head
// tables of the coming passes. CCMN_BindLogicEngine wires the engine's own
// functions; the pass masks' schedule view answers PMM_GetPOLMaskGrad.
struct CCMN_HEAD_INFO;
struct CCMN_ENGINE {
  void* context;
  int (*offsetNozzle)(void* c, int ink);             // rasters from the head position to the ink's first nozzle
  int (*nozzlePitch)(void* c);
  int (*virtualNozzleNum)(void* c);
  int (*headNum)(void* c);
  int (*nozzleNum)(void* c, int head, int divisor);
  int (*headOffset)(void* c, int ink, int head);
  int (*headOffsetSize)(void* c, int head);
  int (*endHeadNo)(void* c, int ink);
  std::int32_t (*nozzleEndPosition)(void* c, int ink);
  // Head table of the pass k passes on: valid, vertical position, shifted
  // position and head 0's first code.
  int (*headPosAfterPass)(void* c, std::int32_t k, std::uint8_t* valid, std::int32_t* vPos,
                          std::int32_t* shifted, std::int16_t* passTag);
  // Fills start .. htIndex of one head of one ink (colour row) in the pass
  // whose head table was built last.
  int (*headInfo)(void* c, int row, int head, CCMN_HEAD_INFO* out);
  PMM_Schedule schedule;
};
void CCMN_BindLogicEngine(MLE_INSTANCE* engine, CCMN_ENGINE* out);
// The schedule's nozzle window answer from a logic engine (`engine` is its
// MLE_INSTANCE): the window of one head and plane in the pass whose head
// table was built last; the engine's code when it has none.
int CCMN_EngineNozzleWindow(void* engine, int head, int plane, PMM_NozzleWindow* out);

struct CCMN_LOSS_NOZZLE {
  std::int16_t head;
  std::uint8_t colorCode;
  std::int16_t nozzle;
  std::uint8_t state;          // 1 = lost
  std::int16_t virtualOffset;  // rasters from the pass's vertical position
  std::int32_t startRaster;    // first raster the nozzle is complemented from
  std::uint8_t stackNo;        // layered-halftone index where its raster was found
};

struct CCMN_COMPLEMENT_RASTER {
  std::int32_t raster;
  std::int16_t passTag;
  std::uint8_t pmcKind[32];       // by layered-halftone index
  std::uint8_t stackPassNum[32];  // by layered-halftone index
  std::uint8_t* lostBits;         // one bit per pass index, 4 bytes each
  std::uint8_t* partnerLostBits;
  std::uint8_t* visitedBits;
  std::uint8_t* overlapBits;
  std::uint8_t* stackNo;          // 32 bytes, by pass index
  std::uint8_t cmsType;
  CCMN_LOSS_NOZZLE* lossNozzle;
};

struct CCMN_HEAD_INFO {
  std::int16_t head;  // set only in copies
  std::int16_t start;
  std::int16_t nozzleCount;
  std::int16_t usedFirst;
  std::int16_t usedEnd;
  std::int16_t prevOverlapFrom;
  std::int16_t prevOverlapTo;
  std::int16_t nextOverlapFrom;
  std::int16_t nextOverlapTo;
  const std::uint8_t* marks;
  const std::int16_t* htIndex;  // from usedFirst, usedEnd - usedFirst entries (null: all 0)
};

struct CCMN_REAL_NOZZLE {
  std::int16_t head;
  std::uint8_t colorCode;
  std::int16_t nozzle;
};

// The caller's description of its inks and lines.
struct CCMN_INK_LAYOUT {
  const std::int16_t* nozzleRow;   // per ink: the logic engine's colour row
  const std::uint8_t* colorCodes;  // ESC/P codes by head, then colour (lineStride per head)
  std::int16_t lineStride;
  std::int16_t layoutHeads;
  std::int16_t layoutInks;
  std::int16_t colorCount;         // entries of colorCodes searched (unsplit lines)
};

// Split nozzle lines: m sub-lines per line.
struct CCMN_SPLIT_TABLE {
  std::int16_t factor;             // m
  const std::uint8_t* codes;       // by head, then line, then sub-line
  const std::int16_t* inkLine;     // per ink (layoutInks): its line within a head
};

// The host's loss report (MW-param callback, request 0).
struct CCMN_LOSS_REPORT_ENTRY {
  std::int16_t head;
  std::uint8_t colorCode;
  std::int16_t nozzle;
  std::uint8_t state;  // 1 lost, anything else prints again
};
struct CCMN_LOSS_REPORT {
  std::uint16_t count;
  const CCMN_LOSS_REPORT_ENTRY* entries;
};

struct CCMN_WORK {
  std::uint8_t onOff;
  std::int16_t inkCount;
  std::int16_t headCount;
  std::int16_t linesPerHead;
  const CCMN_INK_LAYOUT* inkLayout;
  std::uint8_t splitOn;
  const CCMN_SPLIT_TABLE* splitTable;
  const PMM_POLMaskInfo* polMaskSet;
  const RSC_POLMaskKind* polMaskKinds;
  std::int32_t* searchStart;
  std::int32_t* searchEnd;
  std::int16_t complementPassMax;
  std::int16_t lossNozzleMax;
  std::uint16_t lossNozzleMaxPerInk;
  std::int32_t* baseRaster;
  std::uint16_t* lossNozzleCount;
  CCMN_LOSS_NOZZLE** lossNozzles;
  std::int16_t patternBytes;
  std::uint16_t* complementCount;
  CCMN_COMPLEMENT_RASTER** complements;
  CCMN_HEAD_INFO** headInfo;
  std::int32_t* virtualHeadPos;
  const ZOTH_CALLBACKS* callbacks;
};

int CCMN_Allocate(CCMN_WORK** out, const ZOTH_CALLBACKS* callbacks);
void CCMN_Free(CCMN_WORK** work, const ZOTH_CALLBACKS* callbacks);
void CCMN_SetOnOff(std::uint8_t value, CCMN_WORK* w);
std::uint8_t CCMN_GetOnOff(const CCMN_WORK* w);
int CCMN_SetLossNozzleMax(std::int16_t max, CCMN_WORK* w);
int CCMN_InitWorkArea(CCMN_WORK* w, std::int16_t inkCount, std::int16_t headCount, std::int16_t linesPerHead,
                      const CCMN_INK_LAYOUT* layout, std::uint8_t splitOn, const CCMN_SPLIT_TABLE* split,
                      const PMM_POLMaskInfo* polMaskSet, const RSC_POLMaskKind* polMaskKinds);
void CCMN_ExitWorkArea(CCMN_WORK* w);

int CCMN_CalcVirtualNozzleNo(const CCMN_ENGINE* e, int ink, std::int32_t raster, std::int32_t vPos,
                             std::uint8_t* onGrid, std::int16_t* virtualNozzle);
void CCMN_CollectHeadInfo(const CCMN_ENGINE* e, CCMN_WORK* w);
void CCMN_GetIncludeHeadInfo(const CCMN_WORK* w, std::int16_t v, int ink, std::uint8_t* inOverlap,
                             CCMN_HEAD_INFO* first, CCMN_HEAD_INFO* second);
int CCMN_ConvertRealNozzleInfo(const CCMN_WORK* w, const CCMN_ENGINE* e, int ink, std::int16_t v,
                               std::uint8_t* inOverlap, CCMN_REAL_NOZZLE* first, CCMN_REAL_NOZZLE* second);
int CCMN_ConvertInputInkIndex(const CCMN_WORK* w, std::uint8_t code, std::int16_t* ink);
std::uint8_t CCMN_ConvertColorCode(const CCMN_WORK* w, int ink);
int CCMN_ConvertVirtualNozzleOffset(const CCMN_WORK* w, const CCMN_ENGINE* e, int head, int nozzle,
                                    std::uint8_t code, std::int16_t* offset);
int CCMN_UpdateLossNozzleInfo(CCMN_WORK* w, const CCMN_ENGINE* e);
int CCMN_GetNozzleState(const CCMN_WORK* w, int ink, int head, int nozzle, std::uint8_t code);
int CCMN_JudgeSearchLoopEnd(const CCMN_WORK* w, const CCMN_ENGINE* e, std::int32_t shifted);
// One pass of a complement search: builds the head table of the pass p
// passes on (its vertical and shifted positions and tag into the outs) and
// sets *done when there is no such pass or it lies past every ink's search
// area.
struct CCMN_SEARCH_PASS {
  std::int32_t vPos;
  std::int32_t shifted;
  std::int16_t passTag;
  bool done;
};
int CCMN_OpenSearchPass(const CCMN_WORK* w, const CCMN_ENGINE* e, std::int32_t p, CCMN_SEARCH_PASS* out);
int CCMN_SetComplateRasterInfo(int ink, int entry, std::int32_t raster, std::int16_t passTag,
                               std::uint8_t cmsType, CCMN_WORK* w);
void CCMN_ResetLossPattern(CCMN_WORK* w, int ink, int entry);
void CCMN_UpdateLossPattern(CCMN_WORK* w, int ink, int entry, int pass, int inOverlap, int selfLost,
                            int partnerLost);
void CCMN_GetLossPattern(const CCMN_WORK* w, int ink, int entry, int pass, std::uint8_t* lost,
                         std::uint8_t* partnerLost, std::uint8_t* visited, std::uint8_t* overlap);

// Accessors: an index outside the work area's arrays reads 0 (or null) and
// writes nothing.
std::int16_t CCMN_GetComplatePassNumMax(const CCMN_WORK* w);
std::int16_t CCMN_GetLossNozzleMax(const CCMN_WORK* w);
std::uint16_t CCMN_GetLossNozzleMaxPerInk(const CCMN_WORK* w);
void CCMN_SetBaseRaster(CCMN_WORK* w, int ink, std::int32_t raster);
std::int32_t CCMN_GetBaseRaster(const CCMN_WORK* w, int ink);
void CCMN_GetInkInfo(const CCMN_WORK* w, std::int16_t* inkCount, std::int16_t* linesPerHead);
void CCMN_GetSplitInfo(const CCMN_WORK* w, std::uint8_t* splitOn, const CCMN_SPLIT_TABLE** split);
void CCMN_GetPOLMaskInfo(const CCMN_WORK* w, const PMM_POLMaskInfo** set, const RSC_POLMaskKind** kinds);
void CCMN_SetSearchArea(CCMN_WORK* w, int ink, std::int32_t start, std::int32_t end);
void CCMN_GetSearchArea(const CCMN_WORK* w, int ink, std::int32_t* start, std::int32_t* end);
void CCMN_SetVirtualHeadPos(CCMN_WORK* w, int pass, std::int32_t position);
std::int32_t CCMN_GetVirtualHeadPos(const CCMN_WORK* w, int pass);
void CCMN_SetLossNozzleStackNo(CCMN_WORK* w, int ink, int entry, std::uint8_t value);
std::uint8_t CCMN_GetLossNozzleStackNo(const CCMN_WORK* w, int ink, int entry);
std::uint16_t CCMN_GetLossNozzleNum(const CCMN_WORK* w, int ink);
std::uint16_t CCMN_GetLossNozzleNumTotal(const CCMN_WORK* w);
std::int16_t CCMN_GetLossNozzleHead(const CCMN_WORK* w, int ink, int entry);
std::int16_t CCMN_GetLossNozzleOffset(const CCMN_WORK* w, int ink, int entry);
std::int32_t CCMN_GetComplateStartRaster(const CCMN_WORK* w, int ink, int entry);
void CCMN_SetCMSComplateType(CCMN_WORK* w, int ink, int entry, std::uint8_t type);
std::uint8_t CCMN_GetCMSComplateType(const CCMN_WORK* w, int ink, int entry);
void CCMN_ResetComplateRasterInfo(CCMN_WORK* w);
std::uint16_t CCMN_GetComplateRasterNum(const CCMN_WORK* w, int ink);
void CCMN_GetComplateRasterPos(const CCMN_WORK* w, int ink, int entry, std::int32_t* raster,
                               std::int16_t* passTag);
void CCMN_SetComplatePMCKind(CCMN_WORK* w, int ink, int entry, int stack, std::uint8_t kind);
std::uint8_t CCMN_GetComplatePMCKind(const CCMN_WORK* w, int ink, int entry, int stack);
void CCMN_GetLossNozzleInfo(const CCMN_WORK* w, int ink, int entry, CCMN_LOSS_NOZZLE** out);
void CCMN_SetComplateStackNo(CCMN_WORK* w, int ink, int entry, int pass, std::uint8_t stack);
std::uint8_t CCMN_GetComplateStackNo(const CCMN_WORK* w, int ink, int entry, int pass);
void CCMN_SetComplateStackPassNum(CCMN_WORK* w, int ink, int entry, int stack, std::uint8_t count);
std::uint8_t CCMN_GetComplateStackPassNum(const CCMN_WORK* w, int ink, int entry, int stack);
void CCMN_GetHeadInfo(const CCMN_WORK* w, int ink, int head, CCMN_HEAD_INFO* out);
