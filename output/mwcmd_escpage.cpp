// ESC/Page job sequencer.
#include "output/mwcmd_escpage.h"

#include "core/tvspool.h"

CMWCmd_ESCPAGE::~CMWCmd_ESCPAGE() = default;

// The first call always counts as a change, since bColorOptionKnown starts at 0. Later calls store
// the values and set the flag only when one of the seven differs. A call with identical values
// clears the flag, so SendStartPageCmd sends its set-up block once for each new set of values.
void CMWCmd_ESCPAGE::SetColorOption(int a, int b, int c, int d, int e, int f, int gamma)
{
    const INT v[7] = {a, b, c, d, e, f, gamma};
    bool same = bColorOptionKnown != 0;
    for (int i = 0; same && i < 7; ++i) {
        same = nColorOption[i] == v[i];
    }
    if (same) {
        bColorOptionChanged = 0;
        return;
    }
    for (int i = 0; i < 7; ++i) {
        nColorOption[i] = v[i];
    }
    bColorOptionKnown = 1;
    bColorOptionChanged = 1;
}

// bColorOptionKnown stays set, so a following SetColorOption with all seven values 0 compares
// equal and reports no change.
void CMWCmd_ESCPAGE::ResetColorOption()
{
    for (INT& v : nColorOption) {
        v = 0;
    }
    bColorOptionChanged = 0;
}

void CMWCmd_ESCPAGE::SendStartDocCmd(int)
{
    SendStartDocHead();
    CMWCmd::SendStartDoc_RemoteCmd();
    Out(conv.StartESCPageMode());
    Marker(MARK_STARTDOC_END);
}

// Whether the set-up block is sent depends on bColorOptionChanged, which this method never clears.
// The block repeats on every page until SetColorOption or ResetColorOption clears the flag.
void CMWCmd_ESCPAGE::SendStartPageCmd(int)
{
    const tagPRTSTRUCT3_12& ps = PrtStruct;
    Marker(MARK_PAGE_START);
    if (bColorOptionChanged) {
        // Print area.
        const int b = ps.src_resolution.x * 42 / 360;
        POINT origin{};
        POINT extent{};
        // With T4 or TB, the origin is the trim layout offset (0 without trim info) shifted left
        // by b, and TB pins the top at 0. Otherwise the origin moves right by b plus the margin.
        if (Opt(OPT_T4) || Opt(OPT_TB)) {
            extent = pTrimInfo != nullptr ? pTrimInfo->src_t4base_parea_ex : ps.src_print_area_ex;
            origin.x = (pTrimInfo != nullptr ? pTrimInfo->layout_offset.x : 0) - b;
            if (Opt(OPT_TB)) {
                origin.y = 0;
            } else {
                origin.y = (pTrimInfo != nullptr ? pTrimInfo->layout_offset.y : 0) - b;
            }
        } else {
            extent = Opt(OPT_QR) ? ps.src_print_area_ex : ps.src_print_area;
            origin.x = b + ps.src_margin.x;
            origin.y = ps.src_margin.y;
        }
        int duty = 1024;
        // The duty stays 1024 unless a media option exists and Get_duty succeeds for the plane
        // count. After a failed lookup it is set back to 1024.
        if (pMediaOpt == nullptr || !pMediaOpt->Get_duty(PrtInfo.nNumPlane, &duty)) {
            duty = 1024;
        }

        Out(conv.GS_SetRenderRes(ps.src_resolution.x, ps.src_resolution.y));
        Out(conv.GS_HardReset());
        Out(conv.GS_SetMemoryMode());
        Out(conv.GS_SetMinUnit(ps.src_resolution.x));
        Out(conv.GS_SetPrintAreaX(origin.x, extent.x));
        Out(conv.GS_SetPrintAreaY(origin.y, extent.y));
        Out(conv.GS_SetMW(static_cast<BYTE>(PrtInfo.bMWModeA), static_cast<BYTE>(PrtInfo.bMWModeB)));
        Out(conv.GS_SetPrintDir(PrtInfo.bMwType[MODE_HS]));
        Out(conv.GS_SetDotSize(static_cast<BYTE>(PrtInfo.bDotSize)));
        Out(conv.GS_SetPrintRes(ps.prt_resolution.x, ps.prt_resolution.y));
        Out(conv.GS_SetInkDuty(static_cast<DWORD>(duty)));
        Out(conv.GS_SetPaperSize(ps.src_paper_size.x, ps.src_paper_size.y));
        // Slot 6 holds the gamma. GS_SetGamma emits nothing for any value other than 150, 180 or
        // 220.
        Out(conv.GS_SetGamma(nColorOption[6]));
        Out(conv.GS_SetColorOption(static_cast<BYTE>(nColorOption[0]), static_cast<BYTE>(nColorOption[1]),
                                   static_cast<BYTE>(nColorOption[2]), static_cast<BYTE>(nColorOption[3]),
                                   static_cast<BYTE>(nColorOption[4]), static_cast<BYTE>(nColorOption[5])));
        Out(conv.GS_SetLogBandPrnDir());
        Out(conv.GS_SetLogBandMode());
        Out(conv.GS_SetColor(ps.prt_format != 0 ? 1 : 0));
    }
    Marker(MARK_PAGE_END);
}

void CMWCmd_ESCPAGE::SendEndPageCmd()
{
    Marker(MARK_ENDPAGE_START);
    // The extra line feed is considered only when nEndRaster is 0. For Family8000, a line is fed
    // when OPT_BS is set and either the bin is 7 or no top margin item is set. Otherwise, with
    // OPT_SP, the method counts a skipped feed and returns before the form feed, still writing the
    // end marker.
    if (nEndRaster == 0) {
        if (Family8000()) {
            if ((PrtStruct.bin_ID == 7 || !TopMarginItemSet()) && Opt(OPT_BS)) {
                Out(conv.LineFeed());
            } else if (Opt(OPT_SP)) {
                ++nSkippedFeeds;
                Marker(MARK_ENDPAGE_END);
                return;
            }
        } else if (Opt(OPT_BS)) {
            Out(conv.LineFeed());
        }
    }
    Out(conv.FormFeed());
    Marker(MARK_ENDPAGE_END);
}

void CMWCmd_ESCPAGE::SendEndDocCmd()
{
    Marker(MARK_ENDDOC_START);
    Out(conv.EndESCPageMode());
    Out(conv.StartRemote());
    // The JX prediction block is sent only when this bit of the mode flags is set.
    if ((PrtInfo.dwModeFlags & 0x08000000u) != 0) {
        SendJXPredictionInfoCmd();
    }
    SendDuplexAndLoadDefault(false);
    SendJobEnd();
    Out(conv.EndRemote());
    Marker(MARK_ENDDOC_END);
    if (pSpooler != nullptr) {
        pSpooler->Flush();
    }
    // Clears the flag, so the next document's first page sends its set-up only if SetColorOption
    // reports new values.
    ResetColorOption();
}
