// Calibration files fetched from the printer by the calibration tool.
#pragma once

#include "core/filectrl.h"
#include "core/isvtooldll.h"
#include "core/win_def.h"

// A request for the printer's calibration files.
struct tag_CalibDataReq_1 {
    DWORD dwReserved;         // not read
    char* lpszToolDir;        // directory of the calibration tool
    INT nConnectType;         // 1 network, anything else USB
    char* lpszPrinterName;
    char* lpszDirectoryPath;  // where the calibration files are kept
};

// The three calibration files of a printer, named after it in the
// calibration directory (".HC1", ".CA1", ".BZ1"), and the tool port that
// fetches them.
class CISVTool {
public:
    static constexpr int PATH_SIZE = 260;

    // The port entries linked into the library, or the given ones (a
    // stand-in port for tests).
    explicit CISVTool(const ISVTOOLDLL_ENTRY* entry = nullptr);
    virtual ~CISVTool();

    CISVTool(const CISVTool&) = delete;
    CISVTool& operator=(const CISVTool&) = delete;

    // Makes the three paths "<directory>/<printer><extension>": 1, or 0
    // (nothing changes) for a null argument, a printer name that is not a
    // single printable path component, or a path that does not fit.
    int CreateFilePathName(const char* printerName, const char* directoryPath);

    // Reloads one file: 1, or 0 when it cannot be loaded.
    int OpenCidFile();
    int OpenIMSFile();
    int OpenRCFile();

    // Opens the tool port for the request's printer (-10 when the paths
    // cannot be made), and the three fetches: the port's converted result.
    int ConnectPrinter(const tag_CalibDataReq_1* request);
    int GetCidData();
    int GetImsData();
    int GetHeadData();

    // 0, 8 and 14 -> 0; 10000 -> -10000; any other n -> -(10000 + n).
    static int ConvertISVToolError(int code);

    const char* GetCidPath() const { return szCidPath; }
    const char* GetIMSPath() const { return szIMSPath; }
    const char* GetRCPath() const { return szRCPath; }
    const CFILECTRL& GetCidFile() const { return CidFile; }
    const CFILECTRL& GetIMSFile() const { return IMSFile; }
    const CFILECTRL& GetRCFile() const { return RCFile; }

private:
    const ISVTOOLDLL_ENTRY* lpEntry;
    CISVTOOLDLL* pISVToolDLL = nullptr;
    ISVTOOL_PORT hPort = nullptr;
    char szCidPath[PATH_SIZE] = {};
    char szIMSPath[PATH_SIZE] = {};
    char szRCPath[PATH_SIZE] = {};
    CFILECTRL CidFile;
    CFILECTRL IMSFile;
    CFILECTRL RCFile;
};
