// Per-nozzle-line colour codes shared by the nozzle-line feature modules.
// Each module keeps the ESC/P colour code of each of its N nozzle lines and
// finds a line by its code (the first line with that code; line 0 when none
// has it).
#pragma once

#include <cstdint>

// Line i of the N lines gets list[T - 1 - i] (the resource lists colours in
// the opposite order to the nozzle lines). Answers `few` when T < N; nothing
// to do (0) when N is 0 or the module has no code array.
int ZothOrderNozzleLineCodes(std::uint8_t* lines, int n, const std::uint8_t* list, int t, int few);

// Split form: group g of m lines takes the m sub-line codes of colour
// C - 1 - g of the first head (split table by head, colour, sub-line); only
// the first N codes are stored. Answers `noColor` when C is 0, `few` when
// C x m < N; nothing to do (0) as above.
int ZothOrderSplitNozzleLineCodes(std::uint8_t* lines, int n, int c, int m,
                                  const std::uint8_t* split, int noColor, int few);

// Index of the first line whose code is `code` (compared as bytes), else 0.
int ZothFindNozzleLine(const std::uint8_t* lines, int n, int code);
