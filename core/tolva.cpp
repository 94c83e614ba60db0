// The job driver of the print-job core.
#include "core/tolva.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/bmpfmt.h"
#include "core/brs.h"
#include "core/brsdll.h"
#include "core/cdg.h"
#include "core/cdgdll.h"
#include "core/debug.h"
#include "core/isvlog.h"
#include "core/isvtool.h"
#include "core/linkrsc.h"
#include "core/muroapi2.h"
#include "core/prtmode.h"
#include "core/tvbuffer.h"
#include "core/tvspool.h"
#include "core/tvspoolc.h"
#include "escp3/encodebuffer.h"
#include "escp3/encodejpegbuffer.h"
#include "escp3/encodejpegplusbuffer.h"
#include "escp3/encoderhv2buffer.h"
#include "escp3/escp3v1_1.h"
#include "escp3/escp3v1_2.h"
#include "escp3/intentx8_p3.h"
#include "escp3/mwcmd_escp3.h"
#include "output/mwcmd.h"
#include "output/mwcmd_escp2.h"
#include "output/mwcmd_escp2_1.h"
#include "output/mwcmd_escp2_2.h"
#include "output/mwcmd_escpage.h"
#include "output/intentx8_p2p3.h"
#include "output/mwoutputzoth.h"

namespace {

// Title under which LogESCP3Refusal writes its refusals to the job log.
const char* const kLogTitle = "CTolva";

// Output factory used when the binding gives no CreateOutput. The object is owned by pMWOutput and
// deleted in FreeInstance.
CTolvaOutput* CreateDefaultOutput(tagZOTHINITSTRUCT* init)
{
    return new CMWOutput(init);
}

// Front-end factory used when the binding gives no CreateFrontEnd. An ESC/P3 job gets the front
// end that takes rotation and overprint count; every other job gets the plain one, which is given
// neither.
CTolvaFrontEnd* CreateDefaultFrontEnd(tagHTINITSTRUCT* init, int esc_p3, int rotate, unsigned short overprint)
{
    if (esc_p3 != 0) {
        return new CIntentX_ESCP3(init, rotate, overprint);
    }
    return new CIntentX(init);
}

// Both engines are part of this library and bound by default; tests put
// recording stand-ins in their place through the binding table.
const HVNDLL_ENTRY kLinkedHVN{
    A_QrhtHVN_GetDefaultValue, A_QrhtHVN_GetOutputColorOrderRough, A_QrhtHVN_CreateInstance,
    A_QrhtHVN_DeleteInstance,  A_QrhtHVN_SetBRSFunc,               A_QrhtHVN_StartPage,
    A_QrhtHVN_Halftone,        A_QrhtHVN_ConvertColor,             A_QrhtHVN_EndPage,
    A_QrhtHVN_GetOutputColorOrder, A_QrhtHVN_GetOutputBufferSize,  A_QrhtHVN_GetDotCount,
    A_QrhtHVN_GetSlut,         A_QrhtHVN_ResetSwitchingPos};

// Process-wide binding table; each null member selects what is linked into this library. The table
// is read each time an object is made, so a later Tolva_Bind affects only objects made afterwards.
TolvaBinding g_binding{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// When an entry table is bound, the reference points into the caller's table, so that table must
// stay alive while it is in use.
const HVNDLL_ENTRY& HVNEntry()
{
    return g_binding.pHVNEntry != nullptr ? *g_binding.pHVNEntry : kLinkedHVN;
}

// The microweave engine of this library, unless a stand-in is bound.
ZOTHDLL_ENTRY ZOTHEntry()
{
    // Answered by value, unlike HVNEntry, so the caller gets its own copy of the entry table.
    return g_binding.pZOTHEntry != nullptr ? *g_binding.pZOTHEntry : ZOTHLinkedEntries();
}

BRSDLL_ENTRY BRSEntry()
{
    return g_binding.pBRSEntry != nullptr ? *g_binding.pBRSEntry : BRSLinkedEntries();
}

CDGDLL_ENTRY CDGEntry()
{
    return g_binding.pCDGEntry != nullptr ? *g_binding.pCDGEntry : CDGLinkedEntries();
}

// Optional step hook set by Tolva_SetTrace; null turns tracing off. Each creation and release
// names itself through it, so a hook sees the order in which objects are built and torn down.
void (*g_trace)(const char*) = nullptr;

void Trace(const char* step)
{
    if (g_trace != nullptr) {
        g_trace(step);
    }
}

// Traces only when there is something to delete, and nulls the member afterwards, so running
// FreeInstance again deletes nothing twice.
template <typename T>
void DeleteTraced(T*& p, const char* name)
{
    if (p != nullptr) {
        Trace(name);
        delete p;
        p = nullptr;
    }
}

// Takes the pointer by value and cannot reset it, so every call site nulls its own member right
// after the call.
void FreeTraced(void* p, const char* name)
{
    if (p != nullptr) {
        Trace(name);
        Mem_Free(p);
    }
}

}  // namespace

// A null binding restores every default. A non-null one is copied whole, so any member left null
// in it also falls back to the linked code.
void Tolva_Bind(const TolvaBinding* binding)
{
    g_binding = binding != nullptr ? *binding
                                   : TolvaBinding{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// Passing null turns tracing off.
void Tolva_SetTrace(void (*trace)(const char*))
{
    g_trace = trace;
}

// ---------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------

CTolva::CTolva(int b16) : b16BitSource(b16) {}

// Releases whatever a job left behind, also when DestroyJob was never reached. After DestroyJob,
// FreeInstance finds only null members.
CTolva::~CTolva()
{
    FreeInstance();
}

CZOTH* CTolva::GetZOTH() const
{
    // Only InitJob_ESCP2 makes the output, so ESC/P3 and ESC/Page jobs answer null here, and every
    // caller must handle null.
    return pMWOutput != nullptr ? pMWOutput->GetZOTH() : nullptr;
}

int CTolva::PlaneCount() const
{
    // Clamped to 0..PRTINFO_MAX_PLANES because it sizes the dot-count arrays and loops. No mode
    // object gives 0, and a count above the maximum is cut to the maximum.
    int n = pMode != nullptr ? pMode->PrtInfo.nNumPlane : 0;
    if (n < 0) {
        return 0;
    }
    return n > PRTINFO_MAX_PLANES ? PRTINFO_MAX_PLANES : n;
}

DWORD CTolva::MWModeWord() const
{
    // Packs the low byte of each microweave mode parameter into one word, lowest first; a
    // parameter of -1 leaves its byte zero. For example, modes 3, -1, 5 and -1 give 0x00050003.
    // Needs pMode.
    const tagPRTINFOSTRUCT& p = pMode->PrtInfo;
    DWORD w = static_cast<DWORD>(static_cast<WORD>(p.sMWMode)) & 0xFFu;
    if (p.sMWMode1 != -1) {
        w |= (static_cast<DWORD>(static_cast<WORD>(p.sMWMode1)) & 0xFFu) << 8;
    }
    if (p.sMWMode2 != -1) {
        w |= (static_cast<DWORD>(static_cast<WORD>(p.sMWMode2)) & 0xFFu) << 16;
    }
    if (p.sMWMode3 != -1) {
        w |= static_cast<DWORD>(p.sMWMode3) << 24;
    }
    return w;
}

char* CTolva::CopyText(const char* s)
{
    unsigned int len = 0;
    // Answers a Mem_Alloc copy owned by the caller. It answers null for a null input, when
    // String_Length answers 0, for a length that does not fit an int, or when the allocation
    // fails.
    if (s == nullptr || String_Length(s, INT_MAX, &len) == 0 || len >= static_cast<unsigned>(INT_MAX)) {
        return nullptr;
    }
    auto* copy = static_cast<char*>(Mem_Alloc(static_cast<int>(len) + 1));
    if (copy != nullptr) {
        String_Copy(copy, static_cast<int>(len) + 1, s);
    }
    return copy;
}

// ---------------------------------------------------------------------------
// Calibration
// ---------------------------------------------------------------------------

void CTolva::SetCDG(int h, int c)
{
    // Without a calibration-data engine there is no mode info to pass, and the call does nothing.
    if (pCDG == nullptr) {
        return;
    }
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12& job = pMode->PrtStruct;
    _CDG_PRINT_MODE_INFO mode{};
    // Print format 101 takes its real format from mode parameter 4; InitPage makes the same
    // substitution for the front end.
    mode.nWord[0] = job.prt_format == 101 ? info.sModeParam[4] : job.prt_format;
    mode.nWord[1] = info.nModeID;
    mode.nWord[2] = c;
    mode.nWord[3] = info.sModeParam[2];
    mode.nWord[4] = h;
    mode.nWord[5] = job.prt_resolution.x;
    mode.nWord[6] = job.prt_resolution.y;
    mode.nWord[7] = job.bit_p_color;
    // The packed microweave word is sent only when the mode has a microweave mode at all;
    // otherwise the word is 0.
    mode.nWord[8] = info.sMWMode == -1 ? 0 : static_cast<INT>(MWModeWord());
    // The first argument selects the command set: 2 for ESC/P3, 1 for everything else.
    pCDG->SetPrintModeInfo(bESCP3 != 0 ? 2 : 1, &mode);
}

void CTolva::DropBRS()
{
    // The correction object is deleted before its table, because the object was given
    // lpBRSCorrectData at construction.
    DeleteTraced(pBRS, "~CBRS");
    Mem_Free(lpBRSCorrectData);
    lpBRSCorrectData = nullptr;
}

int CTolva::SetBRS()
{
    // Runs before the start of document. With no banding-correction engine, or with a correction
    // object already made, it only answers the last error.
    if (pBRSDLL == nullptr || pBRS != nullptr) {
        return nLastError;
    }
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12& job = pMode->PrtStruct;

    // The correction table: the generator's raster calibration of the
    // calibration data, copied: the generator drops its result when the
    // halftone settings of a page change, the correction reads it all job.
    Mem_Free(lpBRSCorrectData);
    // Reset before the attempt, so a failed generation leaves no table behind from an earlier
    // document.
    lpBRSCorrectData = nullptr;
    if (pCDG != nullptr && lpRasterCalib != nullptr && nRasterCalibSize > 0 &&
        pCDG->GenerateRasterCalib(lpRasterCalib, nRasterCalibSize) == 0) {
        const CCDG::Result& table = pCDG->GetRasterCalib();
        if (table.lpData != nullptr && table.nSize > 0) {
            lpBRSCorrectData = static_cast<LPBYTE>(Mem_Alloc(table.nSize));
            if (lpBRSCorrectData != nullptr) {
                Mem_Copy(lpBRSCorrectData, table.lpData, table.nSize);
            }
        }
    }

    tagBRSINITSTRUCT init{};
    init.pBRSDLL = pBRSDLL;
    init.nMode = info.nModeID;
    init.nMode2 = info.bMwType[2];
    init.bRoll = info.bExOption[0];
    init.bLayout[0] = info.bExOption[16];
    init.bLayout[1] = info.bBin279;
    // The third layout flag is set only when the extended area is on and roll, option 16 and bin
    // 279 are all off. InitJob_ESCP2 derives bSheetEx from the same four values.
    init.bLayout[2] = (info.bExOption[4] != 0 && info.bExOption[0] == 0 && info.bExOption[16] == 0 &&
                       info.bBin279 == 0)
                          ? 1
                          : 0;
    init.nPaperSource = info.bTopMarginItem;
    init.lpszBRSFile = nullptr;
    init.lpCorrectData = lpBRSCorrectData;
    unsigned int length = 0;
    // The correction's page length in source lines. With trim info and option 16 or 10, it is the
    // trim record's extended length. Otherwise it is the chosen print area plus the extra paper
    // length. Either value is then scaled by the buffer's vertical ratio.
    if (pMode->lpTrimInfo != nullptr && (info.bExOption[16] != 0 || info.bExOption[10] != 0)) {
        length = static_cast<unsigned int>(pMode->lpTrimInfo->src_t4base_parea_ex.y);
    } else {
        const POINT& area = info.bExOption[4] != 0 ? job.src_print_area_ex : job.src_print_area;
        length = static_cast<unsigned int>(area.y + info.nPaperLengthExtra);
    }
    init.nPageLength = static_cast<INT>(pBuffer->GetVRatioValue(length));
    if (CZOTH* zoth = GetZOTH()) {
        init.Enable.lpZothInstance = zoth->GetInstance();
    }
    if (pZOTHDLL != nullptr) {
        init.Enable.lpfnZothGetValue = pZOTHDLL->GetValueEntry();
    }
    // Without a file name and without a correction table there is nothing to correct, so no object
    // is made. lpszBRSFile is set to null above, so this depends only on whether the table was
    // copied.
    if (init.lpszBRSFile == nullptr && init.lpCorrectData == nullptr) {
        return nLastError;
    }

    Trace("CBRS");
    pBRS = new CBRS(&init);
    int r = pBRS->StartBRS();
    // Dropping the object here leaves pBRS null. InitPage then passes no correction engine to the
    // front end and starts no correction page.
    if (r == -5603) {
        // The engine has no correction for this print mode: print without.
        DropBRS();
        return nLastError;
    }
    // On any other failure pBRS stays set and is released later by FreeInstance.
    if (r != 0) {
        return Fail(r);
    }
    return nLastError;
}

void CTolva::SetPageCalibration(tagHTINITSTRUCT* init, int h, int c)
{
    // InitPage calls this for every page once the halftone and colour correction are final. It
    // fills the calibration fields of the front end's init record and leaves them empty without a
    // calibration-data engine.
    if (pCDG == nullptr) {
        return;
    }
    pCDG->SetHalftoneInfo(h, c);
    if (bESCP3 != 0) {
        // Without mode flag 0x40000000 the raster lookup is not generated for this page, but its
        // entry is still filled below from the engine's current result.
        if ((pMode->PrtInfo.dwModeFlags & 0x40000000u) != 0) {
            pCDG->GenerateRasterCalibSlut();
        }
        pCDG->GenerateIMSCalibSlut();
        const CCDG::Result* tables[2] = {&pCDG->GetRasterCalibSlut(), &pCDG->GetIMSCalibSlut()};
        for (int i = 0; i < 2; ++i) {
            // The init record gets the engine's own data pointers and sizes, not copies.
            init->lpCalibSlut[i] = tagCALIBSLUT{tables[i]->lpData, tables[i]->nSize};
        }
        return;
    }
    // IMS calibration for the heads the microweave engine prints with (an
    // ESC/Page job has no microweave engine and no IMS calibration).
    CZOTH* zoth = GetZOTH();
    if (zoth == nullptr || lpIMSCalib == nullptr || nIMSCalibSize <= 0) {
        return;
    }
    int heads[CCDG::MAX_HEADS] = {};
    int n = 0;
    ZOTHS_USE_HEAD* use = nullptr;
    // The wrapper's head list is used when it is answered with an array, or with a count of zero
    // or less. The count is clamped to 0..MAX_HEADS, so a longer list is cut to its first
    // MAX_HEADS heads.
    if (zoth->GetUseHead(&use) == 0 && use != nullptr && (use->use != nullptr || use->count <= 0)) {
        n = use->count < 0 ? 0 : (use->count > CCDG::MAX_HEADS ? CCDG::MAX_HEADS : use->count);
        for (int i = 0; i < n; ++i) {
            heads[i] = use->use[i];
        }
    } else {
        // Fallback when the wrapper gives no usable list: two heads. The whole array is set to 1,
        // but the count passes only the first two.
        n = 2;
        for (int& v : heads) {
            v = 1;
        }
    }
    pCDG->GenerateIMSCalib(lpIMSCalib, nIMSCalibSize, n, heads);
    // Only the IMS result goes into the page init. The ESC/P2 raster table reaches the correction
    // engine through SetBRS instead.
    init->lpIMSCalibOut = pCDG->GetIMSCalib().lpData;
}

// ---------------------------------------------------------------------------
// Job start
// ---------------------------------------------------------------------------

int CTolva::InitJob(tagPRTSTRUCT3_12* job, tagOPTION* opt)
{
    // A second InitJob on an open job is refused with -2. Null records, or any resolution of zero
    // or less, are refused with -1. Both refusals happen before any object is built.
    if (bJobOpen != 0) {
        return Fail(-2);
    }
    if (job == nullptr || opt == nullptr) {
        return Fail(-1);
    }
    if (job->src_resolution.x <= 0 || job->src_resolution.y <= 0 || job->prt_resolution.x <= 0 ||
        job->prt_resolution.y <= 0) {
        return Fail(-1);
    }
    nLastError = 0;
    return InitJobBody(job, opt);
}

// Each table is taken once per job (a member already set is kept) from the first source that has
// it: the job's record, else the calibration tool's file. A failed allocation leaves the member
// null and its size unchanged.
void CTolva::TakeCalibration(tagBRSData_3* brs)
{
    // A private copy of `size` bytes (kept only when it could be had).
    auto take = [](LPBYTE* copy, int* copy_size, BYTE* data, int size) {
        *copy = static_cast<LPBYTE>(Mem_Alloc(size));
        if (*copy != nullptr) {
            Mem_Copy(*copy, data, size);
            *copy_size = size;
        }
    };
    auto take_file = [&](LPBYTE* copy, int* copy_size, const CFILECTRL& f) {
        // Empty files and files over INT_MAX bytes are skipped, because the copies keep their
        // sizes as int.
        if (f.GetFileSize() > 0 && f.GetFileSize() <= static_cast<DWORD>(INT_MAX)) {
            take(copy, copy_size, f.GetFileData(), static_cast<int>(f.GetFileSize()));
        }
    };
    // Raster calibration: from the record, else from the tool's file (only
    // with the banding-correction table).
    if (pBRSDLL != nullptr && lpRasterCalib == nullptr) {
        if (brs->lpRasterCalibData != nullptr && brs->nRasterCalibDataSize > 0) {
            take(&lpRasterCalib, &nRasterCalibSize, brs->lpRasterCalibData, brs->nRasterCalibDataSize);
        } else if (pISVTool != nullptr && pISVTool->OpenRCFile() != 0) {
            take_file(&lpRasterCalib, &nRasterCalibSize, pISVTool->GetRCFile());
        }
    }
    if (lpIMSCalib == nullptr) {
        if (brs->lpIMSCalibData != nullptr && brs->nIMSCalibDataSize > 0) {
            take(&lpIMSCalib, &nIMSCalibSize, brs->lpIMSCalibData, brs->nIMSCalibDataSize);
        } else if (pISVTool != nullptr && pISVTool->OpenIMSFile() != 0) {
            take_file(&lpIMSCalib, &nIMSCalibSize, pISVTool->GetIMSFile());
        }
    }
}

// Builds the job's objects in dependency order: halftone and resource services, converter, mode,
// spooler, dot arrays, band buffer, calibration engines, then the part for the command set.
// Objects made before a failure stay in their members until FreeInstance runs.
int CTolva::InitJobBody(tagPRTSTRUCT3_12* job, tagOPTION* opt)
{
    // The calibration-source record of this job, with private copies of
    // the names the last calibration fetch left behind.
    Mem_Free(lpszCalibPrinter);
    Mem_Free(lpszCalibDirectory);
    lpszCalibPrinter = nullptr;
    lpszCalibDirectory = nullptr;
    if (HasCalibNames() != 0) {
        std::string printer;
        std::string directory;
        GetCalibNames(&printer, &directory);
        lpszCalibPrinter = CopyText(printer.c_str());
        lpszCalibDirectory = CopyText(directory.c_str());
    }
    // Fixed non-null names. The engine creation below tests these fields only for null and passes
    // them to the constructors as they are.
    static char kDummy[] = "dummy";
    BRSData = tagBRSData_3{};
    // Version 3 makes the calibration-file tool below (version above 2) and allows the
    // calibration-data engine (version above 1).
    BRSData.version = 3;
    BRSData.lpszBRS_File = kDummy;
    BRSData.lpszCalibFile = nullptr;
    BRSData.lpszCDG_File = kDummy;
    BRSData.lpszPrinterName = lpszCalibPrinter;
    BRSData.lpszDirectoryPath = lpszCalibDirectory;
    // The caller's record now points at a member, so it goes stale once FreeInstance clears
    // BRSData.
    job->lpBRSData = &BRSData;

    // ESC/P3 wins when both bits are set; neither bit means ESC/P2.
    bESCP3 = (job->mw_type & MWTYPE_P3) != 0 ? 1 : 0;
    bESCPage = (bESCP3 == 0 && (job->mw_type & MWTYPE_QRC) != 0) ? 1 : 0;

    // The records the job points to are the object's own from here on.
    FreeCache();
    if (job->lpMediaOpt != nullptr) {
        MediaOpt = *static_cast<const tagMEDIAOPT_8*>(job->lpMediaOpt);
        bHasMediaOpt = 1;
        job->lpMediaOpt = &MediaOpt;
    }
    if (job->lpJobData != nullptr) {
        bCachesJOBDATA(static_cast<const tagJOBDATA_6*>(job->lpJobData));
        job->lpJobData = &JobDataCache;
    }
    if (job->lpTrimInfo != nullptr) {
        TrimInfo = *job->lpTrimInfo;
        bHasTrimInfo = 1;
        ptLayoutOffset = TrimInfo.layout_offset;
        job->lpTrimInfo = &TrimInfo;
    }

    // The halftone and resource services are made together, and only when neither exists yet.
    if (pHVNDLL == nullptr && pRscDLL == nullptr) {
        Trace("CHVNDLL");
        pHVNDLL = new CHVNDLL(opt->lpszHT_File, HVNEntry());
        Trace("CLinkRscDLL");
        pRscDLL = new CLinkRscDLL(opt->lppszRsc_File, opt->NumRsc);
    }
    Trace("CRGBtoRGBX");
    pRGBtoRGBX = new CRGBtoRGBX();
    // The job record and nSrcFormat keep the converted format. This is why IsEnableInstanceCache
    // converts a new job's format before comparing.
    job->src_format = pRGBtoRGBX->GetSrcFormat(job->src_format);
    nSrcFormat = job->src_format;

    Trace("CPrtMode");
    // From here on the job is read through the mode object's PrtInfo and PrtStruct rather than the
    // caller's record.
    pMode = new CPrtMode(job, pRscDLL);
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;

    Trace("CTolvaSpooler");
    pSpooler = new CTolvaSpooler(info.bExOption[1], opt->lpfuncSpool, opt->hParam);

    // Mode flag 0x08000000 turns dot counting on, with one tagSMLDATA per plane for the job totals
    // and one for the page. nSMLBytes is zeroed when the page array cannot be had, which stops the
    // count in TerminatePage.
    if ((info.dwModeFlags & 0x08000000u) != 0) {
        Trace("SML");
        nSMLBytes = PlaneCount() * static_cast<int>(sizeof(tagSMLDATA));
        lpJobSML = static_cast<tagSMLDATA*>(Mem_Alloc(nSMLBytes));
        lpPageSML = static_cast<tagSMLDATA*>(Mem_Alloc(nSMLBytes));
        if (lpPageSML == nullptr) {
            nSMLBytes = 0;
        }
    }

    // Mode parameter 3 overrides the job's bits per colour with its low two bits, e.g. 6 gives 2.
    // A value of -1 keeps the job's value.
    int bits = info.sModeParam[3] == -1 ? job->bit_p_color : (info.sModeParam[3] & 3);
    unsigned int left = info.bNoLeftMargin != 0 ? 0u : static_cast<unsigned int>(job->src_margin.x);
    unsigned int width = static_cast<unsigned int>(info.bExOption[4] != 0 ? job->src_print_area_ex.x
                                                                           : job->src_print_area.x);
    Trace("CTolvaBuffer");
    pBuffer = new CTolvaBuffer(info.nNumPlane, bits, left, width, job->src_resolution,
                               job->prt_resolution, 2, 1);
    // Copied so DestroyJob can clear it before the end mark without changing the mode.
    bTopOverride = info.bTopMarginOverride;

    // Calibration: the banding-correction and calibration-data engines are
    // stubs in this library unless the process binds others; the
    // calibration-file tool is real.
    try {
        // The banding-correction engine is made only for modes whose microweave type byte 8 is 1.
        // A constructor that throws an int has that int answered through Fail.
        if (pBRSDLL == nullptr && info.bMwType[8] == 1 && BRSData.lpszBRS_File != nullptr) {
            Trace("CBRSDLL");
            pBRSDLL = new CBRSDLL(BRSData.lpszBRS_File, BRSEntry());
        }
        if (BRSData.version > 2) {
            if (pISVTool == nullptr) {
                Trace("CISVTool");
                pISVTool = new CISVTool();
            }
            // The tool's file paths come from the calibration names copied above, either of which
            // may be null.
            pISVTool->CreateFilePathName(BRSData.lpszPrinterName, BRSData.lpszDirectoryPath);
        }
        if (pCDGDLL == nullptr && BRSData.version > 1 && BRSData.lpszCDG_File != nullptr) {
            Trace("CCDGDLL");
            pCDGDLL = new CCDGDLL(BRSData.lpszCDG_File, CDGEntry());
            Trace("CCDG");
            // The calibration-data engine gets instance handle 1 of the resource service.
            pCDG = new CCDG(pCDGDLL, pRscDLL->GetInstanceHandle(1));
        }
    } catch (int e) {
        return Fail(e);
    }
    // Runs after the engines exist, because the raster table is taken only when a
    // banding-correction engine was made.
    TakeCalibration(&BRSData);

    lpszHMMFile = CopyText(job->lpszHMM_File);
    // Only the first resource file name is kept; InitPage hands it to the front end.
    lpszRscFile = (opt->lppszRsc_File != nullptr && opt->NumRsc > 0) ? CopyText(opt->lppszRsc_File[0])
                                                                       : nullptr;

    if (bESCP3 != 0) {
        return InitJob_ESCP3(job, opt);
    }
    if (bESCPage != 0) {
        return InitJob_ESCPAGE(job, opt);
    }
    return InitJob_ESCP2(job, opt);
}

int CTolva::InitJob_ESCP2(tagPRTSTRUCT3_12* job, tagOPTION* opt)
{
    // Makes the microweave engine and the output wrapper, then starts the job in the wrapper. The
    // job counts as open only when that start succeeds.
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    tagZOTHINITSTRUCT init{};
    try {
        if (pZOTHDLL == nullptr) {
            Trace("CZOTHDLL");
            pZOTHDLL = new CZOTHDLL(opt->lpszMW_File, ZOTHEntry());
        }
        // The page given to the wrapper: with trim info and option 16 or 10, the trim record's
        // extended area and its layout offset. Otherwise it is the chosen print area, lengthened
        // by the extra paper length, with no offset.
        if (bHasTrimInfo != 0 && (info.bExOption[16] != 0 || info.bExOption[10] != 0)) {
            init.nPageWidth = TrimInfo.src_t4base_parea_ex.x;
            init.nPageLength = TrimInfo.src_t4base_parea_ex.y;
            ptLayoutOffset = TrimInfo.layout_offset;
            init.ptLayoutOffset = TrimInfo.layout_offset;
        } else {
            const POINT& area = info.bExOption[4] != 0 ? job->src_print_area_ex : job->src_print_area;
            init.nPageWidth = area.x;
            init.nPageLength = area.y + info.nPaperLengthExtra;
            init.ptLayoutOffset = POINT{0, 0};
        }
        init.cHeadValue = 0;
        // Head tilt: a table whose count is 1 gives its single value, and a count above 1 is
        // refused with -400. A version-1 head record without a table is also refused. Without a
        // head record the value stays 0.
        if (job->lpHeadInfo != nullptr) {
            const HEADINFO* head = job->lpHeadInfo;
            if (head->lpHeadTilt_Tbl != nullptr) {
                if (head->lpHeadTilt_Tbl[0] == 1) {
                    init.cHeadValue = static_cast<signed char>(head->lpHeadTilt_Tbl[1]);
                } else if (head->lpHeadTilt_Tbl[0] > 1) {
                    return Fail(-400);
                }
            } else if (head->version == 1) {
                return Fail(-400);
            }
        }
        // A mode without a microweave mode cannot drive the wrapper and is refused with -400.
        if (info.sMWMode == -1) {
            return Fail(-400);
        }
        init.pSpooler = pSpooler;
        init.lpfnSend = TVSpoolerSendDataZOTH;
        init.pZOTHDLL = pZOTHDLL;
        init.pRscDLL = pRscDLL;
        init.pBuffer = pBuffer;
        init.lpszShift = info.bUseShift != 0 ? job->lpSBString : nullptr;
        init.bT4 = info.bExOption[16];
        init.bRoll = info.bExOption[0];
        init.bBin279 = info.bBin279;
        init.bSheetEx = (info.bExOption[4] != 0 && info.bBin279 == 0 && info.bExOption[0] == 0 &&
                         info.bExOption[16] == 0)
                            ? 1
                            : 0;
        init.bBS = info.bExOption[9];
        init.dwMWMode = MWModeWord();
        init.pMWCmd = nullptr;
        init.lpInkInfo = job->lpInkInfo_Tbl;
        init.nBits = pBuffer->nBitsPerPixel;
        init.nPaperSrc = info.bTopMarginItem;
        Trace("CMWOutput");
        // The bound factory is used when there is one. A thrown int is answered as it is, and a
        // thrown string as -10.
        pMWOutput = (g_binding.CreateOutput != nullptr ? g_binding.CreateOutput : CreateDefaultOutput)(&init);
    } catch (int e) {
        return Fail(e);
    } catch (const char*) {
        return Fail(-10);
    }
    Trace("StartJob");
    // A failed start leaves bJobOpen at 0, so DestroyJob refuses this job with -2.
    int r = pMWOutput->GetZOTH()->StartJob();
    if (r != 0) {
        return Fail(r);
    }
    bJobOpen = 1;
    return Fail(0);
}

int CTolva::InitJob_ESCP3(tagPRTSTRUCT3_12*, tagOPTION*)
{
    // Builds the ESC/P3 command builder, the page encoder and then the sequencer. It reads the
    // mode object's copy of the job, not the caller's arguments.
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12& job = pMode->PrtStruct;
    POINT margin = job.src_margin;
    // Under trim layout the margin handed to the command builder is moved by the layout offset.
    if (bHasTrimInfo != 0 && (info.bExOption[16] != 0 || info.bExOption[10] != 0)) {
        ptLayoutOffset = TrimInfo.layout_offset;
        margin.x += TrimInfo.layout_offset.x;
        margin.y += TrimInfo.layout_offset.y;
    }
    // Lengths include the extra paper length. For example, an extended area 7000 lines long with
    // 200 extra lines gives a print area and an encoder of 7200 lines.
    const LONG length = job.src_print_area_ex.y + info.nPaperLengthExtra;
    const POINT paper{job.src_paper_size.x, job.src_paper_size.y + info.nPaperLengthExtra};
    const POINT area{job.src_print_area_ex.x, length};
    try {
        // Command sets -1, 0 and 1 select version 1.1 and 2 selects 1.2. Any other value is logged
        // and refused with -10.
        switch (info.sESCP3Set) {
        case -1:
        case 0:
        case 1:
            pESCP3Cmd = new CESCP3V1_1(job.src_resolution, job.prt_resolution, paper, area, margin);
            break;
        case 2:
            pESCP3Cmd = new CESCP3V1_2(job.src_resolution, job.prt_resolution, paper, area, margin);
            break;
        default:
            return LogESCP3Refusal("command set", info.sESCP3Set);
        }
        const unsigned int lines = static_cast<unsigned int>(length);
        // Encoders: -1 and 0 select JPEG plus, 1 selects RHV2 and 2 selects JPEG. Any other value
        // is logged and refused with -10.
        switch (info.sEncoder) {
        case -1:
        case 0:
            pEncodeBuffer = new CEncodeJpegPlusBuffer(pSpooler, pESCP3Cmd, lines);
            break;
        case 1:
            pEncodeBuffer = new CEncodeRhv2Buffer(pSpooler, pESCP3Cmd, lines);
            break;
        case 2:
            pEncodeBuffer = new CEncodeJpegBuffer(pSpooler, pESCP3Cmd, lines);
            break;
        default:
            return LogESCP3Refusal("encoder", info.sEncoder);
        }
    } catch (const std::bad_alloc&) {
        return Fail(-10);
    }
    // For ESC/P3 the sequencer is made at job start. For ESC/P2 InitPage makes it again before the
    // start of document, after the correction engine.
    int r = CreateMWCmd();
    if (r != 0) {
        return r;
    }
    bJobOpen = 1;
    return nLastError;
}

int CTolva::LogESCP3Refusal(const char* what, int value)
{
    // Writes the refused value to the job log when there is one, and answers -10, the same code as
    // running out of memory.
    if (pLog != nullptr) {
        pLog->_MESSAGE_X(kLogTitle, "unknown ESC/P3 %s %d   ErrorCode=%d\n\n", what, value, -10);
    }
    return Fail(-10);
}

int CTolva::InitJob_ESCPAGE(tagPRTSTRUCT3_12*, tagOPTION*)
{
    // ESC/Page makes its sequencer only here; InitPage does not remake it.
    int r = CreateMWCmd();
    if (r != 0) {
        return r;
    }
    bJobOpen = 1;
    return Fail(0);
}

int CTolva::CreateMWCmd()
{
    // Replaces any earlier sequencer with one for the job's command set. An unknown set answers -1
    // and leaves pMWCmd null, since the old sequencer is already deleted.
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12* job = &pMode->PrtStruct;
    tagPRTINFOSTRUCT* pinfo = &pMode->PrtInfo;
    CMediaOpt* media = &pMode->MediaOpt;
    if (bESCP3 != 0) {
        DeleteTraced(pMWCmd, "~CMWCmd");
        Trace("CMWCmd");
        // -1 selects the base ESC/P3 sequencer and 1 the variant; both get the command builder and
        // encoder made in InitJob_ESCP3.
        switch (info.sCmdSetP3) {
        case -1:
            pMWCmd = new CMWCmd_ESCP3(job, pinfo, pSpooler, media, pMode->lpCutCmd, pMode->lpTrimInfo,
                                      pMode->lpJobData, pESCP3Cmd, pEncodeBuffer);
            break;
        case 1:
            pMWCmd = new CMWCmd_ESCP3_1(job, pinfo, pSpooler, media, pMode->lpCutCmd, pMode->lpTrimInfo,
                                        pMode->lpJobData, pESCP3Cmd, pEncodeBuffer);
            break;
        default:
            return Fail(-1);
        }
        return Fail(0);
    }
    // A first page whose start of document failed is started again with a
    // fresh sequencer.
    DeleteTraced(pMWCmd, "~CMWCmd");
    Trace("CMWCmd");
    if (bESCPage != 0) {
        // ESC/Page has a single command set, and any explicit choice is refused.
        if (info.sCmdSetPage != -1) {
            return Fail(-1);
        }
        pMWCmd = new CMWCmd_ESCPAGE(job, pinfo, pSpooler, media, pMode->lpCutCmd, pMode->lpTrimInfo,
                                    pMode->lpJobData);
        return Fail(0);
    }
    // ESC/P2 sets: 1 and 2 select the variants and -1 the base sequencer.
    switch (info.sCmdSetP2) {
    case 1:
        pMWCmd = new CMWCmd_ESCP2_1(job, pinfo, pSpooler, media, pMode->lpCutCmd, pMode->lpTrimInfo,
                                    pMode->lpJobData);
        break;
    case 2:
        pMWCmd = new CMWCmd_ESCP2_2(job, pinfo, pSpooler, media, pMode->lpCutCmd, pMode->lpTrimInfo,
                                    pMode->lpJobData);
        break;
    case -1:
        pMWCmd = new CMWCmd_ESCP2(job, pinfo, pSpooler, media, pMode->lpCutCmd, pMode->lpTrimInfo,
                                  pMode->lpJobData);
        break;
    default:
        return Fail(-1);
    }
    // The wrapper's two margin values are passed as 16-bit values. Only ESC/P2 reaches this point
    // with a wrapper.
    if (CZOTH* zoth = GetZOTH()) {
        pMWCmd->SetMarginValue(static_cast<WORD>(zoth->GetValue().value1),
                               static_cast<WORD>(zoth->GetValue().value2));
    }
    return Fail(0);
}

int CTolva::SendStartDocCmd()
{
    if (pMWCmd == nullptr) {
        return Fail(-2);
    }
    // The sequencer gets the resource service just before the start command. The answer is the
    // last error, not a result of the send.
    pMWCmd->pLinkRscDLL = pRscDLL;
    pMWCmd->SendStartDocCmd(bKeepDoc);
    return nLastError;
}

// ---------------------------------------------------------------------------
// Job end
// ---------------------------------------------------------------------------

int CTolva::SendEndDoc()
{
    // With bKeepDoc set the document stays open and no end command is sent.
    if (bKeepDoc != 0 || pMWCmd == nullptr) {
        return 0;
    }
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12& job = pMode->PrtStruct;
    try {
        // The job dot totals are divided by 10 in place before they are sent, e.g. 12345 small
        // dots go out as 1234.
        if (lpJobSML != nullptr) {
            int planes = nSMLBytes / static_cast<int>(sizeof(tagSMLDATA));
            for (int i = 0; i < planes; ++i) {
                lpJobSML[i].dwSmall /= 10;
                lpJobSML[i].dwMedium /= 10;
                lpJobSML[i].dwLarge /= 10;
            }
            pMWCmd->SetDotCount(lpJobSML, info.nChannels * static_cast<int>(sizeof(tagSMLDATA)), planes);
        }
        // The fed length is kept in source lines and converted to millimetres with truncation. For
        // example, 14173 lines at 720 dpi give 14173 × 25.4 / 720 = 499 mm.
        double ydpi = job.src_resolution.y;
        long long mm = static_cast<long long>(static_cast<double>(nFedLength) * 25.4 / ydpi);
        // For roll paper with a top-margin override, the override divided by 10 and the gaps
        // between the pages are taken off. A negative result is stored as 0.
        if (info.bTopMarginOverride != 0 && info.bExOption[0] != 0) {
            mm -= info.nTopMarginOverride / 10;
            mm -= static_cast<long long>(static_cast<double>(info.nPageGap) * 25.4 *
                                         static_cast<double>(nPageCount - 1) / ydpi);
        }
        nFedLengthMM = mm < 0 ? 0u : static_cast<DWORD>(mm);
        pMWCmd->dwFeedLength = nFedLengthMM;
        pMWCmd->SendEndDocCmd();
    } catch (const char*) {
        return Fail(-15);
    }
    return 0;
}

int CTolva::DestroyJob()
{
    // Order: an open roll page is finished, the end of document is sent, and the front end is
    // deleted. Then the correction engine, wrapper and converter are ended, and only then is
    // everything freed. A failed page end or wrapper end answers at once and leaves the objects to
    // FreeInstance.
    if (bJobOpen == 0) {
        return Fail(-2);
    }
    nLastError = 0;
    // Roll paper keeps its last page open between pages. It is closed here with roll mode cleared,
    // so TerminatePage takes the cut-sheet page-end path.
    if (bRollMode != 0 && bPageOpen != 0) {
        // The end mark is printed once, and only when the mode asks for it. bTopOverride is
        // cleared first, so BandOut does not shift the mark's band.
        if (bTopOverride != 0 && pMode->PrtInfo.bRollEndMark != 0) {
            bTopOverride = 0;
            PrintEndMark();
        }
        if (pEncodeBuffer != nullptr) {
            // Moves the encoder's vertical base back one step before the final page end. Each roll
            // page end in TerminatePage moves it forward one step.
            pEncodeBuffer->vBaseVPositionDecriment();
        }
        bRollMode = 0;
        int r = TerminatePage();
        if (r != 0) {
            return Fail(r);
        }
    }
    SendEndDoc();
    DeleteTraced(pIntentX, "~FrontEnd");
    if (pBRS != nullptr) {
        pBRS->EndBRS();
    }
    if (CZOTH* zoth = GetZOTH()) {
        int r = zoth->EndJob();
        if (r != 0) {
            return Fail(r);
        }
    }
    if (pRGBtoRGBX != nullptr) {
        pRGBtoRGBX->End();
    }
    // The last error is read before FreeInstance and answered after the flags are cleared, so the
    // job is closed whatever that error is.
    int last = nLastError;
    FreeInstance();
    bJobOpen = 0;
    bDocStarted = 0;
    nPageCount = 0;
    nFedLength = 0;
    return Fail(last);
}

int CTolva::PrintEndMark()
{
    // Builds a band 8 lines high whose first row marks the pixel just inside the frame, and one
    // more beside it for wider sources. The band is sent through BandOut like a host band.
    // Failures, thrown ones included, are ignored and 0 is answered.
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12& job = pMode->PrtStruct;
    long long W = info.bExOption[4] != 0 ? job.src_print_area_ex.x : job.src_print_area.x;
    long long e = nFrameSize;
    // The buffer is 64 bytes per pixel of the print width plus a frame on each side. For example,
    // width 4800 with frame 10 gives span 4820 and 308480 bytes.
    long long span = W + 2 * e;
    // A width of zero or less, or a buffer over INT_MAX bytes, prints no mark.
    if (W <= 0 || span <= 0 || span * 64 > INT_MAX) {
        return 0;
    }
    auto* buf = static_cast<BYTE*>(Mem_Alloc(static_cast<int>(span * 64)));
    if (buf == nullptr) {
        return 0;
    }
    // The row stride is 4 bytes per pixel of the span; format 0 narrows it to one byte per pixel.
    BANDBMP bmp{static_cast<UINT>(span * 4), buf};
    // Sources above 599 dpi mark a second pixel next to the first.
    bool wide = job.src_resolution.x > 599;
    if (nSrcFormat == 0) {
        std::memset(buf, 255, static_cast<std::size_t>(span * 64));
        buf[e] = 0;
        bmp.WidthBytes = static_cast<UINT>(span);
    } else if (nSrcFormat == 4) {
        // In the 16-bit layout a pixel is 8 bytes, so bytes 4 and 5 are its third channel; in the
        // 8-bit layout byte 2 of the 4 is.
        if (b16BitSource != 0) {
            buf[8 * e + 4] = buf[8 * e + 5] = 255;
            if (wide) {
                buf[8 * e + 12] = buf[8 * e + 13] = 255;
            }
        } else {
            buf[4 * e + 2] = 255;
            if (wide) {
                buf[4 * e + 6] = 255;
            }
        }
    } else {
        std::memset(buf, 255, static_cast<std::size_t>(span * 64));
        if (b16BitSource != 0) {
            buf[8 * e + 4] = buf[8 * e + 5] = 0;
            if (wide) {
                buf[8 * e + 12] = buf[8 * e + 13] = 0;
            }
        } else {
            // Print format 0 also clears the first two channels of the marked pixel.
            if (job.prt_format == 0) {
                buf[4 * e] = buf[4 * e + 1] = 0;
            }
            buf[4 * e + 2] = 0;
            if (wide) {
                buf[4 * e + 6] = 0;
            }
        }
    }
    // The band covers the print width inside the frame. The image covers the whole span, 8 lines
    // starting one frame down.
    RECT band{static_cast<LONG>(e), 0, static_cast<LONG>(W + e), 8};
    RECT image{0, static_cast<LONG>(e), static_cast<LONG>(span), static_cast<LONG>(e + 8)};
    OSDEP3 osdep{0, 0, 0, static_cast<DWORD>(e)};
    try {
        // Anything thrown by the band is swallowed, so the end of the job goes on.
        BandOut(&band, &bmp, nullptr, &image, &osdep);
    } catch (...) {
    }
    Mem_Free(buf);
    return 0;
}

void CTolva::FreeInstance()
{
    // Releases in a fixed order: the front end, output and band buffer first, and the mode object
    // after every engine and service. Each member ends null or zero, so a second call, as from the
    // destructor after DestroyJob, releases nothing twice.
    DeleteTraced(pIntentX, "~FrontEnd");
    DeleteTraced(pMWOutput, "~CMWOutput");
    DeleteTraced(pBuffer, "~CTolvaBuffer");
    DeleteTraced(pESCP3Cmd, "~CESCP3V1");
    DeleteTraced(pEncodeBuffer, "~CEncodeBuffer");
    DeleteTraced(pMWCmd, "~CMWCmd");
    DeleteTraced(pSpooler, "~CTolvaSpooler");
    DeleteTraced(pRscDLL, "~CLinkRscDLL");
    DeleteTraced(pZOTHDLL, "~CZOTHDLL");
    // DropBRS frees the correction object and its table before the engine table they were made
    // with.
    DropBRS();
    DeleteTraced(pBRSDLL, "~CBRSDLL");
    DeleteTraced(pCDG, "~CCDG");
    DeleteTraced(pCDGDLL, "~CCDGDLL");
    DeleteTraced(pISVTool, "~CISVTool");
    DeleteTraced(pHVNDLL, "~CHVNDLL");
    FreeTraced(lpRasterCalib, "~RasterCalib");
    lpRasterCalib = nullptr;
    nRasterCalibSize = 0;
    FreeTraced(lpIMSCalib, "~IMSCalib");
    lpIMSCalib = nullptr;
    nIMSCalibSize = 0;
    DeleteTraced(pMode, "~CPrtMode");
    FreeTraced(lpszHMMFile, "~HMMFile");
    lpszHMMFile = nullptr;
    FreeTraced(lpszRscFile, "~RscFile");
    lpszRscFile = nullptr;
    FreeTraced(lpJobSML, "~JobSML");
    lpJobSML = nullptr;
    FreeTraced(lpPageSML, "~PageSML");
    lpPageSML = nullptr;
    nSMLBytes = 0;
    FreeTraced(lpBorderBuf, "~BorderBuf");
    lpBorderBuf = nullptr;
    FreeCache();
    DeleteTraced(pRGBtoRGBX, "~CRGBtoRGBX");
    Mem_Free(lpszCalibPrinter);
    Mem_Free(lpszCalibDirectory);
    lpszCalibPrinter = nullptr;
    lpszCalibDirectory = nullptr;
    // Clearing BRSData also removes the calibration names from the record the caller's job points
    // to.
    BRSData = tagBRSData_3{};
}

// ---------------------------------------------------------------------------
// Job re-use
// ---------------------------------------------------------------------------

int CTolva::bCachesJOBDATA(const tagJOBDATA_6* jd)
{
    // Deep-copies the job data: buffers and strings are duplicated, sizes and scalars kept. A
    // failed copy leaves its pointer null while its size still holds the caller's count. Byte
    // buffers get one spare byte, e.g. 40 ink-set bytes allocate 41. Always answers 1.
    FreeCache();
    JobDataCache.version = jd->version;
    if (jd->lpInkSetData != nullptr && jd->NumInkSetData > 0 && jd->NumInkSetData < INT_MAX) {
        JobDataCache.lpInkSetData = static_cast<BYTE*>(Mem_Alloc(jd->NumInkSetData + 1));
        if (JobDataCache.lpInkSetData != nullptr) {
            Mem_Copy(JobDataCache.lpInkSetData, jd->lpInkSetData, jd->NumInkSetData);
        }
    }
    JobDataCache.NumInkSetData = jd->NumInkSetData;
    JobDataCache.lpszOwnerName = CopyText(jd->lpszOwnerName);
    JobDataCache.OwnerNameSize = jd->OwnerNameSize;
    JobDataCache.lpszDocName = CopyText(jd->lpszDocName);
    JobDataCache.DocNameSize = jd->DocNameSize;
    JobDataCache.lpszHostName = CopyText(jd->lpszHostName);
    JobDataCache.HostNameSize = jd->HostNameSize;
    JobDataCache.HostNameType = jd->HostNameType;
    JobDataCache.dwJobID = jd->dwJobID;
    JobDataCache.lpszVenderInfo = CopyText(jd->lpszVenderInfo);
    JobDataCache.VenderInfoSize = jd->VenderInfoSize;
    JobDataCache.lpszOsVerInfo = CopyText(jd->lpszOsVerInfo);
    JobDataCache.OsVerInfoSize = jd->OsVerInfoSize;
    JobDataCache.lpszMediaInfo = CopyText(jd->lpszMediaInfo);
    JobDataCache.MediaInfoSize = jd->MediaInfoSize;
    if (jd->lpHDDOption != nullptr && jd->NumHDDOption > 0 && jd->NumHDDOption < INT_MAX) {
        JobDataCache.lpHDDOption = static_cast<BYTE*>(Mem_Alloc(jd->NumHDDOption + 1));
        if (JobDataCache.lpHDDOption != nullptr) {
            Mem_Copy(JobDataCache.lpHDDOption, jd->lpHDDOption, jd->NumHDDOption);
        }
    }
    JobDataCache.NumHDDOption = jd->NumHDDOption;
    JobDataCache.DisablePrinterErrorCheck = jd->DisablePrinterErrorCheck;
    bHasJobData = 1;
    return 1;
}

void CTolva::FreeCache()
{
    // Frees every cached copy and clears the three records and their presence flags, so the
    // compare functions treat the next job's records as new.
    Mem_Free(JobDataCache.lpInkSetData);
    Mem_Free(JobDataCache.lpszOwnerName);
    Mem_Free(JobDataCache.lpszDocName);
    Mem_Free(JobDataCache.lpszHostName);
    Mem_Free(JobDataCache.lpszVenderInfo);
    Mem_Free(JobDataCache.lpszOsVerInfo);
    Mem_Free(JobDataCache.lpszMediaInfo);
    Mem_Free(JobDataCache.lpHDDOption);
    JobDataCache = tagJOBDATA_6{};
    TrimInfo = TRIMINFO{};
    MediaOpt = tagMEDIAOPT_8{};
    bHasJobData = 0;
    bHasTrimInfo = 0;
    bHasMediaOpt = 0;
}

int CTolva::bCompareTRIMINFO(const TRIMINFO* trim)
{
    // Answers 1 when both sides lack the record, or when all six coordinates are equal; a record
    // on one side only is a mismatch.
    if (bHasTrimInfo == 0) {
        return trim == nullptr ? 1 : 0;
    }
    if (trim == nullptr) {
        return 0;
    }
    return (trim->src_t4base_parea.x == TrimInfo.src_t4base_parea.x &&
            trim->src_t4base_parea.y == TrimInfo.src_t4base_parea.y &&
            trim->src_t4base_parea_ex.x == TrimInfo.src_t4base_parea_ex.x &&
            trim->src_t4base_parea_ex.y == TrimInfo.src_t4base_parea_ex.y &&
            trim->layout_offset.x == TrimInfo.layout_offset.x &&
            trim->layout_offset.y == TrimInfo.layout_offset.y)
               ? 1
               : 0;
}

int CTolva::bCompareJOBDATA(const tagJOBDATA_6* jd)
{
    // Only some fields decide: the ink-set bytes, the HDD option count, the media text (only when
    // both sides have one) and the error-check flag. Names, job id and HDD option bytes are not
    // compared.
    if (bHasJobData == 0) {
        return jd == nullptr ? 1 : 0;
    }
    if (jd == nullptr) {
        return 0;
    }
    if (jd->NumInkSetData != JobDataCache.NumInkSetData) {
        return 0;
    }
    if (jd->NumInkSetData > 0) {
        // With equal nonzero counts, a buffer on one side only is a difference; two null buffers
        // count as equal.
        if ((jd->lpInkSetData == nullptr) != (JobDataCache.lpInkSetData == nullptr)) {
            return 0;
        }
        if (jd->lpInkSetData != nullptr &&
            std::memcmp(jd->lpInkSetData, JobDataCache.lpInkSetData,
                        static_cast<std::size_t>(jd->NumInkSetData)) != 0) {
            return 0;
        }
    }
    if (jd->NumHDDOption != JobDataCache.NumHDDOption) {
        return 0;
    }
    if (jd->lpszMediaInfo != nullptr && JobDataCache.lpszMediaInfo != nullptr &&
        std::strcmp(jd->lpszMediaInfo, JobDataCache.lpszMediaInfo) != 0) {
        return 0;
    }
    return jd->DisablePrinterErrorCheck == JobDataCache.DisablePrinterErrorCheck ? 1 : 0;
}

int CTolva::bCompareMEDIAOPT(const tagMEDIAOPT_8* m)
{
    // Compares field by field, so padding bytes never decide; multi_duty is compared as raw bytes.
    if (bHasMediaOpt == 0) {
        return m == nullptr ? 1 : 0;
    }
    if (m == nullptr) {
        return 0;
    }
    const tagMEDIAOPT_8& s = MediaOpt;
    bool same = m->version == s.version && m->field == s.field && m->duty == s.duty &&
                m->feeding_offset == s.feeding_offset && m->path_delay_time == s.path_delay_time &&
                m->paper_thickness == s.paper_thickness && m->vacuum_intensity == s.vacuum_intensity &&
                m->cutting_adjustment == s.cutting_adjustment &&
                m->page_delay_time == s.page_delay_time && m->platen_gap_mode == s.platen_gap_mode &&
                m->feed_roller_type == s.feed_roller_type &&
                m->auto_dp_delay_time == s.auto_dp_delay_time &&
                m->roll_tension_mode == s.roll_tension_mode && m->num_overprint == s.num_overprint &&
                m->auto_dp_doc_type == s.auto_dp_doc_type && m->page_margin == s.page_margin &&
                m->top_margin == s.top_margin && m->eject_roller == s.eject_roller &&
                m->user_media_number == s.user_media_number &&
                std::memcmp(m->multi_duty, s.multi_duty, sizeof(s.multi_duty)) == 0;
    return same ? 1 : 0;
}

int CTolva::IsEnableInstanceCache(tagPRTSTRUCT3_12* job)
{
    // Answers 2 when the new job can keep every object of the current one, and 1 when it must be
    // rebuilt. With no mode object, no record, or roll paper with option 5, the answer is 1.
    if (pMode == nullptr || job == nullptr) {
        return 1;
    }
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12& p = pMode->PrtStruct;
    if (info.bExOption[0] != 0 && info.bExOption[5] != 0) {
        return 1;
    }
    // The stored record carries the converted source format.
    CRGBtoRGBX converter;
    int src_format = converter.GetSrcFormat(job->src_format);
    auto same = [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; };
    // Paper, areas, margins, trim, media, copies, options, trays, the converted source format and
    // the horizontal source resolution must all match.
    if (!same(job->src_paper_size, p.src_paper_size) || !same(job->src_print_area, p.src_print_area) ||
        !same(job->src_print_area_ex, p.src_print_area_ex) || !same(job->src_margin, p.src_margin) ||
        job->paper_ID != p.paper_ID || job->trim_left_margin != p.trim_left_margin ||
        bCompareTRIMINFO(job->lpTrimInfo) == 0 || job->media_type != p.media_type ||
        job->num_copy != p.num_copy || job->ex_option != p.ex_option || job->bin_ID != p.bin_ID ||
        job->out_tray_ID != p.out_tray_ID || job->ex_option2 != p.ex_option2 ||
        src_format != p.src_format || job->src_resolution.x != p.src_resolution.x) {
        return 1;
    }
    // Remote or cut commands on either the new or the current job force a rebuild.
    if (job->lpRemoteCmd != nullptr || p.lpRemoteCmd != nullptr || job->lpCutCmdData != nullptr ||
        p.lpCutCmdData != nullptr) {
        return 1;
    }
    if (bCompareJOBDATA(static_cast<const tagJOBDATA_6*>(job->lpJobData)) == 0) {
        return 1;
    }
    // The print side must match too: vertical source resolution, media options, print format and
    // resolution, bits per colour, microweave type, lut format and quality.
    if (job->src_resolution.y == p.src_resolution.y &&
        bCompareMEDIAOPT(static_cast<const tagMEDIAOPT_8*>(job->lpMediaOpt)) != 0 &&
        job->prt_format == p.prt_format && same(job->prt_resolution, p.prt_resolution) &&
        job->bit_p_color == p.bit_p_color && job->mw_type == p.mw_type &&
        job->lut_format == p.lut_format && job->quality_type == p.quality_type) {
        return 2;
    }
    return 1;
}

int CTolva::ResetJob(tagPRTSTRUCT3_12* job, tagOPTION* opt)
{
    // An answer of 2 keeps everything: nothing is rebuilt and no end of document is sent, so later
    // pages continue the current document.
    int cache = IsEnableInstanceCache(job);
    if (cache == 2) {
        _DEBUG_EXPORT(DEBUG_CODE_RESETJOB_2, 0, nullptr);
        return 0;
    }
    _DEBUG_EXPORT(DEBUG_CODE_RESETJOB_4, 0, nullptr);
    // DestroyJob refuses with -2 when no job is open, so resetting an unopened job fails here and
    // keeps bKeepDoc.
    int r = DestroyJob();
    if (r != 0) {
        return r;
    }
    bJobOpen = 0;
    nPageCount = 0;
    ptLayoutOffset = POINT{0, 0};
    r = InitJob(job, opt);
    // Cleared after the restart, whether InitJob succeeded or not.
    bKeepDoc = 0;
    return Fail(r);
}

// ---------------------------------------------------------------------------
// Pages and bands
// ---------------------------------------------------------------------------

int CTolva::InitPage(tagHTSTRUCT3_5* ht)
{
    // Settles the page's halftone and colour correction, starts the document on the first page,
    // then builds or resets the front end. The page is started in the wrapper, the correction
    // engine and the front end, in that order. A job must be open.
    if (bJobOpen == 0) {
        return Fail(-2);
    }
    if (ht == nullptr) {
        return Fail(-1);
    }
    nLastError = 0;
    pMode->RefreshInitPage(ht->color_correction);
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12& job = pMode->PrtStruct;

    // When sModeParam2[5] is -1, the mode's page values override both the host and sModeParam2[4].
    // For example, host halftone 3 with sModeParam2[4] 5 and sPageHTType 7 gives 7. With
    // sModeParam2[5] set to 2 instead, the result stays 5.
    int h = ht->halftone_type;
    int c = ht->color_correction;
    if (info.sModeParam2[4] != -1) {
        h = info.sModeParam2[4];
    }
    if (info.sModeParam2[5] != -1) {
        c = info.sModeParam2[5];
    } else {
        if (info.sPageColorCorr != -1) {
            c = info.sPageColorCorr;
        }
        if (info.sPageHTType != -1) {
            h = info.sPageHTType;
        }
    }
    // The settled values are written back into the host's record, which the front end also gets
    // below.
    ht->halftone_type = h;
    ht->color_correction = c;

    try {
        // The document is started once, on the first page. For ESC/P2 the correction engine and a
        // fresh sequencer come first, because the start command goes out through that sequencer.
        if (bDocStarted == 0) {
            SetCDG(h, c);
            if (bESCP3 == 0 && bESCPage == 0) {
                int r = SetBRS();
                if (r != 0) {
                    return Fail(r);
                }
                r = CreateMWCmd();
                if (r != 0) {
                    return Fail(r);
                }
            }
            int r = SendStartDocCmd();
            if (r != 0) {
                return Fail(r);
            }
            bDocStarted = 1;
            // Roll mode is taken from the mode at the start of the document and stays until
            // DestroyJob clears it.
            bRollMode = info.bExOption[0];
        }
    } catch (const char*) {
        return Fail(-15);
    }

    // Only roll paper may begin a page while one is open. The open page then goes on unrestarted:
    // for pages after the first, the front end and encoder get the new length. For example, area
    // 7000 plus gap 120 gives 7120.
    if (bPageOpen != 0 && bRollMode == 0) {
        return Fail(-2);
    }
    nPageCount += 1;
    if (bPageOpen != 0) {
        if (nPageCount > 1) {
            int L = (info.bExOption[4] != 0 ? job.src_print_area_ex.y : job.src_print_area.y) +
                    info.nPageGap;
            try {
                if (pIntentX != nullptr) {
                    pIntentX->ResetPageLength(L);
                }
                if (pEncodeBuffer != nullptr) {
                    pEncodeBuffer->ResetPageHeight(static_cast<unsigned int>(L));
                }
            } catch (const char*) {
                return Fail(-15);
            }
        }
        return Fail(0);
    }

    try {
        if (bESCPage != 0) {
            pMWCmd->SetColorOption(ht->brightness, ht->contrast, ht->saturation, ht->r_strength,
                                   ht->g_strength, ht->b_strength, ht->gamma);
        }
        // With the remaining-pages bit the host's count is sent; otherwise just the next-page bit
        // of the page option.
        int v = (ht->page_option & PAGEOPT_REMAINING_PAGES) != 0
                    ? ht->remaining_pages
                    : static_cast<int>(ht->page_option & PAGEOPT_NEXTPAGE);
        pMWCmd->SendStartPageCmd(v);
    } catch (const char*) {
        return Fail(-15);
    }
    // The page dot counts start from zero on each page.
    if (lpPageSML != nullptr) {
        std::memset(lpPageSML, 0, static_cast<std::size_t>(nSMLBytes));
    }

    tagHTINITSTRUCT init{};
    // Source format 54 is handed to the front end as 104.
    init.nSrcFormat = nSrcFormat == 54 ? 104 : nSrcFormat;
    init.nPrtFormat = job.prt_format == 101 ? info.sModeParam[4] : job.prt_format;
    const POINT& area = info.bExOption[4] != 0 ? job.src_print_area_ex : job.src_print_area;
    init.nWidth = area.x;
    init.nLength = area.y + info.nPaperLengthExtra;
    init.nModeID = info.nModeID;
    init.bMwType0 = info.bMwType[0];
    init.bMwType1 = info.bMwType[1];
    init.bFlipH = info.bExOption[7];
    init.bFlipV = info.bExOption[8];
    init.nKey11014 = info.sModeParam[2];
    init.nKey11015 = info.sModeParam[3];
    init.nKey12000 = static_cast<WORD>(info.sBandParam0);
    init.nKey12001 = static_cast<WORD>(info.sBandParam1);
    init.wKey12002 = info.wBandParam2;
    init.pBuffer = pBuffer;
    init.lpHTStruct = ht;
    init.pHVNDLL = pHVNDLL;
    init.pMWOutput = (bESCP3 == 0 && bESCPage == 0) ? pMWOutput : nullptr;
    init.nCB = info.bExOption[18];
    // Each duty defaults to 1024. With no planes, Get_duty_multi is not called and the result is
    // 0.
    for (int& d : init.nDuty) {
        d = 1024;
    }
    int planes = PlaneCount();
    init.nDutyResult = planes > 0 ? pMode->MediaOpt.Get_duty_multi(planes, init.nDuty) : 0;
    init.lpBorderBuf = lpBorderBuf;
    // CL is on only with microweave type 4 and band parameter bit 0x2. Its mode is 1 for type 5,
    // else 2 for type 6, else 0.
    if (info.bMwType[4] != 0 && (info.wBandParam2 & 0x2) != 0) {
        init.bNoCL = 0;
        init.nCLMode = info.bMwType[5] != 0 ? 1 : (info.bMwType[6] != 0 ? 2 : 0);
    } else {
        init.bNoCL = 1;
        init.nCLMode = 0;
    }
    // Empty-page mode is on for CL mode 2, or for a nonzero host highlight point while type 9 is
    // off. The member keeps it for BandOut and TerminatePage.
    int empty = init.nCLMode == 2 ? 1 : 0;
    if (ht->lpMNPH_params != nullptr && ht->lpMNPH_params->highlight_point != 0 &&
        info.bMwType[9] == 0) {
        empty = 1;
    }
    bEmptyPageMode = empty;
    init.bEmptyPageMode = empty;
    init.lpszRscFile = lpszRscFile;
    init.ptLayoutOffset = ptLayoutOffset;
    init.pBRS = pBRS;
    init.hRsc = pRscDLL != nullptr ? pRscDLL->GetInstanceHandle(1) : nullptr;
    init.nKey11029 = info.sModeParam2[0];
    init.nKey11030 = info.sModeParam2[1];
    // A buffer with vertical sign -1 asks the front end for an expansion of 4 instead of 2.
    init.nVExpand = pBuffer->nVSign == -1 ? 4 : 2;
    init.nTwo = 2;
    init.pSpooler = pSpooler;
    init.pESCP3Cmd = pESCP3Cmd;
    init.pEncodeBuffer = pEncodeBuffer;
    init.ptSrcRes = job.src_resolution;
    init.ptPrtRes = job.prt_resolution;
    init.bBINA = (init.nCB == 1 || job.prt_format == 0) ? info.bExOption2[3] : 0;
    // Option byte 11 is not used for roll paper.
    init.bSP = info.bExOption[0] != 0 ? 0 : info.bExOption[11];
    init.bNoOpt2Bit5 = info.bNoExOpt2Bit5 != 0 ? 1 : 0;
    init.pMWCmd = pMWCmd;
    init.nInkUnit = info.sDotResFactor;
    init.b16BitSource = b16BitSource;
    if (pISVTool != nullptr && pISVTool->OpenCidFile() != 0) {
        init.lpCidData = pISVTool->GetCidFile().GetFileData();
    }
    init.dwMWMode = info.sMWMode == -1 ? 0 : MWModeWord();
    SetPageCalibration(&init, h, c);

    // These refusals come after the init record and the page calibration are made. With nCB 1,
    // colour corrections 10 and 11 are refused with -1.
    if (init.nCB == 1 && (c == 10 || c == 11)) {
        return Fail(-1);
    }
    // A mode without a microweave mode answers -400 directly, without going through Fail.
    if (info.sMWMode == -1) {
        return -400;
    }

    try {
        // An existing front end is kept when it accepts the new init. A refusal (0) deletes it,
        // and a new one comes from the bound factory or the default. A thrown int is answered as
        // it is, and a thrown string as -10.
        if (pIntentX != nullptr && pIntentX->ResetPage(&init) == 0) {
            DeleteTraced(pIntentX, "~FrontEnd");
        }
        if (pIntentX == nullptr) {
            WORD overprint = 0;
            pMode->MediaOpt.Get_num_overprint(&overprint);
            auto create = g_binding.CreateFrontEnd != nullptr ? g_binding.CreateFrontEnd
                                                              : CreateDefaultFrontEnd;
            pIntentX = create(&init, bESCP3, ht->doRotation, overprint);
        }
    } catch (int e) {
        return Fail(e);
    } catch (const char*) {
        return Fail(-10);
    }

    // A failure in any of the three starts leaves bPageOpen at 0.
    if (CZOTH* zoth = GetZOTH()) {
        int r = zoth->StartPage(pIntentX);
        if (r != 0) {
            return Fail(r);
        }
    }
    if (pBRS != nullptr) {
        int r = pBRS->StartPageBRS();
        if (r != 0) {
            return Fail(r);
        }
    }
    int r = pIntentX->StartPage();
    if (r != 0) {
        return Fail(r);
    }
    bPageOpen = 1;
    return Fail(0);
}

int CTolva::BandOut(const RECT* band, BANDBMP* in, BANDBMP* spare, const RECT* image, OSDEP3* osdep)
{
    (void)spare;
    // Null rectangles or a null bitmap are refused with -1. An empty band (right and bottom both
    // 0, or zero width) is accepted and prints nothing, even before a page is open.
    if (band == nullptr || image == nullptr || in == nullptr) {
        return Fail(-1);
    }
    if ((band->right == 0 && band->bottom == 0) || band->right == band->left) {
        return 0;
    }
    if (bPageOpen == 0 || pIntentX == nullptr) {
        return Fail(-2);
    }
    nLastError = 0;
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    // In roll empty-page mode, the front end flushes what it holds before every band.
    if (bRollMode != 0 && bEmptyPageMode != 0) {
        int r = pIntentX->EmptyPageEndFlush(0);
        if (r != 0) {
            return Fail(r);
        }
    }
    RECT bandCopy = *band;
    RECT imageCopy = *image;
    // With the top-margin override, the frame size is kept for PrintEndMark and the image moves
    // down by the page gap on later roll pages, else by the extra paper length. For example, rows
    // 0–64 with gap 120 become 120–184.
    if (bTopOverride != 0) {
        if (osdep != nullptr) {
            nFrameSize = osdep->ImageFrameSize;
        }
        LONG shift = (info.bExOption[0] != 0 && nPageCount > 1) ? info.nPageGap : info.nPaperLengthExtra;
        imageCopy.top += shift;
        imageCopy.bottom += shift;
    }
    // The sizes come from the caller's rectangle, not the shifted copy; an empty or inverted one
    // is refused with -1.
    LONG lines = image->bottom - image->top;
    LONG pixels = image->right - image->left;
    if (lines <= 0 || pixels <= 0) {
        return Fail(-1);
    }
    BANDBMP local{};
    // The converter writes into a local bitmap; any answer but 1 is -4.
    if (pRGBtoRGBX->Convert(static_cast<unsigned int>(lines), static_cast<unsigned int>(pixels), in,
                            &local) != 1) {
        return Fail(-4);
    }
    // A horizontal flip changes the bitmap and the rectangle copies before the band reaches the
    // front end.
    if (info.bExOption[7] != 0) {
        pIntentX->GetFlipHBand(&local, 0, &imageCopy, &bandCopy);
    }
    int r = pIntentX->BandOut(&bandCopy, &local, nullptr, &imageCopy, osdep);
    if (r != 0) {
        return Fail(r);
    }
    return nLastError;
}

int CTolva::TerminatePageEx(tagTPINFOSTRUCT* tp)
{
    if (tp == nullptr) {
        return Fail(-1);
    }
    // The version and abort flag stay in members and also govern any later TerminatePage,
    // including the one DestroyJob makes.
    wTPVersion = tp->version;
    bAbortPage = tp->bAbort;
    return TerminatePage();
}

int CTolva::TerminatePage()
{
    if (bPageOpen == 0) {
        return Fail(-2);
    }
    nLastError = 0;
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    const tagPRTSTRUCT3_12& job = pMode->PrtStruct;
    // No band of this page comes any more: the front end's page threads end.
    pIntentX->StopPageWorkers();
    try {
        // A roll page only ends its empty-page output (not when aborted) and moves the encoder's
        // base forward. The page stays open for the next InitPage, and its real end is made by
        // DestroyJob.
        if (bRollMode != 0) {
            if (bAbortPage == 0) {
                int r = pIntentX->EmptyPageEndOut(1);
                if (r != 0) {
                    return Fail(r);
                }
            }
            if (pEncodeBuffer != nullptr) {
                pEncodeBuffer->vBaseVPositionIncriment();
            }
            return Fail(0);
        }
        // A cut sheet ends empty-page output in two steps, out then flush, with the flag from
        // option 9. When DestroyJob closes a roll page, option 0 is still set: only the flush
        // runs, with the flag inverted, and none at all under option 11.
        if (bEmptyPageMode != 0 && bAbortPage == 0) {
            int r = 0;
            if (info.bExOption[0] == 0) {
                r = pIntentX->EmptyPageEndOut(info.bExOption[9] != 0 ? 1 : 0);
                if (r == 0) {
                    r = pIntentX->EmptyPageEndFlush(0);
                }
            } else if (info.bExOption[11] == 0) {
                r = pIntentX->EmptyPageEndFlush(info.bExOption[9] != 0 ? 0 : 1);
            }
            if (r != 0) {
                return Fail(r);
            }
        }
        int r = pIntentX->EndPage();
        if (r != 0) {
            return Fail(r);
        }
        // When dot counting is on, the page counts are added into the job totals.
        if (nSMLBytes > 0 && lpJobSML != nullptr) {
            r = pIntentX->GetDotCount(lpJobSML, lpPageSML, nSMLBytes, PlaneCount());
            if (r != 0) {
                return Fail(r);
            }
        }
        CZOTH* zoth = GetZOTH();
        if (zoth != nullptr) {
            r = zoth->EndPage(bAbortPage);
            if (r != 0) {
                return Fail(r);
            }
            // The printed raster range comes from the wrapper; ESC/Page takes it from the front
            // end, and ESC/P3 sets none here.
            pMWCmd->nFirstRaster = static_cast<INT>(zoth->GetFirstRaster());
            pMWCmd->nEndRaster = static_cast<INT>(zoth->GetEndRaster());
            if (info.bExOption[11] == 0) {
                pMWCmd->nSkipLength = zoth->GetSkipLength();
            }
        } else if (bESCPage != 0) {
            pMWCmd->nFirstRaster = static_cast<INT>(pIntentX->GetFirstPrintedLine());
            pMWCmd->nEndRaster = static_cast<INT>(pIntentX->GetLastPrintedLine());
        }
        pMWCmd->nPagesOnSheet = nPageCount;
        pMWCmd->bEmptyPageMode = bEmptyPageMode;

        // The fed length is in source lines. Under option 11 it is the wrapper's end raster scaled
        // to source resolution, e.g. 14400 at 1440 print and 720 source dpi gives 7200. Without
        // option 11 and without roll, each page adds one paper length.
        std::uint64_t ysrc = static_cast<std::uint64_t>(job.src_resolution.y);
        std::uint64_t yprt = static_cast<std::uint64_t>(job.prt_resolution.y);
        std::uint64_t L = job.src_paper_size.y > 0 ? static_cast<std::uint64_t>(job.src_paper_size.y) : 0;
        if (info.bExOption[11] != 0) {
            if (zoth != nullptr) {
                nFedLength = static_cast<unsigned int>(zoth->GetEndRaster() * ysrc / yprt);
            } else if (pEncodeBuffer != nullptr) {
                // The rows the encoder still holds go out with the page (the
                // sequencer's page end would send them next; an aborted
                // page drops them): the page is fed to below them.
                if (bAbortPage == 0) {
                    pEncodeBuffer->bFlushENCODEBuff();
                }
                nFedLength = static_cast<unsigned int>(pEncodeBuffer->ulGetLastWritePos());
            }
        } else if (info.bExOption[0] != 0) {
            std::uint64_t p = 0;
            if (zoth != nullptr) {
                p = static_cast<std::uint64_t>(pIntentX->GetLastPrintedLine()) * ysrc / yprt;
            } else if (pEncodeBuffer != nullptr) {
                p = pEncodeBuffer->ulGetBaseVPosition() + L;
            }
            // Roll paper rounds up to whole paper lengths, e.g. position 7100 with length 7000
            // gives 14000. A paper length of zero leaves the fed length unchanged.
            if (L > 0) {
                nFedLength = static_cast<unsigned int>(L * ((p + L - 1) / L));
            }
        } else {
            nFedLength += static_cast<unsigned int>(L);
        }
        pMWCmd->bAbortPage = bAbortPage;
        pMWCmd->SendEndPageCmd();
    } catch (const char*) {
        return Fail(-15);
    }
    // Any failure above returns before this line and leaves the page open.
    bPageOpen = 0;
    return nLastError;
}

int CTolva::GetInkAmount(unsigned int* values)
{
    // Needs a front end, a mode and the page dot array, so dot counting must be on. The front end
    // is asked with the page array first; the weighted sums are then made per plane.
    if (pIntentX == nullptr || pMode == nullptr || lpPageSML == nullptr) {
        return Fail(-2);
    }
    if (values == nullptr) {
        return Fail(-1);
    }
    int planes = PlaneCount();
    int r = pIntentX->GetDotCount(lpPageSML, lpJobSML, nSMLBytes, planes);
    if (r != 0) {
        return Fail(r);
    }
    const tagPRTINFOSTRUCT& info = pMode->PrtInfo;
    // Per plane: (small·w0 + medium·w1 + large·w2) × factor² / 100000. For example, 1000, 500 and
    // 100 dots with weights 2, 4 and 8 and factor 10 give 4800 × 100 / 100000 = 4.
    std::int64_t k = info.sDotResFactor;
    for (int i = 0; i < planes; ++i) {
        const int* w = info.nDotWeight[i];
        std::int64_t sum = static_cast<std::int64_t>(lpPageSML[i].dwSmall) * w[0] +
                           static_cast<std::int64_t>(lpPageSML[i].dwMedium) * w[1] +
                           static_cast<std::int64_t>(lpPageSML[i].dwLarge) * w[2];
        std::uint64_t product = static_cast<std::uint64_t>(sum * k * k);
        values[i] = static_cast<unsigned int>(product / 100000u);
    }
    return 0;
}
