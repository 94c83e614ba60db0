// Access to the resources of the job's resource file.
#include "core/rscdll.h"

#include "core/zoth.h"

// The file names are passed on to CDLL. The lookups below go to the process-wide index of the
// resource reader and never use these names.
CRscDLL::CRscDLL(char** names, int count) : CDLL(names, count) {}

void* CRscDLL::GetResource(int name, int type)
{
    return qrn_FindResource(name, type);
}

QrnResourceBlock CRscDLL::GetResourceBlock(int name, int type)
{
    return qrn_GetResourceBlock(name, type);
}

void* CRscDLL::GetZothResource(int name, int type, unsigned int* size, int expand)
{
    // Checked before the read, so a missing wrapper costs no file access and answers null.
    if (pZOTH == nullptr) {
        return nullptr;
    }
    unsigned int length = 0;
    void* raw = qrn_GetResource(name, type, &length);
    if (raw == nullptr) {
        return nullptr;
    }
    // The raw copy is freed as soon as the wrapper returns, so whatever the wrapper keeps or
    // returns must be its own memory.
    void* block = pZOTH->GetZothResource(raw, length, size, expand);
    qrn_FreeResource(raw);
    return block;
}

void CRscDLL::FreeZothResource(void* block)
{
    // A block goes back the way it came: through the registered wrapper, or straight to Mem_Free
    // when none is registered.
    if (pZOTH != nullptr) {
        pZOTH->FreeZothResource(block);
    } else {
        Mem_Free(block);
    }
}
