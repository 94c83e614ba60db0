/*
 * Implements the library's exported print interface on one heap-allocated state record (lp_info),
 * using the host's allocator, clock and print-stream callbacks. qrcgInitialize creates the state
 * and binds the model's option handler, and options are then set by name. qrcgStartJob converts
 * the options into the job records, writes the job framing and opens the core job. Each page then
 * runs qrcgStartPage, any number of qrcgRasterOut lines and qrcgEndPage, after which qrcgEndJob
 * closes the job and qrcgRelease frees everything. Raster lines pass through a pipeline into
 * pipeRasterOut, which buffers them two at a time for the core's BandOut, and the core's output
 * returns through print_spool to the host stream.
 */
#include "src/qrcgapi.h"

#include "core/resmgr.h"
#include "src/converter/converter.h"
#include "src/qrcgapi_internal.h"
#include "src/qrcgcore.h"
#include "src/qrcgheap.h"
#include "src/raster/raster-helper.h"
#include "src/raster/raster.h"

#include <atomic>
#include <cstring>

namespace {

// The single library state. It is null before qrcgInitialize and after qrcgRelease, and that null
// is how every entry point tells whether the library is initialised.
_QRCGLIB_INFO_STRUCT* lp_info = nullptr;

// These are the host callbacks copied from qrcgInitialize's resource function table.
// qrnPrintStream is different: qrcgInitialize clears it and only qrcgStartJob sets it.
void* (*qrnMemAlloc)(QRN_UINT32) = nullptr;
void (*qrnMemFree)(void*) = nullptr;
QRN_INT32 (*qrnGetLocalTime)(QRN_LOCAL_TIME*) = nullptr;
QRN_PrintStream qrnPrintStream = nullptr;

// converter_enable_model_option_handler fills this for the model named at initialise, and every
// option call goes through it.
OptionHandlerInterface optionHandlerInterface{};

// Latched to 1 once a stream write is refused or cannot start. From then on PrintStream drops
// every nonempty write, and StartJob and EndJob report failure. Only qrcgInitialize clears it.
std::int32_t streamError = 0;

// How many of the host's callbacks the library is inside. The host's print
// stream and clock are called with the library's records half way through a
// change (a spool buffer being flushed, a job being framed): a call into the
// library from there would free or rebuild what the caller below still
// uses, so every entry point refuses it.
std::atomic<int> hostCallbackDepth{0};

// Scoped counter held around each call into the host, so calledFromHostCallback sees a nonzero
// depth for exactly the length of that call.
class InsideHostCallback {
public:
    InsideHostCallback() { hostCallbackDepth.fetch_add(1); }
    ~InsideHostCallback() { hostCallbackDepth.fetch_sub(1); }
    InsideHostCallback(const InsideHostCallback&) = delete;
    InsideHostCallback& operator=(const InsideHostCallback&) = delete;
};

bool calledFromHostCallback()
{
    return hostCallbackDepth.load() != 0;
}

// These values are returned by qrcgGetVersion.
constexpr QRN_INT32 kVersionMajor = 1;
constexpr QRN_INT32 kVersionMinor = 0;

// The resource file of the core.
constexpr QRN_INT32 kCoreResourceId = 1;

// ---------------------------------------------------------------------------
// Job framing (remote mode)
// ---------------------------------------------------------------------------

// Leaves IEEE 1284.4 packet mode.
constexpr std::uint8_t cmdMagicString[] = {0x00, 0x00, 0x00, 0x1B, 0x01, '@', 'E', 'J', 'L', ' ', '1', '2', '8', '4',
                                           '.',  '4',  0x0A, '@',  'E',  'J', 'L', ' ', ' ', ' ', ' ', ' ', 0x0A};
// StartJob and EndJob write these sequences verbatim. Their lengths come from the array sizes
// through write, so editing one needs no separate count.
constexpr std::uint8_t cmdResetPrinter[] = {0x1B, 0x40};
constexpr std::uint8_t cmdStartRemote[] = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
constexpr std::uint8_t cmdJobStart[] = {0x4A, 0x53, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t cmdHostDriver[] = {0x48, 0x44, 0x03, 0x00, 0x00, 0x03, 0x04};
constexpr std::uint8_t cmdEndRemote[] = {0x1B, 0x00, 0x00, 0x00};
constexpr std::uint8_t cmdLoadData[] = {0x4C, 0x44, 0x00, 0x00};
constexpr std::uint8_t cmdJobEnd[] = {0x4A, 0x45, 0x01, 0x00, 0x00};
// Guards the two longest sequences against an edit that changes their element count.
static_assert(sizeof cmdMagicString == 27 && sizeof cmdStartRemote == 13);

// Passes the whole array to PrintStream, which ignores it once streamError is set. Callers
// therefore check the error once at the end instead of after each command.
template <std::size_t N>
void write(const std::uint8_t (&command)[N])
{
    PrintStream(command, static_cast<std::int32_t>(N));
}

// Without a host clock the zeroed time is written. The year goes high byte first, so a year value
// of 300 becomes the bytes 1 and 44.
void writeTimeStamp()
{
    QRN_LOCAL_TIME t{};
    if (qrnGetLocalTime != nullptr) {
        const InsideHostCallback inside;
        qrnGetLocalTime(&t);
    }
    const std::uint8_t cmd[] = {0x54,
                                0x49,
                                0x08,
                                0x00,
                                0x00,
                                static_cast<std::uint8_t>(t.year >> 8),
                                static_cast<std::uint8_t>(t.year & 0xFF),
                                t.mon,
                                t.day,
                                t.hour,
                                t.min,
                                t.sec};
    write(cmd);
}

void writeJobName(const char* jobName)
{
    // The name is cut to kQrcgJobNameSize - 1 bytes. Its length plus 6 goes in the third header
    // byte, so a 10-byte name gives 16. The name bytes follow the header without a terminator, and
    // a null name writes only the header with length 6.
    const std::size_t n = jobName == nullptr ? 0 : strnlen(jobName, kQrcgJobNameSize - 1);
    const std::uint8_t cmd[] = {0x4A, 0x48, static_cast<std::uint8_t>(n + 6), 0x00, 0, 0, 0, 0, 0, 0};
    write(cmd);
    if (jobName != nullptr)
        PrintStream(reinterpret_cast<const std::uint8_t*>(jobName), static_cast<std::int32_t>(n));
}

// Writes the start framing in a fixed order: the packet-mode exit string, two resets, then a
// remote block holding the time stamp, job start, job name and host driver commands. Because
// streamError latches, a failure in any one write shows up in the single check at the end.
int StartJob(const char* jobName)
{
    write(cmdMagicString);
    write(cmdResetPrinter);
    write(cmdResetPrinter);
    write(cmdStartRemote);
    writeTimeStamp();
    write(cmdJobStart);
    writeJobName(jobName);
    write(cmdHostDriver);
    write(cmdEndRemote);
    return streamError != 0 ? QRN_ERR_OPR_FAIL : QRN_ERR_NONE;
}

// Writes the closing framing, a reset followed by a remote block with the load and job end
// commands. The result is reported the same way as in StartJob.
int EndJob()
{
    write(cmdResetPrinter);
    write(cmdStartRemote);
    write(cmdLoadData);
    write(cmdJobEnd);
    write(cmdEndRemote);
    return streamError != 0 ? QRN_ERR_OPR_FAIL : QRN_ERR_NONE;
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

enum class HostWrite {
    Taken,    // every byte went to the host
    Refused,  // the host failed, or stalled
    Overrun,  // the host claimed more than it was offered
};

// Hands `size` bytes to the host's stream, again while it takes only part of
// them; a host that takes nothing kQrcgMaxIdleWrites times running has
// stalled.
HostWrite writeToHost(const std::uint8_t* data, std::uint64_t size)
{
    std::uint64_t taken = 0;
    int idle = 0;
    while (taken < size) {
        const std::uint64_t left = size - taken;
        // The host's count is a signed 32-bit value, so a larger buffer is offered in pieces. For
        // example, 0x80000000 bytes go as 0x7FFFFFFF and then 1.
        const QRN_INT32 chunk = left > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<QRN_INT32>(left);
        QRN_INT32 r = 0;
        {
            // Marking the call makes any entry point the stream callback calls back into return
            // QRN_ERR_OPR_FAIL.
            const InsideHostCallback inside;
            r = qrnPrintStream(data + taken, chunk);
        }
        if (r < 0)
            return HostWrite::Refused;
        if (r > chunk)
            return HostWrite::Overrun;
        // A zero answer is retried without moving ahead. idle is reset after any progress, so only
        // consecutive empty answers count toward the stall limit.
        if (r == 0) {
            if (++idle >= kQrcgMaxIdleWrites)
                return HostWrite::Refused;
            continue;
        }
        idle = 0;
        taken += static_cast<std::uint64_t>(r);
    }
    return HostWrite::Taken;
}

// Points the core at the single resource file set by qrcgSetResource and sends its output to
// print_spool. resfile is passed by reference because option stores its address, so the caller's
// variable must outlive the core call that reads option.
void fillCoreOption(TOLVAOPT& option, char*& resfile)
{
    resfile = lp_info->core_resfile;
    option.lpszHT_File = nullptr;
    option.lpszMW_File = nullptr;
    option.lppszRsc_File = &resfile;
    option.NumRsc = 1;
    option.lpfuncSpool = print_spool;
    option.hParam = nullptr;
}

void freeBandBuffer()
{
    // Width zero makes the next pipeRasterOut allocate again, and a second call finds Bits null
    // and frees nothing.
    if (lp_info->multiband.Bits != nullptr && qrnMemFree != nullptr)
        qrnMemFree(lp_info->multiband.Bits);
    lp_info->multiband.Bits = nullptr;
    lp_info->multiband.WidthBytes = 0;
}

void freePage()
{
    // Both handles are nulled because qrcgStartPage refuses to open a page while either is set.
    qrcg_raster_free(lp_info->raster_h);
    lp_info->raster_h = nullptr;
    raster_helper_destroy_pipeline(lp_info->pipeline);
    lp_info->pipeline = nullptr;
}

// Hands the lines between top and bottom of abs_print_area to the core.
int sendBand(int top, int bottom, int width)
{
    // clip_area is always the buffer's two lines across width pixels. abs_print_area gives which
    // page lines they are, for example top 4 and bottom 6 for the third pair.
    lp_info->clip_area = RECT{0, 0, width, 2};
    lp_info->abs_print_area = RECT{0, top, width, bottom};
    return qrcg_core().BandOut(lp_info->core_handle, &lp_info->clip_area, &lp_info->multiband, nullptr,
                               &lp_info->abs_print_area, nullptr);
}

// The short job that closes a duplex sequence.
void dummyJob()
{
    // Opens a core job under EXOPT_BJ and destroys it at once between the framing commands, so no
    // page is sent. EndJob is written only when the core reports success.
    lp_info->job.ex_option |= EXOPT_BJ;
    if (StartJob(lp_info->job_name) != 0)
        return;
    TOLVAOPT option{};
    char* resfile = nullptr;
    fillCoreOption(option, resfile);
    HTOLVA3 handle = nullptr;
    qrcg_core().InitJob(&handle, &lp_info->job, &option);
    lp_info->core_handle = handle;
    if (handle == nullptr)
        return;
    const int r = qrcg_core().DestroyJob(handle);
    lp_info->core_handle = nullptr;
    if (r == 0)
        EndJob();
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal entry points
// ---------------------------------------------------------------------------

_QRCGLIB_INFO_STRUCT* qrcg_state()
{
    return lp_info;
}

std::int32_t qrcg_stream_error()
{
    return streamError;
}

std::int32_t PrintStream(const std::uint8_t* data, std::int32_t size)
{
    // Returns size on success and -1 on failure. A zero size returns 0 without reaching the host,
    // even after an error, and a negative size returns -1.
    if (streamError != 0 || size <= 0)
        return size == 0 ? 0 : -1;
    // A missing stream or null data latches the error, just as a refusal does.
    if (qrnPrintStream == nullptr || data == nullptr) {
        streamError = 1;
        return -1;
    }
    const HostWrite w = writeToHost(data, static_cast<std::uint64_t>(size));
    // A failed or stalled host ends the stream; a write whose count no longer
    // adds up (more taken than offered) fails alone.
    if (w == HostWrite::Refused)
        streamError = 1;
    return w == HostWrite::Taken ? size : -1;
}

BOOL print_spool(HANDLE /*hParam*/, LPBYTE pBuf, DWORD cbBuf)
{
    // Called by the core for its output. Unlike PrintStream, it neither checks nor sets
    // streamError.
    if (qrnPrintStream == nullptr || (pBuf == nullptr && cbBuf != 0))
        return 0;
    if (writeToHost(pBuf, cbBuf) != HostWrite::Taken)
        return 0;
    // Success is a positive count, capped to the BOOL range. An empty buffer returns 1 so that it
    // still counts as written.
    return cbBuf > 0x7FFFFFFFu ? 0x7FFFFFFF : (cbBuf == 0 ? 1 : static_cast<BOOL>(cbBuf));
}

int pipeRasterOut(void* /*handle*/, const std::uint8_t* data, int dataSize, int pixelCount)
{
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    // A negative size or null data is treated as an empty line, which still uses a slot and counts
    // as a line.
    if (dataSize < 0 || (data == nullptr && dataSize > 0))
        dataSize = 0;
    // Each line is padded to a multiple of 4 bytes, so 10 bytes give a stride of 12. The two-line
    // buffer is regrown only for a longer line. The new one is allocated before the old one is
    // freed, so a failed allocation keeps the old buffer.
    const std::size_t stride = (static_cast<std::size_t>(dataSize) + 3) & ~static_cast<std::size_t>(3);
    if (stride > lp_info->multiband.WidthBytes) {
        if (stride * 2 > 0xFFFFFFFFu || qrnMemAlloc == nullptr)
            return QRN_ERR_MEMORY_ALLOCATION;
        auto* bits = static_cast<BYTE*>(qrnMemAlloc(static_cast<QRN_UINT32>(stride * 2)));
        if (bits == nullptr)
            return QRN_ERR_MEMORY_ALLOCATION;
        freeBandBuffer();
        lp_info->multiband.Bits = bits;
        lp_info->multiband.WidthBytes = static_cast<UINT>(stride);
        std::memset(bits, 0xFF, stride * 2);
    }

    const int i = lp_info->abs_print_area.bottom;
    if (i >= lp_info->printable_rasters)
        return QRN_ERR_NONE;
    if (i % 2 == 0 && i >= 2) {
        if (sendBand(i - 2, i, pixelCount) != 0)
            return QRN_ERR_OPR_FAIL;
        lp_info->abs_print_area.top = i;
    }
    const std::size_t widthBytes = lp_info->multiband.WidthBytes;
    if (widthBytes > 0) {
        BYTE* slot = lp_info->multiband.Bits + static_cast<std::size_t>(i % 2) * widthBytes;
        // The slot is refilled first so a shorter line leaves no bytes of the line before it.
        std::memset(slot, 0xFF, widthBytes);
        if (dataSize > 0)
            std::memcpy(slot, data, static_cast<std::size_t>(dataSize));
    }
    lp_info->abs_print_area.bottom = i + 1;
    lp_info->line_pixels = pixelCount;
    return QRN_ERR_NONE;
}

// ---------------------------------------------------------------------------
// Exported interface
// ---------------------------------------------------------------------------

QRN_ERR_CODE qrcgInitialize(const char* modelName, const QRN_RES_FUNC* resFuncPtrs)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    // The state in use stays as it is.
    if (lp_info != nullptr)
        return QRN_ERR_OPR_FAIL;  // already initialised: the state in use stays as it is
    if (resFuncPtrs == nullptr)
        return QRN_ERR_INV_FUNCPTR;
    qrnMemAlloc = resFuncPtrs->memAlloc;
    qrnMemFree = resFuncPtrs->memFree;
    qrnGetLocalTime = resFuncPtrs->getLocalTime;
    if (resFuncPtrs->memAlloc == nullptr || resFuncPtrs->memFree == nullptr || resFuncPtrs->getLocalTime == nullptr ||
        resFuncPtrs->resOpen == nullptr || resFuncPtrs->resRead == nullptr || resFuncPtrs->resSeek == nullptr ||
        resFuncPtrs->resClose == nullptr)
        return QRN_ERR_INV_FUNCPTR;

    auto* info = static_cast<_QRCGLIB_INFO_STRUCT*>(qrnMemAlloc(sizeof(_QRCGLIB_INFO_STRUCT)));
    if (info == nullptr)
        return QRN_ERR_MEMORY_ALLOCATION;
    // Zeroing the record makes every handle, buffer and resource path start null.
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    lp_info = info;
    streamError = 0;
    qrnPrintStream = nullptr;
    qrcg_heap_set_extern_functions(resFuncPtrs->memAlloc, resFuncPtrs->memFree);

    // The handler is chosen by model name. Its init then gives the job, page and extra records
    // their initial state, which options left unset keep.
    converter_enable_model_option_handler(modelName, &optionHandlerInterface);
    optionHandlerInterface.init_option_handler();
    optionHandlerInterface.init_print_param(&info->job, &info->page, &info->extra);
    return QRN_ERR_NONE;
}

void qrcgGetVersion(QRN_INT32* major, QRN_INT32* minor)
{
    if (major != nullptr)
        *major = kVersionMajor;
    if (minor != nullptr)
        *minor = kVersionMinor;
}

QRN_ERR_CODE qrcgSetResource(QRN_INT32 resID, const char* resPath)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    if (resPath == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    const std::size_t length = std::strlen(resPath);
    if (length >= 0xFFFFFFFFu)
        return QRN_ERR_INV_ARGUMENT;
    auto* copy = static_cast<char*>(qrnMemAlloc(static_cast<QRN_UINT32>(length + 1)));
    if (copy == nullptr)
        return QRN_ERR_MEMORY_ALLOCATION;
    std::memcpy(copy, resPath, length + 1);
    // Only the core resource id is accepted. A new path frees and replaces the earlier copy.
    if (resID != kCoreResourceId) {
        qrnMemFree(copy);
        return QRN_ERR_INV_ARGUMENT;
    }
    if (lp_info->core_resfile != nullptr)
        qrnMemFree(lp_info->core_resfile);
    lp_info->core_resfile = copy;
    return QRN_ERR_NONE;
}

QRN_ERR_CODE qrcgGetOptionList(QRN_INT32* optionCount, const char** optionList)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    if (optionCount == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    return optionHandlerInterface.get_option_list(optionCount, optionList);
}

QRN_ERR_CODE qrcgGetChoiceList(const char* option, QRN_INT32* choiceCount, const char** choiceList)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    if (option == nullptr || choiceCount == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    return optionHandlerInterface.get_choice_list(option, choiceCount, choiceList);
}

QRN_ERR_CODE qrcgSetPrintOption(const char* option, const char* choice)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    if (option == nullptr || choice == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    // Any nonzero answer from the handler becomes QRN_ERR_INV_ARGUMENT.
    if (optionHandlerInterface.set_option_choice_by_order(option, choice) != 0)
        return QRN_ERR_INV_ARGUMENT;
    return QRN_ERR_NONE;
}

QRN_ERR_CODE qrcgGetPageAttribute(QRN_INT32 id, QRN_INT32* value)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    if (value == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    // Only -1 from the converter counts as a failure.
    if (converter_get_page_attribute(id, value, &lp_info->extra) == -1)
        return QRN_ERR_INV_ARGUMENT;
    return QRN_ERR_NONE;
}

QRN_ERR_CODE qrcgStartJob(QRN_PrintStream printStream, const char* jobName)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr || lp_info->core_handle != nullptr)
        return QRN_ERR_OPR_FAIL;  // no state, or a job is open
    // The name must end within kQrcgJobNameSize bytes, so it fits job_name together with its
    // terminator.
    if (printStream == nullptr || jobName == nullptr || strnlen(jobName, kQrcgJobNameSize) >= kQrcgJobNameSize)
        return QRN_ERR_INV_ARGUMENT;
    // Options are converted before anything is written, so a rejected combination fails without
    // touching the host stream.
    if (optionHandlerInterface.convert_print_param(&lp_info->job, &lp_info->page, &lp_info->extra) != 0)
        return QRN_ERR_INV_ARGUMENT;

    qrnPrintStream = printStream;
    lp_info->job.ex_option |= EXOPT_NJ;
    std::memset(lp_info->job_name, 0, sizeof lp_info->job_name);
    std::memcpy(lp_info->job_name, jobName, strnlen(jobName, kQrcgJobNameSize - 1));
    // Page numbering restarts at 1 for each job, and qrcgEndPage advances it.
    lp_info->extra.pagenum = 1;

    TOLVAOPT option{};
    char* resfile = nullptr;
    fillCoreOption(option, resfile);

    if (StartJob(lp_info->job_name) != 0)
        return QRN_ERR_OPR_FAIL;

    HTOLVA3 handle = nullptr;
    const int r = qrcg_core().InitJob(&handle, &lp_info->job, &option);
    // When InitJob fails the framing has already been written, but core_handle stays null, so
    // qrcgStartJob does not refuse a later call.
    lp_info->core_handle = r == 0 ? handle : nullptr;
    // Dropping the band buffer makes the job's first line allocate one sized to its own width.
    freeBandBuffer();
    return r != 0 ? QRN_ERR_OPR_FAIL : QRN_ERR_NONE;
}

QRN_ERR_CODE qrcgStartPage(void)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr || lp_info->pipeline != nullptr || lp_info->raster_h != nullptr)
        return QRN_ERR_OPR_FAIL;  // no state, or a page is open

    QrcgPageInfo pageinfo{};
    pageinfo.size = sizeof(QrcgPageInfo);
    const QrcgRasterInit init{nullptr, pipeRasterOut};

    lp_info->abs_print_area = RECT{0, 0, 0, 0};
    // pipeRasterOut accepts only this many lines, the job's source print height.
    lp_info->printable_rasters = lp_info->job.src_print_area_ex.y;
    lp_info->line_pixels = 0;

    if (converter_set_rasterinfo_from_parameter(&pageinfo, &lp_info->job, &lp_info->page, &lp_info->extra) != 0)
        return QRN_ERR_OPR_FAIL;
    // With the page information given, the pipeline and its line driver
    // fail only when the host refuses an allocation.
    lp_info->pipeline = raster_helper_create_pipeline(&pageinfo);
    if (lp_info->pipeline == nullptr)
        return QRN_ERR_MEMORY_ALLOCATION;
    if (qrcg_raster_init(&lp_info->raster_h, &init, lp_info->pipeline) != 0)
        return QRN_ERR_MEMORY_ALLOCATION;
    if (qrcg_core().InitPage(lp_info->core_handle, &lp_info->page) != 0)
        return QRN_ERR_OPR_FAIL;
    return QRN_ERR_NONE;
}

QRN_ERR_CODE qrcgRasterOut(const QRN_UINT8* data, QRN_INT32 dataSize, QRN_INT32 pixelCount)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    // Without an open page the line is accepted and dropped.
    if (lp_info->raster_h == nullptr)
        return QRN_ERR_NONE;
    if (data == nullptr)
        return QRN_ERR_INV_ARGUMENT;  // a null line would end the page
    int lines = 0;
    return static_cast<QRN_ERR_CODE>(qrcg_raster_print(lp_info->raster_h, data, dataSize, pixelCount, &lines));
}

QRN_ERR_CODE qrcgEndPage(QRN_BOOL bAbort)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    // The page number advances even for an aborted page or when no page is open.
    lp_info->extra.pagenum += 1;
    if (lp_info->raster_h != nullptr) {
        int lines = 0;
        // A null line ends the page in the raster driver before the last band is taken.
        qrcg_raster_print(lp_info->raster_h, nullptr, 0, 0, &lines);
    }

    TPINFOSTRUCT tpinfo{};
    tpinfo.version = 1;
    tpinfo.bAbort = bAbort;

    // Only a page that is not aborted sends the lines left after the last even flush. For example,
    // 7 lines leave top 6 and bottom 7, so one line is sent, while 6 lines leave top 4 and bottom
    // 6.
    if (bAbort == 0) {
        const int top = lp_info->abs_print_area.top;
        const int bottom = lp_info->abs_print_area.bottom;
        if (bottom - top > 0 && bottom <= lp_info->printable_rasters)
            sendBand(top, bottom, lp_info->line_pixels);
    }
    const int r = qrcg_core().TerminatePageEx(lp_info->core_handle, &tpinfo);
    // The page's driver and pipeline are freed whether or not the core ended the page.
    freePage();
    return r != 0 ? QRN_ERR_OPR_FAIL : QRN_ERR_NONE;
}

QRN_ERR_CODE qrcgEndJob(void)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_OPR_FAIL;
    const int r = qrcg_core().DestroyJob(lp_info->core_handle);
    lp_info->core_handle = nullptr;  // the core frees the job whatever it answers
    freeBandBuffer();
    if (r != 0)
        return QRN_ERR_OPR_FAIL;
    // The closing framing is written only after the core destroys the job cleanly.
    return static_cast<QRN_ERR_CODE>(EndJob());
}

QRN_ERR_CODE qrcgRelease(void)
{
    if (calledFromHostCallback())
        return QRN_ERR_OPR_FAIL;
    if (lp_info == nullptr)
        return QRN_ERR_NONE;
    // A page and a job the host left open are ended first: the page as
    // aborted, the job with its end commands.
    if (lp_info->core_handle != nullptr) {
        if (lp_info->raster_h != nullptr || lp_info->pipeline != nullptr)
            qrcgEndPage(1);
        qrcgEndJob();
    }
    // Runs after any open job has been ended, using the host stream the last job set.
    if (lp_info->extra.share.duplex != 0)
        dummyJob();
    freePage();
    freeBandBuffer();
    // The resource file stays open from the job start for the job's
    // lookups; nothing reads it once the state is gone.
    qrn_resUnLoadFile();
    if (lp_info->core_resfile != nullptr)
        qrnMemFree(lp_info->core_resfile);
    lp_info->core_resfile = nullptr;
    // No extra record is passed, so the handler frees only from the job and page records.
    optionHandlerInterface.free_print_param(&lp_info->job, &lp_info->page, nullptr);
    qrnMemFree(lp_info);
    // With the state null, qrcgInitialize can run again.
    lp_info = nullptr;
    return QRN_ERR_NONE;
}
