// The ESC/P3 command sets.
//
// An ESC/P3 job talks to the printer in tagged commands: ESC, a class
// letter, a big-endian 16-bit parameter length (the bytes after offset 8),
// a four-letter tag and a run of fields "<letter>:<value>" with big-endian
// multi-byte values. A command set keeps the byte image of each of the eight
// commands (qlty, slut, make, proc, endp, term, mkim, dsnd), built once from
// fixed default images; the front end, the band encoders and the job
// sequencers change single fields through the setters and send the images
// unchanged. The object itself never sends anything.
//
// CESCP3V1 is the interface: every operation is an empty one (null images,
// length 0, setters that do nothing, getters that answer 0). CESCP3V1_1
// (escp3v1_1.h) is command set 1 (with the user-LUT "slut" command and the
// fixed 49-byte qlty), CESCP3V1_2 (escp3v1_2.h) command set 2 (no slut, a
// variable-length qlty with intent, unit number, colour-management subtype
// and photo fields, and a 49-byte mkim with a format field). Both build on
// CESCP3V1Images below, which holds what they share.
#pragma once

#include <cstdint>
#include <vector>

#include "core/tvosdep.h"

class CESCP3V1 {
public:
    // Source resolution, print resolution, sheet size, print area size,
    // margin (x left, y top). The interface ignores them.
    CESCP3V1(tagPOINT, tagPOINT, tagPOINT, tagPOINT, const tagPOINT&) {}
    virtual ~CESCP3V1() = default;

    CESCP3V1(const CESCP3V1&) = delete;
    CESCP3V1& operator=(const CESCP3V1&) = delete;

    virtual void* pvGet_SetPrintingQuality() { return nullptr; }
    virtual void* pvGet_SetUserDefinedLUT() { return nullptr; }
    virtual void* pvGet_MakePage() { return nullptr; }
    virtual void* pvGet_Proceed() { return nullptr; }
    virtual void* pvGet_EndOfPage() { return nullptr; }
    virtual void* pvGet_TerminatePage() { return nullptr; }
    virtual void* pvGet_MakeImageObject() { return nullptr; }
    virtual void* pvGet_SendData() { return nullptr; }
    virtual unsigned int uiGetLength_SetPrintingQuality() { return 0; }
    virtual unsigned int uiGetLength_SetUserDefinedLUT() { return 0; }
    virtual unsigned int uiGetLength_MakePage() { return 0; }
    virtual unsigned int uiGetLength_Proceed() { return 0; }
    virtual unsigned int uiGetLength_EndOfPage() { return 0; }
    virtual unsigned int uiGetLength_TerminatePage() { return 0; }
    virtual unsigned int uiGetLength_MakeImageObject() { return 0; }
    virtual unsigned int uiGetLength_SendData() { return 0; }

    virtual void vSetqltyCommandHeaderSize(std::uint16_t) {}
    virtual std::uint8_t ucGetqltyCommandHeaderSize() { return 0; }
    virtual void vSetqltyBlackAndWhitePrinting(std::uint8_t) {}
    virtual std::uint8_t ucGetqltyBlackAndWhitePrinting() { return 0; }
    virtual void vSetqltyMicroWeave(std::uint8_t) {}
    virtual std::uint8_t ucGetqltyMicroWeave() { return 0; }
    virtual void vSetqltyPrintingDirectionControl(std::uint8_t) {}
    virtual std::uint8_t ucGetqltyPrintingDirectionControl() { return 0; }
    virtual void vSetqltyDotSize(std::uint8_t) {}
    virtual std::uint8_t ucGetqltyDotSize() { return 0; }
    virtual void vSetqltyHorizontalResolution(std::uint16_t) {}
    virtual std::uint16_t usGetqltyHorizontalResolution() { return 0; }
    virtual void vSetqltyVerticalResolution(std::uint16_t) {}
    virtual std::uint16_t usGetqltyVerticalResolution() { return 0; }
    virtual void vSetqltyHalftone(std::uint8_t) {}
    virtual std::uint8_t ucGetqltyHalftone() { return 0; }
    virtual void vSetqltyHtSubType(std::uint8_t) {}
    virtual std::uint8_t ucGetqltyHtSubType() { return 0; }
    virtual void vSetqltyIdOfUserDefinedLUT(std::uint16_t) {}
    virtual std::uint16_t usGetqltyIdOfUserDefinedLUT() { return 0; }
    virtual void vSetqltyHorizontalDevelopmentResolution(std::uint16_t) {}
    virtual std::uint16_t usGetqltyDevelopmentResolution() { return 0; }
    virtual void vSetqltyOverprint(std::uint16_t) {}
    virtual std::uint16_t usGetqltyOverprint() { return 0; }
    virtual void vSetqltyUpperSkip(std::uint8_t) {}
    virtual std::uint8_t ucGetqltyUpperSkip() { return 0; }
    // The LUT id and the byte count of the table data that follow slut.
    virtual void vSetslutId(unsigned short) {}
    virtual std::uint16_t usGetslutId() { return 0; }
    virtual void vSetslutDataLength(unsigned int) {}
    virtual std::uint32_t ulGetslutDataLength() { return 0; }
    virtual void vSetmakeDenominator(std::uint16_t) {}
    virtual std::uint16_t usGetmakeDenominator() { return 0; }
    virtual void vSetmakeSheetWidth(std::uint32_t) {}
    virtual std::uint32_t ulGetmakeSheetWidth() { return 0; }
    virtual void vSetmakeSheetHeight(std::uint32_t) {}
    virtual std::uint32_t ulGetmakeSheetHeight() { return 0; }
    virtual void vSetmakeTopMargin(std::uint32_t) {}
    virtual std::uint32_t ulGetmakeTopMargin() { return 0; }
    virtual void vSetmakeLeftMargin(std::uint32_t) {}
    virtual std::uint32_t ulGetmakeLeftMargin() { return 0; }
    virtual void vSetmakePrintAreaWidth(std::uint32_t) {}
    virtual std::uint32_t ulGetmakePrintAreaWidth() { return 0; }
    virtual void vSetmakePrintAreaHeight(std::uint32_t) {}
    virtual std::uint32_t ulGetmakePrintAreaHeight() { return 0; }
    virtual void vSetmakeArrangement(std::uint8_t) {}
    virtual std::uint8_t ucGetmakeArrangement() { return 0; }
    virtual void vSetendpEject(std::uint8_t) {}
    virtual std::uint8_t ucGetendpEject() { return 0; }
    virtual void vSettermEject(std::uint8_t) {}
    virtual std::uint8_t ucGettermEject() { return 0; }
    virtual void vSetmkimObjectNumber(std::uint16_t) {}
    virtual std::uint16_t usGetmkimObjectNumber() { return 0; }
    virtual void vSetmkimDenominator(std::uint16_t) {}
    virtual std::uint16_t usGetmkimDenominator() { return 0; }
    virtual void vSetmkimHorizontalPosition(std::uint32_t) {}
    virtual std::uint32_t ulGetmkimHorizontalPosition() { return 0; }
    virtual void vSetmkimVerticalPosition(std::uint32_t) {}
    virtual std::uint32_t ulGetmkimVerticalPosition() { return 0; }
    virtual void vSetmkimPrintingAreaWidth(std::uint32_t) {}
    virtual std::uint32_t ulGetmkimPrintingAreaWidth() { return 0; }
    virtual void vSetmkimPrintingAreaHeight(std::uint32_t) {}
    virtual std::uint32_t ulGetmkimPrintingAreaHeight() { return 0; }
    virtual void vSetdsndObjectNumber(std::uint16_t) {}
    virtual std::uint16_t usGetdsndObjectNumber() { return 0; }
    virtual void vSetdsndStatus(std::uint16_t) {}
    virtual std::uint16_t usGetdsndStatus() { return 0; }
    virtual void vSetdsndDataLength(std::uint32_t) {}
    virtual std::uint32_t ulGetdsndDataLength() { return 0; }
    virtual void vSetmkimVerticalJpegPosition(std::uint32_t) {}
    virtual std::uint32_t ulGetmkimVerticalJpegPosition() { return 0; }
    virtual void vSetOffsetSetted(bool) {}
    virtual bool bGetOffsetSetted() { return false; }
    // Halftone code for qlty "F:" from a print-mode value and the page's
    // halftone type; false leaves *result as it was.
    virtual bool bSelectHalftone(int, int, std::uint8_t* result)
    {
        if (result != nullptr) *result = 0;
        return false;
    }
    // Code for qlty "B:" from the print format, the black-and-white option
    // bit and the colour black-and-white mode bit.
    virtual bool bSelectBlackAndWhitePrinting(int, int, int, std::uint8_t* result)
    {
        if (result != nullptr) *result = 0;
        return false;
    }
    // Gamma, brightness, contrast, saturation, red, green, blue strength,
    // value count, values.
    virtual void vSetqltyPhoto(int, int, int, int, int, int, int, int, const int*) {}
    virtual void vSetqltyUnitNumber(std::uint32_t) {}
    virtual void vSetqltyIntent(int) {}
    virtual void vSetmkimFormat(std::uint8_t) {}
    virtual void vSetqltyCmSubType(int) {}

    static std::uint16_t ESCP3V1_EndianConvert(std::uint16_t v)
    {
        return static_cast<std::uint16_t>((v >> 8) | (v << 8));
    }
    static std::uint32_t ESCP3V1_EndianConvert(std::uint32_t v)
    {
        return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }

protected:
    CESCP3V1() = default;
};

// What both command sets share: the images, the host-order copies of the
// multi-byte fields and every field whose place is the same in both sets.
class CESCP3V1Images : public CESCP3V1 {
public:
    void* pvGet_SetPrintingQuality() override { return qlty.data(); }
    void* pvGet_MakePage() override { return make.data(); }
    void* pvGet_Proceed() override { return proc.data(); }
    void* pvGet_EndOfPage() override { return endp.data(); }
    void* pvGet_TerminatePage() override { return term.data(); }
    void* pvGet_MakeImageObject() override { return mkim.data(); }
    void* pvGet_SendData() override { return dsnd.data(); }
    unsigned int uiGetLength_MakePage() override { return 51; }
    unsigned int uiGetLength_Proceed() override { return 8; }
    unsigned int uiGetLength_EndOfPage() override { return 11; }
    unsigned int uiGetLength_TerminatePage() override { return 11; }
    unsigned int uiGetLength_SendData() override { return 22; }

    void vSetqltyCommandHeaderSize(std::uint16_t v) override { Put16(qlty, 2, v); }
    std::uint8_t ucGetqltyCommandHeaderSize() override
    {
        return static_cast<std::uint8_t>(Get16(qlty, 2));
    }
    void vSetqltyBlackAndWhitePrinting(std::uint8_t v) override { qlty[10] = v; }
    std::uint8_t ucGetqltyBlackAndWhitePrinting() override { return qlty[10]; }
    void vSetqltyMicroWeave(std::uint8_t v) override { qlty[13] = v; }
    std::uint8_t ucGetqltyMicroWeave() override { return qlty[13]; }
    void vSetqltyPrintingDirectionControl(std::uint8_t v) override { qlty[16] = v; }
    std::uint8_t ucGetqltyPrintingDirectionControl() override { return qlty[16]; }
    void vSetqltyDotSize(std::uint8_t v) override { qlty[19] = v; }
    std::uint8_t ucGetqltyDotSize() override { return qlty[19]; }
    void vSetqltyHorizontalResolution(std::uint16_t v) override { Put16(qlty, 22, usHRes = v); }
    std::uint16_t usGetqltyHorizontalResolution() override { return usHRes; }
    void vSetqltyVerticalResolution(std::uint16_t v) override { Put16(qlty, 26, usVRes = v); }
    std::uint16_t usGetqltyVerticalResolution() override { return usVRes; }
    void vSetqltyHalftone(std::uint8_t v) override { qlty[30] = v; }
    std::uint8_t ucGetqltyHalftone() override { return qlty[30]; }
    void vSetqltyIdOfUserDefinedLUT(std::uint16_t v) override { Put16(qlty, lutAt, usLutId = v); }
    std::uint16_t usGetqltyIdOfUserDefinedLUT() override { return usLutId; }
    void vSetqltyHorizontalDevelopmentResolution(std::uint16_t v) override
    {
        Put16(qlty, devAt, usDevRes = v);
    }
    std::uint16_t usGetqltyDevelopmentResolution() override { return usDevRes; }

    void vSetmakeDenominator(std::uint16_t v) override { Put16(make, 10, usMakeDen = v); }
    std::uint16_t usGetmakeDenominator() override { return usMakeDen; }
    void vSetmakeSheetWidth(std::uint32_t v) override { Put32(make, 14, ulSheetW = v); }
    std::uint32_t ulGetmakeSheetWidth() override { return ulSheetW; }
    void vSetmakeSheetHeight(std::uint32_t v) override { Put32(make, 20, ulSheetH = v); }
    std::uint32_t ulGetmakeSheetHeight() override { return ulSheetH; }
    void vSetmakeTopMargin(std::uint32_t v) override { Put32(make, 26, ulTop = v); }
    std::uint32_t ulGetmakeTopMargin() override { return ulTop; }
    void vSetmakeLeftMargin(std::uint32_t v) override { Put32(make, 32, ulLeft = v); }
    std::uint32_t ulGetmakeLeftMargin() override { return ulLeft; }
    void vSetmakePrintAreaWidth(std::uint32_t v) override { Put32(make, 38, ulAreaW = v); }
    std::uint32_t ulGetmakePrintAreaWidth() override { return ulAreaW; }
    void vSetmakePrintAreaHeight(std::uint32_t v) override { Put32(make, 44, ulAreaH = v); }
    std::uint32_t ulGetmakePrintAreaHeight() override { return ulAreaH; }
    void vSetmakeArrangement(std::uint8_t v) override { make[50] = v; }
    std::uint8_t ucGetmakeArrangement() override { return make[50]; }
    void vSetendpEject(std::uint8_t v) override { endp[10] = v; }
    std::uint8_t ucGetendpEject() override { return endp[10]; }
    void vSettermEject(std::uint8_t v) override { term[10] = v; }
    std::uint8_t ucGettermEject() override { return term[10]; }
    void vSetmkimObjectNumber(std::uint16_t v) override { Put16(mkim, 10, usObj = v); }
    std::uint16_t usGetmkimObjectNumber() override { return usObj; }
    void vSetmkimDenominator(std::uint16_t v) override { Put16(mkim, 14, usMkimDen = v); }
    std::uint16_t usGetmkimDenominator() override { return usMkimDen; }
    void vSetmkimHorizontalPosition(std::uint32_t v) override { Put32(mkim, 18, ulX = v); }
    std::uint32_t ulGetmkimHorizontalPosition() override { return ulX; }
    void vSetmkimVerticalPosition(std::uint32_t v) override { Put32(mkim, 24, ulY = v); }
    std::uint32_t ulGetmkimVerticalPosition() override { return ulY; }
    void vSetmkimPrintingAreaWidth(std::uint32_t v) override { Put32(mkim, 30, ulW = v); }
    std::uint32_t ulGetmkimPrintingAreaWidth() override { return ulW; }
    void vSetmkimPrintingAreaHeight(std::uint32_t v) override { Put32(mkim, 36, ulH = v); }
    std::uint32_t ulGetmkimPrintingAreaHeight() override { return ulH; }
    void vSetmkimVerticalJpegPosition(std::uint32_t v) override { Put32(mkim, 42, ulJ = v); }
    std::uint32_t ulGetmkimVerticalJpegPosition() override { return ulJ; }
    void vSetdsndObjectNumber(std::uint16_t v) override { Put16(dsnd, 10, usDsndObj = v); }
    std::uint16_t usGetdsndObjectNumber() override { return usDsndObj; }
    void vSetdsndStatus(std::uint16_t v) override { Put16(dsnd, 14, usStatus = v); }
    std::uint16_t usGetdsndStatus() override { return usStatus; }
    void vSetdsndDataLength(std::uint32_t v) override { Put32(dsnd, 18, ulDataLen = v); }
    std::uint32_t ulGetdsndDataLength() override { return ulDataLen; }
    void vSetOffsetSetted(bool v) override { bOffset = v; }
    bool bGetOffsetSetted() override { return bOffset; }

protected:
    using Image = std::vector<std::uint8_t>;
    // Builds the images shared by both sets from the constructor's values;
    // lutAt / devAt are the value offsets of qlty "L:" and "X:".
    CESCP3V1Images(const Image& qltyDefault, const Image& mkimDefault, int lutOffset, int devOffset,
                   tagPOINT src, tagPOINT prt, tagPOINT sheet, tagPOINT area, const tagPOINT& margin);

    // The 46-byte mkim default image of set 1, which set 2 extends.
    static const Image& Mkim46();

    // Big-endian field writes and reads at a value offset of an image.
    static void Put16(Image& im, int at, std::uint16_t v);
    static void Put32(Image& im, int at, std::uint32_t v);
    static std::uint16_t Get16(const Image& im, int at);

    Image qlty, slut, make, proc, endp, term, mkim, dsnd;
    int lutAt;
    int devAt;
    // Host-order copies of the multi-byte fields.
    std::uint16_t usDevRes = 0, usHRes = 0, usVRes = 0, usLutId = 0, usSlutId = 0;
    std::uint32_t ulSlutLen = 0;
    std::uint16_t usMakeDen = 0;
    std::uint32_t ulSheetW = 0, ulSheetH = 0, ulTop = 0, ulLeft = 0, ulAreaW = 0, ulAreaH = 0;
    std::uint16_t usObj = 0, usMkimDen = 0;
    std::uint32_t ulX = 0, ulY = 0, ulW = 0, ulH = 0, ulJ = 0;
    std::uint16_t usDsndObj = 0, usStatus = 1;
    std::uint32_t ulDataLen = 0;
    bool bOffset = false;
};
