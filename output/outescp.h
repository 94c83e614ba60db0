// Printer command encoder: one printer command at a time into a 512-byte
// command buffer.
//
// Every member writes exactly one command at the start of the buffer,
// overwriting what was there, and returns the number of bytes written; the
// caller then sends that many bytes from the start of the buffer. The encoder
// knows nothing of jobs or pages, it only lays out bytes.
//
// Byte order: multi-byte parameters of the remote-mode records and of ESC/P2
// are little-endian, except the year of the time stamp ("TI") and the 32-bit
// value of the ESC/Page ink duty, which are big-endian. Parameters of byte
// type are stored as their low 8 bits, 16-bit parameters as their low 16.
//
// A remote-mode record is two ASCII letters, a 16-bit little-endian length of
// what follows, then the parameters (the first of which is 00 unless stated
// otherwise). "EX" records carry four 00 bytes, a sub-command byte and its
// values.
//
// Variable-length members never write past the buffer: when the payload and
// the command's fixed part would not fit, they write nothing and return 0.
#pragma once

#include "core/win_def.h"

class CPCommandConv {
public:
    static constexpr int BUFFER_SIZE = 512;

    CPCommandConv() : m_buf{} {}

    BYTE* GetBuffer() { return m_buf; }
    const BYTE* GetBuffer() const { return m_buf; }

    // --- Mode switches and framing -------------------------------------
    int StartRemote();        // ESC ( R 08 00 00 "REMOTE1"
    int EndRemote();          // 1B 00 00 00
    int SendD4OffMode();      // IEEE 1284.4 exit with two EJL lines
    int StartESCP3Mode();     // ESC ( R 03 00 00 "P3"
    int EndESCP3Mode();       // ESC @
    int StartESCPageMode();   // ESC ( R 05 00 00 "PAGE"
    int EndESCPageMode();     // 1B 01

    // --- Remote-mode records ---------------------------------------------
    int SetTimeStamp(WORD year, BYTE month, BYTE day, BYTE hour, BYTE minute, BYTE second);
    int JobStart(const BYTE* data, WORD len);
    int JobUserName(const BYTE* data, WORD len);
    int JobHostName(const BYTE* data, WORD len, BYTE kind, DWORD value);
    int SetHDdata(const BYTE* data, WORD len, BYTE kind);
    int SetJXCommand(WORD len, const BYTE* payload);
    int JobEnd();
    int LoadDefault();
    int SelectESCP2();
    int SetMediaPaperID(BYTE a, BYTE b);
    int SetMechSeq(BYTE n);
    int SetGapSeq(BYTE n);
    int SelectMechSeq(BYTE item, BYTE value);
    int SelectMechSeq_04H(BYTE item, WORD len, const BYTE* data);
    int SelectMechSeq_04HVer3();
    int SetAdjustFeed(BYTE a, WORD x, WORD y, BYTE b);
    int SetAdjustFeedEx(BYTE a, BYTE b, WORD x, WORD y, BYTE c, BYTE d);
    int SetUserSetting(BYTE a, BYTE b);
    int SetBannerMode(BYTE n);
    int SetOutTray(BYTE n);
    int SetCutLineMode(BYTE n);
    int SetUserMediaNumber(BYTE a, BYTE b);
    int SetImageType(BYTE a, BYTE b);
    // Copies at most the 8 bytes of the value field; the rest stays 00.
    int SetPrintingModeCustom(int len, const BYTE* data);
    // Header only; the caller appends len bytes.
    int SetZothRscComHeader(WORD len);
    int SetTrimBannerMode(BYTE a, BYTE b);
    int SetPaperPathMode(BYTE a, BYTE b);
    int SetInkRest(BYTE n);
    int SetDuplex(BYTE n);
    int SetAutCutMode(BYTE n);  // 41h cuts at once
    int SetPaperChkMode(BYTE n);
    int SetPaperThick(BYTE n);
    int SetPaperThick2(BYTE a, BYTE b);
    int SetDryTime(BYTE a, WORD t);
    int SetInk(BYTE n);
    int SetNozzleCheck(BYTE n);
    int SetCutPos(BYTE a, BYTE b, BYTE c, DWORD pos);
    int SetCompKMode(BYTE n);
    int SetFeedMode(BYTE n);
    int SetNoSmearMode(BYTE n);
    int SetAutoTearOffMode(BYTE n);
    int SetMedia(BYTE n);
    int SetPaperSize(BYTE a, BYTE b, WORD w, WORD l);
    int SetSimmCopyMode();
    int EndSimmCopyMode();
    int SetCopyNum(WORD n);
    int SetParaInOut(BYTE n);
    int SetDataNum(WORD a, WORD b);
    int SetFineMode(BYTE n);

    // --- ESC/P2 -----------------------------------------------------------
    int ResetPrinter();
    int SelectUnidir(BYTE n);
    int SetUnit(BYTE n);
    int SetUnitEx(WORD v, WORD h);
    int SetImageResolution(WORD v, WORD h);
    // Copies at most the 9 bytes of the value field; the rest stays 00.
    int SetDataProcSetting(const BYTE* data, int len);
    int SetGraphicsMode();
    int SetPageLength(WORD n);
    int SetPageLengthEx(DWORD n);
    int SetPageFormat(WORD top, WORD bottom);
    int SetPageFormatEx(DWORD top, DWORD bottom);
    int SetPaperDimension(DWORD width, DWORD length);
    int SelectMonoMode(WORD n);
    int SelectBlackPrintMode(BYTE n);
    int SelectDriverColorSetting(BYTE n);
    int SelectColor(BYTE n);
    int SelectColorLt(WORD v);
    int SelectDotsize(WORD n);
    int SelectDotsizeEx(WORD n);
    int SelectPrinterMW(BYTE n);
    int SelectPrinterMWEx(BYTE a, BYTE b, BYTE c);
    int SelectPrintSpeed(BYTE n);
    int SelectBin(BYTE n);
    int SetOverprint(BYTE n);
    int SetNextPage(BYTE n);
    int SetRelVPos(WORD n);
    int SetRelVPosV2(DWORD n);
    int SetRelVPosV3(DWORD n);
    int SetAbsVPos(WORD n);
    int SetAbsHPos(WORD n);
    int SetRelHPos(WORD n);
    int SetRelFineHPos(WORD n);
    int SetLineAdvanceAmount(BYTE n);
    int PrintRasterGraphics(BYTE c, BYTE v, BYTE h, BYTE m, WORD width);
    int ForcePrint();
    int LineFeed();
    int FormFeed();
    int CarriageReturn();
    int SendESC();
    int SendBlank(int n);

    // --- ESC/Page, byte form -----------------------------------------------
    int GS_SetMW(BYTE a, BYTE b);
    int GS_SetPrintDir(int dir);
    int GS_SetDotSize(BYTE n);
    int GS_SetColorOption(BYTE a, BYTE b, BYTE c, BYTE d, BYTE e, BYTE f);
    int GS_SetInkDuty(DWORD duty);

    // --- ESC/Page, text form ------------------------------------------------
    // These pass their format to WriteESCPage, which writes nothing: each
    // leaves the buffer as it was and returns 0.
    int GS_SetDriverPageMode();
    int GS_HardReset();
    int GS_SetMemoryMode();
    int GS_SetMinUnit(int unit);
    int GS_SetRenderRes(int x, int y);
    int GS_SetPrintRes(int x, int y);
    int GS_SetPrintAreaX(int origin, int extent);
    int GS_SetPrintAreaY(int origin, int extent);
    int GS_SetPaperSize(int w, int l);
    int GS_SetColor(int color);
    int GS_SetLogBandPrnDir();
    int GS_SetLogBandMode();
    int GS_SetGamma(int gamma);

    // --- Lookups ------------------------------------------------------------
    // ESC r color code of planes 0 to 3 (C, M, Y, K); 0 for other planes.
    static BYTE PlaneToColor(BYTE plane);
    // ESC ( r value of planes 0 to 5 (high byte color, low byte 1 for the
    // light inks); 0 for other planes.
    static WORD PlaneToWColor(BYTE plane);
    static DWORD EndianConvert_4byte(DWORD v);

    // Little-endian 16- and 32-bit fields, as the commands carry them.
    static void PutLE16(BYTE* p, unsigned v)
    {
        p[0] = static_cast<BYTE>(v & 0xFF);
        p[1] = static_cast<BYTE>((v >> 8) & 0xFF);
    }
    static void PutLE32(BYTE* p, DWORD v)
    {
        p[0] = static_cast<BYTE>(v & 0xFF);
        p[1] = static_cast<BYTE>((v >> 8) & 0xFF);
        p[2] = static_cast<BYTE>((v >> 16) & 0xFF);
        p[3] = static_cast<BYTE>((v >> 24) & 0xFF);
    }

private:
    // The formatted writer of the text-form ESC/Page commands. It writes
    // nothing and returns 0.
    static int WriteESCPage(BYTE* buffer, const char* format, ...);

    int Put(const BYTE* bytes, int n);
    int Remote(char a, char b, const BYTE* params, int n);
    int Remote1(char a, char b, BYTE n);
    int Remote2(char a, char b, BYTE x, BYTE y);
    int ExRecord(BYTE sub, const BYTE* values, int n);
    int UnitBase(WORD v, WORD h, WORD* base, WORD* vu, WORD* hu) const;

    BYTE m_buf[BUFFER_SIZE];
};
