// Record upgraders, bit labels and the core's memory and text helpers.
#include "core/tvosdep.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Upgraders
// ---------------------------------------------------------------------------

namespace {

// The source formats with 16-bit samples that older callers pass under
// their own numbers.
INT MapSourceFormat(INT src_format)
{
    // Three older source-format numbers become their current ones; every other number passes
    // through unchanged.
    switch (src_format) {
    case 132: return 4;
    case 135: return 7;
    case 138: return 10;
    default: return src_format;
    }
}

}  // namespace

// Upgrades a caller's record of any version to the current layout. It answers 0 and leaves dst
// untouched when either pointer is null or the version is 0. Otherwise it zero-fills dst and
// copies each field group whose version the source reaches, reading src as the type of that
// version, so src must really be that large. Fields beyond the source's version stay 0, apart from
// lut_format and quality_type.
BOOL GetPRTSTRUCT3(const PRTSTRUCT3* src, tagPRTSTRUCT3_12* dst)
{
    if (src == nullptr || dst == nullptr || src->version == 0) {
        return 0;
    }
    const WORD v = src->version;
    *dst = tagPRTSTRUCT3_12{};

    // Version 1 fields: the base part of the destination is the source's.
    static_cast<tagPRTSTRUCT3_1&>(*dst) = *src;
    // Mapped after the base copy, which took the raw number.
    dst->src_format = MapSourceFormat(src->src_format);

    // Each later version appends fields; the source is reached through the
    // type of the version it carries.
    if (v >= 2) {
        dst->lpRemoteCmd = static_cast<const tagPRTSTRUCT3_2*>(src)->lpRemoteCmd;
    }
    if (v >= 3) {
        const auto* s = static_cast<const tagPRTSTRUCT3_3*>(src);
        dst->lut_format = s->lut_format;
        dst->lpCutCmdData = s->lpCutCmdData;
    } else {
        // Before the separate lookup-table format the ink set named it.
        dst->lut_format = src->prt_format;
    }
    if (v >= 4) {
        const auto* s = static_cast<const tagPRTSTRUCT3_4*>(src);
        dst->trim_left_margin = s->trim_left_margin;
        dst->lpSBString = s->lpSBString;
        dst->lpMediaOpt = s->lpMediaOpt;
        dst->lpJobData = s->lpJobData;
    }
    if (v >= 5) {
        dst->lpTrimInfo = static_cast<const tagPRTSTRUCT3_5*>(src)->lpTrimInfo;
    }
    if (v >= 6) {
        dst->out_tray_ID = static_cast<const tagPRTSTRUCT3_6*>(src)->out_tray_ID;
    }
    if (v >= 7) {
        const auto* s = static_cast<const tagPRTSTRUCT3_7*>(src);
        dst->lpHeadInfo = s->lpHeadInfo;
        dst->ex_option2 = s->ex_option2;
    }
    if (v >= 8) {
        dst->lpszHMM_File = static_cast<const tagPRTSTRUCT3_8*>(src)->lpszHMM_File;
    }
    if (v >= 9) {
        dst->lpBRSData = static_cast<const tagPRTSTRUCT3_9*>(src)->lpBRSData;
    }
    if (v >= 10) {
        dst->lpInkInfo_Tbl = static_cast<const tagPRTSTRUCT3_10*>(src)->lpInkInfo_Tbl;
    }
    if (v >= 11) {
        const auto* s = static_cast<const tagPRTSTRUCT3_11*>(src);
        // The debug callback is admitted only by its option bit.
        dst->lpCheckFunc = (s->ex_option2 & EXOPT2_CHECKFUNC) != 0 ? s->lpCheckFunc : nullptr;
        dst->lpIsv = s->lpIsv;
    }
    // Records before version 12 get quality type 1.
    dst->quality_type = v >= 12 ? static_cast<const tagPRTSTRUCT3_12*>(src)->quality_type : 1;

    // The result always carries the current version, whatever the source's.
    dst->version = PRTSTRUCT3_VERSION;
    return 1;
}

// Same pattern as GetPRTSTRUCT3 for the media options; version 6 adds nothing copied here.
BOOL GetMEDIAOPT(const MEDIAOPT* src, tagMEDIAOPT_8* dst)
{
    if (src == nullptr || dst == nullptr || src->version == 0) {
        return 0;
    }
    const WORD v = src->version;
    *dst = tagMEDIAOPT_8{};

    static_cast<tagMEDIAOPT_1&>(*dst) = *src;
    if (v >= 2) {
        const auto* s = static_cast<const tagMEDIAOPT_2*>(src);
        dst->platen_gap_mode = s->platen_gap_mode;
        dst->feed_roller_type = s->feed_roller_type;
        dst->auto_dp_delay_time = s->auto_dp_delay_time;
    }
    if (v >= 3) {
        dst->roll_tension_mode = static_cast<const tagMEDIAOPT_3*>(src)->roll_tension_mode;
    }
    if (v >= 4) {
        dst->num_overprint = static_cast<const tagMEDIAOPT_4*>(src)->num_overprint;
    }
    if (v >= 5) {
        dst->auto_dp_doc_type = static_cast<const tagMEDIAOPT_5*>(src)->auto_dp_doc_type;
    }
    // Reserve1 to Reserve3 stay 0 whatever the caller put there.
    if (v >= 7) {
        const auto* s = static_cast<const tagMEDIAOPT_7*>(src);
        dst->page_margin = s->page_margin;
        dst->top_margin = s->top_margin;
        dst->eject_roller = s->eject_roller;
    }
    if (v >= 8) {
        const auto* s = static_cast<const tagMEDIAOPT_8*>(src);
        std::memcpy(dst->multi_duty, s->multi_duty, sizeof dst->multi_duty);
        dst->user_media_number = s->user_media_number;
    } else {
        // Sources before version 8 get 1024 in every multi_duty entry.
        for (INT& duty : dst->multi_duty) {
            duty = 1024;
        }
    }

    // A caller of an older version may have set bits it did not know; only
    // the bits of its own version count.
    switch (v) {
    // Read against the field labels below: version 1 keeps DUTY to PAGE_DELAY (bits 0 to 6),
    // version 2 adds the PALATEN_GAP, FEED_ROLLER and AUTO_DP_DELAY bits (up to 9), 3 adds
    // ROLL_TENSION and 4 adds OVERPRINT; version 5 and later keep every bit.
    case 1: dst->field &= 0x7F; break;
    case 2: dst->field &= 0x3FF; break;
    case 3: dst->field &= 0x7FF; break;
    case 4: dst->field &= 0xFFF; break;
    default: break;
    }

    dst->version = MEDIAOPT_VERSION;
    return 1;
}

// Same pattern for the job data; fields from versions the source lacks stay 0.
BOOL GetJOBDATA(const JOBDATA* src, tagJOBDATA_6* dst)
{
    if (src == nullptr || dst == nullptr || src->version == 0) {
        return 0;
    }
    const WORD v = src->version;
    *dst = tagJOBDATA_6{};

    // The shared head; version 1's two reserved words are not carried over.
    static_cast<tagJOBDATA&>(*dst) = *src;
    // Version 1 carries no host name, so its type is -1 rather than 0; version 2 and later
    // overwrite it.
    dst->HostNameType = -1;
    if (v >= 2) {
        const auto* s = static_cast<const tagJOBDATA_2*>(src);
        dst->lpszHostName = s->lpszHostName;
        dst->HostNameSize = s->HostNameSize;
        dst->HostNameType = s->HostNameType;
        dst->dwJobID = s->dwJobID;
    }
    if (v >= 3) {
        const auto* s = static_cast<const tagJOBDATA_3*>(src);
        dst->lpszVenderInfo = s->lpszVenderInfo;
        dst->VenderInfoSize = s->VenderInfoSize;
        dst->lpszOsVerInfo = s->lpszOsVerInfo;
        dst->OsVerInfoSize = s->OsVerInfoSize;
    }
    if (v >= 4) {
        const auto* s = static_cast<const tagJOBDATA_4*>(src);
        dst->lpszMediaInfo = s->lpszMediaInfo;
        dst->MediaInfoSize = s->MediaInfoSize;
    }
    if (v >= 5) {
        const auto* s = static_cast<const tagJOBDATA_5*>(src);
        dst->lpHDDOption = s->lpHDDOption;
        dst->NumHDDOption = s->NumHDDOption;
    }
    if (v >= 6) {
        dst->DisablePrinterErrorCheck = static_cast<const tagJOBDATA_6*>(src)->DisablePrinterErrorCheck;
    }

    dst->version = JOBDATA_VERSION;
    return 1;
}

// Same pattern for the halftone record, with no defaults: every field past the source's version
// stays 0.
BOOL GetHTSTRUCT3(const HTSTRUCT3* src, tagHTSTRUCT3_5* dst)
{
    if (src == nullptr || dst == nullptr || src->version == 0) {
        return 0;
    }
    const WORD v = src->version;
    *dst = tagHTSTRUCT3_5{};

    static_cast<tagHTSTRUCT3_1&>(*dst) = *src;
    if (v >= 2) {
        dst->lpIwf_Tbl = static_cast<const tagHTSTRUCT3_2*>(src)->lpIwf_Tbl;
    }
    if (v >= 3) {
        const auto* s = static_cast<const tagHTSTRUCT3_3*>(src);
        dst->lpSMBidx_Tbl = s->lpSMBidx_Tbl;
        dst->lpSMBCalibrate_Tbl = s->lpSMBCalibrate_Tbl;
        dst->lpMNPH_params = s->lpMNPH_params;
    }
    if (v >= 4) {
        dst->page_option = static_cast<const tagHTSTRUCT3_4*>(src)->page_option;
    }
    if (v >= 5) {
        dst->remaining_pages = static_cast<const tagHTSTRUCT3_5*>(src)->remaining_pages;
    }

    dst->version = HTSTRUCT3_VERSION;
    return 1;
}

// ---------------------------------------------------------------------------
// Bit labels
// ---------------------------------------------------------------------------

const char* const g_lpszMwTypeLabel[32] = {
    "MW", "SP", "HS", "NK", "CL", "CLAT", "CLFL", "MNPH",
    "BRS ", "MNPHHPAT", "SP2", "P3", "BPM", "BSM", "QRC", "PR12",
    "PR13", "CRDI", "MONO",
};

// Each label table is indexed by bit position; positions without an initializer are null, so a
// reader must check before printing.
const char* const g_lpszExOptionLabel[32] = {
    "BR", "PK", "CP", "PC", "QR", "AC", "CL", "FH",
    "FV", "BS", "TB", "SP", "DP", "US", "TJ", "BJ",
    "T4", "ST", "CB", "TO", "SL", "SI", "AD", "NJ",
    "FA", "PL", "BL", "NP", "FD", "NL", "NC", "DM",
};

const char* const g_lpszExOption2Label[32] = {
    "BORM", "FMAT", "PHOF", "BINA",
};

// Bits 13 to 15 have no label and stay null, like every position after 20.
const char* const g_lpszMediaOptFieldLabel[32] = {
    "DUTY", "FEED_OFFSET", "PATH_DELAY", "THICK_01",
    "VACUUM", "CUT_ADJUST", "PAGE_DELAY", "PALATEN_GAP",
    "FEED_ROLLER", "AUTO_DP_DELAY", "ROLL_TENSION", "OVERPRINT",
    "AUTO_DP_DOC", nullptr, nullptr, nullptr,
    "PAGE_MARGIN", "TOP_MARGIN", "EJECT_ROLLER", "THICK_001",
    "DUTY_MULTI",
};

const char* const g_lpszPageOptionLabel[32] = {
    "NEXTPAGE", "REMAINING_PAGES",
};

// Answers a label padded with one space on each side for the three known cut commands, and null
// for any other value.
const char* CutOptionLabel(WORD cut_option)
{
    switch (cut_option) {
    case CUTCMD_ONECUT: return " ONECUT ";
    case CUTCMD_TWOCUT: return " TWOCUT ";
    case CUTCMD_PANORAMA: return " PANORAMA ";
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Memory and text helpers
// ---------------------------------------------------------------------------

void* Mem_Alloc(int size)
{
    // Callers rely on a null answer for an empty request.
    if (size <= 0) {
        return nullptr;
    }
    // calloc zero-fills, so every block, such as CTolvaBuffer's band, starts at 0.
    return std::calloc(1, static_cast<std::size_t>(size));
}

// Null is accepted, as free allows, and the answer is always 1.
int Mem_Free(void* p)
{
    std::free(p);
    return 1;
}

// Copies nothing for a count of 0 or less or a null pointer; the regions must not overlap, and
// Mem_Move is the one for overlapping regions.
void* Mem_Copy(void* dst, void* src, int n)
{
    if (n > 0 && dst != nullptr && src != nullptr) {
        std::memcpy(dst, src, static_cast<std::size_t>(n));
    }
    return dst;
}

void* Mem_Copy2(void* dst, void* src, int n)
{
    return Mem_Copy(dst, src, n);
}

void* Mem_Zero(void* p, int n)
{
    if (n > 0 && p != nullptr) {
        std::memset(p, 0, static_cast<std::size_t>(n));
    }
    return p;
}

void* Mem_Set(void* p, int c, unsigned int n)
{
    if (n > 0 && p != nullptr) {
        std::memset(p, c, n);
    }
    return p;
}

void* Mem_Realloc(void* p, unsigned int size)
{
    // A size of 0 answers null without releasing p, so p stays the caller's; on a failed realloc p
    // also stays valid.
    if (size == 0) {
        return nullptr;
    }
    return std::realloc(p, size);
}

void* Mem_Move(void* dst, void* src, unsigned int n)
{
    if (n > 0 && dst != nullptr && src != nullptr) {
        std::memmove(dst, src, n);
    }
    return dst;
}

// Counts characters up to limit without reading past it; a limit of 0 or less gives a length of 0.
// Answers 0 only for a null text or output.
int String_Length(const char* s, int limit, unsigned int* len)
{
    if (s == nullptr || len == nullptr) {
        return 0;
    }
    const std::size_t max = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    *len = static_cast<unsigned int>(strnlen(s, max));
    return 1;
}

// Copies at most size - 1 characters and always terminates dst; answers 1 when all of src fit and
// 0 when it was cut, e.g. size 4 and "abcd" leave "abc" and answer 0.
int String_Copy(char* dst, int size, const char* src)
{
    if (dst == nullptr || src == nullptr || size <= 0) {
        return 0;
    }
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t n = strnlen(src, room);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    // src[n] is in bounds: strnlen stopped either at the terminator or with characters still left.
    return src[n] == '\0' ? 1 : 0;
}

void _MessageBox(const char*, char*) {}

// ---------------------------------------------------------------------------
// Platform callbacks of the microweave engine
// ---------------------------------------------------------------------------

namespace {

// Zero runs are searched a 64-bit word at a time once the address is
// aligned; raster lines are mostly blank.
constexpr std::size_t kWord = sizeof(std::uint64_t);

// memcpy reads the 8 bytes as one word without alignment or type-aliasing concerns.
bool ZeroWord(const unsigned char* b)
{
    std::uint64_t w;
    std::memcpy(&w, b, kWord);
    return w == 0;
}

}  // namespace

// Answers the count of leading zero bytes, which is the index of the first nonzero byte, or n when
// all are zero. It reads single bytes up to an 8-byte boundary, then whole words, then single
// bytes to pin down the first nonzero byte inside the word that stopped the word loop.
int QRF_memsearch(void* p, int n)
{
    if (p == nullptr || n <= 0) {
        return 0;
    }
    const auto* b = static_cast<const unsigned char*>(p);
    const auto count = static_cast<std::size_t>(n);
    std::size_t i = 0;
    while (i < count && (reinterpret_cast<std::uintptr_t>(b + i) % kWord) != 0) {
        if (b[i] != 0) {
            return static_cast<int>(i);
        }
        ++i;
    }
    // The count check keeps each word read within the n bytes.
    while (count - i >= kWord && ZeroWord(b + i)) {
        i += kWord;
    }
    while (i < count && b[i] == 0) {
        ++i;
    }
    return static_cast<int>(i);
}

// Mirror of QRF_memsearch from the end: answers the count of trailing zero bytes, so 0 when the
// last byte is nonzero and n when every byte is zero.
int QRF_memrsearch(void* p, int n)
{
    if (p == nullptr || n <= 0) {
        return 0;
    }
    const auto* b = static_cast<const unsigned char*>(p);
    // end: one past the last byte not yet known to be zero.
    std::size_t end = static_cast<std::size_t>(n);
    // Steps back until b + end is on an 8-byte boundary, so each word read below, ending at end,
    // is aligned.
    while (end > 0 && (reinterpret_cast<std::uintptr_t>(b + end) % kWord) != 0) {
        if (b[end - 1] != 0) {
            return n - static_cast<int>(end);
        }
        --end;
    }
    while (end >= kWord && ZeroWord(b + end - kWord)) {
        end -= kWord;
    }
    while (end > 0 && b[end - 1] == 0) {
        --end;
    }
    return n - static_cast<int>(end);
}

void QRF_DebugLog(signed char*, ...) {}
