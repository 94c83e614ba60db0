// Decoder of the compressed resource stream (see HVN8slh2r.h).
#include "engine/HVN8slh2r.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/HVN8Utility.h"

namespace {

constexpr int kLeafCount = kHVNDeCompSymbols;
constexpr int kNodeCount = kHVNDeCompSymbols - 1;
constexpr int kRoot = kNodeCount - 1;
constexpr unsigned kWindowMask = kHVNDeCompWindowSize - 1;

// Number of codes per length, indexed by length - 1. Deep enough for any tree
// of 392 leaves, although the weights the decoder feeds it (a total of at
// most 4096) never produce codes longer than 16 bits.
constexpr int kDepthSlots = kHVNDeCompSymbols;

// Sorts the frequencies into non-increasing order, moving the symbol order
// along. The exact gap sequence and the strict comparison decide where equal
// frequencies end up, and so which symbols get which codes.
void SortByFrequency(INT* frequency, INT* order) {
  static constexpr int kGaps[] = {196, 98, 49, 24, 12, 6, 3, 1};
  for (int gap : kGaps) {
    for (int p = gap; p < kLeafCount; ++p) {
      for (int j = p; j >= gap && frequency[j - gap] < frequency[j]; j -= gap) {
        std::swap(frequency[j - gap], frequency[j]);
        std::swap(order[j - gap], order[j]);
      }
    }
  }
}

// Merges the two lightest of the remaining leaves and nodes, 391 times. The
// leaves are taken from the end of the sorted array (lightest first); an
// internal node is taken only when it is strictly lighter than the next leaf.
void BuildTree(HVNDeCompContext* context) {
  const INT* frequency = context->frequency;
  HVNDeCompNode* tree = context->tree;
  int nextLeaf = kLeafCount - 1;
  int nextNode = 0;
  for (int k = 0; k < kNodeCount; ++k) {
    INT weight = 0;
    for (INT& child : tree[k].child) {
      const bool haveLeaf = nextLeaf >= 0;
      const bool haveNode = nextNode < k;
      if (haveNode && (!haveLeaf || frequency[nextLeaf] > tree[nextNode].weight)) {
        weight += tree[nextNode].weight;
        child = kLeafCount + nextNode;
        ++nextNode;
      } else {
        weight += frequency[nextLeaf];
        child = nextLeaf;
        --nextLeaf;
      }
    }
    tree[k].weight = weight;
  }
}

// Counts the leaves per depth: count[t] is the number of codes of length t + 1.
// Children always precede their parent, so one pass from the root down gives
// every node its depth.
void CountLengths(const HVNDeCompContext* context, INT* count) {
  INT depth[kNodeCount];
  depth[kRoot] = 0;
  for (int k = kRoot; k >= 0; --k) {
    for (INT child : context->tree[k].child) {
      if (child >= kLeafCount) {
        depth[child - kLeafCount] = depth[k] + 1;
      } else {
        ++count[depth[k]];
      }
    }
  }
}

// Moves every code longer than 12 bits up to 12, keeping the code complete:
// two codes of the deepest length become one a level up, and a shorter code
// of length m + 1 is split into two of length m + 2.
void LimitLengths(INT* count) {
  for (int t = kDepthSlots - 1; t >= kHVNDeCompTableBits; --t) {
    while (count[t] > 0) {
      int m = t - 2;
      while (m >= 0 && count[m] == 0) --m;
      if (m < 0) return;  // not reachable for a full binary tree
      count[t] -= 2;
      count[t - 1] += 1;
      count[m] -= 1;
      count[m + 1] += 2;
    }
  }
}

}  // namespace

void HVNDeCompMakeCode(HVNDeCompContext* context) {
  for (int i = 0; i < kLeafCount; ++i) context->order[i] = i;
  SortByFrequency(context->frequency, context->order);
  BuildTree(context);

  INT count[kDepthSlots] = {};
  CountLengths(context, count);
  LimitLengths(count);

  // Canonical codes, shortest first; within one length the more frequent
  // symbol (earlier in the sorted order) gets the smaller code.
  unsigned code = 0;
  int position = 0;
  for (int n = 1; n <= kHVNDeCompTableBits; ++n) {
    code <<= 1;
    const unsigned span = 1u << (kHVNDeCompTableBits - n);
    for (INT i = 0; i < count[n - 1] && position < kLeafCount; ++i) {
      if (code >= (1u << n)) break;  // an over-full count cannot address the table
      const INT symbol = context->order[position++];
      context->length[symbol] = n;
      std::fill_n(context->lookup + code * span, span, symbol);
      ++code;
    }
  }

  std::fill_n(context->frequency, kLeafCount, 1);
  context->counter = kLeafCount;
}

namespace {

// Most significant bit first reader over a byte string that reads as zeros
// past its end.
class BitReader {
 public:
  BitReader(const BYTE* bytes, std::size_t length) : bytes_(bytes), length_(length) {}

  void Fill(unsigned wanted) {
    while (count_ < wanted) {
      const BYTE b = position_ < length_ ? bytes_[position_++] : 0;
      buffer_ = (buffer_ << 8) | b;
      count_ += 8;
    }
  }

  unsigned Peek12() const { return (buffer_ >> (count_ - kHVNDeCompTableBits)) & 0xFFFu; }

  void Skip(unsigned n) { count_ -= n; }

  std::uint32_t Take(unsigned n) {
    Fill(n);
    count_ -= n;
    return (buffer_ >> count_) & ((1u << n) - 1u);
  }

 private:
  const BYTE* bytes_;
  std::size_t length_;
  std::size_t position_ = 0;
  std::uint32_t buffer_ = 0;
  unsigned count_ = 0;
};

// A class value c selects 1 (c = 1) or 2^(c-1) plus c - 1 further bits.
std::uint32_t ReadClassValue(BitReader& reader, unsigned cls) {
  if (cls == 1) return 1;
  return (1u << (cls - 1)) + reader.Take(cls - 1);
}

}  // namespace

HVNDeCompOutcome HVNDeCompDecodeStream(HVNDeCompContext* context, const BYTE* bits,
                                       std::size_t bitsLength, BYTE* out,
                                       std::size_t capacity, DWORD count) {
  std::memset(context->lookup, 0, sizeof context->lookup);
  std::memset(context->length, 0, sizeof context->length);
  std::memset(context->window, 0, sizeof context->window);
  if (out == nullptr) capacity = 0;
  context->outPos = out;
  context->outEnd = out + capacity;

  std::fill_n(context->frequency, kLeafCount, 1);
  HVNDeCompMakeCode(context);
  context->counter = kHVNDeCompFirstCounter;

  BitReader reader(bits, bitsLength);
  BYTE* const window = context->window;
  unsigned w = 0;
  std::uint32_t distance = 1;
  std::uint32_t lengthValue = 1;
  DWORD remaining = count;
  auto outcome = [&](HVNDeCompStatus status) {
    return HVNDeCompOutcome{status, static_cast<std::size_t>(context->outPos - out)};
  };

  while (remaining > 0) {
    reader.Fill(kHVNDeCompTableBits);
    const INT symbol = context->lookup[reader.Peek12()];
    reader.Skip(static_cast<unsigned>(context->length[symbol]));
    ++context->frequency[symbol];
    if (++context->counter == kHVNDeCompRebuildAt) HVNDeCompMakeCode(context);

    if (symbol == kHVNDeCompEndSymbol) return outcome(HVNDeCompStatus::kEndSymbol);

    if (symbol < kHVNDeCompEndSymbol) {
      if (context->outPos == context->outEnd) return outcome(HVNDeCompStatus::kOverrun);
      const BYTE b = static_cast<BYTE>(symbol);
      *context->outPos++ = b;
      window[w] = b;
      w = (w + 1) & kWindowMask;
      --remaining;
      continue;
    }

    const unsigned k = static_cast<unsigned>(symbol - (kHVNDeCompEndSymbol + 1));
    const unsigned distanceClass = k / 9;
    const unsigned lengthClass = k % 9;
    if (distanceClass != 0) distance = ReadClassValue(reader, distanceClass);
    if (lengthClass != 0) lengthValue = ReadClassValue(reader, lengthClass);

    const DWORD copy = std::min<DWORD>(remaining, lengthValue + 2);
    unsigned h = (w - distance) & kWindowMask;
    for (DWORD i = 0; i < copy; ++i) {
      if (context->outPos == context->outEnd) return outcome(HVNDeCompStatus::kOverrun);
      const BYTE b = window[h];
      *context->outPos++ = b;
      window[w] = b;
      w = (w + 1) & kWindowMask;
      h = (h + 1) & kWindowMask;
    }
    remaining -= copy;
  }
  return outcome(HVNDeCompStatus::kComplete);
}

DWORD HVNDecompress(const BYTE* stream, DWORD length, BYTE* out, DWORD capacity,
                    HVNDeCompContext* context) {
  if (context == nullptr) return 0;
  if (stream == nullptr || length < 4) return 0;
  const DWORD count = LeToUint32(stream);
  if (count == 0) return length;
  const HVNDeCompOutcome result =
      HVNDeCompDecodeStream(context, stream + 4, length - 4, out, capacity, count);
  if (result.status != HVNDeCompStatus::kComplete) return 0;
  return static_cast<DWORD>(result.written);
}
