// Function table of the banding-correction engine.
#pragma once

#include "core/BRSCoreDummy.h"
#include "core/dll.h"

// Entry point types, as the table holds them.
using PFN_BRSCore_Start = decltype(&::BRSCore_Start);
using PFN_BRSCore_End = decltype(&::BRSCore_End);
using PFN_BRSCore_GetCorrection = decltype(&::BRSCore_GetCorrection);
using PFN_BRSCore_GetCorrectionEx = decltype(&::BRSCore_GetCorrectionEx);
using PFN_BRSCore_PageInit = decltype(&::BRSCore_PageInit);
using PFN_BRSCore_ResetPageInfo = decltype(&::BRSCore_ResetPageInfo);

struct BRSDLL_ENTRY {
    PFN_BRSCore_Start BRSCore_Start;
    PFN_BRSCore_End BRSCore_End;
    PFN_BRSCore_GetCorrection BRSCore_GetCorrection;
    PFN_BRSCore_GetCorrectionEx BRSCore_GetCorrectionEx;
    PFN_BRSCore_PageInit BRSCore_PageInit;
    PFN_BRSCore_ResetPageInfo BRSCore_ResetPageInfo;
};

// The engine entries linked into the library.
BRSDLL_ENTRY BRSLinkedEntries();

// Every method forwards its arguments to the entry of the same name and
// answers its result.
class CBRSDLL : public CDLL {
public:
    // The code thrown (as an int) when an entry cannot be bound.
    static constexpr int BIND_ERROR = -103;

    // Binds the entries linked into the library; the name is only kept.
    explicit CBRSDLL(const char* name);
    // Binds the given entries (a stand-in engine for tests).
    CBRSDLL(const char* name, const BRSDLL_ENTRY& entry);
    ~CBRSDLL() override = default;

    int BRSCore_Start(BRSCORE_HANDLE* handle, BRSCORES_CORRECTION_KIND_INFO_tag* kind,
                      BRSCORES_INIT_INFO_tag* init, BRSCORES_MODE_SELECTION_INFO_tag* mode, QRF_COMMON* common);
    void BRSCore_End(BRSCORE_HANDLE handle);
    int BRSCore_GetCorrection(BRSCORE_HANDLE handle, BRSCORES_GET_CORRECTION_INFO_tag* info);
    int BRSCore_GetCorrectionEx(BRSCORE_HANDLE handle, BRSCORES_GET_CORRECTION_INFO_tag* info, int option);
    int BRSCore_PageInit(BRSCORE_HANDLE handle);
    int BRSCore_ResetPageInfo(BRSCORE_HANDLE handle, BRSCORES_INIT_INFO_tag* init);

private:
    int SetProcAddress(const BRSDLL_ENTRY& entry);

    BRSDLL_ENTRY Entry{};
};
