// Halftone front end: turns the page set-up into the colour and halftone
// engine's input records, creates the engine instances of a page, feeds the
// engine one group of raster lines at a time, skips a blank top of the page
// and hands the halftoned lines to the output module.
#pragma once

#include "core/hvn80dll.h"
#include "output/htinitstruct.h"
#include "core/tvosdep.h"
#include "core/win_def.h"
#include "engine/HVN8Api.h"

class CTolvaBuffer;
class CBMPFormat;
class CZOTH;

// Where halftoned lines go.
class COutModule {
public:
    virtual ~COutModule() = default;
    // `lines` rasters from raster `first`; `planes` holds one pointer per
    // plane of one line, `stride` bytes per plane line.
    virtual int RasterOut(unsigned int lines, unsigned int first, unsigned char** planes,
                          unsigned int stride) = 0;
    virtual int EmptyRasterOut(unsigned int lines, unsigned int first) = 0;
};

class CHalftone {
public:
    static constexpr int MAX_CHANNELS = 12;
    static constexpr int MAX_INSTANCES = MAX_CHANNELS + 1;
    // Output lines of one engine call.
    static constexpr int MAX_GROUP_LINES = 2;
    // Ints of the switching-position block handed to the engine.
    static constexpr int SWITCH_CAPACITY = 256;

    // Throws an int: -204 unsupported layout, -205 failed allocation.
    explicit CHalftone(tagHTINITSTRUCT* init);
    virtual ~CHalftone();

    CHalftone(const CHalftone&) = delete;
    CHalftone& operator=(const CHalftone&) = delete;

    // 1 when the object can serve the page of `init` (the engine records
    // that page would need are those already built), else 0.
    virtual int ResetPage(tagHTINITSTRUCT* init);
    virtual int ResetPageLength(unsigned int length);

    static int ConvertHVNError(int e);
    static int GetDocType(int code);
    int GetHVNHtType() const;
    int IsEnableInstanceCache() const { return 0; }

    // Creates the main instance into instances[0] and, with hybrid error
    // diffusion, one per channel into instances[1 + c]; then sends the
    // printer-side screening table of an ESC/P3 job and hands the banding
    // correction to the engine.
    int GetHVNHandle(void** instances, int channels, const int doc[2]);
    // Fetches the main instance's screening table, walking the fallback
    // document types while the engine has none, and sends it.
    int OutputESCP3SLUT(void* instance);
    // Sends the "slut" command, the calibration screening tables present
    // and `table`, then flushes the spooler. -3004 for an empty table.
    int SendHHVNLUTData(const unsigned char* table, int bytes);
    int HalftoneInit(void** instance);
    int HalftoneInitInputInkEachChannel(void** instance, int channels);
    int DeleteHVNHandle(void* instance);

    int StartPage(void** instances, int channels);
    int EndPage(void** instances, int channels);
    int GetHalftoneColor(void* instance, signed char* out);
    int GetDotCount(void* instance, tagSMLDATA* totals, tagSMLDATA* page, int bytes, int planes);

    // Blank pixels of `format`; 1, or 0 for a format without a blank form.
    static int ClearRasterBuf(BYTE* buffer, BYTE* second, unsigned int pixels, int format);

    // Inspection, for the core and tests.
    const _HVN_IMAGE_INFO& GetImageInfo() const { return ImageInfo; }
    const _HVN_HALFTONE_INFO& GetHalftoneInfo() const { return HalftoneInfo; }
    const _HVN_OPTION_INFO& GetOptionInfo() const { return OptionInfo; }
    int GetLayout() const { return nLayout; }
    unsigned int GetLowestLine() const { return nLowest; }
    unsigned int GetHighestLine() const { return nHighest; }
    int GetSkipCount() const { return nSkipCount; }
    int GetCurrentPosition() const { return nCurPos; }

protected:
    // One group of n source lines through conversion and halftoning. With
    // a vertically halving geometry every second line reaches the engine.
    int CallHVNHalftone(void* instance, int n, BYTE** lines, BYTE** intents, int width);
    void SetHTPosition(int start, int end);
    int RasterOut(void* instance, int n) { return RasterOut(instance, n, OutPtr); }
    // The same for lines held elsewhere: `planes` is laid out as OutPtr.
    int RasterOut(void* instance, int n, unsigned char** planes);
    int EmptyRasterOut(void* instance, int n);
    int CalcSkipVPos(void* instance, int n);
    int SkipUpperProcess(void* instance);
    CBMPFormat* CreateCBMPFormat(int format, int layout, int cb);

    // The engine's input pointers of one line, one per input plane (a
    // gray line gives the same pointer for each; blue and red swap places
    // in a BGRX line).
    void SetLinePlanes(const void** in, BYTE* line) const;
    // Engine lines a group of n source lines gives.
    int EngineLines(int n) const;

    tagHTINITSTRUCT Init{};
    tagHTSTRUCT3_5 HTStruct{};
    CTolvaBuffer* pBuffer = nullptr;
    CHVNDLL* pHVNDLL = nullptr;
    COutModule* pOut = nullptr;
    CZOTH* pZOTH = nullptr;
    CBMPFormat* pConverter = nullptr;

    int nLayout = 0;     // input layout code L
    int nInPlanes = 1;   // input planes per line P
    int nKind = 3;       // engine input kind K
    int nInkUnit = 1;
    int nVRatio = 1;     // output lines per source line (1 when halving)
    int bHalving = 0;    // printer's vertical resolution half the source's
    int nPageLength = 0;

    _HVN_IMAGE_INFO ImageInfo{};
    _HVN_HALFTONE_INFO HalftoneInfo{};
    _HVN_OPTION_INFO OptionInfo{};
    _HVN_IMAGE_INFO ChImageInfo{};
    _HVN_HALFTONE_INFO ChHalftoneInfo{};
    _HVN_OPTION_INFO ChOptionInfo{};
    BYTE* lpCalibFile = nullptr;

    // Per group.
    const void* InPtr[MAX_GROUP_LINES * 12] = {};
    const unsigned char* IntentPtr[MAX_GROUP_LINES] = {};
    unsigned char** OutPtr = nullptr;  // MAX_GROUP_LINES x planes
    int nOutPlanes = 0;
    int nXStart = 0;
    int nXEnd = 0;
    int nConvStart = 0;
    int nFirstPixelOffset = 0;
    BYTE* lpCBLine[4] = {};
    BYTE* lpCBExtra[4] = {};
    unsigned int nCBLineBytes = 0;

    // Raster bookkeeping of the page (positions in source lines).
    int nCurPos = 0;
    unsigned int nLowest = 0xFFFFFFFFu;
    unsigned int nHighest = 0;
    int nSkipCount = 0;
    int nMinLength = 0;
    int bSkipDone = 1;
    int bOutputStarted = 0;
    int Switching[SWITCH_CAPACITY] = {};

private:
    void BuildRecords(const tagHTINITSTRUCT& init, const tagHTSTRUCT3_5& ht,
                      _HVN_IMAGE_INFO& image, _HVN_HALFTONE_INFO& halftone,
                      _HVN_OPTION_INFO& option, BYTE** calib) const;
    int PrepareInput(int n, BYTE** lines, BYTE** intents);
    void Release();
};
