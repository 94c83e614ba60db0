// Dot-size (SML) record of one colour: per input gradation, the rates of each
// dot kind on the 12-bit scale whose full coverage is 4080.
#pragma once

#include <cstdint>

struct HVNESCP2SmlDataEveryColor {
  std::int32_t gradationNum;  // rows of the rate table
  std::int32_t dotNum;        // dot kinds per row, 0..6
  std::int32_t dotWeight[6];  // weights of the kinds (0 beyond dotNum)
  std::int32_t* rate;         // gradationNum x dotNum rates, row-major
};
