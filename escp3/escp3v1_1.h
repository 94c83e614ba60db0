// ESC/P3 command set 1 (see escp3v1.h): all eight commands, the fixed
// 49-byte qlty and the 46-byte mkim.
#pragma once

#include "escp3/escp3v1.h"

// Command set 1.
class CESCP3V1_1 : public CESCP3V1Images {
public:
    CESCP3V1_1(tagPOINT src, tagPOINT prt, tagPOINT sheet, tagPOINT area, const tagPOINT& margin);

    // Returns a pointer into the image itself, so bytes written later by the slut setters show up
    // in what is sent.
    void* pvGet_SetUserDefinedLUT() override { return slut.data(); }
    // These lengths equal the sizes of the fixed images: qlty has 49 bytes, slut 18 and mkim 46.
    unsigned int uiGetLength_SetPrintingQuality() override { return 49; }
    unsigned int uiGetLength_SetUserDefinedLUT() override { return 18; }
    unsigned int uiGetLength_MakeImageObject() override { return 46; }

    // Offset 33 is the value byte of qlty's S: field.
    void vSetqltyHtSubType(std::uint8_t v) override { qlty[33] = v; }
    std::uint8_t ucGetqltyHtSubType() override { return qlty[33]; }
    // Offsets 44–45 hold the two-byte value of qlty's E: field.
    void vSetqltyOverprint(std::uint16_t v) override { Put16(qlty, 44, v); }
    std::uint16_t usGetqltyOverprint() override { return Get16(qlty, 44); }
    // Offset 48 is the value of the last field, J:.
    void vSetqltyUpperSkip(std::uint8_t v) override { qlty[48] = v; }
    std::uint8_t ucGetqltyUpperSkip() override { return qlty[48]; }
    // The id is kept in usSlutId as well as written to the I: value at offset 10; the getter
    // returns the cached copy, not the image bytes.
    void vSetslutId(unsigned short v) override { Put16(slut, 10, usSlutId = v); }
    std::uint16_t usGetslutId() override { return usSlutId; }
    // The four-byte + value at offset 14 gets the length; the getter again reads the cached
    // ulSlutLen.
    void vSetslutDataLength(unsigned int v) override { Put32(slut, 14, ulSlutLen = v); }
    std::uint32_t ulGetslutDataLength() override { return ulSlutLen; }

    bool bSelectHalftone(int mode, int type, std::uint8_t* result) override;
    bool bSelectBlackAndWhitePrinting(int format, int mono, int colorMono, std::uint8_t* result) override;
};
