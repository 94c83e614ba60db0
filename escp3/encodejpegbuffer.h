// The ESC/P3 band encoder with 8-bit baseline JPEG objects (see
// encodebuffer.h).
#pragma once

#include "escp3/encodebuffer.h"

class CEncodeJpegBuffer : public CEncodeBuffer {
public:
    CEncodeJpegBuffer(CTolvaSpooler* spooler, CESCP3V1* commands, unsigned int pageHeight);

private:
    void JpegPrecision(int& dc16, int& dqtScale) const override;
};
