/*
 * Serializes plain descriptions into the SML, rate and correct-mode resources and the printer-ID
 * and calibration blobs, and builds lists of damaged copies, each paired with the detail code a
 * parser should record. Each builder writes a fixed header with PutLE16 and PutLE32, then appends
 * records at the end. It notes each record's start with Here and fills in header or directory
 * offsets once those positions are known. The *DamagedVariants functions start from a clean
 * preset's bytes and let Variants patch single bytes or words, truncate, or add a whole rebuilt
 * resource, then hand the list back with Take.
 */
#include "tools/lib/sml_resources.h"

#include <algorithm>
#include <cmath>

namespace qrtools {

namespace {

// Overwrites bytes already in place, low byte first; unlike appendLE16 it never grows the buffer,
// so the position must already be inside it.
void PutLE16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The offset the next appended byte will get, taken just before a record is written so its start
// can be stored in a table later.
std::uint32_t Here(const Bytes& b) { return static_cast<std::uint32_t>(b.size()); }

// Collects damaged copies of one clean resource.
class Variants {
 public:
  // Every damaged copy starts from this clean buffer; the helpers below never change it.
  explicit Variants(Bytes good) : good_(std::move(good)) {}
  // A copy with one byte, or one 32-bit word, replaced.
  void Byte(std::string name, std::size_t at, std::uint8_t value, std::int32_t code) {
    Bytes b = good_;
    b[at] = value;
    Add(std::move(name), std::move(b), code);
  }
  void Word(std::string name, std::size_t at, std::uint32_t value, std::int32_t code) {
    Bytes b = good_;
    PutLE32(b, at, value);
    Add(std::move(name), std::move(b), code);
  }
  // The first `keep` bytes.
  void Cut(std::string name, std::size_t keep, std::int32_t code) {
    // A keep larger than the buffer yields an unchanged copy rather than reading past the end.
    Bytes b(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(std::min(keep, good_.size())));
    Add(std::move(name), std::move(b), code);
  }
  void Add(std::string name, Bytes bytes, std::int32_t code) {
    out_.push_back({std::move(name), std::move(bytes), code});
  }
  // Moves the list out, so out_ is left valid but unspecified; call it once, after all variants
  // are added.
  std::vector<DamagedData> Take() { return std::move(out_); }

 private:
  Bytes good_;
  std::vector<DamagedData> out_;
};

}  // namespace

// ---- SML resource --------------------------------------------------------

Bytes BuildSmlResource(const SmlResourceDesc& desc) {
  // The 20-byte header holds the magic at 4..7, the version at 8..11 and the directory offset at
  // 12..15, which is filled in at the end. The gradation count sits at 16..17, and bytes 0..3 and
  // 18..19 stay zero.
  Bytes out(20, 0);
  const std::uint8_t magic[4] = {0xFB, 0x69, 0xF7, 0xDC};
  std::copy(magic, magic + 4, out.begin() + 4);
  PutLE32(out, 8, desc.version);
  PutLE16(out, 16, static_cast<std::uint32_t>(desc.gradations));

  const std::size_t n = desc.colors.size();
  // Start offsets of each colour's records, kept for the directory and tables that are written
  // after all colours.
  std::vector<std::uint32_t> block(n), dot(n), gamma(n), rate(n), stale(n);
  for (std::size_t i = 0; i < n; ++i) {
    const SmlColorDesc& c = desc.colors[i];
    const int kinds = static_cast<int>(c.storedWeights.size());
    block[i] = Here(out);
    out.push_back(static_cast<std::uint8_t>(i));  // index into the rate-block table
    out.push_back(0xFF);
    if (desc.staleDotTable) {
      // The stale record states seven kinds (7 x 6 zero bytes) and a maximum of 4080; only the
      // type-1 table written first points at it.
      stale[i] = Here(out);
      out.push_back(2);
      appendLE16(out, 4080);
      out.push_back(7);
      out.insert(out.end(), 7 * 6, 0);
    }
    dot[i] = Here(out);
    // The dot record holds the element size, the maximum value and the kind count, then six bytes
    // per kind (weight and a zero word), so three kinds take 4 + 18 = 22 bytes.
    out.push_back(static_cast<std::uint8_t>(c.elementSize));
    appendLE16(out, static_cast<std::uint16_t>(c.maxValue));
    out.push_back(static_cast<std::uint8_t>(kinds));
    for (int w : c.storedWeights) {
      appendLE16(out, static_cast<std::uint16_t>(w));
      appendLE32(out, 0);
    }
    // The gamma record is 5 bytes: a zero byte and the two gamma values.
    gamma[i] = Here(out);
    out.push_back(0);
    appendLE16(out, static_cast<std::uint16_t>(c.dbGamma0));
    appendLE16(out, static_cast<std::uint16_t>(c.dbGamma255));
    rate[i] = Here(out);
    // Any value other than -1 is written as given, even when it disagrees with the number of rate
    // rows written below.
    const int stated = c.rateBlockDotNum >= 0 ? c.rateBlockDotNum : kinds;
    // In the rate-block head, byte 2 is the dot-record index, byte 3 the dot count and byte 4 the
    // gamma-record index. All point at this colour's own entries, since every table holds one
    // entry per colour in order.
    const std::uint8_t head[6] = {0, 0, static_cast<std::uint8_t>(i),
                                  static_cast<std::uint8_t>(stated), static_cast<std::uint8_t>(i),
                                  0};
    out.insert(out.end(), head, head + 6);
    // Kind-major: kind k, gradation g at (k x gradations + g) x element size.
    for (const auto& kind : c.rates) {
      for (int r : kind) {
        const std::size_t at = out.size();
        // The element is zero-filled first, so a one-byte element keeps only the low byte and any
        // bytes past the second stay zero.
        out.resize(at + c.elementSize, 0);
        out[at] = static_cast<std::uint8_t>(r);
        if (c.elementSize >= 2) out[at + 1] = static_cast<std::uint8_t>(r >> 8);
      }
    }
    out.push_back(0);  // a one-byte element is still read as 16 bits
  }

  // The directory starts right after the last colour, so its offset is known only now.
  PutLE32(out, 12, Here(out));
  // A table is its type, an entry count, an entry size of 4, then one 32-bit offset per colour; a
  // count above 255 wraps in its byte.
  const auto table = [&](int type, const std::vector<std::uint32_t>& offsets) {
    out.push_back(static_cast<std::uint8_t>(type));
    out.push_back(static_cast<std::uint8_t>(offsets.size()));
    out.push_back(4);
    for (std::uint32_t o : offsets) appendLE32(out, o);
  };
  // The table count comes first, then the colour table's own header: type 0, n entries of 5 bytes
  // each (a code byte and the block offset).
  out.push_back(static_cast<std::uint8_t>(desc.staleDotTable ? 5 : 4));
  out.push_back(0);
  out.push_back(static_cast<std::uint8_t>(n));
  out.push_back(5);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<std::uint8_t>(desc.colors[i].code));
    appendLE32(out, block[i]);
  }
  // The stale type-1 table has to come before the real one, because a parser is meant to keep the
  // later table.
  if (desc.staleDotTable) table(1, stale);
  table(1, dot);
  table(2, gamma);
  table(3, rate);
  return out;
}

SmlResourceDesc SmlPreset(const std::vector<int>& codes, int dotKinds, int gradations) {
  SmlResourceDesc desc;
  desc.gradations = gradations;
  for (int code : codes) {
    SmlColorDesc c;
    c.code = code;
    for (int k = 0; k < dotKinds; ++k) {
      c.storedWeights.push_back((k + 1) * 100);
      std::vector<int> kind(gradations);
      // These floors sum to exactly 16 g: with three kinds at g = 1 the rows get 16/3 = 5, 17/3 =
      // 5 and 18/3 = 6.
      for (int g = 0; g < gradations; ++g) kind[g] = (16 * g + k) / dotKinds;
      c.rates.push_back(std::move(kind));
    }
    desc.colors.push_back(std::move(c));
  }
  return desc;
}

SmlResourceDesc SmlTonePreset(const std::vector<int>& codes, const std::vector<int>& storedWeights, int gradations) {
  constexpr int kFull = 4080;
  SmlResourceDesc desc;
  desc.gradations = gradations;
  const int kinds = static_cast<int>(storedWeights.size());
  // storedWeights must not be empty, since front() and back() need an element.
  const double first = storedWeights.front();
  const double last = storedWeights.back();
  for (int code : codes) {
    SmlColorDesc c;
    c.code = code;
    c.storedWeights = storedWeights;
    c.rates.assign(static_cast<std::size_t>(kinds), std::vector<int>(static_cast<std::size_t>(gradations), 0));
    // Gradation 0 keeps every rate zero, and with a single gradation the loop never runs.
    for (int g = 1; g < gradations; ++g) {
      const double t = static_cast<double>(g) / (gradations - 1);
      const double mean = first + (last - first) * t;
      // Dots of the mean weight that lay down t of the full ink amount.
      const double dots = kFull * last * t / mean;
      // The two kinds whose weights enclose the mean share the dots so
      // that their weights average to it.
      int upper = 0;
      while (upper + 1 < kinds && storedWeights[static_cast<std::size_t>(upper)] < mean) ++upper;
      // upper is the first kind whose weight reaches the mean, or else the last kind; lower is the
      // kind below it, or the same kind when upper is 0. Example: weights 100, 200, 300 with n = 3
      // and g = 1 give t = 0.5, mean 200 and dots 4080 x 300 x 0.5 / 200 = 3060. That yields upper
      // 1, lower 0 and share 1, so kind 1 gets 3060 and kind 0 gets 0, and the ink 3060 x 200 is
      // half of 4080 x 300.
      const int lower = std::max(0, upper - 1);
      const double span = storedWeights[static_cast<std::size_t>(upper)] - storedWeights[static_cast<std::size_t>(lower)];
      // share is chosen so that high x w_upper + (dots - high) x w_lower comes to dots x mean; a
      // zero span (one kind, or equal weights) gives every dot to upper.
      const double share = span > 0 ? (mean - storedWeights[static_cast<std::size_t>(lower)]) / span : 1.0;
      // Rounding may step past 4080, so total is clamped; high is clamped to total so the lower
      // kind's rate never goes negative.
      const int total = std::min(kFull, static_cast<int>(std::lround(dots)));
      const int high = std::min(total, static_cast<int>(std::lround(dots * share)));
      c.rates[static_cast<std::size_t>(upper)][static_cast<std::size_t>(g)] = high;
      if (lower != upper) c.rates[static_cast<std::size_t>(lower)][static_cast<std::size_t>(g)] = total - high;
    }
    desc.colors.push_back(std::move(c));
  }
  return desc;
}

std::vector<DamagedData> SmlDamagedVariants() {
  // Four colours with three kinds of 256 gradations each, so a colour's rates take 3 x 256 x 2 =
  // 1536 bytes after its 6-byte rate head.
  const SmlResourceDesc clean = SmlPreset({1, 2, 3, 0}, 3);
  const Bytes good = BuildSmlResource(clean);
  Variants v(good);
  // Positions in the clean layout: colour 0's records start at 20 with its
  // colour block, dot record at 22 (4 + 3 x 6 bytes), gamma record at 44,
  // rate block at 49.
  v.Byte("magic", 4, 0x00, 4551);
  v.Byte("version", 8, 4, 4552);
  v.Byte("colour block marker", 21, 0xFE, 4553);
  v.Byte("rate block dot count", 49 + 3, 4, 4554);
  v.Byte("rate index", 20, 9, 4555);
  v.Byte("dot index", 49 + 2, 9, 4556);
  v.Byte("gamma index", 49 + 4, 9, 4557);
  {
    // Padding each colour to seven kinds (weight 900, zero rates) makes its rate block state 7;
    // this variant expects the same code as the altered dot count at 52.
    SmlResourceDesc seven = clean;
    for (auto& c : seven.colors) {
      while (c.storedWeights.size() < 7) {
        c.storedWeights.push_back(900);
        c.rates.emplace_back(clean.gradations, 0);
      }
    }
    v.Add("seven kinds", BuildSmlResource(seven), 4554);
  }
  // The directory offset is read back from header bytes 12..15. Below, dir + 0 is the table count,
  // dir + 1 the colour table type, dir + 2 the colour count and dir + 5..8 colour 0's block
  // offset.
  const std::uint32_t dir = good[12] | (good[13] << 8) | (good[14] << 16) | (good[15] << 24);
  v.Byte("no tables", dir, 0, 0);
  v.Byte("table type 6", dir + 1, 6, 0);
  v.Byte("colour count 13", dir + 2, 13, 0);
  v.Byte("table count past end", dir, 200, 0);
  {
    Bytes b = good;
    PutLE32(b, 12, static_cast<std::uint32_t>(b.size()));
    v.Add("directory past end", std::move(b), 0);
  }
  {
    Bytes b = good;
    PutLE32(b, dir + 5, 0x7FFFFFF0);  // colour 0's block offset
    v.Add("colour block past end", std::move(b), 0);
  }
  {
    Bytes b = good;
    PutLE16(b, 16, 4096);  // rates of 256 gradations stored, 4096 claimed
    v.Add("rates past end", std::move(b), 0);
  }
  // Sixteen bytes end just before the gradation count at 16, and six bytes end inside the magic at
  // 4..7.
  v.Cut("header only", 16, 0);
  v.Cut("magic only", 6, 4551);
  // Colour 0's rates run from 55 to 1591, so 400 cuts inside them.
  v.Cut("cut in the rates", 400, 0);
  // Keeping dir + 8 bytes leaves colour 0's block offset at dir + 5..8 one byte short.
  v.Cut("cut in the directory", dir + 8, 0);
  return v.Take();
}

// ---- Rate resource -------------------------------------------------------

Bytes BuildRateResource(const RateResourceDesc& desc) {
  // Each record is a 16-bit code followed by one 16-bit offset per dot index. The 8-byte point
  // bodies are appended after all records, and their 16-bit offsets only hold while the resource
  // stays under 64 KiB.
  const std::size_t recordSize = 2 + 2 * static_cast<std::size_t>(desc.pointNum);
  // The 32-byte header holds the magic at 0..7, version at 8..9, kept at 16..17, record count at
  // 18, point count at 19 and format at 20; the rest is zero.
  Bytes out(32 + recordSize * desc.records.size(), 0);
  const std::uint8_t magic[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
  std::copy(magic, magic + 8, out.begin());
  PutLE16(out, 8, static_cast<std::uint32_t>(desc.version));
  PutLE16(out, 16, static_cast<std::uint32_t>(desc.kept));
  out[18] = static_cast<std::uint8_t>(desc.records.size());
  out[19] = static_cast<std::uint8_t>(desc.pointNum);
  out[20] = static_cast<std::uint8_t>(desc.format);
  const std::size_t start = 32;
  for (std::size_t r = 0; r < desc.records.size(); ++r) {
    const RateRecordDesc& rec = desc.records[r];
    const std::size_t at = start + r * recordSize;
    PutLE16(out, at, static_cast<std::uint16_t>(rec.code));
    // Points beyond pointNum are dropped and missing ones keep offset 0, so every record keeps the
    // size the header states.
    for (std::size_t d = 0; d < rec.points.size() && d < static_cast<std::size_t>(desc.pointNum);
         ++d) {
      if (!rec.points[d]) continue;
      PutLE16(out, at + 2 + 2 * d, Here(out));
      const RateTwoPoint& p = *rec.points[d];
      for (int v : {p.x0, p.y0, p.x1, p.y1}) appendLE16(out, static_cast<std::uint16_t>(v));
    }
  }
  return out;
}

RateResourceDesc RatePreset(const std::vector<int>& codes, int kinds) {
  RateResourceDesc desc;
  desc.pointNum = kinds;
  for (int code : codes) {
    RateRecordDesc rec;
    rec.code = code;
    for (int k = 0; k < kinds; ++k) rec.points.push_back(RateTwoPoint{0, 64, 255, 192});
    desc.records.push_back(std::move(rec));
  }
  return desc;
}

std::vector<DamagedData> RateDamagedVariants() {
  // Four records of 8 bytes end at 64, and twelve 8-byte points bring the resource to 160 bytes.
  const Bytes good = BuildRateResource(RatePreset({1, 2, 3, 0}, 3));
  Variants v(good);
  v.Byte("magic", 7, 0x4B, 4651);
  v.Byte("version", 8, 2, 4652);
  v.Byte("format", 20, 0, 4653);
  v.Byte("record count past end", 18, 200, 0);
  v.Byte("point count past end", 19, 200, 0);
  {
    // Record 0's first point offset sits at 34; pointing it at 156 leaves only four of the point's
    // eight bytes.
    Bytes b = good;
    PutLE16(b, 32 + 2, static_cast<std::uint32_t>(b.size() - 4));  // two points cut short
    v.Add("two points past end", std::move(b), 0);
  }
  // All eight magic bytes are kept, so this cut carries the version's code 4652 rather than the
  // magic's.
  v.Cut("magic only", 8, 4652);
  v.Cut("header cut", 20, 0);
  // Forty bytes hold the header and record 0 only.
  v.Cut("records cut", 40, 0);
  return v.Take();
}

// ---- Correct-mode resource -----------------------------------------------

Bytes BuildCfgResource(const CfgResourceDesc& desc) {
  // The 28-byte header holds the magic at 0..3 and the version at 8..9. It then holds 32-bit
  // offsets of the micro-name list at 16, the ink-set-name list at 20 and the records at 24.
  Bytes out(28, 0);
  const std::uint8_t magic[4] = {0x48, 0x4C, 0x3C, 0x63};
  std::copy(magic, magic + 4, out.begin());
  PutLE16(out, 8, static_cast<std::uint32_t>(desc.version));
  // A name list is a count byte, then for each name a length byte, the text and its number byte;
  // the lambda returns the list's start offset.
  const auto names = [&](const std::vector<CfgName>& list) {
    const std::uint32_t at = Here(out);
    out.push_back(static_cast<std::uint8_t>(list.size()));
    for (const CfgName& n : list) {
      out.push_back(static_cast<std::uint8_t>(n.text.size()));
      out.insert(out.end(), n.text.begin(), n.text.end());
      out.push_back(static_cast<std::uint8_t>(n.number));
    }
    return at;
  };
  PutLE32(out, 16, names(desc.micro));
  PutLE32(out, 20, names(desc.inkSets));
  std::vector<std::uint32_t> blockAt;
  for (const CfgBlockDesc& b : desc.blocks) {
    blockAt.push_back(Here(out));
    out.push_back(static_cast<std::uint8_t>(b.rows));
    out.push_back(static_cast<std::uint8_t>(b.perRow));
    for (int p : b.positions) {
      // Version 3 stores each position in 16 bits and every other version in one byte, so the same
      // block takes twice the space under version 3.
      if (desc.version == 3) {
        appendLE16(out, static_cast<std::uint16_t>(p));
      } else {
        out.push_back(static_cast<std::uint8_t>(p));
      }
    }
  }
  PutLE32(out, 24, Here(out));
  out.push_back(static_cast<std::uint8_t>(desc.records.size()));
  for (const CfgRecordDesc& r : desc.records) {
    out.push_back(static_cast<std::uint8_t>(r.inkSet));
    out.push_back(static_cast<std::uint8_t>(r.dotMode));
    out.push_back(static_cast<std::uint8_t>(r.micro));
    out.push_back(static_cast<std::uint8_t>(r.inkSetName));
    // A block index past the last block writes offset 0.
    appendLE32(out, r.block < static_cast<int>(blockAt.size()) ? blockAt[r.block] : 0);
  }
  return out;
}

CfgResourceDesc CfgPreset() {
  CfgResourceDesc desc;
  desc.micro = {{"MW1", 1}, {"MW10", 2}};
  desc.inkSets = {{"CMYK", 1}};
  CfgBlockDesc block;
  block.rows = 12;
  block.perRow = 1;
  for (int r = 0; r < 12; ++r) block.positions.push_back(r);
  desc.blocks.push_back(block);
  // Ink set 1, dot mode 2, micro 1, ink-set name 1, block 0.
  desc.records.push_back({1, 2, 1, 1, 0});
  return desc;
}

std::vector<DamagedData> CfgDamagedVariants() {
  const CfgResourceDesc clean = CfgPreset();
  // The clean layout puts the micro list at 28 (12 bytes), the ink-set list at 40 (7 bytes) and
  // the block at 47 (2 + 12 positions). The records follow at 61 (a count and one 8-byte record),
  // 70 bytes in all.
  const Bytes good = BuildCfgResource(clean);
  Variants v(good);
  v.Byte("magic", 3, 0x43, 4751);
  v.Byte("version", 8, 4, 4752);
  {
    CfgResourceDesc s = clean;
    s.micro.push_back({"MW1", 3});
    v.Add("duplicate micro name", BuildCfgResource(s), 4753);
  }
  {
    CfgResourceDesc s = clean;
    s.inkSets.push_back({"CMYK", 2});
    v.Add("duplicate ink-set name", BuildCfgResource(s), 4754);
  }
  {
    CfgResourceDesc s = clean;
    s.records.push_back(s.records[0]);
    v.Add("duplicate record", BuildCfgResource(s), 4755);
  }
  {
    // The 12 positions at 49..60 would be read as 24 bytes, 49..72, past the 70-byte end.
    Bytes b = good;
    PutLE16(b, 8, 3);  // the same block read with two-byte positions runs past the end
    v.Add("positions past end", std::move(b), 0);
  }
  // Only the low 16 bits of the record offset are read, which is enough for this 70-byte resource.
  const std::uint32_t records = good[24] | (good[25] << 8);
  v.Byte("record count past end", records, 40, 0);
  {
    Bytes b = good;
    // Record 0 starts after the count byte, and its block offset is four bytes in; pointing it at
    // the last byte leaves just one byte of the block.
    PutLE32(b, records + 1 + 4, static_cast<std::uint32_t>(b.size()) - 1);
    v.Add("block past end", std::move(b), 0);
  }
  {
    Bytes b = good;
    PutLE32(b, 16, 0xFFFFFFF0u);
    v.Add("micro list past end", std::move(b), 0);
  }
  // good[16] is the low byte of the micro list offset (28), and the byte after the list's count is
  // the first name's length.
  v.Byte("name length past end", good[16] + 1, 250, 0);
  v.Cut("magic only", 4, 4752);
  v.Cut("header cut", 20, 0);
  // Three bytes short cuts the last record's block offset.
  v.Cut("records cut", good.size() - 3, 0);
  return v.Take();
}

// ---- Blobs ---------------------------------------------------------------

Bytes BuildPrinterIdBlob(const std::vector<int>& ids, bool wide) {
  Bytes out;
  // The count includes the zero byte written before the ids, so ids {1, 2, 3} give 20 04 00 01 02
  // 03.
  const std::uint32_t n = static_cast<std::uint32_t>(ids.size()) + 1;
  if (wide) {
    out.push_back(0x30);
    appendLE16(out, static_cast<std::uint16_t>(n));
  } else {
    out.push_back(0x20);
    out.push_back(static_cast<std::uint8_t>(n));
  }
  out.push_back(0);
  for (int id : ids) out.push_back(static_cast<std::uint8_t>(id));
  return out;
}

std::vector<DamagedData> PrinterIdDamagedVariants() {
  // The base for the cuts below is the wide form of one id: 30 02 00 00 01.
  Variants v(BuildPrinterIdBlob({1}, true));
  v.Add("count 1", BuildPrinterIdBlob({}), 5351);
  v.Add("wide count 1", BuildPrinterIdBlob({}, true), 5351);
  {
    Bytes b = BuildPrinterIdBlob({1, 2, 3});
    b[1] = 200;
    v.Add("count past end", std::move(b), 5351);
  }
  {
    Bytes b = BuildPrinterIdBlob({1, 2, 3}, true);
    // Byte 2 is the high byte of the wide count, turning 4 into 0xFF04.
    b[2] = 0xFF;
    v.Add("wide count past end", std::move(b), 5351);
  }
  v.Cut("form byte only", 1, 0);
  v.Cut("wide count cut", 2, 0);
  return v.Take();
}

Bytes BuildCalibBlob(const std::vector<CalibCurve>& curves) {
  // The 128-byte header ends where twelve 8-byte directory slots starting at 32 end (32 + 96). It
  // holds the total size at 0, version at 8, entries per curve at 16, slot count at 20 and curve
  // count at 24.
  Bytes out(128, 0);
  PutLE16(out, 8, 400);
  PutLE32(out, 16, 256);
  PutLE32(out, 20, 12);
  PutLE32(out, 24, static_cast<std::uint32_t>(curves.size()));
  for (std::size_t i = 0; i < curves.size(); ++i) {
    // Slot i holds the curve's start offset and its id; each curve is 256 16-bit entries, with a
    // short value list padded by zeros.
    PutLE32(out, 32 + 8 * i, Here(out));
    PutLE32(out, 32 + 8 * i + 4, static_cast<std::uint32_t>(curves[i].id));
    for (int k = 0; k < 256; ++k) {
      const int v = k < static_cast<int>(curves[i].values.size()) ? curves[i].values[k] : 0;
      appendLE16(out, static_cast<std::uint16_t>(v));
    }
  }
  // Written last, once the size is known: 128 + 512 per curve.
  PutLE32(out, 0, Here(out));
  return out;
}

CalibCurve IdentityCalibCurve(int id) {
  CalibCurve c;
  c.id = id;
  for (int k = 0; k < 256; ++k) c.values.push_back(16 * k);
  return c;
}

std::vector<DamagedData> CalibDamagedVariants() {
  // Two curves make 128 + 2 x 512 = 1152 bytes, with curve 1 at 640.
  const Bytes good = BuildCalibBlob({IdentityCalibCurve(1), IdentityCalibCurve(2)});
  Variants v(good);
  v.Word("version", 8, 401, 5251);
  v.Word("entries per curve", 16, 255, 5252);
  v.Word("directory slots", 20, 11, 5253);
  v.Word("no curves", 24, 0, 5254);
  v.Word("13 curves", 24, 13, 5254);
  v.Word("stated size exactly the curves", 0, 2 * 512 + 127, 5255);
  // Slot 1's offset at 40 becomes 896, so its 512 bytes would end 256 bytes past the 1152-byte
  // end.
  v.Word("curve past end", 32 + 8, static_cast<std::uint32_t>(good.size()) - 256, 5255);
  v.Cut("header cut", 100, 5255);
  v.Cut("second curve cut", good.size() - 1, 5255);
  return v.Take();
}

}  // namespace qrtools
