// Shift settings (see zoth_sls.h).
#include "microweave/zoth_sls.h"

int SSS_Allocate(SSS_Data** out, const ZOTH_CALLBACKS* callbacks) {
  return ZothCreateModule(out, callbacks, SSS_ERR_RECORD_MEMORY);
}

void SSS_Free(SSS_Data** data, const ZOTH_CALLBACKS* callbacks) {
  // Frees the shift array before the record that holds its pointer. A null handle or a null record
  // is ignored.
  if (data == nullptr || *data == nullptr) return;
  ZothRelease(callbacks, (*data)->shifts);
  ZothRelease(callbacks, *data);
}

void SSS_SetOnOff(int on, SSS_Data* data) { data->enable = on != 0 ? 1 : 0; }

int SSS_LoadFromResource(ZOTH_CURSOR* cursor, SSS_Data* data) {
  // A disabled record reads nothing and returns 0. The cursor, resolution and count stay as they
  // were.
  if (data->enable == 0) return 0;
  data->resolution = cursor->le16();
  data->count = cursor->le16();
  if (!cursor->ok()) return ZOTH_ERR_TRUNCATED;
  if (data->count <= 0) return 0;
  // Checks the remaining bytes before allocating: a count of 3 needs 6 bytes of 16-bit shifts.
  if (cursor->remaining() < static_cast<std::size_t>(data->count) * 2) return ZOTH_ERR_TRUNCATED;
  data->shifts = ZothAllocArray<std::int16_t>(data->callbacks, data->count);
  if (data->shifts == nullptr) return SSS_ERR_SHIFT_MEMORY;
  for (int i = 0; i < data->count; ++i) data->shifts[i] = cursor->le16();
  return 0;
}

int SSS_GetEnable(const SSS_Data* data) { return data->enable; }

int SSS_GetShiftResolution(const SSS_Data* data) {
  return static_cast<std::uint16_t>(data->resolution);
}

int SSS_GetShiftNum(const SSS_Data* data) { return static_cast<std::uint16_t>(data->count); }

int SSS_GetShift(int index, const SSS_Data* data) {
  if (index < 0 || index >= data->count || data->shifts == nullptr) return 0;
  // Values come back as unsigned 16-bit, so a stored -1 reads as 65535. An index out of range
  // gives 0.
  return static_cast<std::uint16_t>(data->shifts[index]);
}
