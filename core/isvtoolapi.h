// Port interface of the calibration tool. In this build the port is a stub:
// every entry answers 0 and does nothing (no port is opened, nothing is
// written).
#pragma once

using ISVTOOL_PORT = void*;

int ISVTool_OpenPort(ISVTOOL_PORT* port, const char* printerName, int connectType);
int ISVTool_ClosePort(ISVTOOL_PORT port);
int ISVTool_GetCidData(ISVTOOL_PORT port, const char* path);
int ISVTool_GetImsData(ISVTOOL_PORT port, const char* path);
int ISVTool_GetHeadData(ISVTOOL_PORT port, const char* path);
