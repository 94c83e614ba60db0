/*
 * Builds the byte images both command sets share. make, proc, endp, term and dsnd come from the
 * fixed defaults here, while qlty and mkim come from the set's own defaults. The constructor then
 * writes resolutions, sheet and area sizes, margins and denominators through the setters, so each
 * image field and its host-order copy agree. Multi-byte fields are stored big-endian at a value
 * offset.
 */
#include "escp3/escp3v1.h"

#include <algorithm>

namespace {

using Image = std::vector<std::uint8_t>;

// Default images. Head: ESC, class letter, big-endian parameter length
// (bytes after offset 8), tag; then "<letter>:" fields back to back.
const Image kMake = {0x1B, 0x70, 0x00, 0x2B, 'm', 'a', 'k', 'e',
                     'D', ':', 0x00, 0x01, 'M', ':', 0xFF, 0xFF, 0xFF, 0xFF,
                     'N', ':', 0xFF, 0xFF, 0xFF, 0xFF, 'T', ':', 0x00, 0x00, 0x00, 0x00,
                     'L', ':', 0x00, 0x00, 0x00, 0x00, 'W', ':', 0xFF, 0xFF, 0xFF, 0xFF,
                     'H', ':', 0xFF, 0xFF, 0xFF, 0xFF, 'A', ':', 0x02};
// Header only: a parameter length of 0, giving the 8 bytes uiGetLength_Proceed reports.
const Image kProc = {0x1B, 0x70, 0x00, 0x00, 'p', 'r', 'o', 'c'};
const Image kEndp = {0x1B, 0x70, 0x00, 0x03, 'e', 'n', 'd', 'p', 'E', ':', 0x01};
const Image kTerm = {0x1B, 0x70, 0x00, 0x03, 't', 'e', 'r', 'm', 'E', ':', 0x01};
const Image kMkim1 = {0x1B, 0x6F, 0x00, 0x26, 'm', 'k', 'i', 'm',
                      '#', ':', 0x00, 0x00, 'D', ':', 0x00, 0x01,
                      'X', ':', 0x00, 0x00, 0x00, 0x00, 'Y', ':', 0x00, 0x00, 0x00, 0x00,
                      'W', ':', 0x00, 0x00, 0x00, 0x00, 'H', ':', 0x00, 0x00, 0x00, 0x00,
                      'J', ':', 0x00, 0x00, 0x00, 0x00};
// The data of a chunk follows this image; "+:" carries its byte count.
const Image kDsnd = {0x1B, 0x64, 0x00, 0x0E, 'd', 's', 'n', 'd',
                     '#', ':', 0x00, 0x00, 'S', ':', 0x00, 0x01, '+', ':', 0x00, 0x00, 0x00, 0x00};

}  // namespace

// The swapped value's low byte is v's high byte, so 0x0258 is written 0x02, 0x58.
void CESCP3V1Images::Put16(Image& im, int at, std::uint16_t v)
{
    const std::uint16_t be = ESCP3V1_EndianConvert(v);
    im[at] = static_cast<std::uint8_t>(be);
    im[at + 1] = static_cast<std::uint8_t>(be >> 8);
}

// Writes from the top byte down: 0x00001C20 becomes 00 00 1C 20.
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
    // The LUT id copy is read from the qlty default rather than set.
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
    // These copies are set directly, so the image bytes stay as the defaults hold them.
    usObj = 0;
    vSetmkimDenominator(d);
    usDsndObj = 0;
    usStatus = 1;
    ulDataLen = 0;
}

// Hands out the file-local default, which a subclass copies into its own mkim.
const CESCP3V1Images::Image& CESCP3V1Images::Mkim46() { return kMkim1; }
