// Calibration data and screening tables generated for a job.
#include "core/cdg.h"

#include <cstring>

#include "core/hvn8_os_dep.h"
#include "core/tvosdep.h"

CCDG::CCDG(CCDGDLL* dll, void* resource) : pCDGDLL(dll)
{
    // The platform services are the core's engine callbacks; the resource
    // handle goes back to them as user data.
    Callback.lpCalloc = HvnFn_calloc;
    Callback.lpFree = HvnFn_free;
    Callback.lpMemcpy = HvnFn_memcpy;
    Callback.lpMemset = HvnFn_memset;
    Callback.lpMemcmp = HvnFn_memcmp;
    Callback.lpStrcpy = HvnFn_strcpy;
    Callback.lpStrcmp = HvnFn_strcmp;
    Callback.lpStrncmp = HvnFn_strncmp;
    Callback.lpStrlen = HvnFn_strlen;
    Callback.lpAtoi = HvnFn_atoi;
    Callback.lpGetResource = HvnFn_GetResource;
    Callback.lpReserved = nullptr;
    Callback.lpFreeResource = HvnFn_FreeResource;
    // Only this pointer is kept; the generator gets it back through the callbacks as user data.
    Callback.lpUserData = resource;
}

CCDG::~CCDG()
{
    // The instance is deleted first, then the four result blocks, each freed with Mem_Free to
    // match the Mem_Alloc that made it.
    DeleteInstance();
    Delete(RasterCalib);
    Delete(RasterSlut);
    Delete(IMSCalib);
    Delete(IMSSlut);
}

void CCDG::Delete(Result& result)
{
    // The null pointer and zero size are the empty state that GenerateCalibData reads as not yet
    // generated.
    Mem_Free(result.lpData);
    result.lpData = nullptr;
    result.nSize = 0;
}

void CCDG::SetPrintModeInfo(int mode, const _CDG_PRINT_MODE_INFO* info)
{
    nMode = mode;
    // A null info still changes the mode but keeps the previous print-mode words.
    if (info != nullptr) {
        PrintModeInfo = *info;
    }
}

void CCDG::SetHalftoneInfo(int a, int b)
{
    // Only a changed pair drops results, and only the two calibration results; both slut tables
    // are kept either way.
    if (a != nHalftoneA || b != nHalftoneB) {
        nHalftoneA = a;
        nHalftoneB = b;
        Delete(RasterCalib);
        Delete(IMSCalib);
    }
}

int CCDG::GenerateRasterCalib(BYTE* data, int size)
{
    // Raster calibration is refused only in mode 2, so any other mode, including 0 before
    // SetPrintModeInfo, is accepted.
    if (nMode == 2) {
        return -600;
    }
    ReqRasterCalib.Info = PrintModeInfo;
    ReqRasterCalib.nOne = 1;
    // Example: a print-mode word 6 of 720 gives 360; integer division drops an odd remainder.
    ReqRasterCalib.nHalfResY = PrintModeInfo.nWord[6] / 2;
    ReqRasterCalib.lpData = data;
    ReqRasterCalib.nSize = size;
    nReqType = CDG_REQ_RASTER_CALIB;
    // The request block is a member, so the pointer stays valid while GenerateCalibData hands it
    // to the generator together with nReqType.
    lpRequest = &ReqRasterCalib;
    return GenerateCalibData(&RasterCalib);
}

int CCDG::GenerateRasterCalibSlut()
{
    if (nMode == 1) {
        return -600;
    }
    ReqRasterSlut.Info = PrintModeInfo;
    nReqType = CDG_REQ_RASTER_SLUT;
    lpRequest = &ReqRasterSlut;
    return GenerateCalibData(&RasterSlut);
}

int CCDG::GenerateIMSCalib(BYTE* data, int size, int count, const int* flags)
{
    if (nMode == 2) {
        return -600;
    }
    // Example: a count of 12 is cut to 8 and -1 to 0; heads at or past count, and every head when
    // flags is null, are marked unused.
    if (count < 0) {
        count = 0;
    }
    if (count > MAX_HEADS) {
        count = MAX_HEADS;
    }
    for (int i = 0; i < MAX_HEADS; ++i) {
        bHeadUse[i] = (i < count && flags != nullptr && flags[i] != 0) ? 1 : 0;
    }
    ReqIMSCalib.Info = PrintModeInfo;
    ReqIMSCalib.nCount = count;
    ReqIMSCalib.lpUse = bHeadUse;
    ReqIMSCalib.lpData = data;
    ReqIMSCalib.nSize = size;
    nReqType = CDG_REQ_IMS_CALIB;
    lpRequest = &ReqIMSCalib;
    return GenerateCalibData(&IMSCalib);
}

int CCDG::GenerateIMSCalibSlut()
{
    if (nMode == 1) {
        return -600;
    }
    ReqIMSSlut.Info = PrintModeInfo;
    nReqType = CDG_REQ_IMS_SLUT;
    lpRequest = &ReqIMSSlut;
    return GenerateCalibData(&IMSSlut);
}

int CCDG::GenerateCalibData(Result* result)
{
    // A result already present is reused and 0 answered; only deleting it, directly or through
    // SetHalftoneInfo, forces a new generation.
    if (result->lpData != nullptr) {
        return 0;
    }
    if (pCDGDLL == nullptr) {
        return -600;
    }
    int r = 0;
    // The instance is created on the first request that needs one and kept for all later requests.
    if (hInstance == nullptr) {
        r = pCDGDLL->CDG_CreateInstance(&hInstance, &Callback);
        if (r != 0) {
            return ConvertCDGError(r);
        }
    }
    r = pCDGDLL->CDG_GenerateData(hInstance, nMode, nReqType, lpRequest);
    if (r != 0) {
        return ConvertCDGError(r);
    }
    void* data = nullptr;
    // The generator's data is copied into a Mem_Alloc block so that it survives CDG_ReleaseData
    // below.
    r = pCDGDLL->CDG_GetData(hInstance, &data, &result->nSize);
    if (r != 0) {
        result->nSize = 0;
    }
    result->lpData = static_cast<BYTE*>(Mem_Alloc(result->nSize));
    if (result->lpData == nullptr) {
        result->nSize = 0;
    } else if (data != nullptr) {
        std::memcpy(result->lpData, data, static_cast<std::size_t>(result->nSize));
    }
    // The generator's copy is released whether or not the local copy was made.
    pCDGDLL->CDG_ReleaseData(hInstance);
    // The answer is the converted CDG_GetData code; an allocation failure leaves an empty result
    // but does not change that code.
    return ConvertCDGError(r);
}

int CCDG::Option()
{
    if (pCDGDLL == nullptr) {
        return -600;
    }
    // Option passes the fixed arguments 0 and 1 with no input or output block.
    return ConvertCDGError(pCDGDLL->CDG_Option(hInstance, 0, 1, nullptr, nullptr));
}

void CCDG::ReleaseData()
{
    if (pCDGDLL != nullptr) {
        pCDGDLL->CDG_ReleaseData(hInstance);
    }
}

void CCDG::DeleteInstance()
{
    if (hInstance != nullptr && pCDGDLL != nullptr) {
        pCDGDLL->CDG_DeleteInstance(hInstance);
    }
    // The handle is cleared in every case, so the next generation creates a new instance.
    hInstance = nullptr;
}

int CCDG::ConvertCDGError(int code)
{
    // Example: generator code 7 becomes -10007.
    return code > 0 ? -(10000 + code) : code;
}
