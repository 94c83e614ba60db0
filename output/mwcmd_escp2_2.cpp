// ESC/P2 job sequencer, variant 2.
#include "output/mwcmd_escp2_2.h"

CMWCmd_ESCP2_2::~CMWCmd_ESCP2_2() = default;

void CMWCmd_ESCP2_2::SendStartDoc_RemoteCmd()
{
    // Remote block without the duplex item, and with 7 passed as the platen gap limit.
    SendRemoteBlock(false, 7);
}

void CMWCmd_ESCP2_2::SendStartDocCmd(int bContinue)
{
    CMWCmd_ESCP2_1::SendStartDocCmd(bContinue);
}
