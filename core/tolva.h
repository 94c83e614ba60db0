// The job driver of the print-job core: builds and owns every per-job
// object, runs the job's pages and bands, keeps the job's state, the page
// count and the fed paper length, and maps every failure to an integer
// code (the last one kept in nLastError).
#pragma once

#include "core/tvosdep.h"
#include "core/win_def.h"
#include "core/zoth.h"
#include "core/hvn80dll.h"
#include "core/zothdll.h"
#include "output/htinitstruct.h"

class CISVLog;
class CHVNDLL;
class CRscDLL;
class CLinkRscDLL;
class CTolvaSpooler;
class CMWCmd;
class CTolvaBuffer;
class CPrtMode;
class CBRSDLL;
class CBRS;
class CCDGDLL;
class CCDG;
struct BRSDLL_ENTRY;
struct CDGDLL_ENTRY;
class CISVTool;
class CRGBtoRGBX;
class CESCP3V1;
class CEncodeBuffer;

// How the core reaches the engines and builds the objects of the band
// path. Each field left null takes the library's own.
struct TolvaBinding {
    const HVNDLL_ENTRY* pHVNEntry;
    const ZOTHDLL_ENTRY* pZOTHEntry;
    // Builds the front end of a page (esc_p3: the ESC/P3 form with the
    // page's rotation and the media's overprint count). May throw an int or
    // a constant text.
    CTolvaFrontEnd* (*CreateFrontEnd)(tagHTINITSTRUCT* init, int esc_p3, int rotate,
                                      unsigned short overprint);
    // Builds the ESC/P2 output module, which builds the microweave wrapper.
    CTolvaOutput* (*CreateOutput)(tagZOTHINITSTRUCT* init);
    // The banding-correction and calibration-data engines (null: the
    // entries linked into the library).
    const BRSDLL_ENTRY* pBRSEntry;
    const CDGDLL_ENTRY* pCDGEntry;
};

// Binds the process's engines and band-path builders (null: the
// library's own). The table is copied.
void Tolva_Bind(const TolvaBinding* binding);

class CTolva {
public:
    explicit CTolva(int b16BitSource);
    virtual ~CTolva();

    CTolva(const CTolva&) = delete;
    CTolva& operator=(const CTolva&) = delete;

    void SetCISVLog(CISVLog* log) { pLog = log; }
    CISVLog* GetCISVLog() { return pLog; }

    int InitJob(tagPRTSTRUCT3_12* job, tagOPTION* opt);
    int InitJob_ESCP2(tagPRTSTRUCT3_12* job, tagOPTION* opt);
    int InitJob_ESCP3(tagPRTSTRUCT3_12* job, tagOPTION* opt);
    // Logs an ESC/P3 selector outside the known values and fails with -10.
    int LogESCP3Refusal(const char* what, int value);
    int InitJob_ESCPAGE(tagPRTSTRUCT3_12* job, tagOPTION* opt);
    int CreateMWCmd();
    int SendStartDocCmd();
    int DestroyJob();
    void FreeInstance();
    int ResetJob(tagPRTSTRUCT3_12* job, tagOPTION* opt);
    int IsEnableInstanceCache(tagPRTSTRUCT3_12* job);
    int bCompareTRIMINFO(const TRIMINFO* trim);
    int bCompareJOBDATA(const tagJOBDATA_6* jd);
    int bCompareMEDIAOPT(const tagMEDIAOPT_8* media);
    int bCachesJOBDATA(const tagJOBDATA_6* jd);
    void FreeCache();

    int InitPage(tagHTSTRUCT3_5* ht);
    int BandOut(const RECT* band, BANDBMP* in, BANDBMP* spare, const RECT* image, OSDEP3* osdep);
    int TerminatePage();
    int TerminatePageEx(tagTPINFOSTRUCT* tp);
    int GetInkAmount(unsigned int* values);

    // State, for the interface and its tests.
    int GetLastError() const { return nLastError; }
    int IsJobOpen() const { return bJobOpen; }
    int IsPageOpen() const { return bPageOpen; }
    int GetPageCount() const { return nPageCount; }
    unsigned int GetFedLength() const { return nFedLength; }
    CMWCmd* GetMWCmd() const { return pMWCmd; }
    CPrtMode* GetPrtMode() const { return pMode; }
    CTolvaFrontEnd* GetFrontEnd() const { return pIntentX; }
    CZOTH* GetZOTH() const;
    DWORD GetFedLengthMM() const { return nFedLengthMM; }
    CBRS* GetBRS() const { return pBRS; }
    CCDG* GetCDG() const { return pCDG; }

    // Hands the calibration-data generator the page's print mode (first
    // page).
    void SetCDG(int halftone_type, int color_correction);
    // Builds and starts the banding correction when there is a correction
    // table for it (first page of an ESC/P2 job); 0 or a code.
    int SetBRS();

private:
    int Fail(int code)
    {
        nLastError = code;
        return code;
    }
    int InitJobBody(tagPRTSTRUCT3_12* job, tagOPTION* opt);
    int PrintEndMark();
    int SendEndDoc();
    void TakeCalibration(tagBRSData_3* brs);
    void SetPageCalibration(tagHTINITSTRUCT* init, int h, int c);
    void DropBRS();
    DWORD MWModeWord() const;
    int PlaneCount() const;
    char* CopyText(const char* s);

    int nLastError = 0;
    CHVNDLL* pHVNDLL = nullptr;
    CLinkRscDLL* pRscDLL = nullptr;
    CTolvaSpooler* pSpooler = nullptr;
    CMWCmd* pMWCmd = nullptr;
    CTolvaBuffer* pBuffer = nullptr;
    CTolvaOutput* pMWOutput = nullptr;
    CTolvaFrontEnd* pIntentX = nullptr;
    CPrtMode* pMode = nullptr;
    char* lpszHMMFile = nullptr;
    char* lpszRscFile = nullptr;
    LPBYTE lpBorderBuf = nullptr;
    CZOTHDLL* pZOTHDLL = nullptr;
    CBRSDLL* pBRSDLL = nullptr;
    CBRS* pBRS = nullptr;
    // The correction table the banding correction was started with, kept
    // for as long as the correction lives (the generator drops its own
    // result when the halftone settings change).
    LPBYTE lpBRSCorrectData = nullptr;
    LPBYTE lpRasterCalib = nullptr;
    int nRasterCalibSize = 0;
    LPBYTE lpIMSCalib = nullptr;
    int nIMSCalibSize = 0;
    CCDGDLL* pCDGDLL = nullptr;
    CCDG* pCDG = nullptr;
    CISVTool* pISVTool = nullptr;
    int bJobOpen = 0;
    int bPageOpen = 0;
    int bDocStarted = 0;
    int bRollMode = 0;
    WORD wTPVersion = 1;
    int bAbortPage = 0;
    int nPageCount = 0;
    unsigned int nFedLength = 0;
    int bTopOverride = 0;
    DWORD nFrameSize = 0;
    POINT ptLayoutOffset{0, 0};
    int bEmptyPageMode = 0;
    int bESCP3 = 0;
    int bESCPage = 0;
    tagSMLDATA* lpJobSML = nullptr;
    tagSMLDATA* lpPageSML = nullptr;
    int nSMLBytes = 0;
    int bKeepDoc = 0;
    tagJOBDATA_6 JobDataCache{};
    int bHasJobData = 0;
    TRIMINFO TrimInfo{};
    int bHasTrimInfo = 0;
    tagMEDIAOPT_8 MediaOpt{};
    int bHasMediaOpt = 0;
    CRGBtoRGBX* pRGBtoRGBX = nullptr;
    CESCP3V1* pESCP3Cmd = nullptr;
    CEncodeBuffer* pEncodeBuffer = nullptr;
    int b16BitSource = 0;
    CISVLog* pLog = nullptr;
    // The calibration-source record of the job start and the texts it
    // points to.
    tagBRSData_3 BRSData{};
    char* lpszCalibPrinter = nullptr;
    char* lpszCalibDirectory = nullptr;
    // Fed length of the last end of document, in millimetres.
    DWORD nFedLengthMM = 0;
    // The converted source format of the job.
    int nSrcFormat = 0;
};

// Internal: reports each object the job builds and frees, in order (null:
// off).
void Tolva_SetTrace(void (*trace)(const char*));
