// ESC/P3 job sequencers: the commands that frame an ESC/P3 document and
// each of its pages.
//
// Start of document: printer reset, the remote-mode job block, the
// job-wide qlty fields and the switch into ESC/P3. End of page: the band
// encoder's held rows, the end-of-page filler on continuous paper, endp
// (term for an aborted page). End of document: leave ESC/P3 and close the
// job in remote mode. Spooler markers bracket each sequence: 9 ... 10 the
// start of document, 3 ... 4 each page end, 1 ... 2 the end of document.
//
// CMWCmd_ESCP3_1 has its own start of document, remote job block and JX
// job information, and a shorter end of document.
#pragma once

#include "output/mwcmd.h"

class CESCP3V1;
class CEncodeBuffer;

class CMWCmd_ESCP3 : public CMWCmd {
public:
    // The command set and the encoder are not owned.
    CMWCmd_ESCP3(const tagPRTSTRUCT3_12* job, tagPRTINFOSTRUCT* info, CTolvaSpooler* spooler, CMediaOpt* media,
                 tagCUTCMD* cut, tagTRIMINFO* trim, tagJOBDATA_6* jobdata, CESCP3V1* commands,
                 CEncodeBuffer* encoder);
    ~CMWCmd_ESCP3() override;
    void SendStartDocCmd(int bContinue) override;
    // Pages are opened by the band front end's make command.
    void SendStartPageCmd(int) override {}
    void SendEndPageCmd() override;
    void SendEndDocCmd() override;

protected:
    // Step shared by both start-of-document sequences: the qlty fields that
    // hold for the whole job, make's heights on continuous paper, ESC @ and
    // the switch into ESC/P3, then marker 10.
    void SendQualityAndEnter();
    // Sends a command image of the command set.
    void SendImage(void* image, unsigned int length);

    CESCP3V1* pESCP3Cmd;
    CEncodeBuffer* pEncodeBuffer;
};

class CMWCmd_ESCP3_1 : public CMWCmd_ESCP3 {
public:
    using CMWCmd_ESCP3::CMWCmd_ESCP3;
    ~CMWCmd_ESCP3_1() override;
    void SendStartDoc_RemoteCmd() override;
    void SendJXStartCmd() override;
    void SendStartDocCmd(int bContinue) override;
    void SendEndDocCmd() override;
};
