// The print-job core's exported interface.
#include "core/muroapi2.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "core/debug.h"
#include "core/isvlog.h"
#include "core/resmgr.h"
#include "core/tolva.h"

// The process environment, handed to posix_spawn so the tool starts with the caller's environment
// variables.
extern char** environ;

namespace {

// ---------------------------------------------------------------------------
// Structure dumps
// ---------------------------------------------------------------------------

class Dump {
public:
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        // vsnprintf answers the full length the text would need. A longer line is cut so that only
        // the 1023 characters that fit in the buffer are appended.
        int n = std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        // A zero or negative answer, an empty line or a format error, appends nothing.
        if (n > 0) {
            text.append(line, static_cast<std::size_t>(n) < sizeof(line) ? static_cast<std::size_t>(n)
                                                                           : sizeof(line) - 1);
        }
    }
    // The collected text goes in as a %s argument, so a % inside it is not read as a format.
    void write(CISVLog* log, const char* title) const { log->_MESSAGE_X(title, "%s", text.c_str()); }

    std::string text;
};

const char* Str(const char* s)
{
    // Keeps a null text pointer out of %s.
    return s != nullptr ? s : "(null)";
}

// The labels of the first `bits` bits of a bit set, set bits by name and
// unset ones as underscores of the name's length, in groups of four: one
// space after the first group, two after the others.
std::string BitLabels(UINT value, const char* const* labels, int bits)
{
    std::string out;
    for (int i = 0; i < bits; ++i) {
        // Bit 0 has no separator. Bits 1 to 3, 5 to 7 and so on get ':'. Bit 4 gets one space, and
        // bits 8, 12 and later group starts get two.
        if (i > 0) {
            if (i % 4 != 0) {
                out += ':';
            } else {
                out += i == 4 ? " " : "  ";
            }
        }
        const char* label = labels[i] != nullptr ? labels[i] : "?";
        // With labels A to F, bits = 6 and value 21 (bits 0, 2 and 4 set), the text is "A:_:C:_
        // E:_", each underscore run matching its label's length.
        if ((value >> i) & 1u) {
            out += label;
        } else {
            out.append(std::strlen(label), '_');
        }
    }
    return out;
}

void DumpPRTSTRUCT3(CISVLog* log, WORD input_version, const tagPRTSTRUCT3_12& p)
{
    Dump d;
    d.add("[PRTSTRUCT3]\n");
    // input_version is the caller's record version; p is the converted copy, whose version may
    // differ.
    d.add("version(input) = %d\nversion(Tolva) = %d\n", input_version, p.version);
    d.add("src_format (0:GRAY, 1:RGB, 2:BGR, 3:XRGB, 7:RGBX) = %d\n", p.src_format);
    d.add("prt_format = %d\n", p.prt_format);
    d.add("src_resolution = (%d, %d)\n", p.src_resolution.x, p.src_resolution.y);
    d.add("prt_resolution = (%d, %d)\n", p.prt_resolution.x, p.prt_resolution.y);
    d.add("src_paper_size = (%d, %d)\n", p.src_paper_size.x, p.src_paper_size.y);
    d.add("src_print_area = (%d, %d)\n", p.src_print_area.x, p.src_print_area.y);
    d.add("src_print_area_ex = (%d, %d)\n", p.src_print_area_ex.x, p.src_print_area_ex.y);
    d.add("src_margin = (%d, %d)\n", p.src_margin.x, p.src_margin.y);
    d.add("media_type = %d\nbit_p_color = %d\nnum_copy = %d\n", p.media_type, p.bit_p_color,
          p.num_copy);
    // Only the first 20, 32 and 4 bits of the three fields get labels; the hexadecimal number
    // shows the whole field.
    d.add("mw_type ((%s) = %4x\n", BitLabels(p.mw_type, g_lpszMwTypeLabel, 20).c_str(), p.mw_type);
    d.add("ex_option ((%s) = %8x\n", BitLabels(p.ex_option, g_lpszExOptionLabel, 32).c_str(),
          p.ex_option);
    d.add("printer_ID = %d\nbin_ID = %d\npaper_ID = %d\nhead_ID = %d\n", p.printer_ID, p.bin_ID,
          p.paper_ID, p.head_ID);
    // Pointers are cast to void* because %p expects exactly that type.
    d.add("lpRemoteCmd = 0x%p\nlut_format = %d\nlpCutCmdData = 0x%p\n",
          static_cast<void*>(p.lpRemoteCmd), p.lut_format, static_cast<void*>(p.lpCutCmdData));
    d.add("trim_left_margin = %d\nlpSBString = %s\nlpMediaOpt = 0x%p\nlpJobData = 0x%p\n",
          p.trim_left_margin, Str(p.lpSBString), static_cast<void*>(p.lpMediaOpt),
          static_cast<void*>(p.lpJobData));
    d.add("lpTrimInfo = 0x%p\nout_tray_ID = %d\nlpHeadInfo = 0x%p\n",
          static_cast<void*>(p.lpTrimInfo), p.out_tray_ID, static_cast<void*>(p.lpHeadInfo));
    d.add("ex_option2 ((%s) = %8x\n", BitLabels(p.ex_option2, g_lpszExOption2Label, 4).c_str(),
          p.ex_option2);
    d.add("lpszHMM_File = %s\nlpBRSData = 0x%p\nlpInkInfo_Tbl = 0x%p\n", Str(p.lpszHMM_File),
          static_cast<void*>(p.lpBRSData), p.lpInkInfo_Tbl);
    d.add("lpCheckFunc = 0x%p\nlpIsv = 0x%p\nquality_type = %d\n",
          reinterpret_cast<void*>(p.lpCheckFunc), p.lpIsv, p.quality_type);
    d.write(log, "MUROAPI2::PRTSTRUCT3");
}

void DumpTOLVAOPT(CISVLog* log, const TOLVAOPT& o)
{
    Dump d;
    // Only the first resource file name is shown, and only when the array exists and NumRsc is
    // positive.
    const char* first = (o.lppszRsc_File != nullptr && o.NumRsc > 0) ? o.lppszRsc_File[0] : nullptr;
    d.add("[TOLVAOPT]\nlpszHT_File = %s\nlpszMW_File = %s\nlppszRsc_File[0] = %s\nlppszRsc_File = "
          "0x%p\nNumRsc = %d\nlpfuncSpool = 0x%p\nhParam = 0x%p\n",
          Str(o.lpszHT_File), Str(o.lpszMW_File), Str(first), static_cast<void*>(o.lppszRsc_File),
          o.NumRsc, reinterpret_cast<void*>(o.lpfuncSpool), o.hParam);
    d.write(log, "MUROAPI2::TOLVAOPT");
}

void DumpCUTCMD(CISVLog* log, const CUTCMD& c)
{
    Dump d;
    // At most one of the three names matches cut_option; the others print empty, so an unknown
    // option prints only its number.
    d.add("[CUTCMD]\n version\t= %d\n cut_option\t= %d(%s%s%s)\n top\t= %d\n bottom\t= %d\n",
          c.version, c.cut_option, c.cut_option == CUTCMD_ONECUT ? " ONECUT " : "",
          c.cut_option == CUTCMD_TWOCUT ? " TWOCUT " : "",
          c.cut_option == CUTCMD_PANORAMA ? " PANORAMA " : "", c.top, c.bottom);
    d.write(log, "MUROAPI2::CUTCMD");
}

void DumpMEDIAOPT(CISVLog* log, const tagMEDIAOPT_8& m)
{
    Dump d;
    d.add("[MEDIAOPT]\nversion = %d\n", m.version);
    d.add("field ((%s) = %8x\n", BitLabels(m.field, g_lpszMediaOptFieldLabel, 22).c_str(), m.field);
    d.add("duty = %d\nfeeding_offset = %d\npath_delay_time = %d\npaper_thickness = %d\n", m.duty,
          m.feeding_offset, m.path_delay_time, m.paper_thickness);
    d.add("vacuum_intensity = %d\ncutting_adjustment = %d\npage_delay_time = %d\n",
          m.vacuum_intensity, m.cutting_adjustment, m.page_delay_time);
    d.add("platen_gap_mode = %d\nfeed_roller_type = %d\nauto_dp_delay_time = %d\n",
          m.platen_gap_mode, m.feed_roller_type, m.auto_dp_delay_time);
    d.add("roll_tension_mode = %d\nnum_overprint = %d\nauto_dp_doc_type = %d\n",
          m.roll_tension_mode, m.num_overprint, m.auto_dp_doc_type);
    d.add("page_margin = %d\ntop_margin = %d\neject_roller = %d\n", m.page_margin, m.top_margin,
          m.eject_roller);
    for (int i = 0; i < MEDIAOPT_MULTI_DUTY_COUNT; ++i) {
        d.add("multi_duty[%d] = %d\n", i, m.multi_duty[i]);
    }
    d.add("user_media_number = %d\n", m.user_media_number);
    d.write(log, "MUROAPI2::MEDIAOPT");
}

void DumpJOBDATA(CISVLog* log, const tagJOBDATA_6& j)
{
    Dump d;
    BYTE ink0 = 0;
    BYTE ink1 = 0;
    // The first two ink bytes are shown only when at least two exist; otherwise both print as 00.
    if (j.lpInkSetData != nullptr && j.NumInkSetData >= 2) {
        ink0 = j.lpInkSetData[0];
        ink1 = j.lpInkSetData[1];
    }
    d.add("[JOBDATA]\nversion = %d\nlpInkSetData = 0x%p (%02x %02x)\nNumInkSetData = %d\n",
          j.version, static_cast<void*>(j.lpInkSetData), ink0, ink1, j.NumInkSetData);
    d.add("lpszOwnerName = %s\nOwnerNameSize = %d\nlpszDocName = %s\nDocNameSize = %d\n",
          Str(j.lpszOwnerName), j.OwnerNameSize, Str(j.lpszDocName), j.DocNameSize);
    d.add("lpszHostName = %s\nHostNameSize = %d\nHostNameType = %d\ndwJobID = %u\n",
          Str(j.lpszHostName), j.HostNameSize, j.HostNameType, j.dwJobID);
    d.add("lpszVenderInfo = %s\nVenderInfoSize = %d\nlpszOsVerInfo = %s\nOsVerInfoSize = %d\n",
          Str(j.lpszVenderInfo), j.VenderInfoSize, Str(j.lpszOsVerInfo), j.OsVerInfoSize);
    d.add("lpszMediaInfo = %s\nMediaInfoSize = %d\n", Str(j.lpszMediaInfo), j.MediaInfoSize);
    BYTE hdd[8] = {};
    // The eight HDD option bytes are copied only when at least eight exist; otherwise all eight
    // print as 0.
    if (j.lpHDDOption != nullptr && j.NumHDDOption >= 8) {
        std::memcpy(hdd, j.lpHDDOption, sizeof(hdd));
    }
    d.add("lpHDDOption = 0x%p\nNumHDDOption = %d\n", static_cast<void*>(j.lpHDDOption),
          j.NumHDDOption);
    for (int i = 0; i < 8; ++i) {
        d.add("lpHDDOption[%d] = %d\n", i, hdd[i]);
    }
    d.add("DisablePrinterErrorCheck = %d\n", j.DisablePrinterErrorCheck);
    d.write(log, "MUROAPI2::JOBDATA");
}

void DumpTRIMINFO(CISVLog* log, const TRIMINFO& t)
{
    Dump d;
    d.add("[TRIMINFO]\n version\t= %d\n src_t4base_parea = (%d, %d)\n src_t4base_parea_ex = (%d, "
          "%d)\n layout_offset = (%d, %d)\n",
          t.version, t.src_t4base_parea.x, t.src_t4base_parea.y, t.src_t4base_parea_ex.x,
          t.src_t4base_parea_ex.y, t.layout_offset.x, t.layout_offset.y);
    d.write(log, "MUROAPI2::TRIMINFO");
}

void DumpBRSDATA(CISVLog* log, const BRSDATA& b)
{
    const char* cdg = "";
    const void* raster = nullptr;
    int raster_size = 0;
    const void* ims = nullptr;
    int ims_size = 0;
    const char* printer = "";
    const char* directory = "";
    // Fields of versions 2 and 3 are read through the derived record types only when the record's
    // version says they are present. Older records print empty texts, null pointers and zero
    // sizes.
    if (b.version >= 2) {
        const auto& b2 = static_cast<const tagBRSData_2&>(b);
        cdg = Str(b2.lpszCDG_File);
        raster = b2.lpRasterCalibData;
        raster_size = b2.nRasterCalibDataSize;
        ims = b2.lpIMSCalibData;
        ims_size = b2.nIMSCalibDataSize;
    }
    if (b.version >= 3) {
        const auto& b3 = static_cast<const tagBRSData_3&>(b);
        printer = Str(b3.lpszPrinterName);
        directory = Str(b3.lpszDirectoryPath);
    }
    Dump d;
    d.add("[BRSDATA]\n version\t= %u\n lpszBRS_File = %s\n lpszCalibFile = %s\n lpszCDG_File = "
          "%s\n lpRasterCalibData = 0x%p\n nRasterCalibDataSize = %d\n lpIMSCalibData = 0x%p\n "
          "nIMSCalibDataSize = %d\n lpszPrinterName = %s\n lpszDirectoryPath = %s\n",
          b.version, Str(b.lpszBRS_File), Str(b.lpszCalibFile), cdg, raster, raster_size, ims,
          ims_size, printer, directory);
    d.write(log, "MUROAPI2::BRSDATA");
}

void DumpHTSTRUCT3(CISVLog* log, WORD input_version, const tagHTSTRUCT3_5& h)
{
    Dump d;
    d.add("[HTSTRUCT3]\nversion(input) = %d\nversion(Tolva) = %d\n", input_version, h.version);
    d.add("color_correction (0:P, 2:G, 4:NONE, 5:Q_P, 6:QRGB, 7:MNPH, 10:AT, 11:AT2) = %d\n",
          h.color_correction);
    d.add("doRotation = %d\nhalftone_type = %d\n", h.doRotation, h.halftone_type);
    d.add("brightness = %d\ncontrast = %d\nsaturation = %d\n", h.brightness, h.contrast,
          h.saturation);
    d.add("r_strength = %d\ng_strength = %d\nb_strength = %d\ngamma = %d\nOsCMM = %d\n",
          h.r_strength, h.g_strength, h.b_strength, h.gamma, h.OsCMM);
    d.add("lpID_Tbl = 0x%p\nlpCalibratePro = %s\nlpIwf_Tbl = 0x%p\nlpSMBidx_Tbl = 0x%p\n",
          h.lpID_Tbl, Str(h.lpCalibratePro), h.lpIwf_Tbl, h.lpSMBidx_Tbl);
    d.add("lpSMBCalibrate_Tbl = %s\nlpMNPH_params = 0x%p\n", Str(h.lpSMBCalibrate_Tbl),
          static_cast<void*>(h.lpMNPH_params));
    // Only two bits of page_option carry labels.
    d.add("page_option ((%s) = %x\nremaining_pages = %d\n",
          BitLabels(h.page_option, g_lpszPageOptionLabel, 2).c_str(), h.page_option,
          h.remaining_pages);
    d.write(log, "MUROAPI2::HTSTRUCT3");
}

void DumpMNPH(CISVLog* log, const MNPH_PARAMS& m)
{
    Dump d;
    d.add("[MNPH_PARAMS]\nversion\t= %d\ncircle_x, circle_y = ( %d , %d )\nmono_gamma\t= "
          "%d\nmono_brightness = %d\nmono_contrast = %d\nshadow_tonality = %d\nhighlight_tonality "
          "= %d\nmax_od = %d\nhighlight_point = %d\n",
          m.version, m.circle_x, m.circle_y, m.mono_gamma, m.mono_brightness, m.mono_contrast,
          m.shadow_tonality, m.highlight_tonality, m.max_od, m.highlight_point);
    d.write(log, "MUROAPI2::MNPH_PARAMS");
}

// ---------------------------------------------------------------------------
// Common frame
// ---------------------------------------------------------------------------

// The job's log, or null after the failure messages of a bad handle.
CISVLog* CheckHandle(HTOLVA3 handle, const char* title)
{
    // Without a handle there is no job log, so the failure goes to the static log; the caller
    // answers -5.
    if (handle == nullptr) {
        CISVLog::_STATIC_MESSAGE_X(title, "Illegal HTOLVA3 handle   ErrorCode=%d\n\n", -5);
        return nullptr;
    }
    CISVLog* log = handle->GetCISVLog();
    if (log == nullptr) {
        CISVLog::_STATIC_MESSAGE_X(title, "Illegal Tolva3 handle (CISVLog)   ErrorCode=%d\n\n", -5);
        return nullptr;
    }
    return log;
}

void Closing(CISVLog* log, const char* title, const char* method, int r)
{
    // Any non-zero answer from the core is logged as a failure of the named CTolva method; 0 logs
    // the normal end.
    if (r != 0) {
        log->_MESSAGE_X(title, "failed to CTolva::%s()   ErrorCode=%d\n\n", method, r);
    } else {
        log->_MESSAGE_X(title, "End   ErrorCode=%d\n\n", r);
    }
}

// Reads the job record and its media and job-data records into the copies
// and dumps them. 0, or -1 with the record's name for a version 0 record.
struct JobCopies {
    // Each copy starts zero-filled before its conversion fills it.
    tagPRTSTRUCT3_12 job{};
    tagMEDIAOPT_8 media{};
    tagJOBDATA_6 jobdata{};
};

int ReadJob(CISVLog* log, PRTSTRUCT3* job, TOLVAOPT* option, JobCopies* c, const char** bad,
            bool set_debug)
{
    // A zero answer from a conversion stops reading at once; *bad names the record that failed,
    // and the caller logs it.
    if (GetPRTSTRUCT3(job, &c->job) == 0) {
        *bad = "PRTSTRUCT3";
        return -1;
    }
    if (set_debug) {
        // Only InitJob passes true, so the debug check function is taken from the job record only
        // when a job starts.
        _DEBUG_SET_FUNCTION(c->job.lpCheckFunc);
    }
    DumpPRTSTRUCT3(log, job->version, c->job);
    DumpTOLVAOPT(log, *option);
    // The cut, trim and BRS records are dumped straight from the caller's memory; only the job,
    // media and job-data records are converted.
    if (c->job.lpCutCmdData != nullptr) {
        DumpCUTCMD(log, *c->job.lpCutCmdData);
    }
    if (c->job.lpMediaOpt != nullptr) {
        if (GetMEDIAOPT(c->job.lpMediaOpt, &c->media) == 0) {
            *bad = "MEDIAOPT";
            return -1;
        }
        // The converted media record replaces the caller's pointer, so the job copy given to the
        // core points into c itself.
        c->job.lpMediaOpt = &c->media;
        DumpMEDIAOPT(log, c->media);
    }
    if (c->job.lpJobData != nullptr) {
        if (GetJOBDATA(c->job.lpJobData, &c->jobdata) == 0) {
            *bad = "JOBDATA";
            return -1;
        }
        c->job.lpJobData = &c->jobdata;
        DumpJOBDATA(log, c->jobdata);
    }
    if (c->job.lpTrimInfo != nullptr) {
        DumpTRIMINFO(log, *c->job.lpTrimInfo);
    }
    if (c->job.lpBRSData != nullptr) {
        DumpBRSDATA(log, *c->job.lpBRSData);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Calibration names
// ---------------------------------------------------------------------------

std::mutex g_calibMutex;
// The printer name and directory path of the last calibration request. GetCalibData writes them,
// and GetCalibNames and HasCalibNames read them, all under g_calibMutex.
std::string g_printerName;
std::string g_directoryPath;
// Once set by a request that passed the argument checks, this stays true for the life of the
// process.
bool g_calibNames = false;

}  // namespace

void GetCalibNames(std::string* printer, std::string* directory)
{
    std::lock_guard<std::mutex> lock(g_calibMutex);
    *printer = g_printerName;
    *directory = g_directoryPath;
}

int HasCalibNames()
{
    std::lock_guard<std::mutex> lock(g_calibMutex);
    return g_calibNames ? 1 : 0;
}

// The clip is clamped to a rectangle from 0 to the band's width and height. For a band (100,
// 200)-(400, 260), w = 300 and h = 60, and a clip (-5, 0, 320, 70) becomes (0, 0, 300, 60) with an
// answer of 1.
int OptimizeParamsBandOut(RECT* clip, const RECT* band)
{
    int changed = 0;
    LONG w = band->right - band->left;
    LONG h = band->bottom - band->top;
    if (clip->left < 0) {
        clip->left = 0;
        changed = 1;
    }
    if (clip->top < 0) {
        clip->top = 0;
        changed = 1;
    }
    if (clip->right > w) {
        clip->right = w;
        changed = 1;
    }
    if (clip->bottom > h) {
        clip->bottom = h;
        changed = 1;
    }
    return changed;
}

int ConvertISVTool_Error(int status)
{
    // A known tool status s answers -(10000 + s). 100 shares the code of 5, and 10000 answers
    // -10000. Every other status, 0 included, answers 0.
    switch (status) {
    case 1:
        return -10001;
    case 3:
        return -10003;
    case 4:
        return -10004;
    case 5:
    case 100:
        return -10005;
    case 6:
        return -10006;
    case 7:
        return -10007;
    case 11:
        return -10011;
    case 127:
        return -10127;
    case 10000:
        return -10000;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

int InitJob(HTOLVA3* out, PRTSTRUCT3* job, TOLVAOPT* option)
{
    static const char* const kTitle = "MUROAPI2::InitJob()";
    // The output is cleared before anything else, so a caller never keeps a stale handle, even
    // when -1 is answered.
    if (out != nullptr) {
        *out = nullptr;
    }
    if (out == nullptr || job == nullptr || option == nullptr) {
        CISVLog::_STATIC_MESSAGE_X(kTitle, "illegal parameter   ErrorCode=%d\n\n", -1);
        return -1;
    }
    CISVLog* log = nullptr;
    CTolva* tolva = nullptr;
    try {
        // The job log exists before the records are read so their dumps have a place to go. Every
        // failure path below deletes it.
        log = new CISVLog();
        // The converted records live only until InitJob returns; the core's InitJob is handed the
        // job copy.
        auto copies = std::make_unique<JobCopies>();
        const char* bad = nullptr;
        if (ReadJob(log, job, option, copies.get(), &bad, true) != 0) {
            log->_MESSAGE_X(kTitle, "illegal structure version (%s)   ErrorCode=%d\n\n", bad, -1);
            delete log;
            return -1;
        }
        // Only the first resource file is loaded, and only when the array exists and NumRsc is
        // positive.
        if (option->lppszRsc_File != nullptr && option->NumRsc > 0) {
            qrn_resLoadFile(option->lppszRsc_File[0]);
        }
        // The three listed src_format values construct CTolva with 1; any other value constructs
        // it with 0.
        int wide = (job->src_format == 132 || job->src_format == 135 || job->src_format == 138) ? 1 : 0;
        tolva = new CTolva(wide);
        tolva->SetCISVLog(log);
        int r = tolva->InitJob(&copies->job, option);
        if (r != 0) {
            log->_MESSAGE_X(kTitle, "failed to CTolva::InitJob()   ErrorCode=%d\n\n", r);
            // The log is detached from tolva before either is deleted, so destroying tolva cannot
            // reach a log that is already freed.
            tolva->SetCISVLog(nullptr);
            delete log;
            delete tolva;
            return r;
        }
        *out = tolva;
        log->_MESSAGE_X(kTitle, "End   ErrorCode=%d\n\n", 0);
        return 0;
    } catch (...) {
        if (tolva != nullptr) {
            tolva->SetCISVLog(nullptr);
        }
        // Deleting tolva is kept apart so the log is still freed and -10 still answered.
        try {
            delete tolva;
        } catch (...) {
        }
        if (log != nullptr) {
            log->_MESSAGE_X(kTitle, "Exception   ErrorCode=%d\n\n", -10);
            delete log;
        }
        *out = nullptr;
        return -10;
    }
}

int ResetJob(HTOLVA3* handle, PRTSTRUCT3* job, TOLVAOPT* option)
{
    static const char* const kTitle = "MUROAPI2::ResetJob()";
    // A null pointer to the handle counts as a null handle and answers -5.
    CISVLog* log = CheckHandle(handle != nullptr ? *handle : nullptr, kTitle);
    if (log == nullptr) {
        return -5;
    }
    if (job == nullptr || option == nullptr) {
        log->_MESSAGE_X(kTitle, "End   ErrorCode=%d\n\n", -1);
        return -1;
    }
    try {
        log->_MESSAGE_X(kTitle, "%s", "");
        auto copies = std::make_unique<JobCopies>();
        const char* bad = nullptr;
        // Same reading as in InitJob, except that the debug check function is left as it was.
        if (ReadJob(log, job, option, copies.get(), &bad, false) != 0) {
            log->_MESSAGE_X(kTitle, "End   ErrorCode=%d\n\n", -1);
            return -1;
        }
        // The existing core object is reset with the new copies; no new CTolva is made.
        int r = (*handle)->ResetJob(&copies->job, option);
        Closing(log, kTitle, "ResetJob", r);
        return r;
    } catch (...) {
        // An exception answers -10 without a log message.
        return -10;
    }
}

int InitPage(HTOLVA3 handle, HTSTRUCT3* page)
{
    static const char* const kTitle = "MUROAPI2::InitPage()";
    CISVLog* log = CheckHandle(handle, kTitle);
    if (log == nullptr) {
        return -5;
    }
    try {
        log->_MESSAGE_X(kTitle, "%s", "");
        tagHTSTRUCT3_5 copy{};
        // A null page and a failed conversion are both logged as a bad structure version and
        // answer -1.
        if (page == nullptr || GetHTSTRUCT3(page, &copy) == 0) {
            log->_MESSAGE_X(kTitle, "illegal structure version (HTSTRUCT3)   ErrorCode=%d\n\n", -1);
            return -1;
        }
        DumpHTSTRUCT3(log, page->version, copy);
        if (copy.lpMNPH_params != nullptr) {
            DumpMNPH(log, *copy.lpMNPH_params);
        }
        // The core receives the local copy, which lives only for this call.
        int r = handle->InitPage(&copy);
        Closing(log, kTitle, "InitPage", r);
        return r;
    } catch (...) {
        return -10;
    }
}

int BandOut(HTOLVA3 handle, RECT* lpClipRect, BANDBMP* inBMP, BANDBMP* atBMP, RECT* lpBandRect,
            OSDEP3* lpOsDep)
{
    static const char* const kTitle = "MUROAPI2::BandOut()";
    CISVLog* log = CheckHandle(handle, kTitle);
    if (log == nullptr) {
        return -5;
    }
    try {
        // atBMP and lpOsDep may be null; the clip, the input bitmap and the band are required.
        if (lpClipRect == nullptr || inBMP == nullptr || lpBandRect == nullptr) {
            log->_MESSAGE_X(kTitle, "illegal parameter   ErrorCode=%d\n\n", -1);
            return -1;
        }
        // lpOsDep's fields are logged only when it is present; the other form logs atBMP instead.
        if (lpOsDep != nullptr) {
            log->_MESSAGE_X(kTitle,
                            "lpClipRect (left, top), (right, bottom) = (%d, %d), (%d, %d)\n"
                            "inBMP.WidthBytes = %d\ninBMP.Bits = 0x%p\n"
                            "lpBandRect (left, top), (right, bottom) = (%d, %d), (%d, %d)\n"
                            "lpOsDep = 0x%p\nlpOsdep->wBandNum = %d  not use \n"
                            "lpOsdep->wCMD = %d not use \nlpOsdep->dwSize = %d not use \n"
                            "lpOsdep->ImageFrameSize = %d\n",
                            lpClipRect->left, lpClipRect->top, lpClipRect->right,
                            lpClipRect->bottom, inBMP->WidthBytes, static_cast<void*>(inBMP->Bits),
                            lpBandRect->left, lpBandRect->top, lpBandRect->right,
                            lpBandRect->bottom, static_cast<void*>(lpOsDep), lpOsDep->wBandNum,
                            lpOsDep->wCMD, lpOsDep->dwSize, lpOsDep->ImageFrameSize);
        } else {
            log->_MESSAGE_X(kTitle,
                            "lpClipRect (left, top), (right, bottom) = (%d, %d), (%d, %d)\n"
                            "inBMP.WidthBytes = %d\ninBMP.Bits = 0x%p\natBMP\t\t= 0x%p\n"
                            "lpBandRect (left, top), (right, bottom) = (%d, %d), (%d, %d)\n"
                            "lpOsDep = 0x%p\n",
                            lpClipRect->left, lpClipRect->top, lpClipRect->right,
                            lpClipRect->bottom, inBMP->WidthBytes, static_cast<void*>(inBMP->Bits),
                            static_cast<void*>(atBMP), lpBandRect->left, lpBandRect->top,
                            lpBandRect->right, lpBandRect->bottom, static_cast<void*>(lpOsDep));
        }
        // Clamping works on copies, so the caller's rectangles are never changed. The core
        // receives the copies.
        RECT clip = *lpClipRect;
        RECT band = *lpBandRect;
        // Clamping only adds a warning; the band is still sent.
        if (OptimizeParamsBandOut(&clip, &band) != 0) {
            log->_MESSAGE_X(kTitle, "%s", "Warning: Optimized Parameters\n");
        }
        int r = handle->BandOut(&clip, inBMP, atBMP, &band, lpOsDep);
        Closing(log, kTitle, "BandOut", r);
        return r;
    } catch (...) {
        return -10;
    }
}

int TerminatePage(HTOLVA3 handle)
{
    static const char* const kTitle = "MUROAPI2::TerminatePage()";
    CISVLog* log = CheckHandle(handle, kTitle);
    if (log == nullptr) {
        return -5;
    }
    try {
        log->_MESSAGE_X(kTitle, "%s", "");
        int r = handle->TerminatePage();
        Closing(log, kTitle, "TerminatePage", r);
        return r;
    } catch (...) {
        return -10;
    }
}

int TerminatePageEx(HTOLVA3 handle, TPINFOSTRUCT* tpinfo)
{
    static const char* const kTitle = "MUROAPI2::TerminatePageEx()";
    CISVLog* log = CheckHandle(handle, kTitle);
    if (log == nullptr) {
        return -5;
    }
    try {
        // tpinfo is required here, unlike TerminatePage, which takes no information.
        if (tpinfo == nullptr) {
            log->_MESSAGE_X(kTitle, "illegal parameter   ErrorCode=%d\n\n", -1);
            return -1;
        }
        log->_MESSAGE_X(kTitle, "[TPINFOSTRUCT]\nversion(structure version) = %d\nbAbort = %d\n",
                        tpinfo->version, tpinfo->bAbort);
        int r = handle->TerminatePageEx(tpinfo);
        Closing(log, kTitle, "TerminatePageEx", r);
        return r;
    } catch (...) {
        return -10;
    }
}

int DestroyJob(HTOLVA3 handle)
{
    static const char* const kTitle = "MUROAPI2::DestroyJob()";
    CISVLog* log = CheckHandle(handle, kTitle);
    if (log == nullptr) {
        return -5;
    }
    // r keeps the core's answer, or -10 if it threw, so the cleanup below runs in every case.
    int r;
    try {
        log->_MESSAGE_X(kTitle, "%s", "");
        r = handle->DestroyJob();
        if (r != 0) {
            log->_MESSAGE_X(kTitle, "failed to CTolva::DestroyJob()   ErrorCode=%d\n\n", r);
        }
        log->_MESSAGE_X(kTitle, "End   ErrorCode=%d\n\n", r);
    } catch (...) {
        r = -10;
    }
    // The handle is invalid afterwards whatever the core answered.
    handle->SetCISVLog(nullptr);
    // The log is freed after being detached from the handle.
    delete log;
    try {
        // A throw while destroying the handle still returns, with -10.
        delete handle;
    } catch (...) {
        r = -10;
    }
    return r;
}

int GetInkAmount(HTOLVA3 handle, UINT* out)
{
    static const char* const kTitle = "MUROAPI2::GetInkAmount()";
    CISVLog* log = CheckHandle(handle, kTitle);
    if (log == nullptr) {
        return -5;
    }
    try {
        log->_MESSAGE_X(kTitle, "%s", "");
        // The output pointer is checked after the start message, so a null output is logged as an
        // illegal parameter.
        if (out == nullptr) {
            log->_MESSAGE_X(kTitle, "illegal parameter   ErrorCode=%d\n\n", -1);
            return -1;
        }
        int r = handle->GetInkAmount(out);
        Closing(log, kTitle, "GetInkAmount", r);
        return r;
    } catch (...) {
        return -10;
    }
}

// ---------------------------------------------------------------------------
// Calibration tool
// ---------------------------------------------------------------------------

namespace {

// Upper bound of a tool argument: 4096 characters are accepted, 4097 are refused.
constexpr std::size_t kMaxToolText = 4096;

// A text the tool may be handed: present, not too long, free of control
// characters and not mistakable for a switch.
bool IsSafeArgument(const char* s)
{
    // An empty text or one starting with '-' is refused, so the tool cannot read it as an option.
    if (s == nullptr || s[0] == '-' || s[0] == '\0') {
        return false;
    }
    std::size_t n = 0;
    for (const char* p = s; *p != '\0'; ++p, ++n) {
        auto c = static_cast<unsigned char>(*p);
        // Bytes below 0x20 and 0x7F are refused; bytes from 0x80 upward pass.
        if (c < 0x20 || c == 0x7F || n >= kMaxToolText) {
            return false;
        }
    }
    return true;
}

// Exit status of the tool as the interface counts it: the program's own
// status; 127 when it could not be started; 10000 when it ended by a
// signal.
int RunTool(const std::string& path, const char* printer, const char* directory,
            const char* option)
{
    // argv[0] is the tool path, followed by printer, directory and option. posix_spawn takes char*
    // const arrays, hence the const_cast.
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(printer),
                    const_cast<char*>(directory), const_cast<char*>(option), nullptr};
    pid_t pid = -1;
    // The tool is started directly, without a shell, so spaces or quotes stay inside their
    // argument. A spawn failure answers 127, which ConvertISVTool_Error maps to -10127.
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return 127;
    }
    int status = 0;
    pid_t w;
    // Waiting is repeated when a signal interrupts it; any other wait failure answers 10000.
    do {
        w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w < 0) {
        return 10000;
    }
    // A normal exit answers its status; ending by a signal answers 10000, which maps to -10000.
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 10000;
}

}  // namespace

int GetCalibData(tag_CalibDataReq_1* request)
{
    static const char* const kTitle = "MUROAPI2::GetCalibData()";
    if (request == nullptr) {
        // A null request answers -1 before any log exists.
        return -1;
    }
    CISVLog* log = nullptr;
    try {
        log = new CISVLog();
        log->_MESSAGE_X(kTitle, "%s", "");
        const char* dir = request->lpszToolDir;
        // The tool directory must be absolute, and it and both names must pass the argument check.
        if (dir == nullptr || dir[0] != '/' || !IsSafeArgument(dir) ||
            !IsSafeArgument(request->lpszPrinterName) ||
            !IsSafeArgument(request->lpszDirectoryPath)) {
            log->_MESSAGE_X(kTitle, "illegal parameter   ErrorCode=%d\n\n", -1);
            delete log;
            return -1;
        }
        {
            // The names are stored before the tool runs and stay stored even if every run fails.
            std::lock_guard<std::mutex> lock(g_calibMutex);
            g_printerName = request->lpszPrinterName;
            g_directoryPath = request->lpszDirectoryPath;
            g_calibNames = true;
        }
        // nConnectType 1 selects "D/isvtool_lan" for a tool directory D; any other value selects
        // "D/isvtool_usb".
        bool network = request->nConnectType == 1;
        std::string path = std::string(dir) + "/isvtool_" + (network ? "lan" : "usb");
        struct Run {
            const char* option;
            const char* message;
        };
        static const Run kNetwork[] = {{"-c", "Error1   ErrorCode=%d\n\n"},
                                       {"-b", "Error2   ErrorCode=%d\n\n"},
                                       {"-i", "Error3   ErrorCode=%d\n\n"}};
        static const Run kUsb[] = {{"-b", "Error4   ErrorCode=%d\n\n"}};
        const Run* runs = network ? kNetwork : kUsb;
        int count = network ? 3 : 1;
        int flag = 0;
        // Runs go in order. Status 1 stops at once with the run's message and -10001. Other
        // failures only set flag, a later one replacing an earlier one: statuses 0, 4, 0 give
        // -10004, and 3 then 7 give -10007.
        for (int i = 0; i < count; ++i) {
            int s = RunTool(path, request->lpszPrinterName, request->lpszDirectoryPath,
                            runs[i].option);
            if (s == 1) {
                log->_MESSAGE_X(kTitle, runs[i].message, 1);
                delete log;
                return ConvertISVTool_Error(1);
            }
            if (s != 0) {
                int code = ConvertISVTool_Error(s);
                // A status the table does not know still is a failure.
                flag = code != 0 ? code : -10000;
            }
        }
        // flag is still 0 when every run exited with 0.
        log->_MESSAGE_X(kTitle, "End   Error_Flag=%d", flag);
        delete log;
        return flag;
    } catch (...) {
        // The log may still be null here if its own creation threw; deleting null does nothing.
        delete log;
        return -10000;
    }
}
