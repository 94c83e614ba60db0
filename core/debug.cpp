#include "core/debug.h"

namespace {
LPDEBUGCHECKFUNC lpdebugfunc = nullptr;
}

void _DEBUG_SET_FUNCTION(LPDEBUGCHECKFUNC func)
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
