// Writer of the colour engine's LUT resources (engine resource kind 1), for
// tests, benchmarks and the default resource file.
//
// A LUT resource is "QR", 14 unused bytes, the version as four ASCII digits
// ("5100"), a LE32 directory count, directory entries {4-byte tag, LE32
// offset}, then the chunks, each starting with its tag again. Multi-byte
// fields are little-endian.
//
//   clut  dim, unit size, output type, dim grid counts, unit-size ink codes,
//         dim grid-position lists, grid^dim cells of unit-size bytes
//   mlut  dim, unit size, output type, grid, positions, grid rows
//   egry  dim, unit size, output type, grid, LE16 gamma, 1 unused, maximum
//         index, 2 unused, ink codes, positions, grid rows of LE16 values
//   cdbg  LE16 double gamma at 0, at 255 (colour); mdbg the same (mono)
//   gama  LE16 gamma of the colour table
//   encd  tag only
//   inkd  1 unused, count, codes, LE16 duty per code
//   mnph  dim, unit size, 1 unused, LE16 grid, LE16 gamma, 1 unused,
//         maximum index, 2 unused, ink codes, positions, rows of LE16
//   ctcn  count m, 1 unused, values per entry, rate mode, m types, three
//         ranges {LE16 max, LE16 min}, m tone entries of 4 LE16, m rate
//         entries of 6 LE16
//
// Besides clean resources the writer makes damaged ones: each chunk may carry
// a directory offset of its own, a tag at the chunk that differs from the
// directory's, and every table field can be set to a value that does not fit
// its data; the directory count can be overstated; truncated() cuts a file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/resfile_builder.h"

namespace qrtools {

// One chunk of a LUT resource: its tag and the bytes after the tag.
struct LutChunk {
  std::string tag;                       // directory tag, and tag at the chunk
  Bytes body;
  std::optional<std::string> chunkTag;   // tag written at the chunk instead
  std::optional<std::uint32_t> offset;   // directory offset instead of the real one
};

struct LutResource {
  std::string signature = "QR";
  std::string version = "5100";
  std::optional<std::uint32_t> directoryCount;  // count written instead of chunks.size()
  std::vector<LutChunk> chunks;

  LutResource& add(LutChunk chunk);
  // The chunk with this tag, or null.
  LutChunk* find(const std::string& tag);
  Bytes build() const;
};

// Colour table. unitSize defaults to the ink code count; axisGrid and axisPos
// override the per-axis grid counts and position lists.
struct ClutTable {
  int dim = 3;
  int grid = 0;
  int outputType = 0;
  std::optional<int> unitSize;
  std::vector<std::uint8_t> inkCodes;
  std::vector<std::uint8_t> gridPos;
  std::vector<std::uint8_t> cells;  // grid^dim cells of unit-size bytes
  std::vector<int> axisGrid;
  std::vector<std::vector<std::uint8_t>> axisPos;
};
LutChunk clutChunk(const ClutTable& t);

struct MlutTable {
  int dim = 1;
  int unitSize = 1;
  int outputType = 0;
  int grid = 0;
  std::vector<std::uint8_t> gridPos;
  std::vector<std::uint8_t> rows;  // grid rows of unitSize bytes
};
LutChunk mlutChunk(const MlutTable& t);

struct EgryTable {
  int dim = 1;
  std::optional<int> unitSize;
  int outputType = 0;
  int grid = 0;
  int gamma = 180;
  int maxIndex = 2;  // 255
  std::vector<std::uint8_t> inkCodes;
  std::vector<std::uint8_t> gridPos;
  std::vector<std::int16_t> rows;  // grid rows of unit-size values
};
LutChunk egryChunk(const EgryTable& t);

// "cdbg" or "mdbg".
LutChunk dbgChunk(const std::string& tag, int g0, int g255);
LutChunk gamaChunk(int gamma);
LutChunk encdChunk();

struct InkdTable {
  std::vector<std::uint8_t> codes;
  std::vector<std::int16_t> duties;
};
LutChunk inkdChunk(const InkdTable& t);

struct MnphTable {
  int dim = 1;
  std::optional<int> unitSize;
  int grid = 256;
  int gamma = 220;
  int maxIndex = 3;  // 0xFF00
  std::vector<std::uint8_t> inkCodes;
  std::vector<std::uint8_t> gridPos;
  std::vector<std::uint16_t> rows;  // grid rows of unit-size values
};
LutChunk mnphChunk(const MnphTable& t);

struct CtcnEntry {
  int type = 1;
  std::array<std::int16_t, 4> tone{};
  std::array<std::int16_t, 6> rate{};
};
struct CtcnTable {
  std::optional<int> count;  // entry count written instead of entries.size()
  int perEntry = 4;
  int rateMode = 1;
  std::array<std::array<std::int16_t, 2>, 3> ranges{{{75, -75}, {75, -75}, {75, -75}}};  // {max, min}
  std::vector<CtcnEntry> entries;
};
LutChunk ctcnChunk(const CtcnTable& t);

// Clean presets.
// Grid positions spread evenly: k x 256 / (grid - 1), the last one 255.
std::vector<std::uint8_t> lutGridPositions(int grid);
// Ink amounts of an RGB colour for a set of ink codes: the complements
// c = 255 - R, m = 255 - G, y = 255 - B, black K = min(c, m, y), and C, M, Y
// the complements less K (codes 1, 2, 3, 0). A light ink (4 light cyan,
// 5 light magenta, 7 light black) takes the lower half of its dark ink:
// light = 2 x v for v <= 128, then 255 - 2 x (v - 128); the dark ink then
// prints 2 x (v - 128) from 128 on. Other codes (clear ink and the rest) get
// 0.
std::vector<std::uint8_t> lutSeparate(int r, int g, int b, const std::vector<std::uint8_t>& codes);
// A separation: the ink amounts of an RGB colour for a list of ink codes,
// one byte per code in the list's order.
using LutSeparation =
    std::function<std::vector<std::uint8_t>(int r, int g, int b, const std::vector<std::uint8_t>& codes)>;
// The colour table of that separation (or of `separate`) at `grid` points
// per axis.
ClutTable lutRgbClut(int grid, const std::vector<std::uint8_t>& codes);
ClutTable lutRgbClut(int grid, const std::vector<std::uint8_t>& codes, const LutSeparation& separate);
// RGB colour table: clut of dimension 3 at `grid` points with the
// separation above, "cdbg" 100/100 (linear) and "gama" `gamma`.
LutResource lutPresetRgb(int grid, const std::vector<std::uint8_t>& codes = {1, 2, 3, 0},
                         int gamma = 180);
// 16-gray table of the neutral axis for the same separation (or for
// `separate`), at `grid` points.
EgryTable lutGrayPreset(int grid, const std::vector<std::uint8_t>& codes, int gamma = 180);
EgryTable lutGrayPreset(int grid, const std::vector<std::uint8_t>& codes, int gamma, const LutSeparation& separate);
// Monochrome table: one ink (black), 255 - level at each grid point; "mdbg"
// 100/100, "gama" `gamma`.
LutResource lutPresetMono(int grid, int gamma = 180);
// Four-channel table for inks {1, 2, 3, 0}: each ink is its channel's level,
// cell (a, b, c, e) = {pos[a], pos[b], pos[c], pos[e]}; "cdbg" 100/100.
LutResource lutPresetFourChannel(int grid, int gamma = 180);
// Monochrome-photo table for the given ink codes (which must contain 0):
// 256 rows, black = 256 x level, each other ink a small tint; "inkd" with
// the total duty of code 20, "ctcn" with types 1 to 5 (rate mode 1).
LutResource lutPresetMonoPhoto(const std::vector<std::uint8_t>& codes, int totalDuty = 400,
                               int gamma = 220);

}  // namespace qrtools
