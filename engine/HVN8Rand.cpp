/*
 * Hashes a position into a 32-bit value by multiplying counts derived from the position by fixed
 * constants and mixing the words. HVNGetRandNum writes every state word before reading it, so
 * earlier calls never affect a result.
 */
#include "engine/HVN8Rand.h"

HVNRandNum* HVNCreateRandNum(HVNMemMgr* mgr) {
  return static_cast<HVNRandNum*>(HVNAllocMem(mgr, sizeof(HVNRandNum)));
}

std::uint32_t HVNGetRandNum(HVNRandNum* state, std::uint32_t position) {
  if (state == nullptr) return 0;
  const std::uint32_t a = position;
  const std::uint32_t q3 = a / 3;
  const std::uint32_t q9 = a / 9;
  const std::uint32_t k = a + q3 + 1;
  state->s0 = k * 0xC02BB292u;
  state->s1 = k * 0x18372D95u;
  state->s2 = (a + 1) * 0x3A439ADFu;
  const std::uint32_t t = (q3 + q9 + 1) * 0xD8417564u;
  // s1 shifted left takes s2's top bit as its low bit.
  state->s3 = ((state->s1 << 1) | (state->s2 >> 31)) ^ (t | (state->s0 >> 31));
  return state->s3;
}

std::int32_t HVNDeleteRandNum(HVNRandNum* state, HVNMemMgr* mgr) {
  if (state == nullptr) return HVN_ERR_RAND_NULL;
  return HVNFreeMem(mgr, state);
}
