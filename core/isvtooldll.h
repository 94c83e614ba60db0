// Function table of the calibration tool's port interface.
#pragma once

#include "core/dll.h"
#include "core/isvtoolapi.h"

// Entry point types, as the table holds them.
using PFN_ISVTool_OpenPort = decltype(&::ISVTool_OpenPort);
using PFN_ISVTool_ClosePort = decltype(&::ISVTool_ClosePort);
using PFN_ISVTool_GetCidData = decltype(&::ISVTool_GetCidData);
using PFN_ISVTool_GetImsData = decltype(&::ISVTool_GetImsData);
using PFN_ISVTool_GetHeadData = decltype(&::ISVTool_GetHeadData);

struct ISVTOOLDLL_ENTRY {
    PFN_ISVTool_OpenPort ISVTool_OpenPort;
    PFN_ISVTool_ClosePort ISVTool_ClosePort;
    PFN_ISVTool_GetCidData ISVTool_GetCidData;
    PFN_ISVTool_GetImsData ISVTool_GetImsData;
    PFN_ISVTool_GetHeadData ISVTool_GetHeadData;
};

// The port entries linked into the library.
ISVTOOLDLL_ENTRY ISVToolLinkedEntries();

// Every method forwards its arguments to the entry of the same name and
// answers its result.
class CISVTOOLDLL : public CDLL {
public:
    // The code thrown (as an int) when an entry cannot be bound.
    static constexpr int BIND_ERROR = -10000;

    // Binds the entries linked into the library; the name is only kept.
    explicit CISVTOOLDLL(const char* name);
    // Binds the given entries (a stand-in port for tests).
    CISVTOOLDLL(const char* name, const ISVTOOLDLL_ENTRY& entry);
    ~CISVTOOLDLL() override = default;

    int ISVTool_OpenPort(ISVTOOL_PORT* port, const char* printerName, int connectType);
    int ISVTool_ClosePort(ISVTOOL_PORT port);
    int ISVTool_GetCidData(ISVTOOL_PORT port, const char* path);
    int ISVTool_GetImsData(ISVTOOL_PORT port, const char* path);
    int ISVTool_GetHeadData(ISVTOOL_PORT port, const char* path);

private:
    int SetProcAddress(const ISVTOOLDLL_ENTRY& entry);

    ISVTOOLDLL_ENTRY Entry{};
};
