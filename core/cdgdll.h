// Function table of the calibration-data generator.
#pragma once

#include "core/CDGApiDummy.h"
#include "core/dll.h"

// Entry point types, as the table holds them.
using PFN_CDG_CreateInstance = decltype(&::CDG_CreateInstance);
using PFN_CDG_DeleteInstance = decltype(&::CDG_DeleteInstance);
using PFN_CDG_GenerateData = decltype(&::CDG_GenerateData);
using PFN_CDG_GetData = decltype(&::CDG_GetData);
using PFN_CDG_ReleaseData = decltype(&::CDG_ReleaseData);
using PFN_CDG_Option = decltype(&::CDG_Option);

struct CDGDLL_ENTRY {
    PFN_CDG_CreateInstance CDG_CreateInstance;
    PFN_CDG_DeleteInstance CDG_DeleteInstance;
    PFN_CDG_GenerateData CDG_GenerateData;
    PFN_CDG_GetData CDG_GetData;
    PFN_CDG_ReleaseData CDG_ReleaseData;
    PFN_CDG_Option CDG_Option;
};

// The generator entries linked into the library.
CDGDLL_ENTRY CDGLinkedEntries();

// Every method forwards its arguments to the entry of the same name and
// answers its result.
class CCDGDLL : public CDLL {
public:
    // The code thrown (as an int) when an entry cannot be bound.
    static constexpr int BIND_ERROR = -601;

    // Binds the entries linked into the library; the name is only kept.
    explicit CCDGDLL(const char* name);
    // Binds the given entries (a stand-in generator for tests).
    CCDGDLL(const char* name, const CDGDLL_ENTRY& entry);
    ~CCDGDLL() override = default;

    int CDG_CreateInstance(CDG_HANDLE* instance, _CDG_CALLBACK_FUNC* callback);
    void CDG_DeleteInstance(CDG_HANDLE instance);
    int CDG_GenerateData(CDG_HANDLE instance, int mode, int type, void* request);
    int CDG_GetData(CDG_HANDLE instance, void** data, int* size);
    void CDG_ReleaseData(CDG_HANDLE instance);
    int CDG_Option(CDG_HANDLE instance, int a, int b, const void* in, void* out);

private:
    int SetProcAddress(const CDGDLL_ENTRY& entry);

    CDGDLL_ENTRY Entry{};
};
