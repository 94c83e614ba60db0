// Command encoder: every member against bytes laid out by hand.
#include "output/outescp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Copies the characters of a C string into a byte vector without its terminating zero. Text
// fragments can then be spliced into expected output next to raw byte lists.
Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s)); }

// Joins the parts in the order given, so Cat({{0x1B}, Str("AB")}) yields 0x1B, 'A', 'B'. An empty
// list yields an empty vector.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// One row of the table. It holds the member to call and the exact bytes that member must leave at
// the start of the buffer.
struct EncCase {
    // Shown in every failure message. After cleaning it also becomes part of the generated test
    // name, so two rows may share a name only because the index suffix keeps them apart.
    const char* name;
    // Runs one encoder member on a fresh converter and returns its int result, which the test
    // treats as the count of bytes written.
    std::function<int(CPCommandConv&)> call;
    // Exact expected output. Its size is also the expected return value, so a wrong length fails
    // even when the leading bytes match.
    Bytes expected;
};

// Seven-byte payload passed with sizeof, so the JX record carries length 2 + 7 = 9.
const BYTE kJX[] = {0x01, 0x01, 0x01, 0x19, 0x02, 'A', 'B'};
// Three-byte payload shared by several records. Using it in many rows lets the header bytes be
// compared across records that carry the same data.
const BYTE kAbc[] = {'a', 'b', 'c'};
// Nine bytes, one more than the eight that SetPrintingModeCustom keeps. The same nine bytes
// exactly fill SetDataProcSetting, which is why rows use it to test both truncation and a full
// fit.
const BYTE kNine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

// The table lives in a function-local static, so it is built once, on first use. The parameter
// generator, the name generator and each test body then share one vector, and references into it
// stay valid. The row index is the test parameter and the suffix of each test name, so inserting a
// row renames every later test.
const std::vector<EncCase>& Cases()
{
    // The remote-mode rows show one layout: two letters, a 16-bit little-endian length, then that
    // many bytes. For JobStart(kAbc, 3) that is 0x00, 'a', 'b', 'c', 0x00, so the length is 5.
    // Wider arguments go in low byte first (0x1234 becomes 0x34, 0x12). SetAdjustFeed adds its
    // first and last bytes modulo 256: 0x10 + 0x05 gives 0x15, and 0xF0 + 0x20 gives 0x10.
    // GS_SetInkDuty is the one row that writes its value high byte first. GS_SetPrintDir writes
    // 0x01 only for 0; 1 and -5 both give 0x00.
    static const std::vector<EncCase> cases = {
        // Mode switches.
        {"StartRemote", [](CPCommandConv& c) { return c.StartRemote(); },
         Cat({{0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}, {0x52, 0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31}})},
        {"EndRemote", [](CPCommandConv& c) { return c.EndRemote(); }, {0x1B, 0x00, 0x00, 0x00}},
        {"SendD4OffMode", [](CPCommandConv& c) { return c.SendD4OffMode(); },
         Cat({{0x00, 0x00, 0x00, 0x1B, 0x01}, Str("@EJL 1284.4"), {0x0A}, Str("@EJL"),
              {0x20, 0x20, 0x20, 0x20, 0x20, 0x0A}})},
        {"StartESCP3Mode", [](CPCommandConv& c) { return c.StartESCP3Mode(); },
         {0x1B, 0x28, 0x52, 0x03, 0x00, 0x00, 0x50, 0x33}},
        {"EndESCP3Mode", [](CPCommandConv& c) { return c.EndESCP3Mode(); }, {0x1B, 0x40}},
        {"StartESCPageMode", [](CPCommandConv& c) { return c.StartESCPageMode(); },
         {0x1B, 0x28, 0x52, 0x05, 0x00, 0x00, 0x50, 0x41, 0x47, 0x45}},
        {"EndESCPageMode", [](CPCommandConv& c) { return c.EndESCPageMode(); }, {0x1B, 0x01}},

        // Remote-mode records.
        {"SetTimeStamp 2024", [](CPCommandConv& c) { return c.SetTimeStamp(2024, 12, 31, 23, 59, 58); },
         {'T', 'I', 0x08, 0x00, 0x00, 0x07, 0xE8, 12, 31, 23, 59, 58}},
        {"JobStart 3 bytes", [](CPCommandConv& c) { return c.JobStart(kAbc, 3); },
         {'J', 'S', 0x05, 0x00, 0x00, 'a', 'b', 'c', 0x00}},
        {"JobStart empty", [](CPCommandConv& c) { return c.JobStart(nullptr, 0); },
         {'J', 'S', 0x02, 0x00, 0x00, 0x00}},
        {"JobUserName", [](CPCommandConv& c) { return c.JobUserName(kAbc, 3); },
         {'J', 'U', 0x04, 0x00, 0x00, 'a', 'b', 'c'}},
        {"JobHostName", [](CPCommandConv& c) { return c.JobHostName(kAbc, 3, 0x02, 0x12345678); },
         {'J', 'H', 0x09, 0x00, 0x00, 0x02, 0x78, 0x56, 0x34, 0x12, 'a', 'b', 'c'}},
        {"SetHDdata", [](CPCommandConv& c) { return c.SetHDdata(kAbc, 3, 0x04); },
         {'H', 'D', 0x05, 0x00, 0x00, 0x04, 'a', 'b', 'c'}},
        {"SetJXCommand", [](CPCommandConv& c) { return c.SetJXCommand(sizeof kJX, kJX); },
         {'J', 'X', 0x09, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x19, 0x02, 'A', 'B'}},
        {"SetJXCommand empty", [](CPCommandConv& c) { return c.SetJXCommand(0, nullptr); },
         {'J', 'X', 0x02, 0x00, 0x00, 0x00}},
        {"JobEnd", [](CPCommandConv& c) { return c.JobEnd(); }, {'J', 'E', 0x01, 0x00, 0x00}},
        {"LoadDefault", [](CPCommandConv& c) { return c.LoadDefault(); }, {'L', 'D', 0x00, 0x00}},
        {"SelectESCP2", [](CPCommandConv& c) { return c.SelectESCP2(); }, {'P', 'M', 0x02, 0x00, 0x00, 0x00}},
        {"SetMediaPaperID", [](CPCommandConv& c) { return c.SetMediaPaperID(0xFC, 0x21); },
         {'M', 'I', 0x04, 0x00, 0x00, 0x01, 0xFC, 0x21}},
        {"SetMechSeq", [](CPCommandConv& c) { return c.SetMechSeq(7); }, {'S', 'N', 0x03, 0x00, 0x00, 0x00, 7}},
        {"SetGapSeq", [](CPCommandConv& c) { return c.SetGapSeq(3); }, {'S', 'N', 0x03, 0x00, 0x00, 0x01, 3}},
        {"SelectMechSeq", [](CPCommandConv& c) { return c.SelectMechSeq(0x82, 0x8D); },
         {'S', 'N', 0x03, 0x00, 0x00, 0x82, 0x8D}},
        {"SelectMechSeq_04H", [](CPCommandConv& c) { return c.SelectMechSeq_04H(0x04, 3, kAbc); },
         {'S', 'N', 0x05, 0x00, 0x00, 0x04, 'a', 'b', 'c'}},
        {"SelectMechSeq_04HVer3", [](CPCommandConv& c) { return c.SelectMechSeq_04HVer3(); },
         {'S', 'N', 0x01, 0x00, 0x00}},
        {"SetAdjustFeed", [](CPCommandConv& c) { return c.SetAdjustFeed(0x10, 0x1234, 0xFFFE, 0x05); },
         {'A', 'F', 0x06, 0x00, 0x00, 0x15, 0x34, 0x12, 0xFE, 0xFF}},
        {"SetAdjustFeed wraps sum", [](CPCommandConv& c) { return c.SetAdjustFeed(0xF0, 1, 2, 0x20); },
         {'A', 'F', 0x06, 0x00, 0x00, 0x10, 0x01, 0x00, 0x02, 0x00}},
        {"SetAdjustFeedEx", [](CPCommandConv& c) { return c.SetAdjustFeedEx(1, 2, 0x0304, 0x0506, 0x10, 0x20); },
         {'A', 'F', 0x07, 0x00, 0x00, 0x11, 0x22, 0x04, 0x03, 0x06, 0x05}},
        {"SetUserSetting", [](CPCommandConv& c) { return c.SetUserSetting(2, 1); },
         {'U', 'S', 0x03, 0x00, 0x00, 0x02, 0x01}},
        {"SetBannerMode", [](CPCommandConv& c) { return c.SetBannerMode(1); },
         {'E', 'X', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01}},
        {"SetOutTray", [](CPCommandConv& c) { return c.SetOutTray(3); },
         {'E', 'X', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x03}},
        {"SetCutLineMode", [](CPCommandConv& c) { return c.SetCutLineMode(1); },
         {'E', 'X', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x01}},
        {"SetUserMediaNumber", [](CPCommandConv& c) { return c.SetUserMediaNumber(0x2A, 0x03); },
         {'E', 'X', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x2A, 0x03}},
        {"SetImageType", [](CPCommandConv& c) { return c.SetImageType(0x00, 0xFF); },
         {'E', 'X', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4D, 0x00, 0xFF}},
        {"SetPrintingModeCustom 3 bytes", [](CPCommandConv& c) { return c.SetPrintingModeCustom(3, kAbc); },
         {'E', 'X', 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 'a', 'b', 'c', 0, 0, 0, 0, 0}},
        {"SetPrintingModeCustom 9 bytes keeps 8", [](CPCommandConv& c) { return c.SetPrintingModeCustom(9, kNine); },
         {'E', 'X', 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"SetZothRscComHeader", [](CPCommandConv& c) { return c.SetZothRscComHeader(0x0100); },
         {'E', 'X', 0x06, 0x01, 0x00, 0x00, 0x00, 0x00, 0x37, 0x00}},
        {"SetTrimBannerMode", [](CPCommandConv& c) { return c.SetTrimBannerMode(0xB0, 0xFF); },
         {'F', 'P', 0x03, 0x00, 0x00, 0xB0, 0xFF}},
        {"SetPaperPathMode", [](CPCommandConv& c) { return c.SetPaperPathMode(2, 3); },
         {'P', 'P', 0x03, 0x00, 0x00, 0x02, 0x03}},
        {"SetInkRest", [](CPCommandConv& c) { return c.SetInkRest(3); }, {'I', 'R', 0x02, 0x00, 0x00, 0x03}},
        {"SetDuplex", [](CPCommandConv& c) { return c.SetDuplex(2); }, {'D', 'P', 0x02, 0x00, 0x00, 0x02}},
        {"SetAutCutMode", [](CPCommandConv& c) { return c.SetAutCutMode(0x41); },
         {'A', 'C', 0x02, 0x00, 0x00, 0x41}},
        {"SetPaperChkMode", [](CPCommandConv& c) { return c.SetPaperChkMode(1); },
         {'P', 'C', 0x02, 0x00, 0x00, 0x01}},
        {"SetPaperThick", [](CPCommandConv& c) { return c.SetPaperThick(15); },
         {'P', 'H', 0x02, 0x00, 0x00, 0x0F}},
        {"SetPaperThick2", [](CPCommandConv& c) { return c.SetPaperThick2(0xFA, 0x00); },
         {'P', 'H', 0x03, 0x00, 0x00, 0xFA, 0x00}},
        {"SetDryTime", [](CPCommandConv& c) { return c.SetDryTime(0x40, 0x0BB8); },
         {'D', 'R', 0x04, 0x00, 0x00, 0x40, 0xB8, 0x0B}},
        {"SetInk", [](CPCommandConv& c) { return c.SetInk(5); }, {'I', 'K', 0x02, 0x00, 0x00, 0x05}},
        {"SetNozzleCheck", [](CPCommandConv& c) { return c.SetNozzleCheck(1); },
         {'N', 'C', 0x02, 0x00, 0x00, 0x01}},
        {"SetCutPos", [](CPCommandConv& c) { return c.SetCutPos(0, 1, 2, 0x01020304); },
         {'C', 'O', 0x08, 0x00, 0x00, 0x00, 0x01, 0x02, 0x04, 0x03, 0x02, 0x01}},
        {"SetCompKMode", [](CPCommandConv& c) { return c.SetCompKMode(1); }, {'C', 'B', 0x02, 0x00, 0x00, 0x01}},
        {"SetFeedMode", [](CPCommandConv& c) { return c.SetFeedMode(2); }, {'P', 'I', 0x02, 0x00, 0x00, 0x02}},
        {"SetNoSmearMode", [](CPCommandConv& c) { return c.SetNoSmearMode(3); },
         {'N', 'S', 0x02, 0x00, 0x00, 0x03}},
        {"SetAutoTearOffMode", [](CPCommandConv& c) { return c.SetAutoTearOffMode(4); },
         {'T', 'O', 0x02, 0x00, 0x00, 0x04}},
        {"SetMedia", [](CPCommandConv& c) { return c.SetMedia(9); }, {'M', 'T', 0x03, 0x00, 0x00, 0x00, 0x09}},
        {"SetPaperSize", [](CPCommandConv& c) { return c.SetPaperSize(1, 2, 0x0304, 0x0506); },
         {'M', 'S', 0x08, 0x00, 0x00, 0x00, 0x01, 0x02, 0x04, 0x03, 0x06, 0x05}},
        {"SetSimmCopyMode", [](CPCommandConv& c) { return c.SetSimmCopyMode(); },
         {'C', 'S', 0x02, 0x00, 0x00, 0x00}},
        {"EndSimmCopyMode", [](CPCommandConv& c) { return c.EndSimmCopyMode(); }, {'C', 'E', 0x01, 0x00, 0x00}},
        {"SetCopyNum", [](CPCommandConv& c) { return c.SetCopyNum(0x0102); },
         {'C', 'G', 0x03, 0x00, 0x00, 0x02, 0x01}},
        {"SetParaInOut", [](CPCommandConv& c) { return c.SetParaInOut(6); }, {'P', 'N', 0x02, 0x00, 0x00, 0x06}},
        {"SetDataNum", [](CPCommandConv& c) { return c.SetDataNum(0x0102, 0x0304); },
         {'D', 'N', 0x05, 0x00, 0x00, 0x02, 0x01, 0x04, 0x03}},
        {"SetFineMode", [](CPCommandConv& c) { return c.SetFineMode(1); }, {'F', 'M', 0x02, 0x00, 0x00, 0x01}},

        // ESC/P2.
        {"ResetPrinter", [](CPCommandConv& c) { return c.ResetPrinter(); }, {0x1B, 0x40}},
        {"SelectUnidir", [](CPCommandConv& c) { return c.SelectUnidir(1); }, {0x1B, 0x55, 0x01}},
        {"SetUnit", [](CPCommandConv& c) { return c.SetUnit(10); }, {0x1B, 0x28, 0x55, 0x01, 0x00, 0x0A}},
        {"SetUnitEx 5760x1440", [](CPCommandConv& c) { return c.SetUnitEx(5760, 1440); },
         {0x1B, 0x28, 0x55, 0x05, 0x00, 0x01, 0x01, 0x04, 0x80, 0x16}},
        {"SetUnitEx 720x720", [](CPCommandConv& c) { return c.SetUnitEx(720, 720); },
         {0x1B, 0x28, 0x55, 0x05, 0x00, 0x02, 0x02, 0x02, 0xA0, 0x05}},
        {"SetUnitEx 360x1080", [](CPCommandConv& c) { return c.SetUnitEx(360, 1080); },
         {0x1B, 0x28, 0x55, 0x05, 0x00, 0x04, 0x04, 0x01, 0xA0, 0x05}},
        {"SetUnitEx 5760x720", [](CPCommandConv& c) { return c.SetUnitEx(5760, 720); },
         {0x1B, 0x28, 0x55, 0x05, 0x00, 0x01, 0x01, 0x08, 0x80, 0x16}},
        {"SetUnitEx 300x600", [](CPCommandConv& c) { return c.SetUnitEx(300, 600); },
         {0x1B, 0x28, 0x55, 0x05, 0x00, 0x02, 0x02, 0x01, 0x58, 0x02}},
        {"SetUnitEx 1400x1500", [](CPCommandConv& c) { return c.SetUnitEx(1400, 1500); },
         {0x1B, 0x28, 0x55, 0x05, 0x00, 0x01, 0x01, 0x01, 0xDC, 0x05}},
        {"SetImageResolution 360x1080", [](CPCommandConv& c) { return c.SetImageResolution(360, 1080); },
         {0x1B, 0x28, 0x44, 0x04, 0x00, 0xA0, 0x05, 0x04, 0x01}},
        {"SetDataProcSetting", [](CPCommandConv& c) { return c.SetDataProcSetting(kNine, 9); },
         {0x1B, 0x28, 0x41, 0x09, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"SetDataProcSetting short", [](CPCommandConv& c) { return c.SetDataProcSetting(kAbc, 3); },
         {0x1B, 0x28, 0x41, 0x09, 0x00, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0}},
        {"SetDataProcSetting long keeps 9", [](CPCommandConv& c) { return c.SetDataProcSetting(kNine, 400); },
         {0x1B, 0x28, 0x41, 0x09, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"SetGraphicsMode", [](CPCommandConv& c) { return c.SetGraphicsMode(); },
         {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01}},
        {"SetPageLength", [](CPCommandConv& c) { return c.SetPageLength(0x1234); },
         {0x1B, 0x28, 0x43, 0x02, 0x00, 0x34, 0x12}},
        {"SetPageLengthEx", [](CPCommandConv& c) { return c.SetPageLengthEx(0x00012345); },
         {0x1B, 0x28, 0x43, 0x04, 0x00, 0x45, 0x23, 0x01, 0x00}},
        {"SetPageFormat", [](CPCommandConv& c) { return c.SetPageFormat(0x0102, 0x0304); },
         {0x1B, 0x28, 0x63, 0x04, 0x00, 0x02, 0x01, 0x04, 0x03}},
        {"SetPageFormatEx", [](CPCommandConv& c) { return c.SetPageFormatEx(0xFFFFFFF6u, 0x00010203); },
         {0x1B, 0x28, 0x63, 0x08, 0x00, 0xF6, 0xFF, 0xFF, 0xFF, 0x03, 0x02, 0x01, 0x00}},
        {"SetPaperDimension", [](CPCommandConv& c) { return c.SetPaperDimension(7200, 0x00100000); },
         {0x1B, 0x28, 0x53, 0x08, 0x00, 0x20, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}},
        {"SelectMonoMode low byte", [](CPCommandConv& c) { return c.SelectMonoMode(0x0102); },
         {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02}},
        {"SelectBlackPrintMode", [](CPCommandConv& c) { return c.SelectBlackPrintMode(1); },
         {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x01, 0x01}},
        {"SelectDriverColorSetting", [](CPCommandConv& c) { return c.SelectDriverColorSetting(1); },
         {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x02, 0x01}},
        {"SelectColor", [](CPCommandConv& c) { return c.SelectColor(4); }, {0x1B, 0x72, 0x04}},
        {"SelectColorLt", [](CPCommandConv& c) { return c.SelectColorLt(0x0201); },
         {0x1B, 0x28, 0x72, 0x02, 0x00, 0x01, 0x02}},
        {"SelectDotsize", [](CPCommandConv& c) { return c.SelectDotsize(0x0110); },
         {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x10}},
        {"SelectDotsizeEx", [](CPCommandConv& c) { return c.SelectDotsizeEx(0x0011); },
         {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11}},
        {"SelectPrinterMW", [](CPCommandConv& c) { return c.SelectPrinterMW(2); },
         {0x1B, 0x28, 0x69, 0x01, 0x00, 0x02}},
        {"SelectPrinterMWEx", [](CPCommandConv& c) { return c.SelectPrinterMWEx(1, 2, 3); },
         {0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, 0x02, 0x03}},
        {"SelectPrintSpeed", [](CPCommandConv& c) { return c.SelectPrintSpeed(1); },
         {0x1B, 0x28, 0x73, 0x01, 0x00, 0x01}},
        {"SelectBin", [](CPCommandConv& c) { return c.SelectBin(0x43); }, {0x1B, 0x19, 0x43}},
        {"SetOverprint", [](CPCommandConv& c) { return c.SetOverprint(3); },
         {0x1B, 0x28, 0x45, 0x02, 0x00, 0x00, 0x03}},
        {"SetNextPage", [](CPCommandConv& c) { return c.SetNextPage(255); }, {0x1B, 0x28, 0x6A, 0x01, 0x00, 0xFF}},
        {"SetRelVPos", [](CPCommandConv& c) { return c.SetRelVPos(0x0102); },
         {0x1B, 0x28, 0x76, 0x02, 0x00, 0x02, 0x01}},
        {"SetRelVPosV2", [](CPCommandConv& c) { return c.SetRelVPosV2(0x01020304); },
         {0x1B, 0x28, 0x76, 0x04, 0x00, 0x04, 0x03, 0x02, 0x01}},
        {"SetRelVPosV3", [](CPCommandConv& c) { return c.SetRelVPosV3(0x01020304); },
         {0x1B, 0x28, 0x76, 0x05, 0x00, 0x04, 0x03, 0x02, 0x01, 0x01}},
        {"SetAbsVPos", [](CPCommandConv& c) { return c.SetAbsVPos(0x0102); },
         {0x1B, 0x28, 0x56, 0x02, 0x00, 0x02, 0x01}},
        {"SetAbsHPos", [](CPCommandConv& c) { return c.SetAbsHPos(0x0102); }, {0x1B, 0x24, 0x02, 0x01}},
        {"SetRelHPos", [](CPCommandConv& c) { return c.SetRelHPos(0x0102); }, {0x1B, 0x5C, 0x02, 0x01}},
        {"SetRelFineHPos", [](CPCommandConv& c) { return c.SetRelFineHPos(0x0102); },
         {0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05, 0x02, 0x01}},
        {"SetLineAdvanceAmount", [](CPCommandConv& c) { return c.SetLineAdvanceAmount(60); }, {0x1B, 0x2B, 0x3C}},
        {"PrintRasterGraphics", [](CPCommandConv& c) { return c.PrintRasterGraphics(1, 2, 3, 4, 0x0506); },
         {0x1B, 0x2E, 0x01, 0x02, 0x03, 0x04, 0x06, 0x05}},
        {"ForcePrint", [](CPCommandConv& c) { return c.ForcePrint(); }, {0x1B, 0x06}},
        {"LineFeed", [](CPCommandConv& c) { return c.LineFeed(); }, {0x0A}},
        {"FormFeed", [](CPCommandConv& c) { return c.FormFeed(); }, {0x0C}},
        {"CarriageReturn", [](CPCommandConv& c) { return c.CarriageReturn(); }, {0x0D}},
        {"SendESC", [](CPCommandConv& c) { return c.SendESC(); }, {0x1B}},
        {"SendBlank 3", [](CPCommandConv& c) { return c.SendBlank(3); }, {0x00, 0x00, 0x00}},

        // ESC/Page, byte form.
        {"GS_SetMW", [](CPCommandConv& c) { return c.GS_SetMW(1, 2); },
         {0x1D, 0x32, 0x6D, 0x77, 0x7B, 0x45, 0x01, 0x02}},
        {"GS_SetPrintDir 0", [](CPCommandConv& c) { return c.GS_SetPrintDir(0); },
         {0x1D, 0x31, 0x64, 0x69, 0x7B, 0x45, 0x01}},
        {"GS_SetPrintDir 1", [](CPCommandConv& c) { return c.GS_SetPrintDir(1); },
         {0x1D, 0x31, 0x64, 0x69, 0x7B, 0x45, 0x00}},
        {"GS_SetPrintDir -5", [](CPCommandConv& c) { return c.GS_SetPrintDir(-5); },
         {0x1D, 0x31, 0x64, 0x69, 0x7B, 0x45, 0x00}},
        {"GS_SetDotSize", [](CPCommandConv& c) { return c.GS_SetDotSize(3); },
         {0x1D, 0x31, 0x64, 0x73, 0x7B, 0x45, 0x03}},
        {"GS_SetColorOption", [](CPCommandConv& c) { return c.GS_SetColorOption(1, 2, 3, 4, 5, 6); },
         {0x1D, 0x37, 0x3B, 0x30, 0x3B, 0x32, 0x3B, 0x33, 0x63, 0x61, 0x6D, 0x7B, 0x45, 0x0A, 1, 2, 3, 4, 5, 6}},
        {"GS_SetInkDuty big-endian", [](CPCommandConv& c) { return c.GS_SetInkDuty(0x00000400); },
         {0x1D, 0x34, 0x69, 0x6E, 0x6B, 0x64, 0x7B, 0x45, 0x00, 0x00, 0x04, 0x00}},
        {"GS_SetInkDuty 4 bytes", [](CPCommandConv& c) { return c.GS_SetInkDuty(0x01020304); },
         {0x1D, 0x34, 0x69, 0x6E, 0x6B, 0x64, 0x7B, 0x45, 0x01, 0x02, 0x03, 0x04}},
    };
    // Returned by reference; callers must not copy it per test, because the index-to-name mapping
    // relies on one shared order.
    return cases;
}

// The parameter is only an index into Cases(). It is not the row itself, since std::function rows
// are awkward to print in test names.
class EncoderTable : public ::testing::TestWithParam<size_t> {};

// One test per row. It checks the returned count, the bytes and that nothing past the count
// changed.
TEST_P(EncoderTable, WritesTheCommandAtTheBufferStart)
{
    // Held by reference; this is safe because the table is a static that outlives every test.
    const EncCase& tc = Cases()[GetParam()];
    // A fresh converter per row, so no row can depend on what an earlier row left in the buffer.
    CPCommandConv conv;
    // Old contents must be overwritten from the start.
    std::memset(conv.GetBuffer(), 0xEE, CPCommandConv::BUFFER_SIZE);
    // The whole command must come from this one call; the row's lambda makes exactly one call.
    const int n = tc.call(conv);
    // ASSERT rather than EXPECT: with a wrong count the slice built next could miss bytes or reach
    // past what was written, so the test stops here.
    ASSERT_EQ(n, static_cast<int>(tc.expected.size())) << tc.name;
    // Copies exactly n bytes from the buffer start. This proves the command begins at offset 0
    // rather than being appended after older contents.
    Bytes got(conv.GetBuffer(), conv.GetBuffer() + n);
    // The check below reads byte n, which stays inside the buffer only because every table command
    // is shorter than BUFFER_SIZE. A row producing a full-buffer command would need that check
    // dropped.
    EXPECT_EQ(got, tc.expected) << tc.name;
    // Nothing written behind the command.
    EXPECT_EQ(conv.GetBuffer()[n], 0xEE) << tc.name;
}

// Range is half-open, so the parameters run from 0 to Cases().size() - 1, with one instance per
// row and no out-of-range index.
INSTANTIATE_TEST_SUITE_P(AllMembers, EncoderTable, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // The row name is copied, so cleaning it leaves the table unchanged
                             // for other lookups.
                             std::string s = Cases()[info.param].name;
                             for (char& ch : s) {
                                 // The cast to unsigned char keeps isalnum defined for any char
                                 // value. Each space, minus sign or other symbol becomes an
                                 // underscore, because generated test names may use only letters,
                                 // digits and underscores.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     // For example "GS_SetPrintDir -5" becomes
                                     // "GS_SetPrintDir__5". The space and the minus sign each
                                     // become one underscore.
                                     ch = '_';
                                 }
                             }
                             // The index suffix makes names unique even when two names clean to
                             // the same text. It also ties a failing test back to its row, as in
                             // "SetUnitEx_5760x1440_69".
                             return s + "_" + std::to_string(info.param);
                         });

// The text-form ESC/Page members write nothing and answer 0.
TEST(EncoderTextForm, WritesNothing)
{
    // Several calls pass more than one argument value, such as four units and four gamma values.
    // This shows that no branch inside these members writes anything, not just the default path.
    const std::vector<std::function<int(CPCommandConv&)>> calls = {
        [](CPCommandConv& c) { return c.GS_SetDriverPageMode(); },
        [](CPCommandConv& c) { return c.GS_HardReset(); },
        [](CPCommandConv& c) { return c.GS_SetMemoryMode(); },
        [](CPCommandConv& c) { return c.GS_SetMinUnit(360); },
        [](CPCommandConv& c) { return c.GS_SetMinUnit(720); },
        [](CPCommandConv& c) { return c.GS_SetMinUnit(1440); },
        [](CPCommandConv& c) { return c.GS_SetMinUnit(300); },
        [](CPCommandConv& c) { return c.GS_SetRenderRes(720, 720); },
        [](CPCommandConv& c) { return c.GS_SetPrintRes(1440, 720); },
        [](CPCommandConv& c) { return c.GS_SetPrintAreaX(-42, 7000); },
        [](CPCommandConv& c) { return c.GS_SetPrintAreaY(0, 9000); },
        [](CPCommandConv& c) { return c.GS_SetPaperSize(7200, 10000); },
        [](CPCommandConv& c) { return c.GS_SetColor(0); },
        [](CPCommandConv& c) { return c.GS_SetColor(1); },
        [](CPCommandConv& c) { return c.GS_SetLogBandPrnDir(); },
        [](CPCommandConv& c) { return c.GS_SetLogBandMode(); },
        [](CPCommandConv& c) { return c.GS_SetGamma(150); },
        [](CPCommandConv& c) { return c.GS_SetGamma(180); },
        [](CPCommandConv& c) { return c.GS_SetGamma(220); },
        [](CPCommandConv& c) { return c.GS_SetGamma(200); },
    };
    // Each call gets its own converter and fill. A write by one call therefore cannot hide behind,
    // or be blamed on, another.
    for (size_t i = 0; i < calls.size(); ++i) {
        CPCommandConv conv;
        // 0x5A is a fill no command is expected to leave, so any write at all shows up in the scan
        // below.
        std::memset(conv.GetBuffer(), 0x5A, CPCommandConv::BUFFER_SIZE);
        // The index is printed because these lambdas have no names; it points into the list above.
        EXPECT_EQ(calls[i](conv), 0) << i;
        // Scans all BUFFER_SIZE bytes, not just the start, so a write at any offset is caught.
        for (int k = 0; k < CPCommandConv::BUFFER_SIZE; ++k) {
            // ASSERT stops at the first changed byte, which avoids hundreds of follow-on failures
            // from one stray write.
            ASSERT_EQ(conv.GetBuffer()[k], 0x5A) << i << " byte " << k;
        }
    }
}

// Both zero and a negative count must return 0 and leave the buffer alone, so a caller can pass a
// computed count without guarding it first.
TEST(EncoderBlank, NothingForZeroOrNegative)
{
    CPCommandConv conv;
    // Sentinel in byte 0: a call that wrote even one blank would change it to 0x00.
    conv.GetBuffer()[0] = 0x77;
    EXPECT_EQ(conv.SendBlank(0), 0);
    EXPECT_EQ(conv.SendBlank(-4), 0);
    // Checked after both calls, so it covers the negative case as well as zero.
    EXPECT_EQ(conv.GetBuffer()[0], 0x77);
}

// Variable payloads that would not fit the 512-byte buffer are refused.
TEST(EncoderBounds, OversizedPayloadsAreRefused)
{
    // The vector is longer than the 512-byte buffer, so every accepted length below reads only
    // valid source bytes; its 0x41 content makes payload bytes recognisable.
    std::vector<BYTE> big(600, 0x41);
    CPCommandConv conv;
    // The JX header is 'J', 'X', two length bytes and one 0x00, six bytes in all, so 6 + 506 = 512
    // fills the buffer exactly and is still accepted.
    EXPECT_EQ(conv.SetJXCommand(506, big.data()), 512);
    // The last buffer byte holds the last payload byte, which shows the payload was copied in full
    // up to the limit.
    EXPECT_EQ(conv.GetBuffer()[511], 0x41);
    // One byte more, 6 + 507 = 513, no longer fits. The call answers 0 instead of a partial
    // command.
    EXPECT_EQ(conv.SetJXCommand(507, big.data()), 0);
    // JobStart has a five-byte header plus one trailing 0x00, so 5 + 506 + 1 = 512.
    EXPECT_EQ(conv.JobStart(big.data(), 506), 512);
    // The final byte is the trailing zero, not payload, which shows the terminator is counted
    // inside the limit.
    EXPECT_EQ(conv.GetBuffer()[511], 0x00);
    EXPECT_EQ(conv.JobStart(big.data(), 507), 0);
    // JobUserName has no extra bytes beyond its five-byte header, so it allows one more payload
    // byte than JobStart: 5 + 507 = 512.
    EXPECT_EQ(conv.JobUserName(big.data(), 507), 512);
    EXPECT_EQ(conv.JobUserName(big.data(), 508), 0);
    // JobHostName adds a one-byte field and a four-byte value to the five-byte header, ten bytes
    // in all, so 10 + 502 = 512.
    EXPECT_EQ(conv.JobHostName(big.data(), 502, 1, 2), 512);
    EXPECT_EQ(conv.JobHostName(big.data(), 503, 1, 2), 0);
    // SetHDdata adds one byte to the five-byte header, so 6 + 506 = 512.
    EXPECT_EQ(conv.SetHDdata(big.data(), 506, 1), 512);
    EXPECT_EQ(conv.SetHDdata(big.data(), 507, 1), 0);
    // SelectMechSeq_04H writes its first argument after the five-byte header, as in the table row,
    // so again 6 + 506 = 512.
    EXPECT_EQ(conv.SelectMechSeq_04H(4, 506, big.data()), 512);
    EXPECT_EQ(conv.SelectMechSeq_04H(4, 507, big.data()), 0);
    // Blanks have no header, so exactly BUFFER_SIZE zeros fit and one more is refused.
    EXPECT_EQ(conv.SendBlank(512), 512);
    EXPECT_EQ(conv.SendBlank(513), 0);
    // A refusal leaves the buffer alone.
    conv.GetBuffer()[0] = 0x99;
    // A length far past the limit must also be refused and must not write. Byte 0 was reset just
    // before the call so that earlier accepted calls cannot mask a write here.
    EXPECT_EQ(conv.SetJXCommand(0xFFFF, big.data()), 0);
    EXPECT_EQ(conv.GetBuffer()[0], 0x99);
}

// These static lookups need no converter. Plane indices outside the listed ones are expected to
// give 0, as 200 and 6 show.
TEST(EncoderLookups, PlanesAndByteSwap)
{
    EXPECT_EQ(CPCommandConv::PlaneToColor(0), 2);
    EXPECT_EQ(CPCommandConv::PlaneToColor(1), 1);
    EXPECT_EQ(CPCommandConv::PlaneToColor(2), 4);
    EXPECT_EQ(CPCommandConv::PlaneToColor(3), 0);
    // 200 is well past the used planes and, like plane 3, must map to 0 rather than read past a
    // table.
    EXPECT_EQ(CPCommandConv::PlaneToColor(200), 0);
    EXPECT_EQ(CPCommandConv::PlaneToWColor(0), 0x0200);
    EXPECT_EQ(CPCommandConv::PlaneToWColor(1), 0x0100);
    EXPECT_EQ(CPCommandConv::PlaneToWColor(2), 0x0400);
    EXPECT_EQ(CPCommandConv::PlaneToWColor(3), 0x0000);
    // Planes 4 and 5 share the high byte of planes 0 and 1 and add 0x01 in the low byte, so the
    // two forms differ only there.
    EXPECT_EQ(CPCommandConv::PlaneToWColor(4), 0x0201);
    EXPECT_EQ(CPCommandConv::PlaneToWColor(5), 0x0101);
    EXPECT_EQ(CPCommandConv::PlaneToWColor(6), 0x0000);
    // The byte order is fully reversed, so each byte moves to the mirrored position. 0xFF000001
    // checks that the top and bottom bytes swap without sign extension.
    EXPECT_EQ(CPCommandConv::EndianConvert_4byte(0x11223344u), 0x44332211u);
    EXPECT_EQ(CPCommandConv::EndianConvert_4byte(0xFF000001u), 0x010000FFu);
}

}  // namespace
