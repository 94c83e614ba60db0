// Function table of the banding-correction engine.
#include "core/brsdll.h"

// The table is built from the engine functions of the same names linked into the library, in the
// member order of BRSDLL_ENTRY.
BRSDLL_ENTRY BRSLinkedEntries()
{
    return {::BRSCore_Start,    ::BRSCore_End,      ::BRSCore_GetCorrection, ::BRSCore_GetCorrectionEx,
            ::BRSCore_PageInit, ::BRSCore_ResetPageInfo};
}

// Delegating sends both constructors through the same completeness check.
CBRSDLL::CBRSDLL(const char* name) : CBRSDLL(name, BRSLinkedEntries()) {}

CBRSDLL::CBRSDLL(const char* name, const BRSDLL_ENTRY& entry) : CDLL(name)
{
    // A table with any null entry is refused whole and the constructor throws the int BIND_ERROR
    // (-103), so no object with a partial table is ever built.
    if (!SetProcAddress(entry)) {
        throw BIND_ERROR;
    }
}

int CBRSDLL::SetProcAddress(const BRSDLL_ENTRY& entry)
{
    if (entry.BRSCore_Start == nullptr || entry.BRSCore_End == nullptr || entry.BRSCore_GetCorrection == nullptr ||
        entry.BRSCore_GetCorrectionEx == nullptr || entry.BRSCore_PageInit == nullptr ||
        entry.BRSCore_ResetPageInfo == nullptr) {
        return 0;
    }
    // The table is copied, so the caller's entry struct need not outlive the object.
    Entry = entry;
    return 1;
}

int CBRSDLL::BRSCore_Start(BRSCORE_HANDLE* handle, BRSCORES_CORRECTION_KIND_INFO_tag* kind,
                           BRSCORES_INIT_INFO_tag* init, BRSCORES_MODE_SELECTION_INFO_tag* mode, QRF_COMMON* common)
{
    // No null check is needed here or in the other forwarders: construction only succeeds with all
    // six entries set.
    return Entry.BRSCore_Start(handle, kind, init, mode, common);
}

void CBRSDLL::BRSCore_End(BRSCORE_HANDLE handle)
{
    Entry.BRSCore_End(handle);
}

int CBRSDLL::BRSCore_GetCorrection(BRSCORE_HANDLE handle, BRSCORES_GET_CORRECTION_INFO_tag* info)
{
    return Entry.BRSCore_GetCorrection(handle, info);
}

int CBRSDLL::BRSCore_GetCorrectionEx(BRSCORE_HANDLE handle, BRSCORES_GET_CORRECTION_INFO_tag* info, int option)
{
    return Entry.BRSCore_GetCorrectionEx(handle, info, option);
}

int CBRSDLL::BRSCore_PageInit(BRSCORE_HANDLE handle)
{
    return Entry.BRSCore_PageInit(handle);
}

int CBRSDLL::BRSCore_ResetPageInfo(BRSCORE_HANDLE handle, BRSCORES_INIT_INFO_tag* init)
{
    return Entry.BRSCore_ResetPageInfo(handle, init);
}
