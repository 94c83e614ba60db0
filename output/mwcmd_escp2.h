// ESC/P2 job sequencers: start and end of document and page.
#pragma once

#include "output/mwcmd.h"

class CMWCmd_ESCP2 : public CMWCmd {
public:
    using CMWCmd::CMWCmd;
    ~CMWCmd_ESCP2() override;
    void SendStartDocCmd(int bContinue) override;
    void SendStartPageCmd(int nPages) override;
    void SendEndPageCmd() override;
    void SendEndDocCmd() override;

protected:
    // The closing steps of a page end without the 8000h family rules.
    void SendClosingFeeds(const POINT& f);
    // The page-end paper dimension (ESC ( S W, fy x (C + E) / 10).
    void SendEndPageDimension(const POINT& f, bool abortForm);
};
