// Function table of the calibration tool's port interface.
#include "core/isvtooldll.h"

// Builds the table from the port functions linked into the program. The one-argument constructor
// binds through it, so that constructor loads no library by itself.
ISVTOOLDLL_ENTRY ISVToolLinkedEntries()
{
    return {::ISVTool_OpenPort, ::ISVTool_ClosePort, ::ISVTool_GetCidData, ::ISVTool_GetImsData,
            ::ISVTool_GetHeadData};
}

CISVTOOLDLL::CISVTOOLDLL(const char* name) : CISVTOOLDLL(name, ISVToolLinkedEntries()) {}

CISVTOOLDLL::CISVTOOLDLL(const char* name, const ISVTOOLDLL_ENTRY& entry) : CDLL(name)
{
    // Any null entry throws BIND_ERROR as an int. A constructed object therefore holds five
    // non-null entries, and the forwarding methods call through them unchecked.
    if (!SetProcAddress(entry)) {
        throw BIND_ERROR;
    }
}

int CISVTOOLDLL::SetProcAddress(const ISVTOOLDLL_ENTRY& entry)
{
    if (entry.ISVTool_OpenPort == nullptr || entry.ISVTool_ClosePort == nullptr ||
        entry.ISVTool_GetCidData == nullptr || entry.ISVTool_GetImsData == nullptr ||
        entry.ISVTool_GetHeadData == nullptr) {
        // On refusal Entry keeps its zero-filled start; nothing of a partial table is stored.
        return 0;
    }
    // The whole table is copied at once, only after all five pointers passed the check.
    Entry = entry;
    return 1;
}

int CISVTOOLDLL::ISVTool_OpenPort(ISVTOOL_PORT* port, const char* printerName, int connectType)
{
    return Entry.ISVTool_OpenPort(port, printerName, connectType);
}

int CISVTOOLDLL::ISVTool_ClosePort(ISVTOOL_PORT port)
{
    return Entry.ISVTool_ClosePort(port);
}

int CISVTOOLDLL::ISVTool_GetCidData(ISVTOOL_PORT port, const char* path)
{
    return Entry.ISVTool_GetCidData(port, path);
}

int CISVTOOLDLL::ISVTool_GetImsData(ISVTOOL_PORT port, const char* path)
{
    return Entry.ISVTool_GetImsData(port, path);
}

int CISVTOOLDLL::ISVTool_GetHeadData(ISVTOOL_PORT port, const char* path)
{
    return Entry.ISVTool_GetHeadData(port, path);
}
