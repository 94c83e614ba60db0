// Decoder of the compressed resource stream: LZ77 over a 16 KiB window whose
// literals, end marker and match classes share one adaptive canonical Huffman
// code of 392 symbols, rebuilt from the symbol frequencies as decoding goes.
//
// The stream is shared by the engine's resource container (HVN8decomp) and
// the microweave engine's container (zoth_decompress); both drive the one
// decoding loop below, HVNDeCompDecodeStream.
#pragma once

#include <cstddef>

#include "core/win_def.h"

inline constexpr int kHVNDeCompSymbols = 392;     // 256 literals, end, 135 matches
inline constexpr int kHVNDeCompEndSymbol = 256;
inline constexpr int kHVNDeCompTableBits = 12;    // longest code, lookup index width
inline constexpr int kHVNDeCompTableSize = 1 << kHVNDeCompTableBits;
inline constexpr int kHVNDeCompWindowSize = 16384;
inline constexpr int kHVNDeCompRebuildAt = 4096;  // counter value that rebuilds the code
inline constexpr int kHVNDeCompFirstCounter = 3000;

// One merge of the code tree: two children (a sorted leaf position below 392,
// or 392 + the number of an earlier node) and the summed weight.
struct HVNDeCompNode {
  INT child[2];
  INT weight;
};

// Decoder work area. One is kept per resource manager and reused by every
// decode; every decode starts by clearing what it reads.
struct HVNDeCompContext {
  INT lookup[kHVNDeCompTableSize];      // symbol for the next 12 stream bits
  INT length[kHVNDeCompSymbols];        // code length of each symbol
  INT frequency[kHVNDeCompSymbols];     // symbol counts since the last build
  INT counter;                          // symbols seen, rebuild at 4096
  BYTE window[kHVNDeCompWindowSize];    // ring of the bytes produced so far
  BYTE* outEnd;
  BYTE* outPos;
  INT order[kHVNDeCompSymbols];         // symbols by non-increasing frequency
  HVNDeCompNode tree[kHVNDeCompSymbols - 1];
};

// Builds the canonical code from context->frequency: lookup table and code
// lengths (at most 12 bits, a complete code). Leaves every frequency at 1,
// the counter at 392 and the sorted order in context->order.
void HVNDeCompMakeCode(HVNDeCompContext* context);

enum class HVNDeCompStatus {
  kComplete,   // the requested number of bytes was produced
  kEndSymbol,  // the end marker came before that
  kOverrun,    // the output capacity was reached first
};

struct HVNDeCompOutcome {
  HVNDeCompStatus status;
  std::size_t written;  // bytes stored at the output
};

// Decodes `count` bytes from the bit stream `bits` (`bitsLength` bytes; bytes
// past its end read as 0) into `out`, never storing more than `capacity`
// bytes. The window starts zero-filled, so a match that reaches back before
// the first byte produced copies zeros.
HVNDeCompOutcome HVNDeCompDecodeStream(HVNDeCompContext* context, const BYTE* bits,
                                       std::size_t bitsLength, BYTE* out,
                                       std::size_t capacity, DWORD count);

// Decodes a stream of `length` bytes that begins with the little-endian
// 32-bit number N of bytes to produce. Returns N on success; `length` itself
// when N is 0; 0 for a stream shorter than 4 bytes, an end marker before N
// bytes, an output capacity below N or a null stream or work area.
DWORD HVNDecompress(const BYTE* stream, DWORD length, BYTE* out, DWORD capacity,
                    HVNDeCompContext* context);
