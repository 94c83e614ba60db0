// Layered halftone: the nozzles of each virtual nozzle array are divided into
// layers by nozzle thresholds (layer i starts at nozzle threshold[i]), each
// layer with a halftone index. The logic engine builds, per array, the layer
// number and halftone index of every nozzle.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_cursor.h"

enum : int {
  LHT_ERR_RECORD_MEMORY = 102,  // the record itself (reported by the reader)
  LHT_ERR_THRESHOLD_PTR_MEMORY = 902,
  LHT_ERR_THRESHOLD_MEMORY = 903,
  LHT_ERR_INDEX_PTR_MEMORY = 904,
  LHT_ERR_INDEX_MEMORY = 905,
  LHT_ERR_LAYER_MEMORY = 906,  // building the per-nozzle arrays
};

struct LHT_Data {
  std::uint8_t enable;
  std::int16_t arrayCount;         // C, virtual nozzle arrays
  std::int16_t layerCount;         // L
  std::int16_t** thresholds;       // C lists of L nozzle thresholds
  std::int16_t** halftoneIndexes;  // C lists of L indexes
  std::int16_t builtNozzles;       // V the arrays below were built for
  std::int16_t** layers;           // C arrays of V layer numbers
  std::int16_t** nozzleIndexes;    // C arrays of V halftone indexes
  std::uint8_t stacked;            // stacked halftone on each nozzle line
  const ZOTH_CALLBACKS* callbacks;
};

int LHT_Allocate(LHT_Data** out, const ZOTH_CALLBACKS* callbacks);
void LHT_Free(LHT_Data** data, const ZOTH_CALLBACKS* callbacks);
void LHT_SetOnOff(int on, LHT_Data* data);
void LHT_SetVirtualNozzleArrayNum(int count, LHT_Data* data);
int LHT_LoadFromResource(ZOTH_CURSOR* cursor, int major, int minor, LHT_Data* data);
int LHT_GetEnable(const LHT_Data* data);
int LHT_GetStackedHTEachNozzleLineFlag(const LHT_Data* data);
int LHT_IsValidStackedHTEachNozzleLine(const LHT_Data* data);
// Builds the per-nozzle arrays for V nozzles; LHT_ERR_LAYER_MEMORY when an
// array cannot be had (then nothing may be read from them).
int LHT_CreateLayerArrayOfVirtualNozzleArray(int nozzles, LHT_Data* data);
const std::int16_t* LHT_GetLayerArrayOfVirtualNozzleArray(int index, const LHT_Data* data);
const std::int16_t* LHT_GetHalftoneIndexArrayOfVirtualNozzleArray(int index, const LHT_Data* data);
// The largest halftone index a nozzle can be given: the largest of the
// loaded lists while the layered halftone is on and has layers, else 0 (every
// nozzle then gets 0). Negative indexes (nozzles that print nothing) count
// as 0. The ring keeps one plane group per index from 0 to this one.
int LHT_GetHalftoneIndexMax(const LHT_Data* data);
