// Records of the print-job core's interface and the core's small platform
// helpers.
//
// The job, page, media and job-data records are versioned: each begins with
// its version and a newer version only appends fields. Every version has its
// own type; version N+1 derives from version N, so a record of any version
// converts implicitly to a pointer to the base form, and the upgraders below
// reach the caller's fields through the type of the version the record
// carries. The core itself reads only the newest forms.
//
// These are in-memory records of this process (pointers are native), not a
// byte format: nothing here is written to a file or to the printer.
#pragma once

#include "core/win_def.h"

// ---------------------------------------------------------------------------
// Small records
// ---------------------------------------------------------------------------

struct tagPOINT {
    LONG x;
    LONG y;
};
using POINT = tagPOINT;

// right and bottom are exclusive.
struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using RECT = tagRECT;

// One band of pixels: bytes per line and the band's first line.
struct tagBANDBMP {
    UINT WidthBytes;
    BYTE* Bits;
};
using BANDBMP = tagBANDBMP;

// Band details a host may pass with a band; only ImageFrameSize is read.
struct tagOSDEP3 {
    WORD wBandNum;
    WORD wCMD;
    DWORD dwSize;
    DWORD ImageFrameSize;
};
using OSDEP3 = tagOSDEP3;

// End-of-page information.
struct tagTPINFOSTRUCT {
    WORD version;  // 1
    WORD wPadding1;
    BOOL bAbort;   // nonzero when the page was cancelled
};
using TPINFOSTRUCT = tagTPINFOSTRUCT;

// Extra remote-mode commands of a job.
struct tagRCMDSTRUCT {
    BYTE* lpRcmdBuffer;
    UINT nSize;
};
using RCMDSTRUCT = tagRCMDSTRUCT;

// cut_option values.
enum : WORD {
    CUTCMD_ONECUT = 1,
    CUTCMD_TWOCUT = 2,
    CUTCMD_PANORAMA = 3,
};

struct tagCUTCMD {
    WORD version;
    WORD cut_option;  // CUTCMD_ONECUT, CUTCMD_TWOCUT or CUTCMD_PANORAMA
    LONG top;
    LONG bottom;
};
using CUTCMD = tagCUTCMD;

struct tagTRIMINFO {
    WORD version;
    WORD wPadding1;
    POINT src_t4base_parea;
    POINT src_t4base_parea_ex;
    POINT layout_offset;
};
using TRIMINFO = tagTRIMINFO;

struct tagHEADINFO {
    WORD version;
    WORD wPadding1;
    BYTE* lpHeadTilt_Tbl;
};
using HEADINFO = tagHEADINFO;

// The spool callback: (hParam, data, byte count); nonzero when it took the
// data, 0 on failure.
using LPSPOOLFUNC = BOOL (*)(HANDLE hParam, LPBYTE lpData, DWORD dwSize);

// The host's debug callback: (record code, size, data) -> result.
using LPCHECKFUNC = INT (*)(INT nCode, INT nSize, LPVOID lpData);

// Files and output of a job.
struct tagOPTION {
    char* lpszHT_File;      // halftone file name
    char* lpszMW_File;      // microweave file name
    char** lppszRsc_File;   // resource-file paths
    INT NumRsc;             // entries in lppszRsc_File
    LPSPOOLFUNC lpfuncSpool;
    HANDLE hParam;          // first argument of lpfuncSpool
};
using TOLVAOPT = tagOPTION;

// Monochrome-photo parameters of a page.
struct MNPH_PARAMS {
    INT version;
    INT circle_x;
    INT circle_y;
    INT mono_gamma;
    INT mono_brightness;
    INT mono_contrast;
    INT shadow_tonality;
    INT highlight_tonality;
    INT max_od;
    INT highlight_point;
};

// Dot counts of one ink channel: small, medium and large dots.
struct tagSMLDATA {
    DWORD dwSmall;
    DWORD dwMedium;
    DWORD dwLarge;
};

// ---------------------------------------------------------------------------
// MEDIAOPT: media handling values, newest form tagMEDIAOPT_8
// ---------------------------------------------------------------------------

// Bits of MEDIAOPT::field: which values the caller set.
enum : DWORD {
    MEDIAOPT_DUTY = 0x1,
    MEDIAOPT_FEED_OFFSET = 0x2,
    MEDIAOPT_PATH_DELAY = 0x4,
    MEDIAOPT_THICK_01 = 0x8,
    MEDIAOPT_VACUUM = 0x10,
    MEDIAOPT_CUT_ADJUST = 0x20,
    MEDIAOPT_PAGE_DELAY = 0x40,
    MEDIAOPT_PLATEN_GAP = 0x80,
    MEDIAOPT_FEED_ROLLER = 0x100,
    MEDIAOPT_AUTO_DP_DELAY = 0x200,
    MEDIAOPT_ROLL_TENSION = 0x400,
    MEDIAOPT_OVERPRINT = 0x800,
    MEDIAOPT_AUTO_DP_DOC = 0x1000,
    MEDIAOPT_PAGE_MARGIN = 0x10000,
    MEDIAOPT_TOP_MARGIN = 0x20000,
    MEDIAOPT_EJECT_ROLLER = 0x40000,
    MEDIAOPT_THICK_001 = 0x80000,
    MEDIAOPT_DUTY_MULTI = 0x100000,
    MEDIAOPT_USER_MEDIA_NUMBER = 0x200000,
};

constexpr int MEDIAOPT_MULTI_DUTY_COUNT = 16;

struct tagMEDIAOPT {
    WORD version;
    WORD wPadding1;
    DWORD field;
    INT duty;
    SHORT feeding_offset;
    SHORT path_delay_time;
    WORD paper_thickness;
    WORD vacuum_intensity;
    INT cutting_adjustment;
    SHORT page_delay_time;
};
using tagMEDIAOPT_1 = tagMEDIAOPT;
using MEDIAOPT = tagMEDIAOPT;

struct tagMEDIAOPT_2 : tagMEDIAOPT_1 {
    WORD platen_gap_mode;
    WORD feed_roller_type;
    SHORT auto_dp_delay_time;
};
struct tagMEDIAOPT_3 : tagMEDIAOPT_2 {
    WORD roll_tension_mode;
};
struct tagMEDIAOPT_4 : tagMEDIAOPT_3 {
    WORD num_overprint;
};
struct tagMEDIAOPT_5 : tagMEDIAOPT_4 {
    INT auto_dp_doc_type;
};
struct tagMEDIAOPT_6 : tagMEDIAOPT_5 {
    WORD Reserve1;
    WORD Reserve2;
    WORD Reserve3;
};
struct tagMEDIAOPT_7 : tagMEDIAOPT_6 {
    WORD page_margin;
    WORD top_margin;
    WORD eject_roller;
};
struct tagMEDIAOPT_8 : tagMEDIAOPT_7 {
    INT multi_duty[MEDIAOPT_MULTI_DUTY_COUNT];  // per-plane duty, 1024 = 100 %
    INT user_media_number;
};

// ---------------------------------------------------------------------------
// JOBDATA: job information, newest form tagJOBDATA_6
// ---------------------------------------------------------------------------

// The head every version shares. Version 1 follows it with two reserved
// words, which later versions replaced by the host name and its size.
struct tagJOBDATA {
    WORD version;
    WORD wPadding1;
    BYTE* lpInkSetData;
    INT NumInkSetData;
    char* lpszOwnerName;
    INT OwnerNameSize;
    char* lpszDocName;
    INT DocNameSize;
};
using JOBDATA = tagJOBDATA;

struct tagJOBDATA_1 : tagJOBDATA {
    DWORD Reserve1;
    DWORD Reserve2;
};
struct tagJOBDATA_2 : tagJOBDATA {
    char* lpszHostName;
    INT HostNameSize;
    INT HostNameType;  // -1 when not given
    DWORD dwJobID;
};
struct tagJOBDATA_3 : tagJOBDATA_2 {
    char* lpszVenderInfo;
    INT VenderInfoSize;
    char* lpszOsVerInfo;
    INT OsVerInfoSize;
};
struct tagJOBDATA_4 : tagJOBDATA_3 {
    char* lpszMediaInfo;
    INT MediaInfoSize;
};
struct tagJOBDATA_5 : tagJOBDATA_4 {
    BYTE* lpHDDOption;
    INT NumHDDOption;
};
struct tagJOBDATA_6 : tagJOBDATA_5 {
    INT DisablePrinterErrorCheck;
};

// ---------------------------------------------------------------------------
// BRSDATA: calibration sources. No upgrader: a reader looks at each field
// only when the record's version carries it.
// ---------------------------------------------------------------------------

struct tagBRSData {
    DWORD version;
    char* lpszBRS_File;
    char* lpszCalibFile;
};
using tagBRSData_1 = tagBRSData;
using BRSDATA = tagBRSData;

struct tagBRSData_2 : tagBRSData_1 {
    char* lpszCDG_File;
    BYTE* lpRasterCalibData;
    INT nRasterCalibDataSize;
    BYTE* lpIMSCalibData;
    INT nIMSCalibDataSize;
};
struct tagBRSData_3 : tagBRSData_2 {
    char* lpszPrinterName;
    char* lpszDirectoryPath;
};

// ---------------------------------------------------------------------------
// PRTSTRUCT3: the job record, newest form tagPRTSTRUCT3_12
// ---------------------------------------------------------------------------

// mw_type bits.
enum : UINT {
    MWTYPE_MW = 1u << 0,
    MWTYPE_SP = 1u << 1,
    MWTYPE_HS = 1u << 2,
    MWTYPE_NK = 1u << 3,
    MWTYPE_CL = 1u << 4,
    MWTYPE_CLAT = 1u << 5,
    MWTYPE_CLFL = 1u << 6,
    MWTYPE_MNPH = 1u << 7,
    MWTYPE_BRS = 1u << 8,
    MWTYPE_MNPHHPAT = 1u << 9,
    MWTYPE_SP2 = 1u << 10,
    MWTYPE_P3 = 1u << 11,    // ESC/P3 job
    MWTYPE_BPM = 1u << 12,
    MWTYPE_BSM = 1u << 13,
    MWTYPE_QRC = 1u << 14,   // ESC/Page job (without MWTYPE_P3)
    MWTYPE_PR12 = 1u << 15,
    MWTYPE_PR13 = 1u << 16,
    MWTYPE_CRDI = 1u << 17,
    MWTYPE_MONO = 1u << 18,
};

// ex_option bits.
enum : UINT {
    EXOPT_BR = 1u << 0,
    EXOPT_PK = 1u << 1,
    EXOPT_CP = 1u << 2,
    EXOPT_PC = 1u << 3,
    EXOPT_QR = 1u << 4,
    EXOPT_AC = 1u << 5,
    EXOPT_CL = 1u << 6,
    EXOPT_FH = 1u << 7,
    EXOPT_FV = 1u << 8,
    EXOPT_BS = 1u << 9,
    EXOPT_TB = 1u << 10,
    EXOPT_SP = 1u << 11,
    EXOPT_DP = 1u << 12,
    EXOPT_US = 1u << 13,
    EXOPT_TJ = 1u << 14,
    EXOPT_BJ = 1u << 15,
    EXOPT_T4 = 1u << 16,
    EXOPT_ST = 1u << 17,
    EXOPT_CB = 1u << 18,
    EXOPT_TO = 1u << 19,
    EXOPT_SL = 1u << 20,
    EXOPT_SI = 1u << 21,
    EXOPT_AD = 1u << 22,
    EXOPT_NJ = 1u << 23,
    EXOPT_FA = 1u << 24,
    EXOPT_PL = 1u << 25,
    EXOPT_BL = 1u << 26,
    EXOPT_NP = 1u << 27,
    EXOPT_FD = 1u << 28,
    EXOPT_NL = 1u << 29,
    EXOPT_NC = 1u << 30,
    EXOPT_DM = 1u << 31,
};

// ex_option2 bits.
enum : UINT {
    EXOPT2_BORM = 1u << 0,
    EXOPT2_FMAT = 1u << 1,
    EXOPT2_PHOF = 1u << 2,
    EXOPT2_BINA = 1u << 3,
    EXOPT2_CHECKFUNC = 1u << 31,  // admits lpCheckFunc
};

struct tagPRTSTRUCT3 {
    WORD version;
    WORD wPadding1;
    INT src_format;        // 0 GRAY, 1 RGB, 2 BGR, 3 XRGB, 7 RGBX
    INT prt_format;        // printer ink set
    POINT src_resolution;  // dots per inch
    POINT prt_resolution;
    POINT src_paper_size;
    POINT src_print_area;
    POINT src_print_area_ex;  // y: lines accepted per page
    POINT src_margin;         // left and top
    INT media_type;
    INT bit_p_color;
    INT num_copy;
    UINT mw_type;    // MWTYPE_ bits
    UINT ex_option;  // EXOPT_ bits
    INT printer_ID;
    INT bin_ID;
    INT paper_ID;
    SHORT head_ID;
    WORD wPadding2;
};
using tagPRTSTRUCT3_1 = tagPRTSTRUCT3;
using PRTSTRUCT3 = tagPRTSTRUCT3;

struct tagPRTSTRUCT3_2 : tagPRTSTRUCT3_1 {
    RCMDSTRUCT* lpRemoteCmd;
};
struct tagPRTSTRUCT3_3 : tagPRTSTRUCT3_2 {
    INT lut_format;
    CUTCMD* lpCutCmdData;
};
struct tagPRTSTRUCT3_4 : tagPRTSTRUCT3_3 {
    INT trim_left_margin;
    char* lpSBString;
    MEDIAOPT* lpMediaOpt;  // any version; the upgraded job points to a tagMEDIAOPT_8
    JOBDATA* lpJobData;    // any version; the upgraded job points to a tagJOBDATA_6
};
struct tagPRTSTRUCT3_5 : tagPRTSTRUCT3_4 {
    TRIMINFO* lpTrimInfo;
};
struct tagPRTSTRUCT3_6 : tagPRTSTRUCT3_5 {
    INT out_tray_ID;
};
struct tagPRTSTRUCT3_7 : tagPRTSTRUCT3_6 {
    HEADINFO* lpHeadInfo;
    UINT ex_option2;  // EXOPT2_ bits
};
struct tagPRTSTRUCT3_8 : tagPRTSTRUCT3_7 {
    char* lpszHMM_File;
};
struct tagPRTSTRUCT3_9 : tagPRTSTRUCT3_8 {
    BRSDATA* lpBRSData;  // any version (its version field says which)
};
struct tagPRTSTRUCT3_10 : tagPRTSTRUCT3_9 {
    LPVOID lpInkInfo_Tbl;
};
struct tagPRTSTRUCT3_11 : tagPRTSTRUCT3_10 {
    LPCHECKFUNC lpCheckFunc;
    LPVOID lpIsv;
};
struct tagPRTSTRUCT3_12 : tagPRTSTRUCT3_11 {
    INT quality_type;
};

// ---------------------------------------------------------------------------
// HTSTRUCT3: the page record, newest form tagHTSTRUCT3_5
// ---------------------------------------------------------------------------

enum nCOLOR_CORRECTION : INT {
    CMM_PHOTO = 0,
    CMM_GRAPH = 2,
    CMM_NONE = 4,
    CMM_PHOTO2 = 5,
    CMM_QRGB = 6,
    CMM_MNPH = 7,
    CMM_PROOF = 9,
    CMM_AUTO = 10,
    CMM_AUTO2 = 11,
    CMM_BIZ = 12,
    CMM_MULTI_BK = 13,
    CMM_CAD_COLOR = 14,
    CMM_BIZ2 = 18,
    CMM_GIS = 90,
};

enum nHALFTONE_TYPE : INT {
    OPT_HT_NONE = 0,
    OPT_HT_DIFFUSION = 1,
    OPT_HT_CLUSTERED = 2,
    OPT_HT_DISPERSED = 3,
    OPT_HT_HYBRID = 6,
    OPT_HT_DEFAULT = 16,
};

// page_option bits.
enum : UINT {
    PAGEOPT_NEXTPAGE = 1u << 0,
    PAGEOPT_REMAINING_PAGES = 1u << 1,
};

struct tagHTSTRUCT3 {
    WORD version;
    WORD wPadding1;
    INT color_correction;  // nCOLOR_CORRECTION
    BOOL doRotation;
    INT halftone_type;     // nHALFTONE_TYPE
    INT brightness;
    INT contrast;
    INT saturation;
    INT r_strength;
    INT g_strength;
    INT b_strength;
    INT gamma;
    INT OsCMM;
    LPVOID lpID_Tbl;
    char* lpCalibratePro;
};
using tagHTSTRUCT3_1 = tagHTSTRUCT3;
using HTSTRUCT3 = tagHTSTRUCT3;

struct tagHTSTRUCT3_2 : tagHTSTRUCT3_1 {
    LPVOID lpIwf_Tbl;
};
struct tagHTSTRUCT3_3 : tagHTSTRUCT3_2 {
    LPVOID lpSMBidx_Tbl;
    char* lpSMBCalibrate_Tbl;  // names the calibration file to read
    MNPH_PARAMS* lpMNPH_params;
};
struct tagHTSTRUCT3_4 : tagHTSTRUCT3_3 {
    UINT page_option;  // PAGEOPT_ bits
};
struct tagHTSTRUCT3_5 : tagHTSTRUCT3_4 {
    INT remaining_pages;
};

// Newest version numbers.
constexpr WORD PRTSTRUCT3_VERSION = 12;
constexpr WORD HTSTRUCT3_VERSION = 5;
constexpr WORD MEDIAOPT_VERSION = 8;
constexpr WORD JOBDATA_VERSION = 6;
constexpr DWORD BRSDATA_VERSION = 3;

// ---------------------------------------------------------------------------
// Upgraders: copy a record of any version into the newest form, filling the
// fields the source's version lacks with their defaults. 1 on success; 0
// for a version 0 record (or a null argument), the destination then holds
// no meaningful record. A version above the newest is read as the newest.
// ---------------------------------------------------------------------------

BOOL GetPRTSTRUCT3(const PRTSTRUCT3* src, tagPRTSTRUCT3_12* dst);
BOOL GetMEDIAOPT(const MEDIAOPT* src, tagMEDIAOPT_8* dst);
BOOL GetJOBDATA(const JOBDATA* src, tagJOBDATA_6* dst);
BOOL GetHTSTRUCT3(const HTSTRUCT3* src, tagHTSTRUCT3_5* dst);

// ---------------------------------------------------------------------------
// Bit labels, as the structure dumps print them. Index = bit number; null
// for a bit without a name.
// ---------------------------------------------------------------------------

extern const char* const g_lpszMwTypeLabel[32];
extern const char* const g_lpszExOptionLabel[32];
extern const char* const g_lpszExOption2Label[32];
extern const char* const g_lpszMediaOptFieldLabel[32];
extern const char* const g_lpszPageOptionLabel[32];

// " ONECUT ", " TWOCUT ", " PANORAMA " for cut options 1 to 3; null otherwise.
const char* CutOptionLabel(WORD cut_option);

// ---------------------------------------------------------------------------
// Memory and text helpers of the core. Blocks from Mem_Alloc are
// zero-filled; every size is checked before use.
// ---------------------------------------------------------------------------

// Null for size 0 or below, else a zero-filled block (or null).
void* Mem_Alloc(int size);
// Frees a block from Mem_Alloc or Mem_Realloc (null ignored); answers 1.
int Mem_Free(void* p);
// memcpy; answers dst. Nothing is copied for n of 0 or below.
void* Mem_Copy(void* dst, void* src, int n);
void* Mem_Copy2(void* dst, void* src, int n);
// Fills n bytes with 0 (nothing for n of 0 or below); answers p.
void* Mem_Zero(void* p, int n);
// Fills n bytes with the low byte of c; answers p.
void* Mem_Set(void* p, int c, unsigned int n);
// Null for size 0 (p is neither freed nor changed), else realloc.
void* Mem_Realloc(void* p, unsigned int size);
// memmove; answers dst.
void* Mem_Move(void* dst, void* src, unsigned int n);

// Stores in *len the length of s, counting at most `limit` characters (none
// for a limit of 0 or below); 1, or 0 for a null argument.
int String_Length(const char* s, int limit, unsigned int* len);
// Copies src with its terminating zero into dst, which holds `size` bytes.
// A text that does not fit is cut so that the copy stays terminated inside
// dst, and the answer is 0; 1 when the whole text was copied; 0 without
// copying for a null argument or a size of 0 or below.
int String_Copy(char* dst, int size, const char* src);

// Message boxes do not exist on this platform: does nothing.
void _MessageBox(const char* text, char* caption);

// ---------------------------------------------------------------------------
// Platform callbacks of the microweave engine (slots of QRF_COMMON)
// ---------------------------------------------------------------------------

// The number of zero bytes at the start of the n bytes at p (n when all are
// zero; 0 for a null p or n of 0 or below).
int QRF_memsearch(void* p, int n);
// The number of zero bytes at the end of the n bytes at p (n when all are
// zero; 0 for a null p or n of 0 or below).
int QRF_memrsearch(void* p, int n);
// The engines' debug messages are not kept: does nothing.
void QRF_DebugLog(signed char* format, ...);
