// Layered halftone (see zoth_layeredht.h).
#include "microweave/zoth_layeredht.h"

namespace {

// Releases each of the `count` inner lists and then the outer array. Nothing happens when the
// outer array was never allocated. The inner pointers are walked by `count`, so it must be the
// count the lists were allocated with.
void FreeLists(std::int16_t**& lists, int count, const ZOTH_CALLBACKS* cb) {
  if (lists == nullptr) return;
  for (int i = 0; i < count; ++i) ZothRelease(cb, lists[i]);
  ZothRelease(cb, lists);
}

// Drops both per-nozzle arrays and sets builtNozzles back to 0. The next build then finds a
// mismatch for any nonzero nozzle count and allocates again.
void FreeLayerArrays(LHT_Data* d) {
  FreeLists(d->layers, d->arrayCount, d->callbacks);
  FreeLists(d->nozzleIndexes, d->arrayCount, d->callbacks);
  d->builtNozzles = 0;
}

// Allocates `count` lists of `length` values each; false on the first
// failure (what was allocated stays for the caller to release).
bool AllocLists(std::int16_t**& lists, int count, int length, const ZOTH_CALLBACKS* cb) {
  lists = ZothAllocArray<std::int16_t*>(cb, count);
  if (lists == nullptr) return false;
  // With a length of 0 or less, only the outer array of `count` pointers is allocated and no inner
  // list is made.
  if (length <= 0) return true;
  for (int i = 0; i < count; ++i) {
    lists[i] = ZothAllocArray<std::int16_t>(cb, length);
    if (lists[i] == nullptr) return false;
  }
  return true;
}

}  // namespace

int LHT_Allocate(LHT_Data** out, const ZOTH_CALLBACKS* callbacks) {
  return ZothCreateModule(out, callbacks, LHT_ERR_RECORD_MEMORY);
}

void LHT_Free(LHT_Data** data, const ZOTH_CALLBACKS* callbacks) {
  if (data == nullptr || *data == nullptr) return;
  LHT_Data* d = *data;
  // The resource lists and the per-nozzle arrays are all walked with arrayCount. That count must
  // therefore be the same one they were allocated and loaded with.
  FreeLists(d->thresholds, d->arrayCount, callbacks);
  FreeLists(d->halftoneIndexes, d->arrayCount, callbacks);
  FreeLayerArrays(d);
  ZothRelease(callbacks, *data);
}

void LHT_SetOnOff(int on, LHT_Data* data) { data->enable = on != 0 ? 1 : 0; }

void LHT_SetVirtualNozzleArrayNum(int count, LHT_Data* data) {
  data->arrayCount = static_cast<std::int16_t>(count);
}

int LHT_LoadFromResource(ZOTH_CURSOR* cursor, int major, int minor, LHT_Data* data) {
  // A disabled record reads nothing from the cursor, not even the layer count, so the cursor is
  // left where the caller had it.
  if (data->enable == 0) return 0;
  const ZOTH_CALLBACKS* cb = data->callbacks;
  data->layerCount = cursor->le16();
  if (!cursor->ok()) return ZOTH_ERR_TRUNCATED;
  const int c = data->arrayCount;
  const int l = data->layerCount;
  if (c > 0) {
    // Both lists of every array must be in the data before any is allocated.
    if (l > 0 && cursor->remaining() < static_cast<std::size_t>(c) * l * 4) {
      return ZOTH_ERR_TRUNCATED;
    }
    data->thresholds = ZothAllocArray<std::int16_t*>(cb, c);
    if (data->thresholds == nullptr) return LHT_ERR_THRESHOLD_PTR_MEMORY;
    data->halftoneIndexes = ZothAllocArray<std::int16_t*>(cb, c);
    if (data->halftoneIndexes == nullptr) return LHT_ERR_INDEX_PTR_MEMORY;
    if (l > 0) {
      for (int a = 0; a < c; ++a) {
        data->thresholds[a] = ZothAllocArray<std::int16_t>(cb, l);
        if (data->thresholds[a] == nullptr) return LHT_ERR_THRESHOLD_MEMORY;
        data->halftoneIndexes[a] = ZothAllocArray<std::int16_t>(cb, l);
        if (data->halftoneIndexes[a] == nullptr) return LHT_ERR_INDEX_MEMORY;
      }
      // The data holds all C×L thresholds, array by array, before any halftone index. The two read
      // loops must keep this order.
      for (int a = 0; a < c; ++a) {
        for (int i = 0; i < l; ++i) data->thresholds[a][i] = cursor->le16();
      }
      for (int a = 0; a < c; ++a) {
        for (int i = 0; i < l; ++i) data->halftoneIndexes[a][i] = cursor->le16();
      }
    }
  }
  // The stacked flag byte is present only from version 1.3 on: major 1 with minor 3 or more, or
  // any major above 1. Version 1.2 and earlier leave the flag as it was.
  if (major > 1 || (major == 1 && minor > 2)) data->stacked = cursor->u8();
  // A read that ran past the end of the data, including this trailing byte, shows up here through
  // the cursor's state.
  return cursor->ok() ? 0 : ZOTH_ERR_TRUNCATED;
}

int LHT_GetEnable(const LHT_Data* data) { return data->enable; }

int LHT_GetStackedHTEachNozzleLineFlag(const LHT_Data* data) { return data->stacked; }

int LHT_IsValidStackedHTEachNozzleLine(const LHT_Data* data) { return data->stacked; }

int LHT_CreateLayerArrayOfVirtualNozzleArray(int nozzles, LHT_Data* data) {
  const int c = data->arrayCount;
  // The arrays are rebuilt when the nozzle count differs from the last build or they are missing.
  // Otherwise the existing arrays are refilled in place.
  if (nozzles != data->builtNozzles || (c > 0 && data->layers == nullptr)) {
    FreeLayerArrays(data);
    if (c > 0) {
      if (!AllocLists(data->layers, c, nozzles, data->callbacks) ||
          !AllocLists(data->nozzleIndexes, c, nozzles, data->callbacks)) {
        FreeLayerArrays(data);
        return LHT_ERR_LAYER_MEMORY;
      }
    }
    data->builtNozzles = static_cast<std::int16_t>(nozzles);
  }
  // With no arrays or no nozzles there is nothing to fill, but the nozzle count is still recorded.
  if (c <= 0 || nozzles <= 0) return 0;
  const int l = data->layerCount;
  // When layering is off, has no layers or has no thresholds loaded, every nozzle gets layer 0 and
  // halftone index 0.
  const bool layered = data->enable != 0 && l >= 1 && data->thresholds != nullptr;
  for (int a = 0; a < c; ++a) {
    std::int16_t* layer = data->layers[a];
    std::int16_t* index = data->nozzleIndexes[a];
    if (!layered) {
      for (int n = 0; n < nozzles; ++n) layer[n] = index[n] = 0;
      continue;
    }
    const std::int16_t* threshold = data->thresholds[a];
    const std::int16_t* halftone = data->halftoneIndexes[a];
    // Each nozzle belongs to the highest layer whose threshold does not
    // exceed it; nozzles below every threshold belong to layer 0.
    int n = nozzles - 1;
    // Trace with thresholds {0,10,20} and 25 nozzles: n starts at 24, so k=2 takes nozzles 24..20,
    // k=1 takes 19..10 and k=0 takes 9..0. Because n only moves down, each nozzle is written once.
    for (int k = l - 1; k >= 0; --k) {
      for (; n >= 0 && n >= threshold[k]; --n) {
        layer[n] = static_cast<std::int16_t>(k);
        index[n] = halftone[k];
      }
    }
    // With threshold[0]=5, nozzles 4..0 are reached here and take layer 0 with layer 0's index.
    for (; n >= 0; --n) {
      layer[n] = 0;
      index[n] = halftone[0];
    }
  }
  return 0;
}

const std::int16_t* LHT_GetLayerArrayOfVirtualNozzleArray(int index, const LHT_Data* data) {
  // Returns nullptr for an index outside 0..arrayCount-1, or before the per-nozzle arrays have
  // been built.
  if (index < 0 || index >= data->arrayCount || data->layers == nullptr) return nullptr;
  return data->layers[index];
}

const std::int16_t* LHT_GetHalftoneIndexArrayOfVirtualNozzleArray(int index, const LHT_Data* data) {
  if (index < 0 || index >= data->arrayCount || data->nozzleIndexes == nullptr) return nullptr;
  return data->nozzleIndexes[index];
}

int LHT_GetHalftoneIndexMax(const LHT_Data* data) {
  if (data == nullptr || data->enable == 0 || data->layerCount < 1 || data->halftoneIndexes == nullptr) {
    return 0;
  }
  // Starting at 0 keeps negative indexes from lowering the result; lists that hold only negative
  // values give 0.
  int most = 0;
  for (int a = 0; a < data->arrayCount; ++a) {
    const std::int16_t* list = data->halftoneIndexes[a];
    if (list == nullptr) continue;
    for (int k = 0; k < data->layerCount; ++k) {
      if (list[k] > most) most = list[k];
    }
  }
  return most;
}
