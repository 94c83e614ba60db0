// Writers of the dot-size (SML) test data: the SML resource, the rate
// resource, the correct-mode resource (number 991), the printer-ID blob and
// the calibration blob, each from a plain description, with clean presets
// and lists of damaged variants that a parser must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/resfile_builder.h"

namespace qrtools {

// A damaged resource or blob with the detail code its parser records
// (0: refused without a code of its own).
struct DamagedData {
  std::string name;
  Bytes bytes;
  std::int32_t code;
};

// ---- SML resource --------------------------------------------------------

struct SmlColorDesc {
  int code = 0;
  std::vector<int> storedWeights;      // per dot kind, the weight x 10 as stored
  std::vector<std::vector<int>> rates;  // [kind][gradation], 0..65535
  int maxValue = 4080;
  int elementSize = 2;                 // bytes per stored rate; 1 stores the low byte
  int dbGamma0 = 100;
  int dbGamma255 = 100;
  // Dot count the rate block states; -1 = the number of kinds.
  int rateBlockDotNum = -1;
};

struct SmlResourceDesc {
  int gradations = 256;
  std::vector<SmlColorDesc> colors;
  std::uint32_t version = 5;
  // An extra type-1 table written before the real one whose records hold
  // seven kinds: a parser must use only the later table.
  bool staleDotTable = false;
};

Bytes BuildSmlResource(const SmlResourceDesc& desc);

// Clean preset: the given colour codes, each with `dotKinds` kinds of weight
// 10, 20, 30, ... (stored 100, 200, ...) and rates whose row sum at
// gradation g is 16 g spread over the kinds (kind k gets (16 g + k) / kinds),
// so gradation 255 of 256 reaches 4080.
SmlResourceDesc SmlPreset(const std::vector<int>& codes, int dotKinds, int gradations = 256);

// Dot sizes that follow the tone: each code with the given dot weights
// (smallest first, as stored: weight x 10), and at gradation g of n the ink
// amount t = g / (n - 1) of the full amount (every dot the largest kind)
// laid down as dots of mean weight w(t) = w first + (w last - w first) x t,
// each rate mixing the two kinds whose weights enclose w(t). The light tones
// print mostly the smallest dots, the share of larger dots rises with the
// ink amount, and the last gradation prints the largest kind only, at the
// full rate 4080; the ink laid down (rates times weights) grows in step
// with g.
SmlResourceDesc SmlTonePreset(const std::vector<int>& codes, const std::vector<int>& storedWeights,
                              int gradations = 256);

// Damaged variants of SmlPreset({1, 2, 3, 0}, 3).
std::vector<DamagedData> SmlDamagedVariants();

// ---- Rate resource -------------------------------------------------------

struct RateTwoPoint {
  int x0, y0, x1, y1;
};

struct RateRecordDesc {
  int code = 0;
  std::vector<std::optional<RateTwoPoint>> points;  // per dot index; none = offset 0
};

struct RateResourceDesc {
  int pointNum = 3;
  std::vector<RateRecordDesc> records;
  int version = 1;
  int format = 1;
  int kept = 0;
};

Bytes BuildRateResource(const RateResourceDesc& desc);
// Every code with `kinds` dot indexes of the line (0, 64) - (255, 192): id 0
// gives 0.75, id 255 gives 1.25.
RateResourceDesc RatePreset(const std::vector<int>& codes, int kinds);
std::vector<DamagedData> RateDamagedVariants();

// ---- Correct-mode resource (number 991) ----------------------------------

struct CfgName {
  std::string text;
  int number = 0;
};

struct CfgRecordDesc {
  int inkSet = 0;
  int dotMode = 0;
  int micro = 0xFF;   // micro-name number, 0xFF = any
  int inkSetName = 0xFF;
  int block = 0;      // index into the blocks
};

struct CfgBlockDesc {
  int rows = 0;
  int perRow = 1;
  std::vector<int> positions;  // rows x perRow; 0xFF / 0xFFFF empty
};

struct CfgResourceDesc {
  int version = 2;  // 2: one-byte positions, 3: two-byte
  std::vector<CfgName> micro;
  std::vector<CfgName> inkSets;
  std::vector<CfgRecordDesc> records;
  std::vector<CfgBlockDesc> blocks;
};

Bytes BuildCfgResource(const CfgResourceDesc& desc);
// Micro names "MW1" (1) and "MW10" (2), ink-set name "CMYK" (1); one record
// for ink set 1, dot mode 2 and micro "MW1"/"CMYK" whose block gives colour
// row r (dither-offset order, one row per kind) the single position r.
CfgResourceDesc CfgPreset();
std::vector<DamagedData> CfgDamagedVariants();

// ---- Blobs ---------------------------------------------------------------

// Printer-ID blob holding `ids`: first byte 0x20 and a one-byte count, or
// (wide) 0x30 and a 16-bit count; the count is ids + 1.
Bytes BuildPrinterIdBlob(const std::vector<int>& ids, bool wide = false);
std::vector<DamagedData> PrinterIdDamagedVariants();

struct CalibCurve {
  int id = 0;                // output colour code
  std::vector<int> values;   // 256 signed 16-bit entries
};

// Calibration blob (version 400, 256 entries, 12 slots); the stated total
// size is the blob's length.
Bytes BuildCalibBlob(const std::vector<CalibCurve>& curves);
// The identity curve: entry k = 16 k, a position of k << 8 once scaled by 16.
CalibCurve IdentityCalibCurve(int id);
std::vector<DamagedData> CalibDamagedVariants();

}  // namespace qrtools
