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

    // Places a working band on the page. In: the valid rectangle (relative
    // to the band), the band's rectangle (page rows and columns), the band
    // details whose image frame is the band origin f, *rows = the band's
    // height, `bits` the band's rows (stride WidthBytes). Out: the image
    // object's columns x0..x1 and rows y0..y1, the rows to send (*rows),
    // the first data row, and `bits` moved to the first row to send. With
    // the edge flag the whole band width is placed, else the valid part; f
    // columns and rows of frame are taken off; in origin mode the rows count
    // from the page's first band. Returns the page width, or 0 when the band
    // cannot be placed (a position or row count below 0 or above 2^31 - 1,
    // or rows to skip past the band); the outputs are then not written.
    virtual unsigned int SetRectPos(const RECT* valid, const RECT* band, const OSDEP3* frame, unsigned int* x0,
                                    unsigned int* x1, unsigned int* y0, unsigned int* y1, unsigned int* rows,
                                    BANDBMP* bits, unsigned int* firstRow);
    // Fills the gap between the next expected band row and the band's top
    // with white rows (with the edge flag), then expects the row after the
    // band. 0, or -203 for a null rectangle.
    virtual int CheckEmptyBand(const RECT* band);

    // The rows of a four-byte band as one gray byte per pixel: black 0,
    // white 255, other pixels the composite-black mean of their red, green
    // and blue (bytes 0, 1, 2). Each row is padded with 0xFF to a multiple
    // of 8 pixels, and *stride becomes that padded width; `dst` needs rows x
    // that many bytes. Not on the band path: for a caller that wants gray
    // rows.
    static void ConvertRGBXto8BITGRAY(const std::uint8_t* src, int srcStride, int width, int rows,
                                      std::uint8_t* dst, int* stride);

    // The base's white-rows operation stays reachable beside the own one.
    using CIntentX::ExecEmptyBandOut;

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
    // Composite black by input type: 7 and 8 in place (in the front end's
    // own copy), 0 widened unless the encoder takes 8-bit gray. False for
    // another input type.
    bool CompositeBlack(Work& w);
    bool ConvertRGBXtoCompositBK(Work& w);
    bool ConvertBGRXtoCompositBK(Work& w);
    // Composite black of four-byte pixels, red first or blue first.
    template <bool BlueFirst>
    bool ConvertRGBXOrderToCompositBK(Work& w);
    // Widens 8-bit gray to g, g, g, 0 over the rows' full stride in the gray
    // buffer; the band goes on unchanged when no buffer can be had.
    void Convert8BITGRAYtoCompositBK(Work& w);
    void GetFlipHVBand(Work& w, bool h, bool v);
    // White rows for a gap of `count` rows from page row `row`: sent only
    // with the edge flag.
    int EmptyBandOut(unsigned int row, unsigned int count);
    // Sends the white rows in groups of 8; *row advances past the rows
    // sent. Always 0: a failed write ends the rows quietly.
    int ExecEmptyBandOut(unsigned int* row, unsigned int count);
    bool PortraitBandOut(Work& w, const OSDEP3* osdep);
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
