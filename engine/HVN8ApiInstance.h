// The engine instance behind the exported interface's opaque pointer: the
// copies of the caller's records, the conversion parameters, the data sets
// built at job start and the state flags. Everything it points to lives in
// its own memory manager.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorConvert.h"
#include "engine/HVN8ESCP2.h"
#include "engine/HVN8Halftone.h"
#include "engine/HVN8MemMgr.h"

// Copies of the caller's records made at creation.
struct HVNCreateParamInfo {
  _HVN_IMAGE_INFO image;
  _HVN_HALFTONE_INFO halftone;
  _HVN_OPTION_INFO option;  // blob pointers point at the instance's copies
  _HVN_CALLBACK_FUNC callback;
  std::int32_t outputKinds;
};

// State flags.
inline constexpr std::uint32_t HVN_STATE_ONE_STEP = 1u;
inline constexpr std::uint32_t HVN_STATE_CREATED = 2u;
inline constexpr std::uint32_t HVN_STATE_VALUE_SET = 4u;
inline constexpr std::uint32_t HVN_STATE_STARTED = 8u;

// Output kinds.
inline constexpr std::int32_t HVN_OUTPUT_ESCP2 = 1;
inline constexpr std::int32_t HVN_OUTPUT_ESCP3 = 2;
inline constexpr std::int32_t HVN_OUTPUT_RH = 4;

struct HVNInstance {
  HVNMemMgr* mem;
  HVNClrMgr* clr;
  HVNHtController* ht;  // null without host halftoning
  void* escp3;          // printer-side halftone tables (not built by this engine)
  void* rh;             // RH data (not built by this engine)
  std::int32_t lutDbl0;
  std::int32_t lutDbl255;
  std::int32_t smlDbl[12][2];
  HVNESCP2Data* escp2;
  HVNCreateParamInfo create;
  HVNColorCvtParam param;
  std::uint32_t state;
  HVNClrMgr* valueClr;  // colour manager of HVN_SetValue's checks
};
