// ESC/P3 command set 2 (see escp3v1.h): no slut, a qlty of 69 bytes plus
// two per photo value, the 49-byte mkim with its format field.
#pragma once

#include <cstdint>

#include "escp3/escp3v1.h"

// Command set 2.
class CESCP3V1_2 : public CESCP3V1Images {
public:
    CESCP3V1_2(tagPOINT src, tagPOINT prt, tagPOINT sheet, tagPOINT area, const tagPOINT& margin);

    unsigned int uiGetLength_SetPrintingQuality() override { return 69u + 2u * usPhotoCount; }
    unsigned int uiGetLength_MakeImageObject() override { return 49; }

    bool bSelectHalftone(int mode, int type, std::uint8_t* result) override;
    bool bSelectBlackAndWhitePrinting(int format, int mono, int colorMono, std::uint8_t* result) override;
    void vSetqltyPhoto(int gamma, int brightness, int contrast, int saturation, int red, int green,
                       int blue, int count, const int* values) override;
    void vSetqltyUnitNumber(std::uint32_t v) override { Put32(qlty, 47, v); }
    void vSetqltyIntent(int v) override { Put32(qlty, 41, static_cast<std::uint32_t>(v)); }
    void vSetmkimFormat(std::uint8_t v) override { mkim[48] = v; }
    void vSetqltyCmSubType(int v) override { Put32(qlty, 53, static_cast<std::uint32_t>(v)); }

private:
    std::uint16_t usPhotoCount = 0;
};
