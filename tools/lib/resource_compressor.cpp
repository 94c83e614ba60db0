// Compressor of the resource stream (see resource_compressor.h).
#include "tools/lib/resource_compressor.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <functional>
#include <stdexcept>
#include <utility>

namespace qrtools {

namespace {

constexpr int kMaxBits = 12;
constexpr int kEndSymbol = 256;
constexpr int kFirstMatchSymbol = 257;

struct Entry {
  std::uint32_t weight;
  int symbol;
};

// Shell sort by non-increasing weight with gaps 196, 98, 49, 24, 12, 6, 3, 1,
// moving an element past others only while they are strictly lighter: the
// placement of equal weights follows from exactly this procedure.
void SortHeaviestFirst(std::vector<Entry>& a) {
  const int n = static_cast<int>(a.size());
  for (int gap : {196, 98, 49, 24, 12, 6, 3, 1}) {
    for (int i = gap; i < n; ++i) {
      const Entry moving = a[static_cast<size_t>(i)];
      int j = i;
      while (j >= gap && a[static_cast<size_t>(j - gap)].weight < moving.weight) {
        a[static_cast<size_t>(j)] = a[static_cast<size_t>(j - gap)];
        j -= gap;
      }
      a[static_cast<size_t>(j)] = moving;
    }
  }
}

}  // namespace

StreamCode BuildStreamCode(const std::array<std::uint32_t, kStreamSymbols>& frequency) {
  std::vector<Entry> sorted;
  for (int s = 0; s < kStreamSymbols; ++s) sorted.push_back({frequency[static_cast<size_t>(s)], s});
  SortHeaviestFirst(sorted);

  // Huffman merge with two queues: leaves lightest first (the sorted array
  // read from its end) and merged nodes in the order they are made. A merged
  // node is taken only when strictly lighter than the next leaf.
  struct Node {
    std::uint32_t weight;
    int left, right;  // >= 0: node index; < 0: -(sorted position + 1)
  };
  std::vector<Node> nodes;
  std::deque<int> leafQueue;  // sorted positions
  for (int p = kStreamSymbols - 1; p >= 0; --p) leafQueue.push_back(p);
  size_t nodeHead = 0;
  auto takeLightest = [&](std::uint32_t* weight) -> int {
    const bool leafLeft = !leafQueue.empty();
    const bool nodeLeft = nodeHead < nodes.size();
    if (nodeLeft &&
        (!leafLeft || sorted[static_cast<size_t>(leafQueue.front())].weight > nodes[nodeHead].weight)) {
      *weight = nodes[nodeHead].weight;
      return static_cast<int>(nodeHead++);
    }
    const int p = leafQueue.front();
    leafQueue.pop_front();
    *weight = sorted[static_cast<size_t>(p)].weight;
    return -(p + 1);
  };
  while (nodes.size() < kStreamSymbols - 1) {
    std::uint32_t a = 0, b = 0;
    const int left = takeLightest(&a);
    const int right = takeLightest(&b);
    nodes.push_back({a + b, left, right});
  }

  // Leaf depths by walking down from the root (the last node made).
  std::vector<int> perLength(64, 0);  // perLength[n]: codes of n bits
  std::function<void(int, int)> walk = [&](int node, int depth) {
    for (int child : {nodes[static_cast<size_t>(node)].left, nodes[static_cast<size_t>(node)].right}) {
      if (child >= 0) {
        walk(child, depth + 1);
      } else {
        ++perLength.at(static_cast<size_t>(depth + 1));
      }
    }
  };
  walk(static_cast<int>(nodes.size()) - 1, 0);

  // No code longer than 12 bits: take a pair off the longest length, put one
  // code back a level higher, and split the longest code that is at least two
  // levels shorter into two codes one level longer.
  for (int longest = static_cast<int>(perLength.size()) - 1; longest > kMaxBits; --longest) {
    while (perLength[static_cast<size_t>(longest)] > 0) {
      int shorter = longest - 2;
      while (perLength.at(static_cast<size_t>(shorter)) == 0) --shorter;
      perLength[static_cast<size_t>(longest)] -= 2;
      perLength[static_cast<size_t>(longest - 1)] += 1;
      perLength[static_cast<size_t>(shorter)] -= 1;
      perLength[static_cast<size_t>(shorter + 1)] += 2;
    }
  }

  // Canonical values: by length, and within a length in sorted order.
  StreamCode code;
  std::uint32_t next = 0;
  size_t position = 0;
  for (int n = 1; n <= kMaxBits; ++n) {
    next <<= 1;
    for (int i = 0; i < perLength[static_cast<size_t>(n)]; ++i) {
      const int symbol = sorted[position++].symbol;
      code.length[static_cast<size_t>(symbol)] = static_cast<std::uint8_t>(n);
      code.code[static_cast<size_t>(symbol)] = static_cast<std::uint16_t>(next++);
    }
  }
  if (position != kStreamSymbols || next != (1u << kMaxBits)) {
    throw std::logic_error("stream code is not complete");
  }
  return code;
}

namespace {

class BitWriter {
 public:
  void Put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> i) & 1u));
      if (++used_ == 8) {
        bytes_.push_back(current_);
        current_ = 0;
        used_ = 0;
      }
    }
  }
  ByteString Finish() {
    if (used_ > 0) bytes_.push_back(static_cast<std::uint8_t>(current_ << (8 - used_)));
    used_ = 0;
    current_ = 0;
    return std::move(bytes_);
  }

 private:
  ByteString bytes_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// The adaptive model as the encoder sees it: the first code from all-ones,
// the counter from 3000, a new code each time it reaches 4096, built from the
// counts since the previous one (each on top of 1), the counter then at 392.
class AdaptiveCode {
 public:
  AdaptiveCode() {
    counts_.fill(1);
    code_ = BuildStreamCode(counts_);
    counter_ = 3000;
  }

  void Write(BitWriter& out, int symbol) {
    const auto s = static_cast<size_t>(symbol);
    out.Put(code_.code[s], code_.length[s]);
    ++counts_[s];
    if (++counter_ == 4096) {
      code_ = BuildStreamCode(counts_);
      counts_.fill(1);
      counter_ = kStreamSymbols;
    }
  }

 private:
  std::array<std::uint32_t, kStreamSymbols> counts_{};
  StreamCode code_;
  int counter_ = 0;
};

// Class of a value v >= 1: c with 2^(c-1) <= v < 2^c; the value is sent as
// its c - 1 low bits.
int ValueClass(std::uint32_t v) { return static_cast<int>(std::bit_width(v)); }

}  // namespace

ByteString EncodeStreamTokens(const std::vector<StreamToken>& tokens) {
  BitWriter out;
  AdaptiveCode model;
  std::uint32_t lastDistance = 1;
  std::uint32_t lastValue = 1;
  for (const StreamToken& t : tokens) {
    switch (t.kind) {
      case StreamToken::Kind::kLiteral:
        model.Write(out, t.byte);
        break;
      case StreamToken::Kind::kEnd:
        model.Write(out, kEndSymbol);
        break;
      case StreamToken::Kind::kMatch: {
        if (t.distance < 1 || t.distance > kStreamMaxDistance || t.length < kStreamMinMatch ||
            t.length > kStreamMaxMatch) {
          throw std::invalid_argument("match outside the stream's range");
        }
        const std::uint32_t value = t.length - 2;
        const int distanceClass = t.distance == lastDistance ? 0 : ValueClass(t.distance);
        const int lengthClass = value == lastValue ? 0 : ValueClass(value);
        model.Write(out, kFirstMatchSymbol + distanceClass * 9 + lengthClass);
        if (distanceClass > 1) out.Put(t.distance, distanceClass - 1);
        if (lengthClass > 1) out.Put(value, lengthClass - 1);
        lastDistance = t.distance;
        lastValue = value;
        break;
      }
    }
  }
  return out.Finish();
}

std::vector<StreamToken> ParseStream(const ByteString& data) {
  // Hash chains over 3-byte prefixes; the newest candidates are tried first.
  // The table grows with the data up to 2^15 heads, so small inputs stay cheap.
  const int kHashBits = std::clamp(static_cast<int>(std::bit_width(data.size())) + 1, 8, 15);
  constexpr int kChainDepth = 48;
  std::vector<int> head(size_t{1} << kHashBits, -1);
  std::vector<int> previous(data.size(), -1);
  auto hash = [&](size_t i) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t i) {
    if (i + 2 >= data.size()) return;
    const auto h = hash(i);
    previous[i] = head[h];
    head[h] = static_cast<int>(i);
  };

  std::vector<StreamToken> tokens;
  size_t i = 0;
  while (i < data.size()) {
    size_t bestLength = 0;
    size_t bestDistance = 0;
    if (i + 2 < data.size()) {
      const size_t limit = std::min<size_t>(kStreamMaxMatch, data.size() - i);
      int candidate = head[hash(i)];
      for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
        const size_t distance = i - static_cast<size_t>(candidate);
        if (distance > kStreamMaxDistance) break;
        size_t n = 0;
        while (n < limit && data[static_cast<size_t>(candidate) + n] == data[i + n]) ++n;
        if (n > bestLength) {
          bestLength = n;
          bestDistance = distance;
          if (n == limit) break;
        }
        candidate = previous[static_cast<size_t>(candidate)];
      }
    }
    if (bestLength >= kStreamMinMatch) {
      tokens.push_back(StreamToken::Match(static_cast<std::uint32_t>(bestDistance),
                                          static_cast<std::uint32_t>(bestLength)));
      for (size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      tokens.push_back(StreamToken::Literal(data[i]));
      insert(i);
      ++i;
    }
  }
  return tokens;
}

ByteString CompressStream(const ByteString& data) {
  const auto n = static_cast<std::uint32_t>(data.size());
  ByteString stream = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
  if (data.empty()) return stream;
  const ByteString bits = EncodeStreamTokens(ParseStream(data));
  stream.insert(stream.end(), bits.begin(), bits.end());
  return stream;
}

ByteString WrapEngineStream(const ByteString& stream, bool planarLut) {
  ByteString body = stream;
  if (body.size() >= 4) {
    const std::uint64_t n = std::uint64_t{body[0]} | (std::uint64_t{body[1]} << 8) |
                            (std::uint64_t{body[2]} << 16) | (std::uint64_t{body[3]} << 24);
    while (n != 0 && (body.size() == n + 12 || body.size() == n)) body.push_back(0);
  }
  ByteString r = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C,
                  static_cast<std::uint8_t>(planarLut ? 0xBA : 0xB9)};
  const auto length = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

ByteString MakeEngineContainer(const ByteString& data, bool planarLut) {
  return WrapEngineStream(CompressStream(data), planarLut);
}

ByteString MakeZothContainer(const ByteString& data, std::array<std::uint8_t, 4> prefix,
                             std::uint8_t method) {
  const auto n = static_cast<std::uint32_t>(data.size());
  ByteString r(prefix.begin(), prefix.end());
  r.push_back(method);
  r.push_back(static_cast<std::uint8_t>(n >> 16));
  r.push_back(static_cast<std::uint8_t>(n));
  r.push_back(static_cast<std::uint8_t>(n >> 24));
  r.push_back(static_cast<std::uint8_t>(n >> 8));
  ByteString bits = data.empty() ? ByteString{} : EncodeStreamTokens(ParseStream(data));
  if (bits.empty()) bits.push_back(0);
  r.insert(r.end(), bits.begin(), bits.end());
  return r;
}

void StoreCellsByPlane(ByteString& lut, std::size_t cellStart, std::size_t cellCount,
                       std::size_t bytesPerCell) {
  const size_t bytes = cellCount * bytesPerCell;
  if (cellStart > lut.size() || bytes > lut.size() - cellStart) {
    throw std::out_of_range("cells outside the LUT");
  }
  ByteString planes(bytes);
  for (size_t c = 0; c < cellCount; ++c) {
    for (size_t i = 0; i < bytesPerCell; ++i) {
      planes[i * cellCount + c] = lut[cellStart + c * bytesPerCell + i];
    }
  }
  std::copy(planes.begin(), planes.end(), lut.begin() + static_cast<std::ptrdiff_t>(cellStart));
}

}  // namespace qrtools
