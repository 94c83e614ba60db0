// The ESC/P3 band encoders.
//
// A band encoder turns the continuous-tone rows of the front end's bands
// into ESC/P3 image objects: per object a mkim command (position and size),
// a proc command and the compressed data in dsnd chunks. Every object sent
// from inside a page holds a whole number of 8-row strips: the rows left
// over at the bottom of a band wait in an 8-row strip buffer until the next
// band (or the page end) completes them.
//
// CEncodeBuffer codes each object as one JPEG stream (the project's own
// writer, CJpegAPI); CEncodeJpegBuffer (encodejpegbuffer.h) chooses 8-bit
// baseline JPEG, CEncodeJpegPlusBuffer (encodejpegplusbuffer.h) 12-bit JPEG.
// CEncodeRhv2Buffer (encoderhv2buffer.h) codes each group of up to 8 rows as
// one lossless RHV2 object.
//
// Positions and sizes count pixels at the denominator's resolution; page
// rows count from the top of the page, plus a base position that moves by
// whole page heights on continuous paper.
#pragma once

#include <cstdint>

#include "core/tvosdep.h"
#include "escp3/cjpegapi.h"

class CTolvaSpooler;
class CESCP3V1;

// The gray of a red, green, blue pixel in black-and-white printing: the
// weighted mean 30 : 59 : 11, rounded down.
inline std::uint8_t CompositeGray(int r, int g, int b)
{
    return static_cast<std::uint8_t>((30 * r + 59 * g + 11 * b) / 100);
}

// Rows handed to the encoder: row r starts at pbBits + r x stride (the
// stride is passed alongside). Columns [left, right), rows [top, bottom).
struct ESCP3_tagBitmapParam {
    std::uint8_t* pbBits;
    std::int32_t nBufferSize;  // bytes of the row buffer
    std::int32_t left;
    std::int32_t top;          // advanced as the encoder takes rows
    std::int32_t right;
    std::int32_t bottom;       // lowered when the encoder holds back rows
};

// Where the rows go on the page.
struct ESCP3_tagTargetPositionForBitmap {
    std::uint32_t ulHorizontalPosition;    // mkim "X:"
    std::uint32_t ulVerticalPosition;      // mkim "Y:"
    std::uint32_t ulPrintingAreaWidth;     // mkim "W:"
    std::uint32_t ulPrintingAreaHeight;    // mkim "H:"
    std::uint32_t ulVerticalJpegPosition;  // mkim "J:": page row of the first data row
    std::uint32_t ulLineCount;             // data rows
};

class CEncodeBuffer {
public:
    CEncodeBuffer(CTolvaSpooler* spooler, CESCP3V1* commands, unsigned int pageHeight);
    virtual ~CEncodeBuffer();

    CEncodeBuffer(const CEncodeBuffer&) = delete;
    CEncodeBuffer& operator=(const CEncodeBuffer&) = delete;

    // Page row after the last data row handed in on this page.
    virtual unsigned long ulGetNextRaster() { return ulNextRaster; }
    // Sends the end-of-page filler: a white block 8 pixels wide whose last
    // row is the page's last row, so the page image reaches its full height.
    // The rows printed count from the page's own top (the base position):
    // on a roll whose first page is taller than the later ones, a page
    // printed to its end gets no filler over its last rows.
    virtual bool bOutBunnerObject();
    // Roll page bookkeeping: the base position moves by one page height.
    virtual void vBaseVPositionIncriment() { ulBaseVPosition += ulPageHeight; }
    virtual void vBaseVPositionDecriment() { ulBaseVPosition -= ulPageHeight; }
    virtual unsigned long ulGetBaseVPosition() { return ulBaseVPosition; }
    virtual void vResetBaseVPosition() { ulBaseVPosition = 0; }
    // Bottom edge of the last image object sent.
    virtual unsigned long ulGetLastWritePos() { return ulLastWritePos; }
    // Chooses the coding for the front end's pixel format (0 gray, 4, 7
    // RGBX, 8 BGRX) and keeps the position denominator; false for a format
    // the encoder cannot take.
    virtual bool bInitEncodeBuffa(unsigned int denominator, int inputType, int printFormat,
                                  const tagPOINT& printResolution);
    // Takes a band's rows (see the source for the strip rules). With
    // accumulate false the rows go out as one object at once.
    virtual bool bWriteENCODEBuff(ESCP3_tagBitmapParam* rows, int stride,
                                  ESCP3_tagTargetPositionForBitmap* target, bool accumulate);
    // Sends the rows held in the strip; true when none are held.
    virtual bool bFlushENCODEBuff();
    virtual void ResetPageHeight(unsigned int lines) { ulPageHeight = lines; }
    // False: the JPEG encoders want 4 bytes per pixel.
    virtual bool bCanInput8bitGray() { return false; }
    virtual std::uint8_t* pvPixelToAddress(std::uint8_t* base, int x, int y, std::int16_t bytesPerPixel,
                                           int stride);
    // Sends one image object: mkim, proc, the coded rows in dsnd chunks.
    virtual bool bConvertAndSend(ESCP3_tagBitmapParam* rows, ESCP3_tagTargetPositionForBitmap* target);

    // Start of a page, and an aborted page: the next raster and the last
    // write position start again at 0 and the rows held in the strip are
    // dropped (they belong to the previous or the aborted page).
    void vResetPage();
    // Rows held in the strip (0 to 7 between calls).
    int nHeldRows() const { return sStripRows; }

protected:
    // A block of `bytes` bytes from the core's allocator (zero-filled); null
    // when the size does not fit its int argument or memory is short.
    static std::uint8_t* Alloc(std::int64_t bytes);
    // Sends a dsnd chunk: status, then `length` bytes of data.
    void SendChunk(std::uint16_t status, const std::uint8_t* data, std::uint32_t length);
    // Fills the mkim fields from the target and sends mkim and proc; keeps
    // the last write position.
    void SendObjectHead(const ESCP3_tagTargetPositionForBitmap& target);
    // Sends the strip (its real row count) as one object.
    bool SendStrip();
    // Checks rows against their buffer and the stride: columns and rows in
    // order, the last row inside nBufferSize (when given).
    bool RowsFit(const ESCP3_tagBitmapParam& rows, int stride, int bytesPerPixel) const;

    ESCP3_tagBitmapParam strip = {};
    ESCP3_tagTargetPositionForBitmap stripTarget = {};
    std::int16_t sStripRows = 0;
    SDataPattern settings = {};
    std::int16_t sBytesPerPixel = 0;
    int nStride = 0;
    std::uint32_t ulDenominator = 0;
    CTolvaSpooler* pSpooler;
    CESCP3V1* pCommands;
    std::uint8_t* pWindow = nullptr;
    int nWindowSize = 32768;
    int nWindowFill = 0;
    std::uint32_t ulBaseVPosition = 0;
    std::uint32_t ulPageHeight;
    int nInputType = 0;
    int nPrintFormat = 0;
    std::uint32_t ulLastWritePos = 0;
    std::uint32_t ulNextRaster = 0;
    int nStripStride = 0;  // stride of the rows held in the strip

private:
    // The JPEG settings of the subclass: DC16 flag and DQT scale (12-bit
    // precision unless a subclass says otherwise).
    virtual void JpegPrecision(int& dc16, int& dqtScale) const
    {
        dc16 = 1;
        dqtScale = 16;
    }
};
