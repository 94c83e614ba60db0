// ESC/P2 job sequencer, variant 2: variant 1 without "DP" in its remote
// block.
#pragma once

#include "output/mwcmd_escp2_1.h"

class CMWCmd_ESCP2_2 : public CMWCmd_ESCP2_1 {
public:
    using CMWCmd_ESCP2_1::CMWCmd_ESCP2_1;
    void SendStartDoc_RemoteCmd() override;
    ~CMWCmd_ESCP2_2() override;
    void SendStartDocCmd(int bContinue) override;
};
