// Internals of the logic engine shared by its source files: the walk over a
// layer's passes, the pass planner, the head table and the footer and
// transition pass tables. Only the logic engine and its tests include this.
#pragma once

#include <cstdint>

#include "microweave/zoth_logicengine.h"

// ---------------------------------------------------------------------------
// Walking a layer's cycle.
// ---------------------------------------------------------------------------

// Floor division and modulo for a positive divisor.
inline std::int64_t MleFloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b) != 0 && (a < 0)) --q;
    return q;
}
inline std::int64_t MleMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}
// Ceiling division for a positive divisor (true ceiling for negative a).
inline std::int64_t MleCeilDiv(std::int64_t a, std::int64_t b) { return -MleFloorDiv(-a, b); }

// Cycle index of pass p (p may be negative: the cycle continued backwards).
inline int MleIndex(const MLE_LAYER& l, std::int64_t p) {
    return static_cast<int>(MleMod(p + l.feedPhase, l.passCount));
}
// Position of pass p of the layer, counted from `start`.
std::int64_t MlePosFrom(const MLE_LAYER& l, std::int64_t start, std::int64_t p);
inline std::int64_t MlePos(const MLE_LAYER& l, std::int64_t p) {
    return MlePosFrom(l, l.startRaster, p);
}
inline MW_NozzleRange MleRange(const MLE_LAYER& l, std::int64_t p) {
    return l.nozzleRanges[MleIndex(l, p)];
}
inline int MleGroup(const MLE_LAYER& l, std::int64_t p) {
    return l.groupCodes[MleMod(p + l.groupPhase, l.groupCount)];
}
inline int MleSide(const MLE_LAYER& l, std::int64_t p) {
    return l.sideCodes[MleMod(p + l.sidePhase, l.sideCount)];
}
inline int MleMaskId(const MLE_LAYER& l, std::int64_t p) {
    return l.maskIds != nullptr ? l.maskIds[MleIndex(l, p)] : -1;
}
// Number of passes whose position (counted from `start`) is at most `end`;
// 0 when end < start.
std::int64_t MleCountUpTo(const MLE_LAYER& l, std::int64_t start, std::int64_t end);
// First pass index whose position (from `start`) is >= raster (0 when the
// start is already there).
std::int64_t MleFirstAtOrAfter(const MLE_LAYER& l, std::int64_t start, std::int64_t raster);

inline int MleKind(const MW_LAYER& l) { return l.code % 20; }
inline int MleRow(const MW_LAYER& l) { return l.code / 20; }

// ---------------------------------------------------------------------------
// Planning.
// ---------------------------------------------------------------------------

// Copies the unit of microweave type `type` into the schedule with a private
// layer copy. 242 (no unit), 202 (copy).
int GetResouceData(MLE_INSTANCE* engine, int type);
// Frees every array of the schedule and of the head table; repeatable.
void FreeSchedule(MLE_INSTANCE* engine);
// Plans the page (see zoth_schedule.cpp). With allocate 0 only the phases
// are counted (memory estimate).
int CreateSchedule(MLE_INSTANCE* engine, std::int32_t pageLength, bool allocate);
// The top margin of the planning: min(0, slotOffset of minOffsetSlot).
int MleTopMargin(const MLE_INSTANCE* engine);
// Resolves the layer ranges (plain and fixed-transition rules).
void SetMovingRange(MLE_SCHEDULE* s, std::int64_t L, std::int64_t a, std::int64_t b,
                    std::int64_t c, std::int64_t d, std::int64_t e, std::int64_t f);
void SetMovingRange_FixedFTrans_FooterPositioning(MLE_SCHEDULE* s, std::int64_t L,
                                                  std::int64_t a, std::int64_t b, std::int64_t c,
                                                  std::int64_t d, std::int64_t e, std::int64_t f);
// Phases and pass counts; 246 when a layer ends before it starts.
int SetLayerParam(MLE_INSTANCE* engine, int topMargin, bool allocate, int c, int d);
// Memory the planned schedule holds (for MLE_SumAllocateMemorySize).
std::int64_t MleScheduleMemory(const MLE_INSTANCE* engine);

// ---------------------------------------------------------------------------
// Footer and transition pass tables.
// ---------------------------------------------------------------------------
void MakeDummyHeadTable(FOOTER_PASS* table, std::int32_t candidatePasses,
                        MLE_LAYER* const* layers, int layerCount, std::int32_t base);
// Index of the candidate record taken, or -1.
int SearchNozzle(MLE_SCHEDULE* s, MLE_LAYER* const* layers, int layerCount, std::int32_t base,
                 std::int64_t raster, std::int64_t endRaster, int key, std::int64_t offset,
                 std::int32_t* passNumber);
void UpdateNozzle(MLE_SCHEDULE* s, int pitch, const MLE_LAYER* footer, std::int64_t raster,
                  int code1, int code2);
// Builds the lower-end record, the transition and footer tables and the
// final footer pass count (planning step 7).
int MleBuildPassTables(MLE_INSTANCE* engine, int topMargin);

// ---------------------------------------------------------------------------
// Head table.
// ---------------------------------------------------------------------------

// Builds the head table of pass `pass`; false when it cannot be built.
bool MakeHeadTable(MLE_INSTANCE* engine, std::int32_t pass);
int GetNozzleInfo(MLE_INSTANCE* engine, int head, int color);
// vPos from the head table (plus the nozzle-line base shift).
void MleSetVPos(MLE_INSTANCE* engine);
std::int32_t CalcHeadTopPosition(const MLE_INSTANCE* engine);
// Total passes of the page (the six phases).
std::int64_t MleTotalPasses(const MLE_SCHEDULE& s);
