// The core's side of the microweave engine: fills the engine's start records
// from the job set-up, hands it the platform callback table, drives job, page
// and raster calls through the engine's function table, answers the halftone
// front end's questions and expands the engine's compressed resources.
#pragma once

#include "core/tvosdep.h"
#include "core/win_def.h"
#include "microweave/zoth_types.h"

class CTolvaBuffer;
class CTolvaSpooler;
class CZOTHDLL;
class CRscDLL;
class CMWCmd;

// Set-up of the microweave wrapper, built by the job start.
struct tagZOTHINITSTRUCT {
    INT nPageWidth;        // source pixels
    INT nPageLength;       // source lines
    CTolvaSpooler* pSpooler;
    QRF_SendFunc lpfnSend;
    CZOTHDLL* pZOTHDLL;
    CRscDLL* pRscDLL;      // resource context of the engine
    CTolvaBuffer* pBuffer;
    signed char cHeadValue;
    char* lpszShift;       // per-colour pixel shifts, or null
    POINT ptLayoutOffset;
    INT bT4;
    INT bRoll;
    INT bBin279;
    INT bSheetEx;
    INT bBS;
    DWORD dwMWMode;        // microweave mode word
    CMWCmd* pMWCmd;        // null at the job start
    LPVOID lpInkInfo;
    INT nBits;
    INT nPaperSrc;
};

// Something that knows the output colour order of a page (the halftone
// front end).
class CHalftoneColorSource {
public:
    virtual ~CHalftoneColorSource() = default;
    // Writes 32 signed colour codes; 0 or a negative code.
    virtual int GetHalftoneColor(signed char* colors) = 0;
};

class CZOTH {
public:
    // Page length in rasters handed to the engine on roll paper.
    static constexpr int ROLL_PAGE_LENGTH = 21543311;
    // Largest expanded resource handed to the engine. The size comes from
    // the resource header and is bounded before anything is allocated.
    static constexpr unsigned int MAX_EXPANDED_RESOURCE = 64u * 1024u * 1024u;
    static constexpr DWORD OPTION_FLAGS = ZOTH_OPTION_VALUE_QUERY;

    explicit CZOTH(tagZOTHINITSTRUCT* init);
    virtual ~CZOTH();

    CZOTH(const CZOTH&) = delete;
    CZOTH& operator=(const CZOTH&) = delete;

    int StartJob();
    int StartPage(CHalftoneColorSource* front_end);
    int RasterOut(unsigned int count, unsigned int first, unsigned char** planes,
                  unsigned int bytes);
    int EndPage(int abort);
    int EndJob();

    // out[0] = count, out[1..count] = positions; `capacity` is the number of
    // ints out holds (positions beyond it are not copied).
    int GetSwitchingPosition(int* out, int capacity);
    int GetMinimumLength(int* out);
    int SetSkipLength(int skip);
    int GetUseHead(ZOTHS_USE_HEAD** out);
    unsigned int GetPageLength(int lines) const;
    unsigned int GetLeftOffset(unsigned int a, unsigned int b) const;
    int GetPaperSource() const;

    static void SetPixelShift(signed char* shifts, const char* text);
    static int ConvertZOTHError(int n);

    // A new block holding the resource for the engine: the expanded resource
    // when `expand` is set and the data is a compressed resource that
    // expands, else a plain copy; null when nothing could be had.
    void* GetZothResource(void* data, unsigned int length, unsigned int* size, int expand);
    void FreeZothResource(void* block);

    ZOTH_INSTANCE_DEF* GetInstance() const { return hInstance; }
    CZOTHDLL* GetZOTHDLL() const { return pZOTHDLL; }
    const ZOTHS_VALUE& GetValue() const { return Value; }
    unsigned int GetFirstRaster() const { return static_cast<unsigned int>(nFirstRaster); }
    unsigned int GetEndRaster() const { return static_cast<unsigned int>(nEndRaster); }
    int GetSkipLength() const { return nSkipLength; }
    int GetLeftOffsetValue() const { return nLeftOffset; }
    const ZOTHS_IDENTIFIER& GetIdentifier() const { return Identifier; }
    const ZOTHS_PRINTDATA_INFO& GetPrintData() const { return PrintData; }
    const ZOTHS_OPTION& GetOption() const { return Option; }
    const QRF_COMMON& GetCommon() const { return Common; }
    const signed char* GetPixelShift() const { return cPixelShift; }

private:
    CZOTHDLL* pZOTHDLL = nullptr;
    CTolvaBuffer* pBuffer = nullptr;
    ZOTH_INSTANCE_DEF* hInstance = nullptr;
    int nLeftOffset = 0;
    int nFirstRaster = -1;
    int nEndRaster = 0;
    int nSkipLength = 0;
    LONG ptLayoutOffsetX = 0;
    LONG ptLayoutOffsetY = 0;
    int bT4 = 0;
    int bRoll = 0;
    int bBin279 = 0;
    int bSheetEx = 0;
    int nPaperSrcKey = 0;
    ZOTHS_IDENTIFIER Identifier{};
    ZOTHS_PRINTDATA_INFO PrintData{};
    ZOTHS_OPTION Option{};
    signed char cPixelShift[32] = {};
    ZOTHS_VALUE Value{};
    QRF_COMMON Common{};
    ZOTHS_USE_HEAD* lpUseHead = nullptr;
    LPVOID lpInkInfo = nullptr;
    int nBits = 0;
    signed char cColorCode[32] = {};
    CMWCmd* pMWCmd = nullptr;
};

// Slots 10 and 12 of the engine's platform table: the expanded type-4000
// resource `id` (0 reads 0x4000) of the resource context, and its release.
void* ZOTH_QRF_GetResource(void* context, int id);
// Slot 14: the same resource, with its length in bytes in *length.
void* ZOTH_QRF_GetResourceSized(void* context, int id, unsigned int* length);
void QRF_FreeResource(void* context, void* block);
