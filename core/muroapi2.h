// The print-job core's own exported interface: nine plain entries over the
// job object CTolva. Every entry checks its handle, logs its arguments and
// result to the job's diagnostic log, upgrades the caller's records to their
// newest versions, calls the job object inside a handler that catches every
// exception, and answers an integer code (0 success, -5 bad handle, -1 a
// record of version 0 or a missing record, -10 an exception, -10000 an
// exception in GetCalibData, else the core's own code).
#pragma once

#include <string>

#include "core/isvtool.h"  // tag_CalibDataReq_1
#include "core/qr_export.h"
#include "core/tvosdep.h"

class CTolva;
using HTOLVA3 = CTolva*;


QR_API int InitJob(HTOLVA3* out, PRTSTRUCT3* job, TOLVAOPT* option);
QR_API int ResetJob(HTOLVA3* handle, PRTSTRUCT3* job, TOLVAOPT* option);
QR_API int InitPage(HTOLVA3 handle, HTSTRUCT3* page);
QR_API int BandOut(HTOLVA3 handle, RECT* lpClipRect, BANDBMP* inBMP, BANDBMP* atBMP,
                   RECT* lpBandRect, OSDEP3* lpOsDep);
QR_API int TerminatePage(HTOLVA3 handle);
QR_API int TerminatePageEx(HTOLVA3 handle, TPINFOSTRUCT* tpinfo);
QR_API int DestroyJob(HTOLVA3 handle);
QR_API int GetInkAmount(HTOLVA3 handle, UINT* out);
QR_API int GetCalibData(tag_CalibDataReq_1* request);

// Internal helpers of the interface.

// Fits the clip rectangle into a band of the band rectangle's size: a
// negative left or top becomes 0, a right beyond the band's width and a
// bottom beyond its height are cut. Answers 1 when anything changed.
int OptimizeParamsBandOut(RECT* clip, const RECT* band);

// Exit status of the calibration tool to the interface's code.
int ConvertISVTool_Error(int status);

// The printer name and directory of the last GetCalibData call (empty
// before), as private copies.
void GetCalibNames(std::string* printer, std::string* directory);
// 1 when the last GetCalibData call stored names.
int HasCalibNames();
