#include "escp3/escp3v1.h"

#include <algorithm>

namespace {

using Image = std::vector<std::uint8_t>;

// Default images. Head: ESC, class letter, big-endian parameter length
// (bytes after offset 8), tag; then "<letter>:" fields back to back.
const Image kQlty1 = {0x1B, 0x6D, 0x00, 0x29, 'q', 'l', 't', 'y',
                      'B', ':', 0x00, 'W', ':', 0x00, 'D', ':', 0x00, 'Z', ':', 0x00,
                      'H', ':', 0x01, 0x68, 'V', ':', 0x01, 0x68, 'F', ':', 0x01,
                      'S', ':', 0x00, 'L', ':', 0x00, 0x00, 'X', ':', 0x01, 0x68,
                      'E', ':', 0x00, 0x00, 'J', ':', 0x01};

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

const Image kSlut = {0x1B, 0x6D, 0x00, 0x0A, 's', 'l', 'u', 't',
                     'I', ':', 0x00, 0x00, '+', ':', 0x00, 0x00, 0x00, 0x00};
const Image kMake = {0x1B, 0x70, 0x00, 0x2B, 'm', 'a', 'k', 'e',
                     'D', ':', 0x00, 0x01, 'M', ':', 0xFF, 0xFF, 0xFF, 0xFF,
                     'N', ':', 0xFF, 0xFF, 0xFF, 0xFF, 'T', ':', 0x00, 0x00, 0x00, 0x00,
                     'L', ':', 0x00, 0x00, 0x00, 0x00, 'W', ':', 0xFF, 0xFF, 0xFF, 0xFF,
                     'H', ':', 0xFF, 0xFF, 0xFF, 0xFF, 'A', ':', 0x02};
const Image kProc = {0x1B, 0x70, 0x00, 0x00, 'p', 'r', 'o', 'c'};
const Image kEndp = {0x1B, 0x70, 0x00, 0x03, 'e', 'n', 'd', 'p', 'E', ':', 0x01};
const Image kTerm = {0x1B, 0x70, 0x00, 0x03, 't', 'e', 'r', 'm', 'E', ':', 0x01};
const Image kMkim1 = {0x1B, 0x6F, 0x00, 0x26, 'm', 'k', 'i', 'm',
                      '#', ':', 0x00, 0x00, 'D', ':', 0x00, 0x01,
                      'X', ':', 0x00, 0x00, 0x00, 0x00, 'Y', ':', 0x00, 0x00, 0x00, 0x00,
                      'W', ':', 0x00, 0x00, 0x00, 0x00, 'H', ':', 0x00, 0x00, 0x00, 0x00,
                      'J', ':', 0x00, 0x00, 0x00, 0x00};
const Image kDsnd = {0x1B, 0x64, 0x00, 0x0E, 'd', 's', 'n', 'd',
                     '#', ':', 0x00, 0x00, 'S', ':', 0x00, 0x01, '+', ':', 0x00, 0x00, 0x00, 0x00};

Image Mkim2()
{
    Image m = kMkim1;
    m[3] = 0x29;
    m.insert(m.end(), {'F', ':', 0x01});
    return m;
}

// Value offsets of qlty "L:" and "X:" in each set.
constexpr int kLut1 = 36, kDev1 = 40;
constexpr int kLut2 = 33, kDev2 = 37;
// Photo block of set 2: gamma, six adjustments, count, 16 value slots.
constexpr int kGammaAt = 59, kAdjustAt = 61, kCountAt = 67, kValuesAt = 69;
constexpr int kPhotoSlots = 16;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void CESCP3V1Images::Put16(Image& im, int at, std::uint16_t v)
{
    const std::uint16_t be = ESCP3V1_EndianConvert(v);
    im[at] = static_cast<std::uint8_t>(be);
    im[at + 1] = static_cast<std::uint8_t>(be >> 8);
}

void CESCP3V1Images::Put32(Image& im, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        im[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

std::uint16_t CESCP3V1Images::Get16(const Image& im, int at)
{
    return static_cast<std::uint16_t>((im[at] << 8) | im[at + 1]);
}

CESCP3V1Images::CESCP3V1Images(const Image& qltyDefault, const Image& mkimDefault, int lutOffset,
                               int devOffset, tagPOINT src, tagPOINT prt, tagPOINT sheet, tagPOINT area,
                               const tagPOINT& margin)
    : qlty(qltyDefault), make(kMake), proc(kProc), endp(kEndp), term(kTerm), mkim(mkimDefault),
      dsnd(kDsnd), lutAt(lutOffset), devAt(devOffset)
{
    vSetqltyHorizontalResolution(static_cast<std::uint16_t>(prt.x));
    vSetqltyVerticalResolution(static_cast<std::uint16_t>(prt.y));
    usLutId = Get16(qlty, lutAt);
    // The development resolution, which is also the unit of every page and
    // object position: the finer of the two source resolutions.
    const auto d = static_cast<std::uint16_t>(std::max(src.x, src.y));
    vSetqltyHorizontalDevelopmentResolution(d);
    vSetmakeDenominator(d);
    vSetmakeSheetWidth(static_cast<std::uint32_t>(sheet.x));
    vSetmakeSheetHeight(static_cast<std::uint32_t>(sheet.y));
    vSetmakeTopMargin(static_cast<std::uint32_t>(margin.y));
    vSetmakeLeftMargin(static_cast<std::uint32_t>(margin.x));
    vSetmakePrintAreaWidth(static_cast<std::uint32_t>(area.x));
    vSetmakePrintAreaHeight(static_cast<std::uint32_t>(area.y));
    usObj = 0;
    vSetmkimDenominator(d);
    usDsndObj = 0;
    usStatus = 1;
    ulDataLen = 0;
}

CESCP3V1_1::CESCP3V1_1(tagPOINT src, tagPOINT prt, tagPOINT sheet, tagPOINT area, const tagPOINT& margin)
    : CESCP3V1Images(kQlty1, kMkim1, kLut1, kDev1, src, prt, sheet, area, margin)
{
    slut = kSlut;
}

bool CESCP3V1_1::bSelectHalftone(int mode, int type, std::uint8_t* result)
{
    if (result == nullptr || (type != 1 && type != 3)) {
        return false;
    }
    if (mode == 4) {
        *result = type == 1 ? 5 : 2;
    } else {
        *result = type == 1 ? 4 : 0;
    }
    return true;
}

bool CESCP3V1_1::bSelectBlackAndWhitePrinting(int format, int mono, int colorMono, std::uint8_t* result)
{
    if (result == nullptr) return false;
    if (format == 0 || mono == 1) {
        *result = 1;
    } else {
        *result = colorMono == 1 ? 2 : 0;
    }
    return true;
}

CESCP3V1_2::CESCP3V1_2(tagPOINT src, tagPOINT prt, tagPOINT sheet, tagPOINT area, const tagPOINT& margin)
    : CESCP3V1Images(Qlty2(), Mkim2(), kLut2, kDev2, src, prt, sheet, area, margin)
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
