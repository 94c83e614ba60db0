/*
 * Builds command set 1 on the shared image base from fixed qlty and slut byte images plus the
 * 46-byte mkim, handing the base the offsets of qlty's L: and X: values, and turns halftone and
 * monochrome choices into the one-byte codes this set writes.
 */
#include "escp3/escp3v1_1.h"

namespace {

using Image = std::vector<std::uint8_t>;

// Default images (head and field layout as in escp3v1.cpp).
const Image kQlty1 = {0x1B, 0x6D, 0x00, 0x29, 'q', 'l', 't', 'y',
                      'B', ':', 0x00, 'W', ':', 0x00, 'D', ':', 0x00, 'Z', ':', 0x00,
                      'H', ':', 0x01, 0x68, 'V', ':', 0x01, 0x68, 'F', ':', 0x01,
                      'S', ':', 0x00, 'L', ':', 0x00, 0x00, 'X', ':', 0x01, 0x68,
                      'E', ':', 0x00, 0x00, 'J', ':', 0x01};

// Eighteen bytes: the I: value sits at offsets 10–11 and the + value at 14–17, where vSetslutId
// and vSetslutDataLength write.
const Image kSlut = {0x1B, 0x6D, 0x00, 0x0A, 's', 'l', 'u', 't',
                     'I', ':', 0x00, 0x00, '+', ':', 0x00, 0x00, 0x00, 0x00};

// Value offsets of qlty "L:" and "X:".
constexpr int kLut1 = 36, kDev1 = 40;

}  // namespace

CESCP3V1_1::CESCP3V1_1(tagPOINT src, tagPOINT prt, tagPOINT sheet, tagPOINT area, const tagPOINT& margin)
    : CESCP3V1Images(kQlty1, Mkim46(), kLut1, kDev1, src, prt, sheet, area, margin)
{
    // slut is not a base constructor argument, so the set's image is copied in after the base is
    // built.
    slut = kSlut;
}

// Only types 1 and 3 are accepted. Mode 4 gives 5 (type 1) or 2 (type 3); any other mode gives 4
// or 0.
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

// Format 0 or mono 1 gives 1; otherwise colorMono 1 gives 2, else 0. For example, format 2, mono
// 0, colorMono 1 gives 2.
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
