// Reactive-liquid switch (see zoth_reactiveliquidswitch.h).
#include "microweave/zoth_reactiveliquidswitch.h"

#include "microweave/zoth_nozzleline.h"

// Creation goes through the shared module helper, and RLS_ERR_RECORD_MEMORY is the code it reports
// when the record itself cannot be allocated.
int RLS_Allocate(RLS_Data** out, const ZOTH_CALLBACKS* callbacks) {
  return ZothCreateModule(out, callbacks, RLS_ERR_RECORD_MEMORY);
}

// Does nothing when either pointer is null. Each area's nozzle list is released before the area
// array that holds it, and the record itself is released last.
void RLS_Free(RLS_Data** data, const ZOTH_CALLBACKS* callbacks) {
  if (data == nullptr || *data == nullptr) return;
  RLS_Data* d = *data;
  ZothRelease(callbacks, d->headKinds);
  ZothRelease(callbacks, d->lineCodes);
  if (d->areas != nullptr) {
    // The bound is timingCount because the areas array was allocated with exactly that many
    // entries.
    for (int i = 0; i < d->timingCount; ++i) ZothRelease(callbacks, d->areas[i].nozzles);
  }
  ZothRelease(callbacks, d->areas);
  ZothRelease(callbacks, d->kind2Lines);
  ZothRelease(callbacks, *data);
}

void RLS_SetNozzleLineNum(int lineCount, RLS_Data* data) {
  data->lineCount = static_cast<std::int16_t>(lineCount);
}

// Sets the line count N and normalises the head-kind presence flag to 0 or 1. For N > 0 it
// allocates the two per-line arrays. When N <= 0 both arrays stay unset, and
// RLS_CopyHeadKindOfNozzleLine then returns early. The valid flag mirrors the presence flag;
// RLS_IsValid still also needs a timing.
int RLS_PrepareBeforeLoadingModelResource(int lineCount, int kindsPresent, RLS_Data* data) {
  data->lineCount = static_cast<std::int16_t>(lineCount);
  data->kindsPresent = kindsPresent != 0 ? 1 : 0;
  if (lineCount > 0) {
    data->headKinds = ZothAllocArray<std::int16_t>(data->callbacks, lineCount);
    if (data->headKinds == nullptr) return RLS_ERR_KIND_MEMORY;
    data->lineCodes = ZothAllocArray<std::uint8_t>(data->callbacks, lineCount);
    if (data->lineCodes == nullptr) return RLS_ERR_CODE_MEMORY;
  }
  data->valid = data->kindsPresent;
  return 0;
}

// Copies the head kind of each line and builds the ascending list of lines whose kind is 2. For
// example, kinds {0,2,1,2} give kind2Count 2 and kind2Lines {1,3}. The copy returns 0 without
// doing anything when the kinds are absent or the per-line array was never allocated.
int RLS_CopyHeadKindOfNozzleLine(const std::int16_t* kinds, int lineCount, int present,
                                 RLS_Data* data) {
  if (present == 0 || kinds == nullptr || data->headKinds == nullptr) return 0;
  // Copies only the lines that both the caller's array and this record's array hold, so neither
  // array is overrun.
  const int n = lineCount < data->lineCount ? lineCount : data->lineCount;
  int kind2 = 0;
  for (int i = 0; i < n; ++i) {
    data->headKinds[i] = kinds[i];
    if (kinds[i] == 2) ++kind2;
  }
  data->kind2Count = static_cast<std::int16_t>(kind2);
  // With no kind-2 lines, kind2Lines stays unset and the judge never disables a nozzle.
  if (kind2 == 0) return 0;
  data->kind2Lines = ZothAllocArray<std::int16_t>(data->callbacks, kind2);
  if (data->kind2Lines == nullptr) return RLS_ERR_KIND2_MEMORY;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (kinds[i] == 2) data->kind2Lines[k++] = static_cast<std::int16_t>(i);
  }
  return 0;
}

void RLS_SetArrayOfNozzleAreaOfDischargeTimingExistence(int present, RLS_Data* data) {
  data->areasPresent = present != 0 ? 1 : 0;
}

// Reads nothing unless the function flags enabled discharge areas. The data is a count T, then for
// each timing an LE16 count followed by that many LE16 nozzle numbers. An area with a zero or
// negative count is skipped and left without a list.
int RLS_LoadNozzleAreaOfEachDischargeTiming(ZOTH_CURSOR* cursor, RLS_Data* data) {
  if (data->areasPresent == 0) return 0;
  data->timingCount = cursor->le16();
  if (!cursor->ok()) return ZOTH_ERR_TRUNCATED;
  if (data->timingCount <= 0) return 0;
  data->areas = ZothAllocArray<RLS_NozzleArea>(data->callbacks, data->timingCount);
  if (data->areas == nullptr) {
    // Resets the count so that timingCount stays consistent with the missing areas array.
    data->timingCount = 0;
    return RLS_ERR_AREA_MEMORY;
  }
  for (int i = 0; i < data->timingCount; ++i) {
    RLS_NozzleArea& area = data->areas[i];
    area.count = cursor->le16();
    if (!cursor->ok()) return ZOTH_ERR_TRUNCATED;
    if (area.count <= 0) continue;
    // The list is bounded by the data before it is allocated.
    if (cursor->remaining() < static_cast<std::size_t>(area.count) * 2) {
      return ZOTH_ERR_TRUNCATED;
    }
    area.nozzles = ZothAllocArray<std::int16_t>(data->callbacks, area.count);
    if (area.nozzles == nullptr) return RLS_ERR_AREA_LIST_MEMORY;
    for (int k = 0; k < area.count; ++k) area.nozzles[k] = cursor->le16();
  }
  return 0;
}

// Orders the colour codes by nozzle line through the shared helper and reports this module's own
// error code.
int RLS_SetEscpColorCodeInOrderOfNozzleLine(const std::uint8_t* codes, int total, RLS_Data* data) {
  return ZothOrderNozzleLineCodes(data->lineCodes, data->lineCount, codes, total,
                                  RLS_ERR_FEW_CODES);
}

int RLS_SetEscpColorCodeInOrderOfNozzleLineForSplit(int colors, int factor,
                                                    const std::uint8_t* split, RLS_Data* data) {
  return ZothOrderSplitNozzleLineCodes(data->lineCodes, data->lineCount, colors, factor, split,
                                       RLS_ERR_SPLIT_NO_COLOR, RLS_ERR_SPLIT_FEW);
}

// Any value is stored and marks the record as set, but only timings 1 and 2 ever disable a nozzle.
void RLS_SetDischargeTiming(int timing, RLS_Data* data) {
  data->timing = static_cast<std::int16_t>(timing);
  data->timingSet = 1;
}

// Both conditions are required: head kinds must be present and a discharge timing must have been
// set.
int RLS_IsValid(const RLS_Data* data) { return data->valid != 0 && data->timingSet != 0 ? 1 : 0; }

// Timing 1 uses area 0 and timing 2 uses area 1. On a kind-2 line, a nozzle stays enabled only if
// that area lists it. If the area is missing or empty, every nozzle of the line is disabled. For
// example, with timing 2 and areas[1] = {3,5}, nozzle 5 gives 0 and nozzle 4 gives 1. Lines of
// other kinds always give 0.
int RLS_JudgedDisableNozzleArea(int code, int nozzle, const RLS_Data* data) {
  if (data->timing != 1 && data->timing != 2) return 0;
  const int area = data->timing - 1;
  const int line = ZothFindNozzleLine(data->lineCodes, data->lineCount, code);
  bool kind2 = false;
  for (int i = 0; i < data->kind2Count && data->kind2Lines != nullptr; ++i) {
    if (data->kind2Lines[i] == line) kind2 = true;
  }
  if (!kind2) return 0;
  if (area >= data->timingCount || data->areas == nullptr) return 1;
  const RLS_NozzleArea& a = data->areas[area];
  if (a.count <= 0 || a.nozzles == nullptr) return 1;
  for (int k = 0; k < a.count; ++k) {
    if (a.nozzles[k] == nozzle) return 0;
  }
  return 1;
}
