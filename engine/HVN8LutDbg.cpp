#include "engine/HVN8LutDbg.h"

#include "engine/HVN8ESCP2LutColor.h"

namespace {

// Divisor of the decode curve at 1/32 ink step u = 8160 - j (j = 32 v for
// ink value v): the gamma at 255 plus the quadratic term of the difference,
// all unsigned 32-bit with wrapping products, as the tables are defined.
DWORD Divisor(LONG g0, LONG g255, DWORD u) {
  const DWORD m = static_cast<DWORD>(g255) * 8160u / 100u;
  const DWORD diff = static_cast<DWORD>(g0) - static_cast<DWORD>(g255);
  return m + ((diff * u) / 100u) * u / 8160u;
}

}  // namespace

LONG HVNGetDbgDecTable(DWORD* table, LONG g0, LONG g255) {
  if (table == nullptr) return 1;
  for (DWORD v = 0; v < 256; ++v) {
    const DWORD d = Divisor(g0, g255, 8160u - 32u * v);
    if (d == 0) return 1;
    table[v] = (v * 2088960u) / d;  // 2088960 = 255 x 8192
  }
  return 0;
}

LONG HVNGetDbgEncTable(DWORD* table, LONG g0, LONG g255) {
  if (table == nullptr) return 1;
  const DWORD c = static_cast<DWORD>(g255) * 8160u / 100u;
  if (c == 0) return 1;
  const DWORD lim = 532684800u / c;  // 532684800 = 65280 x 8160
  // Decode curve at ink value j / 32.
  auto amountAt = [&](DWORD j, DWORD* out) {
    const DWORD d = Divisor(g0, g255, 8160u - j);
    if (d == 0) return false;
    *out = (j * 65280u) / d;
    return true;
  };
  DWORD i = 0;
  DWORD last = 0;
  for (DWORD k = 0; k < 256; ++k) {
    table[k] = i;
    if (k == 255) break;
    DWORD target = 256u * (k + 1);
    if (target > lim) target = lim;
    if (target <= last) continue;
    DWORD e = 0;
    do {
      if (++i > 8160u) return 1;
      if (!amountAt(i, &e)) return 1;
    } while (e < target);
    last = e;
  }
  table[256] = table[255];
  return 0;
}

LONG HVNCheckDbgPair(LONG g0, LONG g255) {
  if (g0 == -1) return HVN_ERR_LUT_DBG0;
  if (g255 == -1 || g255 < 100) return HVN_ERR_LUT_DBG255;
  if (g0 < g255) return HVN_ERR_LUT_DBG0;
  // A large g0 - g255 wraps the quadratic term; take the table as it would
  // be built and refuse divisors of 0 and amounts the kernels cannot encode.
  DWORD decode[256];
  if (HVNGetDbgDecTable(decode, g0, g255) != 0) return HVN_ERR_LUT_DBG0;
  for (DWORD v : decode) {
    if (v > HVN_LUT_ENCODE_MAX_AMOUNT) return HVN_ERR_LUT_DBG0;
  }
  return 0;
}
