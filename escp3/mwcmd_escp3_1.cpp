/*
 * Start and end of document for this variant. The start turns D4 off and resets twice, then sends
 * a remote block with the JX job items and the duplex, media, banner, trim, cut and paper-path
 * settings, and then the shared qlty step. The end leaves ESC/P3, closes the job in remote mode
 * and flushes the spooler.
 */
#include "core/tvspool.h"
#include "escp3/mwcmd_escp3.h"

CMWCmd_ESCP3_1::~CMWCmd_ESCP3_1() = default;

void CMWCmd_ESCP3_1::SendJXStartCmd()
{
    // The job items without the print mode's enable words.
    BuildJXStart(false);
}

void CMWCmd_ESCP3_1::SendStartDoc_RemoteCmd()
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    INT userMedia = 0;
    // Without a media option object, SendMediaId gets 0 and user media 0.
    const int hasUserMedia = pMediaOpt != nullptr ? pMediaOpt->Get_user_media_number(&userMedia) : 0;
    Out(conv.StartRemote());
    SendJXStartCmd();
    Out(conv.SetDuplex((Opt(OPT_DP) && Opt(OPT_TJ)) ? 1 : 0));
    SendMediaId(hasUserMedia, userMedia);
    Out(conv.SetBannerMode(Opt(OPT_BR) ? 1 : 0));
    // The trim banner value goes out as its high byte, then its low byte.
    Out(conv.SetTrimBannerMode(static_cast<BYTE>((pi.nTrimBanner >> 8) & 0xFF), static_cast<BYTE>(pi.nTrimBanner & 0xFF)));
    SendCutModes(false);
    Out(conv.SetPaperPathMode(static_cast<BYTE>(pi.sPaperPathA), static_cast<BYTE>(pi.sPaperPathB)));
    SendRemoteCmdBytes();
    Out(conv.EndRemote());
}

void CMWCmd_ESCP3_1::SendStartDocCmd(int)
{
    POINT f{};
    GetUSFact(&f);
    Marker(MARK_STARTDOC_START);
    Out(conv.SendD4OffMode());
    Out(conv.ResetPrinter());
    Out(conv.ResetPrinter());
    SendStartDoc_RemoteCmd();
    SendQualityAndEnter();
}

void CMWCmd_ESCP3_1::SendEndDocCmd()
{
    Marker(MARK_ENDDOC_START);
    Out(conv.EndESCP3Mode());
    Out(conv.StartRemote());
    // Defaults are reloaded unless duplex is on, OPT_BJ is off and the page was not aborted.
    if (!Opt(OPT_DP) || Opt(OPT_BJ) || bAbortPage != 0) {
        Out(conv.LoadDefault());
    }
    if (!Opt(OPT_NJ)) {
        SendJXEndCmd();
    }
    Out(conv.EndRemote());
    Marker(MARK_ENDDOC_END);
    pSpooler->Flush();
}
