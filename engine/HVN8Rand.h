// Deterministic position hash: the engine's source of noise. The value
// depends on the position alone; the state only keeps the working words.
#pragma once

#include <cstdint>

#include "engine/HVN8MemMgr.h"

struct HVNRandNum {
  std::uint32_t s0;
  std::uint32_t s1;
  std::uint32_t s2;
  std::uint32_t s3;
};

inline constexpr std::int32_t HVN_ERR_RAND_NULL = 8101;

HVNRandNum* HVNCreateRandNum(HVNMemMgr* mgr);
// Hash of `position`; 0 for a null state.
std::uint32_t HVNGetRandNum(HVNRandNum* state, std::uint32_t position);
// 8101 for a null state, else the release result.
std::int32_t HVNDeleteRandNum(HVNRandNum* state, HVNMemMgr* mgr);
