// ESC/P2 job sequencer: start and end of document and page.
#include "output/mwcmd_escp2.h"

#include <algorithm>

#include "core/tvspool.h"

CMWCmd_ESCP2::~CMWCmd_ESCP2() = default;

void CMWCmd_ESCP2::SendStartDocCmd(int bContinue)
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    const DWORD mf = pi.dwModeFlags;
    POINT f{};
    GetUSFact(&f);

    Marker(MARK_STARTDOC_START);
    if (bContinue == 0) {
        SendWakeUp();
        if ((pi.wRemoteFlags2 & 0x0004) != 0) {
            Out(conv.SendD4OffMode());
        }
        Out(conv.ResetPrinter());
        Out(conv.ResetPrinter());
        if ((pi.wRemoteFlags & 0x0400) == 0) {
            SendStartDoc_RemoteCmd();
        }
        // The print mode carries no data-processing settings, so ESC ( A
        // ("none") is never sent.
        Out(conv.SetGraphicsMode());
    }

    // Units.
    unsigned h = static_cast<WORD>(PrtStruct.prt_resolution.x);
    // Doubling takes precedence over sHResFactor, and a factor of 1 or less leaves the resolution
    // as it is. For example, x 360 with factor 2 gives a horizontal unit of 720.
    if (pi.bDoubleHRes) {
        h *= 2;
    } else if (pi.sHResFactor > 1) {
        h *= static_cast<unsigned>(pi.sHResFactor);
    }
    Out(conv.SetUnitEx(UnitV(), static_cast<WORD>(h)));

    // Print direction.
    BYTE dir;
    // Mode flag 200000h forces direction 1 and is tested before 400000h, so it wins when both are
    // set. Without either flag, a non-HS mode gets 1, and an HS mode gets 1 only outside the 8000h
    // family when the media options report a nonzero platen gap.
    if ((mf & 0x00200000u) != 0) {
        dir = 1;
    } else if ((mf & 0x00400000u) != 0) {
        dir = 0;
    } else if (!Mode(MODE_HS)) {
        dir = 1;
    } else {
        WORD gap = 0;
        dir = (!Family8000() && pMediaOpt != nullptr && pMediaOpt->Get_platen_gap_mode(&gap) && gap != 0) ? 1 : 0;
    }
    Out(conv.SelectUnidir(dir));

    const long long L = PageLength(f);
    if (pi.sPageLengthOn == 1) {
        Out(conv.SetPageLengthEx(static_cast<DWORD>(L)));
    }

    // Page format.
    const long long top = static_cast<long long>(PrtStruct.prt_resolution.y) * 35 / 300 - wMarginTop;
    // Bottom adds wMarginBottom to the trimmed print area, extra length and source margin, scaled
    // by f.y/10. Top is resolution y times 35/300 less wMarginTop, so 720 dots give 84 before the
    // margin.
    const long long bottom =
        wMarginBottom + (static_cast<long long>(PrintAreaY(true)) + pi.nPaperLengthExtra + PrtStruct.src_margin.y) * f.y / 10;
    Out(conv.SetPageFormatEx(static_cast<DWORD>(top), static_cast<DWORD>(bottom)));

    // A sPaperDimWhen of 1 puts the paper dimension here once per document, while 2 moves it to
    // each page start.
    if ((pi.wRemoteFlags & 0x1000) != 0 && pi.sPaperDimWhen == 1) {
        Out(conv.SetPaperDimension(static_cast<DWORD>(PaperWidth(f)), static_cast<DWORD>(L)));
    }
    // Mode flag 20000h decides where ESC K goes: clear means once here, set means on every
    // SendStartPageCmd.
    if ((mf & 0x00020000u) == 0) {
        SendESCKCom();
    }
    WORD overprint = 0;
    // Overprint is sent only in the 8000h family when the media options supply a count, and that
    // count is cut to one byte.
    if (Family8000() && pMediaOpt != nullptr && pMediaOpt->Get_num_overprint(&overprint)) {
        Out(conv.SetOverprint(static_cast<BYTE>(overprint)));
    }
    Marker(MARK_STARTDOC_END);
}

void CMWCmd_ESCP2::SendStartPageCmd(int nPages)
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    if ((pi.wRemoteFlags & 0x1000) != 0 && pi.sPaperDimWhen == 2) {
        POINT f{};
        GetUSFact(&f);
        Out(conv.SetPaperDimension(static_cast<DWORD>(PaperWidth(f)), static_cast<DWORD>(PageLength(f))));
    }
    if ((pi.dwModeFlags & 0x00020000u) != 0) {
        SendESCKCom();
    }
    // The next-page count is 1 under PK, otherwise nPages clamped to 255, so 300 gives 255. A
    // count of zero or less returns before marker 13, and nothing is sent.
    if (Opt(OPT_NP) && (Family8000() || Opt(OPT_BS))) {
        int n;
        if (Opt(OPT_PK)) {
            n = 1;
        } else if (nPages <= 0) {
            return;
        } else {
            n = std::min(nPages, 255);
        }
        Marker(MARK_NEXTPAGE_START);
        Out(conv.SetNextPage(static_cast<BYTE>(n)));
        Marker(MARK_NEXTPAGE_END);
    }
}

// The length is f.y times (C plus the extra length) over 10. For example, f.y 7 with C plus E of
// 100 gives 70.
void CMWCmd_ESCP2::SendEndPageDimension(const POINT& f, bool abortForm)
{
    const long long C = EndPageLength(f, abortForm);
    const long long len = static_cast<long long>(f.y) * (C + PrtInfo.nPaperLengthExtra) / 10;
    Out(conv.SetPaperDimension(static_cast<DWORD>(PaperWidth(f)), static_cast<DWORD>(len)));
}

// Only the end marker is sent here, so callers send marker 3 first. Under banner mode without both
// remote bits 4020h, nothing but that marker goes out.
void CMWCmd_ESCP2::SendClosingFeeds(const POINT& f)
{
    const bool R = Opt(OPT_BR);
    const bool T = (PrtInfo.wRemoteFlags & 0x4020) == 0x4020;
    if (!R) {
        if (Opt(OPT_BS) && nEndRaster == 0) {
            Out(conv.LineFeed());
        }
        Out(conv.FormFeed());
    } else if (T) {
        if (Opt(OPT_SP)) {
            SendLFOfOneHead();
        } else {
            Out(conv.FormFeed());
            if (Opt(OPT_BS) && !bNoMorePages) {
                const long long P = nPagesOnSheet;
                const long long U =
                    (static_cast<long long>(PrtInfo.nPaperLengthExtra) + PrtStruct.src_print_area.y) * f.y / 10;
                // K is the number of whole page heights U not reached by the end raster, floored
                // at 0, and one pair fewer is sent when K equals the page count. For example, P 3,
                // U 1000 and end raster 1500 give K 1 and one pair; an end raster of 0 gives K 3
                // and two pairs.
                const long long K = U > 0 ? std::max(0LL, (P * U - nEndRaster) / U) : 0;
                const long long pairs = K == P ? K - 1 : K;
                for (long long i = 0; i < pairs; ++i) {
                    Out(conv.LineFeed());
                    Out(conv.FormFeed());
                }
            }
            if (Opt(OPT_AC) && Opt(OPT_TO)) {
                Out(conv.SelectBin(0x43));
            }
        }
    }
    Marker(MARK_ENDPAGE_END);
}

void CMWCmd_ESCP2::SendEndPageCmd()
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    const bool R = Opt(OPT_BR);
    const bool T = (pi.wRemoteFlags & 0x4020) == 0x4020;
    POINT f{};
    GetUSFact(&f);

    // An aborted 8000h-family page with remote bit 0020h either zeroes dimension, length and
    // format (mode flag 4000000h) or resets and cuts at once, and then always form-feeds.
    if (bAbortPage) {
        if (Family8000()) {
            Marker(MARK_ENDPAGE_START);
            if ((pi.wRemoteFlags & 0x0020) != 0) {
                if ((pi.dwModeFlags & 0x04000000u) != 0) {
                    Out(conv.SetPaperDimension(0, 0));
                    if (pi.sAbortLengthOn == 1) {
                        Out(conv.SetPageLengthEx(0));
                    }
                    Out(conv.SetPageFormatEx(0, 0));
                } else {
                    SendResetAndCutAtOnce();
                }
            }
            Out(conv.FormFeed());
            Marker(MARK_ENDPAGE_END);
            return;
        }
        if (T && R) {
            Marker(MARK_ENDPAGE_START);
            SendLFOfOneHead();
            Marker(MARK_ENDPAGE_END);
            return;
        }
        Marker(MARK_ENDPAGE_START);
        SendClosingFeeds(f);
        return;
    }

    Marker(MARK_ENDPAGE_START);
    if (!Family8000()) {
        SendClosingFeeds(f);
        return;
    }

    bool skipToFeeds = false;
    // When the page ended on an empty raster, bin 7 or an unset top-margin item with BS adds a
    // line feed. Otherwise, under SP, the form feed is left out and counted in nSkippedFeeds for
    // the JX prediction.
    if (nEndRaster == 0) {
        if ((PrtStruct.bin_ID == 7 || !TopMarginItemSet()) && Opt(OPT_BS)) {
            Out(conv.LineFeed());
        } else if (Opt(OPT_SP)) {
            ++nSkippedFeeds;
            skipToFeeds = true;
        }
    }
    if (!skipToFeeds) {
        if (pi.sEndPageDim == 1) {
            SendEndPageDimension(f, false);
        }
        Out(conv.FormFeed());
    }
    if (R && !bNoMorePages) {
        const long long N = RollFeeds(f);
        // Roll feeds with N equal to the pages on the sheet drop one, so N 3 with 3 pages gives 2.
        // Each is counted as skipped under SP or without BS, and sent as LF plus FF only when the
        // end-page dimension is off.
        const long long feeds = N == nPagesOnSheet ? N - 1 : N;
        for (long long i = 0; i < feeds; ++i) {
            if (Opt(OPT_SP) || !Opt(OPT_BS)) {
                ++nSkippedFeeds;
            } else if (pi.sEndPageDim != 1) {
                Out(conv.LineFeed());
                Out(conv.FormFeed());
            }
        }
    }
    Marker(MARK_ENDPAGE_END);
}

// The reset leaves the page language before the shared remote end, which is told to test AD on
// abort.
void CMWCmd_ESCP2::SendEndDocCmd()
{
    Marker(MARK_ENDDOC_START);
    Out(conv.ResetPrinter());
    SendEndDocRemote(true);
}
