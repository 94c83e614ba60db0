// Print mode of a job.
#pragma once

#include "core/tvosdep.h"
#include "core/win_def.h"

// Media handling values of the job's MEDIAOPT record, answered under the
// record's version and field mask, with the per-plane duty defaults and the
// feed correction that the print mode sets from its resources.
//
// Every accessor writes its value into the caller's variable and answers 1
// when the value came from the record, else writes its fallback and
// answers 0.
class CMediaOpt {
public:
    static constexpr int DUTY_PLANES = 16;
    static constexpr short DUTY_FULL = 1024;  // 100 %

    CMediaOpt();

    // Copies the record (null: an empty record, not initialised).
    void Init(const tagMEDIAOPT_8* media);
    int IsInit() const { return bInit; }

    void Set_duty_default(short value);
    // Defaults 0 to n-1 = values (a negative value gives 1024).
    void Set_duty_default_multi(const short* values, int n);
    void Set_feed_correction(short value) { sFeedCorrection = value; }

    int Get_version(WORD* out) const;
    int Get_feeding_offset(WORD* out) const;
    int Get_path_delay_time(SHORT* out) const;
    int Get_paper_thickness(WORD* out) const;  // 0.01 mm
    int Get_vacuum_intensity(WORD* out) const;
    int Get_cutting_adjustment(INT* out) const;
    int Get_page_delay_time(SHORT* out) const;
    int Get_platen_gap_mode(WORD* out) const;
    int Get_feed_roller_type(WORD* out) const;
    int Get_auto_dp_delay_time(SHORT* out) const;
    int Get_roll_tension_mode(WORD* out) const;
    int Get_num_overprint(WORD* out) const;
    int Get_auto_dp_doc_type(INT* out) const;
    int Get_page_margin(WORD* out) const;
    int Get_top_margin(WORD* out) const;
    int Get_eject_roller(WORD* out) const;
    int Get_user_media_number(INT* out) const;

    // The mean duty over planes 0 to n-1 (1 <= n <= 16).
    int Get_duty(int n, int* out) const;
    // The duty of each of planes 0 to n-1 (1 <= n <= 16) into out[0..n-1].
    int Get_duty_multi(int n, int* out) const;

private:
    // The record's value is taken when it was copied, its version is at
    // least `min_version` and the mask has `bit`.
    bool Has(WORD min_version, DWORD bit) const;
    int PlaneDuty(int plane, INT duty) const;

    tagMEDIAOPT_8 MediaOpt;
    int bInit;
    short wDutyDefault[DUTY_PLANES];
    short sFeedCorrection;
};

// ---------------------------------------------------------------------------
// The print-mode block
// ---------------------------------------------------------------------------

class CRscDLL;
class CLinkRscDLL;
class CLRKeySet;
class RscLinkResult;

// One entry of the print mode's 16-entry tables: an item or id and its
// value (-1, -1 when unused).
struct tagPRTINFOITEM {
    WORD wId;
    WORD wValue;
};

constexpr int PRTINFO_TABLE_ENTRIES = 16;
constexpr int PRTINFO_SN_BLOCK_SIZE = 100;
constexpr int PRTINFO_MAX_PLANES = 12;

// The print-mode block: the values of the print mode's resource sections
// that the core, the halftone front end and the command sequencers read.
// Key N stands for the value of resource key N. The block holds no
// pointers; its 1340 bytes go out whole through the debug tap.
struct tagPRTINFOSTRUCT {
    INT nNumPlane;            // colour planes
    INT bInitialised;
    INT bMwType[19];          // bits 0-18 of mw_type
    INT bExOption[32];        // bits 0-31 of ex_option
    INT bExOption2[4];        // bits 0-3 of ex_option2
    INT bBin279;
    INT bReady;
    INT bMWPlain;
    INT nModeID;              // key 10000
    INT nSubModeID;           // key 10001
    SHORT sPaperThick;        // key 10003
    SHORT sPaperThickHigh;    // key 10006
    SHORT sMediaParam;        // key 10004
    INT bMediaFlag;           // key 10005 is 1
    INT nPaperType;           // key 10100
    INT bTopMarginItem;       // key 10101 (paper source)
    INT nPaperSub;            // key 10102
    SHORT bDotSize;           // key 11000
    SHORT sHeadMode;          // key 11001
    WORD wRemoteFlags;        // keys 11002, 11003
    WORD wRemoteFlags2;       // keys 11004, 11005
    DWORD dwModeFlags;        // keys 11006 to 11009: the print mode's mode word
    SHORT sKey11010;
    SHORT sKey11011;
    SHORT sModeParam[5];      // keys 11012 to 11016
    SHORT sMonoMode;          // key 11017
    INT bUseShift;            // key 11018 is 1
    SHORT sKey11019;
    SHORT sKey11020;
    SHORT sKey11021;
    INT bDoubleHRes;          // key 11022 is 1
    SHORT sMWMode;            // key 11025
    SHORT sMWMode1;           // key 11035
    SHORT sMWMode2;           // key 11036
    SHORT sMWMode3;           // key 11037
    SHORT sHResFactor;        // key 11026
    SHORT bMWModeA;           // key 11027
    SHORT bMWModeB;           // key 11028
    SHORT sModeParam2[6];     // keys 11029 to 11034
    INT nKey11038;
    SHORT sBandParam0;        // key 12000
    SHORT sBandParam1;        // key 12001
    WORD wBandParam2;         // keys 12002, 12003
    INT rcBorder[4];          // left, top, right, bottom: keys 12006, 12004, 12007, 12005
    INT bSN04Item;            // key 12600
    INT nColorMode;           // 0 mono, 1 colour, 2 monochrome photo
    INT bMediaIdA;            // key 10002
    INT bMediaIdB;            // key 20000
    INT nKey20001;
    INT nKey20002;
    INT nKey20003;
    INT nBinID;
    INT nSNSelect;            // key 12602
    WORD wSN04Length;         // key 12601: SN 04 block length with its checksum
    BYTE SN04Block[PRTINFO_SN_BLOCK_SIZE];
    BYTE SNBlock2[PRTINFO_SN_BLOCK_SIZE];
    BYTE SNBlock3[PRTINFO_SN_BLOCK_SIZE];
    INT nReservedMode;
    BYTE bAdjFeedA;           // keys 24000 to 24003
    WORD wAdjFeedX;
    WORD wAdjFeedY;
    BYTE bAdjFeedB;
    BYTE bAdjFeedExA;         // keys 24100 to 24105
    BYTE bAdjFeedExB;
    WORD wAdjFeedExX;
    WORD wAdjFeedExY;
    BYTE bAdjFeedExC;
    BYTE bAdjFeedExD;
    tagPRTINFOITEM SNItem[PRTINFO_TABLE_ENTRIES];        // keys 12300-12304, 12500/12501
    tagPRTINFOITEM DryTime[PRTINFO_TABLE_ENTRIES];       // pairs 12200/12201
    SHORT sPaperPathA;        // pair 12240/12241
    SHORT sPaperPathB;
    INT nTrimBanner;          // pair 12210/12211
    INT nCustomModeLength;    // key 12220
    BYTE bCustomMode[8];      // keys 12221 to 12228
    SHORT sInk;               // key 12102
    tagPRTINFOITEM UserSetting[PRTINFO_TABLE_ENTRIES];   // pairs 12250/12251
    INT nBorderExtra;         // key 12100
    INT nKey12101;
    INT nKey12103;
    INT nBaseRes;
    BYTE bHeadParam[9];       // keys 12700 to 12708
    INT bNoLeftMargin;        // key 10103 is 1
    INT bUserSetting0;        // key 10104 is 1
    INT nChannels;            // key 12800
    SHORT sChannelMap[16];    // keys 12801 to 12816
    SHORT sDotResFactor;      // key 12850
    INT nDotWeight[16][3];    // key 12901
    INT bExOpt2Bit4;
    INT bNoExOpt2Bit5;
    INT bTopMarginOverride;
    INT nTopMarginOverride;   // key 13000, tenths of a millimetre
    INT nPaperLengthExtra;    // source lines
    INT nPageGap;             // key 13002, source lines
    INT bRollEndMark;
    SHORT sPaperThickForm;    // key 28000
    SHORT sDuplexForm;        // key 28031
    SHORT sMediaIdOn;         // key 28033
    SHORT sJXEnable[14];      // keys 28001 to 28014
    SHORT sSNItemMode[9];     // keys 28015 to 28023
    WORD wSN6Mode;            // keys 28024 to 28026
    WORD wSN7Mode;
    WORD wSN9Mode;
    SHORT sDryTimeMode[4];    // keys 28027 to 28030
    SHORT sUserMediaOn;       // key 28032
    SHORT sPaperDimWhen;      // keys 28034 to 28037
    SHORT sEndPageDim;
    SHORT sPageLengthOn;
    SHORT sAbortLengthOn;
    SHORT sCmdSetP2;          // keys 28500 to 28502: sequencer selectors
    SHORT sCmdSetPage;
    SHORT sCmdSetP3;
    SHORT sEncoder;           // keys 29000, 29001: ESC/P3 encoder and command set
    SHORT sESCP3Set;
    SHORT sPageColorCorr;     // keys 30000 to 30002, per page
    SHORT sPageHTType;
    SHORT sPageKey30002;
    SHORT sUserMediaKey;      // key 12245
    SHORT bUserMediaValue;    // key 12246
};

static_assert(sizeof(tagPRTINFOSTRUCT) == 1340, "the print-mode block is sent whole");

// The print mode of a job: the job's records and the print-mode block built
// from the job record and the linked resources.
//
// The constructor throws "Illegal Parameter Exception" for option
// combinations that are not allowed and a print mode without planes, and
// "Load Resource Exception" for a required section that does not resolve or
// whose values are refused (both as constant texts).
class CPrtMode {
public:
    // Resource sections.
    enum : unsigned short {
        SECTION_MODE = 20000,
        SECTION_PAPER = 20050,
        SECTION_COLOR = 20500,
        SECTION_MONO = 20520,
        SECTION_MONO_PHOTO = 20540,
        SECTION_COMPOSITE_BLACK = 20560,
        SECTION_BAND = 21000,
        SECTION_MEDIA_ID = 25000,
        SECTION_KEY_20001 = 25020,
        SECTION_KEY_20002 = 25040,
        SECTION_KEY_20003 = 25060,
        SECTION_SN04 = 26000,
        SECTION_ADJ_FEED = 27000,
        SECTION_ADJ_FEED_EX = 27500,
        SECTION_FORM = 28000,
        SECTION_CMD_SET = 28500,
        SECTION_ESCP3 = 29000,
        SECTION_PAGE = 29500,
        SECTION_PAGE_DUTY = 30000,
    };

    CPrtMode(tagPRTSTRUCT3_12* job, CRscDLL* rsc);
    virtual ~CPrtMode();

    CPrtMode(const CPrtMode&) = delete;
    CPrtMode& operator=(const CPrtMode&) = delete;

    // Per-page update: the page's colour correction selects the values of
    // sections 29500 and 30000.
    void RefreshInitPage(int color_correction);

    // Resolves a section and takes its values: 1, or 0 when the section is
    // unknown, does not resolve or its values are refused.
    int GetLinkResource(unsigned short section);
    // Takes a resolved section's values: 1, or 0 when refused.
    int SetRscValue(RscLinkResult* list, unsigned short section);
    // Fills the SN 04 block (100 bytes; byte i at block + position + 1 + i)
    // from the list's items, starting at its read index: 1, or 0 when an
    // item is refused.
    int SetSN04RscParam(RscLinkResult* list, unsigned char* block, int position);
    // Fills the key set for a section: 1, or 0 for a section it has no key
    // set for.
    int SetLRKeySetValue(CLRKeySet* keys, unsigned short section);
    // Planes of a printer format (0 for an unknown one).
    static int GetNumPlane(int prt_format);

    CLinkRscDLL* pRscDLL = nullptr;
    tagPRTSTRUCT3_12 PrtStruct{};
    CUTCMD* lpCutCmd = nullptr;
    TRIMINFO* lpTrimInfo = nullptr;
    tagJOBDATA_6* lpJobData = nullptr;
    tagPRTINFOSTRUCT PrtInfo{};
    CMediaOpt MediaOpt;
    int nPageColorCorrection = -1;

private:
    void CopyRecords(const tagPRTSTRUCT3_12* job);
    void FreeRecords();
    void SetDefaults();
    void Build();
    void ApplyTopMarginOverride();

    int SetModeValues(RscLinkResult* list);
    int SetPaperValues(RscLinkResult* list);
    int SetColorCaseValues(RscLinkResult* list);
    int SetBandValues(RscLinkResult* list);
    int SetSN04Values(RscLinkResult* list);
    void SetFormValues(RscLinkResult* list);

    // The raw value of key 11018, which the key sets hand on.
    SHORT sKey11018 = -1;
};
