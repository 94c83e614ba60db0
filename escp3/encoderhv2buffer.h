// The RHV2 band encoder: the strip regrouping, positions and filler of
// CEncodeBuffer, with each image object's rows coded losslessly, one RHV2
// object per group of up to 8 rows, each in its own dsnd chunk, the object
// closed by an empty chunk.
#pragma once

#include <cstdint>

#include "escp3/encodebuffer.h"

// Lossless RHV2 coding, one RHV2 object per group of up to 8 rows.
class CEncodeRhv2Buffer : public CEncodeBuffer {
public:
    CEncodeRhv2Buffer(CTolvaSpooler* spooler, CESCP3V1* commands, unsigned int pageHeight);
    ~CEncodeRhv2Buffer() override;

    bool bInitEncodeBuffa(unsigned int denominator, int inputType, int printFormat,
                          const tagPOINT& printResolution) override;
    bool bCanInput8bitGray() override { return true; }
    bool bConvertAndSend(ESCP3_tagBitmapParam* rows, ESCP3_tagTargetPositionForBitmap* target) override;
    void FreeRhv2();

    // RHV2 pixel type: 0 one channel, 1 four channels, 2 red, green, blue.
    int Mode() const { return nMode; }

private:
    // Copies n rows of w pixels into the packed buffer in the coded layout
    // (RGBX / BGRX -> RGB, or one byte per pixel for print format 0).
    void Pack(const std::uint8_t* src, int stride, int w, int n);

    int nMode = 0;
    // Bytes per pixel of the rows handed in, and of the coded rows.
    int nSourceBytes = 0;
    int nCodedBytes = 0;
    std::uint32_t ulOutCapacity = 0;
    std::uint8_t* pOut = nullptr;
    std::uint32_t ulWorkCapacity = 0;
    std::uint8_t* pWork = nullptr;
    std::uint32_t ulPackCapacity = 0;
    std::uint8_t* pPack = nullptr;
};
