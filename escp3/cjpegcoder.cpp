/*
 * Implements the JPEG coding core that the band writer builds on: Huffman code tables,
 * quantisation setup, forward DCTs and block entropy coding, plus a plain JFIF header writer with
 * fixed test parameters. Every Huffman table is built at compile time from its DHT segment, and a
 * per-process table of precombined AC code words is built from the AC tables. SetJpegQuality
 * copies the quantisers and ConvTable turns them into float multipliers and, for the integer DCTs,
 * divisor triples. A DCT variant then leaves quantised coefficients that FirstCodeHuffman codes
 * into m_pStream, using m_pDcTable, m_pAcTable, m_nTableSet and the per-component DC predictors
 * carried from block to block.
 */
#include "escp3/cjpegcoder.h"

#include <bit>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Huffman tables. Each table is kept as its DHT marker segment (BITS: codes
// per length 1..16, HUFFVAL: symbols in code order); the code and length of
// every symbol are derived from it at compile time by the canonical
// assignment of T.81 Annex C, so segment and code words cannot disagree.
// ---------------------------------------------------------------------------
namespace {

using Bits = std::array<std::uint8_t, 16>;

// Standard tables of T.81 Annex K (K.3 to K.6).
constexpr Bits kK3Bits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// Each Bits array is a DHT BITS field: entry i counts the codes of length i + 1.
constexpr Bits kK4Bits = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr Bits kK5Bits = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125};
constexpr Bits kK6Bits = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119};

constexpr std::array<std::uint8_t, 162> kK5Vals = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06,
    0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08,
    0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3,
    0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
    0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
    0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4,
    0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
};
constexpr std::array<std::uint8_t, 162> kK6Vals = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41,
    0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91,
    0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1,
    0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26,
    0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74,
    0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
    0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4,
    0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
    0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
    0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4,
    0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
};

// The 12-bit tables. DC: K.3 and K.4 extended by one code per length for
// the categories 12 to 15. AC: the codes of up to 10 bits of K.5 / K.6 in
// their order, then every other symbol of the 12-bit AC alphabet (EOB,
// ZRL, 0xRS for R 0..15, S 1..15) in increasing order, all 16 bits long.
constexpr Bits kYDc16Bits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
// Same as K.3 and K.4 with one more code at each length that had none, giving 16 DC categories in
// all.
constexpr Bits kCDc16Bits = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
// The first ten counts equal those of K.5 / K.6 (28 and 32 codes up to 10 bits); the last count
// takes the rest of the 242 symbols: 242 - 28 = 214 and 242 - 32 = 210.
constexpr Bits kYAc16Bits = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 0, 0, 0, 0, 0, 214};
constexpr Bits kCAc16Bits = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 0, 0, 0, 0, 0, 210};

// HUFFVAL for a DC table: the categories 0..N-1 in order, so category c is the symbol at index c.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> Counting()
{
    std::array<std::uint8_t, N> v{};
    for (std::size_t i = 0; i < N; ++i) v[i] = static_cast<std::uint8_t>(i);
    return v;
}

// Accepts EOB (0x00), ZRL (0xF0) and every 0xRS with S from 1 to 15: 1 + 1 + 16 x 15 = 242
// symbols.
constexpr bool IsAc12Symbol(int v)
{
    return v == 0x00 || v == 0xF0 || (v & 15) != 0;
}

// Builds the 12-bit AC HUFFVAL: the first shortCodes symbols of the standard list keep their short
// codes, then every other 12-bit symbol follows once in increasing order.
constexpr std::array<std::uint8_t, 242> Ac12Vals(const std::array<std::uint8_t, 162>& standard, int shortCodes)
{
    std::array<std::uint8_t, 242> v{};
    int n = 0;
    for (int i = 0; i < shortCodes; ++i) v[n++] = standard[i];
    for (int sym = 0; sym < 256; ++sym) {
        if (!IsAc12Symbol(sym)) continue;
        bool taken = false;
        // Skips symbols already placed among the short codes, so no symbol appears twice and the
        // count comes out at exactly 242.
        for (int i = 0; i < shortCodes; ++i) taken = taken || standard[i] == sym;
        if (!taken) v[n++] = static_cast<std::uint8_t>(sym);
    }
    return v;
}

// Assembles a complete DHT marker segment: FF C4, the length, Tc/Th, the 16 BITS counts, then the
// NV symbols.
template <std::size_t NV>
constexpr std::array<std::uint8_t, 21 + NV> MakeDht(std::uint8_t tcth, const Bits& bits,
                                                    const std::array<std::uint8_t, NV>& vals)
{
    std::array<std::uint8_t, 21 + NV> s{};
    // The length field counts itself (2), the Tc/Th byte (1), BITS (16) and HUFFVAL; for 12 DC
    // symbols the segment is 33 bytes with length 31.
    const std::size_t length = 19 + NV;
    s[0] = 0xFF;
    s[1] = 0xC4;
    s[2] = static_cast<std::uint8_t>(length >> 8);
    s[3] = static_cast<std::uint8_t>(length & 0xFF);
    s[4] = tcth;
    for (int i = 0; i < 16; ++i) s[5 + i] = bits[i];
    for (std::size_t i = 0; i < NV; ++i) s[21 + i] = vals[i];
    return s;
}

// Index of an AC symbol 0xRS in the coder's symbol order (S columns per run).
constexpr int AcIndex(int symbol, int columns)
{
    // Maps 0xRS into the coder's dense symbol order: EOB at 0, run r and size s at r x columns +
    // s, and run 15 shifted by one so ZRL (0xF0) gets its own slot; with 10 columns 0xF0 lands on
    // 151 and 0xFA on 161, giving 162 entries.
    const int r = symbol >> 4;
    const int s = symbol & 15;
    return r * columns + s + (r == 15 ? 1 : 0);
}

template <std::size_t N>
struct CodeWords {
    // Indexed by the dense symbol index (AcIndex for AC, the category for DC).
    int length[N];
    int code[N];
};

// T.81 Annex C: codes of one length are consecutive; moving to the next
// length appends a zero bit. columns 0 marks a DC table (symbol = index).
template <std::size_t N, std::size_t NS>
constexpr CodeWords<N> Derive(const std::array<std::uint8_t, NS>& dht, int columns)
{
    // Example with K.3: no code of length 1, so code 0 is shifted to 0; length 2 gives category 0
    // the code 00; shifting gives 2, and length 3 gives categories 1 to 5 the codes 010 to 110.
    CodeWords<N> w{};
    int code = 0;
    std::size_t k = 21;
    for (int len = 1; len <= 16; ++len) {
        // dht[4 + len] is the BITS count of length len; the symbols are read in order from offset
        // 21.
        for (int i = 0; i < dht[4 + len]; ++i) {
            const int sym = dht[k++];
            const int idx = columns ? AcIndex(sym, columns) : sym;
            w.length[idx] = len;
            w.code[idx] = code++;
        }
        code <<= 1;
    }
    return w;
}

// The template argument is the symbol count; AC tables use 10 S columns in 8-bit mode and 15 in
// the 12-bit mode.
constexpr auto kYDcCodes = Derive<12>(MakeDht(0x00, kK3Bits, Counting<12>()), 0);
constexpr auto kCDcCodes = Derive<12>(MakeDht(0x01, kK4Bits, Counting<12>()), 0);
constexpr auto kYAcCodes = Derive<162>(MakeDht(0x10, kK5Bits, kK5Vals), 10);
constexpr auto kCAcCodes = Derive<162>(MakeDht(0x11, kK6Bits, kK6Vals), 10);
constexpr auto kYDc16Codes = Derive<16>(MakeDht(0x00, kYDc16Bits, Counting<16>()), 0);
constexpr auto kCDc16Codes = Derive<16>(MakeDht(0x01, kCDc16Bits, Counting<16>()), 0);
constexpr auto kYAc16Codes = Derive<242>(MakeDht(0x10, kYAc16Bits, Ac12Vals(kK5Vals, 28)), 15);
constexpr auto kCAc16Codes = Derive<242>(MakeDht(0x11, kCAc16Bits, Ac12Vals(kK6Vals, 32)), 15);

}  // namespace

// The segments written to the stream are built by the same calls as the code words above, so the
// decoder's tables always match the encoder's.
const std::array<std::uint8_t, 33> kYDcDht = MakeDht(0x00, kK3Bits, Counting<12>());
const std::array<std::uint8_t, 33> kCDcDht = MakeDht(0x01, kK4Bits, Counting<12>());
const std::array<std::uint8_t, 183> kYAcDht = MakeDht(0x10, kK5Bits, kK5Vals);
const std::array<std::uint8_t, 183> kCAcDht = MakeDht(0x11, kK6Bits, kK6Vals);
const std::array<std::uint8_t, 37> kYDcDht16 = MakeDht(0x00, kYDc16Bits, Counting<16>());
const std::array<std::uint8_t, 37> kCDcDht16 = MakeDht(0x01, kCDc16Bits, Counting<16>());
const std::array<std::uint8_t, 263> kYAcDht16 = MakeDht(0x10, kYAc16Bits, Ac12Vals(kK5Vals, 28));
const std::array<std::uint8_t, 263> kCAcDht16 = MakeDht(0x11, kCAc16Bits, Ac12Vals(kK6Vals, 32));

// Each table pairs a symbol count with the length and code arrays derived at compile time.
const SHuffmanCodeTable kYDcHuffmanT = {12, kYDcCodes.length, kYDcCodes.code};
const SHuffmanCodeTable kCDcHuffmanT = {12, kCDcCodes.length, kCDcCodes.code};
const SHuffmanCodeTable kYAcHuffmanT = {162, kYAcCodes.length, kYAcCodes.code};
const SHuffmanCodeTable kCAcHuffmanT = {162, kCAcCodes.length, kCAcCodes.code};
const SHuffmanCodeTable kYDcHuffmanT16 = {16, kYDc16Codes.length, kYDc16Codes.code};
const SHuffmanCodeTable kCDcHuffmanT16 = {16, kCDc16Codes.length, kCDc16Codes.code};
const SHuffmanCodeTable kYAcHuffmanT16 = {242, kYAc16Codes.length, kYAc16Codes.code};
const SHuffmanCodeTable kCAcHuffmanT16 = {242, kCAc16Codes.length, kCAc16Codes.code};

// Entry k is the row-major index of the k-th coefficient in zigzag order; the extra entry maps
// position 64 to index 64, the sentinel slot, so the zero-run scan can read one past the block.
const int kZigzag[65] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    64,
};

// The AAN column scale factors: 1 for 0 and 4, otherwise sqrt(2) cos(k pi / 16), e.g. 1.387 for k
// = 1.
const double aanscalefactor[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                  1.0, 0.785694958, 0.5411961,   0.275899379};

// The 2-D AAN scales aanscalefactor[row] x aanscalefactor[column] with 14 fraction bits, e.g.
// 16384 x 1.387 = 22725 at row 0, column 1.
const std::int16_t aanscales[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,
    22725, 31521, 29692, 26722, 22725, 17855, 12299, 6270,
    21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,
    19266, 26722, 25172, 22654, 19266, 15137, 10426, 5315,
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,
    12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,
    8867,  12299, 11585, 10426, 8867,  6967,  4799,  2446,
    4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247,
};

// T.81 Table K.1 and K.2.
const std::int16_t kYQuantumT[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,
    12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,
    14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,
    24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99,
};
// Chrominance table of the standard set; set with kYQuantumT as the coder's default.
const std::int16_t kCQuantumT[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
};

// The writer's own sets: quality 0 ("Q08").
const std::int16_t kYQuantumT8[64] = {
    2, 2, 2, 2, 3,  4,  5,  6,
    2, 2, 2, 2, 3,  4,  5,  6,
    2, 2, 2, 2, 4,  5,  7,  9,
    2, 2, 2, 4, 5,  7,  9,  12,
    3, 3, 4, 5, 8,  10, 12, 12,
    4, 4, 5, 7, 10, 12, 12, 12,
    5, 5, 7, 9, 12, 12, 12, 12,
    6, 6, 9, 12, 12, 12, 12, 12,
};
// Chrominance partner of kYQuantumT8.
const std::int16_t kCQuantumT8[64] = {
    3,  3,  5,  9,  13, 15, 15, 15,
    3,  4,  6,  10, 14, 12, 12, 12,
    5,  6,  9,  14, 12, 12, 12, 12,
    9,  10, 14, 12, 12, 12, 12, 12,
    13, 14, 12, 12, 12, 12, 12, 12,
    15, 12, 12, 12, 12, 12, 12, 12,
    15, 12, 12, 12, 12, 12, 12, 12,
    15, 12, 12, 12, 12, 12, 12, 12,
};
// Quality 1 ("Q10"); quality 2 ("Q12") uses the luminance values for both.
#define QR_Y_QUANTUM_10                          \
    1, 1, 1, 1, 1, 1, 1, 1,                      \
    1, 1, 1, 1, 1, 1, 1, 1,                      \
    1, 1, 1, 1, 1, 1, 1, 2,                      \
    1, 1, 1, 1, 1, 1, 2, 2,                      \
    1, 1, 1, 1, 1, 2, 2, 3,                      \
    1, 1, 1, 1, 2, 2, 3, 3,                      \
    1, 1, 1, 2, 2, 3, 3, 3,                      \
    1, 1, 2, 2, 3, 3, 3, 3
// One macro gives three tables equal values, so quality 2 codes chrominance with the luminance
// divisors.
const std::int16_t kYQuantumT10[64] = {QR_Y_QUANTUM_10};
const std::int16_t kYQuantumT12[64] = {QR_Y_QUANTUM_10};
const std::int16_t kCQuantumT12[64] = {QR_Y_QUANTUM_10};
#undef QR_Y_QUANTUM_10
// Chrominance partner of kYQuantumT10, used only with quality 1.
const std::int16_t kCQuantumT10[64] = {
    1, 1, 1, 1, 2, 3, 3, 3,
    1, 1, 1, 2, 3, 3, 3, 3,
    1, 1, 1, 3, 3, 3, 3, 3,
    1, 2, 3, 3, 3, 3, 3, 3,
    2, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3,
};
// The 12-bit AC mode, any quality.
const std::int16_t kYQuantumT10_16[64] = {
    1, 1, 1, 1, 1, 2, 3, 3,
    1, 1, 1, 1, 1, 3, 3, 3,
    1, 1, 1, 1, 2, 3, 4, 3,
    1, 1, 1, 1, 3, 5, 5, 3,
    1, 1, 2, 3, 4, 6, 6, 4,
    1, 2, 3, 4, 5, 6, 7, 5,
    3, 4, 4, 5, 6, 7, 7, 6,
    4, 5, 5, 6, 7, 6, 6, 6,
};
// Chrominance partner of kYQuantumT10_16.
const std::int16_t kCQuantumT10_16[64] = {
    1, 1, 1, 2, 6, 6, 6, 6,
    1, 1, 1, 4, 6, 6, 6, 6,
    1, 1, 3, 6, 6, 6, 6, 6,
    2, 4, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6,
};

// ---------------------------------------------------------------------------
// Precombined AC code words.
// ---------------------------------------------------------------------------
namespace {

// The longest AC code is 16 bits and values of -256..255 need at most 9 value bits, so every
// precombined word fits 25 bits and its length fits the low 5 bits.
constexpr int kMaxBitLen = 25;   // longest precombined word, both groups
// S columns per run: sizes 1..10 in 8-bit mode (group 0), 1..15 in the 12-bit AC mode (group 1).
constexpr int kColumNum[2] = {10, 15};
constexpr int kCoeffRange = 256;  // precombined values -256..255
// Any nonzero value works here; it only has to stop the zero-run scan at natural index 64.
constexpr int kSentinel = -12345;

// The JPEG size category: 0 for 0, 3 for -5 or 5, 9 for 256.
inline int SignificantBits(int v)
{
    return static_cast<int>(std::bit_width(static_cast<unsigned>(std::abs(v))));
}

// The s value bits of v (T.81 F.1.2.2): v itself when positive, v - 1
// masked to s bits when negative.
inline std::uint32_t ValueBits(int v, int s)
{
    // Example: v = -5, s = 3 gives -6 & 7 = 010, the ones' complement of 101.
    const int bits = v < 0 ? v - 1 : v;
    return static_cast<std::uint32_t>(bits) & ((1u << s) - 1u);
}

// Fills one table of 16 runs by 512 values, each entry holding the Huffman code of 0xRS followed
// by the value bits, shifted left by 5, plus the total bit count.
void BuildPrecombined(std::uint32_t* table, const SHuffmanCodeTable& t, int columns)
{
    for (int r = 0; r < 16; ++r) {
        for (int v = -kCoeffRange; v < kCoeffRange; ++v) {
            const int s = SignificantBits(v);
            const int idx = r * columns + s + (r == 15 ? 1 : 0);
            // Throws when the table has no slot for the symbol, so a table too small for the value
            // range fails at build time rather than coding a wrong word.
            if (idx >= t.nSymbols) throw COMP_ERR(COMP_ERR_NO_CODE);
            const int len = t.pnLength[idx];
            if (len + s > kMaxBitLen) throw COMP_ERR(COMP_ERR_NO_CODE);
            const std::uint32_t word =
                ((static_cast<std::uint32_t>(t.pnCode[idx]) << s) | ValueBits(v, s));
            // Packing: word x 32 + length; EmitAc unpacks with w >> 5 and w & 31.
            table[r * kPrecombinedRunStride + v + kCoeffRange] = word * 32u + static_cast<std::uint32_t>(len + s);
        }
    }
}

// group[0] holds the 8-bit AC words, group[1] the 12-bit ones; each group holds the luminance
// table and then the chrominance table, kPrecombinedTableSize apart.
struct Precombined {
    std::uint32_t group[2][2 * kPrecombinedTableSize];
    Precombined()
    {
        const SHuffmanCodeTable* tbl[4] = {&kYAcHuffmanT, &kCAcHuffmanT, &kYAcHuffmanT16, &kCAcHuffmanT16};
        for (int g = 0; g < 2; ++g)
            for (int t = 0; t < 2; ++t)
                BuildPrecombined(group[g] + t * kPrecombinedTableSize, *tbl[2 * g + t], kColumNum[g]);
    }
};

// Built once per process; the initialisation of a function-local static is
// thread-safe, so two jobs in two threads share one read-only copy.
const Precombined& SharedPrecombined()
{
    // Allocated on first use and kept for the life of the process; DeleteCoder only drops the
    // pointers to it.
    static const Precombined* p = new Precombined();
    return *p;
}

}  // namespace

// ---------------------------------------------------------------------------
// CJpegCoder
// ---------------------------------------------------------------------------
CJpegCoder::CJpegCoder()
{
    InitCoder();
}

CJpegCoder::~CJpegCoder()
{
    DeleteCoder();
}

void CJpegCoder::InitCoder()
{
    // Defaults: rounding integer DCT, predictors at zero, an owned output stream, the standard
    // quantisers and the luminance Huffman tables with table set 0.
    m_pfnDct = &DctAndQtiz_Chen;
    m_DcPred[0] = m_DcPred[1] = m_DcPred[2] = 0;
    m_pStream = new COutputStream();
    SetJpegQuality(kYQuantumT, kCQuantumT);
    // The sentinel must stay nonzero and in place: the zero-run search in FirstCodeHuffman relies
    // on it to stop, so DCT output must only fill indices 0..63.
    m_Coeff[64] = kSentinel;
    m_pDcTable = &kYDcHuffmanT;
    m_pAcTable = &kYAcHuffmanT;
    m_nTableSet = 0;
    // Points both precombined groups at the shared tables; m_nTableSet later picks luminance or
    // chrominance inside a group.
    HuffmanInit();
}

void CJpegCoder::DeleteCoder()
{
    delete m_pStream;
    m_pStream = nullptr;
    // The precombined tables are shared and stay allocated; only this coder's pointers are
    // cleared.
    m_pPrecombined[0] = m_pPrecombined[1] = nullptr;
}

void CJpegCoder::HuffmanInit()
{
    const Precombined& p = SharedPrecombined();
    m_pPrecombined[0] = p.group[0];
    m_pPrecombined[1] = p.group[1];
}

void CJpegCoder::SetJpegQuality(const std::int16_t* luminance, const std::int16_t* chrominance)
{
    std::memcpy(m_YQuant, luminance, 64 * sizeof(std::int16_t));
    std::memcpy(m_CQuant, chrominance, 64 * sizeof(std::int16_t));
}

void CJpegCoder::ConvTable()
{
    // The plain DC divisors are taken before the integer path below overwrites m_YQuant and
    // m_CQuant with triples.
    m_YDcQuant = m_YQuant[0];
    m_CDcQuant = m_CQuant[0];
    std::int16_t* storage[2] = {m_YQuant, m_CQuant};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 64; ++k) {
            // The 12-bit modes quantise 16 times finer: DC when m_bDc16 is 1, AC when m_bAc16 is
            // 1; the factor enters as a numerator of 16.
            const int n = ((k == 0 && m_bDc16 == 1) || (k > 0 && m_bAc16 == 1)) ? 16 : 1;
            // The AAN output carries 8 a[row] a[column], so that product joins the divisor;
            // example k = 0, q = 16: d = 16 x 1 x 1 x 8 = 128, multiplier 1/128 (16/128 in the
            // 12-bit DC mode).
            const long double d = static_cast<long double>(storage[t][k]) * aanscalefactor[k >> 3] *
                                  aanscalefactor[k & 7] * 8.0L;
            m_Mult[t][k] = static_cast<float>(n / d);
            // Half a quantisation step in unquantised units, 64 for the example above, added
            // before truncation so results round half away from zero.
            m_Round[t][k] = static_cast<float>(0.5 / m_Mult[t][k]);
        }
    }
    // Only the integer Chen variants read triples; the float and ESD2 paths keep the plain tables.
    if (m_pfnDct == &DctAndQtiz_Chen || m_pfnDct == &DctAndQtiz_Chen_Quick) {
        // The original divisors are saved because the triple layout overwrites m_YQuant / m_CQuant
        // in place; calling ConvTable again without a new SetJpegQuality would read the triples as
        // divisors.
        std::memcpy(m_YQuantSaved, m_YQuant, sizeof m_YQuantSaved);
        std::memcpy(m_CQuantSaved, m_CQuant, sizeof m_CQuantSaved);
        const std::int16_t* saved[2] = {m_YQuantSaved, m_CQuantSaved};
        for (int t = 0; t < 2; ++t) {
            for (int k = 0; k < 64; ++k) {
                // Shifting the 14-bit scale by 11 leaves 8 x scale x q rounded; for q = 16 at k =
                // 0, (16 x 16384 + 1024) >> 11 = 128, giving the triple 64, -64, 128.
                const std::int16_t d =
                    static_cast<std::int16_t>((saved[t][k] * aanscales[k] + 1024) >> 11);
                storage[t][3 * k] = static_cast<std::int16_t>(d / 2);
                storage[t][3 * k + 1] = static_cast<std::int16_t>(-(d / 2));
                storage[t][3 * k + 2] = d;
            }
        }
    }
}

void CJpegCoder::CodeDc(int dc, int component, const SHuffmanCodeTable& table)
{
    // The predictor is updated with the new DC before coding, so each component's next block is
    // coded against this one.
    const int d = dc - m_DcPred[component];
    m_DcPred[component] = dc;
    const int s = SignificantBits(d);
    // Throws when the DC difference needs a category the table lacks (12 in 8-bit mode, 16 in the
    // 12-bit DC mode).
    if (s >= table.nSymbols) throw COMP_ERR(COMP_ERR_NO_CODE);
    m_pStream->SetData(static_cast<std::uint32_t>(table.pnCode[s]), table.pnLength[s]);
    // Example: predictor 10, DC 7: difference -3, category 2, value bits 00.
    if (s > 0) m_pStream->SetData(ValueBits(d, s), s);
}

inline void CJpegCoder::EmitAc(int run, int v, const std::uint32_t* precombined, int columns)
{
    // Fast path for -256..255: one precombined lookup gives code and value bits together.
    if (v >= -kCoeffRange && v < kCoeffRange) {
        const std::uint32_t w = precombined[run * kPrecombinedRunStride + v + kCoeffRange];
        m_pStream->SetData(w >> 5, static_cast<int>(w & 31u));
        return;
    }
    const int s = SignificantBits(v);
    const int idx = run * columns + s + (run == 15 ? 1 : 0);
    // Throws when the size exceeds the table's S columns or the index leaves the table; the escape
    // path codes from m_pAcTable, which must match the precombined table chosen by m_nTableSet.
    if (s > columns || idx >= m_pAcTable->nSymbols) throw COMP_ERR(COMP_ERR_NO_CODE);
    m_pStream->SetData(static_cast<std::uint32_t>(m_pAcTable->pnCode[idx]), m_pAcTable->pnLength[idx]);
    m_pStream->SetData(ValueBits(v, s), s);
}

void CJpegCoder::FirstCodeHuffman(int component)
{
    // m_Coeff holds the quantised coefficients in natural order; kZigzag turns them into zigzag
    // order for the AC scan.
    CodeDc(m_Coeff[0], component, *m_pDcTable);

    const int group = m_bAc16 == 1 ? 1 : 0;
    const int columns = kColumNum[group];
    // The group follows m_bAc16 and the table inside it follows m_nTableSet, so both must be set
    // to the same component type as m_pAcTable.
    const std::uint32_t* pre = m_pPrecombined[group] + m_nTableSet * kPrecombinedTableSize;
    const SHuffmanCodeTable& ac = *m_pAcTable;
    // ZRL's dense index: 151 with 10 columns, 226 with 15.
    const int zrl = 15 * columns + 1;

    int k = 1;
    // A block whose last zigzag coefficient is nonzero ends by leaving the loop, without an
    // end-of-block code, as T.81 requires.
    while (k <= 63) {
        const int v = m_Coeff[kZigzag[k]];
        if (v != 0) {
            EmitAc(0, v, pre, columns);
            ++k;
            continue;
        }
        // The sentinel at natural index 64 ends the search.
        int j = k + 1;
        while (m_Coeff[kZigzag[j]] == 0) ++j;
        // Reaching the sentinel means only zeros remain, so end-of-block (index 0) ends the block.
        if (j == 64) {
            m_pStream->SetData(static_cast<std::uint32_t>(ac.pnCode[0]), ac.pnLength[0]);
            return;
        }
        // Zeros from k to j - 1; example run 37: two ZRL codes of 16 zeros each, then run 5 with
        // the value at j.
        int run = j - k;
        for (int z = run / 16; z > 0; --z)
            m_pStream->SetData(static_cast<std::uint32_t>(ac.pnCode[zrl]), ac.pnLength[zrl]);
        EmitAc(run % 16, m_Coeff[kZigzag[j]], pre, columns);
        k = j + 1;
    }
}

void CJpegCoder::CodeHuffmanUniColor(int dc, int component, const SHuffmanCodeTable& dcTable,
                                     const SHuffmanCodeTable& acTable, int eobIndex, int)
{
    // A flat block: its DC difference and an immediate end-of-block, with no transform; eobIndex
    // picks the EOB slot in the given AC table.
    CodeDc(dc, component, dcTable);
    m_pStream->SetData(static_cast<std::uint32_t>(acTable.pnCode[eobIndex]), acTable.pnLength[eobIndex]);
}

// ---------------------------------------------------------------------------
// Transforms. All produce the orthonormal 2-D DCT times 8 a[row] a[column]
// (AAN scaling), except ESD2, which produces 8 times the orthonormal DCT.
// ---------------------------------------------------------------------------
namespace {

// One pass of the floating-point AAN DCT over 8 values step apart.
inline void FloatDct8(float* d, int step)
{
    float* p0 = d;
    float* p1 = d + step;
    float* p2 = d + 2 * step;
    float* p3 = d + 3 * step;
    float* p4 = d + 4 * step;
    float* p5 = d + 5 * step;
    float* p6 = d + 6 * step;
    float* p7 = d + 7 * step;
    // The butterfly of the AAN forward DCT: outputs carry the scale a[k] that the quantiser
    // multipliers of ConvTable divide out.
    float tmp0 = *p0 + *p7, tmp7 = *p0 - *p7;
    float tmp1 = *p1 + *p6, tmp6 = *p1 - *p6;
    float tmp2 = *p2 + *p5, tmp5 = *p2 - *p5;
    float tmp3 = *p3 + *p4, tmp4 = *p3 - *p4;

    float tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    float tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    *p0 = tmp10 + tmp11;
    *p4 = tmp10 - tmp11;
    const float z1 = (tmp12 + tmp13) * 0.707106781f;
    *p2 = tmp13 + z1;
    *p6 = tmp13 - z1;

    // The odd part: rotations share z5 to save multiplications.
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    const float z5 = (tmp10 - tmp12) * 0.382683433f;
    const float z2 = 0.541196100f * tmp10 + z5;
    const float z4 = 1.306562965f * tmp12 + z5;
    const float z3 = tmp11 * 0.707106781f;
    const float z11 = tmp7 + z3, z13 = tmp7 - z3;
    *p5 = z13 + z2;
    *p3 = z13 - z2;
    *p1 = z11 + z4;
    *p7 = z11 - z4;
}

// Multiplication by a constant of 10 fraction bits, with or without the
// rounding term.
template <bool Round>
inline int Mul10(int x, int c)
{
    // Example: Mul10<true>(100, 724) = (72400 + 512) >> 10 = 71, i.e. 100 x 0.7071 rounded.
    return Round ? (x * c + 512) >> 10 : (x * c) >> 10;
}

// One pass of the integer AAN DCT (constants 724, 392, 554, 1338 =
// round(1024 x 0.707107, 0.382683, 0.541196, 1.306563)).
template <bool Round>
inline void IntDct8(std::int16_t* d, int step)
{
    // All inputs are read before any output is stored, since the pass writes back into the same
    // eight slots.
    const int x0 = d[0], x1 = d[step], x2 = d[2 * step], x3 = d[3 * step];
    const int x4 = d[4 * step], x5 = d[5 * step], x6 = d[6 * step], x7 = d[7 * step];
    const int tmp0 = x0 + x7, tmp7 = x0 - x7, tmp1 = x1 + x6, tmp6 = x1 - x6;
    const int tmp2 = x2 + x5, tmp5 = x2 - x5, tmp3 = x3 + x4, tmp4 = x3 - x4;
    int tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    int tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    d[0] = static_cast<std::int16_t>(tmp10 + tmp11);
    d[4 * step] = static_cast<std::int16_t>(tmp10 - tmp11);
    const int z1 = Mul10<Round>(tmp12 + tmp13, 724);
    d[2 * step] = static_cast<std::int16_t>(tmp13 + z1);
    d[6 * step] = static_cast<std::int16_t>(tmp13 - z1);
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    const int z5 = Mul10<Round>(tmp10 - tmp12, 392);
    const int z2 = Mul10<Round>(tmp10, 554) + z5;
    const int z4 = Mul10<Round>(tmp12, 1338) + z5;
    const int z3 = Mul10<Round>(tmp11, 724);
    const int z11 = tmp7 + z3, z13 = tmp7 - z3;
    d[5 * step] = static_cast<std::int16_t>(z13 + z2);
    d[3 * step] = static_cast<std::int16_t>(z13 - z2);
    d[step] = static_cast<std::int16_t>(z11 + z4);
    d[7 * step] = static_cast<std::int16_t>(z11 - z4);
}

template <bool Round>
void IntDctQuantise(int* out, std::int16_t* block, const std::int16_t* triples, JPEG_DC_ACCURACY accuracy)
{
    // Rows, then columns; intermediate values are stored as 16-bit integers between the passes.
    for (int r = 0; r < 8; ++r) IntDct8<Round>(block + 8 * r, 1);
    for (int c = 0; c < 8; ++c) IntDct8<Round>(block + c, 8);
    for (int k = 0; k < 64; ++k) {
        const int half = triples[3 * k];
        const int d = triples[3 * k + 2];
        int x = block[k];
        // With the triple's half step this rounds half away from zero before the truncating
        // division; the quick variant truncates toward zero without it. Example: 200 / 128 with
        // half 64 gives 2, without it 1.
        if (Round) x = x >= 0 ? x + half : x - half;
        // The integer path gets the 12-bit DC by scaling the DC sixteenfold before division rather
        // than through the divisor.
        if (k == 0 && accuracy == JPEG_DC_ACCURACY_12BIT) x *= 16;
        out[k] = x / d;
    }
}

// 12-bit fixed-point values of sqrt(2) cos(m pi / 16) for m = 0..7.
constexpr int kCos[8] = {5793, 5681, 5352, 4816, 4096, 3218, 2217, 1130};

// One pass scaled by sqrt(8) against the orthonormal DCT: out[0] = sum x[n],
// out[k] = sum x[n] sqrt(2) cos((2n + 1) k pi / 16), rounded from 12
// fraction bits. Two passes give 8 times the orthonormal 2-D DCT.
inline void Esd2Dct8(std::int16_t* d, int step)
{
    // Reads the eight inputs first, since the pass writes back into the same slots.
    int x[8];
    for (int n = 0; n < 8; ++n) x[n] = d[n * step];
    for (int k = 0; k < 8; ++k) {
        long long sum = 0;
        for (int n = 0; n < 8; ++n) {
            if (k == 0) {
                sum += static_cast<long long>(x[n]) * 4096;
                continue;
            }
            // cos(m pi / 16) for m = (2n + 1) k folded into 0..7 with a sign.
            int m = ((2 * n + 1) * k) % 32;
            int sign = 1;
            if (m > 16) m = 32 - m;
            if (m > 8) {
                m = 16 - m;
                sign = -1;
            }
            // m = 8 is cos(pi / 2) = 0; kCos has no entry for it.
            const int c = m == 8 ? 0 : kCos[m];
            sum += static_cast<long long>(sign) * x[n] * c;
        }
        // Removes the 12 fraction bits, rounding with half of 4096.
        d[k * step] = static_cast<std::int16_t>((sum + 2048) >> 12);
    }
}

}  // namespace

void CJpegCoder::DctAndQtiz_Chen_Float(int* out, float* block, const float* multipliers,
                                       const float* rounding)
{
    // Rows, then columns, in place.
    for (int r = 0; r < 8; ++r) FloatDct8(block + 8 * r, 1);
    for (int c = 0; c < 8; ++c) FloatDct8(block + c, 8);
    for (int k = 0; k < 64; ++k) {
        float x = block[k];
        // rounding[k] is half a quantisation step in unscaled units, so the truncating cast below
        // rounds half away from zero.
        x = x > 0 ? x + rounding[k] : x - rounding[k];
        // The multiplier divides out the AAN scale, the divisor and, in the 12-bit modes, includes
        // the factor 16.
        out[k] = static_cast<int>(x * multipliers[k]);
    }
}

void CJpegCoder::DctAndQtiz_Chen(int* out, std::int16_t* block, const std::int16_t* triples,
                                 JPEG_DC_ACCURACY accuracy)
{
    IntDctQuantise<true>(out, block, triples, accuracy);
}

void CJpegCoder::DctAndQtiz_Chen_Quick(int* out, std::int16_t* block, const std::int16_t* triples,
                                       JPEG_DC_ACCURACY accuracy)
{
    IntDctQuantise<false>(out, block, triples, accuracy);
}

void CJpegCoder::DctAndQtiz_ESD2(std::int16_t* block, const std::int16_t* divisors, JPEG_DC_ACCURACY accuracy)
{
    // Columns, then rows, in place; the result is 8 times the orthonormal DCT, so divisors must
    // include that factor.
    for (int c = 0; c < 8; ++c) Esd2Dct8(block + c, 8);
    for (int r = 0; r < 8; ++r) Esd2Dct8(block + 8 * r, 1);
    for (int k = 0; k < 64; ++k) {
        int x = block[k];
        if (k == 0 && accuracy == JPEG_DC_ACCURACY_12BIT) x *= 16;
        // C++ integer division truncates toward zero; the quotient is stored back into the block.
        block[k] = static_cast<std::int16_t>(x / divisors[k]);
    }
}

// ---------------------------------------------------------------------------
// Plain JFIF writer (fixed test parameters).
// ---------------------------------------------------------------------------
void CJpegCoder::WriteDqt(int tq, const std::int16_t* table, int scale)
{
    // Length 0x43 = 67 counts 2 length bytes, the Pq/Tq byte and 64 entries; tq below 16 keeps Pq
    // at 0 (8-bit entries).
    COutputStream& s = *m_pStream;
    s.SetByte(0xFF);
    s.SetByte(0xDB);
    s.SetByte(0x00);
    s.SetByte(0x43);
    s.SetByte(static_cast<std::uint8_t>(tq));
    s.SetByte(static_cast<std::uint8_t>(table[0]));
    // The DC entry is written unscaled and each AC entry times scale in zigzag order, each cast to
    // one byte.
    for (int k = 1; k < 64; ++k) s.SetByte(static_cast<std::uint8_t>(table[kZigzag[k]] * scale));
}

void CJpegCoder::WriteDht(const std::uint8_t* segment, int size)
{
    // The segments include their FF C4 marker, so they are copied whole.
    m_pStream->CopyByte(reinterpret_cast<const char*>(segment), size);
}

int CJpegCoder::Open(unsigned char* window, int* outLength, int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
    m_nComponents = 3;
    m_nPrecision = 8;
    m_nDensityUnit = 1;
    m_nXDensity = 72;
    m_nYDensity = 72;
    m_pszComment = "this is test data";
    // The header must fit the fixed 1024-byte window given to the stream.
    m_pStream->InitStream(window, 1024);
    WriteHeader();
    // MCUs of 16 pixels, matching the luminance sampling 0x22 written in the frame header; example
    // width 100 gives 7.
    m_nMcuPerRow = (width + 15) / 16;
    *outLength = m_pStream->WindowPosition();
    return 1;
}

void CJpegCoder::WriteWordBE(int value)
{
    // Big-endian, as every JPEG length and dimension field.
    m_pStream->SetByte(static_cast<std::uint8_t>(value >> 8));
    m_pStream->SetByte(static_cast<std::uint8_t>(value));
}

void CJpegCoder::WriteComment()
{
    // No comment pointer means no COM segment at all.
    if (m_pszComment == nullptr) return;
    const int n = static_cast<int>(std::strlen(m_pszComment));
    m_pStream->SetByte(0xFF);
    m_pStream->SetByte(0xFE);
    // The length counts its own two bytes, the text and the terminating NUL that CopyByte copies
    // with n + 1; "abc" gives 6.
    WriteWordBE(n + 3);
    m_pStream->CopyByte(m_pszComment, n + 1);
}

void CJpegCoder::WriteHuffmanTables(bool color)
{
    // The DC and AC precisions are chosen independently; color false writes only the luminance
    // tables, for one-component streams.
    const bool dc16 = m_bDc16 == 1, ac16 = m_bAc16 == 1;
    if (dc16)
        WriteDht(kYDcDht16.data(), kYDcDht16.size());
    else
        WriteDht(kYDcDht.data(), kYDcDht.size());
    if (color) {
        if (dc16)
            WriteDht(kCDcDht16.data(), kCDcDht16.size());
        else
            WriteDht(kCDcDht.data(), kCDcDht.size());
    }
    if (ac16)
        WriteDht(kYAcDht16.data(), kYAcDht16.size());
    else
        WriteDht(kYAcDht.data(), kYAcDht.size());
    if (color) {
        if (ac16)
            WriteDht(kCAcDht16.data(), kCAcDht16.size());
        else
            WriteDht(kCAcDht.data(), kCAcDht.size());
    }
}

void CJpegCoder::WriteScanHeader(int n)
{
    COutputStream& s = *m_pStream;
    s.SetByte(0xFF);
    s.SetByte(0xDA);
    // The length counts itself (2), Ns (1), two bytes per component and the three spectral and
    // approximation bytes.
    WriteWordBE(2 * n + 6);
    s.SetByte(static_cast<std::uint8_t>(n));
    for (int c = 0; c < n; ++c) {
        s.SetByte(static_cast<std::uint8_t>(c));
        // Component ids 0..n-1 match the frame header; component 0 uses DC and AC tables 0, every
        // other component tables 1.
        s.SetByte(c == 0 ? 0x00 : 0x11);
    }
    s.SetByte(0x00);  // spectral selection 0..63, no approximation
    s.SetByte(0x3F);
    s.SetByte(0x00);
}

void CJpegCoder::WriteHeader()
{
    COutputStream& s = *m_pStream;
    // SOI, then APP0, COM, both DQTs, the DHTs, SOF0 and SOS; the scan data follows the SOS header
    // directly.
    s.SetByte(0xFF);
    s.SetByte(0xD8);
    // APP0 "JFIF", version 1.02, density, no thumbnail.
    s.SetByte(0xFF);
    s.SetByte(0xE0);
    // 2 length bytes + "JFIF" with its NUL + version (2) + unit (1) + two densities (4) +
    // thumbnail size (2) = 16.
    WriteWordBE(16);
    s.CopyByte("JFIF", 5);
    s.SetByte(0x01);
    s.SetByte(0x02);
    s.SetByte(static_cast<std::uint8_t>(m_nDensityUnit));
    WriteWordBE(m_nXDensity);
    WriteWordBE(m_nYDensity);
    s.SetByte(0x00);
    s.SetByte(0x00);
    WriteComment();
    WriteDqt(0, kYQuantumT, 1);
    WriteDqt(1, kCQuantumT, 1);
    WriteHuffmanTables(true);
    const int n = m_nComponents;
    s.SetByte(0xFF);
    s.SetByte(0xC0);
    // 2 length bytes + precision + height + width + component count = 8, then 3 bytes per
    // component.
    WriteWordBE(3 * n + 8);
    s.SetByte(static_cast<std::uint8_t>(m_nPrecision));
    WriteWordBE(m_nHeight);
    WriteWordBE(m_nWidth);
    s.SetByte(static_cast<std::uint8_t>(n));
    // Per component: id, sampling (luminance 2x2, chrominance 1x1) and quantisation table number;
    // at most three are written.
    const std::uint8_t comps[3][3] = {{0, 0x22, 0}, {1, 0x11, 1}, {2, 0x11, 1}};
    for (int c = 0; c < n && c < 3; ++c)
        for (int i = 0; i < 3; ++i) s.SetByte(comps[c][i]);
    WriteScanHeader(n);
}

void CJpegCoder::Close(unsigned char* window, int* outLength)
{
    // Points the stream at the caller's window, assumed to hold 4096 bytes, before SetDataAll;
    // *outLength reports the bytes it then holds.
    m_pStream->InitStream(window, 4096);
    m_pStream->SetDataAll();
    *outLength = m_pStream->WindowPosition();
}
