// Printer byte stream decoder (see escp2_decoder.h).
#include "tools/lib/escp2_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace qrtools {

// ---------------------------------------------------------------------------
// Planes
// ---------------------------------------------------------------------------

int EscpPlane::at(int x, int y) const {
  if (x < 0 || y < 0 || y >= static_cast<int>(rows.size())) return 0;
  const auto& row = rows[static_cast<std::size_t>(y)];
  return x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] & 3 : 0;
}

int EscpPlane::timesAt(int x, int y) const {
  if (x < 0 || y < 0 || y >= static_cast<int>(rows.size())) return 0;
  const auto& row = rows[static_cast<std::size_t>(y)];
  return x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] >> 2 : 0;
}

namespace {

// A per-dot record (nozzle, pass, head): -1 where nothing was recorded.
template <typename T>
int RecordAt(const std::vector<std::vector<T>>& rows, int x, int y) {
  if (x < 0 || y < 0 || y >= static_cast<int>(rows.size())) return -1;
  const auto& row = rows[static_cast<std::size_t>(y)];
  return x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] : -1;
}

template <typename T>
void Record(std::vector<std::vector<T>>& rows, long long x, long long y, long long v) {
  if (y >= static_cast<long long>(rows.size())) rows.resize(static_cast<std::size_t>(y) + 1);
  auto& row = rows[static_cast<std::size_t>(y)];
  if (x >= static_cast<long long>(row.size())) row.resize(static_cast<std::size_t>(x) + 1, -1);
  row[static_cast<std::size_t>(x)] = static_cast<T>(v);
}

}  // namespace

int EscpPlane::nozzleAt(int x, int y) const { return RecordAt(nozzles, x, y); }
int EscpPlane::passAt(int x, int y) const { return RecordAt(passes, x, y); }
int EscpPlane::headAt(int x, int y) const { return RecordAt(heads, x, y); }

void EscpPlane::put(int x, int y, int v) {
  if (y >= static_cast<int>(rows.size())) rows.resize(static_cast<std::size_t>(y) + 1);
  auto& row = rows[static_cast<std::size_t>(y)];
  if (x >= static_cast<int>(row.size())) row.resize(static_cast<std::size_t>(x) + 1, 0);
  std::uint8_t& d = row[static_cast<std::size_t>(x)];
  const int times = std::min(63, (d >> 2) + 1);
  d = static_cast<std::uint8_t>((times << 2) | (d & 3) | (v & 3));
  width = std::max(width, x + 1);
  height = std::max(height, y + 1);
}

// ---------------------------------------------------------------------------
// Run-length data
// ---------------------------------------------------------------------------

long long UnpackLine(const std::uint8_t* data, std::size_t at, std::size_t limit, std::size_t n,
                     std::uint8_t* out) {
  const std::size_t begin = at;
  std::size_t got = 0;
  while (got < n) {
    if (at >= limit) return -1;
    const unsigned c = data[at++];
    if (c < 128) {  // literal of c + 1 bytes
      const std::size_t k = c + 1;
      if (got + k > n || at + k > limit) return -1;
      std::memcpy(out + got, data + at, k);
      at += k;
      got += k;
    } else {  // run of 257 - c copies (c = 128 is a run of 129: never written)
      const std::size_t k = 257 - c;
      if (got + k > n || at >= limit) return -1;
      std::memset(out + got, data[at++], k);
      got += k;
    }
  }
  return static_cast<long long>(at - begin);
}

// ---------------------------------------------------------------------------
// Stream
// ---------------------------------------------------------------------------

namespace {

// Input with the spooler's packet framing peeled off. In packet mode a
// command either lies in packets (and may span several) or, where the next
// framing word is no valid one, is one of the driver's own unframed
// commands read straight from the input.
class Source {
 public:
  Source(const std::uint8_t* d, std::size_t n, bool packets, EscpDecodeResult& r)
      : d_(d), n_(n), packets_(packets), r_(r) {}

  // Called before every command; false at the end of the input.
  bool startCommand() {
    plain_ = !packets_;
    if (!packets_) return pos_ < n_;
    while (left_ == 0) {
      if (pos_ >= n_) return false;
      if (!header(false)) {
        plain_ = true;
        return true;
      }
    }
    return true;
  }
  std::size_t offset() const { return pos_; }
  struct State {
    std::size_t pos, left;
    bool plain;
  };
  State save() const { return {pos_, left_, plain_}; }
  void restore(const State& s) {
    pos_ = s.pos;
    left_ = s.left;
    plain_ = s.plain;
  }
  bool atEnd() {
    if (plain_ || !packets_) return pos_ >= n_;
    return left_ == 0 && (pos_ >= n_ || !peekHeader());
  }
  // Next byte, or -1 at the end (or at damaged framing inside a command).
  int get() {
    if (!plain_ && packets_) {
      while (left_ == 0) {
        if (pos_ >= n_ || !header(true)) return -1;
      }
      --left_;
    }
    if (pos_ >= n_) return -1;
    return d_[pos_++];
  }

 private:
  bool peekHeader() const {
    if (pos_ + 2 > n_) return false;
    const unsigned w = d_[pos_] | (d_[pos_ + 1] << 8);
    if (w == 0) return pos_ + 4 <= n_ && d_[pos_ + 3] == 0 && d_[pos_ + 2] != 0;
    return w == 0x7FFD || (w > 0x8000 && w <= 0x8000 + 0x7FFD);
  }
  // Reads a packet header or a marker record; false when the next bytes are
  // none (or, inside a command, when a marker would split it).
  bool header(bool insideCommand) {
    if (!peekHeader()) return false;
    const unsigned w = d_[pos_] | (d_[pos_ + 1] << 8);
    if (w == 0) {
      if (insideCommand) return false;
      r_.markers.push_back(d_[pos_ + 2]);
      pos_ += 4;
      return true;
    }
    left_ = w == 0x7FFD ? 0x7FFD : w - 0x8000;
    pos_ += 2;
    return true;
  }

  const std::uint8_t* d_;
  std::size_t n_;
  bool packets_;
  EscpDecodeResult& r_;
  std::size_t pos_ = 0;
  std::size_t left_ = 0;  // bytes left in the current packet
  bool plain_ = true;
};

// Remote-mode record names the driver writes.
bool KnownRemote(char a, char b) {
  static const char* const kNames[] = {"TI", "JS", "JU", "JH", "HD", "JX", "JE", "LD", "PM", "MI", "SN", "AF",
                                       "US", "EX", "FP", "PP", "IR", "DP", "AC", "PC", "PH", "DR", "IK", "NC",
                                       "CO", "CB", "PI", "NS", "TO", "MT", "MS", "CS", "CE", "CG", "PN", "DN",
                                       "FM"};
  for (const char* n : kNames)
    if (n[0] == a && n[1] == b) return true;
  return false;
}

// ESC ( letters of the commands the driver and the engine write.
bool KnownParen(int c) {
  switch (c) {
    case 'R': case 'G': case 'U': case 'c': case 'C': case 'S': case 'K': case 'E': case 'A':
    case 'D': case 'm': case 'f': case 'e': case 'v': case 'V': case '$': case 'd': case 'j':
    case 'r': case 'i': case 's': case '\\':
      return true;
    default:
      return false;
  }
}

std::int32_t Le(const std::vector<std::uint8_t>& p, std::size_t at, std::size_t bytes) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < bytes && at + i < p.size(); ++i) v |= static_cast<std::uint32_t>(p[at + i]) << (8 * i);
  if (bytes == 2) return static_cast<std::int16_t>(v);
  return static_cast<std::int32_t>(v);
}

class Decoder {
 public:
  Decoder(const std::uint8_t* d, std::size_t n, const EscpGeometry& g, const EscpDecodeOptions& o,
          EscpDecodeResult& r)
      : src_(d, n, o.packets, r), g_(g), o_(o), r_(r) {
    // Codes the geometry does not know get planes after every plane it names.
    firstExtra_ = static_cast<int>(g_.planeCodes.size());
    for (const auto& c : g_.colours) firstExtra_ = std::max(firstExtra_, c.plane + 1);
    newPage();
  }

  void run() {
    while (src_.startCommand()) {
      start_ = src_.offset();
      const int b = src_.get();
      if (b < 0) break;
      if (remote_) {
        remoteRecord(b);
        continue;
      }
      switch (b) {
        case 0x1B: escape(); break;
        case 0x0D: count("CR"); x_ = 0; break;
        case 0x0A: lineFeed(); break;
        case 0x0C: count("FF"); closePage(); break;
        case 0x00: d4Exit(); break;
        default: unknown(start_, static_cast<std::uint8_t>(b), "no command starts with this byte");
      }
    }
    if (page_.dots > 0 || page_.rasterCommands > 0) closePage();
  }

 private:
  void count(const char* name) { ++r_.commands[name]; }
  void unknown(std::size_t at, std::uint8_t b, const char* what) {
    ++r_.unknownCount;
    if (r_.unknown.size() < o_.maxReports) r_.unknown.push_back({at, b, what});
  }
  void error(const std::string& what) {
    if (r_.errors.size() < o_.maxReports) r_.errors.push_back({start_, 0, what});
  }
  // A disagreement between the stream and the geometry's resource, reported
  // once for each text.
  void disagree(const std::string& what) {
    if (disagreements_.insert(what).second) error(what);
  }
  // Reads n bytes of a command; the buffer grows with what is there, so a
  // damaged length costs no more memory than the input holds.
  bool read(std::size_t n, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(std::min<std::size_t>(n, 1 << 16));
    for (std::size_t i = 0; i < n; ++i) {
      const int b = src_.get();
      if (b < 0) {
        error("the stream ends inside a command");
        return false;
      }
      out.push_back(static_cast<std::uint8_t>(b));
    }
    return true;
  }
  // Skips n bytes (false when the input ends first).
  bool skip(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (src_.get() < 0) return false;
    return true;
  }

  // 00 00 00 1B 01, then "@EJL" lines each up to LF ("@EJL 1284.4" and
  // "@EJL" with five blanks as the driver writes them).
  void d4Exit() {
    const Source::State after = src_.save();
    static const std::uint8_t kRest[] = {0x00, 0x00, 0x1B, 0x01};
    for (std::uint8_t want : kRest) {
      if (src_.get() != want) {
        src_.restore(after);
        return unknown(start_, 0x00, "no command starts with this byte");
      }
    }
    count("1284.4 exit");
    while (true) {
      const Source::State before = src_.save();
      if (src_.atEnd() || src_.get() != '@') {
        src_.restore(before);
        return;
      }
      std::string line = "@";
      int ch;
      while ((ch = src_.get()) >= 0 && ch != 0x0A) line.push_back(static_cast<char>(ch));
      if (line.rfind("@EJL", 0) != 0 || ch < 0) return error("a line after the 1284.4 exit is no complete @EJL line");
      count("@EJL line");
    }
  }

  void remoteRecord(int a) {
    if (a == 0x1B) {  // ESC 00 00 00 leaves remote mode
      std::vector<std::uint8_t> p;
      if (!read(3, p)) return;
      if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
        unknown(start_, 0x1B, "ESC inside remote mode that is not its exit");
        return;
      }
      count("remote exit");
      remote_ = false;
      return;
    }
    const int b = src_.get();
    if (b < 0) return error("the stream ends inside a remote record");
    if (!KnownRemote(static_cast<char>(a), static_cast<char>(b))) {
      unknown(start_, static_cast<std::uint8_t>(a), "unknown remote-mode record");
      return;
    }
    std::vector<std::uint8_t> p;
    if (!read(2, p)) return;
    const std::size_t len = p[0] | (p[1] << 8);
    if (!read(len, p)) return;
    const char name[] = {'r', 'e', 'm', 'o', 't', 'e', ' ', static_cast<char>(a), static_cast<char>(b), 0};
    count(name);
  }

  void escape() {
    const int c = src_.get();
    if (c < 0) return error("the stream ends after ESC");
    std::vector<std::uint8_t> p;
    switch (c) {
      case '@': count("ESC @"); return;
      case 'U': if (read(1, p)) count("ESC U"); return;
      case 'r': if (read(1, p)) count("ESC r"); return;
      case 0x19: if (read(1, p)) count("ESC EM"); return;
      case '+':
        if (read(1, p)) {
          count("ESC +");
          lineSpacing_ = p[0];
        }
        return;
      case '$':
        if (read(2, p)) {
          count("ESC $");
          x_ = static_cast<long long>(std::llround((p[0] | (p[1] << 8)) * colsPerUnit()));
        }
        return;
      case '\\':
        if (read(2, p)) {
          count("ESC \\");
          x_ += static_cast<long long>(std::llround(Le(p, 0, 2) * colsPerUnit()));
        }
        return;
      case 0x01: count("ESC 01"); return;
      case 'i': return raster();
      case '(': return paren();
      default: unknown(start_, 0x1B, "ESC with an unknown command letter");
    }
  }

  void paren() {
    const int c = src_.get();
    if (c < 0) return error("the stream ends after ESC (");
    if (!KnownParen(c)) return unknown(start_, 0x1B, "ESC ( with an unknown command letter");
    std::vector<std::uint8_t> p;
    if (!read(2, p)) return;
    const std::size_t len = p[0] | (p[1] << 8);
    if (!read(len, p)) return;
    const std::string name = std::string("ESC ( ") + static_cast<char>(c);
    count(name.c_str());
    switch (c) {
      case 'R':
        if (len == 8 && p[0] == 0 && std::memcmp(&p[1], "REMOTE1", 7) == 0) remote_ = true;
        break;
      case 'U':
        if (len == 1) {
          unitBase_ = 3600;
          unitV_ = unitH_ = p[0];
        } else if (len >= 5) {
          unitBase_ = p[3] | (p[4] << 8);
          unitV_ = p[1];
          unitH_ = p[2];
        }
        if (unitV_ == 0 || unitH_ == 0) error("ESC ( U with a zero unit");
        headChecked_ = false;
        break;
      case 'D':
        if (len >= 4) {
          resBase_ = p[0] | (p[1] << 8);
          resV_ = p[2];
          resH_ = p[3];
          resolutionCommand();
        }
        break;
      case 'e':
        if (len >= 2) {
          dotSize_ = p[1];
          if (g_.dotSize >= 0 && dotSize_ != g_.dotSize)
            disagree("ESC ( e dot size " + std::to_string(dotSize_) + ", the resource's " + std::to_string(g_.dotSize));
        }
        break;
      case 'v':
        if (len == 2 || len >= 4) pos_ += std::llround(Le(p, 0, len == 2 ? 2 : 4) * rowsPerUnit());
        break;
      case '$':
        if (len >= 4) x_ = std::llround(Le(p, 0, 4) * colsPerUnit());
        break;
      case 'd':
        if (len == 0x7FFF) ++r_.dummyBlocks;
        break;
      default:
        break;
    }
  }

  // LF: down by the line spacing (ESC +, n/360 inch; 1/6 inch by default)
  // when the page's row grid is known, and back to the left margin.
  void lineFeed() {
    count("LF");
    if (rowDpi() > 0) pos_ += std::llround(static_cast<double>(rowDpi()) * lineSpacing_ / 360.0);
    x_ = 0;
  }

  // The page grid: the geometry's, else the ESC ( U unit's (0: not known).
  int rowDpi() const {
    if (g_.rowDpi > 0) return g_.rowDpi;
    return unitBase_ > 0 && unitV_ > 0 ? unitBase_ / unitV_ : 0;
  }
  int columnDpi() const {
    if (g_.columnDpi > 0) return g_.columnDpi;
    return unitBase_ > 0 && unitH_ > 0 ? unitBase_ / unitH_ : 0;
  }
  double rowsPerUnit() const {
    if (rowDpi() <= 0 || unitBase_ <= 0) return 1.0;
    return static_cast<double>(rowDpi()) * unitV_ / unitBase_;
  }
  double colsPerUnit() const {
    if (columnDpi() <= 0 || unitBase_ <= 0) return 1.0;
    return static_cast<double>(columnDpi()) * unitH_ / unitBase_;
  }
  // A spacing of `spacing` / r inch on a grid of `dpi` lines per inch, in
  // grid lines: 0 when the stream has given no ESC ( D or there is no grid,
  // -1 when it is no whole number of lines (or none at all).
  long long onGrid(int spacing, int dpi) const {
    if (resBase_ <= 0 || dpi <= 0) return 0;
    const long long lines = static_cast<long long>(dpi) * spacing;
    if (spacing <= 0 || lines % resBase_ != 0) return -1;
    return lines / resBase_;
  }
  long long dotStep() const {
    const long long s = onGrid(resH_, columnDpi());
    if (s > 0) return s;
    return g_.dotStep > 0 && s == 0 ? g_.dotStep : 1;
  }
  long long pitch() const {
    const long long s = onGrid(resV_, rowDpi());
    if (s > 0) return s;
    return g_.nozzlePitch > 0 && s == 0 ? g_.nozzlePitch : 1;
  }

  // ESC ( D: the values the resource gives, if any, must be the stream's.
  void resolutionCommand() {
    headChecked_ = false;
    if (g_.resolution <= 0) return;
    if (resBase_ != g_.resolution || resV_ != g_.nozzleSpacing || resH_ != g_.dotSpacing)
      disagree("ESC ( D r " + std::to_string(resBase_) + ", v " + std::to_string(resV_) + ", h " +
               std::to_string(resH_) + "; the resource's r " + std::to_string(g_.resolution) + ", v " +
               std::to_string(g_.nozzleSpacing) + ", h " + std::to_string(g_.dotSpacing));
  }

  // Before the first raster under a new ESC ( D or ESC ( U: the spacings
  // must fall on the page grid, and give the resource's pitch and step.
  void checkHeadGeometry() {
    if (headChecked_) return;
    headChecked_ = true;
    const long long v = onGrid(resV_, rowDpi());
    const long long h = onGrid(resH_, columnDpi());
    if (v < 0 || h < 0) {
      disagree("ESC ( D spacings v " + std::to_string(resV_) + ", h " + std::to_string(resH_) + " in 1/" +
               std::to_string(resBase_) + " inch are no whole number of rasters and columns of the " +
               std::to_string(columnDpi()) + " x " + std::to_string(rowDpi()) + " page");
      return;
    }
    if (v > 0 && g_.nozzlePitch > 0 && v != g_.nozzlePitch)
      disagree("ESC ( D nozzle pitch " + std::to_string(v) + " rasters; the resource's " +
               std::to_string(g_.nozzlePitch));
    if (h > 0 && g_.dotStep > 0 && h != g_.dotStep)
      disagree("ESC ( D dot step " + std::to_string(h) + " columns; the resource's " + std::to_string(g_.dotStep));
  }

  // ESC i c k b nL nH mL mH [x s0 s1 s2 s3] and its data: m lines of n
  // bytes, raw or each line run-length coded on its own. The 14-byte forms
  // announce the data size s; the data is read line by line and placed as
  // it comes.
  void raster() {
    std::vector<std::uint8_t> h;
    if (!read(7, h)) return;
    const int code = h[0], k = h[1], b = h[2];
    const std::size_t n = h[3] | (h[4] << 8), m = h[5] | (h[6] << 8);
    if (k > 5 || (k > 1 && k < 4)) return error("ESC i with an unknown compression byte");
    int head = -1;
    std::size_t size = 0;
    const bool sized = k >= 4;
    if (sized) {
      std::vector<std::uint8_t> t;
      if (!read(5, t)) return;
      head = t[0] - 1;
      size = static_cast<std::size_t>(static_cast<std::uint32_t>(Le(t, 1, 4)));
    }
    count(sized ? "ESC i (14 bytes)" : "ESC i (9 bytes)");
    const bool rle = k == 1 || k == 5;
    if (k == 4 && size != n * m) {
      error("ESC i raw data size is not n x m");
      skip(size);
      return;
    }
    // 2 bits per dot, also for 3 (a remapped colour).
    Cell cell = beginCell(code, head, b);
    std::vector<std::uint8_t> line(n);
    std::size_t used = 0;  // data bytes read
    for (std::size_t i = 0; i < m; ++i) {
      if (!rle) {
        for (std::size_t j = 0; j < n; ++j) {
          const int v = src_.get();
          if (v < 0) return error("the stream ends inside raster data");
          line[j] = static_cast<std::uint8_t>(v);
        }
        used += n;
      } else {
        std::size_t got = 0;
        while (got < n) {
          if (sized && used >= size) return error("ESC i run-length data shorter than its lines");
          const int c = src_.get();
          if (c < 0) return error("the stream ends inside run-length data");
          ++used;
          const std::size_t run = c < 128 ? static_cast<std::size_t>(c) + 1 : 257 - static_cast<std::size_t>(c);
          if (got + run > n) {
            error("ESC i run-length block runs past its line");
            if (sized && used < size) skip(size - used);
            return;
          }
          const std::size_t bytes = c < 128 ? run : 1;
          if (sized && used + bytes > size) {
            error("ESC i run-length data shorter than its lines");
            skip(size - used);
            return;
          }
          for (std::size_t j = 0; j < bytes; ++j) {
            const int v = src_.get();
            if (v < 0) return error("the stream ends inside run-length data");
            if (c < 128) line[got + j] = static_cast<std::uint8_t>(v);
            else std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(got), run, static_cast<std::uint8_t>(v));
          }
          used += bytes;
          got += run;
        }
      }
      placeLine(cell, i, line);
    }
    if (sized && rle && used != size) {
      error("ESC i run-length data longer than its lines");
      skip(size - used);
    }
    x_ += static_cast<long long>(cell.dots) * cell.step;
  }

  const EscpColourPlace* colour(int code, int head) const {
    const EscpColourPlace* any = nullptr;
    for (const auto& c : g_.colours) {
      if (c.code != code) continue;
      if (c.head == head || head < 0) return &c;
      if (c.head < 0 && any == nullptr) any = &c;
    }
    return any;
  }

  EscpPlane& plane(int index, int code) {
    if (static_cast<std::size_t>(index) >= page_.planes.size()) page_.planes.resize(static_cast<std::size_t>(index) + 1);
    EscpPlane& p = page_.planes[static_cast<std::size_t>(index)];
    p.code = static_cast<std::size_t>(index) < g_.planeCodes.size() ? g_.planeCodes[static_cast<std::size_t>(index)] : code;
    return p;
  }

  // Where the lines of one ESC i land.
  struct Cell {
    int plane;
    int bits;
    long long firstRaster;  // raster of line 0
    long long pitch;        // rasters between lines
    long long x;            // column of dot 0
    long long step;         // columns between dots
    std::size_t dots;       // dots per line (set by the first line)
    long long nozzle;       // virtual nozzle of line 0
    long long nozzleStep;   // virtual nozzles between lines
    int head;
    int pass;               // the command's place among the page's raster commands
  };

  Cell beginCell(int code, int head, int bits) {
    ++page_.rasterCommands;
    const EscpColourPlace* c = colour(code, head);
    int planeIndex;
    int rasterOffset = 0;
    long long lineStep = 1;
    long long subLine = 0;
    if (c != nullptr) {
      if (c->bits > 0 && c->bits != bits)
        disagree("ESC i for colour " + std::to_string(code) + " with " + std::to_string(bits) +
                 " bits per dot; the resource's " + std::to_string(c->bits));
      planeIndex = c->plane;
      rasterOffset = c->rasterOffset;
      lineStep = std::max(1, c->lineStep);
      subLine = c->subLine;
      if (head < 0) head = c->head;
    } else {
      // A code the geometry does not know: a plane of its own.
      if (g_.allColours)
        disagree("ESC i for colour " + std::to_string(code) + (head >= 0 ? " on head " + std::to_string(head + 1) : "") +
                 ", which the resource does not print with");
      auto it = extra_.find(code);
      if (it == extra_.end())
        it = extra_.emplace(code, firstExtra_ + static_cast<int>(extra_.size())).first;
      planeIndex = it->second;
    }
    if (head < 0) head = 0;
    checkHeadGeometry();
    const long long start = static_cast<std::size_t>(head) < g_.headStart.size() ? g_.headStart[static_cast<std::size_t>(head)] : 0;
    EscpPlane& p = plane(planeIndex, code);
    p.bits = std::max(p.bits, bits == 1 ? 1 : 2);
    const long long pt = pitch();
    const long long step = dotStep();
    if (page_.rasterCommands == 1) {
      page_.nozzlePitch = static_cast<int>(pt);
      page_.dotStep = static_cast<int>(step);
      page_.dotSize = dotSize_;
    }
    const Cell cell{planeIndex, bits == 1 ? 1 : 2, pos_ + rasterOffset + (start + subLine) * pt, pt * lineStep, x_, step, 0,
                    start + subLine, lineStep, head, page_.rasterCommands - 1};
    if (o_.recordNozzles) page_.passes.push_back({planeIndex, head, cell.firstRaster, cell.x});
    return cell;
  }

  void placeLine(Cell& cell, std::size_t i, const std::vector<std::uint8_t>& line) {
    EscpPlane& p = page_.planes[static_cast<std::size_t>(cell.plane)];
    const int bits = cell.bits;
    cell.dots = line.size() * 8 / static_cast<std::size_t>(bits);
    const int mask = (1 << bits) - 1;
    const long long y = cell.firstRaster + static_cast<long long>(i) * cell.pitch;
    for (std::size_t d = 0; d < cell.dots; ++d) {
      const std::size_t bit = d * static_cast<std::size_t>(bits);
      const int v = (line[bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & mask;
      if (v == 0) continue;
      const long long x = cell.x + static_cast<long long>(d) * cell.step;
      ++page_.dots;
      if (static_cast<std::size_t>(cell.head) >= page_.headDots.size()) page_.headDots.resize(static_cast<std::size_t>(cell.head) + 1);
      ++page_.headDots[static_cast<std::size_t>(cell.head)];
      if (x < 0 || y < 0 || x >= o_.maxColumns || y >= o_.maxRasters) {
        ++page_.outside;
        continue;
      }
      if (p.timesAt(static_cast<int>(x), static_cast<int>(y)) > 0) ++page_.repeated;
      p.put(static_cast<int>(x), static_cast<int>(y), v);
      if (o_.recordNozzles) {
        Record(p.nozzles, x, y, cell.nozzle + static_cast<long long>(i) * cell.nozzleStep);
        Record(p.passes, x, y, cell.pass);
        Record(p.heads, x, y, cell.head);
      }
    }
  }

  void newPage() {
    page_ = EscpPage{};
    pos_ = g_.startPosition;
    x_ = 0;
  }
  void closePage() {
    r_.pages.push_back(std::move(page_));
    newPage();
  }

  Source src_;
  const EscpGeometry& g_;
  const EscpDecodeOptions& o_;
  EscpDecodeResult& r_;
  EscpPage page_;
  std::map<int, int> extra_;  // unknown colour code -> its plane
  int firstExtra_ = 0;
  std::size_t start_ = 0;
  bool remote_ = false;
  long long pos_ = 0;  // head position, rasters
  long long x_ = 0;    // horizontal position, columns
  int unitBase_ = 0, unitV_ = 1, unitH_ = 1;
  int resBase_ = 0, resV_ = 0, resH_ = 0;
  int dotSize_ = -1;
  bool headChecked_ = false;  // the ESC ( D spacings were checked against the grid and the resource
  std::set<std::string> disagreements_;
  int lineSpacing_ = 60;  // 1/360 inch
};

}  // namespace

EscpDecodeResult DecodeEscp(const std::uint8_t* data, std::size_t size, const EscpGeometry& geometry,
                            const EscpDecodeOptions& options) {
  EscpDecodeResult r;
  Decoder(data, size, geometry, options, r).run();
  return r;
}

// ---------------------------------------------------------------------------
// Preview
// ---------------------------------------------------------------------------

namespace {

// Approximate ink colours of the ESC/P colour codes (what remains of white
// light under a full dot).
std::array<int, 3> InkColour(int code) {
  switch (code & 0xFF) {
    case 0x00: return {0, 0, 0};          // black
    case 0x01: return {255, 0, 255};      // magenta
    case 0x02: return {0, 255, 255};      // cyan
    case 0x04: return {255, 255, 0};      // yellow
    case 0x05: return {60, 60, 60};       // photo black
    case 0x06: return {60, 60, 60};       // matte black
    case 0x08: return {230, 40, 40};      // red
    case 0x09: return {40, 40, 230};      // blue
    case 0x0A: return {255, 140, 0};      // orange
    case 0x10: return {150, 150, 150};    // light black
    case 0x11: return {255, 160, 255};    // light magenta
    case 0x12: return {160, 255, 255};    // light cyan
    case 0x30: return {200, 200, 200};    // light light black
    case 0x40: return {90, 90, 90};
    default: return {128, 128, 128};
  }
}

}  // namespace

EscpImage RenderPreview(const EscpPage& page, int scale) {
  scale = std::max(1, scale);
  int w = 0, h = 0;
  for (const auto& p : page.planes) {
    w = std::max(w, p.width);
    h = std::max(h, p.height);
  }
  EscpImage img;
  img.width = (w + scale - 1) / scale;
  img.height = (h + scale - 1) / scale;
  // Each dot is composited at 1:1 (the fraction of white light left per
  // channel, every ink multiplying in its transmission weighted by the
  // dot's size); a downscaled pixel is the mean of its scale x scale dots
  // (white outside the page).
  std::vector<double> light(static_cast<std::size_t>(img.width) * img.height * 3, 0.0);
  std::vector<double> row(static_cast<std::size_t>(w) * 3);
  const double share = 1.0 / (static_cast<double>(scale) * scale);
  for (int y = 0; y < img.height * scale; ++y) {
    std::fill(row.begin(), row.end(), 1.0);
    for (const auto& p : page.planes) {
      if (y >= static_cast<int>(p.rows.size())) continue;
      const auto ink = InkColour(p.code);
      const double full = p.bits == 1 ? 1.0 : 3.0;
      const auto& dots = p.rows[static_cast<std::size_t>(y)];
      for (int x = 0; x < static_cast<int>(dots.size()); ++x) {
        const int v = dots[static_cast<std::size_t>(x)] & 3;
        if (v == 0) continue;
        const double cover = std::min(1.0, v / full);
        for (int k = 0; k < 3; ++k)
          row[static_cast<std::size_t>(x) * 3 + k] *= 1.0 - cover * (1.0 - ink[static_cast<std::size_t>(k)] / 255.0);
      }
    }
    double* out = &light[static_cast<std::size_t>(y / scale) * img.width * 3];
    for (int x = 0; x < img.width * scale; ++x)
      for (int k = 0; k < 3; ++k)
        out[static_cast<std::size_t>(x / scale) * 3 + k] += share * (x < w ? row[static_cast<std::size_t>(x) * 3 + k] : 1.0);
  }
  img.rgb.resize(light.size());
  for (std::size_t i = 0; i < light.size(); ++i)
    img.rgb[i] = static_cast<std::uint8_t>(std::lround(std::clamp(light[i], 0.0, 1.0) * 255.0));
  return img;
}

// ---------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------

namespace {

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& body) {
  Be32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t crcFrom = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = crcFrom; i < out.size(); ++i) c = CrcTable()[(c ^ out[i]) & 0xFF] ^ (c >> 8);
  Be32(out, c ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const EscpImage& image) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  Be32(ihdr, static_cast<std::uint32_t>(image.width));
  Be32(ihdr, static_cast<std::uint32_t>(image.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
  Chunk(out, "IHDR", ihdr);
  // Scanlines: filter byte 0 then the row.
  std::vector<std::uint8_t> raw;
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  raw.reserve((row + 1) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), image.rgb.begin() + static_cast<std::ptrdiff_t>(y * row),
               image.rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  // zlib stream: header 78 01, stored blocks of at most 65535 bytes
  // (BFINAL on the last, LEN and its complement little-endian), Adler-32.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t len = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(len));
    z.push_back(static_cast<std::uint8_t>(len >> 8));
    z.push_back(static_cast<std::uint8_t>(~len));
    z.push_back(static_cast<std::uint8_t>(~len >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, (b << 16) | a);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

// ---------------------------------------------------------------------------
// Summary
// ---------------------------------------------------------------------------

std::string SummarizeEscp(const EscpDecodeResult& r) {
  std::string s;
  char line[256];
  std::snprintf(line, sizeof line, "pages: %zu, unknown bytes: %zu, damaged commands: %zu, dummy blocks: %d\n",
                r.pages.size(), r.unknownCount, r.errors.size(), r.dummyBlocks);
  s += line;
  for (const auto& [name, n] : r.commands) {
    std::snprintf(line, sizeof line, "  %-22s %d\n", name.c_str(), n);
    s += line;
  }
  for (std::size_t i = 0; i < r.pages.size(); ++i) {
    const EscpPage& p = r.pages[i];
    std::snprintf(line, sizeof line, "page %zu: %d raster commands, %lld dots, %lld printed again, %lld outside\n",
                  i + 1, p.rasterCommands, p.dots, p.repeated, p.outside);
    s += line;
    if (p.rasterCommands > 0) {
      std::snprintf(line, sizeof line, "  nozzle pitch %d rasters, dot step %d columns, dot size %d\n", p.nozzlePitch,
                    p.dotStep, p.dotSize);
      s += line;
    }
    for (std::size_t k = 0; k < p.planes.size(); ++k) {
      const EscpPlane& pl = p.planes[k];
      if (pl.bits == 0) continue;  // no ESC i named it
      long long dots = 0, again = 0;
      for (const auto& row : pl.rows)
        for (std::uint8_t d : row) {
          dots += (d >> 2) != 0;
          again += (d >> 2) > 1;
        }
      std::snprintf(line, sizeof line, "  plane %zu: colour %02X, %d bits, %d x %d, %lld dots, %lld printed more than once\n",
                    k, pl.code, pl.bits, pl.width, pl.height, dots, again);
      s += line;
    }
  }
  for (const auto& u : r.unknown) {
    std::snprintf(line, sizeof line, "unknown byte %02X at offset %zu: %s\n", u.byte, u.offset, u.what.c_str());
    s += line;
  }
  for (const auto& e : r.errors) {
    std::snprintf(line, sizeof line, "damaged command at offset %zu: %s\n", e.offset, e.what.c_str());
    s += line;
  }
  return s;
}

}  // namespace qrtools
