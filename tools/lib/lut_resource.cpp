/*
 * Builds the byte image of a colour-engine LUT resource. Each *Chunk function packs one table
 * struct into a LutChunk body. LutResource keeps the chunks in the order they were added, and
 * build() writes the header, then the directory with offsets worked out from the body sizes, then
 * the chunks. The preset functions make well-formed tables from lutGridPositions and an RGB-to-ink
 * separation (lutSeparate by default). Override fields (offset, chunkTag, directoryCount, count,
 * unitSize) replace only the value they name, and every byte after it stays as it would be without
 * the override.
 */
#include "tools/lib/lut_resource.h"

#include <algorithm>

namespace qrtools {

namespace {

void appendBytes(Bytes& out, const std::vector<std::uint8_t>& b) {
  for (std::uint8_t v : b) out.push_back(v);
}

void appendTag(Bytes& out, const std::string& tag) {
  // Pads the tag with zero bytes to four; only its first four characters are written.
  for (std::size_t i = 0; i < 4; ++i) out.push_back(i < tag.size() ? static_cast<std::uint8_t>(tag[i]) : 0);
}

std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

// Light and dark share of one ink amount: the light ink covers the lower half.
std::uint8_t lightShare(int v) { return u8(v <= 128 ? 2 * v : std::max(0, 255 - 2 * (v - 128))); }
std::uint8_t darkShare(int v) { return u8(v <= 128 ? 0 : std::min(255, 2 * (v - 128))); }

bool hasCode(const std::vector<std::uint8_t>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

LutResource& LutResource::add(LutChunk chunk) {
  chunks.push_back(std::move(chunk));
  return *this;
}

// Matches the directory tag, not chunkTag. The pointer is into chunks, so a later add() can
// invalidate it.
LutChunk* LutResource::find(const std::string& tag) {
  for (LutChunk& c : chunks) {
    if (c.tag == tag) return &c;
  }
  return nullptr;
}

Bytes LutResource::build() const {
  Bytes out(16, 0);
  // The header is 16 bytes: only the signature's first two characters are written there, and the
  // rest stays zero.
  for (std::size_t i = 0; i < 2 && i < signature.size(); ++i) out[i] = u8(signature[i]);
  for (std::size_t i = 0; i < 4; ++i) out.push_back(i < version.size() ? u8(version[i]) : 0);
  appendLE32(out, directoryCount.value_or(static_cast<std::uint32_t>(chunks.size())));
  // The header, version and count take 24 bytes, and each directory entry adds 8. The real chunk
  // count is used even when directoryCount overstates it. Example: two chunks with 10- and 2-byte
  // bodies get offsets 40 and 54.
  std::uint32_t at = static_cast<std::uint32_t>(24 + 8 * chunks.size());
  for (const LutChunk& c : chunks) {
    appendTag(out, c.tag);
    // An overridden offset does not shift later ones, because at still advances by the real 4-byte
    // tag plus the body.
    appendLE32(out, c.offset.value_or(at));
    at += static_cast<std::uint32_t>(4 + c.body.size());
  }
  for (const LutChunk& c : chunks) {
    appendTag(out, c.chunkTag.value_or(c.tag));
    appendBytes(out, c.body);
  }
  return out;
}

LutChunk clutChunk(const ClutTable& t) {
  Bytes b;
  const int unit = t.unitSize.value_or(static_cast<int>(t.inkCodes.size()));
  b.push_back(u8(t.dim));
  b.push_back(u8(unit));
  b.push_back(u8(t.outputType));
  for (int a = 0; a < t.dim; ++a) {
    // An axis uses axisGrid and axisPos only when they reach that axis; otherwise it falls back to
    // grid and gridPos. cells is written as given, with no check against grid^dim.
    b.push_back(u8(a < static_cast<int>(t.axisGrid.size()) ? t.axisGrid[a] : t.grid));
  }
  appendBytes(b, t.inkCodes);
  for (int a = 0; a < t.dim; ++a) {
    appendBytes(b, a < static_cast<int>(t.axisPos.size()) ? t.axisPos[a] : t.gridPos);
  }
  appendBytes(b, t.cells);
  return {"clut", b, {}, {}};
}

LutChunk mlutChunk(const MlutTable& t) {
  Bytes b{u8(t.dim), u8(t.unitSize), u8(t.outputType), u8(t.grid)};
  appendBytes(b, t.gridPos);
  appendBytes(b, t.rows);
  return {"mlut", b, {}, {}};
}

LutChunk egryChunk(const EgryTable& t) {
  Bytes b{u8(t.dim), u8(t.unitSize.value_or(static_cast<int>(t.inkCodes.size()))), u8(t.outputType),
          u8(t.grid)};
  // The gamma word is followed by one unused byte, the maximum index and two more unused bytes.
  appendLE16(b, static_cast<std::uint16_t>(t.gamma));
  b.push_back(0);
  b.push_back(u8(t.maxIndex));
  b.push_back(0);
  b.push_back(0);
  appendBytes(b, t.inkCodes);
  appendBytes(b, t.gridPos);
  for (std::int16_t v : t.rows) appendLE16(b, static_cast<std::uint16_t>(v));
  return {"egry", b, {}, {}};
}

LutChunk dbgChunk(const std::string& tag, int g0, int g255) {
  Bytes b;
  appendLE16(b, static_cast<std::uint16_t>(g0));
  appendLE16(b, static_cast<std::uint16_t>(g255));
  return {tag, b, {}, {}};
}

LutChunk gamaChunk(int gamma) {
  Bytes b;
  appendLE16(b, static_cast<std::uint16_t>(gamma));
  return {"gama", b, {}, {}};
}

LutChunk encdChunk() { return {"encd", {}, {}, {}}; }

LutChunk inkdChunk(const InkdTable& t) {
  // The count byte comes from codes.size() even if duties has a different length.
  Bytes b{0, u8(static_cast<int>(t.codes.size()))};
  appendBytes(b, t.codes);
  for (std::int16_t v : t.duties) appendLE16(b, static_cast<std::uint16_t>(v));
  return {"inkd", b, {}, {}};
}

LutChunk mnphChunk(const MnphTable& t) {
  // The third byte is the unused one, written before the LE16 grid.
  Bytes b{u8(t.dim), u8(t.unitSize.value_or(static_cast<int>(t.inkCodes.size()))), 0};
  appendLE16(b, static_cast<std::uint16_t>(t.grid));
  appendLE16(b, static_cast<std::uint16_t>(t.gamma));
  b.push_back(0);
  b.push_back(u8(t.maxIndex));
  b.push_back(0);
  b.push_back(0);
  appendBytes(b, t.inkCodes);
  appendBytes(b, t.gridPos);
  for (std::uint16_t v : t.rows) appendLE16(b, v);
  return {"mnph", b, {}, {}};
}

LutChunk ctcnChunk(const CtcnTable& t) {
  // An overriding count changes only the first byte; every entry is still written: all the types,
  // then the three ranges, then every tone, then every rate.
  Bytes b{u8(t.count.value_or(static_cast<int>(t.entries.size()))), 0, u8(t.perEntry), u8(t.rateMode)};
  for (const CtcnEntry& e : t.entries) b.push_back(u8(e.type));
  for (const auto& r : t.ranges) {
    appendLE16(b, static_cast<std::uint16_t>(r[0]));
    appendLE16(b, static_cast<std::uint16_t>(r[1]));
  }
  for (const CtcnEntry& e : t.entries) {
    for (std::int16_t v : e.tone) appendLE16(b, static_cast<std::uint16_t>(v));
  }
  for (const CtcnEntry& e : t.entries) {
    for (std::int16_t v : e.rate) appendLE16(b, static_cast<std::uint16_t>(v));
  }
  return {"ctcn", b, {}, {}};
}

std::vector<std::uint8_t> lutGridPositions(int grid) {
  std::vector<std::uint8_t> pos;
  // Example grid 5: 0, 64, 128, 192, 255 (4 x 256 / 4 = 256 is clamped to 255). Grid 1 gives {0},
  // and grid 0 gives an empty list.
  for (int k = 0; k < grid; ++k) pos.push_back(u8(std::min(255, k * 256 / std::max(1, grid - 1))));
  return pos;
}

std::vector<std::uint8_t> lutSeparate(int r, int g, int b, const std::vector<std::uint8_t>& codes) {
  const int c = 255 - r, m = 255 - g, y = 255 - b;
  // Example (255, 128, 0): c = 0, m = 127, y = 255, K = 0. Codes {1, 2, 3, 0} then give {0, 127,
  // 255, 0}.
  const int k = std::min({c, m, y});
  const int dark[4] = {k, c - k, m - k, y - k};  // codes 0, 1, 2, 3
  std::vector<std::uint8_t> out;
  for (std::uint8_t code : codes) {
    int v = 0;
    switch (code) {
      // A dark ink is split only when its light partner is in the list. With code 5 present, the
      // magenta 127 above becomes dark 0 and light 254.
      case 0: v = hasCode(codes, 7) ? darkShare(k) : k; break;
      case 1: v = hasCode(codes, 4) ? darkShare(dark[1]) : dark[1]; break;
      case 2: v = hasCode(codes, 5) ? darkShare(dark[2]) : dark[2]; break;
      case 3: v = dark[3]; break;
      case 4: v = lightShare(dark[1]); break;
      case 5: v = lightShare(dark[2]); break;
      case 7: v = lightShare(k); break;
      default: v = 0; break;
    }
    out.push_back(u8(v));
  }
  return out;
}

ClutTable lutRgbClut(int grid, const std::vector<std::uint8_t>& codes) {
  return lutRgbClut(grid, codes, lutSeparate);
}

ClutTable lutRgbClut(int grid, const std::vector<std::uint8_t>& codes, const LutSeparation& separate) {
  ClutTable t;
  t.dim = 3;
  t.grid = grid;
  t.inkCodes = codes;
  t.gridPos = lutGridPositions(grid);
  // R is the slowest axis and B the fastest, giving grid^3 cells of codes.size() bytes each.
  for (int a = 0; a < grid; ++a) {
    for (int b = 0; b < grid; ++b) {
      for (int c = 0; c < grid; ++c) {
        const auto v = separate(t.gridPos[a], t.gridPos[b], t.gridPos[c], codes);
        t.cells.insert(t.cells.end(), v.begin(), v.end());
      }
    }
  }
  return t;
}

LutResource lutPresetRgb(int grid, const std::vector<std::uint8_t>& codes, int gamma) {
  LutResource res;
  res.add(clutChunk(lutRgbClut(grid, codes))).add(dbgChunk("cdbg", 100, 100)).add(gamaChunk(gamma));
  return res;
}

EgryTable lutGrayPreset(int grid, const std::vector<std::uint8_t>& codes, int gamma) {
  return lutGrayPreset(grid, codes, gamma, lutSeparate);
}

EgryTable lutGrayPreset(int grid, const std::vector<std::uint8_t>& codes, int gamma, const LutSeparation& separate) {
  EgryTable t;
  t.grid = grid;
  t.gamma = gamma;
  t.inkCodes = codes;
  t.gridPos = lutGridPositions(grid);
  for (int k = 0; k < grid; ++k) {
    // The neutral axis feeds the same level as R, G and B, and each ink byte is stored as a 16-bit
    // row value.
    const int l = t.gridPos[k];
    for (std::uint8_t v : separate(l, l, l, codes)) t.rows.push_back(static_cast<std::int16_t>(v));
  }
  return t;
}

LutResource lutPresetMono(int grid, int gamma) {
  MlutTable t;
  t.grid = grid;
  t.gridPos = lutGridPositions(grid);
  // Black falls as the level rises: level 0 gives 255 and level 255 gives 0.
  for (std::uint8_t p : t.gridPos) t.rows.push_back(u8(255 - p));
  LutResource res;
  res.add(mlutChunk(t)).add(dbgChunk("mdbg", 100, 100)).add(gamaChunk(gamma));
  return res;
}

LutResource lutPresetFourChannel(int grid, int gamma) {
  ClutTable t;
  t.dim = 4;
  t.grid = grid;
  t.inkCodes = {1, 2, 3, 0};
  t.gridPos = lutGridPositions(grid);
  for (int a = 0; a < grid; ++a) {
    for (int b = 0; b < grid; ++b) {
      for (int c = 0; c < grid; ++c) {
        for (int e = 0; e < grid; ++e) {
          // Each channel's value is its own grid position, giving grid^4 cells of four bytes each.
          t.cells.insert(t.cells.end(), {t.gridPos[a], t.gridPos[b], t.gridPos[c], t.gridPos[e]});
        }
      }
    }
  }
  LutResource res;
  res.add(clutChunk(t)).add(dbgChunk("cdbg", 100, 100)).add(gamaChunk(gamma));
  return res;
}

LutResource lutPresetMonoPhoto(const std::vector<std::uint8_t>& codes, int totalDuty, int gamma) {
  MnphTable t;
  t.gamma = gamma;
  t.inkCodes = codes;
  // Positions run 0 to 255, matching MnphTable's default grid of 256.
  for (int l = 0; l < 256; ++l) t.gridPos.push_back(u8(l));
  for (int l = 0; l < 256; ++l) {
    const int dark = 255 - l;
    for (std::uint8_t code : codes) {
      int v = 0;
      // Example level 0: dark is 255, so black is 65280 (within 16 bits), codes 1 to 3 get 4080
      // and codes 4 and 5 get 6120. Any other code gets 0.
      if (code == 0) v = dark * 256;
      else if (code >= 1 && code <= 3) v = dark * 16;
      else if (code == 4 || code == 5) v = dark * 24;
      t.rows.push_back(static_cast<std::uint16_t>(v));
    }
  }
  CtcnTable ct;
  // Types 1 to 5: tone positions spread over -75..75, rates that tint more
  // towards the edges of the circle.
  for (int type = 1; type <= 5; ++type) {
    CtcnEntry e;
    e.type = type;
    e.tone = {-75, -25, 25, 75};
    // The first and fifth rates scale with the type: type 3 gives -30, -5, 0, 5, 30, 0.
    e.rate = {static_cast<std::int16_t>(-10 * type), -5, 0, 5, static_cast<std::int16_t>(10 * type), 0};
    ct.entries.push_back(e);
  }
  LutResource res;
  res.add(mnphChunk(t))
      .add(inkdChunk({{0, 20}, {0, static_cast<std::int16_t>(totalDuty)}}))
      .add(ctcnChunk(ct));
  return res;
}

}  // namespace qrtools
