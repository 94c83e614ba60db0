// Nozzle-limited mode: when only some heads (chips) of a head kind are in
// use, the nozzle lines of that kind are shifted vertically so that the heads
// in use take the place of those left idle. Loaded from the model resource
// (head kind of each nozzle line, 1 or 2); valid only once chips are set.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_cursor.h"

enum : int {
  NLM_ERR_RECORD_MEMORY = 102,  // the record itself (reported by the reader)
  NLM_ERR_KIND_MEMORY = 981,
  NLM_ERR_CHIP_MEMORY = 982,
  NLM_ERR_SHIFT_MEMORY = 983,
  NLM_ERR_CODE_MEMORY = 984,
  NLM_ERR_FEW_CODES = 985,       // fewer colour codes than nozzle lines
  NLM_ERR_SPLIT_NO_COLOR = 986,  // split order with colour count 0
  NLM_ERR_SPLIT_FEW = 987,       // split order with fewer sub-lines than lines
  NLM_ERR_NO_CHIPS = 988,        // head range asked without chips of the line's kind
  NLM_ERR_BAD_CHIPS = 989,       // kind not 1 or 2, negative count, chip outside the heads
};

struct NLM_Data {
  std::uint8_t valid;  // head kinds present in the resource
  std::int16_t headCount;
  std::int16_t lineCount;   // N
  std::int16_t* headKinds;  // N kinds, 1 or 2
  std::uint8_t kindsPresent;
  std::uint8_t* lineCodes;  // N ESC/P colour codes
  std::uint8_t chipsSet;
  std::int16_t chipCount1;  // chips (heads) in use of kind 1
  std::int16_t* chips1;
  std::int16_t chipCount2;
  std::int16_t* chips2;
  std::int16_t shift1;  // vertical shift of kind-1 lines, in heads
  std::int16_t shift2;
  std::int16_t* lineShift;  // N vertical shifts
  std::uint8_t hasKind2;
  std::int16_t baseLine;  // the line whose shift is the base
  const ZOTH_CALLBACKS* callbacks;
};

int NLM_Allocate(NLM_Data** out, const ZOTH_CALLBACKS* callbacks);
void NLM_Free(NLM_Data** data, const ZOTH_CALLBACKS* callbacks);
int NLM_PrepareBeforeLoadingResource(int headCount, int lineCount, int kindsPresent,
                                     NLM_Data* data);
void NLM_SetArrayOfHeadKindOfNozzleLineExistence(int present, NLM_Data* data);
int NLM_LoadHeadKindOfNozzleLine(ZOTH_CURSOR* cursor, NLM_Data* data);
const std::int16_t* NLM_GetHeadKindOfNozzleLinePointer(std::int16_t* lineCount,
                                                       std::uint8_t* present, const NLM_Data* data);
int NLM_SetEscpColorCodeInOrderOfNozzleLine(const std::uint8_t* codes, int total, NLM_Data* data);
int NLM_SetEscpColorCodeInOrderOfNozzleLineForSplit(int colors, int factor,
                                                    const std::uint8_t* split, NLM_Data* data);
int NLM_SetChipUsed(int kind, int count, const std::int16_t* chips, NLM_Data* data);
int NLM_IsValid(const NLM_Data* data);
// The first and last head in use for the line of `code`; answers the last
// head, or NLM_ERR_NO_CHIPS (outputs untouched) when the line's kind has no
// chips.
int NLM_GetUseHeadRange(int code, std::int16_t* first, std::int16_t* last, const NLM_Data* data);
int NLM_GetHeadVerticalShiftAmount(int code, const NLM_Data* data);
int NLM_GetBaseHeadVerticalShiftAmount(const NLM_Data* data);
int NLM_GetHeadTopShiftAmount(int code, const NLM_Data* data);
