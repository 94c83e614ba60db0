// The ESC/P3 command set as the print-job core and the halftone front end
// use it. The command sets themselves are built with the ESC/P3 output.
#pragma once

// Base of the ESC/P3 command sets; the core deletes it at the job end.
class CESCP3V1 {
public:
    virtual ~CESCP3V1() = default;
    // Id of the "slut" command (the front end passes 0).
    virtual void vSetslutId(unsigned short id) = 0;
    // Byte count of the table data that follows the command.
    virtual void vSetslutDataLength(unsigned int bytes) = 0;
    // Length of the encoded "slut" command; 0 when the set has none.
    virtual unsigned int uiGetLength_SetUserDefinedLUT() = 0;
    // The encoded command bytes.
    virtual void* pvGet_SetUserDefinedLUT() = 0;
};
