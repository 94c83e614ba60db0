// The ESC/P3 band encoder as the print-job core uses it. The encoders
// themselves are built with the ESC/P3 output.
#pragma once

class CEncodeBuffer {
public:
    virtual ~CEncodeBuffer() = default;
    // Roll page bookkeeping: after the front end's end of a roll page, and
    // when a roll job ends.
    virtual void vBaseVPositionIncriment() = 0;
    virtual void vBaseVPositionDecriment() = 0;
    // Printed length in source lines.
    virtual unsigned long ulGetBaseVPosition() = 0;
    // Fed length in source lines.
    virtual unsigned long ulGetLastWritePos() = 0;
    // Extends the open roll page.
    virtual void ResetPageHeight(unsigned int lines) = 0;
};
