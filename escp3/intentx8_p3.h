// The ESC/P3 band front end.
//
// Built per page (or kept across pages while ResetPage allows) in place of
// the ESC/P2 band pipeline. It sends qlty once when built and make at each
// page start, and turns each band into continuous-tone rows for the band
// encoder: 16-to-8-bit reduction, rotation for portrait output, composite
// black for black-and-white printing, flips, white rows for the gaps between
// bands, and the image object's place on the page. Every change is made in
// the front end's own buffers: afterwards the base band pipeline runs on the
// caller's band as it came, for the engine's dot counts only (an ESC/P3 page
// has no output module).
#pragma once

#include <cstdint>
#include <vector>

#include "output/intentx8_p2p3.h"

class CIntentX_ESCP3 : public CIntentX {
public:
    // Throws "HT Exception" when the command set has no code for the
    // page's halftone type, "Illegal Parameter Exception" when the encoder
    // cannot take the input type (or an ESC/P3 object is missing), and the
    // base's int codes.
    CIntentX_ESCP3(tagHTINITSTRUCT* init, int rotate, unsigned short overprint);
    ~CIntentX_ESCP3() override;

    int ResetPage(tagHTINITSTRUCT* init) override;
    // 0, -203 (a band that cannot be placed or written), -10 (no memory for
    // the 16-bit reduction).
    int BandOut(RECT* clip, BANDBMP* band, BANDBMP* attributes, RECT* image, OSDEP3* osdep) override;
    int EmptyPageEndOut(int flag) override;
    int EmptyPageEndFlush(int flag) override;
    // The core's horizontal flip does not apply to ESC/P3 bands.
    using CIntentX::GetFlipHBand;
    int GetFlipHBand(BANDBMP*, int, RECT*, RECT*) override { return 0; }
    // Sends make, then starts the engine page; -15 when the spooler fails.
    int StartPage() override;

    // Page row of the next expected band (for tests).
    unsigned int NextBandRow() const { return nNext; }

private:
    // A band being prepared: rows `stride` bytes apart from `bits`, `size`
    // bytes in all; `rect` in page rows and columns, `valid` relative to it.
    struct Work {
        std::uint8_t* bits;
        int stride;
        std::int64_t size;
        RECT rect;
        RECT valid;
        int bpp;
    };

    bool Reduce16(BANDBMP* band, const RECT& image, Work& w);
    bool GetPortraitBand(Work& w);
    // Makes the working band a copy of its own before it is changed.
    bool OwnCopy(Work& w);
    bool CompositeBlack(Work& w);
    void GetFlipHVBand(Work& w, bool h, bool v);
    int CheckEmptyBand(const RECT& band);
    int EmptyBandOut(unsigned int row, unsigned int count);
    bool PortraitBandOut(Work& w);
    // The white rows of the gaps: 8 rows of the geometry's width + 1 pixels.
    bool EnsureBlank();

    int bBW = 0;
    int bRotate = 0;
    unsigned short wOverprint = 0;
    unsigned int ulVOrigin = 0xFFFFFFFFu;
    unsigned int nTrailPos = 0;
    int bOriginMode = 0;
    unsigned int ulDither = 0;
    bool bEnc8Gray = false;
    int nBpp = 1;             // bytes per pixel of the input type
    unsigned int nNext = 0;   // next expected band row
    unsigned int nOrigin = 0; // band origin (the image frame value)
    unsigned int nTrail[2] = {};
    std::vector<std::uint8_t> rot;
    std::vector<std::uint8_t> gray;
    std::vector<std::uint8_t> half;   // 16-bit bands reduced to 8 bits
    std::vector<std::uint8_t> blank;
    int nBlankBpp = 0;
};
