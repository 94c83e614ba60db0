// Y-direction shift: a per-nozzle-line, per-entry vertical correction
// computed from input correction tables (amount x resolution between
// nozzles / divisor, per head column). Loaded from the model resource
// (resolution between nozzles, head column of each nozzle line); valid once
// the correction tables are set.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_cursor.h"

enum : int {
  YDS_ERR_RECORD_MEMORY = 102,  // the record itself (reported by the reader)
  YDS_ERR_COLUMN_MEMORY = 971,
  YDS_ERR_AMOUNT_PTR_MEMORY = 972,
  YDS_ERR_DIVISOR_PTR_MEMORY = 973,
  YDS_ERR_AMOUNT_MEMORY = 974,
  YDS_ERR_DIVISOR_MEMORY = 975,
  YDS_ERR_SHIFT_MEMORY = 976,
  YDS_ERR_CODE_MEMORY = 977,
  YDS_ERR_BAD_TABLE = 978,  // a zero divisor, or a head column without its table
  YDS_ERR_FEW_CODES = 1001,
  YDS_ERR_SPLIT_NO_COLOR = 1002,
  YDS_ERR_SPLIT_FEW = 1003,
};

struct YDS_Data {
  std::uint8_t valid;       // resolution and head columns both present
  std::int16_t lineCount;   // N
  std::int16_t resolution;  // resolution between nozzles, as read
  std::uint8_t resolutionPresent;
  std::int16_t* headColumns;  // N head columns
  std::uint8_t columnsPresent;
  std::uint8_t* lineCodes;  // N ESC/P colour codes
  std::uint8_t correctionSet;
  std::int16_t tableCount;  // input correction tables
  std::int16_t entryCount;  // entries per table
  std::int16_t** amounts;   // tableCount tables of entryCount values
  std::int16_t** divisors;
  std::int16_t entriesPerLine;
  std::int16_t* shifts;         // N x entries values
  std::int16_t workResolution;  // resolution x split factor
  const ZOTH_CALLBACKS* callbacks;
};

int YDS_Allocate(YDS_Data** out, const ZOTH_CALLBACKS* callbacks);
void YDS_Free(YDS_Data** data, const ZOTH_CALLBACKS* callbacks);
int YDS_PrepareBeforeLoadingResource(int lineCount, int resolutionPresent, int columnsPresent,
                                     YDS_Data* data);
int YDS_LoadResolutionBetweenNozzles(ZOTH_CURSOR* cursor, YDS_Data* data);
int YDS_LoadHeadColumnOfNozzleLine(ZOTH_CURSOR* cursor, YDS_Data* data);
int YDS_SetEscpColorCodeInOrderOfNozzleLine(const std::uint8_t* codes, int total, YDS_Data* data);
int YDS_SetEscpColorCodeInOrderOfNozzleLineForSplit(int colors, int factor,
                                                    const std::uint8_t* split, YDS_Data* data);
// Sets the input tables (amounts[c][j], divisors[c][j] for head column c and
// entry j) and computes every line's shifts.
int YDS_SetCorrectionArray(int tableCount, int entryCount, const std::int16_t* const* amounts,
                           const std::int16_t* const* divisors, YDS_Data* data);
int YDS_IsValid(const YDS_Data* data);
// The shift of entry j of the line of `code`, unsigned 16-bit; 0 outside.
int YDS_GetShiftAmount(int code, int entry, const YDS_Data* data);
