// The halftone front end's page set-up and the two interfaces through which
// the print-job core drives the band path: the front end of a page and the
// ESC/P2 output module.
#pragma once

#include "core/tvosdep.h"
#include "core/win_def.h"
#include "core/zoth.h"

class CTolvaBuffer;
class CHVNDLL;
class CTolvaSpooler;
class CMWCmd;
class CESCP3V1;
class CEncodeBuffer;

// A calibration screening table handed to the ESC/P3 output: its bytes and
// their count (absent when null or the count is not positive).
struct tagCALIBSLUT {
    const BYTE* lpData;
    INT nBytes;
};

// The halftone front end's page set-up, built by the core's page start.
struct tagHTINITSTRUCT {
    INT nSrcFormat;
    INT nPrtFormat;
    INT nWidth;
    INT nLength;
    INT nModeID;
    INT bMwType0;
    INT bMwType1;
    INT bFlipH;
    INT bFlipV;
    INT nKey11014;
    INT nKey11015;
    INT nKey12000;
    INT nKey12001;
    WORD wKey12002;
    CTolvaBuffer* pBuffer;
    tagHTSTRUCT3_5* lpHTStruct;
    CHVNDLL* pHVNDLL;
    class CTolvaOutput* pMWOutput;
    INT nCB;
    INT nDutyResult;
    INT nDuty[12];
    LPBYTE lpBorderBuf;
    RECT rcBorder;
    INT nBorderFlags;
    INT bNoCL;
    INT nCLMode;
    INT bEmptyPageMode;
    char* lpszRscFile;
    POINT ptLayoutOffset;
    void* pBRS;
    void* hRsc;
    INT nKey11029;
    INT nKey11030;
    INT nVExpand;
    INT nTwo;
    CTolvaSpooler* pSpooler;
    CESCP3V1* pESCP3Cmd;
    CEncodeBuffer* pEncodeBuffer;
    POINT ptSrcRes;
    POINT ptPrtRes;
    INT bBINA;
    INT bSP;
    INT bNoOpt2Bit5;
    CMWCmd* pMWCmd;
    LPVOID lpIMSCalibOut;
    tagCALIBSLUT lpCalibSlut[2];  // raster, then IMS screening table
    INT nInkUnit;
    INT b16BitSource;
    LPVOID lpCidData;
    DWORD dwMWMode;
};

// What the core needs of the ESC/P2 output module: the microweave wrapper
// it owns.
class CTolvaOutput {
public:
    virtual ~CTolvaOutput() = default;
    virtual CZOTH* GetZOTH() = 0;
};

// What the core calls of the halftone front end.
class CTolvaFrontEnd : public CHalftoneColorSource {
public:
    ~CTolvaFrontEnd() override = default;
    // Nonzero when the object can serve the new page.
    virtual int ResetPage(tagHTINITSTRUCT* init) = 0;
    virtual int ResetPageLength(int lines) = 0;
    virtual int BandOut(RECT* band, BANDBMP* in, BANDBMP* spare, RECT* image, OSDEP3* osdep) = 0;
    virtual int EmptyPageEndOut(int mode) = 0;
    virtual int EmptyPageEndFlush(int mode) = 0;
    virtual int GetFlipHBand(BANDBMP* band, int mode, RECT* image, RECT* rect) = 0;
    virtual int EndPage() = 0;
    virtual int StartPage() = 0;
    // The page ends (also when aborted, and on roll paper, where EndPage is
    // not called): threads the front end keeps for the page end with it. A
    // front end without such threads has nothing to end.
    virtual void StopPageWorkers() {}
    // Adds the engine's counts of each plane into first and, when given,
    // second (arrays of `bytes` bytes).
    virtual int GetDotCount(tagSMLDATA* first, tagSMLDATA* second, int bytes, int planes) = 0;
    // Printed lines of the page, in printer lines.
    virtual unsigned int GetFirstPrintedLine() = 0;
    virtual unsigned int GetLastPrintedLine() = 0;
};
