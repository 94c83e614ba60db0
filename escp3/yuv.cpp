/*
 * Converts one MCU of 8-bit RGB or BGR pixels into level-shifted Y, Cb and Cr 8x8 blocks, then
 * either passes them to the writer's block coder or only fills a caller's buffer. One template,
 * Sample, does the work for all sixteen combinations. Convert wraps it with a stack buffer and the
 * coder call, and SampleInto wraps it with the caller's buffer. The writer supplies the tone LUT,
 * the pixel step, the coefficient mode and the fixed matrix: mode 1 selects the standard float
 * coefficients, and any other mode selects the writer's fixed-point matrix. The 111 float members
 * in standard mode read product tables that YuvProducts builds on first use.
 */
#include "escp3/yuv.h"

#include <cstddef>
#include <type_traits>

namespace {

// Standard coefficients, used exactly as their single-precision values.
constexpr float kCoef[9] = {0.299f, 0.587f, 0.114f, -0.1687f, -0.3313f, 0.5f, 0.5f, -0.4187f, -0.0813f};

// Int members store 16-bit samples, either truncating the double results toward zero or shifting
// the fixed sums right by 10. Float members keep the values in single precision.
enum class Arith { Int, Float };

// Sum of one row of the standard coefficients, exact in double.
inline double StdRow(int row, int r, int g, int b)
{
    return static_cast<double>(kCoef[3 * row]) * r + static_cast<double>(kCoef[3 * row + 1]) * g +
           static_cast<double>(kCoef[3 * row + 2]) * b;
}

// Applies row `row` of the writer's matrix in integers, offset included. The result carries 10
// fraction bits, which callers remove with >> 10 (integer) or / 1024.0 (float).
inline int FixedSum(const SFixedMatrix& m, int row, int r, int g, int b)
{
    return m.coef[3 * row] * r + m.coef[3 * row + 1] * g + m.coef[3 * row + 2] * b + m.offset[row];
}

// One member: H x V luminance sampling (chroma 1 x 1), byte order, and
// sample arithmetic. Sample type float for the float members, 16-bit
// otherwise.
template <bool Bgr, int H, int V, Arith A>
void Sample(const CJpegAPI* w, const unsigned char* pixels, int stride,
            std::conditional_t<A == Arith::Float, float, std::int16_t>* buf)
{
    using SampleT = std::conditional_t<A == Arith::Float, float, std::int16_t>;
    // H counts Y blocks across and V counts them down. H211 (H 1, V 2) stacks two Y blocks, W211
    // (H 2, V 1) sets them side by side, and 411 has four.
    constexpr int kYBlocks = H * V;
    SampleT* const cb = buf + 64 * kYBlocks;
    SampleT* const cr = cb + 64;

    // Every channel byte indexes this table directly, so the table must hold 256 entries.
    const std::uint8_t* lut = w->ToneLut();
    const int step = w->PixelStep();
    const bool standard = w->CoefficientMode() == 1;
    const SFixedMatrix& m = w->FixedMatrix();
    // Only the 111 float members in standard mode use the product tables. The other float members
    // in standard mode compute the rows in double through StdRow.
    const YuvProductTables* prod = (A == Arith::Float && H == 1 && V == 1 && standard) ? &YuvProducts() : nullptr;

    for (int r = 0; r < 8 * V; ++r) {
        // The row offset is formed in ptrdiff_t width rather than int.
        const unsigned char* line = pixels + static_cast<std::ptrdiff_t>(r) * stride;
        for (int c = 0; c < 8 * H; ++c) {
            const unsigned char* px = line + c * step;
            const int R = lut[Bgr ? px[2] : px[0]];
            const int G = lut[px[1]];
            const int B = lut[Bgr ? px[0] : px[2]];
            // Only the top-left pixel of each H x V group supplies Cb and Cr. The other pixels
            // give luminance alone, so their u and v stay 0 and are never stored.
            const bool chroma = r % V == 0 && c % H == 0;
            SampleT y, u = 0, v = 0;
            if constexpr (A == Arith::Float) {
                if (prod != nullptr) {
                    const auto& t = prod->t;
                    y = static_cast<float>(static_cast<double>(t[0][R]) + t[1][G] + t[2][B] - 128.0);
                    u = static_cast<float>(static_cast<double>(t[3][R]) + t[4][G] + t[5][B]);
                    v = static_cast<float>(static_cast<double>(t[6][R]) + t[7][G] + t[8][B]);
                } else if (standard) {
                    y = static_cast<float>(StdRow(0, R, G, B) - 127.5);
                    u = static_cast<float>(StdRow(1, R, G, B) + 0.5);
                    v = static_cast<float>(StdRow(2, R, G, B) + 0.5);
                } else {
                    y = static_cast<float>(FixedSum(m, 0, R, G, B) / 1024.0);
                    u = static_cast<float>(FixedSum(m, 1, R, G, B) / 1024.0);
                    v = static_cast<float>(FixedSum(m, 2, R, G, B) / 1024.0);
                }
            } else {
                if (standard) {
                    // The cast truncates toward zero. For black (R = G = B = 0), Y is -127.5 and
                    // is stored as -127, while Cb and Cr are 0.5 and are stored as 0.
                    y = static_cast<std::int16_t>(StdRow(0, R, G, B) - 127.5);
                    u = static_cast<std::int16_t>(StdRow(1, R, G, B) + 0.5);
                    v = static_cast<std::int16_t>(StdRow(2, R, G, B) + 0.5);
                } else {
                    // A right shift of a negative sum rounds toward minus infinity, unlike the
                    // truncating casts of the standard path.
                    y = static_cast<std::int16_t>(FixedSum(m, 0, R, G, B) >> 10);
                    u = static_cast<std::int16_t>(FixedSum(m, 1, R, G, B) >> 10);
                    v = static_cast<std::int16_t>(FixedSum(m, 2, R, G, B) >> 10);
                }
            }
            // Y goes to block (r / 8) x H + c / 8, row-major inside that block. With H = V = 2,
            // pixel r 9, c 3 lands in block 2 at offset 11, which is buf[139].
            buf[64 * ((r / 8) * H + c / 8) + 8 * (r % 8) + c % 8] = y;
            if (chroma) {
                // Chroma fills exactly one 8x8 block whatever the sampling. In 411, pixel r 8, c 2
                // maps to 8 x 4 + 1 = 33.
                const int pos = 8 * (r / V) + c / H;
                cb[pos] = u;
                cr[pos] = v;
            }
        }
    }
}

template <bool Bgr, int H, int V, Arith A>
void Convert(CJpegAPI* w, const unsigned char* pixels, int stride)
{
    // Holds H x V Y blocks plus one Cb and one Cr block: 384 samples for 411, 192 for 111.
    std::conditional_t<A == Arith::Float, float, std::int16_t> buf[(H * V + 2) * 64];
    Sample<Bgr, H, V, A>(w, pixels, stride, buf);
    if constexpr (A == Arith::Float)
        w->YuvToHuffman_Float(buf);
    else
        w->YuvToHuffman(buf);
}

template <bool Bgr, int H, int V, Arith A>
void SampleInto(const CJpegAPI* w, const unsigned char* pixels, int stride, void* blocks)
{
    Sample<Bgr, H, V, A>(w, pixels, stride,
                         static_cast<std::conditional_t<A == Arith::Float, float, std::int16_t>*>(blocks));
}

// Multiplies each of the nine coefficients by every byte value and rounds the product to float.
// Sample then adds three of these already rounded products in double.
YuvProductTables BuildProducts()
{
    YuvProductTables p{};
    for (int k = 0; k < 9; ++k)
        for (int i = 0; i < 256; ++i) p.t[k][i] = static_cast<float>(i) * kCoef[k];
    return p;
}

}  // namespace

const YuvProductTables& YuvProducts()
{
    // A function-local static: the first caller builds the tables, and every later call returns
    // the same object.
    static const YuvProductTables tables = BuildProducts();
    return tables;
}

void RgbToYuv111(CJpegAPI* w, const unsigned char* p, int s) { Convert<false, 1, 1, Arith::Int>(w, p, s); }
void RgbToYuvH211(CJpegAPI* w, const unsigned char* p, int s) { Convert<false, 1, 2, Arith::Int>(w, p, s); }
void RgbToYuvW211(CJpegAPI* w, const unsigned char* p, int s) { Convert<false, 2, 1, Arith::Int>(w, p, s); }
void RgbToYuv411(CJpegAPI* w, const unsigned char* p, int s) { Convert<false, 2, 2, Arith::Int>(w, p, s); }
void BgrToYuv111(CJpegAPI* w, const unsigned char* p, int s) { Convert<true, 1, 1, Arith::Int>(w, p, s); }
void BrgToYuvH211(CJpegAPI* w, const unsigned char* p, int s) { Convert<true, 1, 2, Arith::Int>(w, p, s); }
void BgrToYuvW211(CJpegAPI* w, const unsigned char* p, int s) { Convert<true, 2, 1, Arith::Int>(w, p, s); }
void BgrToYuv411(CJpegAPI* w, const unsigned char* p, int s) { Convert<true, 2, 2, Arith::Int>(w, p, s); }
void RgbToYuv111_Float(CJpegAPI* w, const unsigned char* p, int s) { Convert<false, 1, 1, Arith::Float>(w, p, s); }
void RgbToYuvH211_Float(CJpegAPI* w, const unsigned char* p, int s) { Convert<false, 1, 2, Arith::Float>(w, p, s); }
void RgbToYuvW211_Float(CJpegAPI* w, const unsigned char* p, int s) { Convert<false, 2, 1, Arith::Float>(w, p, s); }
void RgbToYuv411_Float(CJpegAPI* w, const unsigned char* p, int s) { Convert<false, 2, 2, Arith::Float>(w, p, s); }
void BgrToYuv111_Float(CJpegAPI* w, const unsigned char* p, int s) { Convert<true, 1, 1, Arith::Float>(w, p, s); }
void BrgToYuvH211_Float(CJpegAPI* w, const unsigned char* p, int s) { Convert<true, 1, 2, Arith::Float>(w, p, s); }
void BgrToYuvW211_Float(CJpegAPI* w, const unsigned char* p, int s) { Convert<true, 2, 1, Arith::Float>(w, p, s); }
void BgrToYuv411_Float(CJpegAPI* w, const unsigned char* p, int s) { Convert<true, 2, 2, Arith::Float>(w, p, s); }

// The order must match the index rule in yuv.h and the sampler table in YuvSampleMcu. For example,
// entry 5 is BGR with sampling 1, which is H211 (H 1, V 2).
const YuvConverter kYuvConverters[16] = {
    RgbToYuv111,       RgbToYuvH211,       RgbToYuvW211,       RgbToYuv411,
    BgrToYuv111,       BrgToYuvH211,       BgrToYuvW211,       BgrToYuv411,
    RgbToYuv111_Float, RgbToYuvH211_Float, RgbToYuvW211_Float, RgbToYuv411_Float,
    BgrToYuv111_Float, BrgToYuvH211_Float, BgrToYuvW211_Float, BgrToYuv411_Float,
};

void YuvSampleMcu(int index, const CJpegAPI* writer, const unsigned char* pixels, int stride, void* blocks)
{
    using Fn = void (*)(const CJpegAPI*, const unsigned char*, int, void*);
    static constexpr Fn kSamplers[16] = {
        SampleInto<false, 1, 1, Arith::Int>,   SampleInto<false, 1, 2, Arith::Int>,
        SampleInto<false, 2, 1, Arith::Int>,   SampleInto<false, 2, 2, Arith::Int>,
        SampleInto<true, 1, 1, Arith::Int>,    SampleInto<true, 1, 2, Arith::Int>,
        SampleInto<true, 2, 1, Arith::Int>,    SampleInto<true, 2, 2, Arith::Int>,
        SampleInto<false, 1, 1, Arith::Float>, SampleInto<false, 1, 2, Arith::Float>,
        SampleInto<false, 2, 1, Arith::Float>, SampleInto<false, 2, 2, Arith::Float>,
        SampleInto<true, 1, 1, Arith::Float>,  SampleInto<true, 1, 2, Arith::Float>,
        SampleInto<true, 2, 1, Arith::Float>,  SampleInto<true, 2, 2, Arith::Float>,
    };
    // The mask maps any index onto one of the sixteen members, so index 17 samples as member 1.
    kSamplers[index & 15](writer, pixels, stride, blocks);
}
