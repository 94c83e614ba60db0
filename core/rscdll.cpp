// Access to the resources of the job's resource file.
#include "core/rscdll.h"

CRscDLL::CRscDLL(char** names, int count) : CDLL(names, count) {}

void* CRscDLL::GetResource(int name, int type)
{
    return qrn_FindResource(name, type);
}

QrnResourceBlock CRscDLL::GetResourceBlock(int name, int type)
{
    return qrn_GetResourceBlock(name, type);
}
