// Calibration data and screening tables generated for a job.
#pragma once

#include "core/CDGApiDummy.h"
#include "core/cdgdll.h"
#include "core/win_def.h"

class CCDG {
public:
    // Heads an IMS calibration request can list.
    static constexpr int MAX_HEADS = 8;

    // A generated result: a block from Mem_Alloc and its size.
    struct Result {
        BYTE* lpData;
        INT nSize;
    };

    // The generator's table and the resource handle handed to it as user
    // data.
    CCDG(CCDGDLL* dll, void* resource);
    virtual ~CCDG();

    CCDG(const CCDG&) = delete;
    CCDG& operator=(const CCDG&) = delete;

    // Keeps the mode (1 ESC/P2, 2 ESC/P3) and the print-mode words.
    void SetPrintModeInfo(int mode, const _CDG_PRINT_MODE_INFO* info);
    // A new halftone pair drops the raster and IMS calibration results so
    // that they are generated again.
    void SetHalftoneInfo(int a, int b);

    // Each answers 0 or a code: -600 when the request does not belong to
    // the mode, -(10000 + n) for a generator failure n.
    int GenerateRasterCalib(BYTE* data, int size);
    int GenerateRasterCalibSlut();
    int GenerateIMSCalib(BYTE* data, int size, int count, const int* flags);
    int GenerateIMSCalibSlut();

    int Option();
    void ReleaseData();
    void DeleteInstance();
    void DeleteRasterCalib() { Delete(RasterCalib); }
    void DeleteRasterCalibSlut() { Delete(RasterSlut); }
    void DeleteIMSCalib() { Delete(IMSCalib); }
    void DeleteIMSCalibSlut() { Delete(IMSSlut); }

    // Positive n -> -(10000 + n); 0 and negative codes pass.
    static int ConvertCDGError(int code);

    const Result& GetRasterCalib() const { return RasterCalib; }
    const Result& GetRasterCalibSlut() const { return RasterSlut; }
    const Result& GetIMSCalib() const { return IMSCalib; }
    const Result& GetIMSCalibSlut() const { return IMSSlut; }
    const _CDG_CALLBACK_FUNC& GetCallbacks() const { return Callback; }
    const _CDG_REQ_RASTER_CALIB& GetRasterRequest() const { return ReqRasterCalib; }
    const _CDG_REQ_IMS_CALIB& GetIMSRequest() const { return ReqIMSCalib; }
    int GetMode() const { return nMode; }

private:
    int GenerateCalibData(Result* result);
    static void Delete(Result& result);

    CCDGDLL* pCDGDLL;
    CDG_HANDLE hInstance = nullptr;
    _CDG_CALLBACK_FUNC Callback{};
    int nMode = 0;
    int nReqType = 0;
    void* lpRequest = nullptr;
    _CDG_PRINT_MODE_INFO PrintModeInfo{};
    _CDG_REQ_RASTER_CALIB ReqRasterCalib{};
    _CDG_REQ_SLUT ReqRasterSlut{};
    _CDG_REQ_IMS_CALIB ReqIMSCalib{};
    _CDG_REQ_SLUT ReqIMSSlut{};
    BYTE bHeadUse[MAX_HEADS] = {};
    int nHalftoneA = 0;
    int nHalftoneB = 0;
    Result RasterCalib{};
    Result RasterSlut{};
    Result IMSCalib{};
    Result IMSSlut{};
};
