/*
 * Frames an ESC/P3 job for the base command writer. The start of document fills the job-wide qlty
 * fields in the command set, then resets the printer and switches into ESC/P3. Each page end
 * empties the band encoder before endp, or sends term and drops the encoder's rows when the page
 * was aborted. The end of document leaves ESC/P3. The command set and the encoder are reached
 * through pointers taken at construction.
 */
#include "escp3/mwcmd_escp3.h"

#include "core/tvspool.h"
#include "escp3/encodebuffer.h"
#include "escp3/escp3v1.h"

namespace {
// ex_option and mw_type bits the ESC/P3 sequences read that the base names
// have no name for.
constexpr int kOptCutPaperEmpty = 11;  // 0x800: skip empty pages, feed by the last write
constexpr int kModeColorMono = 7;      // mw_type 0x80
}  // namespace

CMWCmd_ESCP3::CMWCmd_ESCP3(const tagPRTSTRUCT3_12* job, tagPRTINFOSTRUCT* info, CTolvaSpooler* spooler,
                           CMediaOpt* media, tagCUTCMD* cut, tagTRIMINFO* trim, tagJOBDATA_6* jobdata,
                           CESCP3V1* commands, CEncodeBuffer* encoder)
    : CMWCmd(job, info, spooler, media, cut, trim, jobdata), pESCP3Cmd(commands), pEncodeBuffer(encoder)
{
}

CMWCmd_ESCP3::~CMWCmd_ESCP3() = default;

void CMWCmd_ESCP3::SendImage(void* image, unsigned int length)
{
    if (image != nullptr && length != 0) {
        SendRaw(image, length);
    }
}

void CMWCmd_ESCP3::SendQualityAndEnter()
{
    // The command set works out qlty's black-and-white value from the print format, OPT_CB and the
    // color-mono mode bit.
    std::uint8_t bw = 0;
    pESCP3Cmd->bSelectBlackAndWhitePrinting(PrtStruct.prt_format, Opt(OPT_CB) ? 1 : 0,
                                            Mode(kModeColorMono) ? 1 : 0, &bw);
    pESCP3Cmd->vSetqltyBlackAndWhitePrinting(bw);
    pESCP3Cmd->vSetqltyPrintingDirectionControl(Mode(MODE_HS) ? 0 : 1);
    // Micro weave and dot size keep only their low byte.
    pESCP3Cmd->vSetqltyMicroWeave(static_cast<std::uint8_t>(PrtInfo.sMWMode));
    pESCP3Cmd->vSetqltyDotSize(static_cast<std::uint8_t>(PrtInfo.bDotSize));
    if (Opt(OPT_BR)) {
        // Continuous paper: the sheet has no end.
        pESCP3Cmd->vSetmakeSheetHeight(0xFFFFFFFFu);
        pESCP3Cmd->vSetmakePrintAreaHeight(0xFFFFFFFFu);
    }
    Out(conv.ResetPrinter());
    Out(conv.StartESCP3Mode());
    Marker(MARK_STARTDOC_END);
}

void CMWCmd_ESCP3::SendStartDocCmd(int)
{
    SendStartDocHead();
    // Remote flag 0x0400 skips the base remote job block; qlty and the mode switch are sent either
    // way.
    if ((PrtInfo.wRemoteFlags & 0x0400) == 0) {
        CMWCmd::SendStartDoc_RemoteCmd();
    }
    SendQualityAndEnter();
}

void CMWCmd_ESCP3::SendEndPageCmd()
{
    if (bAbortPage == 1) {
        // The page is cut off where it stands; the rows the encoder still
        // holds belong to it and are dropped.
        Marker(MARK_ENDPAGE_START);
        pESCP3Cmd->vSettermEject(0);
        SendImage(pESCP3Cmd->pvGet_TerminatePage(), pESCP3Cmd->uiGetLength_TerminatePage());
        SendResetAndCutAtOnce();
        Out(conv.FormFeed());
        Marker(MARK_ENDPAGE_END);
        pEncodeBuffer->vResetPage();
        return;
    }
    // The encoder's held rows go out before marker 3, so they are sent as part of the page's data.
    pEncodeBuffer->bFlushENCODEBuff();
    Marker(MARK_ENDPAGE_START);
    if (Opt(OPT_BR)) {
        // On continuous paper the filler object is written unless the empty-page option or
        // empty-page mode is on, and endp never ejects.
        if (!Opt(kOptCutPaperEmpty) && bEmptyPageMode == 0) {
            pEncodeBuffer->bOutBunnerObject();
        }
        pESCP3Cmd->vSetendpEject(0);
        SendImage(pESCP3Cmd->pvGet_EndOfPage(), pESCP3Cmd->uiGetLength_EndOfPage());
    } else if (pEncodeBuffer->ulGetNextRaster() == 0 && Opt(kOptCutPaperEmpty)) {
        ++nSkippedFeeds;
    } else {
        // Otherwise endp ejects only when the empty-page option is off.
        pESCP3Cmd->vSetendpEject(Opt(kOptCutPaperEmpty) ? 0 : 1);
        SendImage(pESCP3Cmd->pvGet_EndOfPage(), pESCP3Cmd->uiGetLength_EndOfPage());
    }
    Marker(MARK_ENDPAGE_END);
}

void CMWCmd_ESCP3::SendEndDocCmd()
{
    Marker(MARK_ENDDOC_START);
    Out(conv.EndESCP3Mode());
    SendEndDocRemote(false);
}
