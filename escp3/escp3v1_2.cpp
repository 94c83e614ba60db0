#include "escp3/escp3v1_2.h"

#include <algorithm>

namespace {

using Image = std::vector<std::uint8_t>;

// Default qlty image (head and field layout as in escp3v1.cpp).
Image Qlty2()
{
    Image q = {0x1B, 0x6D, 0x00, 0x39, 'q', 'l', 't', 'y',
               'B', ':', 0x00, 'W', ':', 0x00, 'D', ':', 0x00, 'Z', ':', 0x00,
               'H', ':', 0x01, 0x68, 'V', ':', 0x01, 0x68, 'F', ':', 0x01,
               'L', ':', 0xFF, 0xFF, 'X', ':', 0x01, 0x68,
               'I', ':', 0x00, 0x00, 0x00, 0x00, 'G', ':', 0x00, 0x00, 0x00, 0x00,
               'U', ':', 0x00, 0x00, 0x00, 0x00,
               'P', ':', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    for (int i = 0; i < 16; ++i) {
        q.push_back(0x04);
        q.push_back(0x00);
    }
    return q;
}

// The mkim image: set 1's with the format field "F:" 1 appended.
Image Mkim2(const Image& base)
{
    Image m = base;
    m[3] = 0x29;
    m.insert(m.end(), {'F', ':', 0x01});
    return m;
}

// Value offsets of qlty "L:" and "X:".
constexpr int kLut2 = 33, kDev2 = 37;
// Photo block of set 2: gamma, six adjustments, count, 16 value slots.
constexpr int kGammaAt = 59, kAdjustAt = 61, kCountAt = 67, kValuesAt = 69;
constexpr int kPhotoSlots = 16;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

CESCP3V1_2::CESCP3V1_2(tagPOINT src, tagPOINT prt, tagPOINT sheet, tagPOINT area, const tagPOINT& margin)
    : CESCP3V1Images(Qlty2(), Mkim2(Mkim46()), kLut2, kDev2, src, prt, sheet, area, margin)
{
    // The default image announces one photo value with a parameter length
    // that fits neither count; start consistent with no values, as the
    // length reported for the image says.
    usPhotoCount = 0;
    Put16(qlty, kCountAt, 0);
    vSetqltyCommandHeaderSize(61);
}

bool CESCP3V1_2::bSelectHalftone(int, int type, std::uint8_t* result)
{
    if (result == nullptr || type != 3) {
        return false;
    }
    *result = 0;
    return true;
}

bool CESCP3V1_2::bSelectBlackAndWhitePrinting(int format, int mono, int colorMono, std::uint8_t* result)
{
    if (result == nullptr) return false;
    if (mono == 1) {
        *result = 1;
    } else if (colorMono == 1) {
        *result = 2;
    } else {
        *result = format == 0 ? 3 : 0;
    }
    return true;
}

void CESCP3V1_2::vSetqltyPhoto(int gamma, int brightness, int contrast, int saturation, int red,
                              int green, int blue, int count, const int* values)
{
    Put16(qlty, kGammaAt, static_cast<std::uint16_t>(Clamp(gamma, 100, 300)));
    const int adjust[6] = {brightness, contrast, saturation, red, green, blue};
    for (int i = 0; i < 6; ++i) {
        qlty[kAdjustAt + i] = static_cast<std::uint8_t>(Clamp(adjust[i], -50, 50));
    }
    const int n = values != nullptr ? Clamp(count, 0, kPhotoSlots) : 0;
    usPhotoCount = static_cast<std::uint16_t>(n);
    Put16(qlty, kCountAt, usPhotoCount);
    for (int i = 0; i < kPhotoSlots; ++i) {
        Put16(qlty, kValuesAt + 2 * i, 1024);
    }
    for (int i = 0; i < n; ++i) {
        Put16(qlty, kValuesAt + 2 * i, static_cast<std::uint16_t>(Clamp(values[i], 0, 4096)));
    }
    vSetqltyCommandHeaderSize(static_cast<std::uint16_t>(61 + 2 * n));
}
