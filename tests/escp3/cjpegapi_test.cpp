// JPEG stream writer: the headers of both band encoders byte for byte, the
// stream of an all-white image, the chunking protocol and the errors.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "escp3/cjpegapi.h"
#include "tests/escp3/jpeg_test_util.h"

namespace {

using jpegtest::Bytes;
using jpegtest::Encode;
using jpegtest::PackBits;
using jpegtest::Repeat;
using qrtools::BandPattern;
using qrtools::makeBand;

// Each int is cast to unsigned char, so only its low byte is kept; this lets callers write markers
// like 0xFF and split 16-bit values as len >> 8 and len & 0xFF.
void Append(Bytes& b, std::initializer_list<int> v)
{
    for (int x : v) b.push_back(static_cast<unsigned char>(x));
}
void Append(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}
// Appends n copies of the low byte of value, so the DQT runs and zero padding below can be written
// as counts.
void AppendN(Bytes& b, int n, int value)
{
    b.insert(b.end(), static_cast<std::size_t>(n), static_cast<unsigned char>(value));
}

// A DHT segment from BITS and HUFFVAL.
Bytes Dht(int tcth, const std::vector<int>& bits, const std::vector<int>& vals)
{
    Bytes b;
    // The DHT length field counts itself (2 bytes), the Tc/Th byte (1) and the 16 BITS bytes, so
    // 19 plus one byte per HUFFVAL; a 12-value DC table gives 31, a 33-byte segment with the
    // marker. bits must therefore hold exactly 16 entries.
    const int len = 19 + static_cast<int>(vals.size());
    Append(b, {0xFF, 0xC4, len >> 8, len & 0xFF, tcth});
    for (int x : bits) b.push_back(static_cast<unsigned char>(x));
    for (int x : vals) b.push_back(static_cast<unsigned char>(x));
    return b;
}

// Returns 0 .. n-1; with n = 16 it is the HUFFVAL list of the 16-category DC tables used in the
// 12-bit mode.
std::vector<int> Counting(int n)
{
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = i;
    return v;
}

// Standard K.5 / K.6 from the data file.
std::vector<int> JsonInts(const std::string& key, const std::string& sub)
{
    // The data file is read again on every call. No JSON parser is used: the code finds the quoted
    // key, then the first quoted sub after it, and then the bracketed list that follows.
    std::ifstream f(std::string(QR_SOURCE_DIR) + "/tests/escp3/data/jpeg-standard-tables.json");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    std::size_t pos = text.find("\"" + sub + "\"", text.find("\"" + key + "\""));
    pos = text.find('[', pos);
    // Only the text between this '[' and the next ']' is split on commas, so the list must be
    // flat; std::stoi skips the leading blanks after each comma.
    std::stringstream items(text.substr(pos + 1, text.find(']', pos) - pos - 1));
    std::vector<int> v;
    std::string item;
    while (std::getline(items, item, ',')) v.push_back(std::stoi(item));
    return v;
}

// The header the band encoders' modes must give, assembled segment by
// segment: SOI; the YuvToRGB segment (its 50 bytes as tabled); the option
// segment; SOF; two DQT in zig-zag order; four DHT; the APP1 filler that
// brings the scan data to offset 736; SOS.
Bytes ExpectedHeader(bool plus, int height, int frameWidth)
{
    Bytes h;
    Append(h, {0xFF, 0xD8});
    // The length field 0x0030 counts itself, so with the marker this segment is 50 bytes and the
    // option segment starts at offset 52.
    Append(h, {0xFF, 0xEE, 0x00, 0x30, 0x51, 0x55, 0x41, 0x52, 0x4E, 0x20, 0x4B, 0x37, 0x4D, 0x58, 0x35, 0x31, 0x32,
               0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0xCE, 0x02, 0x00, 0x04, 0x60, 0x01, 0xDA, 0x02, 0x00, 0x02,
               0x8B, 0x03, 0x00, 0x00, 0x00, 0x66, 0x01, 0x00, 0x00, 0x1F, 0x02, 0x00, 0x80, 0xC4, 0x01, 0x00});
    // Length 0x41 = 65 is 2 length bytes plus 15 + 1 + 8 + 18 + 11 + 1 + 9 = 63 bytes of body, so
    // the whole segment is 67 bytes and the SOF below starts at 52 + 67 = 119.
    Append(h, {0xFF, 0xEE, 0x00, 0x41});
    Append(h, std::string("QUARN K7MX512 \0", 15));
    Append(h, {0x01});
    Append(h, std::string("Ver3.06\0", 8));
    Append(h, "Q10/QUALTY1/Col01/");
    AppendN(h, 11, 0);
    Append(h, "/");
    AppendN(h, 9, 0);
    // SOF is marker C1 with 12-bit precision in the plus mode and C0 with 8-bit otherwise; length
    // 17; big-endian height and frame width; three components, all sampled 0x11, component 0 on
    // quantisation table 0 and components 1 and 2 on table 1.
    Append(h, {0xFF, plus ? 0xC1 : 0xC0, 0x00, 0x11, plus ? 0x0C : 0x08, height >> 8, height & 0xFF, frameWidth >> 8,
               frameWidth & 0xFF, 0x03, 0x00, 0x11, 0x00, 0x01, 0x11, 0x01, 0x02, 0x11, 0x01});
    const int s = plus ? 16 : 1;  // AC entries announced times the DQT scale
    // Luminance DQT, length 0x43 = 2 + 1 + 64: entry 0 stays 1 in both modes, then 42 + 11 + 10 =
    // 63 scaled entries, 64 in all.
    Append(h, {0xFF, 0xDB, 0x00, 0x43, 0x00, 1});
    AppendN(h, 42, 1 * s);
    AppendN(h, 11, 2 * s);
    AppendN(h, 10, 3 * s);
    // Chrominance DQT: 1 + 9 + 5 + 49 = 64 entries, again with an unscaled first entry.
    Append(h, {0xFF, 0xDB, 0x00, 0x43, 0x01, 1});
    AppendN(h, 9, 1 * s);
    Append(h, {2 * s, 2 * s, 1 * s, 2 * s, 2 * s});
    AppendN(h, 49, 3 * s);
    if (plus) {
        // In the plus mode the two DC tables have 16 categories each; both BITS lists add up to
        // 16, which matches the 16 values of Counting(16).
        const Bytes y = Dht(0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, Counting(16));
        const Bytes c = Dht(0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, Counting(16));
        h.insert(h.end(), y.begin(), y.end());
        h.insert(h.end(), c.begin(), c.end());
    } else {
        // The 8-bit mode takes its DC tables from the data file, so the header check depends on
        // that file and on the JsonInts lookup.
        const Bytes y = Dht(0x00, JsonInts("K3_dc_luminance", "bits"), JsonInts("K3_dc_luminance", "huffval"));
        const Bytes c = Dht(0x01, JsonInts("K4_dc_chrominance", "bits"), JsonInts("K4_dc_chrominance", "huffval"));
        h.insert(h.end(), y.begin(), y.end());
        h.insert(h.end(), c.begin(), c.end());
    }
    const Bytes ya = Dht(0x10, JsonInts("K5_ac_luminance", "bits"), JsonInts("K5_ac_luminance", "huffval"));
    const Bytes ca = Dht(0x11, JsonInts("K6_ac_chrominance", "bits"), JsonInts("K6_ac_chrominance", "huffval"));
    h.insert(h.end(), ya.begin(), ya.end());
    h.insert(h.end(), ca.begin(), ca.end());
    // The APP1 filler pads the header to 736 bytes. In the baseline mode the segments before it
    // come to 2 + 50 + 67 + 19 + 138 + 432 = 708 bytes, so a 14-byte filler and the 14-byte SOS
    // end at 736.
    if (plus) {
        Append(h, {0xFF, 0xE1, 0x00, 0x04, 0, 0});
    } else {
        Append(h, {0xFF, 0xE1, 0x00, 0x0C});
        AppendN(h, 10, 0);
    }
    // SOS for three components: component 0 uses DC/AC tables 0/0 and components 1 and 2 use 1/1;
    // spectral range 0 to 63 and no approximation bits.
    Append(h, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x00, 0x00, 0x01, 0x11, 0x02, 0x11, 0x00, 0x3F, 0x00});
    return h;
}

struct HeaderCase {
    bool plus;
    // frameWidth is the width expected in the SOF and from FrameWidth(); it includes the filler
    // block columns.
    int width, height, frameWidth;
};

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, BandEncoderHeaderIs736BytesAsTabled)
{
    const HeaderCase& c = GetParam();
    SDataPattern mode = c.plus ? jpegtest::PlusMode() : jpegtest::BaselineMode();
    // The window is large enough for the whole header, and the stride passed is 4 bytes per pixel.
    std::vector<unsigned char> win(32768);
    auto w = std::make_unique<CJpegAPI>();
    int len = 0;
    EXPECT_EQ(w->Open(win.data(), &len, 32768, c.width, c.height, &mode, 4u * c.width, nullptr, 0), 0);
    // ASSERT rather than EXPECT, so no slice beyond the header is compared when the length is
    // wrong.
    ASSERT_EQ(len, 736);
    const Bytes expected = ExpectedHeader(c.plus, c.height, c.frameWidth);
    ASSERT_EQ(expected.size(), 736u);
    EXPECT_EQ(Bytes(win.begin(), win.begin() + len), expected);
    // For 640 x 64 (80 x 8 blocks, 640 in total) the rule gives 180 - 80 + 1 = 101 filler columns,
    // so the frame is 640 + 808 = 1448 pixels wide; for 8 x 1440 there are already 1440 blocks and
    // none are added.
    EXPECT_EQ(w->FrameWidth(), c.frameWidth);
}

// Filler columns: cols x rows blocks below 1440 add 1440 / rows - cols + 1
// block columns.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HeaderTest,
    ::testing::Values(HeaderCase{false, 8, 8, 8 + 8 * 1440},       // 1 x 1 block
                      HeaderCase{true, 8, 8, 8 + 8 * 1440},
                      HeaderCase{false, 10, 8, 10 + 8 * 1439},     // 2 x 1 blocks
                      HeaderCase{true, 1440, 8, 1440 + 8 * 1261},  // 180 x 1 blocks
                      HeaderCase{false, 8 * 1440, 8, 8 * 1440},    // exactly 1440 blocks
                      HeaderCase{true, 640, 64, 640 + 8 * (180 - 80 + 1)}));

// The all-white 8 x 8 image: Y DC 8 x 127 = 1016 (category 10, code
// 11111110, bits 11 1111 1000), EOB 1010; Cb and Cr difference 0 (K.4 00)
// and EOB (K.6 00). Then 1440 white filler MCUs with Y DC 1020: the first
// codes difference 4 (100, bits 100), the others difference 0 (00); each
// with 1010, and 0000 0000 for the chroma.
TEST(WriterStream, AllWhite8x8IsThe3264ByteStreamInThreeChunks)
{
    // An 8 x 8 white band with a row stride of 32 bytes, that is 4 bytes per pixel.
    const qrtools::Band band = makeBand(BandPattern::White, 8, 8, 32);
    const auto e = Encode(band, jpegtest::BaselineMode());
    // The three chunk sizes, 736 + 2512 + 16, add up to the 3264-byte stream; the first chunk is
    // exactly the header.
    ASSERT_EQ(e.chunks.size(), 3u);
    EXPECT_EQ(e.chunks[0].size(), 736u);
    EXPECT_EQ(e.chunks[1].size(), 2512u);
    EXPECT_EQ(e.chunks[2].size(), 16u);
    ASSERT_EQ(e.stream.size(), 3264u);

    Bytes expected = ExpectedHeader(false, 8, 8 + 8 * 1440);
    const std::string data = "11111110 1111111000 1010  00 00  00 00"
                             "100 100 1010  0000  0000" +
                             Repeat("00 1010  0000  0000", 1439);
    // The code words come to 30 + 18 + 1439 x 14 = 20194 bits, 2525 bytes once packed, so header
    // plus data is 3261 bytes and the zero padding below rounds it up to 3264.
    const Bytes coded = PackBits(data);
    expected.insert(expected.end(), coded.begin(), coded.end());
    while (expected.size() % 16 != 0) expected.push_back(0);
    EXPECT_EQ(e.stream, expected);
}

TEST(WriterStream, JpegPlusWhiteUsesDc16320ForTheFiller)
{
    const qrtools::Band band = makeBand(BandPattern::White, 8, 8, 32);
    const auto e = Encode(band, jpegtest::PlusMode());
    // 12-bit: first Y DC round(64 x 127.00000x x 2) = 16256 (category 14,
    // 111111111110, bits 11 1111 1000 0000), filler 16320 (difference 64:
    // category 7 "11110", bits 100 0000).
    const std::string data = "111111111110 11111110000000 1010  00 00  00 00"
                             "11110 1000000 1010  0000  0000" +
                             Repeat("00 1010  0000  0000", 1439);
    // The 12-bit header differs from the 8-bit one in SOF, the DQT scale, the DC tables and the
    // filler, so it is built with plus set.
    Bytes expected = ExpectedHeader(true, 8, 8 + 8 * 1440);
    const Bytes coded = PackBits(data);
    expected.insert(expected.end(), coded.begin(), coded.end());
    while (expected.size() % 16 != 0) expected.push_back(0);
    EXPECT_EQ(e.stream, expected);
}

TEST(WriterStream, MonochromeHeaderIs448BytesWithA21ByteFiller)
{
    // A monochrome mode: field 0 is 2 here, as in the monochrome stride case of the error tests.
    SDataPattern mode{2, 0, 0, 1, 2, 1, 0, 1, 0, 1};
    std::vector<unsigned char> win(4096);
    auto w = std::make_unique<CJpegAPI>();
    int len = 0;
    w->Open(win.data(), &len, 4096, 8, 8, &mode, 8, nullptr, 0);
    ASSERT_EQ(len, 448);
    // One DQT (69), two DHT (33 + 183) after SOF (13): filler at 417.
    Bytes filler = {0xFF, 0xE1, 0x00, 0x13};
    AppendN(filler, 17, 0);
    EXPECT_EQ(Bytes(win.begin() + 417, win.begin() + 438), filler);
    // Offset 9 of the SOF at 119 is the component count: marker 2, length 2, precision 1, height 2
    // and width 2 bytes come first.
    EXPECT_EQ(win[119 + 9], 1);  // Nf 1
    // With one component the SOS is 10 bytes (length 8), so it ends the 448-byte header right
    // after the filler at 438.
    EXPECT_EQ(Bytes(win.begin() + 438, win.begin() + 448), (Bytes{0xFF, 0xDA, 0, 8, 1, 0, 0, 0, 0x3F, 0}));
}

TEST(WriterHeader, OptionLabelsFollowQualitySamplingAndTone)
{
    SDataPattern mode{0, 2, 3, 0, 0, 8, 0, 1, 0, 1};
    std::vector<unsigned char> win(4096);
    auto w = std::make_unique<CJpegAPI>();
    int len = 0;
    w->Open(win.data(), &len, 4096, 64, 64, &mode, 256, nullptr, 0);
    // Open writes the transform field back into the caller's mode, which is why mode is passed by
    // pointer.
    EXPECT_EQ(mode.nTransform, 2);
    // Transform forced to 2: "QUALTY"; sampling 3: "4"; tone 8: "Col08".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(win.data()) + 52 + 28, 18), "Q08/QUALTY4/Col08/");
    // 52 + 67 + 11 is the first component's sampling byte in the SOF; 0x22 is 2 x 2 for Y.
    EXPECT_EQ(win[52 + 67 + 11], 0x22);  // luminance sampling byte of 411
}

TEST(WriterHeader, ToneLutsAsTabled)
{
    struct Case {
        int tone;
        std::vector<std::pair<int, int>> points;
    } cases[] = {
        {2, {{0, 32}, {1, 65}, {128, 128}, {254, 191}, {255, 223}}},
        {3, {{0, 0}, {1, 33}, {254, 222}, {255, 255}}},
        {1, {{0, 0}, {1, 1}, {200, 200}, {255, 255}}},
        {5, {{0, 0}, {77, 77}, {255, 255}}},
    };
    // Each case opens a fresh writer with only the tone field changed and checks chosen (input,
    // output) pairs of ToneLut.
    for (const auto& c : cases) {
        SDataPattern mode = jpegtest::BaselineMode();
        mode.nTone = c.tone;
        std::vector<unsigned char> win(4096);
        auto w = std::make_unique<CJpegAPI>();
        int len = 0;
        w->Open(win.data(), &len, 4096, 8, 8, &mode, 32, nullptr, 0);
        for (auto [in, out] : c.points) EXPECT_EQ(w->ToneLut()[in], out) << "tone " << c.tone << " in " << in;
    }
}

TEST(WriterHeader, App1AndFillerKeepTheScanDataOn16Bytes)
{
    // Each APP1 length shifts the filler remainder; the filler is 6 to 21
    // bytes and the header length stays a multiple of 16.
    for (int app1 = 1; app1 <= 32; ++app1) {
        SDataPattern mode = jpegtest::BaselineMode();
        std::vector<unsigned char> win(4096);
        // A payload of app1 bytes, one more each round, so the 16-byte alignment is checked for
        // every remainder.
        std::vector<char> payload(static_cast<std::size_t>(app1), 'a');
        auto w = std::make_unique<CJpegAPI>();
        int len = 0;
        w->Open(win.data(), &len, 4096, 8, 8, &mode, 32, payload.data(), app1);
        EXPECT_EQ(len % 16, 0) << app1;
        // The APP1 segment sits at 119, before the SOF, and takes app1 + 19 bytes (marker, length
        // field app1 + 17), so the baseline filler starts at 708 + app1 + 19.
        const int fillerAt = 708 + app1 + 19;
        ASSERT_EQ(win[fillerAt], 0xFF);
        ASSERT_EQ(win[fillerAt + 1], 0xE1);
        // Only the low byte of the filler's length field is read; 2 is added for the marker, and a
        // filler of at most 21 bytes fits in that byte.
        const int filler = win[fillerAt + 3] + 2;
        EXPECT_GE(filler, 6);
        EXPECT_LE(filler, 21);
        // 6 to 21 spans exactly 16 sizes, so one filler size aligns the header. For app1 = 1 the
        // filler starts at 728, and 728 + 14 of SOS leaves 742, so the filler must be 10 to end at
        // 752 = 47 x 16.
        EXPECT_EQ(fillerAt + filler + 14, len);
        EXPECT_EQ(Bytes(win.begin() + 119, win.begin() + 123), (Bytes{0xFF, 0xE1, 0x00, static_cast<unsigned char>(app1 + 17)}));
    }
}

// Open's refusals: each leaves ERR 1 and the transform field at 2.
struct OpenError {
    // what names the case in failure messages.
    const char* what;
    int window, width, height;
    SDataPattern mode;
    std::uint32_t stride;
    // Length of the APP1 payload passed to Open; cases use values above the window and below zero.
    int app1;
};

class OpenErrorTest : public ::testing::TestWithParam<OpenError> {};

TEST_P(OpenErrorTest, ThrowsErr1)
{
    // A copy of the parameter, so its mode can be changed and read back after Open.
    OpenError c = GetParam();
    // The field is zeroed first, so reading 2 afterwards shows Open set it even though it refused
    // the call.
    c.mode.nTransform = 0;
    std::vector<unsigned char> win(8192);
    char payload[8] = {};
    auto w = std::make_unique<CJpegAPI>();
    int len = 0;
    try {
        // A payload pointer is passed only for a positive length; otherwise nullptr.
        w->Open(win.data(), &len, c.window, c.width, c.height, &c.mode, c.stride, c.app1 > 0 ? payload : nullptr,
                c.app1);
        FAIL() << c.what;
    } catch (ERR e) {
        EXPECT_EQ(e, ERR_PARAMETER) << c.what;
    }
    EXPECT_EQ(c.mode.nTransform, 2) << c.what;
}

// Writes the field at the given position by treating SDataPattern as an array of 32-bit ints; per
// the case names, 0 is colour order, 1 pixel size, 2 sampling, 3 quality, 5 tone and 9 scale.
SDataPattern With(int field, int value)
{
    SDataPattern m = jpegtest::BaselineMode();
    reinterpret_cast<std::int32_t*>(&m)[field] = value;
    return m;
}

// Each case breaks one parameter and keeps the rest valid; for example the width 65536 case gets a
// stride of 4 x 65536 so that only the width is out of range, and the short strides are one byte
// under 8 x 4 for colour and 8 x 2 for the monochrome mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenErrorTest,
    ::testing::Values(OpenError{"window 3071", 3071, 8, 8, jpegtest::BaselineMode(), 32, 0},
                      OpenError{"width 0", 4096, 0, 8, jpegtest::BaselineMode(), 32, 0},
                      OpenError{"width 65536", 4096, 65536, 8, jpegtest::BaselineMode(), 4 * 65536, 0},
                      OpenError{"height 0", 4096, 8, 0, jpegtest::BaselineMode(), 32, 0},
                      OpenError{"height 65536", 4096, 8, 65536, jpegtest::BaselineMode(), 32, 0},
                      OpenError{"APP1 above window", 4096, 8, 8, jpegtest::BaselineMode(), 32, 4097},
                      OpenError{"APP1 negative", 4096, 8, 8, jpegtest::BaselineMode(), 32, -1},
                      OpenError{"tone 0", 4096, 8, 8, With(5, 0), 32, 0},
                      OpenError{"tone 9", 4096, 8, 8, With(5, 9), 32, 0},
                      OpenError{"pixel size 3", 4096, 8, 8, With(1, 3), 32, 0},
                      OpenError{"color order 3", 4096, 8, 8, With(0, 3), 32, 0},
                      OpenError{"stride short", 4096, 8, 8, jpegtest::BaselineMode(), 31, 0},
                      OpenError{"mono stride short", 4096, 8, 8, SDataPattern{2, 1, 0, 1, 2, 1, 0, 1, 0, 1}, 15, 0},
                      OpenError{"stride above 2^31", 4096, 8, 8, jpegtest::BaselineMode(), 0x80000000u, 0},
                      OpenError{"quality 3", 4096, 8, 8, With(3, 3), 32, 0},
                      OpenError{"sampling 4 in color", 4096, 8, 8, With(2, 4), 32, 0},
                      OpenError{"AC16 without DC16", 4096, 8, 8, SDataPattern{0, 2, 0, 1, 2, 1, 0, 1, 1, 1}, 32, 0},
                      OpenError{"DC16 alone, scale 1", 4096, 8, 8, SDataPattern{0, 2, 0, 1, 2, 1, 1, 1, 0, 1}, 32, 0},
                      OpenError{"DC16 alone, scale 8", 4096, 8, 8, SDataPattern{0, 2, 0, 1, 2, 1, 1, 1, 0, 8}, 32, 0},
                      OpenError{"8-bit, scale 16", 4096, 8, 8, With(9, 16), 32, 0},
                      OpenError{"DC16 flag 2", 4096, 8, 8, SDataPattern{0, 2, 0, 1, 2, 1, 2, 1, 0, 16}, 32, 0}));

struct ProtocolFixture : ::testing::Test {
    std::unique_ptr<CJpegAPI> w = std::make_unique<CJpegAPI>();
    std::vector<unsigned char> win = std::vector<unsigned char>(32768);
    // A 40 x 20 noise band, 160 bytes per row, shared by the protocol tests.
    qrtools::Band band = makeBand(BandPattern::Noise, 40, 20, 160);
    // -1 at the start, so a test can see that a call wrote 0.
    int len = -1;
    void Open()
    {
        SDataPattern mode = jpegtest::BaselineMode();
        w->Open(win.data(), &len, 32768, band.width, band.height, &mode, static_cast<std::uint32_t>(band.stride),
                nullptr, 0);
    }
};

TEST_F(ProtocolFixture, CompressWithoutAStripReturns3AndNothing)
{
    Open();
    // With no strip supplied, Compress returns 3 and reports 0 bytes in the window.
    EXPECT_EQ(w->Compress(win.data(), &len), 3);
    EXPECT_EQ(len, 0);
}

TEST_F(ProtocolFixture, StripWindowAndOrderErrors)
{
    // SetData is refused before Open.
    EXPECT_THROW(w->SetData(band.bytes.data(), 32768), ERR);  // before Open
    Open();
    EXPECT_THROW(w->SetData(band.bytes.data(), 2047), ERR);
    EXPECT_THROW(w->SetData(band.bytes.data(), 2056), ERR);  // not a multiple of 16
    w->SetData(band.bytes.data(), 32768);
    try {
        // A second strip while the first is still pending throws ERR_STRIP_PENDING.
        w->SetData(band.bytes.data(), 32768);
        FAIL();
    } catch (ERR e) {
        EXPECT_EQ(e, ERR_STRIP_PENDING);
    }
    // A 4095-byte Close window is refused.
    EXPECT_THROW(w->Close(win.data(), &len, 4095), ERR);
}

TEST_F(ProtocolFixture, CloseBeforeTheLastStripThrowsErr3AfterTheEndMarker)
{
    Open();
    w->SetData(band.bytes.data(), 32768);
    // Compress is called until it returns 1, which ends the supplied strip; Close then reports the
    // image as unfinished.
    while (w->Compress(win.data(), &len) != 1) {
    }
    try {
        w->Close(win.data(), &len, 32768);
        FAIL();
    } catch (ERR e) {
        EXPECT_EQ(e, ERR_IMAGE_UNFINISHED);
    }
}

TEST(WriterStream, SmallWindowGivesTheSameStreamInChunksOf16)
{
    for (auto pattern : {BandPattern::Noise, BandPattern::Edges}) {
        // 1203 x 27 band, stride 4832: 4 x 1203 = 4812 plus 20 bytes of row padding.
        const qrtools::Band band = makeBand(pattern, 1203, 27, 4832);
        const auto big = Encode(band, jpegtest::BaselineMode());
        // With 2048-byte strip windows the 2.5 KB of white filler after a
        // strip already fills the next window before any MCU is coded.
        for (int window : {2048, 4096}) {
            const auto small = Encode(band, jpegtest::BaselineMode(), window);
            EXPECT_EQ(small.stream, big.stream) << window;
            // Smaller windows must split the same bytes into more chunks, each a multiple of 16.
            EXPECT_GT(small.chunks.size(), big.chunks.size());
            for (const auto& c : small.chunks) EXPECT_EQ(c.size() % 16, 0u);
        }
        for (const auto& c : big.chunks) EXPECT_EQ(c.size() % 16, 0u);
    }
}

TEST(WriterStream, FillerSpilledAfterTheLastStripReachesTheCallerBeforeClose)
{
    // 4:1:1, 1201 x 1: 151 block columns, so 1290 filler MCUs of 32 bits
    // (four Y blocks "00 1010", Cb and Cr "00 00"), about 5 KB, follow the
    // only strip: more than a 2048-byte strip window and a 4096-byte Close
    // window hold. They must leave through Compress before the end marker.
    const qrtools::Band band = makeBand(BandPattern::Noise, 1201, 1, 4804);
    // Sampling field 3 gives 4:1:1, as in the option label test.
    SDataPattern mode{0, 2, 3, 1, 2, 1, 0, 1, 0, 1};
    const auto big = Encode(band, mode, 32768, 16);
    const auto small = Encode(band, mode, 2048, 16);
    EXPECT_EQ(small.stream, big.stream);
    for (const auto& c : small.chunks) EXPECT_EQ(c.size() % 16, 0u);
    // Guards the comparison above against two empty streams.
    ASSERT_GE(big.stream.size(), 2u);
}

TEST(WriterStream, MonochromeBlockWithOneDifferentSampleGoesThroughTheTransform)
{
    // All 100 (level-shifted -28): DC round(8 x -28 / 1) = -224, category 8
    // "111110", bits of -225 = 0001 1111, EOB "1010"; then 1440 filler
    // blocks of DC 1016 (difference 1240: category 11 "111111110", bits
    // 100 1101 1000; then 0 "00") each with EOB.
    SDataPattern mode{2, 0, 0, 1, 2, 1, 0, 1, 0, 1};
    qrtools::Band flat;
    flat.width = flat.height = flat.stride = 8;
    flat.bytes.assign(64, 100);
    const Bytes flatData = Encode(flat, mode).stream;
    // Takes the 448-byte monochrome header from the stream itself, so only the scan data is
    // compared bit by bit.
    Bytes expected(flatData.begin(), flatData.begin() + 448);
    const Bytes coded = PackBits("111110 00011111 1010  111111110 10011011000 1010" + Repeat("00 1010", 1439));
    expected.insert(expected.end(), coded.begin(), coded.end());
    while (expected.size() % 16 != 0) expected.push_back(0);
    EXPECT_EQ(flatData, expected);

    qrtools::Band bump = flat;
    bump.bytes[63] = 200;  // a single-level test that missed the last sample would code it flat
    EXPECT_NE(Encode(bump, mode).stream, flatData);
}

TEST(WriterStream, ByteOrderAndSkippedFirstByteReadTheSamePixels)
{
    // Rows are 37 x 4 + 8 bytes, so each row has 8 bytes of padding after its pixels.
    const qrtools::Band rgb = makeBand(BandPattern::Edges, 37, 11, 37 * 4 + 8);
    qrtools::Band bgr = rgb, shifted = rgb;
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            // bgr swaps bytes 0 and 2 of each pixel; shifted moves the three colour bytes up by
            // one and puts a junk byte first.
            std::swap(bgr.pixel(x, y)[0], bgr.pixel(x, y)[2]);
            std::uint8_t* p = shifted.pixel(x, y);
            const std::uint8_t* s = rgb.pixel(x, y);
            p[0] = 0x5A;  // skipped byte
            p[1] = s[0];
            p[2] = s[1];
            p[3] = s[2];
        }
    SDataPattern bgrMode = jpegtest::BaselineMode();
    // Colour order 1 reads the swapped pixels, and pixel size 1 skips the first byte; both must
    // give the reference stream.
    bgrMode.nColorOrder = 1;
    SDataPattern skipMode = jpegtest::BaselineMode();
    skipMode.nPixelSize = 1;
    const Bytes ref = Encode(rgb, jpegtest::BaselineMode()).stream;
    EXPECT_EQ(Encode(bgr, bgrMode).stream, ref);
    EXPECT_EQ(Encode(shifted, skipMode).stream, ref);
}

}  // namespace

namespace {

TEST(WriterStream, TwoWritersInTwoThreadsGiveTheSingleThreadStreams)
{
    // The shared tables (precombined codes, converter products) are built
    // on first use; two jobs may start at once.
    const qrtools::Band a = makeBand(BandPattern::Noise, 160, 24, 640);
    const qrtools::Band b = makeBand(BandPattern::Edges, 120, 17, 480);
    jpegtest::Encoded ea, eb;
    // Each thread has its own writer, band and result; only the tables built on first use are
    // shared.
    std::thread ta([&] { ea = Encode(a, jpegtest::PlusMode()); });
    std::thread tb([&] { eb = Encode(b, jpegtest::BaselineMode()); });
    ta.join();
    tb.join();
    // Single-thread encodes after the joins give the reference streams.
    EXPECT_EQ(ea.stream, Encode(a, jpegtest::PlusMode()).stream);
    EXPECT_EQ(eb.stream, Encode(b, jpegtest::BaselineMode()).stream);
}

}  // namespace
