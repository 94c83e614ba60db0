// Pixel format converters: one line at a time, in place, from the host's
// layout (8- or 16-bit samples) to what the color engine takes.
#pragma once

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
