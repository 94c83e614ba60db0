// Printer command encoder.
#include "output/outescp.h"

#include <cstdarg>
#include <cstring>

namespace {

// Mode switches.
constexpr BYTE StartRemoteCom[] = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
// The mode-switch arrays are sent verbatim: each matching member passes the array's sizeof to Put,
// so editing an initializer changes the emitted length with no other change.
constexpr BYTE EndRemoteCom[] = {0x1B, 0x00, 0x00, 0x00};
constexpr BYTE D4OffCom[] = {0x00, 0x00, 0x00, 0x1B, 0x01, '@', 'E', 'J', 'L', ' ', '1', '2', '8', '4',
                             '.',  '4',  0x0A, '@',  'E',  'J', 'L', ' ', ' ', ' ', ' ', ' ', 0x0A};
constexpr BYTE StartESCP3ModeCom[] = {0x1B, 0x28, 0x52, 0x03, 0x00, 0x00, 'P', '3'};
constexpr BYTE EndESCP3ModeCom[] = {0x1B, 0x40};
constexpr BYTE StartESCPageModeCom[] = {0x1B, 0x28, 0x52, 0x05, 0x00, 0x00, 'P', 'A', 'G', 'E'};
constexpr BYTE EndESCPageModeCom[] = {0x1B, 0x01};

// Lead byte of every byte-form ESC/Page command below; the text forms spell it as \x1D inside
// their format strings.
constexpr BYTE GS = 0x1D;

// Writes the most significant byte first. Only GS_SetInkDuty uses it; every other multi-byte field
// goes through PutLE16 or PutLE32.
inline void PutBE32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>((v >> 24) & 0xFF);
    p[1] = static_cast<BYTE>((v >> 16) & 0xFF);
    p[2] = static_cast<BYTE>((v >> 8) & 0xFF);
    p[3] = static_cast<BYTE>(v & 0xFF);
}

// Low and high byte of a 16-bit field. Bits above 15 are dropped, so 0x12345 gives Lo 0x45 and Hi
// 0x23.
inline BYTE Lo(unsigned v) { return static_cast<BYTE>(v & 0xFF); }
inline BYTE Hi(unsigned v) { return static_cast<BYTE>((v >> 8) & 0xFF); }

}  // namespace

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

int CPCommandConv::Put(const BYTE* bytes, int n)
{
    // Copies n bytes to the start of the buffer and returns n. Every caller here passes a
    // fixed-size array and its sizeof.
    std::memcpy(m_buf, bytes, static_cast<size_t>(n));
    return n;
}

// Letters, LE16(n + 1), 00, then the n parameter bytes.
int CPCommandConv::Remote(char a, char b, const BYTE* params, int n)
{
    // The length n + 1 counts the 00 at offset 4 plus the parameters. Example: Remote1('D', 'P',
    // 1) writes 'D' 'P' 02 00 00 01 and returns 6. With n 0, only the five header bytes are
    // written.
    m_buf[0] = static_cast<BYTE>(a);
    m_buf[1] = static_cast<BYTE>(b);
    PutLE16(m_buf + 2, static_cast<unsigned>(n + 1));
    m_buf[4] = 0x00;
    if (n > 0) {
        std::memcpy(m_buf + 5, params, static_cast<size_t>(n));
    }
    return n + 5;
}

int CPCommandConv::Remote1(char a, char b, BYTE n)
{
    // Passes the address of its by-value byte, which Remote copies before returning.
    return Remote(a, b, &n, 1);
}

int CPCommandConv::Remote2(char a, char b, BYTE x, BYTE y)
{
    const BYTE p[2] = {x, y};
    return Remote(a, b, p, 2);
}

// "EX" LE16(n + 5), 00 00 00 00, sub, the n values.
int CPCommandConv::ExRecord(BYTE sub, const BYTE* values, int n)
{
    // n + 5 counts the four 00 bytes, the sub byte and the values. Example: SetBannerMode(3)
    // writes 'E' 'X' 06 00, four 00 bytes, 05 and 03, and returns 10.
    m_buf[0] = 'E';
    m_buf[1] = 'X';
    PutLE16(m_buf + 2, static_cast<unsigned>(n + 5));
    m_buf[4] = m_buf[5] = m_buf[6] = m_buf[7] = 0x00;
    m_buf[8] = sub;
    if (n > 0) {
        std::memcpy(m_buf + 9, values, static_cast<size_t>(n));
    }
    return n + 9;
}

// The base of a unit command and its vertical and horizontal units. A pair
// of resolutions of which neither is a multiple of 150 and both are at most
// 1440 is expressed in 1440ths; otherwise the finer resolution is the base.
int CPCommandConv::UnitBase(WORD v, WORD h, WORD* base, WORD* vu, WORD* hu) const
{
    unsigned b;
    // Example: neither 720 nor 360 is a multiple of 150, so the base is 1440 with vertical unit 2
    // and horizontal unit 4. For 300 and 600, 300 is a multiple, so the finer 600 becomes the base
    // with units 2 and 1.
    if ((v % 150) != 0 && (h % 150) != 0 && v <= 1440 && h <= 1440) {
        b = 1440;
    } else {
        // A zero resolution passes the multiple-of-150 test, so the other resolution becomes the
        // base: 0 and 720 give base 720. Units are integer quotients, rounded down when a
        // resolution does not divide the base.
        b = v > h ? v : h;
    }
    // A zero resolution has no unit; it is taken as the base itself.
    *base = static_cast<WORD>(b);
    *vu = static_cast<WORD>(v != 0 ? b / v : 1);
    *hu = static_cast<WORD>(h != 0 ? b / h : 1);
    // Always returns 1; both callers here ignore the result.
    return 1;
}

// ---------------------------------------------------------------------------
// Mode switches
// ---------------------------------------------------------------------------

int CPCommandConv::StartRemote() { return Put(StartRemoteCom, sizeof StartRemoteCom); }
int CPCommandConv::EndRemote() { return Put(EndRemoteCom, sizeof EndRemoteCom); }
int CPCommandConv::SendD4OffMode() { return Put(D4OffCom, sizeof D4OffCom); }
int CPCommandConv::StartESCP3Mode() { return Put(StartESCP3ModeCom, sizeof StartESCP3ModeCom); }
int CPCommandConv::EndESCP3Mode() { return Put(EndESCP3ModeCom, sizeof EndESCP3ModeCom); }
int CPCommandConv::StartESCPageMode() { return Put(StartESCPageModeCom, sizeof StartESCPageModeCom); }
int CPCommandConv::EndESCPageMode() { return Put(EndESCPageModeCom, sizeof EndESCPageModeCom); }

// ---------------------------------------------------------------------------
// Remote-mode records
// ---------------------------------------------------------------------------

int CPCommandConv::SetTimeStamp(WORD year, BYTE month, BYTE day, BYTE hour, BYTE minute, BYTE second)
{
    // The year goes high byte first.
    const BYTE p[7] = {Hi(year), Lo(year), month, day, hour, minute, second};
    // The record is 'T' 'I' 08 00 00 followed by the seven bytes, 12 in all. Month through second
    // are not range-checked.
    return Remote('T', 'I', p, 7);
}

int CPCommandConv::JobStart(const BYTE* data, WORD len)
{
    // The sum is computed in int, so a WORD len cannot wrap it: any len above 506 is rejected. A
    // null data with len 0 is allowed and gives an empty job start.
    if (len + 6 > BUFFER_SIZE || (len != 0 && data == nullptr)) {
        return 0;
    }
    m_buf[0] = 'J';
    m_buf[1] = 'S';
    // len + 2 covers the 00 after the length, the data and the trailing 00 written below. A len of
    // 4 gives length 6 and a 10-byte record.
    PutLE16(m_buf + 2, len + 2u);
    m_buf[4] = 0x00;
    if (len != 0) {
        std::memcpy(m_buf + 5, data, len);
    }
    m_buf[5 + len] = 0x00;
    return len + 6;
}

int CPCommandConv::JobUserName(const BYTE* data, WORD len)
{
    // The limit is len + 5 because Remote adds five header bytes, so any len above 507 returns 0.
    if (len + 5 > BUFFER_SIZE || (len != 0 && data == nullptr)) {
        return 0;
    }
    return Remote('J', 'U', data, len);
}

int CPCommandConv::JobHostName(const BYTE* data, WORD len, BYTE kind, DWORD value)
{
    if (len + 10 > BUFFER_SIZE || (len != 0 && data == nullptr)) {
        return 0;
    }
    m_buf[0] = 'J';
    m_buf[1] = 'H';
    // len + 6 counts the 00, the kind byte and the four value bytes ahead of the data. The value
    // is little-endian at offset 6 and the data follows at 10.
    PutLE16(m_buf + 2, len + 6u);
    m_buf[4] = 0x00;
    m_buf[5] = kind;
    PutLE32(m_buf + 6, value);
    if (len != 0) {
        std::memcpy(m_buf + 10, data, len);
    }
    return len + 10;
}

int CPCommandConv::SetHDdata(const BYTE* data, WORD len, BYTE kind)
{
    if (len + 6 > BUFFER_SIZE || (len != 0 && data == nullptr)) {
        return 0;
    }
    m_buf[0] = 'H';
    m_buf[1] = 'D';
    // len + 2 counts the 00 and the kind byte; the data starts at offset 6.
    PutLE16(m_buf + 2, len + 2u);
    m_buf[4] = 0x00;
    m_buf[5] = kind;
    if (len != 0) {
        std::memcpy(m_buf + 6, data, len);
    }
    return len + 6;
}

int CPCommandConv::SetJXCommand(WORD len, const BYTE* payload)
{
    if (len + 6 > BUFFER_SIZE || (len != 0 && payload == nullptr)) {
        return 0;
    }
    // The header is laid out apart and then the payload copied behind it,
    // so a payload that lives in this very buffer is not overwritten early.
    BYTE head[6] = {'J', 'X', 0, 0, 0x00, 0x00};
    // len + 2 counts the two 00 bytes at offsets 4 and 5; a len of 3 yields a 9-byte record.
    PutLE16(head + 2, len + 2u);
    if (len != 0) {
        std::memmove(m_buf + 6, payload, len);
    }
    std::memcpy(m_buf, head, sizeof head);
    return len + 6;
}

// Parameterless record 'J' 'E' 01 00 00, five bytes.
int CPCommandConv::JobEnd() { return Remote('J', 'E', nullptr, 0); }
int CPCommandConv::LoadDefault()
{
    // Unlike the Remote records, this one carries length 0 and no 00 parameter byte, so it is sent
    // raw through Put.
    static constexpr BYTE c[] = {'L', 'D', 0x00, 0x00};
    return Put(c, sizeof c);
}
int CPCommandConv::SelectESCP2() { return Remote('P', 'M', reinterpret_cast<const BYTE*>("\x00"), 1); }
int CPCommandConv::SetMediaPaperID(BYTE a, BYTE b)
{
    // The fixed first parameter 01 follows the 00; the record is 8 bytes.
    const BYTE p[3] = {0x01, a, b};
    return Remote('M', 'I', p, 3);
}
// SetMechSeq and SetGapSeq are SelectMechSeq with item 00 and 01 fixed. All three produce 'S' 'N'
// 03 00 00 item value.
int CPCommandConv::SetMechSeq(BYTE n) { return Remote2('S', 'N', 0x00, n); }
int CPCommandConv::SetGapSeq(BYTE n) { return Remote2('S', 'N', 0x01, n); }
int CPCommandConv::SelectMechSeq(BYTE item, BYTE value) { return Remote2('S', 'N', item, value); }

int CPCommandConv::SelectMechSeq_04H(BYTE item, WORD len, const BYTE* data)
{
    // Same limits as JobStart. The item sits at offset 5 where the 00 would be. As in
    // SetJXCommand, the payload is moved before the header is copied, so a payload inside this
    // buffer is read first.
    if (len + 6 > BUFFER_SIZE || (len != 0 && data == nullptr)) {
        return 0;
    }
    BYTE head[6] = {'S', 'N', 0, 0, 0x00, item};
    PutLE16(head + 2, len + 2u);
    if (len != 0) {
        std::memmove(m_buf + 6, data, len);
    }
    std::memcpy(m_buf, head, sizeof head);
    return len + 6;
}

// Only the header and its 00: 'S' 'N' 01 00 00.
int CPCommandConv::SelectMechSeq_04HVer3() { return Remote('S', 'N', nullptr, 0); }

int CPCommandConv::SetAdjustFeed(BYTE a, WORD x, WORD y, BYTE b)
{
    // The first byte is the 8-bit sum a + b, so 0xF0 + 0x20 wraps to 0x10. x and y follow as LE16.
    const BYTE p[5] = {static_cast<BYTE>(a + b), Lo(x), Hi(x), Lo(y), Hi(y)};
    return Remote('A', 'F', p, 5);
}

int CPCommandConv::SetAdjustFeedEx(BYTE a, BYTE b, WORD x, WORD y, BYTE c, BYTE d)
{
    // Same sum rule for each byte: a + c and b + d, each taken modulo 256.
    const BYTE p[6] = {static_cast<BYTE>(a + c), static_cast<BYTE>(b + d), Lo(x), Hi(x), Lo(y), Hi(y)};
    return Remote('A', 'F', p, 6);
}

int CPCommandConv::SetUserSetting(BYTE a, BYTE b) { return Remote2('U', 'S', a, b); }
// The ExRecord sub byte selects the item. Each single-value record is 10 bytes and each two-value
// record is 11.
int CPCommandConv::SetBannerMode(BYTE n) { return ExRecord(0x05, &n, 1); }
int CPCommandConv::SetOutTray(BYTE n) { return ExRecord(0x17, &n, 1); }
int CPCommandConv::SetCutLineMode(BYTE n) { return ExRecord(0x14, &n, 1); }
int CPCommandConv::SetUserMediaNumber(BYTE a, BYTE b)
{
    const BYTE p[2] = {a, b};
    return ExRecord(0x1C, p, 2);
}
int CPCommandConv::SetImageType(BYTE a, BYTE b)
{
    const BYTE p[2] = {a, b};
    return ExRecord(0x4D, p, 2);
}

int CPCommandConv::SetPrintingModeCustom(int len, const BYTE* data)
{
    BYTE field[8] = {};
    if (data != nullptr && len > 0) {
        std::memcpy(field, data, static_cast<size_t>(len < 8 ? len : 8));
    }
    // Always a 17-byte record, whatever len is: 9 header bytes plus the full 8-byte field.
    return ExRecord(0x1A, field, 8);
}

int CPCommandConv::SetZothRscComHeader(WORD len)
{
    // Builds the 10-byte record, then rewrites its length to len + 6 so that the length also
    // counts the caller's trailing bytes. A len of 100 gives length 106 while only 10 bytes are
    // returned.
    const int n = ExRecord(0x37, reinterpret_cast<const BYTE*>("\x00"), 1);
    PutLE16(m_buf + 2, len + 6u);
    return n;
}

int CPCommandConv::SetTrimBannerMode(BYTE a, BYTE b) { return Remote2('F', 'P', a, b); }
int CPCommandConv::SetPaperPathMode(BYTE a, BYTE b) { return Remote2('P', 'P', a, b); }
int CPCommandConv::SetInkRest(BYTE n) { return Remote1('I', 'R', n); }
int CPCommandConv::SetDuplex(BYTE n) { return Remote1('D', 'P', n); }
int CPCommandConv::SetAutCutMode(BYTE n) { return Remote1('A', 'C', n); }
int CPCommandConv::SetPaperChkMode(BYTE n) { return Remote1('P', 'C', n); }
int CPCommandConv::SetPaperThick(BYTE n) { return Remote1('P', 'H', n); }
int CPCommandConv::SetPaperThick2(BYTE a, BYTE b) { return Remote2('P', 'H', a, b); }

int CPCommandConv::SetDryTime(BYTE a, WORD t)
{
    // t goes as LE16 after a: 'D' 'R' 04 00 00 a lo hi, 8 bytes.
    const BYTE p[3] = {a, Lo(t), Hi(t)};
    return Remote('D', 'R', p, 3);
}

int CPCommandConv::SetInk(BYTE n) { return Remote1('I', 'K', n); }
int CPCommandConv::SetNozzleCheck(BYTE n) { return Remote1('N', 'C', n); }

int CPCommandConv::SetCutPos(BYTE a, BYTE b, BYTE c, DWORD pos)
{
    BYTE p[7] = {a, b, c, 0, 0, 0, 0};
    // pos is little-endian at parameter offsets 3 to 6; the record is 12 bytes.
    PutLE32(p + 3, pos);
    return Remote('C', 'O', p, 7);
}

int CPCommandConv::SetCompKMode(BYTE n) { return Remote1('C', 'B', n); }
int CPCommandConv::SetFeedMode(BYTE n) { return Remote1('P', 'I', n); }
int CPCommandConv::SetNoSmearMode(BYTE n) { return Remote1('N', 'S', n); }
int CPCommandConv::SetAutoTearOffMode(BYTE n) { return Remote1('T', 'O', n); }
// Writes 'M' 'T' 03 00 00 00 n, with a fixed 00 parameter before n.
int CPCommandConv::SetMedia(BYTE n) { return Remote2('M', 'T', 0x00, n); }

int CPCommandConv::SetPaperSize(BYTE a, BYTE b, WORD w, WORD l)
{
    // 'M' 'S' 08 00 00, then 00, a, b, and width and length as LE16, 12 bytes in all.
    const BYTE p[7] = {0x00, a, b, Lo(w), Hi(w), Lo(l), Hi(l)};
    return Remote('M', 'S', p, 7);
}

int CPCommandConv::SetSimmCopyMode() { return Remote1('C', 'S', 0x00); }
int CPCommandConv::EndSimmCopyMode() { return Remote('C', 'E', nullptr, 0); }
// The count goes as LE16 through the two-byte form, so 300 becomes 2C 01.
int CPCommandConv::SetCopyNum(WORD n) { return Remote2('C', 'G', Lo(n), Hi(n)); }
int CPCommandConv::SetParaInOut(BYTE n) { return Remote1('P', 'N', n); }

int CPCommandConv::SetDataNum(WORD a, WORD b)
{
    // a then b, each as LE16; 9 bytes.
    const BYTE p[4] = {Lo(a), Hi(a), Lo(b), Hi(b)};
    return Remote('D', 'N', p, 4);
}

int CPCommandConv::SetFineMode(BYTE n) { return Remote1('F', 'M', n); }

// ---------------------------------------------------------------------------
// ESC/P2
// ---------------------------------------------------------------------------

int CPCommandConv::ResetPrinter()
{
    static constexpr BYTE c[] = {0x1B, 0x40};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectUnidir(BYTE n)
{
    const BYTE c[] = {0x1B, 0x55, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SetUnit(BYTE n)
{
    const BYTE c[] = {0x1B, 0x28, 0x55, 0x01, 0x00, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SetUnitEx(WORD v, WORD h)
{
    WORD base = 0, vu = 0, hu = 0;
    UnitBase(v, h, &base, &vu, &hu);
    // Parameters: the vertical unit in the first two bytes, the horizontal unit, then the base as
    // LE16. Units above 255 lose their high bits. Example: 720 by 360 yields 02 02 04 A0 05.
    const BYTE c[] = {0x1B, 0x28, 0x55, 0x05, 0x00, Lo(vu), Lo(vu), Lo(hu), Lo(base), Hi(base)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetImageResolution(WORD v, WORD h)
{
    WORD base = 0, vu = 0, hu = 0;
    UnitBase(v, h, &base, &vu, &hu);
    // The base comes first as LE16, then the vertical and horizontal units. Example: 720 by 360
    // yields A0 05 02 04.
    const BYTE c[] = {0x1B, 0x28, 0x44, 0x04, 0x00, Lo(base), Hi(base), Lo(vu), Lo(hu)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetDataProcSetting(const BYTE* data, int len)
{
    // Five fixed bytes plus a 9-byte field always give 14 bytes, whatever len is. A null data or a
    // non-positive len leaves the field all 00.
    BYTE c[14] = {0x1B, 0x28, 0x41, 0x09, 0x00};
    if (data != nullptr && len > 0) {
        std::memcpy(c + 5, data, static_cast<size_t>(len < 9 ? len : 9));
    }
    return Put(c, sizeof c);
}

int CPCommandConv::SetGraphicsMode()
{
    static constexpr BYTE c[] = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01};
    return Put(c, sizeof c);
}

int CPCommandConv::SetPageLength(WORD n)
{
    const BYTE c[] = {0x1B, 0x28, 0x43, 0x02, 0x00, Lo(n), Hi(n)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetPageLengthEx(DWORD n)
{
    // Four-byte form of SetPageLength: length byte 04 and n as LE32, 9 bytes.
    BYTE c[9] = {0x1B, 0x28, 0x43, 0x04, 0x00};
    PutLE32(c + 5, n);
    return Put(c, sizeof c);
}

int CPCommandConv::SetPageFormat(WORD top, WORD bottom)
{
    const BYTE c[] = {0x1B, 0x28, 0x63, 0x04, 0x00, Lo(top), Hi(top), Lo(bottom), Hi(bottom)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetPageFormatEx(DWORD top, DWORD bottom)
{
    // top then bottom, each as LE32, 13 bytes; the 08 after the code is their byte count.
    BYTE c[13] = {0x1B, 0x28, 0x63, 0x08, 0x00};
    PutLE32(c + 5, top);
    PutLE32(c + 9, bottom);
    return Put(c, sizeof c);
}

int CPCommandConv::SetPaperDimension(DWORD width, DWORD length)
{
    BYTE c[13] = {0x1B, 0x28, 0x53, 0x08, 0x00};
    PutLE32(c + 5, width);
    PutLE32(c + 9, length);
    return Put(c, sizeof c);
}

int CPCommandConv::SelectMonoMode(WORD n)
{
    // This command and the next two share the prefix and differ only in the sixth byte (00, 01,
    // 02). Here only Lo(n) is sent.
    const BYTE c[] = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, Lo(n)};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectBlackPrintMode(BYTE n)
{
    const BYTE c[] = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x01, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectDriverColorSetting(BYTE n)
{
    const BYTE c[] = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x02, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectColor(BYTE n)
{
    const BYTE c[] = {0x1B, 0x72, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectColorLt(WORD v)
{
    const BYTE c[] = {0x1B, 0x28, 0x72, 0x02, 0x00, Lo(v), Hi(v)};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectDotsize(WORD n)
{
    // Only the low byte of n is sent; SelectDotsizeEx emits the same command.
    const BYTE c[] = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, Lo(n)};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectDotsizeEx(WORD n) { return SelectDotsize(n); }

int CPCommandConv::SelectPrinterMW(BYTE n)
{
    const BYTE c[] = {0x1B, 0x28, 0x69, 0x01, 0x00, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectPrinterMWEx(BYTE a, BYTE b, BYTE c3)
{
    // a, b and c3 follow in order after length 03; 8 bytes.
    const BYTE c[] = {0x1B, 0x28, 0x69, 0x03, 0x00, a, b, c3};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectPrintSpeed(BYTE n)
{
    const BYTE c[] = {0x1B, 0x28, 0x73, 0x01, 0x00, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SelectBin(BYTE n)
{
    const BYTE c[] = {0x1B, 0x19, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SetOverprint(BYTE n)
{
    const BYTE c[] = {0x1B, 0x28, 0x45, 0x02, 0x00, 0x00, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SetNextPage(BYTE n)
{
    const BYTE c[] = {0x1B, 0x28, 0x6A, 0x01, 0x00, n};
    return Put(c, sizeof c);
}

int CPCommandConv::SetRelVPos(WORD n)
{
    const BYTE c[] = {0x1B, 0x28, 0x76, 0x02, 0x00, Lo(n), Hi(n)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetRelVPosV2(DWORD n)
{
    // 32-bit form: length byte 04 and n as LE32.
    BYTE c[9] = {0x1B, 0x28, 0x76, 0x04, 0x00};
    PutLE32(c + 5, n);
    return Put(c, sizeof c);
}

int CPCommandConv::SetRelVPosV3(DWORD n)
{
    // Same as SetRelVPosV2 but with length 05 and a trailing 01, 10 bytes.
    BYTE c[10] = {0x1B, 0x28, 0x76, 0x05, 0x00};
    PutLE32(c + 5, n);
    c[9] = 0x01;
    return Put(c, sizeof c);
}

int CPCommandConv::SetAbsVPos(WORD n)
{
    const BYTE c[] = {0x1B, 0x28, 0x56, 0x02, 0x00, Lo(n), Hi(n)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetAbsHPos(WORD n)
{
    // The horizontal moves carry n as LE16 right after the two-byte ESC code, with no length
    // field.
    const BYTE c[] = {0x1B, 0x24, Lo(n), Hi(n)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetRelHPos(WORD n)
{
    const BYTE c[] = {0x1B, 0x5C, Lo(n), Hi(n)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetRelFineHPos(WORD n)
{
    // Only n varies; the two bytes between the length word and n are fixed.
    const BYTE c[] = {0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05, Lo(n), Hi(n)};
    return Put(c, sizeof c);
}

int CPCommandConv::SetLineAdvanceAmount(BYTE n)
{
    const BYTE c[] = {0x1B, 0x2B, n};
    return Put(c, sizeof c);
}

int CPCommandConv::PrintRasterGraphics(BYTE c1, BYTE v, BYTE h, BYTE m, WORD width)
{
    // c1, v, h and m are sent as given, then width as LE16; 8 bytes.
    const BYTE c[] = {0x1B, 0x2E, c1, v, h, m, Lo(width), Hi(width)};
    return Put(c, sizeof c);
}

int CPCommandConv::ForcePrint()
{
    static constexpr BYTE c[] = {0x1B, 0x06};
    return Put(c, sizeof c);
}

int CPCommandConv::LineFeed()
{
    // The single control bytes are written straight into the buffer and each returns 1.
    m_buf[0] = 0x0A;
    return 1;
}

int CPCommandConv::FormFeed()
{
    m_buf[0] = 0x0C;
    return 1;
}

int CPCommandConv::CarriageReturn()
{
    m_buf[0] = 0x0D;
    return 1;
}

int CPCommandConv::SendESC()
{
    m_buf[0] = 0x1B;
    return 1;
}

int CPCommandConv::SendBlank(int n)
{
    // A zero, negative or above-512 count writes nothing and returns 0; otherwise n zero bytes are
    // written.
    if (n <= 0 || n > BUFFER_SIZE) {
        return 0;
    }
    std::memset(m_buf, 0x00, static_cast<size_t>(n));
    return n;
}

// ---------------------------------------------------------------------------
// ESC/Page, byte form
// ---------------------------------------------------------------------------

int CPCommandConv::GS_SetMW(BYTE a, BYTE b)
{
    const BYTE c[] = {GS, '2', 'm', 'w', '{', 'E', a, b};
    return Put(c, sizeof c);
}

int CPCommandConv::GS_SetPrintDir(int dir)
{
    // A dir of 0 sends 01; any other value sends 00.
    const BYTE c[] = {GS, '1', 'd', 'i', '{', 'E', static_cast<BYTE>(dir == 0 ? 0x01 : 0x00)};
    return Put(c, sizeof c);
}

int CPCommandConv::GS_SetDotSize(BYTE n)
{
    const BYTE c[] = {GS, '1', 'd', 's', '{', 'E', n};
    return Put(c, sizeof c);
}

int CPCommandConv::GS_SetColorOption(BYTE a, BYTE b, BYTE c3, BYTE d, BYTE e, BYTE f)
{
    // Twenty bytes in all; the six option bytes follow the 0A.
    const BYTE c[] = {GS, '7', ';', '0', ';', '2', ';', '3', 'c', 'a', 'm', '{', 'E', 0x0A, a, b, c3, d, e, f};
    return Put(c, sizeof c);
}

int CPCommandConv::GS_SetInkDuty(DWORD duty)
{
    // Eight-byte prefix, then the duty big-endian at offset 8. Example: 1024 gives 00 00 04 00 and
    // a 12-byte command.
    BYTE c[12] = {GS, '4', 'i', 'n', 'k', 'd', '{', 'E'};
    PutBE32(c + 8, duty);
    return Put(c, sizeof c);
}

// ---------------------------------------------------------------------------
// ESC/Page, text form
// ---------------------------------------------------------------------------

int CPCommandConv::WriteESCPage(BYTE* buffer, const char* format, ...)
{
    (void)buffer;
    (void)format;
    return 0;
}

int CPCommandConv::GS_SetDriverPageMode() { return WriteESCPage(m_buf, "\x1D" "10pmE"); }
int CPCommandConv::GS_HardReset() { return WriteESCPage(m_buf, "\x1D" "rhE"); }
int CPCommandConv::GS_SetMemoryMode() { return WriteESCPage(m_buf, "\x1D" "1;10;3mmE"); }

int CPCommandConv::GS_SetMinUnit(int unit)
{
    const char* text;
    // Only 360, 720 and 1440 map to a text; any other unit returns 0 without calling WriteESCPage.
    switch (unit) {
    case 360: text = ".20"; break;
    case 720: text = ".10"; break;
    case 1440: text = ".05"; break;
    default: return 0;
    }
    return WriteESCPage(m_buf, "\x1D" "0;%smuE", text);
}

int CPCommandConv::GS_SetRenderRes(int x, int y) { return WriteESCPage(m_buf, "\x1D" "%d;%dreE", x, y); }
int CPCommandConv::GS_SetPrintRes(int x, int y) { return WriteESCPage(m_buf, "\x1D" "%d;%dprE", x, y); }

int CPCommandConv::GS_SetPrintAreaX(int origin, int extent)
{
    // The second number is the end, origin + extent: origin 84 with extent 1000 passes 84 and
    // 1084.
    return WriteESCPage(m_buf, "\x1D" "%d;%dgsxE", origin, origin + extent);
}

int CPCommandConv::GS_SetPrintAreaY(int origin, int extent)
{
    return WriteESCPage(m_buf, "\x1D" "%d;%dgsyE", origin, origin + extent);
}

int CPCommandConv::GS_SetPaperSize(int w, int l) { return WriteESCPage(m_buf, "\x1D" "-1;%d;%dpsE", w, l); }

int CPCommandConv::GS_SetColor(int color)
{
    // A color of 0 takes the first format; any other value takes the second.
    return color == 0 ? WriteESCPage(m_buf, "\x1D" "1;1pcsO") : WriteESCPage(m_buf, "\x1D" "2pcsO");
}

int CPCommandConv::GS_SetLogBandPrnDir() { return WriteESCPage(m_buf, "\x1D" "0lbdI"); }
int CPCommandConv::GS_SetLogBandMode() { return WriteESCPage(m_buf, "\x1D" "1lbmI"); }

int CPCommandConv::GS_SetGamma(int gamma)
{
    const char* text;
    // The gamma is given times 100: only 150, 180 and 220 map to a text, and any other value
    // returns 0.
    switch (gamma) {
    case 150: text = "1.5"; break;
    case 180: text = "1.8"; break;
    case 220: text = "2.2"; break;
    default: return 0;
    }
    return WriteESCPage(m_buf, "\x1D" "0;2;%scigE", text);
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

BYTE CPCommandConv::PlaneToColor(BYTE plane)
{
    static constexpr BYTE table[4] = {2, 1, 4, 0};
    // Indexed by plane. Plane 4 or above returns 0, the same code plane 3 gets.
    return plane < 4 ? table[plane] : 0;
}

WORD CPCommandConv::PlaneToWColor(BYTE plane)
{
    // Planes 4 and 5 reuse the color bytes of planes 0 and 1, with low byte 01.
    static constexpr WORD table[6] = {0x0200, 0x0100, 0x0400, 0x0000, 0x0201, 0x0101};
    return plane < 6 ? table[plane] : 0;
}

DWORD CPCommandConv::EndianConvert_4byte(DWORD v)
{
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}
