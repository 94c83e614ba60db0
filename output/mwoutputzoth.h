// The ESC/P2 output module: owns the microweave wrapper and hands it the
// halftoned lines.
#pragma once

#include "output/htinitstruct.h"
#include "core/zoth.h"
#include "output/ht8_p2p3.h"

class CMWOutput : public COutModule, public CTolvaOutput {
public:
    // An int thrown by the wrapper's constructor is thrown on unchanged.
    explicit CMWOutput(tagZOTHINITSTRUCT* init);
    ~CMWOutput() override;

    CMWOutput(const CMWOutput&) = delete;
    CMWOutput& operator=(const CMWOutput&) = delete;

    int RasterOut(unsigned int lines, unsigned int first, unsigned char** planes,
                  unsigned int stride) override;
    // The microweave engine fills gaps itself: nothing to do.
    int EmptyRasterOut(unsigned int lines, unsigned int first) override;
    CZOTH* GetZOTH() override { return pZOTH; }

private:
    CZOTH* pZOTH = nullptr;
};
