/*
 * Keeps one process-wide callback pointer and forwards each debug record to it, or answers 0 when
 * none is set.
 */
#include "core/debug.h"

namespace {
LPCHECKFUNC lpdebugfunc = nullptr;
}

void _DEBUG_SET_FUNCTION(LPCHECKFUNC func)
{
    lpdebugfunc = func;
}

INT _DEBUG_EXPORT(INT code, INT size, LPVOID data)
{
    if (lpdebugfunc == nullptr) {
        return 0;
    }
    return lpdebugfunc(code, size, data);
}
