// Y-direction shift (see zoth_ydirectionshift.h).
#include "microweave/zoth_ydirectionshift.h"

#include "microweave/zoth_nozzleline.h"

namespace {

// Frees the row arrays of each of tableCount tables first, then the two pointer arrays that held
// them. A null pointer array is skipped row by row, so a half-built set from a failed allocation
// can be released too.
void FreeTables(YDS_Data* d) {
  for (int i = 0; i < d->tableCount; ++i) {
    if (d->amounts != nullptr) ZothRelease(d->callbacks, d->amounts[i]);
    if (d->divisors != nullptr) ZothRelease(d->callbacks, d->divisors[i]);
  }
  ZothRelease(d->callbacks, d->amounts);
  ZothRelease(d->callbacks, d->divisors);
}

}  // namespace

int YDS_Allocate(YDS_Data** out, const ZOTH_CALLBACKS* callbacks) {
  return ZothCreateModule(out, callbacks, YDS_ERR_RECORD_MEMORY);
}

// Null-safe both for the handle and for the record it points at. The tables, columns, codes and
// shifts are released before the record itself, because their pointers live inside it.
void YDS_Free(YDS_Data** data, const ZOTH_CALLBACKS* callbacks) {
  if (data == nullptr || *data == nullptr) return;
  YDS_Data* d = *data;
  FreeTables(d);
  ZothRelease(callbacks, d->headColumns);
  ZothRelease(callbacks, d->lineCodes);
  ZothRelease(callbacks, d->shifts);
  ZothRelease(callbacks, *data);
}

// Must run before the two loaders: it fixes N and the presence flags they test, and it allocates
// the arrays the head-column loader and the code setters write into.
int YDS_PrepareBeforeLoadingResource(int lineCount, int resolutionPresent, int columnsPresent,
                                     YDS_Data* data) {
  data->lineCount = static_cast<std::int16_t>(lineCount);
  data->resolutionPresent = resolutionPresent != 0 ? 1 : 0;
  data->columnsPresent = columnsPresent != 0 ? 1 : 0;
  // With N of 0 or less nothing is allocated, and the later per-line steps all return early.
  if (lineCount > 0) {
    data->headColumns = ZothAllocArray<std::int16_t>(data->callbacks, lineCount);
    if (data->headColumns == nullptr) return YDS_ERR_COLUMN_MEMORY;
    data->lineCodes = ZothAllocArray<std::uint8_t>(data->callbacks, lineCount);
    if (data->lineCodes == nullptr) return YDS_ERR_CODE_MEMORY;
  }
  // The record counts as valid only when the resource carries both the resolution and the head
  // columns. YDS_IsValid still also needs the correction tables.
  data->valid = data->resolutionPresent != 0 && data->columnsPresent != 0 ? 1 : 0;
  return 0;
}

int YDS_LoadResolutionBetweenNozzles(ZOTH_CURSOR* cursor, YDS_Data* data) {
  if (data->resolutionPresent == 0) return 0;
  data->resolution = cursor->le16();
  // workResolution starts equal to the resolution. The split setter may later scale it, and the
  // shifts use whichever value it holds when the correction array is set.
  data->workResolution = data->resolution;
  return cursor->ok() ? 0 : ZOTH_ERR_TRUNCATED;
}

// Reads N 16-bit values, one head column per nozzle line, in line order. The cursor is tested
// once, after all N reads.
int YDS_LoadHeadColumnOfNozzleLine(ZOTH_CURSOR* cursor, YDS_Data* data) {
  if (data->columnsPresent == 0 || data->lineCount <= 0) return 0;
  for (int i = 0; i < data->lineCount; ++i) data->headColumns[i] = cursor->le16();
  return cursor->ok() ? 0 : ZOTH_ERR_TRUNCATED;
}

int YDS_SetEscpColorCodeInOrderOfNozzleLine(const std::uint8_t* codes, int total, YDS_Data* data) {
  return ZothOrderNozzleLineCodes(data->lineCodes, data->lineCount, codes, total,
                                  YDS_ERR_FEW_CODES);
}

// Call this before YDS_SetCorrectionArray, since the factor scales the resolution that the shifts
// are computed from. Example: a resolution of 4 with factor 2 gives a workResolution of 8. The
// product is cast to 16 bits.
int YDS_SetEscpColorCodeInOrderOfNozzleLineForSplit(int colors, int factor,
                                                    const std::uint8_t* split, YDS_Data* data) {
  if (data->lineCount <= 0 || data->lineCodes == nullptr) return 0;
  if (const int rc =
          ZothOrderSplitNozzleLineCodes(data->lineCodes, data->lineCount, colors, factor, split,
                                        YDS_ERR_SPLIT_NO_COLOR, YDS_ERR_SPLIT_FEW)) {
    return rc;
  }
  // The shifts are worked out in sub-line units.
  data->workResolution = static_cast<std::int16_t>(data->resolution * factor);
  return 0;
}

// Only correction sets that pass every check reach the stored tables. When the dimensions change,
// the old tables are freed and replaced. When the dimensions are unchanged, the existing arrays
// are reused and overwritten.
int YDS_SetCorrectionArray(int tableCount, int entryCount, const std::int16_t* const* amounts,
                           const std::int16_t* const* divisors, YDS_Data* data) {
  const ZOTH_CALLBACKS* cb = data->callbacks;
  // Every table the lines read must exist and divide by a non-zero value;
  // refused before anything stored changes.
  if (tableCount < 0 || entryCount < 0) return YDS_ERR_BAD_TABLE;
  if (tableCount > 0 && entryCount > 0) {
    if (amounts == nullptr || divisors == nullptr) return YDS_ERR_BAD_TABLE;
    for (int c = 0; c < tableCount; ++c) {
      if (amounts[c] == nullptr || divisors[c] == nullptr) return YDS_ERR_BAD_TABLE;
      for (int j = 0; j < entryCount; ++j) {
        if (divisors[c][j] == 0) return YDS_ERR_BAD_TABLE;
      }
    }
    // Each line's head column picks the table it reads from. A column outside 0..tableCount-1
    // would index past the pointer arrays in the loop further down.
    for (int i = 0; i < data->lineCount && data->headColumns != nullptr; ++i) {
      if (data->headColumns[i] < 0 || data->headColumns[i] >= tableCount) {
        return YDS_ERR_BAD_TABLE;
      }
    }
  }
  // N is fixed, so the shift grid only needs reallocating when the entry count changes.
  if (tableCount != data->tableCount || entryCount != data->entryCount) {
    FreeTables(data);
    if (entryCount != data->entryCount) ZothRelease(cb, data->shifts);
  }
  data->tableCount = static_cast<std::int16_t>(tableCount);
  data->entryCount = static_cast<std::int16_t>(entryCount);
  if (tableCount > 0 && entryCount > 0) {
    if (data->amounts == nullptr) {
      data->amounts = ZothAllocArray<std::int16_t*>(cb, tableCount);
      if (data->amounts == nullptr) return YDS_ERR_AMOUNT_PTR_MEMORY;
    }
    if (data->divisors == nullptr) {
      data->divisors = ZothAllocArray<std::int16_t*>(cb, tableCount);
      if (data->divisors == nullptr) return YDS_ERR_DIVISOR_PTR_MEMORY;
    }
    for (int c = 0; c < tableCount; ++c) {
      if (data->amounts[c] == nullptr) {
        data->amounts[c] = ZothAllocArray<std::int16_t>(cb, entryCount);
        if (data->amounts[c] == nullptr) return YDS_ERR_AMOUNT_MEMORY;
      }
      if (data->divisors[c] == nullptr) {
        data->divisors[c] = ZothAllocArray<std::int16_t>(cb, entryCount);
        if (data->divisors[c] == nullptr) return YDS_ERR_DIVISOR_MEMORY;
      }
      for (int j = 0; j < entryCount; ++j) {
        data->amounts[c][j] = amounts[c][j];
        data->divisors[c][j] = divisors[c][j];
      }
    }
  }
  data->entriesPerLine = static_cast<std::int16_t>(entryCount);
  // The cell count is computed in 64 bits so that N × entries cannot overflow before it is sized.
  // Example: N 8 and 16 entries give 128 cells.
  const long long cells = static_cast<long long>(data->lineCount) * entryCount;
  if (cells > 0 && data->shifts == nullptr) {
    data->shifts = ZothAllocArray<std::int16_t>(cb, static_cast<std::size_t>(cells));
    if (data->shifts == nullptr) return YDS_ERR_SHIFT_MEMORY;
  }
  // When there are no tables, the shifts keep their previous contents, or stay unallocated.
  if (cells > 0 && tableCount > 0 && data->headColumns != nullptr) {
    for (int i = 0; i < data->lineCount; ++i) {
      const int c = data->headColumns[i];
      for (int j = 0; j < entryCount; ++j) {
        // 32-bit product, truncated toward zero, kept as 16 bits.
        const std::int32_t value = static_cast<std::int32_t>(data->amounts[c][j]) *
                                   data->workResolution / data->divisors[c][j];
        // Example: amount -5, workResolution 6 and divisor 4 give -30 / 4 = -7, stored at line i's
        // row, column j.
        data->shifts[i * entryCount + j] = static_cast<std::int16_t>(value);
      }
    }
  }
  // Marked set even when zero tables were given, so validity then rests on the resource flags
  // alone.
  data->correctionSet = 1;
  return 0;
}

int YDS_IsValid(const YDS_Data* data) {
  return data->valid != 0 && data->correctionSet != 0 ? 1 : 0;
}

// Maps the colour code to its nozzle line, then reads that line's row.
int YDS_GetShiftAmount(int code, int entry, const YDS_Data* data) {
  if (data->shifts == nullptr) return 0;
  const int line = ZothFindNozzleLine(data->lineCodes, data->lineCount, code);
  // Worked in 64 bits. Any line or entry that lands outside the N × entries grid, including a
  // negative one, gives 0.
  const long long position = static_cast<long long>(line) * data->entriesPerLine + entry;
  const long long cells = static_cast<long long>(data->lineCount) * data->entriesPerLine;
  if (position < 0 || position >= cells) return 0;
  // The stored value is handed out as unsigned 16 bits, so a shift of -7 comes back as 65529.
  return static_cast<std::uint16_t>(data->shifts[position]);
}
