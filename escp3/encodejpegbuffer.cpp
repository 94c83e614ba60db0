#include "escp3/encodejpegbuffer.h"

CEncodeJpegBuffer::CEncodeJpegBuffer(CTolvaSpooler* spooler, CESCP3V1* commands, unsigned int pageHeight)
    : CEncodeBuffer(spooler, commands, pageHeight)
{
}

// 8-bit samples: no 16-bit DC, quantisation tables at scale 1.
void CEncodeJpegBuffer::JpegPrecision(int& dc16, int& dqtScale) const
{
    dc16 = 0;
    dqtScale = 1;
}
