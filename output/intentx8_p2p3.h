// Band pipeline: drives the halftone front end band by band: positions the
// band on the page, outputs the blank gap since the previous band and runs
// the band through the engine one group of lines at a time.
#pragma once

#include <pthread.h>

#include "core/OS_Thread.h"
#include "output/htinitstruct.h"
#include "output/ht8_p2p3.h"

class CIntentX : public CHalftone, public CTolvaFrontEnd {
public:
    // Throws an int: -204 unsupported layout, -205 failed allocation, or the
    // engine set-up's code.
    explicit CIntentX(tagHTINITSTRUCT* init);
    ~CIntentX() override;

    int ResetPage(tagHTINITSTRUCT* init) override;
    int ResetPageLength(unsigned int length) override;
    int ResetPageLength(int lines) override
    {
        return ResetPageLength(static_cast<unsigned int>(lines < 0 ? 0 : lines));
    }

    virtual int ExecBandOut();
    virtual int ExecBandOutNormal();
    // One worker thread per ink channel halftones the lines that the
    // calling thread converts; the calling thread outputs them.
    virtual int ExecBandOutHybridParallel();
    virtual int ExecEmptyBandOut(unsigned int lines);
    int BandOut(RECT* clip, BANDBMP* band, BANDBMP* attributes, RECT* image,
                OSDEP3* osdep) override;
    int EmptyPageEndOut(int flag) override;
    int EmptyPageEndFlush(int flag) override;
    // Mirrors the band between rect's left and right, then the image
    // rectangle within rect's width.
    int GetFlipHBand(BANDBMP* band, BANDBMP* attributes, const RECT* rect, RECT* image);
    int GetFlipHBand(BANDBMP* band, int /*attributes*/, RECT* rect, RECT* image) override
    {
        return GetFlipHBand(band, nullptr, rect, image);
    }
    int EndPage() override;
    int StartPage() override;
    int GetHalftoneColor(signed char* colors) override;
    int GetDotCount(tagSMLDATA* totals, tagSMLDATA* page, int bytes, int planes) override;
    unsigned int GetFirstPrintedLine() override { return nLowest == 0xFFFFFFFFu ? 0 : nLowest; }
    unsigned int GetLastPrintedLine() override { return nHighest; }

    // Inspection, for tests.
    int GetXStart() const { return nBandXStart; }
    int GetXEnd() const { return nBandXEnd; }
    int GetRowFirst() const { return nRowFirst; }
    int GetRowEnd() const { return nRowEnd; }
    int GetLineCount() const { return nBandLines; }
    int GetHeldLines() const { return nHeld; }
    void* GetInstance(int i) const { return hHVN[i]; }

protected:
    int SetRectPos(const RECT* clip, const RECT* image);
    int CheckEmptyBand(const RECT* image);
    int EmptyBandOut(int lines);
    int FlushCopyBuffer();
    // Hybrid blank-top skip, before the workers start.
    int SkipUpperMT(const RECT* image);
    int CalcSkipVPosMT(void* instance);
    int UsesHybrid() const;
    // Ring depth of the hybrid path, in lines.
    static constexpr int RING_LINES = 64;

private:
    struct WorkerArg {
        int channel;
        CIntentX* self;
    };
    static void ThreadFuncDoHVNHTbyEachColorChannel(void* arg);
    void Worker(int channel);
    // Hands finished lines to the output; `final` when conversion is over.
    // Sets *moved when lines went out.
    int OutputToZOTH(bool* moved);
    int ConvertGroup(BYTE** rows, int n);
    int WaitRingSpace(int n);
    // Outputs what is ready; with `wait`, sleeps 1 ms when nothing was.
    int Pump(bool wait);
    // Engine line index of ring line `ring` of this band: its position on
    // the page below the blank-top skip, negative above it.
    int BandLine(int ring) const { return nBandPos + ring - nBandSkip; }
    int CallHVNConvertColor(BYTE** rows, int n, unsigned char** ink, int line);
    int CallHVNHalftoneHT(void* instance, int n, const void** in, unsigned char** out, int line);

    // Hybrid band state; guarded by mtx while workers run.
    pthread_mutex_t mtx{};
    int nConverted = 0;       // ring lines converted (or known blank)
    int bConvDone = 0;        // no more ring lines will come
    int nProgress[MAX_CHANNELS] = {};
    int nOutput = 0;          // ring lines handed to the output
    BYTE Ready[RING_LINES] = {};
    int bAbort = 0;
    int nMTSkip = 0;          // lines dropped at the top of the page in this band
    int nWorkerError = 0;
    // Per band call, read-only for the workers while they run.
    BYTE* lpConvRing = nullptr;
    BYTE* lpDotRing = nullptr;
    std::size_t nRingPixels = 0;   // N
    std::size_t nDotBytes = 0;     // S
    int nGroupLines = 2;
    int nBandPos = 0;              // output position at the band start
    int nBandSkip = 0;             // skip count at the band start
    int nHTStart = 0;              // converted start pixel
    int nHTPixels = 0;             // converted pixels

    // Blank lines go out unless the blank top is dropped (bSP before any
    // output).
    int BlankOut(int lines);
    // The group of carried lines (lines per call 4).
    int AddGroupLine(BYTE* row, BYTE* attr, int data);
    int SendGroup(int n);
    int HoldGroup();
    BYTE* Row(int i) const;
    BYTE* AttrRow(int i) const;
    int EnsureBlankLine();
    // Deletes the engine instances and frees the object's own lines.
    void FreeAll();

    void* hHVN[MAX_INSTANCES] = {};
    int nChannels = 0;
    int nBytesPerPixel = 1;
    int nAttrBytesPerPixel = 0;
    int bAttr = 0;

    BANDBMP* pBand = nullptr;
    BANDBMP* pAttr = nullptr;
    int nBandXStart = 0;
    int nBandXEnd = 0;
    int nRowFirst = 0;
    int nRowEnd = 0;
    int nBandLines = 0;
    int nRowBase = 0;  // rows of the band dropped at its top
    int nXOffset = 0;
    int nYOffset = 0;
    int nPrevBottom = 0;
    int nPending[2] = {};

    BYTE* lpBlank = nullptr;       // converted blank line
    BYTE* lpBlankAttr = nullptr;
    unsigned int nBlankBytes = 0;

    // Group being assembled (lines per call 4): row pointers, and copies of
    // rows carried over from the previous band.
    BYTE* GroupRow[4] = {};
    BYTE* GroupAttr[4] = {};
    int GroupData[4] = {};
    int nGroup = 0;
    BYTE* lpHeld[3] = {};
    unsigned int nHeldBytes[3] = {};
    int nHeld = 0;
};
