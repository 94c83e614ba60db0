// ESC/P2 job sequencer, variant 1: its own remote block and JX items, the
// 4-byte vertical move.
#pragma once

#include "output/mwcmd_escp2.h"

class CMWCmd_ESCP2_1 : public CMWCmd_ESCP2 {
public:
    using CMWCmd_ESCP2::CMWCmd_ESCP2;
    void SendStartDoc_RemoteCmd() override;
    void SendJXStartCmd() override;
    ~CMWCmd_ESCP2_1() override;
    void SendStartDocCmd(int bContinue) override;
    void SendStartPageCmd(int nPages) override;
    void SendEndPageCmd() override;
    void SendEndDocCmd() override;
    void SendVPosCmd(unsigned int amount) override;

protected:
    // The remote block; variant 2 leaves out "DP" and allows platen gaps
    // up to 6.
    void SendRemoteBlock(bool withDuplex, int platenGapLimit);
};
