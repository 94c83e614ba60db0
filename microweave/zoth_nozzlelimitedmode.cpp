// Nozzle-limited mode (see zoth_nozzlelimitedmode.h).
#include "microweave/zoth_nozzlelimitedmode.h"

#include "microweave/zoth_nozzleline.h"

int NLM_Allocate(NLM_Data** out, const ZOTH_CALLBACKS* callbacks) {
  return ZothCreateModule(out, callbacks, NLM_ERR_RECORD_MEMORY);
}

void NLM_Free(NLM_Data** data, const ZOTH_CALLBACKS* callbacks) {
  if (data == nullptr || *data == nullptr) return;
  NLM_Data* d = *data;
  // Each owned array is released first, and the record last, through the caller's callbacks.
  ZothRelease(callbacks, d->headKinds);
  ZothRelease(callbacks, d->lineCodes);
  ZothRelease(callbacks, d->chips1);
  ZothRelease(callbacks, d->chips2);
  ZothRelease(callbacks, d->lineShift);
  ZothRelease(callbacks, *data);
}

int NLM_PrepareBeforeLoadingResource(int headCount, int lineCount, int kindsPresent,
                                     NLM_Data* data) {
  data->headCount = static_cast<std::int16_t>(headCount);
  data->lineCount = static_cast<std::int16_t>(lineCount);
  data->kindsPresent = kindsPresent != 0 ? 1 : 0;
  // With no lines, no arrays are allocated; if the second allocation fails, headKinds stays
  // allocated until NLM_Free.
  if (lineCount > 0) {
    data->headKinds = ZothAllocArray<std::int16_t>(data->callbacks, lineCount);
    if (data->headKinds == nullptr) return NLM_ERR_KIND_MEMORY;
    data->lineCodes = ZothAllocArray<std::uint8_t>(data->callbacks, lineCount);
    if (data->lineCodes == nullptr) return NLM_ERR_CODE_MEMORY;
  }
  // valid copies the presence flag as given here; a later
  // NLM_SetArrayOfHeadKindOfNozzleLineExistence changes kindsPresent but not valid.
  data->valid = data->kindsPresent;
  return 0;
}

void NLM_SetArrayOfHeadKindOfNozzleLineExistence(int present, NLM_Data* data) {
  data->kindsPresent = present != 0 ? 1 : 0;
}

int NLM_LoadHeadKindOfNozzleLine(ZOTH_CURSOR* cursor, NLM_Data* data) {
  if (data->kindsPresent == 0 || data->lineCount <= 0) return 0;
  for (int i = 0; i < data->lineCount; ++i) {
    // Values are read without a per-value check; the cursor's state is tested once after the loop.
    data->headKinds[i] = cursor->le16();
    // Any kind-2 line makes kind 2 carry the base shift in NLM_SetChipUsed, so kinds must be
    // loaded before chips are set.
    if (data->headKinds[i] == 2) data->hasKind2 = 1;
  }
  return cursor->ok() ? 0 : ZOTH_ERR_TRUNCATED;
}

const std::int16_t* NLM_GetHeadKindOfNozzleLinePointer(std::int16_t* lineCount,
                                                       std::uint8_t* present,
                                                       const NLM_Data* data) {
  *lineCount = data->lineCount;
  *present = data->kindsPresent;
  return data->headKinds;
}

int NLM_SetEscpColorCodeInOrderOfNozzleLine(const std::uint8_t* codes, int total, NLM_Data* data) {
  return ZothOrderNozzleLineCodes(data->lineCodes, data->lineCount, codes, total,
                                  NLM_ERR_FEW_CODES);
}

int NLM_SetEscpColorCodeInOrderOfNozzleLineForSplit(int colors, int factor,
                                                    const std::uint8_t* split, NLM_Data* data) {
  return ZothOrderSplitNozzleLineCodes(data->lineCodes, data->lineCount, colors, factor, split,
                                       NLM_ERR_SPLIT_NO_COLOR, NLM_ERR_SPLIT_FEW);
}

int NLM_SetChipUsed(int kind, int count, const std::int16_t* chips, NLM_Data* data) {
  if ((kind != 1 && kind != 2) || count < 0 || (count > 0 && chips == nullptr)) {
    return NLM_ERR_BAD_CHIPS;
  }
  int largest = -1;
  for (int i = 0; i < count; ++i) {
    // Every chip must lie in 0..headCount-1; the largest is kept for the shift.
    if (chips[i] < 0 || chips[i] >= data->headCount) return NLM_ERR_BAD_CHIPS;
    if (chips[i] > largest) largest = chips[i];
  }
  // The per-line shift array is allocated on the first call only, and shared by both kinds.
  if (data->chipsSet == 0 && data->lineShift == nullptr && data->lineCount > 0) {
    data->lineShift = ZothAllocArray<std::int16_t>(data->callbacks, data->lineCount);
    if (data->lineShift == nullptr) return NLM_ERR_SHIFT_MEMORY;
  }
  std::int16_t*& list = kind == 1 ? data->chips1 : data->chips2;
  std::int16_t& listCount = kind == 1 ? data->chipCount1 : data->chipCount2;
  std::int16_t* copy = nullptr;
  // The copy is made before the old list is released, so a failed allocation leaves the previous
  // list in place; a count of 0 clears the list.
  if (count > 0) {
    copy = ZothAllocArray<std::int16_t>(data->callbacks, count);
    if (copy == nullptr) return NLM_ERR_CHIP_MEMORY;
    for (int i = 0; i < count; ++i) copy[i] = chips[i];
  }
  ZothRelease(data->callbacks, list);
  list = copy;
  listCount = static_cast<std::int16_t>(count);

  // With 4 heads and chips {0, 1}, largest is 1 and the shift is 4 - 1 - 1 = 2; with no chips it
  // is 0.
  const auto shift = static_cast<std::int16_t>(count == 0 ? 0 : data->headCount - 1 - largest);
  (kind == 1 ? data->shift1 : data->shift2) = shift;
  // Kind-1 lines carry the base unless kind-2 lines exist; then the
  // kind-2 lines do. The last such line wins.
  const bool carriesBase = (kind == 1) == (data->hasKind2 == 0);
  // Without loaded kinds, no line shift or base line is set; lines of the other kind keep their
  // own shifts.
  for (int i = 0; i < data->lineCount && data->headKinds != nullptr; ++i) {
    if (data->headKinds[i] != kind) continue;
    data->lineShift[i] = shift;
    if (carriesBase) data->baseLine = static_cast<std::int16_t>(i);
  }
  data->chipsSet = 1;
  return 0;
}

// Both loaded head kinds and at least one NLM_SetChipUsed call are needed.
int NLM_IsValid(const NLM_Data* data) { return data->valid != 0 && data->chipsSet != 0 ? 1 : 0; }

namespace {

int LineOf(int code, const NLM_Data* data) {
  return ZothFindNozzleLine(data->lineCodes, data->lineCount, code);
}

int ShiftOfLine(int line, const NLM_Data* data) {
  // Without lines or a shift array, every shift is 0.
  if (data->lineCount <= 0 || data->lineShift == nullptr) return 0;
  return data->lineShift[line];
}

}  // namespace

int NLM_GetUseHeadRange(int code, std::int16_t* first, std::int16_t* last, const NLM_Data* data) {
  const int line = LineOf(code, data);
  // Without loaded kinds, every line counts as kind 1.
  const int kind = data->headKinds != nullptr && data->lineCount > 0 ? data->headKinds[line] : 1;
  const std::int16_t* list = kind == 2 ? data->chips2 : data->chips1;
  const int count = kind == 2 ? data->chipCount2 : data->chipCount1;
  if (list == nullptr || count <= 0) return NLM_ERR_NO_CHIPS;
  *first = list[0];
  *last = list[count - 1];
  // first and last are the list's first and last entries in the order given to NLM_SetChipUsed,
  // not its smallest and largest chips.
  return *last;
}

int NLM_GetHeadVerticalShiftAmount(int code, const NLM_Data* data) {
  return ShiftOfLine(LineOf(code, data), data);
}

int NLM_GetBaseHeadVerticalShiftAmount(const NLM_Data* data) {
  return ShiftOfLine(data->baseLine, data);
}

int NLM_GetHeadTopShiftAmount(int code, const NLM_Data* data) {
  // With a base shift of 2 and a line shift of 0, the line's top moves by 2; lines of the base's
  // kind get 0.
  return NLM_GetBaseHeadVerticalShiftAmount(data) - NLM_GetHeadVerticalShiftAmount(code, data);
}
