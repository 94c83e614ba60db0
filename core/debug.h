// The debug tap: numbered data records handed to a callback that the host
// may pass with the job (admitted by the job record's ex_option2 bit 31).
#pragma once

#include "core/tvosdep.h"
#include "core/win_def.h"

// Record codes sent through the tap.
enum : INT {
    DEBUG_CODE_RESETJOB_1 = 1001,
    DEBUG_CODE_RESETJOB_2 = 1002,
    DEBUG_CODE_RESETJOB_3 = 1003,
    DEBUG_CODE_RESETJOB_4 = 1004,
    DEBUG_CODE_PRTINFO = 2001,           // the print-mode block
    DEBUG_CODE_HT_RESETPAGE = 2103,
    DEBUG_CODE_ZOTH_IDENTIFIER = 2201,
    DEBUG_CODE_ZOTH_PRINTDATA = 2202,
    DEBUG_CODE_ZOTH_OPTION = 2203,
    DEBUG_CODE_BRS_KIND = 2300,
    DEBUG_CODE_BRS_INIT = 2301,
};

// Stores the callback (the job record's lpCheckFunc); null clears it. Process-wide, set at every job start.
void _DEBUG_SET_FUNCTION(LPCHECKFUNC func);
// Hands one record to the callback: its result, or 0 when none is set.
INT _DEBUG_EXPORT(INT code, INT size, LPVOID data);
