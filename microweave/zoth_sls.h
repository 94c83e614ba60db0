// Shift settings: a shift resolution and a list of shifts, answered to the
// microweave core's value queries.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_cursor.h"

enum : int {
  SSS_ERR_RECORD_MEMORY = 102,  // the record itself (reported by the reader)
  SSS_ERR_SHIFT_MEMORY = 922,
};

struct SSS_Data {
  std::uint8_t enable;
  std::int16_t resolution;
  std::int16_t count;    // as read
  std::int16_t* shifts;  // count shifts (null when count <= 0)
  const ZOTH_CALLBACKS* callbacks;
};

int SSS_Allocate(SSS_Data** out, const ZOTH_CALLBACKS* callbacks);
void SSS_Free(SSS_Data** data, const ZOTH_CALLBACKS* callbacks);
void SSS_SetOnOff(int on, SSS_Data* data);
int SSS_LoadFromResource(ZOTH_CURSOR* cursor, SSS_Data* data);
int SSS_GetEnable(const SSS_Data* data);
int SSS_GetShiftResolution(const SSS_Data* data);
int SSS_GetShiftNum(const SSS_Data* data);
int SSS_GetShift(int index, const SSS_Data* data);
