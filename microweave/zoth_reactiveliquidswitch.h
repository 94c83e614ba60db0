// Reactive-liquid switch: for nozzle lines of head kind 2, each discharge
// timing (1 or 2) enables only the nozzles listed in its area; the others are
// judged disabled. Loaded from the model resource; valid once a timing is set.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_cursor.h"

enum : int {
  RLS_ERR_RECORD_MEMORY = 102,  // the record itself (reported by the reader)
  RLS_ERR_KIND_MEMORY = 991,
  RLS_ERR_AREA_MEMORY = 992,
  RLS_ERR_AREA_LIST_MEMORY = 993,
  RLS_ERR_KIND2_MEMORY = 994,
  RLS_ERR_CODE_MEMORY = 995,
  RLS_ERR_FEW_CODES = 996,
  RLS_ERR_SPLIT_NO_COLOR = 997,
  RLS_ERR_SPLIT_FEW = 998,
};

// Nozzles a discharge timing enables.
struct RLS_NozzleArea {
  std::int16_t count;
  std::int16_t* nozzles;
};

struct RLS_Data {
  std::uint8_t valid;       // head kinds present
  std::int16_t lineCount;   // N
  std::int16_t* headKinds;  // N kinds (copied from the nozzle-limited mode)
  std::uint8_t kindsPresent;
  std::uint8_t* lineCodes;    // N ESC/P colour codes
  std::int16_t timingCount;   // T, as read
  RLS_NozzleArea* areas;      // T areas (null when T <= 0)
  std::uint8_t areasPresent;  // function flag 0x40000
  std::int16_t timing;
  std::uint8_t timingSet;
  std::int16_t kind2Count;
  std::int16_t* kind2Lines;  // line numbers of kind 2, ascending
  const ZOTH_CALLBACKS* callbacks;
};

int RLS_Allocate(RLS_Data** out, const ZOTH_CALLBACKS* callbacks);
void RLS_Free(RLS_Data** data, const ZOTH_CALLBACKS* callbacks);
void RLS_SetNozzleLineNum(int lineCount, RLS_Data* data);
int RLS_PrepareBeforeLoadingModelResource(int lineCount, int kindsPresent, RLS_Data* data);
int RLS_CopyHeadKindOfNozzleLine(const std::int16_t* kinds, int lineCount, int present,
                                 RLS_Data* data);
void RLS_SetArrayOfNozzleAreaOfDischargeTimingExistence(int present, RLS_Data* data);
int RLS_LoadNozzleAreaOfEachDischargeTiming(ZOTH_CURSOR* cursor, RLS_Data* data);
int RLS_SetEscpColorCodeInOrderOfNozzleLine(const std::uint8_t* codes, int total, RLS_Data* data);
int RLS_SetEscpColorCodeInOrderOfNozzleLineForSplit(int colors, int factor,
                                                    const std::uint8_t* split, RLS_Data* data);
void RLS_SetDischargeTiming(int timing, RLS_Data* data);
int RLS_IsValid(const RLS_Data* data);
// 1 when the nozzle of the line of `code` is disabled at the current timing.
int RLS_JudgedDisableNozzleArea(int code, int nozzle, const RLS_Data* data);
