// Job command sequencers: everything a job sends besides the raster.
//
// CMWCmd is the base: the job-start remote-mode block, the job information
// (JX, or JS/JU/JH/HD), the end-of-job JX items and the small operations
// (unit factors, ESC K selection, line advance, dot-count block, vertical
// move). The ESC/P2 and ESC/Page subclasses add the document and page
// sequences. Every command is laid out by the 512-byte CPCommandConv and
// sent through the job's spooler.
#pragma once

#include "core/prtmode.h"
#include "core/tvosdep.h"
#include "core/win_def.h"
#include "output/outescp.h"

class CTolvaSpooler;
class CLinkRscDLL;

class CMWCmd {
public:
    // Spooler marker codes around the sequences (sent in packet mode only).
    enum : unsigned short {
        MARK_ENDDOC_START = 1,
        MARK_ENDDOC_END = 2,
        MARK_ENDPAGE_START = 3,
        MARK_ENDPAGE_END = 4,
        MARK_STARTDOC_START = 9,
        MARK_STARTDOC_END = 10,
        MARK_PAGE_START = 11,
        MARK_PAGE_END = 12,
        MARK_NEXTPAGE_START = 13,
        MARK_NEXTPAGE_END = 14,
    };

    // Indexes of the JX enable words of the print mode.
    enum JXEnable {
        JX_JOB = 0,        // item 01h, and the JX end
        JX_INKSET = 1,     // 02h
        JX_COPIES = 2,     // 0Fh
        JX_DOCNAME = 3,    // 08h
        JX_HOSTINFO = 4,   // 20h
        JX_OWNER = 5,      // 0Ch
        JX_HOST = 6,       // 0Dh
        JX_VENDOR = 7,     // 18h
        JX_OSVER = 8,      // 17h
        JX_MEDIA = 9,      // 19h
        JX_PAGES = 10,     // 10h
        JX_DOTCOUNT = 11,  // 21h
        JX_FEED = 12,      // 29h
        JX_NOERRCHK = 13,  // 2Bh
    };

    CMWCmd(const tagPRTSTRUCT3_12* job, const tagPRTINFOSTRUCT* info, CTolvaSpooler* spooler, CMediaOpt* media,
           tagCUTCMD* cut, tagTRIMINFO* trim, tagJOBDATA_6* jobdata);

    virtual void SendStartDoc_RemoteCmd();
    virtual void SendJXStartCmd();
    virtual void GetUSFact(POINT* out);
    virtual ~CMWCmd();
    virtual void SendStartDocCmd(int bContinue);
    virtual void SendStartPageCmd(int nPages);
    virtual void SendEndPageCmd();
    virtual void SendEndDocCmd();
    virtual void SendVPosCmd(unsigned int amount);
    virtual void SetColorOption(int a, int b, int c, int d, int e, int f, int gamma);

    CMWCmd(const CMWCmd&) = delete;
    CMWCmd& operator=(const CMWCmd&) = delete;

    // Sends the first n bytes of the command buffer.
    void SendCom(WORD n);
    void SetMarginValue(WORD top, WORD bottom);
    // Keeps the dot counts of the job for the JX prediction: one slot per
    // entry of the print mode's channel map, 12 bytes each. `planes` is the
    // number of entries of `counts`.
    void SetDotCount(const tagSMLDATA* counts, int size, int planes);
    void SendDummyCom();
    void SendLFOfOneHead();
    void SendESCKCom();
    void SendJS_JU_JH_HD_StartCmd();
    void SendJXPredictionInfoCmd();
    void SendJXEndCmd();

    // The job record and the print-mode block, as copied at construction.
    tagPRTSTRUCT3_12 PrtStruct;
    tagPRTINFOSTRUCT PrtInfo;
    BOOL bAbortPage = 0;

    // Not owned; each may be null.
    CMediaOpt* pMediaOpt;
    tagCUTCMD* pCutCmd;
    tagTRIMINFO* pTrimInfo;
    tagJOBDATA_6* pJobData;

    // Page-end values, set by the core before each end of page.
    INT nPagesOnSheet = 0;
    INT nFirstRaster = 0;
    INT nEndRaster = 0;
    INT nSkipLength = 0;
    INT nSkippedFeeds = 0;  // feeds left out; consumed by the JX prediction
    BOOL bNoMorePages = 0;
    BOOL bEmptyPageMode = 0;  // the page set-up's edge flag

    CPCommandConv conv;
    WORD wMarginTop = 0xFFFF;
    WORD wMarginBottom = 0xFFFF;

    BYTE* lpDotCount = nullptr;
    INT nDotCountSize = 0;
    DWORD dwFeedLength = 0;  // millimetres, set before the end of document

    CTolvaSpooler* pSpooler;
    CLinkRscDLL* pLinkRscDLL = nullptr;

    // The clock of the "TI" time stamp (the core's local time by default).
    void (*pfnLocalTime)(LPSYSTEMTIME) = &GetLocalTime;

protected:
    // ex_option bit numbers, as the print mode's flags copy them.
    enum : int {
        OPT_BR = 0, OPT_PK = 1, OPT_CP = 2, OPT_PC = 3, OPT_QR = 4, OPT_AC = 5, OPT_CL = 6,
        OPT_BS = 9, OPT_TB = 10, OPT_SP = 11, OPT_DP = 12, OPT_US = 13, OPT_TJ = 14, OPT_BJ = 15,
        OPT_T4 = 16, OPT_CB = 18, OPT_TO = 19, OPT_AD = 22, OPT_NJ = 23, OPT_PL = 25, OPT_BL = 26,
        OPT_NP = 27, OPT_NL = 29, OPT_NC = 30,
    };
    // mw_type bit numbers.
    enum : int { MODE_HS = 2, MODE_BPM = 12, MODE_BSM = 13 };

    // Option and mode flags of the print mode.
    bool Opt(int bit) const { return PrtInfo.bExOption[bit] != 0; }
    bool Mode(int bit) const { return PrtInfo.bMwType[bit] != 0; }
    bool Family8000() const { return (PrtInfo.wRemoteFlags & 0x8000) != 0; }
    bool TopMarginItemSet() const { return PrtInfo.bTopMarginItem != 0 && PrtInfo.bTopMarginItem != -1; }

    void Marker(unsigned short code);
    // Sends the command the encoder just wrote (n bytes).
    void Out(int n) { SendCom(static_cast<WORD>(n)); }
    void SendRaw(const void* data, unsigned int len);

    // Shared pieces of the remote blocks.
    void SendWakeUp();
    void SendMediaId(int userMedia, INT userMediaNumber);
    void SendSNItemTable(int platenGapLimit);
    void SendDryTimeTable();
    void SendPaperThickness();
    void SendCutModes(bool lineNeedsNoT4);
    void SendRemoteCmdBytes();
    void SendDuplexAndLoadDefault(bool abortTestsAD);
    void SendJobEnd();
    // Start of document up to the remote job block: marker 9, the wake-up
    // bytes, the IEEE 1284.4 exit when asked, ESC @ twice.
    void SendStartDocHead();
    // ESC @ and a remote block that cuts the paper at once (AC 41h).
    void SendResetAndCutAtOnce();
    // End of document after leaving the page language: the remote block
    // (ink rest, JX prediction, duplex and load-default, job end), the
    // three blank bytes when asked, marker 2 and the flush.
    void SendEndDocRemote(bool abortTestsAD);
    void BuildJXStart(bool useEnableWords);

    // Shared values of the document and page sequences.
    long long PageLength(const POINT& f) const;  // L
    long long PaperWidth(const POINT& f) const;  // W
    WORD UnitV() const;
    LONG PrintAreaY(bool trimWithT4) const;
    // C of the end-of-page paper dimension; abortForm takes the cut-sheet
    // skip form for an aborted page without "SP".
    long long EndPageLength(const POINT& f, bool abortForm) const;
    // N of the roll feed count (0 when the page area is empty).
    long long RollFeeds(const POINT& f) const;
};
