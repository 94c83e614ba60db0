// Calibration files fetched from the printer by the calibration tool.
#include "core/isvtool.h"

#include <cstdio>
#include <cstring>

namespace {

// A printer name becomes part of a file path: it must be one path component
// that names something inside the directory.
bool IsPrinterFileName(const char* name)
{
    // Empty, "." and ".." would make the path name the directory itself or its parent instead of a
    // file inside it.
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return false;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        // A slash would add a path component, and control bytes 0x00 to 0x1F and 0x7F are refused.
        // Bytes from 0x80 up are allowed.
        if (u == '/' || u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

bool MakePath(char (&out)[CISVTool::PATH_SIZE], const char* dir, const char* name, const char* ext)
{
    // snprintf answers the length it would have written. For example, a 250-character directory,
    // "/", a 5-character name and ".HC1" give 260, which is not below 260, so the path is refused.
    const int n = std::snprintf(out, sizeof(out), "%s/%s%s", dir, name, ext);
    return n >= 0 && n < static_cast<int>(sizeof(out));
}

}  // namespace

CISVTool::CISVTool(const ISVTOOLDLL_ENTRY* entry) : lpEntry(entry) {}

CISVTool::~CISVTool()
{
    // The port is closed through the DLL object, so this has to happen before that object is
    // deleted.
    if (hPort != nullptr && pISVToolDLL != nullptr) {
        pISVToolDLL->ISVTool_ClosePort(hPort);
        hPort = nullptr;
    }
    delete pISVToolDLL;
    CidFile.Close();
    IMSFile.Close();
    RCFile.Close();
}

int CISVTool::CreateFilePathName(const char* printerName, const char* directoryPath)
{
    if (printerName == nullptr || directoryPath == nullptr || !IsPrinterFileName(printerName)) {
        return 0;
    }
    char cid[PATH_SIZE];
    char ims[PATH_SIZE];
    char rc[PATH_SIZE];
    // All three paths are built in locals first, so a failure on any of them leaves the previous
    // paths untouched.
    if (!MakePath(cid, directoryPath, printerName, ".HC1") || !MakePath(ims, directoryPath, printerName, ".CA1") ||
        !MakePath(rc, directoryPath, printerName, ".BZ1")) {
        return 0;
    }
    std::memcpy(szCidPath, cid, sizeof(cid));
    std::memcpy(szIMSPath, ims, sizeof(ims));
    std::memcpy(szRCPath, rc, sizeof(rc));
    return 1;
}

int CISVTool::OpenCidFile()
{
    // Open answers 0 while a file is still loaded, so the old bytes are freed first. After a
    // failed Open the file stays unloaded.
    CidFile.Close();
    return CidFile.Open(szCidPath);
}

int CISVTool::OpenIMSFile()
{
    IMSFile.Close();
    return IMSFile.Open(szIMSPath);
}

int CISVTool::OpenRCFile()
{
    RCFile.Close();
    return RCFile.Open(szRCPath);
}

int CISVTool::ConnectPrinter(const tag_CalibDataReq_1* request)
{
    if (request == nullptr) {
        return -10;
    }
    if (pISVToolDLL == nullptr) {
        // The DLL object is made only on the first call and is then reused, so a later request's
        // lpszToolDir is not read. It is made even when the paths below fail.
        pISVToolDLL = lpEntry != nullptr ? new CISVTOOLDLL(request->lpszToolDir, *lpEntry)
                                         : new CISVTOOLDLL(request->lpszToolDir);
    }
    if (!CreateFilePathName(request->lpszPrinterName, request->lpszDirectoryPath)) {
        return -10;
    }
    // A port left open by an earlier connection is closed before the new one is opened.
    if (hPort != nullptr) {
        pISVToolDLL->ISVTool_ClosePort(hPort);
        hPort = nullptr;
    }
    return ConvertISVToolError(
        pISVToolDLL->ISVTool_OpenPort(&hPort, request->lpszPrinterName, request->nConnectType));
}

int CISVTool::GetCidData()
{
    // Only the DLL object is checked. hPort is passed as it stands, and the file is written to the
    // path CreateFilePathName last made.
    if (pISVToolDLL == nullptr) {
        return -10;
    }
    return ConvertISVToolError(pISVToolDLL->ISVTool_GetCidData(hPort, szCidPath));
}

int CISVTool::GetImsData()
{
    if (pISVToolDLL == nullptr) {
        return -10;
    }
    return ConvertISVToolError(pISVToolDLL->ISVTool_GetImsData(hPort, szIMSPath));
}

int CISVTool::GetHeadData()
{
    if (pISVToolDLL == nullptr) {
        return -10;
    }
    return ConvertISVToolError(pISVToolDLL->ISVTool_GetHeadData(hPort, szRCPath));
}

int CISVTool::ConvertISVToolError(int code)
{
    // Codes 8 and 14 count as success, like 0. Any other code n becomes -(10000 + n), for example
    // 5 -> -10005, while 10000 itself maps to -10000 rather than -20000.
    switch (code) {
    case 0:
    case 8:
    case 14:
        return 0;
    case 10000:
        return -10000;
    default:
        return -(10000 + code);
    }
}
