// Band pipeline: drives the halftone front end band by band: positions the
// band on the page, outputs the blank gap since the previous band and runs
// the band through the engine one group of lines at a time.
#pragma once

#include <condition_variable>
#include <mutex>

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
    // calling thread converts; the calling thread outputs them. The workers
    // and their rings live from the page's first such band to the page's
    // end (EndPage, StartPage, StopPageWorkers) or to a failed band; every
    // band call returns with all of its lines out and every worker idle.
    virtual int ExecBandOutHybridParallel();
    // Ends the per-channel workers of the page and frees their rings.
    void StopPageWorkers() override;
    // Inspection, for tests: workers running now.
    int GetLiveWorkers() const { return nStarted; }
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
    // A worker's life: waits for a band, halftones its channel of it, waits
    // for the next, until the workers are stopped.
    void Worker(int channel);
    // One band of channel c; returns when its lines are done or on abort.
    void WorkerBand(int channel);
    // Starts one worker per channel and allocates the rings for the page.
    int StartPageWorkers();
    // Zeroes both rings.
    void ClearRings();
    // Hands finished lines to the output; sets *moved when lines went out.
    int OutputToZOTH(bool* moved);
    int ConvertGroup(BYTE** rows, int n);
    int WaitRingSpace(int n);
    // Outputs what is ready; with `wait`, when nothing was, blocks until a
    // worker makes progress (or ends the band, or fails).
    int Pump(bool wait);
    // Under mtx: the lines every channel has halftoned.
    int SlowestLocked() const;
    // Under mtx: the calling thread changed what the workers wait on.
    void MainMovedLocked() { ++nMainSeq; }
    // Wakes the workers that wait on the calling thread (mtx not held).
    void WakeWorkers() { cvWork.notify_all(); }
    // Engine line index of ring line `ring` of this band: its position on
    // the page below the blank-top skip, negative above it.
    int BandLine(int ring) const { return nBandPos + ring - nBandSkip; }
    int CallHVNConvertColor(BYTE** rows, int n, unsigned char** ink, int line);
    int CallHVNHalftoneHT(void* instance, int n, const void** in, unsigned char** out, int line);

    // Hybrid band state, guarded by mtx. Each side waits on its own
    // condition variable for a change of the other side's sequence count:
    // the workers on cvWork for nMainSeq (conversion, output, band start,
    // abort, stop), the calling thread on cvMain for nWorkerSeq (progress of
    // the slowest channel, end of a worker's band, failure). A bounded wait is only a safety net.
    std::mutex mtx;
    std::condition_variable cvWork;
    std::condition_variable cvMain;
    unsigned int nMainSeq = 0;
    unsigned int nWorkerSeq = 0;
    int nConverted = 0;       // ring lines converted (or known blank)
    int bConvDone = 0;        // no more ring lines will come
    int nProgress[MAX_CHANNELS] = {};
    int nOutput = 0;          // ring lines handed to the output
    BYTE Ready[RING_LINES] = {};
    int bAbort = 0;
    int nMTSkip = 0;          // lines dropped at the top of the page in this band
    int nWorkerError = 0;
    unsigned int nBandGen = 0;  // bands started since the workers started
    int nWorkersDone = 0;       // workers finished with the current band
    int bStop = 0;              // the workers end
    // The page's workers (nStarted of them while they live).
    CTHREAD_STRUCT_tag Threads[MAX_CHANNELS] = {};
    WorkerArg Args[MAX_CHANNELS] = {};
    int nStarted = 0;
    // Per page, read-only for the workers while a band runs.
    BYTE* lpConvRing = nullptr;
    BYTE* lpDotRing = nullptr;
    std::size_t nConvRingBytes = 0;
    std::size_t nDotRingBytes = 0;
    std::size_t nRingPixels = 0;   // N
    std::size_t nDotBytes = 0;     // S
    // The pixel spans the rings' lines were written over since they were
    // last cleared: everything outside them is still 0. A band with other
    // spans clears the rings first, so that every band sees what a fresh
    // ring would hold.
    int nRingSpan[4] = {};
    int bRingsClean = 0;           // the rings are all 0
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
