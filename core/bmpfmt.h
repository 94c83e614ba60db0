// Pixel format converters: one line at a time, in place, from the host's
// layout (8- or 16-bit samples) to what the color engine takes.
#pragma once

#include "core/tvosdep.h"
#include "core/win_def.h"

// Base: reduces 16-bit samples to 8 bits (the generator state runs on from
// line to line); subclasses then rearrange the 8-bit pixels.
class CBMPFormat {
public:
    CBMPFormat(int channels, int b16Bit);
    virtual ~CBMPFormat();
    // Converts `pixels` pixels of `buf` in place; `extra`, when given and the
    // format has an X byte, receives the X byte of every pixel.
    virtual void Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra);

protected:
    DWORD dwSeed;
    BOOL b16Bit;
    int nChannels;
};

// (B, G, R) -> (R, G, B).
class CBGRtoRGB : public CBMPFormat {
public:
    explicit CBGRtoRGB(int b16Bit);
    void Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra) override;
};

// Gray from (B, G, R); the byte after the gray line becomes 255.
class CBGRto8BITGRAY : public CBMPFormat {
public:
    explicit CBGRto8BITGRAY(int b16Bit);
    void Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra) override;
};

// Gray from (R, G, B, X); X to extra; the byte after the gray line becomes 255.
class CRGBXto8BITGRAY : public CBMPFormat {
public:
    explicit CRGBXto8BITGRAY(int b16Bit);
    void Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra) override;
};

// Gray from (B, G, R, X); X to extra; the byte after the gray line becomes 255.
class CBGRXto8BITGRAY : public CBMPFormat {
public:
    explicit CBGRXto8BITGRAY(int b16Bit);
    void Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra) override;
};

// (R, G, B, X) -> (X, R, G, B).
class CRGBXtoXRGB : public CBMPFormat {
public:
    explicit CRGBXtoXRGB(int b16Bit);
    void Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra) override;
};

// (B, G, R, X) -> (X, R, G, B).
class CBGRXtoXRGB : public CBMPFormat {
public:
    explicit CBGRXtoXRGB(int b16Bit);
    void Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra) override;
};

// Gray is the K byte of (C, M, Y, K); the byte after the gray line becomes 0.
class CCMYKto8BITGRAY : public CBMPFormat {
public:
    explicit CCMYKto8BITGRAY(int b16Bit);
    void Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra) override;
};

// Gray of one pixel: (R x 30 + G x 59 + B x 11) / 100, truncating (black
// stays 0 and white 255).
inline BYTE GrayOf(unsigned r, unsigned g, unsigned b)
{
    return static_cast<BYTE>((r * 30U + g * 59U + b * 11U) / 100U);
}

// Expands 3-byte RGB bands into 4-byte RGBX bands (X = 0) before the front
// end sees them; other formats pass through unchanged.
class CRGBtoRGBX {
public:
    CRGBtoRGBX();
    virtual ~CRGBtoRGBX();

    CRGBtoRGBX(const CRGBtoRGBX&) = delete;
    CRGBtoRGBX& operator=(const CRGBtoRGBX&) = delete;

    // Format 1 (RGB) switches expansion on and answers 7 (RGBX); any other
    // format switches it off and is answered unchanged.
    int GetSrcFormat(int format);
    // Without expansion `out` = `in`. With expansion the `pixels` pixels of
    // each of `lines` lines of `in` are expanded into the converter's buffer,
    // which `out` then describes. 1, or 0 when the buffer cannot be had.
    int Convert(unsigned int lines, unsigned int pixels, BANDBMP* in, BANDBMP* out);
    // Keeps the buffer when lines and stride are unchanged; otherwise
    // allocates lines x pixels x 4 zero-filled bytes. 1, or 0 when the size
    // is 0, too large or cannot be allocated.
    int CreateBuf(unsigned int lines, unsigned int pixels);
    // Frees the buffer and switches expansion off (when a buffer exists); 1.
    int End();

    LPBYTE lpBuf;
    unsigned int nLines;
    unsigned int nStride;
    BOOL bExpand;
};
