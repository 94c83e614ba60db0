// Dot-size (SML) data of one intent: per output colour, per input gradation,
// the rates of each dot kind on the 12-bit scale whose full coverage is 4080.
// Built once per job from the SML resource; the binarizer copies a colour's
// record into records of its own and reshapes the copies per line (dot
// kinds reset, corrected rates filled in, rows made cumulative, six-kind
// colours split into two three-kind halves), and its kernels read only the
// rate table of such a copy.
#pragma once

#include <cstdint>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8SmlParse.h"

// SML record of one colour.
struct HVNESCP2SmlDataEveryColor {
  std::int32_t gradationNum;  // rows of the rate table
  std::int32_t dotNum;        // dot kinds per row, 0..6
  std::int32_t dotWeight[6];  // weights of the kinds (0 beyond dotNum)
  std::int32_t* rate;         // gradationNum x dotNum rates, row-major
};

// Twelve records in the colour manager's output order; records past the
// output colour count are all zero. Every rate table is a block of its own
// from the memory manager. `capacity` is the number of rates each table has
// room for (the monochrome-photo data's tables are larger than their rows).
struct HVNESCP2SmlData {
  HVNESCP2SmlDataEveryColor color[HVN_SML_MAX_COLOR];
  std::uint32_t capacity[HVN_SML_MAX_COLOR];
};

inline constexpr std::int32_t HVN_SML_FULL_RATE = 4080;

inline constexpr std::int32_t HVN_ERR_SMLDATA_NULL = 6701;
inline constexpr std::int32_t HVN_ERR_SMLDATA_NO_GRADATION = 6751;
inline constexpr std::int32_t HVN_ERR_SMLDATA_GRADATION = 6752;
inline constexpr std::int32_t HVN_ERR_SMLDATA_MAX_VALUE = 6753;
inline constexpr std::int32_t HVN_ERR_SMLDATA_DOT_NUM = 6754;
inline constexpr std::int32_t HVN_ERR_SMLDATA_WEIGHT_ORDER = 6755;
inline constexpr std::int32_t HVN_ERR_SMLDATA_ZERO_WEIGHT_RATE = 6756;
inline constexpr std::int32_t HVN_ERR_SMLDATA_DOUBLE_GAMMA = 6758;

// Builds the data of every output colour. `requiredGradations` 0 takes the
// first colour's count; every colour must then agree. Null on failure (codes
// 6751-6758 recorded; a row sum above 4080 or a missing rate fail without).
HVNESCP2SmlData* HVNCreateESCP2SmlData(const HVNSmlResParser* parser,
                                       std::int32_t requiredGradations, const HVNClrMgr* clr,
                                       HVNMemMgr* mgr);
// Frees the tables and the data; the first memory-manager error at once;
// 6701 for null data.
std::int32_t HVNDeleteESCP2SmlData(HVNESCP2SmlData* data, HVNMemMgr* mgr);
// Deep copy of all twelve records into `dst`; 1 for a null argument or a
// failed allocation.
std::int32_t HVNCopyESCP2SmlData(const HVNESCP2SmlData* src, HVNESCP2SmlData* dst,
                                 HVNMemMgr* mgr);
// 0 when all twelve records agree in gradation count, dot count and weights.
std::int32_t HVNCheckCoordinationESCP2Sml(const HVNESCP2SmlData* a, const HVNESCP2SmlData* b);
// Gives `dst` a new copy of row `row`'s rate table (its former table is not
// released), the dot count, gradation count and the weights over the dot
// count. 1 for a null argument, a row outside 0..11, a row without a table
// or a failed allocation.
std::int32_t HVNCopyESCP2SmlDataEveryColor(const HVNESCP2SmlData* data,
                                           HVNESCP2SmlDataEveryColor* dst, std::int32_t row,
                                           HVNMemMgr* mgr);
// Reduces a record of 4..6 kinds to three in place: part 1 keeps kinds 0-2,
// part 0 kinds 3.. padded with zeros; rows are packed three wide and the rest
// of the table zeroed; weights 3-5 become 0 (0..2 stay). 1..3 kinds: no
// change. 1 for a null record or table, a part other than 0 or 1, or more
// than 6 kinds.
std::int32_t HVNSplitESCP2SmlDataEveryColor(HVNESCP2SmlDataEveryColor* rec, std::int32_t part);
// Makes every row cumulative from the largest kind down (kind k then holds
// the rate of kinds k and above). 1 for a null record or table.
std::int32_t HVNAddRateESCP2SmlDataEveryColor(HVNESCP2SmlDataEveryColor* rec);
// 0 when rows a and b agree in dot count, weights, gradation count and rates.
std::int32_t HVNCheckSameESCP2SmlDataEveryColor(const HVNESCP2SmlData* data, std::int32_t a,
                                                std::int32_t b);
// Copies the rates when both tables exist and dot count, gradation count and
// weights agree; 1 otherwise.
std::int32_t HVNCopyESCP2SmlDotRate(const HVNESCP2SmlDataEveryColor* src,
                                    HVNESCP2SmlDataEveryColor* dst);
// Restores `dst`'s dot count and weights from row `row`; its gradation count
// and table stay. 1 for a null argument or a row outside 0..11.
std::int32_t HVNResetESCP2SmlDot(const HVNESCP2SmlData* data, HVNESCP2SmlDataEveryColor* dst,
                                 std::int32_t row);
