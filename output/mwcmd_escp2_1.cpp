// ESC/P2 job sequencer, variant 1.
#include "output/mwcmd_escp2_1.h"

#include <algorithm>

#include "core/tvspool.h"

CMWCmd_ESCP2_1::~CMWCmd_ESCP2_1() = default;

// This variant builds the JX start without the print mode's enable words.
void CMWCmd_ESCP2_1::SendJXStartCmd()
{
    BuildJXStart(false);
}

// This block is used for the document start, wrapping in one remote block, in this order: JX
// start, duplex when asked (1 only with both DP and TJ), media id, the SN table under remote bit
// 0001h, banner, trim banner, dry times, thickness, cut modes, paper path, image type and the raw
// remote bytes.
void CMWCmd_ESCP2_1::SendRemoteBlock(bool withDuplex, int platenGapLimit)
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    INT userMedia = 0;
    const int hasUserMedia = pMediaOpt != nullptr ? pMediaOpt->Get_user_media_number(&userMedia) : 0;

    Out(conv.StartRemote());
    SendJXStartCmd();
    if (withDuplex) {
        Out(conv.SetDuplex((Opt(OPT_DP) && Opt(OPT_TJ)) ? 1 : 0));
    }
    SendMediaId(hasUserMedia, userMedia);
    if ((pi.wRemoteFlags & 0x0001) != 0) {
        SendSNItemTable(platenGapLimit);
    }
    Out(conv.SetBannerMode(Opt(OPT_BR) ? 1 : 0));
    // The trim banner word is sent as high byte and then low byte, so 0102h gives 1 and 2.
    Out(conv.SetTrimBannerMode(static_cast<BYTE>((pi.nTrimBanner >> 8) & 0xFF), static_cast<BYTE>(pi.nTrimBanner & 0xFF)));
    if ((pi.wRemoteFlags2 & 0x0100) != 0) {
        SendDryTimeTable();
    }
    if (Family8000() || (pi.dwModeFlags & 0x00800000u) != 0) {
        SendPaperThickness();
    }
    SendCutModes(false);
    Out(conv.SetPaperPathMode(static_cast<BYTE>(pi.sPaperPathA), static_cast<BYTE>(pi.sPaperPathB)));
    // A page key of -1 is sent as image type 0.
    const BYTE image = pi.sPageKey30002 == -1 ? 0 : static_cast<BYTE>(pi.sPageKey30002);
    Out(conv.SetImageType(image, 0xFF));
    SendRemoteCmdBytes();
    Out(conv.EndRemote());
}

void CMWCmd_ESCP2_1::SendStartDoc_RemoteCmd()
{
    SendRemoteBlock(true, 6);
}

// Unlike the base ESC/P2 sequence, a fresh start here always sends the 1284.4 exit and the remote
// block, and the page length and ESC K are sent without conditions.
void CMWCmd_ESCP2_1::SendStartDocCmd(int bContinue)
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    POINT f{};
    GetUSFact(&f);

    Marker(MARK_STARTDOC_START);
    if (bContinue == 0) {
        Out(conv.SendD4OffMode());
        Out(conv.ResetPrinter());
        Out(conv.ResetPrinter());
        SendStartDoc_RemoteCmd();
        Out(conv.SetGraphicsMode());
    }
    Out(conv.SetUnitEx(UnitV(), static_cast<WORD>(PrtStruct.prt_resolution.x)));
    Out(conv.SelectUnidir(Mode(MODE_HS) ? 0 : 1));
    Out(conv.SetPageLengthEx(static_cast<DWORD>(PageLength(f))));

    const long long m = static_cast<long long>(PrtStruct.src_margin.y) * f.y / 10;
    const long long fr = static_cast<long long>(PrtStruct.prt_resolution.y) * 35 / 300;
    // Top takes the larger of the scaled source margin and resolution y times 35/300. For example,
    // at 720 dots the floor is 84, so a scaled margin of 30 still yields 84 before wMarginTop.
    const long long top = (m < fr ? fr : m) - wMarginTop;
    const long long bottom =
        wMarginBottom + (static_cast<long long>(PrintAreaY(false)) + pi.nPaperLengthExtra + PrtStruct.src_margin.y) * f.y / 10;
    Out(conv.SetPageFormatEx(static_cast<DWORD>(top), static_cast<DWORD>(bottom)));
    SendESCKCom();
    Marker(MARK_STARTDOC_END);
}

// The paper dimension is resent at every page start, and the page count is ignored.
void CMWCmd_ESCP2_1::SendStartPageCmd(int)
{
    POINT f{};
    GetUSFact(&f);
    Out(conv.SetPaperDimension(static_cast<DWORD>(PaperWidth(f)), static_cast<DWORD>(PageLength(f))));
}

void CMWCmd_ESCP2_1::SendEndPageCmd()
{
    POINT f{};
    GetUSFact(&f);
    Marker(MARK_ENDPAGE_START);

    bool skipToFeeds = false;
    if (nEndRaster == 0) {
        if (PrtStruct.bin_ID != 7 && TopMarginItemSet()) {
            if (Opt(OPT_SP)) {
                ++nSkippedFeeds;
                skipToFeeds = true;
            }
        } else if (Opt(OPT_BS)) {
            Out(conv.LineFeed());
        } else if (Opt(OPT_SP)) {
            ++nSkippedFeeds;
            skipToFeeds = true;
        }
    }
    if (!skipToFeeds) {
        // The cut-sheet skip form is used only for an aborted page without SP.
        SendEndPageDimension(f, bAbortPage && !Opt(OPT_SP));
        Out(conv.FormFeed());
    }
    if (Opt(OPT_BR) && !bNoMorePages) {
        const long long N = RollFeeds(f);
        const long long feeds = N == nPagesOnSheet ? N - 1 : N;
        // Roll feeds are never sent here; under SP or without BS their count, with a negative
        // value taken as 0, is added to nSkippedFeeds.
        if (Opt(OPT_SP) || !Opt(OPT_BS)) {
            nSkippedFeeds += static_cast<INT>(std::max(0LL, feeds));
        }
    }
    Marker(MARK_ENDPAGE_END);
}

void CMWCmd_ESCP2_1::SendEndDocCmd()
{
    Marker(MARK_ENDDOC_START);
    Out(conv.ResetPrinter());
    Out(conv.StartRemote());
    // Load-default is sent when duplex is off, BJ is set or the page was aborted. The JX end
    // follows unless NJ is set, and the spooler is flushed after marker 2.
    if (!Opt(OPT_DP) || Opt(OPT_BJ) || bAbortPage) {
        Out(conv.LoadDefault());
    }
    if (!Opt(OPT_NJ)) {
        SendJXEndCmd();
    }
    Out(conv.EndRemote());
    Marker(MARK_ENDDOC_END);
    if (pSpooler != nullptr) {
        pSpooler->Flush();
    }
}

void CMWCmd_ESCP2_1::SendVPosCmd(unsigned int amount)
{
    Out(conv.SetRelVPosV2(amount));
}
