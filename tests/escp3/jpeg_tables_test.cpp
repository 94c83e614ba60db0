// The coder's constant tables against the standard tables kept as data in
// tests/escp3/data/jpeg-standard-tables.json (T.81 Annex K Tables K.1 to
// K.6 and the zig-zag order), and the code words against an Annex C
// derivation written here from the stored DHT segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "escp3/cjpegcoder.h"

namespace {

// Minimal reader for the data file: the integers of the array that
// follows "key" (and, when given, "sub" after it).
std::vector<int> JsonInts(const std::string& key, const std::string& sub = "")
{
    // The file is read once, on the first call, and the text is kept for every later lookup; if it
    // cannot be opened the text is empty, so every lookup finds no key and returns an empty
    // vector.
    static const std::string text = [] {
        std::ifstream f(std::string(QR_SOURCE_DIR) + "/tests/escp3/data/jpeg-standard-tables.json");
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }();
    // The quotes are part of the search, so a key only matches a whole quoted name, never the
    // front of a longer one.
    std::size_t pos = text.find("\"" + key + "\"");
    if (pos == std::string::npos) return {};
    // `sub` is searched from the key's position onward, so it finds the first occurrence of that
    // name after the key.
    if (!sub.empty()) pos = text.find("\"" + sub + "\"", pos);
    // Everything between the next '[' and the first ']' after it is split on commas, and std::stoi
    // skips the spaces; "[0, 1, 5]" gives {0, 1, 5}. A nested array would be cut off at its first
    // ']'.
    pos = text.find('[', pos);
    const std::size_t end = text.find(']', pos);
    std::vector<int> v;
    std::stringstream ss(text.substr(pos + 1, end - pos - 1));
    std::string item;
    while (std::getline(ss, item, ',')) v.push_back(std::stoi(item));
    return v;
}

// A DHT segment is FF C4, a two-byte length, one Tc/Th byte, sixteen BITS counts (bytes 5 to 20,
// count i being the number of codes of length i + 1), then one HUFFVAL byte per code.
template <std::size_t N>
std::vector<int> Bits(const std::array<std::uint8_t, N>& dht)
{
    return std::vector<int>(dht.begin() + 5, dht.begin() + 21);
}

template <std::size_t N>
std::vector<int> Vals(const std::array<std::uint8_t, N>& dht)
{
    // HUFFVAL is every byte after the 21-byte header.
    return std::vector<int>(dht.begin() + 21, dht.end());
}

TEST(JpegTables, StandardHuffmanSegmentsEqualAnnexK)
{
    struct Case {
        const char* key;
        std::vector<int> bits, vals;
    } cases[] = {
        {"K3_dc_luminance", Bits(kYDcDht), Vals(kYDcDht)},
        {"K4_dc_chrominance", Bits(kCDcDht), Vals(kCDcDht)},
        {"K5_ac_luminance", Bits(kYAcDht), Vals(kYAcDht)},
        {"K6_ac_chrominance", Bits(kCAcDht), Vals(kCAcDht)},
    };
    for (const auto& c : cases) {
        // Stops the test when the data file lacks the key or could not be read, instead of
        // reporting it as a mismatch of every table.
        ASSERT_FALSE(JsonInts(c.key, "bits").empty()) << c.key;
        EXPECT_EQ(c.bits, JsonInts(c.key, "bits")) << c.key;
        EXPECT_EQ(c.vals, JsonInts(c.key, "huffval")) << c.key;
    }
}

TEST(JpegTables, SegmentHeadersCarryMarkerLengthAndClass)
{
    struct Case {
        const std::uint8_t* seg;
        std::size_t size;
        int tcth;
    } cases[] = {
        {kYDcDht.data(), kYDcDht.size(), 0x00},     {kCDcDht.data(), kCDcDht.size(), 0x01},
        {kYAcDht.data(), kYAcDht.size(), 0x10},     {kCAcDht.data(), kCAcDht.size(), 0x11},
        {kYDcDht16.data(), kYDcDht16.size(), 0x00}, {kCDcDht16.data(), kCDcDht16.size(), 0x01},
        {kYAcDht16.data(), kYAcDht16.size(), 0x10}, {kCAcDht16.data(), kCAcDht16.size(), 0x11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.seg[0], 0xFF);
        EXPECT_EQ(c.seg[1], 0xC4);
        // The big-endian length counts itself and the rest of the segment but not the two marker
        // bytes.
        EXPECT_EQ(c.seg[2] * 256 + c.seg[3], static_cast<int>(c.size) - 2);
        // Tc (0 DC, 1 AC) is the high nibble and Th (0 luminance, 1 chrominance) the low one.
        EXPECT_EQ(c.seg[4], c.tcth);
        int count = 0;
        for (int i = 0; i < 16; ++i) count += c.seg[5 + i];
        // 21 header bytes plus one symbol per code: K.3 has 12 codes, so its segment is 33 bytes.
        EXPECT_EQ(static_cast<std::size_t>(count) + 21, c.size);
    }
}

TEST(JpegTables, TwelveBitDcTablesExtendK3AndK4ByOneCodePerLength)
{
    // Luminance: K.3 plus one code of each length 10..13; chrominance: K.4
    // plus one of each length 12..15; symbols 0..15 in order.
    std::vector<int> y = JsonInts("K3_dc_luminance", "bits");
    // Entry len - 1 counts the codes of length len; K.3's 12 codes plus these 4 give 16, one for
    // each symbol 0..15.
    for (int len = 10; len <= 13; ++len) y[len - 1] += 1;
    EXPECT_EQ(Bits(kYDcDht16), y);
    std::vector<int> c = JsonInts("K4_dc_chrominance", "bits");
    for (int len = 12; len <= 15; ++len) c[len - 1] += 1;
    EXPECT_EQ(Bits(kCDcDht16), c);
    std::vector<int> counting(16);
    for (int i = 0; i < 16; ++i) counting[i] = i;
    EXPECT_EQ(Vals(kYDcDht16), counting);
    EXPECT_EQ(Vals(kCDcDht16), counting);
}

TEST(JpegTables, TwelveBitAcTablesKeepTheShortStandardCodesThenTheRestInOrder)
{
    struct Case {
        std::vector<int> bits, vals;
        const char* standard;
        int shortCodes;
        std::vector<int> expectBits;
    } cases[] = {
        {Bits(kYAcDht16), Vals(kYAcDht16), "K5_ac_luminance", 28, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 0, 0, 0, 0, 0, 214}},
        {Bits(kCAcDht16), Vals(kCAcDht16), "K6_ac_chrominance", 32, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 0, 0, 0, 0, 0, 210}},
    };
    for (const auto& c : cases) {
        // The expected counts up to length 10 sum to 28 (luminance) and 32 (chrominance), the same
        // as `shortCodes`; the other 214 or 210 symbols all get length 16, making 242 in each
        // table.
        EXPECT_EQ(c.bits, c.expectBits);
        const std::vector<int> std = JsonInts(c.standard, "huffval");
        ASSERT_EQ(c.vals.size(), 242u);
        EXPECT_TRUE(std::equal(std.begin(), std.begin() + c.shortCodes, c.vals.begin()));
        EXPECT_TRUE(std::is_sorted(c.vals.begin() + c.shortCodes, c.vals.end()));
        // Exactly the 12-bit alphabet: EOB, ZRL and 0xRS with S 1..15.
        std::vector<int> sorted = c.vals;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> alphabet;
        for (int v = 0; v < 256; ++v)
            if (v == 0 || v == 0xF0 || (v & 15) != 0) alphabet.push_back(v);
        EXPECT_EQ(sorted, alphabet);
    }
}

// Annex C (Figures C.1, C.2): canonical codes from BITS and HUFFVAL, keyed
// by symbol.
std::map<int, std::pair<int, int>> AnnexC(const std::vector<int>& bits, const std::vector<int>& vals)
{
    // Codes count up within a length and shift left when the length grows. With K.3's BITS {0, 1,
    // 5, 1, ...}: symbol 0 gets 00; the code 1 shifts to 2, so symbols 1 to 5 get 010 to 110; then
    // 7 shifts to 14, so symbol 6 gets 1110.
    std::map<int, std::pair<int, int>> m;
    int code = 0;
    std::size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < bits[len - 1]; ++i) m[vals[k++]] = {code++, len};
        code <<= 1;
    }
    return m;
}

TEST(JpegTables, CodeWordsEqualTheAnnexCDerivationInSymbolOrder)
{
    struct Case {
        const SHuffmanCodeTable* table;
        std::vector<int> bits, vals;
        int columns;  // 0: DC table
    } cases[] = {
        {&kYDcHuffmanT, Bits(kYDcDht), Vals(kYDcDht), 0},       {&kCDcHuffmanT, Bits(kCDcDht), Vals(kCDcDht), 0},
        {&kYAcHuffmanT, Bits(kYAcDht), Vals(kYAcDht), 10},      {&kCAcHuffmanT, Bits(kCAcDht), Vals(kCAcDht), 10},
        {&kYDcHuffmanT16, Bits(kYDcDht16), Vals(kYDcDht16), 0}, {&kCDcHuffmanT16, Bits(kCDcDht16), Vals(kCDcDht16), 0},
        {&kYAcHuffmanT16, Bits(kYAcDht16), Vals(kYAcDht16), 15}, {&kCAcHuffmanT16, Bits(kCAcDht16), Vals(kCAcDht16), 15},
    };
    for (const auto& c : cases) {
        const auto m = AnnexC(c.bits, c.vals);
        // The table must hold exactly one entry per HUFFVAL symbol for every derived code to have
        // a slot.
        ASSERT_EQ(static_cast<std::size_t>(c.table->nSymbols), c.vals.size());
        for (const auto& [sym, cl] : m) {
            // (run r, size s) sits at r * S + s, plus 1 for run 15.
            const int idx = c.columns == 0 ? sym : (sym >> 4) * c.columns + (sym & 15) + ((sym >> 4) == 15 ? 1 : 0);
            EXPECT_EQ(c.table->pnCode[idx], cl.first) << "symbol " << sym;
            EXPECT_EQ(c.table->pnLength[idx], cl.second) << "symbol " << sym;
        }
    }
    // Spot values known from the standard: luminance EOB 1010, ZRL
    // 11111111001 at index 151; chrominance EOB 00.
    EXPECT_EQ(kYAcHuffmanT.pnCode[0], 0b1010);
    EXPECT_EQ(kYAcHuffmanT.pnLength[151], 11);
    EXPECT_EQ(kYAcHuffmanT.pnCode[151], 0b11111111001);
    EXPECT_EQ(kCAcHuffmanT.pnLength[0], 2);
    EXPECT_EQ(kCAcHuffmanT.pnCode[0], 0);
}

TEST(JpegTables, ZigzagAndDefaultQuantisationEqualTheStandard)
{
    const std::vector<int> zz = JsonInts("zigzag_to_natural");
    ASSERT_EQ(zz.size(), 64u);
    // Only the first 64 entries are compared with the standard order; the entry after them is
    // checked to be 64.
    EXPECT_TRUE(std::equal(zz.begin(), zz.end(), kZigzag));
    EXPECT_EQ(kZigzag[64], 64);
    const std::vector<int> k1 = JsonInts("K1_luminance_quantization");
    const std::vector<int> k2 = JsonInts("K2_chrominance_quantization");
    ASSERT_EQ(k1.size(), 64u);
    ASSERT_EQ(k2.size(), 64u);
    // Both quantisation tables are compared in the order the data file lists them, with no zig-zag
    // reordering.
    EXPECT_TRUE(std::equal(k1.begin(), k1.end(), kYQuantumT));
    EXPECT_TRUE(std::equal(k2.begin(), k2.end(), kCQuantumT));
}

TEST(JpegTables, AanScalesAreTheRoundedProductsOfTheScaleFactors)
{
    // Factor 0 is exactly 1 and factor k is sqrt(2) cos(k pi / 16); scale k is the product of the
    // row factor k >> 3 and the column factor k & 7, times 2^14 and rounded. For k = 9: 1.38704^2
    // * 16384 = 31520.6, stored as 31521.
    for (int k = 1; k < 8; ++k) EXPECT_NEAR(aanscalefactor[k], std::sqrt(2.0) * std::cos(k * M_PI / 16), 1e-8);
    EXPECT_EQ(aanscalefactor[0], 1.0);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(aanscales[k], std::lround(16384.0 * aanscalefactor[k >> 3] * aanscalefactor[k & 7])) << k;
}

TEST(JpegTables, WriterQuantisationSetsHoldTheirCornerValues)
{
    // Row 0 / row 7 of each set as tabled: a transposition would move them.
    EXPECT_EQ(kYQuantumT8[7], 6);
    EXPECT_EQ(kYQuantumT8[56], 6);
    // Index 59 is row 7, column 3, and index 13 is row 1, column 5.
    EXPECT_EQ(kYQuantumT8[59], 12);
    EXPECT_EQ(kCQuantumT8[5], 15);
    EXPECT_EQ(kCQuantumT8[13], 12);
    EXPECT_EQ(kYQuantumT10[23], 2);
    EXPECT_EQ(kCQuantumT10[4], 2);
    EXPECT_EQ(kCQuantumT10[32], 2);
    // Both 12-bit sets, luminance and chrominance, hold the same 64 values as the 10-bit luminance
    // set.
    EXPECT_TRUE(std::equal(kYQuantumT10, kYQuantumT10 + 64, kYQuantumT12));
    EXPECT_TRUE(std::equal(kYQuantumT10, kYQuantumT10 + 64, kCQuantumT12));
    EXPECT_EQ(kYQuantumT10_16[22], 4);
    EXPECT_EQ(kYQuantumT10_16[62], 6);
    EXPECT_EQ(kCQuantumT10_16[3], 2);
    EXPECT_EQ(kCQuantumT10_16[18], 3);
}

}  // namespace
