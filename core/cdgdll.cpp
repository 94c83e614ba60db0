// Function table of the calibration-data generator.
#include "core/cdgdll.h"

// Built from the generator functions of the same names linked into the library, in the member
// order of CDGDLL_ENTRY.
CDGDLL_ENTRY CDGLinkedEntries()
{
    return {::CDG_CreateInstance, ::CDG_DeleteInstance, ::CDG_GenerateData,
            ::CDG_GetData,        ::CDG_ReleaseData,    ::CDG_Option};
}

// Both constructors bind through SetProcAddress.
CCDGDLL::CCDGDLL(const char* name) : CCDGDLL(name, CDGLinkedEntries()) {}

CCDGDLL::CCDGDLL(const char* name, const CDGDLL_ENTRY& entry) : CDLL(name)
{
    // Any null entry rejects the whole table and the constructor throws the int BIND_ERROR (-601),
    // so no partly bound object exists.
    if (!SetProcAddress(entry)) {
        throw BIND_ERROR;
    }
}

int CCDGDLL::SetProcAddress(const CDGDLL_ENTRY& entry)
{
    if (entry.CDG_CreateInstance == nullptr || entry.CDG_DeleteInstance == nullptr ||
        entry.CDG_GenerateData == nullptr || entry.CDG_GetData == nullptr || entry.CDG_ReleaseData == nullptr ||
        entry.CDG_Option == nullptr) {
        return 0;
    }
    // The table is copied, so the caller's struct may go away afterwards.
    Entry = entry;
    return 1;
}

int CCDGDLL::CDG_CreateInstance(CDG_HANDLE* instance, _CDG_CALLBACK_FUNC* callback)
{
    // Forwarders skip null checks because construction guarantees all six entries.
    return Entry.CDG_CreateInstance(instance, callback);
}

void CCDGDLL::CDG_DeleteInstance(CDG_HANDLE instance)
{
    Entry.CDG_DeleteInstance(instance);
}

int CCDGDLL::CDG_GenerateData(CDG_HANDLE instance, int mode, int type, void* request)
{
    return Entry.CDG_GenerateData(instance, mode, type, request);
}

int CCDGDLL::CDG_GetData(CDG_HANDLE instance, void** data, int* size)
{
    return Entry.CDG_GetData(instance, data, size);
}

void CCDGDLL::CDG_ReleaseData(CDG_HANDLE instance)
{
    Entry.CDG_ReleaseData(instance);
}

int CCDGDLL::CDG_Option(CDG_HANDLE instance, int a, int b, const void* in, void* out)
{
    return Entry.CDG_Option(instance, a, b, in, out);
}
