/*
 * Constructs the 12-bit JPEG encoder, which keeps the base encoder's default coding.
 */
#include "escp3/encodejpegplusbuffer.h"

CEncodeJpegPlusBuffer::CEncodeJpegPlusBuffer(CTolvaSpooler* spooler, CESCP3V1* commands, unsigned int pageHeight)
    : CEncodeBuffer(spooler, commands, pageHeight)
{
}
