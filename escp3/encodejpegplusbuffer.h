// The ESC/P3 band encoder with 12-bit JPEG ("JPEG+") objects: the base
// encoder's coding as it stands (see encodebuffer.h).
#pragma once

#include "escp3/encodebuffer.h"

class CEncodeJpegPlusBuffer : public CEncodeBuffer {
public:
    CEncodeJpegPlusBuffer(CTolvaSpooler* spooler, CESCP3V1* commands, unsigned int pageHeight);
};
