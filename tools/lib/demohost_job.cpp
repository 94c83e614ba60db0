/*
 * Drives a dynamically loaded printer driver through one single-page print job and can preview
 * what it printed. Entry points are bound by name into a QrcgApiTable, then runDemoJob calls
 * Initialize, SetResource, SetPrintOption for each setting, StartJob, StartPage, RasterOut for
 * each page line, EndPage, EndJob and finally Release. The driver's output reaches a replacement
 * file through the writeStream callback, which shares the file-scope g_output and g_written with
 * runDemoJob, and the file is committed only on success. LogWatch prints what the library's log
 * gained after a failed call, and decodeDemoStream and writeDemoPreview decode the written stream
 * into a PNG.
 */
#include "tools/lib/demohost_job.h"

#include "core/resmgr.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/tool_cli.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <ctime>

namespace qrtools {

namespace {

// The print stream goes to one file per job.
std::FILE* g_output = nullptr;
// Bytes accepted by writeStream since StartJob reset it; used to tell whether job framing was
// already written and for the progress and summary lines.
long long g_written = 0;
// Set from each job before Initialize; when true hostTime reports one constant time, so runs with
// equal inputs get equal time stamps.
bool g_fixedClock = false;

// The library's output sink: it returns the size only when every byte was written, and -1 when no
// file is open, the size is negative or the write was short, so g_written counts full writes only.
QRN_INT32 writeStream(const QRN_UINT8* data, QRN_INT32 size)
{
    if (g_output == nullptr || size < 0)
        return -1;
    const std::size_t n = std::fwrite(data, 1, static_cast<std::size_t>(size), g_output);
    if (n != static_cast<std::size_t>(size))
        return -1;
    g_written += size;
    return size;
}

void* hostAlloc(QRN_UINT32 size)
{
    return std::malloc(size);
}

void hostFree(void* p)
{
    std::free(p);
}

// tm gives years from 1900 and months from 0, so tm_mon 0 becomes month 1 here.
QRN_INT32 hostTime(QRN_LOCAL_TIME* t)
{
    if (g_fixedClock) {
        *t = QRN_LOCAL_TIME{2000, 1, 1, 0, 0, 0};
        return 0;
    }
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    *t = QRN_LOCAL_TIME{static_cast<QRN_UINT16>(tm.tm_year + 1900), static_cast<QRN_UINT8>(tm.tm_mon + 1),
                        static_cast<QRN_UINT8>(tm.tm_mday),         static_cast<QRN_UINT8>(tm.tm_hour),
                        static_cast<QRN_UINT8>(tm.tm_min),          static_cast<QRN_UINT8>(tm.tm_sec)};
    return 0;
}

// The library reads its resource file itself; these are never called.
QRN_INT32 resOpen(const char*) { return -1; }
QRN_INT32 resRead(QRN_INT32, void*, QRN_INT32) { return -1; }
QRN_INT32 resSeek(QRN_INT32, QRN_INT32, QRN_SEEK) { return -1; }
QRN_INT32 resClose(QRN_INT32) { return -1; }

// The first field carries the struct's own size, followed by the callbacks in the struct's order.
const QRN_RES_FUNC kCallbacks{static_cast<QRN_INT32>(sizeof(QRN_RES_FUNC)), hostAlloc, hostFree, hostTime,
                              resOpen, resRead, resSeek, resClose};

// Asks twice: first for the count with a null array, then for the names. An option whose list
// fails or has a negative count is unknown; for PageSize, any choice starting with "custom." (any
// case) passes without being listed.
bool knownChoice(const QrcgApiTable& api, const std::string& option, const std::string& choice)
{
    QRN_INT32 n = 0;
    if (api.GetChoiceList(option.c_str(), &n, nullptr) != QRN_ERR_NONE || n < 0)
        return false;
    if (strcasecmp(option.c_str(), "PageSize") == 0 && strncasecmp(choice.c_str(), "custom.", 7) == 0)
        return true;
    std::vector<const char*> list(static_cast<std::size_t>(n));
    if (api.GetChoiceList(option.c_str(), &n, list.data()) != QRN_ERR_NONE)
        return false;
    for (const char* c : list)
        if (c != nullptr && strcasecmp(c, choice.c_str()) == 0)
            return true;
    return false;
}

// Prints one line per option with its choices; options that are null or whose choice list fails
// are skipped, and nothing is printed when the count is zero or below.
void listOptions(const QrcgApiTable& api, std::FILE* log)
{
    QRN_INT32 n = 0;
    if (api.GetOptionList(&n, nullptr) != QRN_ERR_NONE || n <= 0)
        return;
    std::vector<const char*> options(static_cast<std::size_t>(n));
    api.GetOptionList(&n, options.data());
    for (const char* o : options) {
        QRN_INT32 m = 0;
        if (o == nullptr || api.GetChoiceList(o, &m, nullptr) != QRN_ERR_NONE || m < 0)
            continue;
        std::vector<const char*> choices(static_cast<std::size_t>(m));
        api.GetChoiceList(o, &m, choices.data());
        std::fprintf(log, "%s:", o);
        for (const char* c : choices)
            std::fprintf(log, " %s", c);
        std::fprintf(log, "\n");
    }
}

// The last Color setting wins, and the job's settings follow the defaults, so a job's own Color
// overrides "Color"; only Black and Black2 (any case) mean gray.
bool isGray(const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::string color = "Color";
    for (const auto& [o, c] : settings)
        if (strcasecmp(o.c_str(), "Color") == 0)
            color = c;
    return strcasecmp(color.c_str(), "Black") == 0 || strcasecmp(color.c_str(), "Black2") == 0;
}

// What the library's diagnostic log gained during one call: every file of
// the log directory is measured before the call, and on failure the bytes
// appended since (new files whole) are printed.
class LogWatch {
public:
    explicit LogWatch(const std::string& dir) : m_dir(dir) {}

    // Iteration errors go into ec and end the scan early, leaving a partial map, so a file missed
    // here counts as wholly new in report(); non-regular entries are recorded as size 0.
    void mark()
    {
        m_sizes.clear();
        if (m_dir.empty())
            return;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(m_dir, ec))
            m_sizes[e.path().filename().string()] = e.is_regular_file(ec) ? e.file_size(ec) : 0;
    }

    // Prints what the log gained since mark() after a failed `call`.
    void report(const char* call, std::FILE* log) const
    {
        if (m_dir.empty())
            return;
        std::error_code ec;
        std::map<std::string, std::uintmax_t> now;
        for (const auto& e : std::filesystem::directory_iterator(m_dir, ec))
            if (e.is_regular_file(ec))
                now[e.path().filename().string()] = e.file_size(ec);
        bool any = false;
        // A file is shown from its marked size (0 when it was not there before) only if it grew;
        // shrunk or unchanged files are skipped.
        for (const auto& [name, size] : now) {
            const auto before = m_sizes.find(name);
            const std::uintmax_t from = before == m_sizes.end() ? 0 : before->second;
            if (size <= from)
                continue;
            std::ifstream in(m_dir + "/" + name, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(from));
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A newline separates the header from the text unless the text already starts with
            // one; a missing final newline is added below.
            std::fprintf(log, "demohost: the library's log of %s (%s/%s):%s%s", call, m_dir.c_str(), name.c_str(),
                         text.empty() || text[0] == '\n' ? "" : "\n", text.c_str());
            if (!text.empty() && text.back() != '\n')
                std::fprintf(log, "\n");
            any = true;
        }
        if (!any)
            std::fprintf(log, "demohost: the library wrote nothing to its log in %s during %s\n", m_dir.c_str(), call);
    }

private:
    std::string m_dir;
    std::map<std::string, std::uintmax_t> m_sizes;
};

// A symbol the library lacks leaves the slot null, which complete() catches before any call is
// made.
template <typename F>
void bind(void* lib, const char* name, F& slot)
{
    slot = reinterpret_cast<F>(dlsym(lib, name));
}

}  // namespace

// True only when all thirteen entry points resolved.
bool QrcgApiTable::complete() const
{
    return Initialize && Release && GetVersion && SetResource && GetOptionList && GetChoiceList &&
           SetPrintOption && GetPageAttribute && StartJob && StartPage && RasterOut && EndPage && EndJob;
}

QrcgApiTable bindQrcgApi(void* lib)
{
    QrcgApiTable api;
    bind(lib, "qrcgInitialize", api.Initialize);
    bind(lib, "qrcgRelease", api.Release);
    bind(lib, "qrcgGetVersion", api.GetVersion);
    bind(lib, "qrcgSetResource", api.SetResource);
    bind(lib, "qrcgGetOptionList", api.GetOptionList);
    bind(lib, "qrcgGetChoiceList", api.GetChoiceList);
    bind(lib, "qrcgSetPrintOption", api.SetPrintOption);
    bind(lib, "qrcgGetPageAttribute", api.GetPageAttribute);
    bind(lib, "qrcgStartJob", api.StartJob);
    bind(lib, "qrcgStartPage", api.StartPage);
    bind(lib, "qrcgRasterOut", api.RasterOut);
    bind(lib, "qrcgEndPage", api.EndPage);
    bind(lib, "qrcgEndJob", api.EndJob);
    return api;
}

bool libraryHasCore(void* lib)
{
    // True only when all three symbols resolve; missingCoreParts names the absent ones, joined by
    // ", ", and returns "" when none is missing.
    return dlsym(lib, "InitJob") != nullptr && dlsym(lib, "A_QrhtHVN_CreateInstance") != nullptr &&
           dlsym(lib, "ZOTH_StartJob") != nullptr;
}

std::string missingCoreParts(void* lib)
{
    const std::pair<const char*, const char*> parts[] = {
        {"InitJob", "the print-job core"},
        {"A_QrhtHVN_CreateInstance", "the colour and halftone engine"},
        {"ZOTH_StartJob", "the microweave engine"},
    };
    std::string missing;
    for (const auto& [symbol, name] : parts) {
        if (dlsym(lib, symbol) != nullptr)
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += name;
    }
    return missing;
}

// Built once; callers append the job's settings after these, so a later SetPrintOption for the
// same option replaces the default.
const std::vector<std::pair<std::string, std::string>>& demoDefaultSettings()
{
    static const std::vector<std::pair<std::string, std::string>> defaults = {
        {"MediaType", "Plain_Std_Speed"}, {"Color", "Color"},   {"HighSpeed", "Off"},
        {"Mode", "Q-Std"},                {"PageSize", "A4_Roll"}, {"AutoCut", "Off"},
        {"BlackDensity", "100"},          {"ColorDensity", "100"},
    };
    return defaults;
}

// The line is width x bytesPerPixel bytes of white, and only the first min(width, imageWidth)
// pixels are copied, so a null row or a narrow image leaves white. Gray from RGB uses weights
// 299/587/114 with rounding: (255, 0, 0) gives (76245 + 500) / 1000 = 76. A one-channel source is
// copied to all three RGB bytes.
void demoPageLine(const std::uint8_t* row, int imageWidth, int channels, int width, int bytesPerPixel,
                  std::vector<std::uint8_t>& line)
{
    line.assign(static_cast<std::size_t>(width) * bytesPerPixel, 0xFF);
    if (row == nullptr)
        return;
    const int w = std::min(width, imageWidth);
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * channels;
        std::uint8_t* q = &line[static_cast<std::size_t>(x) * bytesPerPixel];
        if (bytesPerPixel == 1) {
            q[0] = channels == 1 ? p[0] : static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
        } else {
            q[0] = p[0];
            q[1] = channels == 1 ? p[0] : p[1];
            q[2] = channels == 1 ? p[0] : p[2];
        }
    }
}

// Rows outside 0..height-1 give a null row and so an all-white line.
void demoPageLine(const PnmImage& image, int y, int width, int bytesPerPixel, std::vector<std::uint8_t>& line)
{
    const std::uint8_t* row = y >= 0 && y < image.height
                                  ? &image.pixels[static_cast<std::size_t>(y) * image.width * image.channels]
                                  : nullptr;
    demoPageLine(row, image.width, image.channels, width, bytesPerPixel, line);
}

// Hands out rows in order and advances m_y; after the last row it returns null with an error.
const std::uint8_t* MemoryImageLines::next(std::string& error)
{
    if (m_y >= m_image.height) {
        error = "no line after the last one";
        return nullptr;
    }
    return &m_image.pixels[static_cast<std::size_t>(m_y++) * m_image.width * m_image.channels];
}

// m_row is sized once to one line and reused, so the pointer from next() holds only until the
// following call.
bool FileImageLines::open(const std::string& path, std::string& error)
{
    if (!m_reader.open(path, error))
        return false;
    m_row.resize(static_cast<std::size_t>(width()) * channels());
    return true;
}

const std::uint8_t* FileImageLines::next(std::string& error)
{
    return m_reader.readLine(m_row.data(), error) ? m_row.data() : nullptr;
}

namespace {

// Why the library would not log into the directory `st` describes ("" when
// it would): it opens the log directory without following a symbolic link
// and takes only a directory of the effective user or root that no one but
// its owner can write.
std::string logDirectoryProblem(const struct stat& st)
{
    // The rules are checked in order and the first one broken is named; when both group and others
    // can write, others is reported, and a mode of 0775 prints as "(mode 0775)".
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "it is not a directory";
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string((st.st_mode & S_IWOTH) != 0 ? "others" : "its group") + " can write it (mode " + mode +
               ")";
    }
    return {};
}

// Creates the directories of `path` that are missing, owner-only; an
// existing one is left as it is.
bool createDirectories(const std::string& path, std::string& error)
{
    // Creates each prefix ending before a '/': "a/b/c" gives "a", "a/b", "a/b/c", and "/x/y"
    // starts at "/x" because the search begins after position 0. EEXIST is accepted for any kind
    // of file, leaving the type check to the lstat that follows; the 0700 mode is further narrowed
    // by the umask.
    for (std::size_t at = 0; at != std::string::npos;) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the log directory " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

// A missing directory is created and then examined again with lstat; an existing one must already
// pass the ownership, permission and access(W_OK | X_OK) checks. Only then is the stripped path
// exported as QRN_LOG_DIR, overwriting any earlier value.
bool enableLibraryLog(const std::string& dir, std::string& error)
{
    // Without trailing slashes a symbolic link shows as one.
    std::string path = dir;
    // A lone "/" is kept as it is.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = "cannot use the log directory " + dir + ": " + std::strerror(errno);
            return false;
        }
        if (!createDirectories(path, error))
            return false;
        if (::lstat(path.c_str(), &st) != 0) {
            error = "cannot use the log directory " + dir + ": " + std::strerror(errno);
            return false;
        }
    }
    std::string problem = logDirectoryProblem(st);
    if (problem.empty() && ::access(path.c_str(), W_OK | X_OK) != 0)
        problem = "this user cannot write into it";
    if (!problem.empty()) {
        error = "the library does not log into " + dir + ": " + problem +
                " (it logs only into a directory, not a symbolic link, of this user or root that no one else "
                "can write)";
        return false;
    }
    if (::setenv("QRN_LOG_DIR", path.c_str(), 1) != 0) {
        error = "cannot set QRN_LOG_DIR";
        return false;
    }
    return true;
}

DemoResult runDemoJob(const QrcgApiTable& api, const DemoJob& job, const PnmImage& image, std::FILE* log)
{
    MemoryImageLines lines(image);
    return runDemoJob(api, job, lines, log);
}

// Returns Listed, Printed, CoreUnavailable or Failed; every path after a successful Initialize
// reaches Release at the end.
DemoResult runDemoJob(const QrcgApiTable& api, const DemoJob& job, DemoImageLines& image, std::FILE* log)
{
    if (!api.complete()) {
        std::fprintf(log, "demohost: the library lacks driver entry points\n");
        return DemoResult::Failed;
    }
    // Set before Initialize because the time callback is handed over in that call.
    g_fixedClock = job.fixedClock;
    LogWatch watch(job.logDirectory);
    watch.mark();
    QRN_ERR_CODE r = api.Initialize("RM600", &kCallbacks);
    if (r != QRN_ERR_NONE) {
        std::fprintf(log, "demohost: qrcgInitialize failed (%d)\n", static_cast<int>(r));
        return DemoResult::Failed;
    }
    QRN_INT32 major = 0, minor = 0;
    api.GetVersion(&major, &minor);
    std::fprintf(log, "demohost: driver interface %d.%d\n", static_cast<int>(major), static_cast<int>(minor));

    // Stays Failed unless a branch of the lambda below sets Listed, CoreUnavailable or Printed.
    DemoResult result = DemoResult::Failed;
    // The stream is written beside the output file and takes its place when
    // the job has ended well (or stopped at its start for want of a core,
    // which its message reports).
    ReplacementFile outFile;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, std::string>> settings = demoDefaultSettings();
    settings.insert(settings.end(), job.settings.begin(), job.settings.end());

    // An immediately invoked lambda, so every early return still falls through to closing the
    // stream, the commit and Release below.
    [&] {
        if (job.listOptions) {
            listOptions(api, log);
            result = DemoResult::Listed;
            return;
        }
        if (api.SetResource(1, job.resourceFile.c_str()) != QRN_ERR_NONE) {
            std::fprintf(log, "demohost: resource file refused\n");
            return;
        }
        // Each setting is checked before it is set, and an unknown one stops the job before the
        // output file is created; SetPrintOption's own result is not checked.
        for (const auto& [option, choice] : settings) {
            if (!knownChoice(api, option, choice)) {
                std::fprintf(log, "demohost: unknown option or choice %s=%s\n", option.c_str(), choice.c_str());
                return;
            }
            api.SetPrintOption(option.c_str(), choice.c_str());
        }

        std::string error;
        // g_output stays null when create fails (its message in error) or when fopen fails; either
        // way the job stops before StartJob.
        if (outFile.create(job.outputFile, error) &&
            (g_output = std::fopen(outFile.path().c_str(), "wbe")) == nullptr)
            error = "cannot write " + job.outputFile;
        if (g_output == nullptr) {
            std::fprintf(log, "demohost: %s\n", error.c_str());
            return;
        }
        // Each mark() comes right before one call, so a report shows only the log output of that
        // call.
        g_written = 0;
        watch.mark();
        r = api.StartJob(writeStream, job.jobName.c_str());
        if (r != QRN_ERR_NONE)
            watch.report("qrcgStartJob", log);
        if (r != QRN_ERR_NONE) {
            // A start failure counts as CoreUnavailable only when the job says the core is absent,
            // the library returns QRN_ERR_OPR_FAIL and some framing was already written; that
            // output is then committed below.
            if (!job.coreAvailable && r == QRN_ERR_OPR_FAIL && g_written > 0) {
                std::fprintf(log,
                             "demohost: this library cannot print yet (its print-job core or engines are missing): the job stopped at its "
                             "start (%lld bytes of job framing in %s)\n",
                             g_written, job.outputFile.c_str());
                result = DemoResult::CoreUnavailable;
            } else {
                std::fprintf(log, "demohost: qrcgStartJob failed (%d)\n", static_cast<int>(r));
            }
            return;
        }
        QRN_INT32 width = 0, height = 0;
        api.GetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_WIDTH, &width);
        api.GetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_HEIGHT, &height);
        // Must match what the library expects for the Color setting, since each RasterOut line is
        // width x bpp bytes.
        const int bpp = isGray(settings) ? 1 : 3;
        std::fprintf(log, "demohost: page %d x %d pixels, %s\n", static_cast<int>(width), static_cast<int>(height),
                     bpp == 1 ? "gray" : "RGB");
        std::FILE* warnings = job.warnings != nullptr ? job.warnings : log;
        if (image.width() > width || image.height() > height)
            std::fprintf(warnings,
                         "demohost: warning: the image (%d x %d pixels) is larger than the page's printable area "
                         "(%d x %d); only its top left %d x %d pixels print\n",
                         image.width(), image.height(), static_cast<int>(width), static_cast<int>(height),
                         std::min(image.width(), static_cast<int>(width)),
                         std::min(image.height(), static_cast<int>(height)));
        // Under half the page's width or height: most likely an image made
        // for a coarser input resolution than this page takes.
        const bool narrow = image.width() * 2 < width;
        // An image 2000 wide on a 4960 wide page gives 4000 < 4960, so it is narrow.
        const bool low = image.height() * 2 < height;
        if (narrow || low) {
            std::string resolution;
            if (job.inputResolutionX > 0 && job.inputResolutionY > 0)
                resolution = "; the page takes its image at " + std::to_string(job.inputResolutionX) +
                             (job.inputResolutionX == job.inputResolutionY
                                  ? std::string()
                                  : " x " + std::to_string(job.inputResolutionY)) +
                             " dpi";
            std::fprintf(warnings,
                         "demohost: warning: the image (%d x %d pixels) covers less than half the %s of the page's "
                         "printable area (%d x %d pixels%s); it prints unscaled in the page's top left corner\n",
                         image.width(), image.height(),
                         narrow && low ? "width and height" : narrow ? "width" : "height", static_cast<int>(width),
                         static_cast<int>(height), resolution.c_str());
        }

        watch.mark();
        bool ok = api.StartPage() == QRN_ERR_NONE;
        if (!ok)
            watch.report("qrcgStartPage", log);
        std::vector<std::uint8_t> line;
        std::string readError;
        const int step = height > 1000 ? (height + 9) / 10 : 0;
        for (int y = 0; ok && y < height; ++y) {
            const std::uint8_t* row = nullptr;
            // Every page line is sent; lines past the image's height get a null row and so go out
            // white.
            if (y < image.height()) {
                row = image.next(readError);
                if (row == nullptr) {
                    std::fprintf(log, "demohost: image line %d: %s\n", y + 1, readError.c_str());
                    ok = false;
                    break;
                }
            }
            demoPageLine(row, image.width(), image.channels(), width, bpp, line);
            watch.mark();
            ok = api.RasterOut(line.data(), static_cast<QRN_INT32>(line.size()), width) == QRN_ERR_NONE;
            if (!ok)
                watch.report("qrcgRasterOut", log);
            if (job.progress != nullptr && step > 0 && ((y + 1) % step == 0 || y + 1 == height)) {
                std::fprintf(job.progress, "demohost: page 1: %d of %d lines, %lld bytes out\n", y + 1,
                             static_cast<int>(height), g_written);
                std::fflush(job.progress);
            }
        }
        watch.mark();
        // EndPage gets 1 when the page was not fully sent, and EndJob is still called after a
        // failure, so the library can close the job.
        const bool pageEnded = api.EndPage(ok ? 0 : 1) == QRN_ERR_NONE;
        if (!pageEnded)
            watch.report("qrcgEndPage", log);
        watch.mark();
        const bool jobEnded = api.EndJob() == QRN_ERR_NONE;
        if (!jobEnded)
            watch.report("qrcgEndJob", log);
        if (ok && pageEnded && jobEnded) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(log, "demohost: printed 1 page, %lld bytes in %s, %.2f s\n", g_written,
                         job.outputFile.c_str(), seconds);
            result = DemoResult::Printed;
        } else {
            std::fprintf(log, "demohost: the job failed (page %s, end of page %s, end of job %s)\n",
                         ok ? "sent" : "refused", pageEnded ? "ok" : "failed", jobEnded ? "ok" : "failed");
        }
    }();

    // The stream is always closed; the output file is replaced only for Printed or
    // CoreUnavailable, and a failed close turns either of these into Failed.
    if (g_output != nullptr) {
        const bool closed = std::fclose(g_output) == 0;
        g_output = nullptr;
        std::string error;
        if (result == DemoResult::Printed || result == DemoResult::CoreUnavailable) {
            if (!closed) {
                std::fprintf(log, "demohost: cannot write %s\n", job.outputFile.c_str());
                result = DemoResult::Failed;
            } else if (!outFile.commit(error)) {
                std::fprintf(log, "demohost: %s\n", error.c_str());
                result = DemoResult::Failed;
            }
        }
    }
    api.Release();
    return result;
}

// Merges settings the same way runDemoJob does, so the resolved mode is the one the job printed
// with.
ModelCombination resolveDemoMode(const DemoJob& job)
{
    std::vector<std::pair<std::string, std::string>> settings = demoDefaultSettings();
    settings.insert(settings.end(), job.settings.begin(), job.settings.end());
    return resolveModelCombination(job.resourceFile, settings);
}

// The mode must resolve with code 0 and an mwMode of 0 or more. The geometry is taken for the low
// byte of mwMode (0x1A3 gives 0xA3), paper source 3 for a roll or 1 otherwise, and microweave type
// 0. A load failure leaves the model empty, which is reported as having no head geometry.
int decodeDemoStream(const DemoJob& job, EscpDecodeResult* decoded, ModelCombination* mode, std::FILE* log)
{
    *mode = resolveDemoMode(job);
    if (mode->code != 0 || mode->mwMode < 0) {
        std::fprintf(log, "demohost: no print mode for the preview (%d)\n", mode->code);
        return 1;
    }
    std::vector<std::uint8_t> model;
    if (qrn_resLoadFile(job.resourceFile.c_str()) == 0) {
        const QrnResourceBlock block = qrn_GetResourceBlock(256, 4000);
        if (block)
            model.assign(block.data(), block.data() + block.size());
    }
    // Unloads whether or not the load succeeded.
    qrn_resUnLoadFile();
    EscpGeometry geometry;
    if (model.empty() || LoadEscpGeometry(model, static_cast<std::uint32_t>(mode->mwMode & 0xFF),
                                                   mode->roll ? 3u : 1u, 0, &geometry) != 0) {
        std::fprintf(log, "demohost: the resource file gives no head geometry for print mode %d\n", mode->mwMode);
        return 1;
    }
    // The page grid, nozzle pitch and dot spacing are the stream's own; the
    // model's geometry names the planes and is checked against the stream.
    std::ifstream in(job.outputFile, std::ios::binary);
    const std::vector<std::uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *decoded = DecodeEscp(stream.data(), stream.size(), geometry);
    // Fails on any byte outside a known command and on a stream with no page.
    if (!decoded->ok() || decoded->pages.empty()) {
        std::fprintf(log, "demohost: the stream does not decode:\n%s", SummarizeEscp(*decoded).c_str());
        return 1;
    }
    return 0;
}

// Only the first page is rendered, at a scale chosen so the widest plane shrinks to at most 1500
// columns.
int writeDemoPreview(const DemoJob& job, const std::string& previewPath, std::FILE* log)
{
    EscpDecodeResult decoded;
    ModelCombination mode;
    if (decodeDemoStream(job, &decoded, &mode, log) != 0)
        return 1;
    const EscpPage& page = decoded.pages.front();
    int columns = 1;
    for (const auto& plane : page.planes)
        columns = std::max(columns, plane.width);
    // Ceiling of columns / 1500: 5760 columns give 7259 / 1500 = 4, so a 1440-column preview; 1500
    // or fewer give 1.
    const int scale = std::max(1, (columns + 1499) / 1500);
    const std::vector<std::uint8_t> png = EncodePng(RenderPreview(page, scale));
    std::string error;
    if (!replaceFile(previewPath, png.data(), png.size(), error)) {
        std::fprintf(log, "demohost: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(log, "demohost: preview of %zu page(s) in %s (1:%d)\n", decoded.pages.size(), previewPath.c_str(), scale);
    return 0;
}

}  // namespace qrtools
