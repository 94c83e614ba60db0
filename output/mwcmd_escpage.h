// ESC/Page job sequencer.
#pragma once

#include "output/mwcmd.h"

class CMWCmd_ESCPAGE : public CMWCmd {
public:
    using CMWCmd::CMWCmd;
    ~CMWCmd_ESCPAGE() override;
    void SendStartDocCmd(int bContinue) override;
    void SendStartPageCmd(int nPages) override;
    void SendEndPageCmd() override;
    void SendEndDocCmd() override;
    void SetColorOption(int a, int b, int c, int d, int e, int f, int gamma) override;
    void ResetColorOption();

    // Six color option bytes and the gamma, and whether they changed.
    INT nColorOption[7] = {0, 0, 0, 0, 0, 0, 0};
    // Starts set, so that the first page always sends its set-up.
    BOOL bColorOptionChanged = 1;

private:
    BOOL bColorOptionKnown = 0;  // SetColorOption has stored values
};
