// Nozzle-line colour codes of the feature modules (see zoth_nozzleline.h).
#include "microweave/zoth_nozzleline.h"

int ZothOrderNozzleLineCodes(std::uint8_t* lines, int n, const std::uint8_t* list, int t, int few) {
  if (n <= 0 || lines == nullptr) return 0;
  if (t < n) return few;
  // Reverses the tail of the list: with n = 3 and t = 5, lines receive list[4], list[3], list[2],
  // so list[0] and list[1] go unused.
  for (int i = 0; i < n; ++i) lines[i] = list[t - 1 - i];
  return 0;
}

int ZothOrderSplitNozzleLineCodes(std::uint8_t* lines, int n, int c, int m,
                                  const std::uint8_t* split, int noColor, int few) {
  if (n <= 0 || lines == nullptr) return 0;
  if (c == 0) return noColor;
  // Multiplies in 64 bits so a large c times m cannot overflow.
  if (static_cast<long long>(c) * m < n) return few;
  int line = 0;
  for (int g = 0; g < c && line < n; ++g) {
    // With c = 2, m = 3 and n = 4, group 0 copies all three codes of row 1, and group 1 copies
    // only the first code of row 0.
    const std::uint8_t* colour = split + static_cast<long long>(c - 1 - g) * m;
    for (int k = 0; k < m && line < n; ++k) lines[line++] = colour[k];
  }
  return 0;
}

int ZothFindNozzleLine(const std::uint8_t* lines, int n, int code) {
  if (lines == nullptr) return 0;
  const auto wanted = static_cast<std::uint8_t>(code);
  for (int i = 0; i < n; ++i) {
    if (lines[i] == wanted) return i;
  }
  return 0;
}
