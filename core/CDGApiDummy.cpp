// Calibration-data generator (stub).
#include "core/CDGApiDummy.h"

int CDG_CreateInstance(CDG_HANDLE*, _CDG_CALLBACK_FUNC*)
{
    return 0;
}

void CDG_DeleteInstance(CDG_HANDLE) {}

// The request pointer is never read, so any request type, or a null request, returns 0.
int CDG_GenerateData(CDG_HANDLE, int, int, void*)
{
    return 0;
}

int CDG_GetData(CDG_HANDLE, void**, int*)
{
    return 0;
}

void CDG_ReleaseData(CDG_HANDLE) {}

int CDG_Option(CDG_HANDLE, int, int, const void*, void*)
{
    return 0;
}
