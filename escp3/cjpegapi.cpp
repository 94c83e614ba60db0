/*
 * Encodes an image strip by strip into a JPEG stream that leaves through windows the caller
 * supplies. Open checks the mode, chooses the quantization tables, the MCU walker pair and the
 * color converter, then writes the header. SetData hands over one strip of pixel lines. Compress
 * is then called again and again: it returns 0 when the window is full, 1 when the strip is
 * finished (holding back trailing bytes so each chunk is a multiple of 16), and 3 once nothing is
 * pending. Close writes what is left. The resumable position lives in m_nMcuIndex, m_pStrip,
 * m_nRowsDone and m_bStripDone, and MCUs of one color skip the transform and are coded from their
 * DC alone.
 */
#include "escp3/cjpegapi.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "escp3/yuv.h"

namespace {

// Text that marks the writer's private segments (14 characters and a NUL),
// and the coder version carried in the option segment.
constexpr char kQuarnMarker[15] = "QUARN K7MX512 ";
// Written with its NUL, 8 bytes, into the option segment.
constexpr char kVersonCoder[8] = "Ver3.06";

// Indexed by nQuality, nTransform and nSampling in InsertJpegOption, which writes 3, 6 and 1 bytes
// of them, so each entry of an array must have that length.
constexpr const char* kQualityLabel[3] = {"Q08", "Q10", "Q12"};
constexpr const char* kTransformLabel[3] = {" QUICK", "NORMAL", "QUALTY"};
constexpr char kSamplingLetter[5] = {'1', 'H', 'W', '4', 'M'};

// Luminance sampling factors H, V per sampling mode 0..3.
constexpr int kSamplingH[4] = {1, 1, 2, 2};
constexpr int kSamplingV[4] = {1, 2, 1, 2};

// An image with fewer 8x8 blocks than this gets white filler MCUs after every finished MCU row
// (see Open and Compress).
constexpr int kMinBlocks = 1440;

// The flag and DQT scale combinations whose streams decode to the coded
// image: 8-bit; 12-bit with 16 times finer DC only (AC divisors announced
// times 16); 12-bit with both DC and AC 16 times finer (divisors as they are).
bool ValidPrecisionMode(const SDataPattern& m)
{
    // Any other combination makes Open throw.
    return (m.nDc16 == 0 && m.nAc16 == 0 && m.nDqtScale == 1) ||
           (m.nDc16 == 1 && m.nAc16 == 0 && m.nDqtScale == 16) ||
           (m.nDc16 == 1 && m.nAc16 == 1 && m.nDqtScale == 1);
}

// The DC that the float transform gives for a constant block of value v:
// 64 v times the DC multiplier, rounded half away from zero.
int FloatDc(double value, float multiplier)
{
    // Example: value 2 with multiplier 0.125 gives 128 * 0.125 + 0.5 = 16.5, truncated to 16;
    // value -2 gives -16.5, truncated toward zero to -16.
    const double x = 64.0 * value;
    return x > 0 ? static_cast<int>(x * multiplier + 0.5) : static_cast<int>(x * multiplier - 0.5);
}

// round(8 v / q), half away from zero, in integers.
int IntDc(int v, int q)
{
    // Example with q = 16: v = 11 gives (88 + 8) / 16 = 6, which is 5.5 rounded up; v = -11 gives
    // (-88 - 8) / 16 = -6.
    if (v > 0) return (8 * v + q / 2) / q;
    if (v < 0) return (8 * v - q / 2) / q;
    return 0;
}

int FixedRow(const SFixedMatrix& m, int row, int r, int g, int b)
{
    // Coefficients are in 1/1024 units and the offset carries the level shift and a rounding half.
    // Example, luma row of m_Matrix for white: 1024 * 255 = 261120, plus -130560, gives 130560,
    // and shifting by 10 gives 127.
    return (m.coef[3 * row] * r + m.coef[3 * row + 1] * g + m.coef[3 * row + 2] * b + m.offset[row]) >> 10;
}

// Copies `pixels` pixels of `lines` lines into an MCU buffer of `bufStride`
// bytes per line. Only the three color bytes of each pixel are read, so a
// 4-byte pixel read from its second byte never reaches past the line.
void CopyPixels(unsigned char* buf, int bufStride, const unsigned char* src, int stride, int lines,
                int pixels, int step)
{
    for (int l = 0; l < lines; ++l)
        for (int p = 0; p < pixels; ++p)
            std::memcpy(buf + l * bufStride + p * step, src + static_cast<std::ptrdiff_t>(l) * stride + p * step, 3);
}

}  // namespace

CJpegAPI::CJpegAPI()
{
    InitAPI();
}

CJpegAPI::~CJpegAPI()
{
    DeleteAPI();
}

void CJpegAPI::InitAPI()
{
    // Starting in the finished-strip state lets the first SetData pass its pending check.
    m_nSelector = 0;
    m_nMcuIndex = 0;
    m_nRowsDone = 0;
    m_nLineStride = 0;
    m_bStripDone = 1;
}

int CJpegAPI::Open(unsigned char* window, int* outLength, int windowSize, int width, int height,
                   SDataPattern* mode, std::uint32_t lineStride, const void* app1, int app1Length)
{
    // Overwrites the caller's transform with 2 before the mode is copied; the converter index and
    // the option label read this value.
    mode->nTransform = 2;
    if (windowSize < 3072 || width < 1 || width > 65535 || height < 1 || height > 65535 ||
        app1Length > windowSize)
        throw ERR(ERR_PARAMETER);
    // An APP1 segment must fit its 16-bit length and have its data.
    if (app1Length < 0 || app1Length > 65535 - 17 || (app1Length > 0 && app1 == nullptr))
        throw ERR(ERR_PARAMETER);
    if (!ValidPrecisionMode(*mode)) throw ERR(ERR_PARAMETER);
    const bool mono = mode->nColorOrder == 2;
    // Only the mono case accepts sampling mode 4; the color case indexes the four-entry sampling
    // tables.
    if (mode->nSampling < 0 || mode->nSampling > (mono ? 4 : 3)) throw ERR(ERR_PARAMETER);

    const int cols = (width + 7) / 8;
    const int rows = (height + 7) / 8;
    // Example: a 64 x 64 image has 8 x 8 = 64 blocks, below 1440, so each MCU row gets 1440 / 8 -
    // 8 + 1 = 173 filler MCUs.
    m_nFiller = cols * rows < kMinBlocks ? kMinBlocks / rows - cols + 1 : 0;

    m_pszComment = nullptr;
    m_nPrecision = 8;
    m_nWidth = width;
    m_nHeight = height;
    m_Mode = *mode;
    SetFlags(mode->nDc16, mode->nAc16);
    // Either finer flag switches the frame to 12-bit samples.
    if (mode->nDc16 == 1 || mode->nAc16 == 1) m_nPrecision = 12;

    if (mode->nTone < 1 || mode->nTone > 8) throw ERR(ERR_PARAMETER);
    m_nTone = mode->nTone;

    // Selector 1 means 1 byte per gray pixel or 3 per color pixel; selector 2 means 2 or 4 bytes.
    // Pixel size 1 also skips the first byte of the strip (BeginStrip).
    if (mode->nPixelSize == 0)
        m_nSelector = 1;
    else if (mode->nPixelSize == 1 || mode->nPixelSize == 2)
        m_nSelector = 2;
    else
        throw ERR(ERR_PARAMETER);

    // Bytes one line of pixels needs; the stride must hold them and also fit in an int, since it
    // is stored as one.
    const std::uint64_t need = static_cast<std::uint64_t>(width) *
                               static_cast<std::uint64_t>(mono ? m_nSelector : m_nSelector + 2);
    if (mode->nColorOrder < 0 || mode->nColorOrder > 2 || need > lineStride || lineStride > INT_MAX)
        throw ERR(ERR_PARAMETER);
    m_nLineStride = static_cast<int>(lineStride);

    if (mode->nQuality < 0 || mode->nQuality > 2) throw ERR(ERR_PARAMETER);
    // With finer AC the T10_16 tables are used whatever the quality index.
    if (mode->nAc16 == 1) {
        SetJpegQuality(kYQuantumT10_16, kCQuantumT10_16);
    } else {
        static const std::int16_t* const sets[3][2] = {
            {kYQuantumT8, kCQuantumT8}, {kYQuantumT10, kCQuantumT10}, {kYQuantumT12, kCQuantumT12}};
        SetJpegQuality(sets[mode->nQuality][0], sets[mode->nQuality][1]);
    }

    if (mono) {
        m_nComponents = 1;
        m_nH = m_nV = 1;
        m_nMcuHeight = 8;
        m_nYBlocks = 1;
        m_bYSampling = m_bCSampling = 0x11;
        m_pfnRow = &Comp_Mono;
        m_pfnLower = &Comp_Mono_Lower;
        m_nMcuPerRow = (width + 7) / 8;
    } else {
        m_nComponents = 3;
        m_bCSampling = 0x11;
        // Converter index: sampling 0..3, plus 4 for color order 1, plus 8 for transform 2.
        // Example: sampling 2 with color order 1 gives 2 + 4 + 8 = 14.
        const int index = mode->nSampling + 4 * (mode->nColorOrder == 1 ? 1 : 0) + 8 * (mode->nTransform == 2 ? 1 : 0);
        m_pfnConvert = kYuvConverters[index];
        m_nH = kSamplingH[mode->nSampling];
        m_nV = kSamplingV[mode->nSampling];
        // H goes in the high nibble and V in the low, as the frame header carries them: H = 2, V =
        // 1 gives 0x21.
        m_bYSampling = static_cast<std::uint8_t>(m_nH * 16 + m_nV);
        m_nMcuHeight = 8 * m_nV;
        m_nYBlocks = m_nH * m_nV;
        m_pfnRow = &Comp;
        m_pfnLower = &Comp_Lower;
        // Rounded up. Example: width 100 with H = 2 gives (100 + 15) / 16 = 7 MCUs.
        m_nMcuPerRow = (width + 8 * m_nH - 1) / (8 * m_nH);
    }
    if (m_pfnDct == &DctAndQtiz_Chen && mode->nTransform == 0) m_pfnDct = &DctAndQtiz_Chen_Quick;

    // The header is written into the caller's window, and *outLength reports its length.
    m_pStream->InitStream(window, windowSize);
    WriteHeader(app1, app1Length);
    *outLength = m_pStream->WindowPosition();
    ConvTable();
    m_bOpened = true;
    return 0;
}

int CJpegAPI::SetData(unsigned char* strip, int stripWindowSize)
{
    // The hold-back of Compress keeps chunks at multiples of 16 only when a
    // full window is one.
    if (stripWindowSize < 2048 || stripWindowSize % 16 != 0 || !m_bOpened) throw ERR(ERR_PARAMETER);
    // A strip still being coded blocks the next one.
    if (m_bStripDone == 0) throw ERR(ERR_STRIP_PENDING);
    m_nStripWindowSize = stripWindowSize;
    m_pStrip = strip;
    m_nMcuIndex = 0;
    m_bStripDone = 0;
    return 0;
}

int CJpegAPI::Compress(unsigned char* window, int* outLength)
{
    COutputStream& s = *m_pStream;
    // Strip finished: either drain spilled bytes or answer 3 (nothing to deliver).
    if (m_bStripDone == 1) {
        // With a strip window smaller than the spill buffer, the filler MCUs
        // of the last strip can leave more spilled bytes than Close could
        // take with the end-of-image marker. They leave here in windows
        // (multiples of 16 bytes) until little enough is left.
        if (m_nStripWindowSize > 0 && s.SpillCount() > m_nStripWindowSize - 32) {
            s.InitStream(window, m_nStripWindowSize);
            // Bytes beyond the last multiple of 16 are held back for the next window.
            const int t = s.WindowPosition() % 16;
            s.HoldBack(t);
            *outLength = s.WindowPosition();
            return 0;
        }
        *outLength = 0;
        return 3;
    }
    s.InitStream(window, m_nStripWindowSize);
    // Held bytes alone filled the window, so it goes out before any MCU is coded.
    if (s.WindowPosition() == s.WindowSize()) {
        *outLength = s.WindowPosition();
        return 0;
    }
    // The last MCU row, shorter than an MCU, goes to the walker that pads the missing lines with
    // zeros.
    const int r = m_nRowsDone + m_nMcuHeight > m_nHeight ? m_pfnLower(this, outLength) : m_pfnRow(this, outLength);
    // Fillers are coded only when the strip finished (r == 1), and then count in the reported
    // length.
    if (m_nFiller > 0) {
        if (r == 1) {
            for (int i = 0; i < m_nFiller; ++i) {
                if (m_nComponents == 1)
                    UniColor_QuickMono(255);
                else
                    UniColor_Quick(255, 255, 255);
            }
        }
        *outLength = s.WindowPosition();
    }
    // A full window is already a multiple of 16, as SetData requires, so nothing is held back.
    if (r == 0) return 0;
    // Example: 1000 bytes coded gives t = 8; those 8 stay in the stream and 992 are reported.
    const int t = *outLength % 16;
    if (t != 0) {
        s.HoldBack(t);
        *outLength -= t;
    }
    return 1;
}

int CJpegAPI::Close(unsigned char* window, int* outLength, int windowSize)
{
    COutputStream& s = *m_pStream;
    // The window must take the held bytes, a padded last byte with its
    // stuffing byte, the end-of-image marker and up to 15 zero bytes.
    if (windowSize < 4096 || !m_bOpened || s.SpillCount() + 19 > windowSize) throw ERR(ERR_PARAMETER);
    s.InitStream(window, windowSize);
    s.SetDataAll();
    // Every image row must have been coded through Compress before Close succeeds.
    if (m_nRowsDone != m_nHeight) throw ERR(ERR_IMAGE_UNFINISHED);
    *outLength = s.WindowPosition();
    while (s.WindowPosition() % 16 != 0) s.SetByte(0x00);
    *outLength = s.WindowPosition();
    return 0;
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------
void CJpegAPI::WriteWord(std::uint16_t value)
{
    // Little-endian, unlike WriteWordBE, which writes the JPEG segment lengths; only the private
    // segments use these two.
    m_pStream->SetByte(static_cast<std::uint8_t>(value));
    m_pStream->SetByte(static_cast<std::uint8_t>(value >> 8));
}

void CJpegAPI::WriteDoubleWord(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) m_pStream->SetByte(static_cast<std::uint8_t>(value >> (8 * i)));
}

void CJpegAPI::InsertYuvToRGB()
{
    // Inverse matrix, rows R, G, B: coefficients of Y, Cb, Cr and the
    // divisor; only magnitudes are stored, the signs are those of P.
    static constexpr int M[3][4] = {{512, 0, 718, 65536}, {1024, -352, -730, 131072}, {512, 907, 0, 65536}};
    // An entry whose product with P is negative is written as 0; with these two tables every
    // product is zero or positive, so magnitudes are written.
    static constexpr int P[3][4] = {{1, 0, 1, -1}, {1, -1, -1, 1}, {1, 1, 0, -1}};
    COutputStream& s = *m_pStream;
    // Length 0x30 = 48: 2 length bytes, 15 marker bytes, 1 id byte, nine 2-byte coefficients and
    // three 4-byte offsets.
    s.SetByte(0xFF);
    s.SetByte(0xEE);
    s.SetByte(0x00);
    s.SetByte(0x30);
    s.CopyByte(kQuarnMarker, 15);
    s.SetByte(0x00);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 3; ++i) {
            const int m = M[row][i];
            WriteWord(static_cast<std::uint16_t>(m * P[row][i] >= 0 ? std::abs(m) : 0));
        }
    // Offsets: the level shift of Cb and Cr (128) and half of the row's
    // divisor for rounding.
    for (int row = 0; row < 3; ++row) {
        const int h = row == 1 ? 512 : 256;
        // Example, row R: -(512 + 0 + 718) * 128 + 65536 + 256 = -91648, written as 91648; row G:
        // 58 * 128 + 131072 + 512 = 139008.
        const int o = -(M[row][0] + M[row][1] + M[row][2]) * 128 + M[row][3] + h;
        WriteDoubleWord(static_cast<std::uint32_t>(std::abs(o)));
    }
}

void CJpegAPI::InsertJpegOption()
{
    COutputStream& s = *m_pStream;
    // Length 0x41 = 65: 2 length, 15 marker, 1 id, 8 version, 3 quality, 6 transform, 1 sampling
    // letter, 3 "Col", 2 tone digits, four slashes and 20 zero bytes.
    s.SetByte(0xFF);
    s.SetByte(0xEE);
    s.SetByte(0x00);
    s.SetByte(0x41);
    s.CopyByte(kQuarnMarker, 15);
    s.SetByte(0x01);
    s.CopyByte(kVersonCoder, 8);
    s.CopyByte(kQualityLabel[m_Mode.nQuality], 3);
    s.SetByte('/');
    s.CopyByte(kTransformLabel[m_Mode.nTransform], 6);
    s.SetByte(static_cast<std::uint8_t>(kSamplingLetter[m_Mode.nSampling]));
    s.SetByte('/');
    s.CopyByte("Col", 3);
    // Two decimal digits; tone 3 writes "03".
    s.SetByte(static_cast<std::uint8_t>('0' + m_nTone / 10));
    s.SetByte(static_cast<std::uint8_t>('0' + m_nTone % 10));
    s.SetByte('/');
    for (int i = 0; i < 11; ++i) s.SetByte(0x00);
    s.SetByte('/');
    for (int i = 0; i < 9; ++i) s.SetByte(0x00);
}

void CJpegAPI::WriteHeader(const void* app1, int app1Length)
{
    COutputStream& s = *m_pStream;
    s.SetByte(0xFF);
    s.SetByte(0xD8);

    // Luma coefficients sum to 1024, and each chroma row sums to 0, so gray has zero chroma; the
    // luma offset is the -128 level shift with 512 for rounding, the chroma offsets only the
    // rounding.
    m_Matrix = {{306, 601, 117, -173, -339, 512, 512, -429, -83}, {-131072 + 512, 0 + 512, 0 + 512}};

    for (int j = 0; j < 256; ++j) {
        int v = j;
        // Tone 2 halves the distance from 128 (200 becomes 164, ends 32 and 223); tone 3 takes
        // three quarters of it (200 becomes 182) but keeps 0 and 255; every other tone is the
        // identity.
        if (m_nTone == 2)
            v = j == 0 ? 32 : j == 255 ? 223 : 128 + (j - 128) / 2;
        else if (m_nTone == 3)
            v = j == 0 ? 0 : j == 255 ? 255 : 128 + (3 * j - 384) / 4;
        m_ToneLut[j] = static_cast<std::uint8_t>(v);
    }

    InsertYuvToRGB();
    InsertJpegOption();

    if (app1Length != 0) {
        s.SetByte(0xFF);
        s.SetByte(0xE1);
        WriteWordBE(app1Length + 17);
        s.CopyByte(kQuarnMarker, 15);
        s.CopyByte(static_cast<const char*>(app1), app1Length);
    }
    WriteComment();

    const int n = m_nComponents;
    const bool color = n == 3;
    s.SetByte(0xFF);
    // SOF1 (extended sequential) for the 12-bit modes, SOF0 (baseline) otherwise; the length 3n +
    // 8 is 17 for three components.
    s.SetByte(m_bDc16 != 0 || m_bAc16 != 0 ? 0xC1 : 0xC0);
    WriteWordBE(3 * n + 8);
    s.SetByte(static_cast<std::uint8_t>(m_nPrecision));
    WriteWordBE(m_nHeight);
    WriteWordBE(FrameWidth());
    s.SetByte(static_cast<std::uint8_t>(n));
    s.SetByte(0x00);
    s.SetByte(m_bYSampling);
    s.SetByte(0x00);
    if (color) {
        // Cb and Cr are components 1 and 2, each with one block per MCU and quantization table 1.
        const std::uint8_t chroma[6] = {0x01, m_bCSampling, 0x01, 0x02, m_bCSampling, 0x01};
        s.CopyByte(reinterpret_cast<const char*>(chroma), 6);
    }

    WriteDqt(0, m_YQuant, m_Mode.nDqtScale);
    if (color) WriteDqt(1, m_CQuant, m_Mode.nDqtScale);

    WriteHuffmanTables(color);

    // APP1 filler so that the scan data after the scan header (2n + 8
    // bytes) starts at a multiple of 16; never shorter than 6 bytes.
    const int m = (s.WindowPosition() + 2 * n + 8) % 16;
    int count = 16 - m;
    if (count <= 5) count = 32 - m;
    s.SetByte(0xFF);
    s.SetByte(0xE1);
    s.SetByte(0x00);
    s.SetByte(static_cast<std::uint8_t>(count - 2));
    for (int i = 0; i < count - 4; ++i) s.SetByte(0x00);

    WriteScanHeader(n);
}

// ---------------------------------------------------------------------------
// Block coding
// ---------------------------------------------------------------------------
void CJpegAPI::SelectDcAc(int tableSet)
{
    // Set 0 is luma and set 1 chroma; each flag picks the finer variant of its own table.
    const bool dc16 = m_Mode.nDc16 == 1, ac16 = m_Mode.nAc16 == 1;
    if (tableSet == 0)
        SelectTables(dc16 ? &kYDcHuffmanT16 : &kYDcHuffmanT, ac16 ? &kYAcHuffmanT16 : &kYAcHuffmanT, 0);
    else
        SelectTables(dc16 ? &kCDcHuffmanT16 : &kCDcHuffmanT, ac16 ? &kCAcHuffmanT16 : &kCAcHuffmanT, 1);
}

void CJpegAPI::YuvToHuffman_Float(float* blocks)
{
    SelectDcAc(0);
    for (int b = 0; b < m_nYBlocks; ++b) {
        // Blocks lie 64 apart: the m_nYBlocks luma blocks first, then one Cb and one Cr block, the
        // order the scan codes them in.
        DctAndQtiz_Chen_Float(m_Coeff, blocks + 64 * b, m_Mult[0], m_Round[0]);
        FirstCodeHuffman(0);
    }
    SelectDcAc(1);
    for (int c = 1; c <= 2; ++c) {
        DctAndQtiz_Chen_Float(m_Coeff, blocks + 64 * (m_nYBlocks + c - 1), m_Mult[1], m_Round[1]);
        FirstCodeHuffman(c);
    }
}

void CJpegAPI::YuvToHuffman(std::int16_t* blocks)
{
    // DC accuracy follows the finer DC flag.
    const JPEG_DC_ACCURACY acc = m_Mode.nDc16 == 1 ? JPEG_DC_ACCURACY_12BIT : JPEG_DC_ACCURACY_8BIT;
    SelectDcAc(0);
    for (int b = 0; b < m_nYBlocks; ++b) {
        m_pfnDct(m_Coeff, blocks + 64 * b, m_YQuant, acc);
        FirstCodeHuffman(0);
    }
    SelectDcAc(1);
    for (int c = 1; c <= 2; ++c) {
        m_pfnDct(m_Coeff, blocks + 64 * (m_nYBlocks + c - 1), m_CQuant, acc);
        FirstCodeHuffman(c);
    }
}

void CJpegAPI::Mono_YuvToHuffman(const std::int16_t* samples)
{
    SelectDcAc(0);
    float block[64];
    // Gray MCUs are always transformed by the float path, whatever m_pfnDct is.
    for (int i = 0; i < 64; ++i) block[i] = samples[i];
    DctAndQtiz_Chen_Float(m_Coeff, block, m_Mult[0], m_Round[0]);
    FirstCodeHuffman(0);
}

void CJpegAPI::CodeFlatBlock(int dc, int component)
{
    const bool dc16 = m_Mode.nDc16 == 1, ac16 = m_Mode.nAc16 == 1;
    const bool luma = component == 0;
    const SHuffmanCodeTable& dcTable = luma ? (dc16 ? kYDcHuffmanT16 : kYDcHuffmanT) : (dc16 ? kCDcHuffmanT16 : kCDcHuffmanT);
    const SHuffmanCodeTable& acTable = luma ? (ac16 ? kYAcHuffmanT16 : kYAcHuffmanT) : (ac16 ? kCAcHuffmanT16 : kCAcHuffmanT);
    CodeHuffmanUniColor(dc, component, dcTable, acTable, 0, ac16 ? 226 : 151);
}

void CJpegAPI::CodeFlatMcu(int dcY, int dcCb, int dcCr)
{
    for (int b = 0; b < m_nYBlocks; ++b) CodeFlatBlock(dcY, 0);
    CodeFlatBlock(dcCb, 1);
    CodeFlatBlock(dcCr, 2);
}

void CJpegAPI::UniColor_Quick(int r, int g, int b)
{
    // The tone table is applied before conversion; masking keeps the index within 256.
    const int R = m_ToneLut[r & 0xFF], G = m_ToneLut[g & 0xFF], B = m_ToneLut[b & 0xFF];
    int v[3];
    if (m_Mode.nCoefMode == 1) {
        v[0] = static_cast<int>(0.299f * static_cast<double>(R) + 0.587f * static_cast<double>(G) +
                                0.114f * static_cast<double>(B) - 127.5);
        v[1] = static_cast<int>(-0.1687f * static_cast<double>(R) - 0.3313f * static_cast<double>(G) +
                                0.5 * B + 0.5);
        v[2] = static_cast<int>(0.5 * R - 0.4187f * static_cast<double>(G) - 0.0813f * static_cast<double>(B) + 0.5);
    } else {
        for (int row = 0; row < 3; ++row) v[row] = FixedRow(m_Matrix, row, R, G, B);
    }
    int dc[3];
    for (int i = 0; i < 3; ++i) {
        const int q = i == 0 ? m_YDcQuant : m_CDcQuant;
        // Truncated level, then pushed 4 away from zero and clamped to ±1023; zero luma goes to -4
        // while zero chroma stays 0. Example: luma 127 with q = 16 gives 63, then 67.
        const int l = 8 * v[i] / q;
        // Pushed slightly beyond the level so that white decodes to 255.
        if (l > 0)
            dc[i] = std::min(l + 4, 1023);
        else if (l < 0 || i == 0)
            dc[i] = std::max(l - 4, -1023);
        else
            dc[i] = 0;
        // The finer-DC scaling comes after the clamp.
        dc[i] = Dc16(dc[i]);
    }
    CodeFlatMcu(dc[0], dc[1], dc[2]);
}

void CJpegAPI::UniColor_QuickMono(int gray)
{
    // 8 * gray - 1024 is 8 * (gray - 128); gray 255 with q = 16 gives 1016 / 16 = 63.
    CodeFlatBlock(Dc16((8 * m_ToneLut[gray & 0xFF] - 1024) / m_YDcQuant), 0);
}

// ---------------------------------------------------------------------------
// MCU walkers
// ---------------------------------------------------------------------------
void SelectCompressColor(CJpegAPI* w, const unsigned char* p, int stride)
{
    // Only the three color bytes are compared, so a fourth byte never makes an MCU non-uniform;
    // comparing pixels 0 and 1 first rejects most busy MCUs early.
    const int step = w->m_nSelector + 2;
    if (std::memcmp(p, p + step, 3) != 0) {
        w->m_pfnConvert(w, p, stride);
        return;
    }
    const int lines = 8 * w->m_nV, pixels = 8 * w->m_nH;
    for (int l = 0; l < lines; ++l) {
        const unsigned char* line = p + static_cast<std::ptrdiff_t>(l) * stride;
        for (int c = 0; c < pixels; ++c) {
            if (std::memcmp(line + c * step, p, 3) != 0) {
                w->m_pfnConvert(w, p, stride);
                return;
            }
        }
    }
    int R, G, B;
    // Order 0 is RGB and 1 is BGR; the mono order is not valid here.
    if (w->m_Mode.nColorOrder == 0) {
        R = p[0], G = p[1], B = p[2];
    } else if (w->m_Mode.nColorOrder == 1) {
        R = p[2], G = p[1], B = p[0];
    } else {
        throw ERR(ERR_PARAMETER);
    }
    R = w->m_ToneLut[R];
    G = w->m_ToneLut[G];
    B = w->m_ToneLut[B];
    int dc[3];
    if (w->m_Mode.nCoefMode == 1) {
        // Luma is level shifted by 128 before its DC is taken.
        const double y = 0.299f * static_cast<double>(R) + 0.587f * static_cast<double>(G) +
                         0.114f * static_cast<double>(B) - 128.0;
        const float cb = static_cast<float>(-0.1687f * static_cast<double>(R) - 0.3313f * static_cast<double>(G) + 0.5 * B);
        const float cr = static_cast<float>(0.5 * R - 0.4187f * static_cast<double>(G) - 0.0813f * static_cast<double>(B));
        dc[0] = FloatDc(y, w->m_Mult[0][0]);
        dc[1] = FloatDc(cb, w->m_Mult[1][0]);
        dc[2] = FloatDc(cr, w->m_Mult[1][0]);
    } else {
        for (int row = 0; row < 3; ++row)
            dc[row] = w->Dc16(IntDc(FixedRow(w->m_Matrix, row, R, G, B), row == 0 ? w->m_YDcQuant : w->m_CDcQuant));
    }
    w->CodeFlatMcu(dc[0], dc[1], dc[2]);
}

namespace {

// Common end of a coded MCU: report the window position; true when the
// window is full.
inline bool WindowFull(COutputStream& s, int* outLength)
{
    *outLength = s.WindowPosition();
    return s.WindowPosition() == s.WindowSize();
}

}  // namespace

CJpegAPI::StripWalk CJpegAPI::BeginStrip(int pixelBytes, int mcuPixels)
{
    StripWalk g;
    g.step = pixelBytes;
    g.mcuPixels = mcuPixels;
    g.mcuBytes = mcuPixels * pixelBytes;
    // Example: width 100 and 16-pixel MCUs give rem = 4 and, with 7 MCUs per row, full = 6.
    g.rem = m_nWidth % mcuPixels;
    g.full = m_nMcuPerRow - (g.rem != 0 ? 1 : 0);
    // Pixel size 1: the first byte of each pixel is skipped.
    if (m_nMcuIndex == 0 && m_Mode.nPixelSize == 1) ++m_pStrip;
    return g;
}

int CJpegAPI::EndStrip(int* outLength, int lines)
{
    *outLength = m_pStream->WindowPosition();
    // Compress answers 3 from now on until the next SetData.
    m_bStripDone = 1;
    m_nRowsDone += lines;
    return 1;
}

int Comp(CJpegAPI* w, int* outLength)
{
    COutputStream& s = *w->m_pStream;
    const auto [step, mcuPixels, mcuBytes, rem, full] = w->BeginStrip(w->m_nSelector + 2, 8 * w->m_nH);
    // m_nMcuIndex and m_pStrip persist, so a return on a full window resumes at the next MCU; the
    // full-window MCU was already coded.
    while (w->m_nMcuIndex < full) {
        SelectCompressColor(w, w->m_pStrip, w->m_nLineStride);
        // Moves along the top line; lower lines of the MCU are reached through the stride.
        w->m_pStrip += mcuBytes;
        ++w->m_nMcuIndex;
        if (WindowFull(s, outLength)) return 0;
    }
    if (rem != 0 && w->m_nMcuIndex == full) {
        // Missing pixels of the partial MCU are 0 bytes.
        unsigned char buf[16 * 4 * 16] = {};
        CopyPixels(buf, mcuBytes, w->m_pStrip, w->m_nLineStride, w->m_nMcuHeight, rem, step);
        SelectCompressColor(w, buf, mcuBytes);
        ++w->m_nMcuIndex;
        if (WindowFull(s, outLength)) return 0;
    }
    return w->EndStrip(outLength, w->m_nMcuHeight);
}

int Comp_Lower(CJpegAPI* w, int* outLength)
{
    COutputStream& s = *w->m_pStream;
    const auto [step, mcuPixels, mcuBytes, rem, full] = w->BeginStrip(w->m_nSelector + 2, 8 * w->m_nH);
    // Fewer lines than an MCU remain; each MCU goes through the zeroed buffer, so missing lines
    // are zeros.
    const int lines = w->m_nHeight - w->m_nRowsDone;
    while (w->m_nMcuIndex < w->m_nMcuPerRow) {
        unsigned char buf[16 * 4 * 16] = {};
        CopyPixels(buf, mcuBytes, w->m_pStrip, w->m_nLineStride, lines,
                   w->m_nMcuIndex < full ? mcuPixels : rem, step);
        SelectCompressColor(w, buf, mcuBytes);
        w->m_pStrip += mcuBytes;
        ++w->m_nMcuIndex;
        if (WindowFull(s, outLength)) return 0;
    }
    return w->EndStrip(outLength, lines);
}

namespace {

// Reads `lines` lines of `pixels` gray samples as sample - 128 into a block
// that is otherwise 0 (mid-gray).
void ReadMono(std::int16_t* block, const unsigned char* p, int stride, int step, int lines, int pixels)
{
    std::fill(block, block + 64, std::int16_t{0});
    for (int r = 0; r < lines; ++r)
        for (int c = 0; c < pixels; ++c)
            block[8 * r + c] = static_cast<std::int16_t>(p[static_cast<std::ptrdiff_t>(r) * stride + c * step] - 128);
}

}  // namespace

int Comp_Mono(CJpegAPI* w, int* outLength)
{
    COutputStream& s = *w->m_pStream;
    const auto [step, mcuPixels, mcuBytes, rem, full] = w->BeginStrip(w->m_nSelector, 8);
    std::int16_t block[64];
    while (w->m_nMcuIndex < full) {
        ReadMono(block, w->m_pStrip, w->m_nLineStride, step, 8, 8);
        // A block of one value is coded from its DC alone.
        if (std::all_of(block + 1, block + 64, [&](std::int16_t v) { return v == block[0]; })) {
            w->CodeFlatBlock(w->Dc16(IntDc(block[0], w->m_YDcQuant)), 0);
        } else {
            w->Mono_YuvToHuffman(block);
        }
        w->m_pStrip += mcuBytes;
        ++w->m_nMcuIndex;
        if (WindowFull(s, outLength)) return 0;
    }
    if (rem != 0 && w->m_nMcuIndex == full) {
        // The partial MCU always goes through the transform, so zeros padding the columns need no
        // flat test.
        ReadMono(block, w->m_pStrip, w->m_nLineStride, step, 8, rem);
        w->Mono_YuvToHuffman(block);
        ++w->m_nMcuIndex;
        if (WindowFull(s, outLength)) return 0;
    }
    return w->EndStrip(outLength, 8);
}

int Comp_Mono_Lower(CJpegAPI* w, int* outLength)
{
    COutputStream& s = *w->m_pStream;
    const auto [step, mcuPixels, mcuBytes, rem, full] = w->BeginStrip(w->m_nSelector, 8);
    const int lines = w->m_nHeight - w->m_nRowsDone;
    std::int16_t block[64];
    // Every MCU of the short last row is transformed, without the flat test.
    while (w->m_nMcuIndex < w->m_nMcuPerRow) {
        ReadMono(block, w->m_pStrip, w->m_nLineStride, step, lines, w->m_nMcuIndex < full ? 8 : rem);
        w->Mono_YuvToHuffman(block);
        w->m_pStrip += mcuBytes;
        ++w->m_nMcuIndex;
        if (WindowFull(s, outLength)) return 0;
    }
    return w->EndStrip(outLength, lines);
}
