// Print mode of a job.
#include "core/prtmode.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/debug.h"
#include "core/linkrsc.h"
#include "core/lrkeyset.h"

// ---------------------------------------------------------------------------
// CMediaOpt
// ---------------------------------------------------------------------------

CMediaOpt::CMediaOpt() : MediaOpt{}, bInit(0), wDutyDefault{}, sFeedCorrection(0)
{
    // Every plane's default starts at DUTY_FULL. PlaneDuty multiplies that default by the record's
    // duty, so the scaling stays at full until a resource sets the defaults through key 11023 or
    // the page-duty section.
    Set_duty_default(DUTY_FULL);
}

// A null record clears the copy and bInit, so Has fails for every field. Each getter then writes
// its fallback and answers 0.
void CMediaOpt::Init(const tagMEDIAOPT_8* media)
{
    if (media != nullptr) {
        MediaOpt = *media;
        bInit = 1;
    } else {
        MediaOpt = tagMEDIAOPT_8{};
        bInit = 0;
    }
}

// All planes get the same value. The color-case resource calls this for key 11023, and
// RefreshInitPage calls it to restore DUTY_FULL when the page-duty section is missing.
void CMediaOpt::Set_duty_default(short value)
{
    for (short& d : wDutyDefault) {
        d = value;
    }
}

// At most DUTY_PLANES entries are copied, and planes past n keep their earlier value. A negative
// entry, such as the -1 of an absent key, becomes DUTY_FULL: if key 31002 is absent, plane 2 gets
// DUTY_FULL while planes 4 and up stay unchanged.
void CMediaOpt::Set_duty_default_multi(const short* values, int n)
{
    if (values == nullptr || n <= 0) {
        return;
    }
    if (n > DUTY_PLANES) {
        n = DUTY_PLANES;
    }
    for (int i = 0; i < n; ++i) {
        wDutyDefault[i] = values[i] < 0 ? DUTY_FULL : values[i];
    }
}

// A field counts only when the record was given, its version is non-zero and at least min_version,
// and the field's bit is set. For example, a version 7 record with MEDIAOPT_THICK_001 set fails
// Has(8, MEDIAOPT_THICK_001).
bool CMediaOpt::Has(WORD min_version, DWORD bit) const
{
    return bInit == 1 && MediaOpt.version != 0 && MediaOpt.version >= min_version &&
           (MediaOpt.field & bit) != 0;
}

namespace {

// With a null out nothing is written and the answer is 0. Otherwise out gets the value cast to T
// when taken, else the fallback, so a caller that ignores the result still reads a defined value.
template <class T, class V>
int Answer(bool taken, T* out, V value, T fallback)
{
    if (out == nullptr) {
        return 0;
    }
    *out = taken ? static_cast<T>(value) : fallback;
    return taken ? 1 : 0;
}

}  // namespace

// Only bInit is tested here, so a record of version 0 still answers 1 with version 0.
int CMediaOpt::Get_version(WORD* out) const
{
    return Answer<WORD>(bInit == 1, out, MediaOpt.version, 0);
}

// sFeedCorrection is added before the cast to WORD. An offset of 10 with a correction of -3 gives
// 7.
int CMediaOpt::Get_feeding_offset(WORD* out) const
{
    return Answer<WORD>(Has(1, MEDIAOPT_FEED_OFFSET), out,
                        MediaOpt.feeding_offset + sFeedCorrection, 0);
}

int CMediaOpt::Get_path_delay_time(SHORT* out) const
{
    return Answer<SHORT>(Has(1, MEDIAOPT_PATH_DELAY), out, MediaOpt.path_delay_time, 0);
}

int CMediaOpt::Get_paper_thickness(WORD* out) const
{
    // The 0.01 mm form exists from version 8; the older 0.1 mm form is
    // scaled to it.
    if (Has(8, MEDIAOPT_THICK_001)) {
        return Answer<WORD>(true, out, MediaOpt.paper_thickness, 0);
    }
    // An older record holding 12 answers 120.
    return Answer<WORD>(Has(1, MEDIAOPT_THICK_01), out, MediaOpt.paper_thickness * 10, 0);
}

int CMediaOpt::Get_vacuum_intensity(WORD* out) const
{
    return Answer<WORD>(Has(1, MEDIAOPT_VACUUM), out, MediaOpt.vacuum_intensity, 0);
}

int CMediaOpt::Get_cutting_adjustment(INT* out) const
{
    return Answer<INT>(Has(1, MEDIAOPT_CUT_ADJUST), out, MediaOpt.cutting_adjustment, 0);
}

int CMediaOpt::Get_page_delay_time(SHORT* out) const
{
    return Answer<SHORT>(Has(1, MEDIAOPT_PAGE_DELAY), out, MediaOpt.page_delay_time, 0);
}

int CMediaOpt::Get_platen_gap_mode(WORD* out) const
{
    return Answer<WORD>(Has(2, MEDIAOPT_PLATEN_GAP), out, MediaOpt.platen_gap_mode, 0);
}

int CMediaOpt::Get_feed_roller_type(WORD* out) const
{
    return Answer<WORD>(Has(2, MEDIAOPT_FEED_ROLLER), out, MediaOpt.feed_roller_type, 0);
}

int CMediaOpt::Get_auto_dp_delay_time(SHORT* out) const
{
    return Answer<SHORT>(Has(2, MEDIAOPT_AUTO_DP_DELAY), out, MediaOpt.auto_dp_delay_time, 0);
}

int CMediaOpt::Get_roll_tension_mode(WORD* out) const
{
    return Answer<WORD>(Has(3, MEDIAOPT_ROLL_TENSION), out, MediaOpt.roll_tension_mode, 0);
}

int CMediaOpt::Get_num_overprint(WORD* out) const
{
    // An overprint count of 0 is treated as not given: the answer is 0 with 0 written.
    return Answer<WORD>(Has(4, MEDIAOPT_OVERPRINT) && MediaOpt.num_overprint != 0, out,
                        MediaOpt.num_overprint, 0);
}

int CMediaOpt::Get_auto_dp_doc_type(INT* out) const
{
    // When the field is absent the fallback is 99, not 0.
    return Answer<INT>(Has(5, MEDIAOPT_AUTO_DP_DOC), out, MediaOpt.auto_dp_doc_type, 99);
}

int CMediaOpt::Get_page_margin(WORD* out) const
{
    return Answer<WORD>(Has(7, MEDIAOPT_PAGE_MARGIN), out, MediaOpt.page_margin, 0);
}

int CMediaOpt::Get_top_margin(WORD* out) const
{
    return Answer<WORD>(Has(7, MEDIAOPT_TOP_MARGIN), out, MediaOpt.top_margin, 0);
}

int CMediaOpt::Get_eject_roller(WORD* out) const
{
    return Answer<WORD>(Has(7, MEDIAOPT_EJECT_ROLLER), out, MediaOpt.eject_roller, 0);
}

int CMediaOpt::Get_user_media_number(INT* out) const
{
    return Answer<INT>(Has(8, MEDIAOPT_USER_MEDIA_NUMBER), out, MediaOpt.user_media_number, 0);
}

// The plane index is not checked; both callers keep it below DUTY_PLANES. For example, a plane
// default of 1024 and a duty of 512 give 512.
int CMediaOpt::PlaneDuty(int plane, INT duty) const
{
    // Wide product: a record's duty is not bounded.
    const std::int64_t v = static_cast<std::int64_t>(wDutyDefault[plane]) * duty / 1024;
    return static_cast<int>(v);
}

// With a null out nothing is written. When nothing is given, out gets DUTY_FULL and the answer is
// 0.
int CMediaOpt::Get_duty(int n, int* out) const
{
    if (out == nullptr) {
        return 0;
    }
    // The per-plane form averages planes 0 to n-1, so it needs a plane count
    // within the sixteen planes the record holds.
    if (n >= 1 && n <= DUTY_PLANES && Has(8, MEDIAOPT_DUTY_MULTI)) {
        // With n = 2, plane defaults of 1024 and multi_duty of 512 and 1024, the planes give 512
        // and 1024, the sum is 1536, and the answer is 768.
        std::int64_t sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += PlaneDuty(i, MediaOpt.multi_duty[i]);
        }
        *out = static_cast<int>(sum / n);
        return 1;
    }
    if (Has(1, MEDIAOPT_DUTY)) {
        *out = PlaneDuty(0, MediaOpt.duty);
        return 1;
    }
    *out = DUTY_FULL;
    return 0;
}

// out must hold n entries, with n cut to DUTY_PLANES. When only the single duty is given, every
// plane scales that same duty by its own default.
int CMediaOpt::Get_duty_multi(int n, int* out) const
{
    if (out == nullptr || n <= 0) {
        return 0;
    }
    if (n > DUTY_PLANES) {
        n = DUTY_PLANES;
    }
    if (Has(8, MEDIAOPT_DUTY_MULTI)) {
        for (int i = 0; i < n; ++i) {
            out[i] = PlaneDuty(i, MediaOpt.multi_duty[i]);
        }
        return 1;
    }
    if (Has(1, MEDIAOPT_DUTY)) {
        for (int i = 0; i < n; ++i) {
            out[i] = PlaneDuty(i, MediaOpt.duty);
        }
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = DUTY_FULL;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CPrtMode
// ---------------------------------------------------------------------------

namespace {

// Both texts are thrown as const char*. The constructor's catch-all frees the copies and rethrows
// them to the caller.
constexpr const char kIllegalParameter[] = "Illegal Parameter Exception";
constexpr const char kLoadResource[] = "Load Resource Exception";

[[noreturn]] void ThrowIllegalParameter()
{
    throw static_cast<const char*>(kIllegalParameter);
}

[[noreturn]] void ThrowLoadResource()
{
    throw static_cast<const char*>(kLoadResource);
}

bool Bit(UINT word, int bit)
{
    return ((word >> bit) & 1u) != 0;
}

// value x mul / div, truncated toward zero (div is never 0 here).
int Scale(int value, int mul, int div)
{
    // The wide product avoids overflow. For example, Scale(100, 720, 254) = 72000 / 254 = 283.
    const std::int64_t r = static_cast<std::int64_t>(value) * mul / div;
    // A result outside the int range is clamped instead of wrapped.
    if (r > INT32_MAX) {
        return INT32_MAX;
    }
    if (r < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int>(r);
}

// A private, terminated copy of a text (null for none or when the memory
// runs out).
char* CopyText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t len = std::strlen(text);
    // Refusing lengths near INT32_MAX keeps len + 1 within the int that Mem_Alloc takes.
    if (len >= static_cast<std::size_t>(INT32_MAX)) {
        return nullptr;
    }
    char* copy = static_cast<char*>(Mem_Alloc(static_cast<int>(len) + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, len);
    }
    return copy;
}

// A private copy of `count` bytes in a block of count + 1 (null when there
// are none).
BYTE* CopyBytes(const BYTE* bytes, int count)
{
    // Excluding INT32_MAX keeps count + 1 from overflowing the int size.
    if (bytes == nullptr || count <= 0 || count == INT32_MAX) {
        return nullptr;
    }
    BYTE* copy = static_cast<BYTE*>(Mem_Alloc(count + 1));
    if (copy != nullptr) {
        std::memcpy(copy, bytes, static_cast<std::size_t>(count));
    }
    return copy;
}

// The sections the print mode knows.
bool KnownSection(unsigned short section)
{
    // SetLRKeySetValue refuses any other section, so GetLinkResource answers 0 for it without
    // asking the resource table.
    switch (section) {
    case CPrtMode::SECTION_MODE:
    case CPrtMode::SECTION_PAPER:
    case CPrtMode::SECTION_COLOR:
    case CPrtMode::SECTION_MONO:
    case CPrtMode::SECTION_MONO_PHOTO:
    case CPrtMode::SECTION_COMPOSITE_BLACK:
    case CPrtMode::SECTION_BAND:
    case CPrtMode::SECTION_MEDIA_ID:
    case CPrtMode::SECTION_KEY_20001:
    case CPrtMode::SECTION_KEY_20002:
    case CPrtMode::SECTION_KEY_20003:
    case CPrtMode::SECTION_SN04:
    case CPrtMode::SECTION_ADJ_FEED:
    case CPrtMode::SECTION_ADJ_FEED_EX:
    case CPrtMode::SECTION_FORM:
    case CPrtMode::SECTION_CMD_SET:
    case CPrtMode::SECTION_ESCP3:
    case CPrtMode::SECTION_PAGE:
    case CPrtMode::SECTION_PAGE_DUTY:
        return true;
    default:
        return false;
    }
}

bool IsColorCase(unsigned short section)
{
    // These four sections share SetColorCaseValues, and their lookups carry keys 10101, 10102 and
    // 10000.
    return section == CPrtMode::SECTION_COLOR || section == CPrtMode::SECTION_MONO ||
           section == CPrtMode::SECTION_MONO_PHOTO || section == CPrtMode::SECTION_COMPOSITE_BLACK;
}

bool IsGroupA(unsigned short section)
{
    // These sections' lookups carry the paper type, color mode, both media IDs, keys 20001 to
    // 20003, the SN select and key 11020.
    return section == CPrtMode::SECTION_KEY_20001 || section == CPrtMode::SECTION_KEY_20002 ||
           section == CPrtMode::SECTION_KEY_20003 || section == CPrtMode::SECTION_SN04 ||
           section == CPrtMode::SECTION_ADJ_FEED || section == CPrtMode::SECTION_ADJ_FEED_EX;
}

// Two 16-bit key values combined as high x 256 + low (16 bits), or the
// default when either is absent.
WORD Compose16(short high, short low, WORD fallback)
{
    // Absence is -1 in either half. For example, high 3 and low 4 give 3 x 256 + 4 = 772.
    if (high == -1 || low == -1) {
        return fallback;
    }
    return static_cast<WORD>(high * 256 + low);
}

}  // namespace

int CPrtMode::GetNumPlane(int prt_format)
{
    // The table covers print formats 0 to 16. Index 5 and any out-of-range format give 0, which
    // Build rejects with an illegal-parameter exception.
    static constexpr int kPlanes[17] = {1, 4, 3, 6, 7, 0, 7, 7, 6, 8, 8, 6, 7, 6, 8, 8, 10};
    if (prt_format < 0 || prt_format > 16) {
        return 0;
    }
    return kPlanes[prt_format];
}

CPrtMode::CPrtMode(tagPRTSTRUCT3_12* job, CRscDLL* rsc)
{
    // Both checks come before any copy, so nothing needs freeing when they throw.
    if (job == nullptr) {
        ThrowIllegalParameter();
    }
    pRscDLL = dynamic_cast<CLinkRscDLL*>(rsc);
    if (pRscDLL == nullptr) {
        ThrowIllegalParameter();
    }
    // A constructor that throws runs no destructor, so the copies made by CopyRecords are freed
    // here before the exception goes on.
    try {
        CopyRecords(job);
        Build();
    } catch (...) {
        FreeRecords();
        throw;
    }
}

CPrtMode::~CPrtMode()
{
    FreeRecords();
}

void CPrtMode::CopyRecords(const tagPRTSTRUCT3_12* job)
{
    // PrtStruct is a flat copy that still holds the caller's pointers. The object's own copies
    // live in lpCutCmd, lpTrimInfo and lpJobData, and FreeRecords releases them.
    PrtStruct = *job;
    // The job record the core hands over is upgraded: its media record is
    // of the newest form.
    MediaOpt.Init(static_cast<const tagMEDIAOPT_8*>(job->lpMediaOpt));

    if (job->lpCutCmdData != nullptr) {
        lpCutCmd = new CUTCMD(*job->lpCutCmdData);
    }
    if (job->lpTrimInfo != nullptr) {
        // A trim record of version 0 leaves only its version and zeroes in the copy.
        lpTrimInfo = new TRIMINFO{};
        lpTrimInfo->version = job->lpTrimInfo->version;
        if (lpTrimInfo->version != 0) {
            *lpTrimInfo = *job->lpTrimInfo;
        }
    }
    if (job->lpJobData != nullptr) {
        // Texts and byte arrays go into Mem_Alloc blocks. The size and count fields are copied as
        // given, not taken from the copies. A non-positive ink-set count gives a null pointer but
        // keeps the count.
        const auto* src = static_cast<const tagJOBDATA_6*>(job->lpJobData);
        lpJobData = new tagJOBDATA_6{};
        lpJobData->version = src->version;
        lpJobData->lpInkSetData = CopyBytes(src->lpInkSetData, src->NumInkSetData);
        lpJobData->NumInkSetData = src->NumInkSetData;
        lpJobData->lpszOwnerName = CopyText(src->lpszOwnerName);
        lpJobData->OwnerNameSize = src->OwnerNameSize;
        lpJobData->lpszDocName = CopyText(src->lpszDocName);
        lpJobData->DocNameSize = src->DocNameSize;
        lpJobData->lpszHostName = CopyText(src->lpszHostName);
        lpJobData->HostNameSize = src->HostNameSize;
        lpJobData->HostNameType = src->HostNameType;
        lpJobData->dwJobID = src->dwJobID;
        lpJobData->lpszVenderInfo = CopyText(src->lpszVenderInfo);
        lpJobData->VenderInfoSize = src->VenderInfoSize;
        lpJobData->lpszOsVerInfo = CopyText(src->lpszOsVerInfo);
        lpJobData->OsVerInfoSize = src->OsVerInfoSize;
        lpJobData->lpszMediaInfo = CopyText(src->lpszMediaInfo);
        lpJobData->MediaInfoSize = src->MediaInfoSize;
        lpJobData->lpHDDOption = CopyBytes(src->lpHDDOption, src->NumHDDOption);
        lpJobData->NumHDDOption = src->NumHDDOption;
        lpJobData->DisablePrinterErrorCheck = src->DisablePrinterErrorCheck;
    }
}

// Mem_Alloc blocks go back through Mem_Free and new objects through delete. Each pointer is reset
// to null, so calling this twice does no harm.
void CPrtMode::FreeRecords()
{
    delete lpCutCmd;
    lpCutCmd = nullptr;
    delete lpTrimInfo;
    lpTrimInfo = nullptr;
    if (lpJobData != nullptr) {
        Mem_Free(lpJobData->lpInkSetData);
        Mem_Free(lpJobData->lpszOwnerName);
        Mem_Free(lpJobData->lpszDocName);
        Mem_Free(lpJobData->lpszHostName);
        Mem_Free(lpJobData->lpszVenderInfo);
        Mem_Free(lpJobData->lpszOsVerInfo);
        Mem_Free(lpJobData->lpszMediaInfo);
        Mem_Free(lpJobData->lpHDDOption);
        delete lpJobData;
        lpJobData = nullptr;
    }
}

void CPrtMode::SetDefaults()
{
    // -1, 0xFFFF and 0xFF bytes mark fields no resource has set, and the checks in Build and
    // SetRscValue test for them. bExOption and bMwType must already be filled by Build, since
    // several defaults read them.
    tagPRTINFOSTRUCT& p = PrtInfo;
    const tagPRTSTRUCT3_12& job = PrtStruct;

    p.bInitialised = 1;
    p.bReady = 1;
    p.bBin279 = (job.bin_ID == 279 && !p.bExOption[4]) ? 1 : 0;
    p.nModeID = p.nSubModeID = -1;
    p.sPaperThick = p.sPaperThickHigh = p.sMediaParam = -1;
    p.bMediaFlag = 0;
    p.nPaperType = p.bTopMarginItem = p.nPaperSub = -1;
    p.bDotSize = p.sHeadMode = -1;
    p.wRemoteFlags = p.wRemoteFlags2 = 0xFFFF;
    p.dwModeFlags = 0xFFFFFFFFu;
    p.sKey11010 = p.sKey11011 = -1;
    for (SHORT& v : p.sModeParam) {
        v = -1;
    }
    p.sMonoMode = -1;
    p.bUseShift = 0;
    p.sKey11019 = p.sKey11020 = p.sKey11021 = -1;
    p.bDoubleHRes = 0;
    p.sMWMode = p.sMWMode1 = p.sMWMode2 = p.sMWMode3 = -1;
    p.sHResFactor = p.bMWModeA = p.bMWModeB = -1;
    for (SHORT& v : p.sModeParam2) {
        v = -1;
    }
    p.nKey11038 = -1;
    p.sBandParam0 = p.sBandParam1 = -1;
    p.wBandParam2 = 0xFFFF;
    for (INT& v : p.rcBorder) {
        v = 0;
    }
    p.bSN04Item = -1;
    // The color mode is 0 for print format 0, 2 when mw_type bit 7 is set, and 1 otherwise.
    p.nColorMode = job.prt_format == 0 ? 0 : (p.bMwType[7] ? 2 : 1);
    p.bMediaIdA = p.bMediaIdB = -1;
    p.nKey20001 = p.nKey20002 = p.nKey20003 = -1;
    p.nBinID = job.bin_ID;
    // ex_option bit 21 forces select 0 and bit 24 forces 1. Otherwise it stays -1 until band key
    // 12602.
    p.nSNSelect = p.bExOption[21] ? 0 : (p.bExOption[24] ? 1 : -1);
    p.wSN04Length = 0xFFFF;
    std::memset(p.SN04Block, 0xFF, sizeof(p.SN04Block));
    std::memset(p.SNBlock2, 0xFF, sizeof(p.SNBlock2));
    std::memset(p.SNBlock3, 0xFF, sizeof(p.SNBlock3));
    p.nReservedMode = -1;
    p.bAdjFeedA = p.bAdjFeedB = 0;
    p.wAdjFeedX = p.wAdjFeedY = 0;
    p.bAdjFeedExA = p.bAdjFeedExB = p.bAdjFeedExC = p.bAdjFeedExD = 0;
    p.wAdjFeedExX = p.wAdjFeedExY = 0;
    for (int i = 0; i < PRTINFO_TABLE_ENTRIES; ++i) {
        p.SNItem[i] = {0xFFFF, 0xFFFF};
        p.DryTime[i] = {0xFFFF, 0xFFFF};
        p.UserSetting[i] = {0xFFFF, 0xFFFF};
        p.sChannelMap[i] = -1;
        p.nDotWeight[i][0] = p.nDotWeight[i][1] = p.nDotWeight[i][2] = 0;
    }
    p.sPaperPathA = p.sPaperPathB = -1;
    p.nTrimBanner = -1;
    p.nCustomModeLength = 0;
    std::memset(p.bCustomMode, 0xFF, sizeof(p.bCustomMode));
    p.sInk = -1;
    p.nBorderExtra = 0;
    p.nKey12101 = p.nKey12103 = -1;
    // A vertical source resolution divisible by 150 gives base 600. For example, 300 gives 600,
    // while 720 leaves 120 and gives 360.
    p.nBaseRes = job.src_resolution.y % 150 == 0 ? 600 : 360;
    std::memset(p.bHeadParam, 0xFF, sizeof(p.bHeadParam));
    p.bNoLeftMargin = p.bUserSetting0 = 0;
    p.nChannels = 0;
    p.sDotResFactor = 1;
    p.bExOpt2Bit4 = Bit(job.ex_option2, 4) ? 1 : 0;
    // The top-margin override starts on only when ex_option2 bit 6 is set and bit 4 is clear. Key
    // 13000 and ApplyTopMarginOverride may still clear it.
    p.bTopMarginOverride = (!Bit(job.ex_option2, 4) && Bit(job.ex_option2, 6)) ? 1 : 0;
    p.bNoExOpt2Bit5 = 0;
    p.nTopMarginOverride = 0;
    p.nPaperLengthExtra = p.nPageGap = p.bRollEndMark = 0;
    p.sPaperThickForm = p.sDuplexForm = p.sMediaIdOn = -1;
    for (SHORT& v : p.sJXEnable) {
        v = -1;
    }
    for (SHORT& v : p.sSNItemMode) {
        v = -1;
    }
    p.wSN6Mode = p.wSN7Mode = p.wSN9Mode = 0xFFFF;
    for (SHORT& v : p.sDryTimeMode) {
        v = -1;
    }
    p.sUserMediaOn = -1;
    p.sPaperDimWhen = p.sEndPageDim = p.sPageLengthOn = p.sAbortLengthOn = -1;
    p.sCmdSetP2 = p.sCmdSetPage = p.sCmdSetP3 = -1;
    p.sEncoder = p.sESCP3Set = -1;
    p.sPageColorCorr = p.sPageHTType = p.sPageKey30002 = -1;
    p.sUserMediaKey = p.bUserMediaValue = -1;
}

void CPrtMode::Build()
{
    tagPRTINFOSTRUCT& p = PrtInfo;
    const tagPRTSTRUCT3_12& job = PrtStruct;

    // The option words are unpacked first, because the checks below, SetDefaults and every
    // resource key read the unpacked bits.
    for (int i = 0; i < 19; ++i) {
        p.bMwType[i] = Bit(job.mw_type, i) ? 1 : 0;
    }
    for (int i = 0; i < 32; ++i) {
        p.bExOption[i] = Bit(job.ex_option, i) ? 1 : 0;
    }
    for (int i = 0; i < 4; ++i) {
        p.bExOption2[i] = Bit(job.ex_option2, i) ? 1 : 0;
    }

    // Combinations the printer does not accept.
    const UINT mw = job.mw_type;
    const UINT ex = job.ex_option;
    // mw_type bits 5 and 6 each need bit 4, and bit 9 needs bit 7.
    if (((Bit(mw, 5) || Bit(mw, 6)) && !Bit(mw, 4)) || (Bit(mw, 9) && !Bit(mw, 7))) {
        ThrowIllegalParameter();
    }
    // With ex_option bit 12 set, neither bit 22 nor bit 28 may be set. Without it, bits 22 and 28
    // may not both be set.
    if (Bit(ex, 12) ? (Bit(ex, 22) || Bit(ex, 28)) : (Bit(ex, 22) && Bit(ex, 28))) {
        ThrowIllegalParameter();
    }
    // Bits 21 and 24 exclude each other, bits 0 and 26 exclude each other, and bit 31 must be set,
    // so an ex_option with bit 31 clear is always rejected.
    if ((Bit(ex, 21) && Bit(ex, 24)) || (Bit(ex, 0) && Bit(ex, 26)) || !Bit(ex, 31)) {
        ThrowIllegalParameter();
    }

    // Defaults come after the checks and before any lookup, because the lookups send the current
    // PrtInfo values as keys and then overwrite them.
    SetDefaults();

    const unsigned short colorSection = job.prt_format == 0 ? SECTION_MONO
                                        : p.bMwType[7]      ? SECTION_MONO_PHOTO
                                        : p.bExOption[18]   ? SECTION_COMPOSITE_BLACK
                                                            : SECTION_COLOR;
    // The order matters. Mode and color lookups send the paper section's top-margin item, and
    // color lookups also send the paper sub-type and the mode ID.
    if (!GetLinkResource(SECTION_PAPER) || !GetLinkResource(SECTION_MODE) ||
        !GetLinkResource(colorSection)) {
        ThrowLoadResource();
    }

    p.bReady = 1;
    p.bMWPlain = (p.bMwType[0] && p.sHeadMode == 0) ? 1 : 0;
    // Key 11031 (sModeParam2[2]) gives the plane count when key 11016 (sModeParam[4]) is present.
    // Otherwise the format table decides.
    if (p.sModeParam[4] != -1 && p.sModeParam2[2] != -1) {
        p.nNumPlane = p.sModeParam2[2];
    } else {
        p.nNumPlane = GetNumPlane(job.prt_format);
    }
    if (p.nNumPlane == 0) {
        ThrowIllegalParameter();
    }

    // The band lookup needs the dot size and MW modes from the color case. Its dot weights also
    // read the plane count.
    if (!GetLinkResource(SECTION_BAND)) {
        ThrowLoadResource();
    }

    const DWORD mode = p.dwModeFlags;
    // dwModeFlags comes from color-case keys 11006 to 11009. Bits 11 and 12 need the media-ID
    // section and both media IDs, the first from key 10002 of the mode section and the second from
    // key 20000.
    if (Bit(mode, 11) || Bit(mode, 12)) {
        if (!GetLinkResource(SECTION_MEDIA_ID) || p.bMediaIdA == -1 || p.bMediaIdB == -1) {
            ThrowLoadResource();
        }
        if (Bit(mode, 12)) {
            // The SN04 item and length come from band keys 12600 and 12601.
            if (p.bSN04Item == -1 || p.wSN04Length == 0xFFFF) {
                ThrowLoadResource();
            }
            // The media-ID section may already have given key 20003; only when it did not is the
            // separate section asked.
            if (p.nKey20003 == -1 && !GetLinkResource(SECTION_KEY_20003)) {
                ThrowLoadResource();
            }
            // The lookups run left to right, so the SN04 lookup sends the 20001 and 20002 values
            // just loaded.
            if (!GetLinkResource(SECTION_KEY_20001) || !GetLinkResource(SECTION_KEY_20002) ||
                !GetLinkResource(SECTION_SN04)) {
                ThrowLoadResource();
            }
            // Bit 3 takes precedence: with both bits 3 and 6 set, only the plain feed adjustment
            // is loaded.
            if (Bit(mode, 3)) {
                if (!GetLinkResource(SECTION_ADJ_FEED)) {
                    ThrowLoadResource();
                }
            } else if (Bit(mode, 6)) {
                if (!GetLinkResource(SECTION_ADJ_FEED_EX)) {
                    ThrowLoadResource();
                }
            }
        }
    } else if (Bit(mode, 15)) {
        // With bit 15 alone, a missing media ID is still caught, because the media-ID section
        // fails for any of bits 11, 12 or 15.
        if (!GetLinkResource(SECTION_MEDIA_ID)) {
            ThrowLoadResource();
        }
    }

    // This runs after the band lookup, since band keys 13000 and 13002 set the override length and
    // the page gap.
    ApplyTopMarginOverride();

    // The form section's result is ignored. When it is missing, its fields keep their -1 defaults.
    GetLinkResource(SECTION_FORM);
    if (!GetLinkResource(SECTION_CMD_SET)) {
        // These sections answer 1 whenever a list is found, so failure here means no table. The
        // fields are reset in case an earlier step left values.
        p.sCmdSetP2 = p.sCmdSetPage = p.sCmdSetP3 = -1;
    }
    if (!GetLinkResource(SECTION_ESCP3)) {
        p.sEncoder = p.sESCP3Set = -1;
    }
    // The page fields are filled per page by RefreshInitPage.
    p.sPageColorCorr = p.sPageHTType = p.sPageKey30002 = -1;

    _DEBUG_EXPORT(DEBUG_CODE_PRTINFO, static_cast<INT>(sizeof(PrtInfo)), &PrtInfo);
}

void CPrtMode::ApplyTopMarginOverride()
{
    tagPRTINFOSTRUCT& p = PrtInfo;
    const tagPRTSTRUCT3_12& job = PrtStruct;
    // Mode bit 30 comes from the color-case flags, and ex_option2 bit 5 comes straight from the
    // job.
    const bool modeBit30 = Bit(p.dwModeFlags, 30);
    const bool exOpt2Bit5 = Bit(job.ex_option2, 5);

    // Decided on the options as the job gave them, before the rules below
    // turn roll mode on.
    p.bNoExOpt2Bit5 = ((!p.bExOption[0] && !exOpt2Bit5) ||
                       (modeBit30 && !p.bMwType[7] && !exOpt2Bit5 && !p.bTopMarginOverride))
                          ? 1
                          : 0;

    // Without mode bit 30, the override and the page gap from key 13002 are dropped.
    if (!modeBit30) {
        p.bExOpt2Bit4 = 0;
        p.bTopMarginOverride = 0;
        p.nPageGap = 0;
        return;
    }
    // For example, an override of 100 at a vertical source resolution of 720 gives an extra length
    // of 283. Ex bit 0 is forced on. If ex bit 11 was clear, it is set and bRollEndMark records
    // that it was forced.
    if (p.bTopMarginOverride && !p.bExOption[5]) {
        p.bExOption[0] = 1;
        p.nPaperLengthExtra = Scale(p.nTopMarginOverride, job.src_resolution.y, 254);
        if (!p.bExOption[11]) {
            p.bExOption[11] = 1;
            p.bRollEndMark = 1;
        }
    } else if (p.bTopMarginOverride && p.bExOption[5]) {
        p.nPaperLengthExtra = Scale(p.nTopMarginOverride, job.src_resolution.y, 254);
        if (p.bExOption[0] && !p.bExOption[11]) {
            p.bExOption[11] = 1;
            p.bRollEndMark = 1;
        }
        p.nPageGap = 0;
    } else {
        // The page gap survives only in the first branch.
        p.nPageGap = 0;
    }
}

void CPrtMode::RefreshInitPage(int color_correction)
{
    // The value is stored before the lookups because SetLRKeySetValue sends it as a key for the
    // page and page-duty sections.
    nPageColorCorrection = color_correction;
    if (!GetLinkResource(SECTION_PAGE)) {
        PrtInfo.sPageColorCorr = PrtInfo.sPageHTType = PrtInfo.sPageKey30002 = -1;
    }
    if (!GetLinkResource(SECTION_PAGE_DUTY)) {
        // Without a page-duty table, every plane goes back to DUTY_FULL, undoing any default from
        // key 11023.
        MediaOpt.Set_duty_default(CMediaOpt::DUTY_FULL);
    }
}

int CPrtMode::GetLinkResource(unsigned short section)
{
    CLRKeySet keys;
    // The answer is 0 for an unknown section, for no matching table, or when SetRscValue rejects
    // the values. Only a list the DLL returned is handed back through FreeRscLinkTable.
    if (!SetLRKeySetValue(&keys, section)) {
        return 0;
    }
    RscLinkResult* list = pRscDLL->GetRscLinkTable(static_cast<short>(section), &keys);
    if (list == nullptr) {
        return 0;
    }
    const int r = SetRscValue(list, section);
    pRscDLL->FreeRscLinkTable(list);
    return r;
}

int CPrtMode::SetLRKeySetValue(CLRKeySet* keys, unsigned short section)
{
    if (keys == nullptr || !KnownSection(section)) {
        return 0;
    }
    const tagPRTINFOSTRUCT& p = PrtInfo;
    const tagPRTSTRUCT3_12& job = PrtStruct;
    // Init runs first so that no slot keeps a value from another section's lookup.
    keys->Init();

    keys->SetValue(CLRKeySet::SLOT_PRT_FORMAT, job.prt_format);
    keys->SetValue(CLRKeySet::SLOT_MEDIA_TYPE, job.media_type);
    // For example, paper ID 10005 is sent as 256, while 42 is sent as 42.
    keys->SetValue(CLRKeySet::SLOT_PAPER_ID, job.paper_ID >= 10000 ? 256 : job.paper_ID);
    keys->SetValue(CLRKeySet::SLOT_SRC_RES_X, job.src_resolution.x);
    keys->SetValue(CLRKeySet::SLOT_SRC_RES_Y, job.src_resolution.y);
    keys->SetValue(CLRKeySet::SLOT_PRT_RES_X, job.prt_resolution.x);
    keys->SetValue(CLRKeySet::SLOT_PRT_RES_Y, job.prt_resolution.y);
    keys->SetValue(CLRKeySet::SLOT_BIN_ID, job.bin_ID);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_0, p.bMwType[0]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_1, p.bMwType[1]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_2, p.bMwType[2]);
    keys->SetValue(CLRKeySet::SLOT_BIT_P_COLOR, job.bit_p_color);
    keys->SetValue(CLRKeySet::SLOT_LUT_FORMAT, job.lut_format);
    keys->SetValue(CLRKeySet::SLOT_TRIM_LEFT_MARGIN, job.trim_left_margin);
    keys->SetValue(CLRKeySet::SLOT_BORDERLESS, (p.bExOption[10] || p.bExOption[16]) ? 1 : 0);
    INT cut = 0;
    // -1 is sent when the media record has no cutting adjustment.
    keys->SetValue(CLRKeySet::SLOT_CUT_ADJUST, MediaOpt.Get_cutting_adjustment(&cut) ? cut : -1);
    // The ink-set values fill slots only when their count lies between 1 and INK_SET_SLOTS.
    // Otherwise no ink slot is set.
    if (lpJobData != nullptr && lpJobData->lpInkSetData != nullptr && lpJobData->NumInkSetData >= 1 &&
        lpJobData->NumInkSetData <= CLRKeySet::INK_SET_SLOTS) {
        for (int i = 0; i < lpJobData->NumInkSetData; ++i) {
            keys->SetValue(CLRKeySet::SLOT_INK_SET_0 + i, lpJobData->lpInkSetData[i]);
        }
    }
    // ex bit 4 with bit 16 gives 2, ex bit 4 alone gives 1, and otherwise 0.
    keys->SetValue(CLRKeySet::SLOT_SHEET_KIND,
                   p.bExOption[4] ? (p.bExOption[16] ? 2 : 1) : 0);
    keys->SetValue(CLRKeySet::SLOT_EXOPT_21, p.bExOption[21]);
    // The precedence is bit 12, then 22, then 28. Build has already refused the combinations where
    // more than one is set.
    keys->SetValue(CLRKeySet::SLOT_DRY_KIND, p.bExOption[12]   ? 1
                                             : p.bExOption[22] ? 2
                                             : p.bExOption[28] ? 3
                                                               : 0);
    keys->SetValue(CLRKeySet::SLOT_ONE, 1);
    keys->SetValue(CLRKeySet::SLOT_EXOPT_24, p.bExOption[24]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_3, p.bMwType[3]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_8, p.bMwType[8]);
    // word is reused, but each getter writes its fallback 0 when the field is absent, so no value
    // carries over from the previous getter.
    WORD word = 0;
    MediaOpt.Get_platen_gap_mode(&word);
    keys->SetValue(CLRKeySet::SLOT_PLATEN_GAP, word);
    MediaOpt.Get_feed_roller_type(&word);
    keys->SetValue(CLRKeySet::SLOT_FEED_ROLLER, word);
    keys->SetValue(CLRKeySet::SLOT_EXOPT_18, p.bExOption[18]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_10, p.bMwType[10]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_13, p.bMwType[13]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_14, p.bMwType[14]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_11, p.bMwType[11]);
    keys->SetValue(CLRKeySet::SLOT_EXOPT2_0, p.bExOption2[0]);
    keys->SetValue(CLRKeySet::SLOT_EXOPT2_1, p.bExOption2[1]);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_12, p.bMwType[12]);
    keys->SetValue(CLRKeySet::SLOT_EXOPT2_4, p.bExOpt2Bit4 ? 1 : 0);
    keys->SetValue(CLRKeySet::SLOT_MWTYPE_7, p.bMwType[7]);
    MediaOpt.Get_page_margin(&word);
    keys->SetValue(CLRKeySet::SLOT_PAGE_MARGIN, word);

    // The section keys below are read from PrtInfo as earlier lookups left it. Anything not loaded
    // yet is sent as its default, mostly -1.
    const bool band = section == SECTION_BAND;
    const bool groupA = IsGroupA(section);
    if (band || groupA) {
        keys->SetValue(CLRKeySet::SLOT_KEY_10100, p.nPaperType);
    }
    if (section == SECTION_MODE || IsColorCase(section) || band || groupA) {
        keys->SetValue(CLRKeySet::SLOT_KEY_10101, p.bTopMarginItem);
    }
    if (groupA) {
        keys->SetValue(CLRKeySet::SLOT_COLOR_MODE, p.nColorMode);
        keys->SetValue(CLRKeySet::SLOT_KEY_10002, p.bMediaIdA);
        keys->SetValue(CLRKeySet::SLOT_KEY_20000, p.bMediaIdB);
        keys->SetValue(CLRKeySet::SLOT_KEY_20001, p.nKey20001);
        keys->SetValue(CLRKeySet::SLOT_KEY_20002, p.nKey20002);
        keys->SetValue(CLRKeySet::SLOT_KEY_20003, p.nKey20003);
        keys->SetValue(CLRKeySet::SLOT_SN_SELECT, p.nSNSelect);
        keys->SetValue(CLRKeySet::SLOT_KEY_11020, p.sKey11020);
    }
    if (band) {
        keys->SetValue(CLRKeySet::SLOT_KEY_11000, p.bDotSize);
        // Key 11018 from the color case is sent only when the job has lpSBString; otherwise 0 is
        // sent.
        keys->SetValue(CLRKeySet::SLOT_KEY_11018, job.lpSBString != nullptr ? sKey11018 : 0);
        keys->SetValue(CLRKeySet::SLOT_KEY_11019, p.sKey11019);
        keys->SetValue(CLRKeySet::SLOT_KEY_11021, p.sKey11021);
        keys->SetValue(CLRKeySet::SLOT_KEY_11025, p.sMWMode);
        keys->SetValue(CLRKeySet::SLOT_KEY_11035, p.sMWMode1);
        keys->SetValue(CLRKeySet::SLOT_KEY_11036, p.sMWMode2);
        keys->SetValue(CLRKeySet::SLOT_KEY_11037, p.sMWMode3);
        keys->SetValue(CLRKeySet::SLOT_KEY_12102, p.sInk);
    }
    if (IsColorCase(section)) {
        keys->SetValue(CLRKeySet::SLOT_KEY_10102, p.nPaperSub);
        keys->SetValue(CLRKeySet::SLOT_KEY_10000, p.nModeID);
    }
    if (section == SECTION_PAGE_DUTY) {
        keys->SetValue(CLRKeySet::SLOT_KEY_11038, p.nKey11038);
    }
    if (section == SECTION_PAGE || section == SECTION_PAGE_DUTY) {
        keys->SetValue(CLRKeySet::SLOT_PAGE_COLOR_CORR, nPageColorCorrection);
    }
    return 1;
}

int CPrtMode::SetRscValue(RscLinkResult* list, unsigned short section)
{
    if (list == nullptr) {
        return 0;
    }
    tagPRTINFOSTRUCT& p = PrtInfo;
    // Both lambdas read keyed values, with -1 meaning absent. setKeyed keeps the field's default
    // in that case.
    auto key = [list](short k) { return list->GetKeyedValue(k); };
    // A field the list may leave out: kept as it is when the key is absent.
    auto setKeyed = [list](auto& field, short k) {
        const short v = list->GetKeyedValue(k);
        if (v != -1) {
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
        }
    };

    switch (section) {
    case SECTION_MODE:
        return SetModeValues(list);
    case SECTION_PAPER:
        return SetPaperValues(list);
    case SECTION_COLOR:
    case SECTION_MONO:
    case SECTION_MONO_PHOTO:
    case SECTION_COMPOSITE_BLACK:
        return SetColorCaseValues(list);
    case SECTION_BAND:
        return SetBandValues(list);
    case SECTION_MEDIA_ID:
        p.bMediaIdB = key(20000);
        p.nKey20003 = key(20003);
        // 0x9800 covers mode bits 11, 12 and 15. With any of them set, a missing key 20000 rejects
        // the section.
        if ((p.dwModeFlags & 0x9800u) != 0 && p.bMediaIdB == -1) {
            return 0;
        }
        return 1;
    case SECTION_KEY_20001:
        // Each single-key section succeeds only when its key is present, and the field still takes
        // the -1 when it is absent.
        p.nKey20001 = key(20001);
        return p.nKey20001 != -1 ? 1 : 0;
    case SECTION_KEY_20002:
        p.nKey20002 = key(20002);
        return p.nKey20002 != -1 ? 1 : 0;
    case SECTION_KEY_20003:
        p.nKey20003 = key(20003);
        return p.nKey20003 != -1 ? 1 : 0;
    case SECTION_SN04:
        return SetSN04Values(list);
    case SECTION_ADJ_FEED:
        // Absent adjustment keys leave their 0 defaults, and the section always succeeds.
        setKeyed(p.bAdjFeedA, 24000);
        setKeyed(p.wAdjFeedX, 24001);
        setKeyed(p.wAdjFeedY, 24002);
        setKeyed(p.bAdjFeedB, 24003);
        return 1;
    case SECTION_ADJ_FEED_EX:
        setKeyed(p.bAdjFeedExA, 24100);
        setKeyed(p.bAdjFeedExB, 24101);
        setKeyed(p.wAdjFeedExX, 24102);
        setKeyed(p.wAdjFeedExY, 24103);
        setKeyed(p.bAdjFeedExC, 24104);
        setKeyed(p.bAdjFeedExD, 24105);
        return 1;
    case SECTION_FORM:
        SetFormValues(list);
        return 1;
    case SECTION_CMD_SET:
        p.sCmdSetP2 = key(28500);
        p.sCmdSetPage = key(28501);
        p.sCmdSetP3 = key(28502);
        return 1;
    case SECTION_ESCP3:
        p.sEncoder = key(29000);
        p.sESCP3Set = key(29001);
        return 1;
    case SECTION_PAGE:
        p.sPageColorCorr = key(30000);
        p.sPageHTType = key(30001);
        p.sPageKey30002 = key(30002);
        return 1;
    case SECTION_PAGE_DUTY: {
        // Four planes are set from keys 31000 to 31003. An absent key becomes DUTY_FULL through
        // Set_duty_default_multi.
        const short duty[4] = {key(31000), key(31001), key(31002), key(31003)};
        MediaOpt.Set_duty_default_multi(duty, 4);
        return 1;
    }
    default:
        return 0;
    }
}

int CPrtMode::SetModeValues(RscLinkResult* list)
{
    tagPRTINFOSTRUCT& p = PrtInfo;
    // Without key 10000 nothing is written and the mode section fails. The other keys may be -1.
    // bMediaFlag is set only for an exact 1.
    if (list->GetKeyedValue(10000) == -1) {
        return 0;
    }
    p.nModeID = list->GetKeyedValue(10000);
    p.nSubModeID = list->GetKeyedValue(10001);
    p.bMediaIdA = list->GetKeyedValue(10002);
    p.sPaperThick = list->GetKeyedValue(10003);
    p.sPaperThickHigh = list->GetKeyedValue(10006);
    p.sMediaParam = list->GetKeyedValue(10004);
    p.sInk = list->GetKeyedValue(12102);
    p.bMediaFlag = list->GetKeyedValue(10005) == 1 ? 1 : 0;
    return 1;
}

int CPrtMode::SetPaperValues(RscLinkResult* list)
{
    tagPRTINFOSTRUCT& p = PrtInfo;
    // Key 10100 is required. The two flags become 1 only for an exact value of 1.
    if (list->GetKeyedValue(10100) == -1) {
        return 0;
    }
    p.nPaperType = list->GetKeyedValue(10100);
    p.bTopMarginItem = list->GetKeyedValue(10101);
    p.nPaperSub = list->GetKeyedValue(10102);
    p.bNoLeftMargin = list->GetKeyedValue(10103) == 1 ? 1 : 0;
    p.bUserSetting0 = list->GetKeyedValue(10104) == 1 ? 1 : 0;
    return 1;
}

int CPrtMode::SetColorCaseValues(RscLinkResult* list)
{
    tagPRTINFOSTRUCT& p = PrtInfo;
    auto key = [list](short k) { return list->GetKeyedValue(k); };

    // Plane counts and dot depths the band buffers are sized for.
    const short planes = key(11031);
    if (planes < -1 || planes > PRTINFO_MAX_PLANES) {
        return 0;
    }
    const short dotBits = key(11015);
    // An absent dot-depth key passes, but a present one needs low two bits of 1 or 2: 5 passes,
    // while 4 and 7 fail.
    if (dotBits != -1 && (dotBits & 3) != 1 && (dotBits & 3) != 2) {
        return 0;
    }

    p.bDotSize = key(11000);
    p.sHeadMode = key(11001);
    p.wRemoteFlags = Compose16(key(11002), key(11003), 0xFFFF);
    p.wRemoteFlags2 = Compose16(key(11004), key(11005), 0xFFFF);
    // The mode flags change only when all four bytes are present. For example, bytes 0, 0, 24 and
    // 0 give 24 x 256 = 6144, which sets bits 11 and 12.
    if (key(11006) != -1 && key(11007) != -1 && key(11008) != -1 && key(11009) != -1) {
        p.dwModeFlags = static_cast<DWORD>(key(11006)) * 16777216u + static_cast<DWORD>(key(11007)) * 65536u +
                        static_cast<DWORD>(key(11008)) * 256u + static_cast<DWORD>(key(11009));
    }
    p.sKey11010 = key(11010);
    p.sKey11011 = key(11011);
    // Keys 11012 to 11016 fill sModeParam[0] to [4]. Build reads [4] to decide where the plane
    // count comes from.
    for (int i = 0; i < 5; ++i) {
        p.sModeParam[i] = key(static_cast<short>(11012 + i));
    }
    p.sMonoMode = key(11017);
    // A negative mono mode, including an absent one, is derived instead. When key 11005's low bit
    // is set, it becomes 1. When mode bits 10 to 12 are set, it becomes 2 for a non-zero print
    // format and 1 for format 0. Otherwise it is -1.
    if ((static_cast<WORD>(p.sMonoMode) & 0x8000u) != 0) {
        if ((key(11005) & 1) != 0) {
            p.sMonoMode = 1;
        } else if ((p.dwModeFlags & 0x1C00u) != 0) {
            p.sMonoMode = PrtStruct.prt_format != 0 ? 2 : 1;
        } else {
            p.sMonoMode = -1;
        }
    }
    // The raw value is kept in a member, because band lookups send it as key 11018.
    sKey11018 = key(11018);
    p.bUseShift = sKey11018 == 1 ? 1 : 0;
    p.sKey11019 = key(11019);
    p.sKey11020 = key(11020);
    p.sKey11021 = key(11021);
    p.bDoubleHRes = key(11022) == 1 ? 1 : 0;
    // Only present keys change the duty defaults and the feed correction that Get_feeding_offset
    // adds.
    if (key(11023) != -1) {
        MediaOpt.Set_duty_default(key(11023));
    }
    if (key(11024) != -1) {
        MediaOpt.Set_feed_correction(key(11024));
    }
    p.sMWMode = key(11025);
    p.sMWMode1 = key(11035);
    p.sMWMode2 = key(11036);
    p.sMWMode3 = key(11037);
    p.sHResFactor = key(11026);
    p.bMWModeA = key(11027);
    p.bMWModeB = key(11028);
    // Keys 11029 to 11034 are stored, so index 2 is key 11031. Build takes the plane count from
    // it, and band key 12901 uses it.
    for (int i = 0; i < 6; ++i) {
        p.sModeParam2[i] = key(static_cast<short>(11029 + i));
    }
    p.nKey11038 = key(11038);

    // This check runs after the writes, so a list it rejects leaves its values in PrtInfo. Build
    // then throws the load-resource exception.
    if (p.sHeadMode == -1 || p.wRemoteFlags == 0xFFFF) {
        return 0;
    }
    // Doubled horizontal resolution is refused together with a horizontal factor above 1.
    if (p.bDoubleHRes && p.sHResFactor > 1) {
        return 0;
    }
    return 1;
}

int CPrtMode::SetBandValues(RscLinkResult* list)
{
    tagPRTINFOSTRUCT& p = PrtInfo;
    const tagPRTSTRUCT3_12& job = PrtStruct;

    p.sBandParam0 = list->GetKeyedValue(12000);
    p.sBandParam1 = list->GetKeyedValue(12001);
    p.wBandParam2 = Compose16(list->GetKeyedValue(12002), list->GetKeyedValue(12003), 0xFFFF);
    // When any of the three band parameters is missing, the items are not read at all, yet the
    // section still succeeds, leaving every band field at its default.
    if (p.sBandParam0 == -1 || p.sBandParam1 == -1 || p.wBandParam2 == 0xFFFF) {
        return 1;
    }

    const int count = list->GetCount();
    auto typeAt = [list](int i) { return list->GetIndexedType(static_cast<short>(i)); };
    auto valueAt = [list](int i) { return list->GetIndexedValue(static_cast<short>(i)); };
    int snItems = 0;
    int dryItems = 0;
    int userItems = 0;
    auto addSNItem = [&](WORD item, short value) {
        if (snItems >= PRTINFO_TABLE_ENTRIES) {
            return false;
        }
        p.SNItem[snItems++] = {item, static_cast<WORD>(value)};
        return true;
    };

    // Items are read in list order. step skips the partner or count items a key consumes, and any
    // rejection leaves the entries written so far.
    for (int i = 0; i < count;) {
        const short type = typeAt(i);
        const short value = valueAt(i);
        // The partner of a pair key must follow at once.
        auto partner = [&](short partnerType) { return i + 1 < count && typeAt(i + 1) == partnerType; };
        int step = 1;

        switch (type) {
        // rcBorder is ordered left, top, right, bottom. A value counts only with the right ex bits
        // and when not negative, and it is scaled from the base resolution to the source
        // resolution: 30 at a source of 720 over a base of 360 gives 60.
        case 12004:  // top
        case 12005:  // bottom
            p.rcBorder[type == 12004 ? 1 : 3] =
                (p.bExOption[16] && value >= 0) ? Scale(value, job.src_resolution.y, p.nBaseRes) : 0;
            break;
        case 12006:  // left
        case 12007:  // right
            p.rcBorder[type == 12006 ? 0 : 2] = ((p.bExOption[16] || p.bExOption[10]) && value >= 0)
                                                    ? Scale(value, job.src_resolution.x, p.nBaseRes)
                                                    : 0;
            break;
        case 12100:
            // Unlike the borders, this value is scaled to the printer's vertical resolution.
            p.nBorderExtra =
                (p.bExOption[16] == 1 && value >= 0) ? Scale(value, job.prt_resolution.y, p.nBaseRes) : 0;
            break;
        case 12101:
            p.nKey12101 = value;
            break;
        case 12102:
            // A negative ink value rejects the whole band section.
            if (value < 0) {
                return 0;
            }
            p.sInk = value;
            break;
        case 12103:
            p.nKey12103 = value;
            break;
        case 12200:
            // A pair key needs its partner as the very next item and a free table entry; either
            // failing rejects the section.
            if (!partner(12201) || dryItems >= PRTINFO_TABLE_ENTRIES) {
                return 0;
            }
            p.DryTime[dryItems++] = {static_cast<WORD>(value), static_cast<WORD>(valueAt(i + 1))};
            step = 2;
            break;
        case 12250:
            if (!partner(12251) || userItems >= PRTINFO_TABLE_ENTRIES) {
                return 0;
            }
            p.UserSetting[userItems++] = {static_cast<WORD>(value), static_cast<WORD>(valueAt(i + 1))};
            step = 2;
            break;
        case 12500:
            // These SN pairs share the SNItem table and its counter with keys 12300 to 12304.
            if (!partner(12501) || !addSNItem(static_cast<WORD>(value), valueAt(i + 1))) {
                return 0;
            }
            step = 2;
            break;
        case 12240:
            if (!partner(12241)) {
                return 0;
            }
            p.sPaperPathA = value;
            p.sPaperPathB = valueAt(i + 1);
            step = 2;
            break;
        case 12210:
            if (!partner(12211)) {
                return 0;
            }
            // The key's value is the high byte and the partner's is the low one. For example, 1
            // and 44 give 300.
            p.nTrimBanner = valueAt(i + 1) + value * 256;
            step = 2;
            break;
        case 12300:
        case 12301:
        case 12302:
        case 12303:
        case 12304: {
            // Keys 12300 to 12304 map to items 0, 1, 2, 128 and 129, each with the key's value.
            static constexpr WORD kItem[5] = {0, 1, 2, 128, 129};
            if (!addSNItem(kItem[type - 12300], value)) {
                return 0;
            }
            break;
        }
        case 12220:
            // The count's items follow; their types name the byte they fill.
            if (value < 0 || value > static_cast<short>(sizeof(p.bCustomMode)) || value >= count - i) {
                return 0;
            }
            p.nCustomModeLength = value;
            for (int j = 1; j <= value; ++j) {
                const short t = typeAt(i + j);
                if (t >= 12221 && t <= 12228) {
                    p.bCustomMode[t - 12221] = static_cast<BYTE>(valueAt(i + j));
                }
            }
            step = 1 + value;
            break;
        case 12800:
            // At most 16 channels are allowed, under the same check that the items exist. Only
            // each value's low byte is kept, placed by the item's type from 12801 to 12816.
            if (value < 0 || value > 16 || value >= count - i) {
                return 0;
            }
            p.nChannels = value;
            for (int j = 1; j <= value; ++j) {
                const short t = typeAt(i + j);
                if (t >= 12801 && t <= 12816) {
                    p.sChannelMap[t - 12801] = static_cast<SHORT>(valueAt(i + j) & 0xFF);
                }
            }
            step = 1 + value;
            break;
        case 12245:
            p.sUserMediaKey = value;
            break;
        case 12246:
            p.bUserMediaValue = value;
            break;
        case 12600:
            p.bSN04Item = value;
            break;
        case 12601:
            // The block with its checksum fits the 100-byte SN block.
            if (value != -1 && static_cast<WORD>(value) > PRTINFO_SN_BLOCK_SIZE) {
                return 0;
            }
            p.wSN04Length = static_cast<WORD>(value);
            break;
        case 12602:
            // Ex bits 21 and 24 override the resource's choice, the same way SetDefaults does.
            p.nSNSelect = p.bExOption[21] ? 0 : (p.bExOption[24] ? 1 : value);
            break;
        case 12700:
        case 12701:
        case 12702:
        case 12703:
        case 12704:
        case 12705:
        case 12706:
        case 12707:
        case 12708:
            // Keys 12700 to 12708 fill bHeadParam[0] to [8], each value cut to a byte.
            p.bHeadParam[type - 12700] = static_cast<BYTE>(value);
            break;
        case 12850:
            p.sDotResFactor = value;
            break;
        case 12901: {
            // Three weights per plane, starting with this item.
            const int planes = p.sModeParam2[2] > 0 ? p.sModeParam2[2] : 0;
            if (planes > PRTINFO_TABLE_ENTRIES || planes * 3 > count - i) {
                return 0;
            }
            for (int j = 0; j < planes * 3; ++j) {
                p.nDotWeight[j / 3][j % 3] = valueAt(i + j);
            }
            step = planes > 0 ? planes * 3 : 1;
            break;
        }
        case 13000:
            // The length is kept only while the override is on. A value of 0 turns the override
            // off before ApplyTopMarginOverride runs.
            if (p.bTopMarginOverride) {
                p.nTopMarginOverride = value;
                if (value == 0) {
                    p.bTopMarginOverride = 0;
                }
            } else {
                p.nTopMarginOverride = 0;
            }
            break;
        case 13002:
            // For example, 254 at a vertical source resolution of 720 gives 720.
            p.nPageGap = Scale(value, job.src_resolution.y, 254);
            break;
        default:
            // Unknown item types are skipped one at a time.
            break;
        }
        i += step;
    }
    return 1;
}

int CPrtMode::SetSN04Values(RscLinkResult* list)
{
    tagPRTINFOSTRUCT& p = PrtInfo;
    // SN04 data is accepted only under mode bit 12.
    if (!Bit(p.dwModeFlags, 12)) {
        return 0;
    }
    // The list's cursor is rewound because SetSN04RscParam walks it from the current element.
    list->ResetIndex();
    if (!SetSN04RscParam(list, p.SN04Block, -1)) {
        return 0;
    }
    const int length = p.wSN04Length;
    // An absent length, stored as 0xFFFF, exceeds the block and rejects the section.
    if (length > PRTINFO_SN_BLOCK_SIZE) {
        return 0;
    }
    // The last two bytes carry the 16-bit sum of the bytes before them.
    if (length >= 2) {
        // For example, with length 5 and bytes 16, 32 and 48, the sum is 96, so byte 3 gets 96 and
        // byte 4 gets 0. A length below 2 gets no checksum.
        WORD sum = 0;
        for (int i = 0; i < length - 2; ++i) {
            sum = static_cast<WORD>(sum + p.SN04Block[i]);
        }
        p.SN04Block[length - 2] = static_cast<BYTE>(sum & 0xFF);
        p.SN04Block[length - 1] = static_cast<BYTE>(sum >> 8);
    }
    return 1;
}

int CPrtMode::SetSN04RscParam(RscLinkResult* list, unsigned char* block, int position)
{
    if (list == nullptr || block == nullptr) {
        return 0;
    }
    // Stores `n` bytes of value at byte `first`, when they lie in the block.
    auto store = [block, position](int first, short value, int n) {
        // Byte positions are counted from position + 1, so the -1 SetSN04Values passes makes
        // offset 0 the block's first byte.
        const long at = static_cast<long>(position) + 1 + first;
        if (at < 0 || at + n > PRTINFO_SN_BLOCK_SIZE) {
            return false;
        }
        block[at] = static_cast<BYTE>(value & 0xFF);
        if (n == 2) {
            // Two-byte values are stored low byte first: 258 gives 2 and then 1.
            block[at + 1] = static_cast<BYTE>((static_cast<WORD>(value) >> 8) & 0xFF);
        }
        return true;
    };
    for (; list->IsMoreElement(); list->NextIndex()) {
        const short type = list->GetCurType();
        const short value = list->GetCurValue();
        // An absent value, or a type outside the three ranges, rejects the whole block. Bytes
        // stored before the failure stay in the block.
        if (value == -1) {
            return 0;
        }
        bool stored = false;
        if (type >= 21000 && type <= 21049) {
            // Types 21000 to 21049 fill even offsets 0 to 98, two bytes each.
            stored = store(2 * (type - 21000), value, 2);
        } else if (type >= 22000 && type <= 22099) {
            stored = store(type - 22000, value, 1);
        } else if (type >= 23001 && type <= 23025) {
            // Types 23001 to 23025 fill odd offsets 1 to 49, two bytes each, so 23001 writes bytes
            // 1 and 2.
            stored = store(2 * (type - 23000) - 1, value, 2);
        }
        if (!stored) {
            return 0;
        }
    }
    return 1;
}

void CPrtMode::SetFormValues(RscLinkResult* list)
{
    tagPRTINFOSTRUCT& p = PrtInfo;
    auto key = [list](int k) { return list->GetKeyedValue(static_cast<short>(k)); };
    // Every form key is copied raw, with no check. An absent key leaves -1, or 0xFFFF in the WORD
    // fields, which matches the defaults SetDefaults set.
    p.sPaperThickForm = key(28000);
    for (int i = 0; i < 14; ++i) {
        p.sJXEnable[i] = key(28001 + i);
    }
    for (int i = 0; i < 9; ++i) {
        p.sSNItemMode[i] = key(28015 + i);
    }
    p.wSN6Mode = static_cast<WORD>(key(28024));
    p.wSN7Mode = static_cast<WORD>(key(28025));
    p.wSN9Mode = static_cast<WORD>(key(28026));
    for (int i = 0; i < 4; ++i) {
        p.sDryTimeMode[i] = key(28027 + i);
    }
    p.sDuplexForm = key(28031);
    p.sUserMediaOn = key(28032);
    p.sMediaIdOn = key(28033);
    p.sPaperDimWhen = key(28034);
    p.sEndPageDim = key(28035);
    p.sPageLengthOn = key(28036);
    p.sAbortLengthOn = key(28037);
}
