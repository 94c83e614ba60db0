// The ESC/P3 command sets: every command image as built, and the setters,
// against bytes worked out by hand from the command layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "escp3/escp3v1_1.h"
#include "escp3/escp3v1_2.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies `n` bytes of a command image into a vector so it can be compared with the expected bytes;
// a null image gives an empty vector whatever `n` is.
Bytes Image(void* p, unsigned int n)
{
    if (p == nullptr) return {};
    auto* b = static_cast<std::uint8_t*>(p);
    return Bytes(b, b + n);
}

// Source 300 x 600, print 720 x 720, sheet 4000 x 5000, area 3900 x 4800,
// margin left 50, top 100.
template <class Set>
std::unique_ptr<CESCP3V1> Make()
{
    // Returns the set through the CESCP3V1 interface, so every test below calls the getters and
    // setters as the interface declares them.
    return std::make_unique<Set>(tagPOINT{300, 600}, tagPOINT{720, 720}, tagPOINT{4000, 5000},
                                 tagPOINT{3900, 4800}, tagPOINT{50, 100});
}

// Development resolution D = max(300, 600) = 600 = 02 58; 720 = 02 D0;
// 4000 = 00 00 0F A0, 5000 = 00 00 13 88, 3900 = 00 00 0F 3C,
// 4800 = 00 00 12 C0, 100 = 64, 50 = 32.
const Bytes kMake = {0x1B, 0x70, 0x00, 0x2B, 'm', 'a', 'k', 'e', 'D', ':', 0x02, 0x58,
                     'M', ':', 0x00, 0x00, 0x0F, 0xA0, 'N', ':', 0x00, 0x00, 0x13, 0x88,
                     'T', ':', 0x00, 0x00, 0x00, 0x64, 'L', ':', 0x00, 0x00, 0x00, 0x32,
                     'W', ':', 0x00, 0x00, 0x0F, 0x3C, 'H', ':', 0x00, 0x00, 0x12, 0xC0, 'A', ':', 0x02};
// 46 bytes in all, so the parameter length is 46 - 8 = 38 = 0x26. The object number is 0, D is 600
// and X, Y, W, H and J start at zero. Their values sit at offsets 18, 24, 30, 36 and 42, where
// p3test::Objects reads them back.
const Bytes kMkim1 = {0x1B, 0x6F, 0x00, 0x26, 'm', 'k', 'i', 'm', '#', ':', 0x00, 0x00, 'D', ':', 0x02, 0x58,
                      'X', ':', 0, 0, 0, 0, 'Y', ':', 0, 0, 0, 0, 'W', ':', 0, 0, 0, 0,
                      'H', ':', 0, 0, 0, 0, 'J', ':', 0, 0, 0, 0};
// proc has no parameters, so its length word is 00 00.
const Bytes kProc = {0x1B, 0x70, 0x00, 0x00, 'p', 'r', 'o', 'c'};
// endp and term share a layout: one parameter E, 3 bytes long, whose value is at offset 10.
const Bytes kEndp = {0x1B, 0x70, 0x00, 0x03, 'e', 'n', 'd', 'p', 'E', ':', 0x01};
const Bytes kTerm = {0x1B, 0x70, 0x00, 0x03, 't', 'e', 'r', 'm', 'E', ':', 0x01};
// Parameter length 14 = 22 - 8. S is the status at offsets 14..15, and it starts at 1, the value
// p3test::Objects takes as an object's closing chunk. '+' holds the length of the data that
// follows, at offsets 18..21.
const Bytes kDsnd = {0x1B, 0x64, 0x00, 0x0E, 'd', 's', 'n', 'd', '#', ':', 0, 0, 'S', ':', 0x00, 0x01,
                     '+', ':', 0, 0, 0, 0};

TEST(Escp3CommandSet1, ImagesAsBuilt)
{
    auto c = Make<CESCP3V1_1>();
    // qlty: parameter length 41 = 0x29; H and V 720, X the development
    // resolution 600.
    const Bytes qlty = {0x1B, 0x6D, 0x00, 0x29, 'q', 'l', 't', 'y', 'B', ':', 0, 'W', ':', 0, 'D', ':', 0,
                        'Z', ':', 0, 'H', ':', 0x02, 0xD0, 'V', ':', 0x02, 0xD0, 'F', ':', 0x01,
                        'S', ':', 0, 'L', ':', 0, 0, 'X', ':', 0x02, 0x58, 'E', ':', 0, 0, 'J', ':', 0x01};
    // Set 1's qlty is 8 + 41 = 49 bytes, so its last field J sits at offset 48.
    EXPECT_EQ(Image(c->pvGet_SetPrintingQuality(), c->uiGetLength_SetPrintingQuality()), qlty);
    // The '+' field at offsets 14..17 is the count of table bytes after the command; p3test::Parse
    // reads it only from an 18-byte slut.
    const Bytes slut = {0x1B, 0x6D, 0x00, 0x0A, 's', 'l', 'u', 't', 'I', ':', 0, 0, '+', ':', 0, 0, 0, 0};
    EXPECT_EQ(Image(c->pvGet_SetUserDefinedLUT(), c->uiGetLength_SetUserDefinedLUT()), slut);
    EXPECT_EQ(Image(c->pvGet_MakePage(), c->uiGetLength_MakePage()), kMake);
    EXPECT_EQ(Image(c->pvGet_Proceed(), c->uiGetLength_Proceed()), kProc);
    EXPECT_EQ(Image(c->pvGet_EndOfPage(), c->uiGetLength_EndOfPage()), kEndp);
    EXPECT_EQ(Image(c->pvGet_TerminatePage(), c->uiGetLength_TerminatePage()), kTerm);
    EXPECT_EQ(Image(c->pvGet_MakeImageObject(), c->uiGetLength_MakeImageObject()), kMkim1);
    EXPECT_EQ(Image(c->pvGet_SendData(), c->uiGetLength_SendData()), kDsnd);
    EXPECT_EQ(c->usGetqltyHorizontalResolution(), 720);
    EXPECT_EQ(c->usGetqltyDevelopmentResolution(), 600);
    EXPECT_EQ(c->usGetmakeDenominator(), 600);
    EXPECT_EQ(c->usGetmkimDenominator(), 600);
    EXPECT_EQ(c->usGetdsndStatus(), 1);
    EXPECT_EQ(c->ucGetqltyCommandHeaderSize(), 41);
    EXPECT_FALSE(c->bGetOffsetSetted());
}

// Set 2 shares make, proc, dsnd and endp with set 1, but its qlty and mkim differ.
TEST(Escp3CommandSet2, ImagesAsBuilt)
{
    auto c = Make<CESCP3V1_2>();
    // qlty with no photo values: 69 bytes, parameter length 61 = 0x3D,
    // L 0xFFFF, count 00 00, the first value slot 04 00 is not sent.
    const Bytes qlty = {0x1B, 0x6D, 0x00, 0x3D, 'q', 'l', 't', 'y', 'B', ':', 0, 'W', ':', 0, 'D', ':', 0,
                        'Z', ':', 0, 'H', ':', 0x02, 0xD0, 'V', ':', 0x02, 0xD0, 'F', ':', 0x01,
                        'L', ':', 0xFF, 0xFF, 'X', ':', 0x02, 0x58, 'I', ':', 0, 0, 0, 0,
                        'G', ':', 0, 0, 0, 0, 'U', ':', 0, 0, 0, 0, 'P', ':', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Image(c->pvGet_SetPrintingQuality(), c->uiGetLength_SetPrintingQuality()), qlty);
    // Set 2 builds no slut command, and its qlty carries L as 0xFFFF instead.
    EXPECT_EQ(c->pvGet_SetUserDefinedLUT(), nullptr);
    EXPECT_EQ(c->uiGetLength_SetUserDefinedLUT(), 0u);
    EXPECT_EQ(c->usGetqltyIdOfUserDefinedLUT(), 0xFFFF);
    EXPECT_EQ(Image(c->pvGet_MakePage(), c->uiGetLength_MakePage()), kMake);
    // Set 2's mkim ends with an F field: the length becomes 38 + 3 = 41 = 0x29, the image is 49
    // bytes, and the F value is at offset 48.
    Bytes mkim = kMkim1;
    mkim[3] = 0x29;
    mkim.insert(mkim.end(), {'F', ':', 0x01});
    EXPECT_EQ(Image(c->pvGet_MakeImageObject(), c->uiGetLength_MakeImageObject()), mkim);
    EXPECT_EQ(Image(c->pvGet_SendData(), c->uiGetLength_SendData()), kDsnd);
    EXPECT_EQ(Image(c->pvGet_EndOfPage(), c->uiGetLength_EndOfPage()), kEndp);
}

TEST(Escp3CommandSet2, PhotoBlockClampsAndCutsTheImage)
{
    auto c = Make<CESCP3V1_2>();
    // Gamma 50 -> 100 (00 64); -80 -> -50 (CE), 80 -> 50 (32), 7, -7 (F9),
    // 0, 1; values -3 -> 0, 5000 -> 4096 (10 00), 300 (01 2C).
    const int values[3] = {-3, 5000, 300};
    c->vSetqltyPhoto(50, -80, 80, 7, -7, 0, 1, 3, values);
    auto* q = static_cast<std::uint8_t*>(c->pvGet_SetPrintingQuality());
    // Each photo value adds 2 bytes, and the length word at offsets 2..3 grows with it.
    ASSERT_EQ(c->uiGetLength_SetPrintingQuality(), 75u);  // 69 + 2 x 3
    EXPECT_EQ(Bytes(q + 2, q + 4), (Bytes{0x00, 0x43}));  // 61 + 6 = 67
    const Bytes photo = {'P', ':', 0x00, 0x64, 0xCE, 0x32, 0x07, 0xF9, 0x00, 0x01, 0x00, 0x03,
                         0x00, 0x00, 0x10, 0x00, 0x01, 0x2C};
    // The photo block starts at 57 with P:. Gamma is at 59..60, the six signed bytes at 61..66 and
    // the count at 67..68, so the three values fill 69..74.
    EXPECT_EQ(Bytes(q + 57, q + 75), photo);
    // The slots past the count are back at 1024.
    EXPECT_EQ(Bytes(q + 75, q + 77), (Bytes{0x04, 0x00}));

    // Gamma 1000 clamps to 300, and a count of 20 is cut to 16. The image becomes 69 + 2 x 16 =
    // 101 bytes, with parameter length 101 - 8 = 93.
    c->vSetqltyPhoto(1000, 0, 0, 0, 0, 0, 0, 20, std::vector<int>(20, 1).data());
    EXPECT_EQ(c->uiGetLength_SetPrintingQuality(), 101u);
    EXPECT_EQ(q[3], 0x5D);                                   // 93
    EXPECT_EQ(Bytes(q + 59, q + 61), (Bytes{0x01, 0x2C}));  // 300
    EXPECT_EQ(Bytes(q + 67, q + 69), (Bytes{0x00, 0x10}));  // count 16

    // A count of zero returns the command to the 69-byte image with no values.
    c->vSetqltyPhoto(200, 0, 0, 0, 0, 0, 0, 0, values);
    EXPECT_EQ(c->uiGetLength_SetPrintingQuality(), 69u);
    EXPECT_EQ(q[3], 0x3D);
    EXPECT_EQ(Bytes(q + 67, q + 69), (Bytes{0x00, 0x00}));
}

TEST(Escp3CommandSet2, OwnQualityFields)
{
    auto c = Make<CESCP3V1_2>();
    c->vSetqltyIntent(0x01020304);
    c->vSetqltyUnitNumber(0xA0B0C0D0u);
    c->vSetqltyCmSubType(-2);
    c->vSetmkimFormat(7);
    auto* q = static_cast<std::uint8_t*>(c->pvGet_SetPrintingQuality());
    // I, G and U are 32-bit big-endian fields. The CM subtype -2 is written in two's complement as
    // FF FF FF FE.
    EXPECT_EQ(Bytes(q + 39, q + 45), (Bytes{'I', ':', 1, 2, 3, 4}));
    EXPECT_EQ(Bytes(q + 45, q + 51), (Bytes{'G', ':', 0xA0, 0xB0, 0xC0, 0xD0}));
    EXPECT_EQ(Bytes(q + 51, q + 57), (Bytes{'U', ':', 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(static_cast<std::uint8_t*>(c->pvGet_MakeImageObject())[48], 7);
    // Set 1's own fields leave set 2's images alone.
    const Bytes before(q, q + 101);
    c->vSetqltyOverprint(3);
    c->vSetqltyHtSubType(9);
    c->vSetqltyUpperSkip(0);
    c->vSetslutId(5);
    c->vSetslutDataLength(77);
    EXPECT_EQ(Bytes(q, q + 101), before);
    // Set 2 ignores set 1's setters, so the matching getters still answer 0.
    EXPECT_EQ(c->usGetqltyOverprint(), 0);
    EXPECT_EQ(c->ulGetslutDataLength(), 0u);
}

TEST(Escp3CommandSet1, SettersWriteBigEndianFields)
{
    auto c = Make<CESCP3V1_1>();
    c->vSetqltyBlackAndWhitePrinting(2);
    c->vSetqltyMicroWeave(3);
    c->vSetqltyPrintingDirectionControl(1);
    c->vSetqltyDotSize(0x12);
    c->vSetqltyHalftone(5);
    c->vSetqltyHtSubType(6);
    c->vSetqltyOverprint(3);
    c->vSetqltyUpperSkip(0);
    c->vSetqltyHorizontalResolution(0x12345u & 0xFFFF);  // a 17-bit value keeps its low 16 bits
    auto* q = static_cast<std::uint8_t*>(c->pvGet_SetPrintingQuality());
    // Each one-byte setter lands on the value byte of its letter: B at 10, W at 13, D at 16, Z at
    // 19, F at 30, S at 33 and J at 48.
    EXPECT_EQ(q[10], 2);
    EXPECT_EQ(q[13], 3);
    EXPECT_EQ(q[16], 1);
    EXPECT_EQ(q[19], 0x12);
    // 0x12345 & 0xFFFF = 0x2345 goes into H at offsets 22..23.
    EXPECT_EQ(Bytes(q + 22, q + 24), (Bytes{0x23, 0x45}));
    EXPECT_EQ(q[30], 5);
    EXPECT_EQ(q[33], 6);
    // Overprint is the 16-bit E field at offsets 44..45.
    EXPECT_EQ(Bytes(q + 44, q + 46), (Bytes{0x00, 0x03}));
    EXPECT_EQ(q[48], 0);
    EXPECT_EQ(c->usGetqltyOverprint(), 3);

    c->vSetslutId(0x0102);
    c->vSetslutDataLength(0x00010203);
    // The length is passed as 18 so that the slut bytes are read even when the length getter would
    // differ.
    EXPECT_EQ(Image(c->pvGet_SetUserDefinedLUT(), 18),
              (Bytes{0x1B, 0x6D, 0x00, 0x0A, 's', 'l', 'u', 't', 'I', ':', 1, 2, '+', ':', 0, 1, 2, 3}));

    c->vSetmkimObjectNumber(0);
    c->vSetmkimHorizontalPosition(0x01020304);
    c->vSetmkimVerticalPosition(16);
    c->vSetmkimPrintingAreaWidth(640);
    c->vSetmkimPrintingAreaHeight(8);
    c->vSetmkimVerticalJpegPosition(0xFFFFFFFEu);
    auto* m = static_cast<std::uint8_t*>(c->pvGet_MakeImageObject());
    // 640 = 00 00 02 80. The J value FF FF FF FE shows that all 32 bits are stored without sign
    // handling.
    EXPECT_EQ(Bytes(m + 16, m + 46), (Bytes{'X', ':', 1, 2, 3, 4, 'Y', ':', 0, 0, 0, 16, 'W', ':', 0, 0, 2, 0x80,
                                           'H', ':', 0, 0, 0, 8, 'J', ':', 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(c->ulGetmkimVerticalJpegPosition(), 0xFFFFFFFEu);

    c->vSetdsndStatus(0);
    c->vSetdsndDataLength(32768);
    // 32768 = 00 00 80 00 in '+'. Status 0 marks a chunk that does not close its object.
    EXPECT_EQ(Image(c->pvGet_SendData(), 22),
              (Bytes{0x1B, 0x64, 0x00, 0x0E, 'd', 's', 'n', 'd', '#', ':', 0, 0, 'S', ':', 0, 0, '+', ':', 0, 0, 0x80, 0}));
    c->vSetendpEject(0);
    c->vSettermEject(0);
    EXPECT_EQ(static_cast<std::uint8_t*>(c->pvGet_EndOfPage())[10], 0);
    EXPECT_EQ(static_cast<std::uint8_t*>(c->pvGet_TerminatePage())[10], 0);
    // The sheet height is the N value, at offsets 20..23 of make.
    c->vSetmakeSheetHeight(0xFFFFFFFFu);
    EXPECT_EQ(Bytes(static_cast<std::uint8_t*>(c->pvGet_MakePage()) + 20,
                    static_cast<std::uint8_t*>(c->pvGet_MakePage()) + 24),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    // Set 2's own fields leave set 1's images alone.
    const Bytes before(q, q + 49);
    const int one = 1;
    c->vSetqltyPhoto(100, 1, 1, 1, 1, 1, 1, 1, &one);
    c->vSetqltyIntent(1);
    c->vSetqltyUnitNumber(1);
    c->vSetqltyCmSubType(1);
    c->vSetmkimFormat(2);
    EXPECT_EQ(Bytes(q, q + 49), before);
    // Set 1's mkim keeps its 46 bytes, since the F setter adds nothing.
    EXPECT_EQ(c->uiGetLength_MakeImageObject(), 46u);
}

struct SelectCase {
    int set;
    int mode;
    int type;
    bool ok;
    // Each case is a command set, a halftone mode and a type, the expected return value and the
    // result code.
    int code;  // -1: result left as it was (0x77)
};

TEST(Escp3CommandSets, SelectHalftone)
{
    // Set 1 maps mode 4 with type 1 to 5, mode 4 with type 3 to 2, mode 0 with type 1 to 4 and
    // mode 7 with type 3 to 0, and refuses type 2. Set 2 takes mode 0 with type 3 (code 0) but
    // refuses mode 4 with type 1 and type 0.
    const SelectCase cases[] = {
        {1, 4, 1, true, 5}, {1, 4, 3, true, 2}, {1, 4, 2, false, -1}, {1, 0, 1, true, 4},
        {1, 7, 3, true, 0}, {1, 0, 2, false, -1}, {2, 4, 1, false, -1}, {2, 0, 3, true, 0},
        {2, 0, 0, false, -1},
    };
    for (const auto& k : cases) {
        auto c = k.set == 1 ? Make<CESCP3V1_1>() : Make<CESCP3V1_2>();
        // The result byte is preset to 0x77, so a refusal that leaves it untouched can be told
        // apart from one that writes a code.
        std::uint8_t r = 0x77;
        EXPECT_EQ(c->bSelectHalftone(k.mode, k.type, &r), k.ok) << k.set << " " << k.mode << " " << k.type;
        EXPECT_EQ(r, k.code < 0 ? 0x77 : k.code) << k.set << " " << k.mode << " " << k.type;
    }
}

TEST(Escp3CommandSets, SelectBlackAndWhitePrinting)
{
    struct Case {
        int set, format, mono, colorMono, code;
    };
    // With format 0 or 3 the codes split by set. Set 1 answers 1 for format 0 and, with format 3,
    // 1 for mono, 2 for colour mono and 0 for neither. Set 2 answers 1, 2 or 3 for format 0 and 0
    // for format 3 with neither flag.
    const Case cases[] = {
        {1, 0, 0, 1, 1}, {1, 3, 1, 1, 1}, {1, 3, 0, 1, 2}, {1, 3, 0, 0, 0},
        {2, 0, 1, 1, 1}, {2, 0, 0, 1, 2}, {2, 0, 0, 0, 3}, {2, 3, 0, 0, 0},
    };
    for (const auto& k : cases) {
        auto c = k.set == 1 ? Make<CESCP3V1_1>() : Make<CESCP3V1_2>();
        std::uint8_t r = 0x77;
        EXPECT_TRUE(c->bSelectBlackAndWhitePrinting(k.format, k.mono, k.colorMono, &r));
        EXPECT_EQ(r, k.code) << k.set << " " << k.format << k.mono << k.colorMono;
    }
}

// A command object of the interface alone has nothing to send.
class Bare : public CESCP3V1 {};

TEST(Escp3CommandSets, InterfaceHasNothingToSend)
{
    Bare b;
    EXPECT_EQ(b.pvGet_MakePage(), nullptr);
    EXPECT_EQ(b.uiGetLength_SendData(), 0u);
    std::uint8_t r = 0x77;
    // The interface refuses the selection but, unlike set 1, still writes 0 into the result.
    EXPECT_FALSE(b.bSelectHalftone(4, 1, &r));
    EXPECT_EQ(r, 0);
    b.vSetOffsetSetted(true);
    // The interface drops the offset flag, while set 1 stores it and answers it back.
    EXPECT_FALSE(b.bGetOffsetSetted());
    auto c = Make<CESCP3V1_1>();
    c->vSetOffsetSetted(true);
    EXPECT_TRUE(c->bGetOffsetSetted());
}

}  // namespace
