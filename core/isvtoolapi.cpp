// Port interface of the calibration tool (stub).
#include "core/isvtoolapi.h"

// Each entry here answers 0, which ConvertISVToolError maps to success. No port handle is written
// and no file is fetched.
int ISVTool_OpenPort(ISVTOOL_PORT*, const char*, int)
{
    return 0;
}

int ISVTool_ClosePort(ISVTOOL_PORT)
{
    return 0;
}

int ISVTool_GetCidData(ISVTOOL_PORT, const char*)
{
    return 0;
}

int ISVTool_GetImsData(ISVTOOL_PORT, const char*)
{
    return 0;
}

int ISVTool_GetHeadData(ISVTOOL_PORT, const char*)
{
    return 0;
}
