// Banding-correction engine (stub).
#include "core/BRSCoreDummy.h"

// Reads none of its five arguments, so null pointers are accepted; success is always reported as
// 0.
int BRSCore_Start(BRSCORE_HANDLE*, BRSCORES_CORRECTION_KIND_INFO_tag*, BRSCORES_INIT_INFO_tag*,
                  BRSCORES_MODE_SELECTION_INFO_tag*, QRF_COMMON*)
{
    return 0;
}

void BRSCore_End(BRSCORE_HANDLE) {}

int BRSCore_GetCorrection(BRSCORE_HANDLE, BRSCORES_GET_CORRECTION_INFO_tag*)
{
    return 0;
}

int BRSCore_GetCorrectionEx(BRSCORE_HANDLE, BRSCORES_GET_CORRECTION_INFO_tag*, int)
{
    return 0;
}

int BRSCore_PageInit(BRSCORE_HANDLE)
{
    return 0;
}

int BRSCore_ResetPageInfo(BRSCORE_HANDLE, BRSCORES_INIT_INFO_tag*)
{
    return 0;
}

int BRSCore_TblExpansion()
{
    return 0;
}

// Reports a size of 0 bytes, the same value the status entries return.
int BRSCore_GetMemorySize()
{
    return 0;
}
