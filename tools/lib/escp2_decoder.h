// Printer byte stream decoder: turns an ESC/P2 stream as the driver writes
// it back into per-colour dot planes, so that tests can check that every
// dot of a page was printed, and printed once.
//
// The decoder models the printer, not the driver: it reads the stream and
// (optionally) the microweave model resource, nothing else.
//
// Stream layers it understands:
//   - the spooler's packet framing (length word 0x7FFD for a full buffer,
//     0x8000 + n for a flushed one, word 0 + code word for a marker record),
//     with the driver's unframed job framing between packets;
//   - the IEEE 1284.4 exit with its "@EJL" lines;
//   - remote mode: ESC ( R ... "REMOTE1", two-letter records with a 16-bit
//     length, up to ESC 00 00 00;
//   - ESC/P2: every ESC ( X command with its 16-bit length (the 32 KiB
//     dummy ESC ( d blocks included), ESC @, ESC U, ESC r, ESC EM, ESC +,
//     ESC $, ESC \, CR, LF, FF, and both ESC i raster forms with raw or
//     run-length (PackBits) data.
//
// Placement. The head position starts at the geometry's start position at
// every page and moves with every ESC ( v. Line i of an ESC i command for
// colour code c lands on raster
//     head position + colour offset(c) + (head start(head) + i x step(c) + sub(c)) x pitch
// (step and sub: the split sub-line of the code, 1 and 0 for a whole line)
// and dot p of the line on column x + p x dot step, where x is the
// horizontal position (ESC ( $, 0 after CR and LF, advanced past the printed
// dots otherwise). LF moves the head down by the ESC + line spacing. FF
// ends the page; the next page starts again at the start position.
//
// The page grid (columns and rasters per inch) is the geometry's when it
// names one, else the one the stream's ESC ( U unit sets. Feeds and
// positions are converted from ESC ( U units to that grid. The nozzle pitch
// and the dot step come from the stream's own ESC ( D (spacings v and h in
// 1/r inch: pitch = rows per inch x v / r, step = columns per inch x h / r)
// and the dot depth from each ESC i; the geometry's pitch and step stand in
// only while the stream has given no ESC ( D or no grid (1 when it has none
// either), and without any grid positions are taken as columns and rasters.
//
// Cross-check. A geometry read from a model resource also says what the
// stream must carry: the ESC ( D values of the print mode's ESC block, its
// ESC ( e dot size, the bits per dot of every colour, and the nozzle pitch
// and dot step of its microweave unit and ring buffer. Every disagreement
// with the stream is reported as an error (once per kind and values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qrtools {

// Where one ESC i colour code prints.
struct EscpColourPlace {
  int code = 0;          // the colour code as it appears in ESC i
  int plane = 0;         // plane of the decoded page
  int head = -1;         // head that carries it (-1: the 14-byte form's count byte tells)
  int rasterOffset = 0;  // rasters between the head position and the colour's first nozzle
  // Split nozzle lines: the colour's nozzle line is split into lineStep
  // sub-lines of their own code; line i of this sub-line is nozzle
  // i x lineStep + subLine of the line (1 and 0: not split).
  int lineStep = 1;
  int subLine = 0;
  int bits = 0;  // bits per dot the ESC i of this code must announce (0: not known)
  bool operator==(const EscpColourPlace&) const = default;
};

struct EscpGeometry {
  std::vector<EscpColourPlace> colours;  // codes not listed get a plane of their own, head 0
  // The list holds every code (and head) the model prints with: an ESC i
  // outside it is reported as a disagreement.
  bool allColours = false;
  std::vector<int> planeCodes;           // plane -> model colour code (for names and preview)
  std::vector<int> headStart;            // first virtual nozzle of each head (empty: all 0)
  // What the stream's ESC ( D must give, in rasters between adjacent
  // nozzles and columns between two dots of a pass line (0: not known).
  // They stand in for the stream only while it has given no ESC ( D or no
  // page grid.
  int nozzlePitch = 0;
  int dotStep = 0;
  // The ESC ( D and ESC ( e values the stream must carry (resolution 0 and
  // dot size -1: not known).
  int resolution = 0;
  int nozzleSpacing = 0;
  int dotSpacing = 0;
  int dotSize = -1;
  int startPosition = 0; // head position at the start of every page, in rasters
  int columnDpi = 0;     // page grid; 0: the one the stream's ESC ( U unit sets
  int rowDpi = 0;
};

// Reads the colour and head tables of the microweave model resource (type
// 4000; raw or compressed) for a print mode and paper source, the pitch of
// its microweave unit `type` (0..3), the colour offsets (each colour's
// first-nozzle offset r taken as -r rasters, normalised over the model's
// colours so that the largest is 0), the dot step: the ring buffer's
// repeat R = horizontal dot count / repeat divisor (a pass line holds every
// R-th column), 1 when that is no repeat the ring buffer accepts (1, 2, 4,
// 8, 16), and what the stream must carry: the ESC block's ESC ( D values
// (r, r / vertical divisor, r / horizontal divisor), its dot size and bits
// per dot (3 for a code its remap table replaces); its colour list is the
// model's whole list. The page grid is left to
// the caller or the stream. Returns 0 or the reader's result code.
int LoadEscpGeometry(const std::vector<std::uint8_t>& resource, std::uint32_t printModeId,
                     std::uint32_t paperSource, int microweaveType, EscpGeometry* out);

struct EscpDecodeOptions {
  bool packets = false;  // the stream is the spooler's packet stream
  std::size_t maxReports = 1000;  // unknown bytes kept (all are counted)
  int maxColumns = 1 << 20;       // dots beyond these count as outside the page
  int maxRasters = 1 << 20;
  // Keep, per dot, the virtual nozzle, the pass and the head that last
  // printed it (EscpPlane::nozzleAt, passAt, headAt).
  bool recordNozzles = false;
};

// One decoded plane of a page. Each raster holds one byte per dot up to its
// last printed column: the OR of the values printed (bits 0-1) and how many
// times a non-zero value landed there (bits 2-7, saturating at 63).
struct EscpPlane {
  int code = 0;   // model colour code (or the stream's code when unmapped)
  int bits = 0;   // largest bits per dot seen
  int width = 0;  // columns 0 .. width - 1 hold every dot
  int height = 0;  // rasters 0 .. height - 1 hold every dot
  std::vector<std::vector<std::uint8_t>> rows;
  int at(int x, int y) const;       // the dot's value (0 outside)
  int timesAt(int x, int y) const;  // times printed (0 outside)
  void put(int x, int y, int v);    // one more print of value v (x, y >= 0)
  // With EscpDecodeOptions::recordNozzles: the virtual nozzle (head start +
  // line x sub-line step + sub-line) that last printed the dot, -1 none.
  std::vector<std::vector<std::int32_t>> nozzles;
  int nozzleAt(int x, int y) const;
  // With recordNozzles as well: the pass, i.e. the place of the ESC i that
  // last printed the dot among the page's raster commands (0 = the page's
  // first; EscpPage::passes says where it stood), and its head; -1 none.
  std::vector<std::vector<std::int32_t>> passes;
  std::vector<std::vector<std::int16_t>> heads;
  int passAt(int x, int y) const;
  int headAt(int x, int y) const;
};

// Where one raster command of a page printed: its plane and head, the
// raster of its line 0 and the column of its dot 0.
struct EscpPass {
  int plane = 0;
  int head = 0;
  long long firstRaster = 0;
  long long x = 0;
  bool operator==(const EscpPass&) const = default;
};

struct EscpPage {
  // Planes by index: the geometry's planes first, then the stream's other
  // colour codes in the order they appear. A plane no ESC i named stays
  // empty (bits 0).
  std::vector<EscpPlane> planes;
  // The stream's head geometry at the page's first ESC i (0 and -1: none).
  int nozzlePitch = 0;  // rasters between adjacent nozzles
  int dotStep = 0;      // columns between two dots of a pass line
  int dotSize = -1;     // ESC ( e value
  long long dots = 0;         // non-zero dots placed
  long long repeated = 0;     // placements on a dot already printed
  long long outside = 0;      // dots at a negative raster or column, or beyond the limits (not stored)
  std::vector<long long> headDots;  // non-zero dots placed, per head that printed them
  int rasterCommands = 0;
  std::vector<EscpPass> passes;     // with recordNozzles: one per raster command, in stream order
};

struct EscpReport {
  std::size_t offset = 0;  // offset in the input
  std::uint8_t byte = 0;
  std::string what;
};

struct EscpDecodeResult {
  std::vector<EscpPage> pages;           // closed by FF; a last page with dots is kept too
  std::vector<EscpReport> unknown;       // bytes that start no known command (first maxReports)
  std::size_t unknownCount = 0;
  std::vector<EscpReport> errors;        // damaged commands (run-length overrun, truncation) and
                                         // disagreements with the geometry's resource
  std::map<std::string, int> commands;   // command name -> count
  std::vector<int> markers;              // marker codes of the packet stream
  int dummyBlocks = 0;                   // 32 KiB ESC ( d blocks skipped
  bool ok() const { return unknownCount == 0 && errors.empty(); }
};

EscpDecodeResult DecodeEscp(const std::uint8_t* data, std::size_t size, const EscpGeometry& geometry,
                            const EscpDecodeOptions& options = {});

// PackBits decode of one line of exactly n bytes from data[at..limit).
// Returns the bytes consumed, or -1 when the data ends early or a block
// runs past n.
long long UnpackLine(const std::uint8_t* data, std::size_t at, std::size_t limit, std::size_t n,
                     std::uint8_t* out);

// Preview: the page's inks composited over white, each plane's dots
// darkening by the ink's colour (by model colour code) and the dot's value;
// `scale` >= 1 averages scale x scale dots per pixel. RGB, 8 bits.
struct EscpImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};
EscpImage RenderPreview(const EscpPage& page, int scale);

// PNG file of an RGB image (8 bits per sample, stored deflate blocks).
std::vector<std::uint8_t> EncodePng(const EscpImage& image);

// Human-readable summary of the decode; of each page the planes the stream
// printed to.
std::string SummarizeEscp(const EscpDecodeResult& result);

}  // namespace qrtools
