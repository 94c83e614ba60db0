// One whole job through the driver interface: an A2 page of RGB lines at
// 300 dpi in (a photo-like sample), printer bytes out to a counting sink,
// on the library's own engines and the model's resource file. Print classes
// 1200 x 1200 two-bit and 2400 x 1200 one-bit, each with ordered dither
// (halftone type 3), error diffusion (5) and hybrid error diffusion (6);
// the model file pairs only some of these, so the jobs run on variants of
// it that give both classes the type (modelResourceFileWithHalftones).
// Hybrid error diffusion runs on the per-channel path (one halftone thread
// per ink); the job's threads are held to the first `cores` CPUs the
// process may use, so that 1 core gives its single-core speed and more
// cores its scaling. Types 3 and 5 run in the calling thread only.
//
// Counters of each run (one page per run; the manual time is the job's
// wall time without the measuring work below):
//   Mdots_s       printed ink dots per second, in millions: printer pixels
//                 of the printable area (input pixels x the printer's
//                 resolution / 300 across and down) x the print mode's inks
//                 (its plane count);
//   ns_dot        nanoseconds of wall time per printed ink dot;
//   wall_s, cpu_s the job's wall time and its CPU time (all threads), in
//                 seconds, both without the measuring work;
//   conv, bin, weave, rle, other
//                 shares of the job's CPU time (all threads, from
//                 getrusage) in colour conversion, binarization, weaving
//                 and compression, each the CPU time of its calls on their
//                 threads; see "Phases" below;
//   efficiency    per-channel path: Mdots_s over that of the same class and
//                 type on one core, divided by the cores (1: perfect
//                 scaling);
//   heap_MiB      peak of the bytes live on the heap from the driver's
//                 initialization to its release, over what was live before
//                 (a counting malloc: usable size of every block);
//   hwm_MiB       peak resident set over the same span (VmHWM after a reset
//                 through /proc/self/clear_refs), over the resident set
//                 before it;
//   alloc_line    heap allocations (malloc, calloc, realloc, aligned) made
//                 inside the page's line calls, per line;
//   out_MiB       printer bytes the sink counted.
//
// Phases, measured by pass-through tables over the library's own engine
// entries, bound through the core's engine tables (Tolva_Bind):
//   - the colour engine's convert-only call (per-channel path) is
//     conversion; a per-channel instance's halftone call (ink planes in) is
//     binarization;
//   - on the one-thread path one halftone call does both; every fourth call
//     is repeated by the convert-only call of a second instance of the same
//     print mode, whose time x 4 is the conversion share and is taken off
//     the halftone time for binarization (and off the job's time and CPU);
//   - the microweave engine's draw call holds weaving, compression and the
//     hand-over of its commands to the spooler; its run-length encoder is
//     timed on the side: every eighth raster handed to the draw call is
//     encoded plane by plane with the print mode's encoder and threshold,
//     and that time x 8 x the mode's overlap (each raster is encoded once
//     per pass that prints it, masked) is the compression share; weaving is
//     the draw time less that estimate;
//   - other is what is left: the core's pixel conversion and band copies,
//     the spooler, thread hand-offs and job set-up.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/hvn80dll.h"
#include "core/tolva.h"
#include "core/zothdll.h"
#include "engine/HVN8Api.h"
#include "microweave/zoth_escpcommand.h"
#include "src/qrcgapi.h"
#include "tools/lib/halftone_variant.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/pnm.h"
#include "tools/lib/zoth_test_host.h"

// ---------------------------------------------------------------------------
// Counting allocator: the process's malloc family, counted while a job runs.
// ---------------------------------------------------------------------------

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<bool> g_track{false};
std::atomic<long long> g_allocs{0};
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Took(void* p)
{
    if (p == nullptr || !g_track.load(std::memory_order_relaxed))
        return;
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    const long long live = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                           static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void Gave(void* p)
{
    if (p != nullptr && g_track.load(std::memory_order_relaxed))
        g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(std::size_t n)
{
    void* p = __libc_malloc(n);
    Took(p);
    return p;
}
void* calloc(std::size_t n, std::size_t size)
{
    void* p = __libc_calloc(n, size);
    Took(p);
    return p;
}
void* realloc(void* old, std::size_t n)
{
    Gave(old);
    void* p = __libc_realloc(old, n);
    Took(p != nullptr ? p : (n != 0 ? old : nullptr));
    return p;
}
void free(void* p)
{
    Gave(p);
    __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n)
{
    void* p = __libc_memalign(align, n);
    Took(p);
    return p;
}
void* aligned_alloc(std::size_t align, std::size_t n)
{
    return memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n)
{
    void* p = memalign(align, n);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

using Clock = std::chrono::steady_clock;

long long NsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
}

// CPU time of the calling thread: the phases are CPU time, so that threads
// sharing fewer cores than they are do not count their waits for a core.
long long ThreadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// ---------------------------------------------------------------------------
// Phase timing over the engines' entries
// ---------------------------------------------------------------------------

constexpr int kConvSample = 4;  // one-thread path: every 4th halftone call is also converted
constexpr int kRleSample = 8;   // every 8th raster is also run-length encoded

struct Phases {
    std::atomic<long long> halftoneNs{0};   // main instance's halftone calls (conversion + binarization)
    std::atomic<long long> convertNs{0};    // convert-only calls of the job (per-channel path)
    std::atomic<long long> channelNs{0};    // per-channel instances' halftone calls
    std::atomic<long long> convSampleNs{0}; // side conversions of sampled halftone calls
    std::atomic<long long> drawNs{0};       // microweave draw calls
    std::atomic<long long> rleSampleNs{0};  // side encoding of sampled rasters
    std::atomic<long long> channelCalls{0};
    long long halftoneCalls = 0;
    long long sampledCalls = 0;
    long long draws = 0;
    long long sampledRasters = 0;
    long long rasters = 0;
    // Colour engine: the job's main instance and its conversion twin.
    void* main = nullptr;
    void* twin = nullptr;
    std::vector<std::vector<unsigned char>> twinInk;
    std::vector<unsigned char*> twinInkPtr;
    // Microweave: the print mode's encoder threshold.
    int rleThreshold = 1;
    std::vector<std::uint8_t> rleOut;
    qrtools::ZothHost zothHost;
};

Phases* g_ph = nullptr;

int TimedCreate(void** instance, const _HVN_IMAGE_INFO* image, const _HVN_HALFTONE_INFO* halftone,
                const _HVN_OPTION_INFO* option, _HVN_CALLBACK_FUNC* callback, int kinds)
{
    const int r = A_QrhtHVN_CreateInstance(instance, image, halftone, option, callback, kinds);
    if (r != 0 || image->inputKind > 100 || g_ph == nullptr)
        return r;  // a per-channel instance takes ink planes
    Phases& ph = *g_ph;
    ph.main = *instance;
    if (halftone->halftoneType == 6 || ph.twin != nullptr)
        return r;  // the per-channel path converts through its own call
    // The twin: the same print mode, used only for its convert-only call.
    void* twin = nullptr;
    if (A_QrhtHVN_CreateInstance(&twin, image, halftone, option, callback, kinds) != 0) {
        A_QrhtHVN_DeleteInstance(twin);
        return r;
    }
    int bytes = 0;
    if (HVN_GetInkBufferSize(twin, &bytes) != 0 || bytes <= 0) {
        A_QrhtHVN_DeleteInstance(twin);
        return r;
    }
    ph.twin = twin;
    ph.twinInk.assign(2 * 12, std::vector<unsigned char>(static_cast<std::size_t>(bytes)));
    ph.twinInkPtr.clear();
    for (auto& line : ph.twinInk)
        ph.twinInkPtr.push_back(line.data());
    return r;
}

int TimedDelete(void* instance)
{
    if (g_ph != nullptr && instance == g_ph->main && g_ph->twin != nullptr) {
        A_QrhtHVN_DeleteInstance(g_ph->twin);
        g_ph->twin = nullptr;
        g_ph->main = nullptr;
    }
    return A_QrhtHVN_DeleteInstance(instance);
}

int TimedHalftone(void* instance, unsigned char** out, int* dots, const void** in, const unsigned char** intent,
                  int start, int pixels, int lines, int line_number)
{
    Phases& ph = *g_ph;
    const long long t0 = ThreadNs();
    const int r = A_QrhtHVN_Halftone(instance, out, dots, in, intent, start, pixels, lines, line_number);
    const long long ns = (ThreadNs() - t0);
    if (instance != ph.main) {
        ph.channelNs.fetch_add(ns, std::memory_order_relaxed);
        ph.channelCalls.fetch_add(1, std::memory_order_relaxed);
        return r;
    }
    ph.halftoneNs += ns;
    if (ph.twin != nullptr && ph.halftoneCalls++ % kConvSample == 0) {
        int ws = 0, wl = 0;
        const long long t1 = ThreadNs();
        if (A_QrhtHVN_ConvertColor(ph.twin, ph.twinInkPtr.data(), &ws, &wl, in, intent, start, pixels, lines,
                                   line_number) == 0) {
            ph.convSampleNs += (ThreadNs() - t1);
            ++ph.sampledCalls;
        }
    }
    return r;
}

int TimedConvert(void* instance, unsigned char** out, int* ws, int* wl, const void** in,
                 const unsigned char** intent, int start, int pixels, int lines, int line_number)
{
    const long long t0 = ThreadNs();
    const int r = A_QrhtHVN_ConvertColor(instance, out, ws, wl, in, intent, start, pixels, lines, line_number);
    g_ph->convertNs += (ThreadNs() - t0);
    return r;
}

const HVNDLL_ENTRY kTimedHVN{
    A_QrhtHVN_GetDefaultValue,     A_QrhtHVN_GetOutputColorOrderRough, TimedCreate,
    TimedDelete,                   A_QrhtHVN_SetBRSFunc,               A_QrhtHVN_StartPage,
    TimedHalftone,                 TimedConvert,                       A_QrhtHVN_EndPage,
    A_QrhtHVN_GetOutputColorOrder, A_QrhtHVN_GetOutputBufferSize,      A_QrhtHVN_GetDotCount,
    A_QrhtHVN_GetSlut,             A_QrhtHVN_ResetSwitchingPos};

ZOTHDLL_ENTRY g_zoth{};
int g_planes = 4;

int TimedDraw(ZOTH_INSTANCE_DEF* instance, ZOTHS_RASTERDATA* raster)
{
    Phases& ph = *g_ph;
    const long long t0 = ThreadNs();
    const int r = g_zoth.ZOTH_DrawData(instance, raster);
    ph.drawNs += (ThreadNs() - t0);
    ++ph.draws;
    if (raster == nullptr || raster->planes == nullptr)
        return r;
    for (int k = 0; k < raster->raster_count; ++k) {
        if (ph.rasters++ % kRleSample != 0 || raster->planes[k] == nullptr)
            continue;
        const int n = static_cast<int>(raster->bytes_per_line);
        const std::size_t bound = static_cast<std::size_t>(QRC_RunLengthBound(n, ph.rleThreshold));
        if (ph.rleOut.size() < bound)
            ph.rleOut.resize(bound);  // grows once, before the first timed encoding
        const auto encode = ph.rleThreshold > 0 ? QRC_RunLengthEncoding_Plus : QRC_RunLengthEncoding_Minus;
        const long long t1 = ThreadNs();
        for (int p = 0; p < g_planes; ++p) {
            benchmark::DoNotOptimize(encode(&ph.zothHost.callbacks, raster->planes[k] + static_cast<std::size_t>(p) * n,
                                            ph.rleOut.data(), n, ph.rleThreshold));
        }
        ph.rleSampleNs += (ThreadNs() - t1);
        ++ph.sampledRasters;
    }
    return r;
}

// ---------------------------------------------------------------------------
// The job
// ---------------------------------------------------------------------------

void* HostAlloc(QRN_UINT32 size) { return std::malloc(size); }
void HostFree(void* p) { std::free(p); }
QRN_INT32 HostTime(QRN_LOCAL_TIME* t)
{
    *t = QRN_LOCAL_TIME{2026, 1, 1, 0, 0, 0};
    return 0;
}
QRN_INT32 ResOpen(const char*) { return -1; }
QRN_INT32 ResRead(QRN_INT32, void*, QRN_INT32) { return -1; }
QRN_INT32 ResSeek(QRN_INT32, QRN_INT32, QRN_SEEK) { return -1; }
QRN_INT32 ResClose(QRN_INT32) { return -1; }
const QRN_RES_FUNC kHost{static_cast<QRN_INT32>(sizeof(QRN_RES_FUNC)), HostAlloc, HostFree, HostTime,
                         ResOpen, ResRead, ResSeek, ResClose};

std::atomic<long long> g_sunk{0};
QRN_INT32 CountingSink(const QRN_UINT8*, QRN_INT32 size)
{
    g_sunk += size;
    return size;
}

constexpr int kInputDpi = 300;

// The print classes of the runs and a medium of each.
struct ClassCase {
    const char* name;
    int x, y, bits;
    const char* media;
    const char* highSpeed;
};
const ClassCase kClasses[] = {
    {"1200x1200x2", 1200, 1200, 2, "Plain_Std_Max", "Off"},
    {"2400x1200x1", 2400, 1200, 1, "FineArt_Std_Quality", "On"},
};
constexpr int kTypes[] = {3, 5, 6};

// The variant files (one per halftone type, both classes with that type),
// written once into a directory of their own and removed at exit.
class Files {
public:
    static Files& get()
    {
        static Files f;
        return f;
    }
    const std::string& path(int type) { return m_paths.at(type); }
    const qrtools::ZothModelDesc& weave() const { return m_weave; }
    ~Files()
    {
        for (const auto& [type, p] : m_paths)
            std::remove(p.c_str());
        if (!m_dir.empty())
            rmdir(m_dir.c_str());
    }

private:
    Files()
    {
        char tmpl[] = "/tmp/qr_bench_pipeline_XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            return;
        m_dir = tmpl;
        for (int type : kTypes) {
            std::vector<qrtools::HalftoneOverride> o;
            for (const ClassCase& c : kClasses)
                o.push_back({c.x, c.y, c.bits, type});
            const std::string p = m_dir + "/model_ht" + std::to_string(type) + ".res";
            if (qrtools::modelResourceFileWithHalftones(o).builder.write(p))
                m_paths[type] = p;
        }
        m_weave = qrtools::modelWeaveDescription();
    }
    std::string m_dir;
    std::map<int, std::string> m_paths;
    qrtools::ZothModelDesc m_weave;
};

// The sample image at a quarter of the page's size, scaled up while the
// lines are made (nearest pixel), so that the host's own memory stays small.
const qrtools::PnmImage& Sample(int width, int height)
{
    static const qrtools::PnmImage image = qrtools::makePhotoSample(width / 4, height / 4);
    return image;
}

void MakeLine(const qrtools::PnmImage& img, int y, int width, int height, std::vector<std::uint8_t>& line)
{
    const int sy = static_cast<int>(static_cast<long long>(y) * img.height / height);
    const std::uint8_t* row = &img.pixels[static_cast<std::size_t>(sy) * img.width * 3];
    for (int x = 0; x < width; ++x) {
        const int sx = static_cast<int>(static_cast<long long>(x) * img.width / width);
        std::memcpy(&line[static_cast<std::size_t>(x) * 3], row + static_cast<std::size_t>(sx) * 3, 3);
    }
}

long long StatusKiB(const char* field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(f, line)) {
        if (line.compare(0, n, field) == 0)
            return std::atoll(line.c_str() + n + 1);
    }
    return -1;
}

bool ResetPeakRss()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    return static_cast<bool>(f);
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Holds the calling thread (and the threads it starts) to the first n CPUs
// it may use; restores the old set when it ends.
class CpuLimit {
public:
    explicit CpuLimit(int n)
    {
        pthread_getaffinity_np(pthread_self(), sizeof(m_old), &m_old);
        cpu_set_t set;
        CPU_ZERO(&set);
        int taken = 0;
        for (int c = 0; c < CPU_SETSIZE && taken < n; ++c) {
            if (CPU_ISSET(c, &m_old)) {
                CPU_SET(c, &set);
                ++taken;
            }
        }
        m_cores = taken;
        pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    }
    ~CpuLimit() { pthread_setaffinity_np(pthread_self(), sizeof(m_old), &m_old); }
    int cores() const { return m_cores; }

private:
    cpu_set_t m_old{};
    int m_cores = 0;
};

void BM_Pipeline(benchmark::State& state)
{
    const ClassCase& cls = kClasses[state.range(0)];
    const int type = static_cast<int>(state.range(1));
    const CpuLimit limit(static_cast<int>(state.range(2)));
    Files& files = Files::get();
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"MediaType", cls.media}, {"HighSpeed", cls.highSpeed}, {"Color", "Color"},
        {"Mode", "Q-Std"},        {"PageSize", "A2_Sheet"},     {"AutoCut", "Off"}};
    const qrtools::ModelCombination mode = qrtools::resolveModelCombination(files.path(type), settings);
    if (mode.code != 0 || mode.halftone != type || mode.resolutionX != cls.x || mode.dotBits != cls.bits) {
        state.SkipWithError("the variant file does not give the class this halftone type");
        return;
    }
    int overlap = 1;
    int rleThreshold = 1;
    for (const qrtools::ZothModeDesc& m : files.weave().modes) {
        if (static_cast<int>(m.id) == mode.mwMode) {
            overlap = std::max<int>(1, m.overlap);
            rleThreshold = m.runLength;
        }
    }
    if (mode.planes < 1) {
        state.SkipWithError("the print mode has no planes");
        return;
    }
    g_planes = mode.planes;

    g_zoth = ZOTHLinkedEntries();
    ZOTHDLL_ENTRY zoth = g_zoth;
    zoth.ZOTH_DrawData = TimedDraw;
    const TolvaBinding binding{&kTimedHVN, &zoth, nullptr, nullptr, nullptr, nullptr};

    // The sample at a quarter of the A2 page at 300 dpi, made before the
    // job so that the counts leave it out.
    const qrtools::PnmImage& img = Sample(4961, 7016);
    for (auto _ : state) {
        auto phases = std::make_unique<Phases>();
        Phases& ph = *phases;
        ph.rleThreshold = rleThreshold;
        g_ph = &ph;
        Tolva_Bind(&binding);
        g_sunk = 0;
        std::vector<std::uint8_t> line;
        line.reserve(3 * 8000);
        QRN_INT32 width = 0, height = 0;
        long long lineAllocs = 0, hostNs = 0;

        malloc_trim(0);  // what earlier runs freed leaves the resident set
        const long long rssStart = StatusKiB("VmRSS:");
        const bool hwm = ResetPeakRss();
        g_allocs = 0;
        g_live = 0;
        g_peak = 0;
        g_track = true;
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        bool ok = qrcgInitialize("RM600", &kHost) == QRN_ERR_NONE &&
                  qrcgSetResource(1, files.path(type).c_str()) == QRN_ERR_NONE;
        for (const auto& [o, c] : settings)
            ok = ok && qrcgSetPrintOption(o.c_str(), c.c_str()) == QRN_ERR_NONE;
        ok = ok && qrcgStartJob(CountingSink, "bench") == QRN_ERR_NONE;
        if (ok) {
            qrcgGetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_WIDTH, &width);
            qrcgGetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_HEIGHT, &height);
            ok = width > 0 && height > 0 && width <= 8000 && qrcgStartPage() == QRN_ERR_NONE;
            line.assign(static_cast<std::size_t>(std::max<int>(width, 0)) * 3, 0xFF);
        }
        for (int y = 0; ok && y < height; ++y) {
            const auto h0 = Clock::now();
            MakeLine(img, y, width, height, line);
            hostNs += NsSince(h0);
            const long long before = g_allocs.load();
            ok = qrcgRasterOut(line.data(), static_cast<QRN_INT32>(line.size()), width) == QRN_ERR_NONE;
            lineAllocs += g_allocs.load() - before;
        }
        ok = qrcgEndPage(ok ? 0 : 1) == QRN_ERR_NONE && ok;
        ok = qrcgEndJob() == QRN_ERR_NONE && ok;
        qrcgRelease();
        const long long wallNs = NsSince(t0);
        const double cpu = CpuSeconds() - cpu0;
        g_track = false;
        const long long peakHeap = g_peak.load();
        const long long hwmKiB = StatusKiB("VmHWM:");
        Tolva_Bind(nullptr);
        g_ph = nullptr;
        if (!ok) {
            state.SkipWithError("the job failed");
            return;
        }

        // Time spent measuring (side conversions and encodings, making the
        // host's lines) is not the library's.
        const double convSample = static_cast<double>(ph.convSampleNs.load()) * 1e-9;
        const double rleSample = static_cast<double>(ph.rleSampleNs.load()) * 1e-9;
        const double side = convSample + rleSample + static_cast<double>(hostNs) * 1e-9;
        const double wall = static_cast<double>(wallNs) * 1e-9 - side;
        const double cpuJob = std::max(1e-9, cpu - side);
        state.SetIterationTime(wall);

        const double dots = static_cast<double>(width) * cls.x / kInputDpi * static_cast<double>(height) * cls.y /
                            kInputDpi * mode.planes;
        double conv, bin;
        if (ph.channelCalls.load() > 0) {
            conv = static_cast<double>(ph.convertNs.load()) * 1e-9;
            bin = static_cast<double>(ph.channelNs.load() + ph.halftoneNs.load()) * 1e-9;
        } else {
            const double ht = static_cast<double>(ph.halftoneNs.load()) * 1e-9;
            conv = ph.sampledCalls > 0
                       ? convSample * static_cast<double>(ph.halftoneCalls) / static_cast<double>(ph.sampledCalls)
                       : 0.0;
            conv = std::min(conv, ht);
            bin = ht - conv;
        }
        const double draw = static_cast<double>(ph.drawNs.load()) * 1e-9;
        double rle = ph.sampledRasters > 0 ? rleSample * static_cast<double>(ph.rasters) /
                                                 static_cast<double>(ph.sampledRasters) * overlap
                                           : 0.0;
        rle = std::min(rle, draw);
        const double weave = draw - rle;
        const double other = std::max(0.0, cpuJob - conv - bin - draw);

        static std::map<std::pair<int, int>, double> oneCore;
        const auto key = std::make_pair(static_cast<int>(state.range(0)), type);
        if (limit.cores() == 1)
            oneCore[key] = dots / wall;
        if (ph.channelCalls.load() > 0 && oneCore.count(key) != 0)
            state.counters["efficiency"] = dots / wall / oneCore[key] / limit.cores();
        state.counters["Mdots_s"] = dots / wall * 1e-6;
        state.counters["ns_dot"] = wall / dots * 1e9;
        state.counters["conv"] = conv / cpuJob;
        state.counters["bin"] = bin / cpuJob;
        state.counters["weave"] = weave / cpuJob;
        state.counters["rle"] = rle / cpuJob;
        state.counters["other"] = other / cpuJob;
        state.counters["cpu_s"] = cpuJob;
        state.counters["wall_s"] = wall;
        state.counters["cores"] = limit.cores();
        state.counters["heap_MiB"] = static_cast<double>(peakHeap) / (1 << 20);
        state.counters["hwm_MiB"] = hwm && hwmKiB >= 0 ? static_cast<double>(hwmKiB - rssStart) / 1024.0 : -1.0;
        state.counters["alloc_line"] = static_cast<double>(lineAllocs) / std::max(1, static_cast<int>(height));
        state.counters["out_MiB"] = static_cast<double>(g_sunk.load()) / (1 << 20);
        state.counters["Gdots"] = dots * 1e-9;
        state.SetLabel(std::string(cls.name) + " " + std::to_string(mode.planes) + " inks type " +
                       std::to_string(type) +
                       (ph.channelCalls.load() > 0 ? " per-channel" : " one thread") + " " +
                       std::to_string(width) + "x" + std::to_string(height) + " px");
    }
}

// (class, halftone type, cores): types 3 and 5 on one core; type 6 on 1, 2,
// 4 and 8 cores (one thread per ink channel: with fewer inks than cores the
// extra cores serve only the calling thread).
void Args(benchmark::internal::Benchmark* b)
{
    for (int cls = 0; cls < 2; ++cls) {
        b->Args({cls, 3, 1});
        b->Args({cls, 5, 1});
        for (int cores : {1, 2, 4, 8})
            b->Args({cls, 6, cores});
    }
}

BENCHMARK(BM_Pipeline)->Apply(Args)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
