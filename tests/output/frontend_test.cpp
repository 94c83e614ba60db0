// Halftone front end and band pipeline against recording engines: every
// engine call and every raster handed to the microweave engine is kept.
#include "output/intentx8_p2p3.h"
#include "output/mwoutputzoth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/brs.h"
#include "core/prtmode.h"
#include "core/tvbuffer.h"
#include "core/tvspool.h"
#include "core/zothdll.h"
#include "escp3/escp3v1.h"
#include "output/mwcmd.h"

namespace {

// ---------------------------------------------------------------------------
// Recording engines
// ---------------------------------------------------------------------------

struct HtCall {
    // Instance the call went to; FConvert records null here, so a null instance marks a
    // colour-conversion call and any other value a halftone call on the main instance.
    void* instance;
    // Lines handed over in one call; GroupSizes collects these, so five rows at ratio one show up
    // as groups of 2, 2 and 1.
    int lines;
    // Page line index given to the engine; the hybrid tests expect it never to be negative, even
    // when the blank-top skip falls inside a pair.
    int line_number;
    // First pixel of the span; the clip and ink-unit tests expect 0 for a band that starts at the
    // left edge.
    int start;
    // Pixels per line in ink units: W for an ink unit of 1, W / 2 = 8 for an ink unit of 2.
    int pixels;
    std::vector<int> rows;  // first byte of each line's first input plane
};

// One ZDraw call as the microweave engine saw it; Rasters() expects one raster per draw and
// compares only the first plane's byte.
struct Draw {
    int first;
    int count;
    std::vector<int> planes;  // first byte of each plane
};

// Shared state of every recording callback, reached through the global g; each Rig owns one, so
// each test starts from zero counts.
struct Recorder {
    // Output planes per line; FHalftone, FConvert and ZDraw index planes as l * planes + k, so the
    // Rig sets this to the buffer's plane count.
    int planes = 4;
    // Stride of the input pointer array: the main-instance callbacks read in[l * per_line][0], the
    // first input plane of line l.
    int per_line = 3;  // input pointers per line
    // CreateInstance answers this code for the first `fail_creates` calls.
    int fail_creates = 0;
    // Code FCreate returns while fail_creates is positive; 201 lies in the 1 to 4999 range, which
    // the front end maps to -3001.
    int fail_code = 201;
    // Halftone document type of every create, in call order; the fallback tests compare this list
    // with the expected walk.
    std::vector<int> create_docs;
    // Second document type of every create, from the option record.
    std::vector<int> create_docs2;
    // Kind argument of every create: 1 for the output-module page and 3 for the ESC/P3 page in the
    // tests below.
    std::vector<int> create_kinds;
    // Instances created minus instances deleted; a failed create still counts, so a zero here
    // proves the front end deleted the instances it was refused on.
    int live = 0;
    int deletes = 0;
    // Source of fake instance handles next_id * 16 (16, 32, ...): distinct and non-null, never
    // dereferenced by the recorder.
    int next_id = 1;
    // Every call made on the main instance, halftone or conversion, in order.
    std::vector<HtCall> ht;
    int start_pages = 0;
    // Answer of FStartPage; HalftoneInit sets 601 to check that engine codes are mapped.
    int start_page_result = 0;
    // Count of FResetSwitching calls; the blank-top skip makes exactly one.
    int reset_switching = 0;
    int dot_result = 0;
    // Dot counts that FDots copies: three per colour, colour c at dots[3c] to dots[3c + 2], small
    // first and large last.
    unsigned int dots[36] = {};
    // Colour count used by FOrder and FDots; FDots copies 3 * colors values, so it must not exceed
    // 12.
    int colors = 4;
    // Answer of both FHalftone and FConvert on the main instance; 802 is the conversion failure
    // the hybrid test injects.
    int halftone_result = 0;
    // Hybrid path: instances by creation order, per-channel behaviour.
    std::vector<void*> instances;
    // Channel whose halftone calls sleep 300 microseconds, to change thread timing while the
    // output must stay the same; -1 for none.
    int slow_channel = -1;
    int fail_channel = -1;
    // Successful calls the failing channel makes before returning 702; with 5 the count goes 4, 3,
    // 2, 1, 0 and the sixth call fails.
    int fail_after = 0;
    // Atomic because channel instances are called from the front end's worker threads while the
    // test thread reads it.
    std::atomic<int> channel_calls{0};
    // Line index of every channel instance's halftone call (under `lock`).
    std::vector<int> channel_lines;
    // Index of the ZDraw call that throws instead of drawing; -1 never throws.
    int throw_at_draw = -1;
    // Guards channel_lines and fail_after, which several worker threads change.
    std::mutex lock;
    // ZOTH side
    std::vector<Draw> draws;
    // Minimum page length ZGetValue reports; the blank-top skip may move at most the page length
    // minus this.
    int min_length = 0;
    // First int of every ZSetValue argument; the blank-top skip sets a page length here.
    std::vector<int> set_values;
    // Order of the set-up and skip calls of interest.
    std::vector<std::string> events;
    // Banding correction handed to the engine.
    struct BrsCall {
        // Instance the correction was handed to, expected to be the main instance.
        void* instance;
        void* func;
        void* context;
    };
    std::vector<BrsCall> brs_calls;
    // Answer of FBrs; the correction test sets 302 to show that a refusal does not fail the page
    // set-up.
    int brs_result = 0;
    // Screening table: GetSlut fails with slut_code for the first
    // `slut_fails` calls, then answers `slut`.
    std::vector<unsigned char> slut = {0xA1, 0xA2, 0xA3};
    // Calls GetSlut fails before it answers; each failure makes the front end try the next
    // document type.
    int slut_fails = 0;
    int slut_code = 1402;
    // Instance of every GetSlut call; the hybrid page asks only instance 0.
    std::vector<void*> slut_instances;
    // Document type of the watched front end at each GetSlut.
    const CHalftone* watch = nullptr;
    // Document type the watched front end holds at each GetSlut, which shows the fallback walk
    // taken for a missing table.
    std::vector<int> slut_docs;
};

// Callbacks get only engine arguments, so they reach the recorder through this pointer; a Rig sets
// it on construction and clears it on destruction, so only one Rig may be alive at a time.
Recorder* g = nullptr;

// Fills the default option record the front end starts from: gamma -1, mono gamma 220, every duty
// 1024 and the second ink mode and document type -1; RecordsFromThePageSetUp expects mono gamma
// 220 to survive while gamma is replaced.
int FGetDefault(_HVN_OPTION_INFO* o)
{
    *o = _HVN_OPTION_INFO{};
    o->gamma = -1;
    o->mono_gamma = 220;
    for (int& d : o->duty) {
        d = 1024;
    }
    o->inkMode2 = -1;
    o->docType2 = -1;
    return 0;
}
// Accepts every request and does nothing.
int FRough(int, signed char*, _HVN_CALLBACK_FUNC*) { return 0; }
// Records the document types and kind, then issues a fake instance; while fail_creates is positive
// it answers fail_code but still counts the instance as live.
int FCreate(void** inst, const _HVN_IMAGE_INFO*, const _HVN_HALFTONE_INFO* ht,
            const _HVN_OPTION_INFO* opt, _HVN_CALLBACK_FUNC*, int kinds)
{
    g->create_docs.push_back(ht->docType);
    g->create_docs2.push_back(opt->docType2);
    g->create_kinds.push_back(kinds);
    g->events.push_back("create");
    *inst = reinterpret_cast<void*>(static_cast<std::intptr_t>(g->next_id++ * 16));
    g->instances.push_back(*inst);
    ++g->live;
    if (g->fail_creates > 0) {
        --g->fail_creates;
        return g->fail_code;  // the created instance stays for the caller to delete
    }
    return 0;
}
// A null instance is ignored, so deleting an empty slot changes neither live nor deletes.
int FDelete(void* inst)
{
    if (inst != nullptr) {
        --g->live;
        ++g->deletes;
    }
    return 0;
}
// Records the correction function and its context, with a "brs" event to check it comes after
// every create.
int FBrs(void* inst, const _HVN_BRS_FUNC* brs)
{
    g->events.push_back("brs");
    g->brs_calls.push_back({inst, brs->func, brs->context});
    return g->brs_result;
}
// Counts page starts; a hybrid page of four planes makes five, one per instance.
int FStartPage(void*, const int*)
{
    ++g->start_pages;
    return g->start_page_result;
}
// Position in creation order minus one: the first instance created is the main instance and
// answers -1, so it takes the main path; later instances are channels 0, 1 and so on.
int ChannelOf(void* inst)
{
    for (std::size_t i = 1; i < g->instances.size(); ++i) {
        if (g->instances[i] == inst) {
            return static_cast<int>(i) - 1;
        }
    }
    return -1;
}

// Channel instances copy their input plane bytes so the hybrid output can equal the single-thread
// output; the main instance records the call and makes plane p of each line from the line's first
// input byte.
int FHalftone(void* inst, unsigned char** out, int* dots, const void** in,
              const unsigned char**, int start, int pixels, int lines, int line_number)
{
    const int channel = ChannelOf(inst);
    if (channel >= 0) {
        // A channel's instance: ink planes in, only its own plane out.
        const int calls = ++g->channel_calls;
        (void)calls;
        {
            std::lock_guard<std::mutex> l(g->lock);
            // Page line index of each channel call, kept so the hybrid test can check none is
            // negative.
            g->channel_lines.push_back(line_number);
        }
        if (channel == g->slow_channel) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        if (channel == g->fail_channel) {
            std::lock_guard<std::mutex> l(g->lock);
            // Only the failing channel counts down, under the lock because its calls may come from
            // more than one thread.
            if (--g->fail_after < 0) {
                return 702;
            }
        }
        // Null output slots are planes this channel does not produce; copying the first input byte
        // passes on the value FConvert made, v + k, so the merged planes match FHalftone's v + p.
        for (int l = 0; l < lines; ++l) {
            for (int k = 0; k < g->planes; ++k) {
                if (out[l * g->planes + k] != nullptr) {
                    out[l * g->planes + k][0] =
                        static_cast<const unsigned char*>(in[l * g->planes + k])[0];
                }
            }
        }
        *dots = 1;
        return 0;
    }
    HtCall c{inst, lines, line_number, start, pixels, {}};
    bool ink = false;
    for (int l = 0; l < lines; ++l) {
        // First byte of the line's first input plane, which MakeBand sets to the row id in R, G
        // and B.
        const int v = static_cast<const unsigned char*>(in[l * g->per_line])[0];
        c.rows.push_back(v);
        // A row id of 0xFF is white; the dot flag is 0 only when every line of the group is white.
        ink = ink || v != 0xFF;
        for (int p = 0; p < g->planes; ++p) {
            // White becomes 0, any other row gives id + plane, so row 11 draws planes 11, 12, 13
            // and 14 as BandOut expects.
            out[l * g->planes + p][0] = static_cast<unsigned char>(v == 0xFF ? 0 : v + p);
        }
    }
    *dots = ink ? 1 : 0;
    g->ht.push_back(c);
    return g->halftone_result;
}
// Conversion on the main instance for the hybrid path: the same per-plane formula as FHalftone, so
// channel copies reproduce the single-thread bytes, and it reports the full input span as
// converted.
int FConvert(void*, unsigned char** out, int* ws, int* wl, const void** in,
             const unsigned char**, int start, int pixels, int lines, int line_number)
{
    // Null instance marks this record as a conversion.
    HtCall c{nullptr, lines, line_number, start, pixels, {}};
    for (int l = 0; l < lines; ++l) {
        const int v = static_cast<const unsigned char*>(in[l * g->per_line])[0];
        c.rows.push_back(v);
        for (int k = 0; k < g->planes; ++k) {
            out[l * g->planes + k][0] = static_cast<unsigned char>(v == 0xFF ? 0 : v + k);
        }
    }
    *ws = start;
    *wl = pixels;
    g->ht.push_back(c);
    return g->halftone_result;
}
int FEndPage(void*) { return 0; }
// Identity ink order 0 to colors - 1; the return value is the colour count.
int FOrder(void*, signed char* order)
{
    for (int i = 0; i < g->colors; ++i) {
        order[i] = static_cast<signed char>(i);
    }
    return g->colors;
}
int FBufSize(void*, int*) { return 0; }
// Copies three counts per colour; DotCounts expects a non-zero answer such as 1202 to add nothing
// and 5000 to map to -3002.
int FDots(void*, unsigned int* counts, int)
{
    std::memcpy(counts, g->dots, sizeof(unsigned int) * 3 * static_cast<std::size_t>(g->colors));
    return g->dot_result;
}
// Records the call and the watched front end's document type, fails slut_fails times with
// slut_code, then answers the table; an empty table answers null with size 0.
int FSlut(void* inst, unsigned char** table, int* size)
{
    g->events.push_back("slut");
    g->slut_instances.push_back(inst);
    if (g->watch != nullptr) {
        g->slut_docs.push_back(g->watch->GetHalftoneInfo().docType);
    }
    if (g->slut_fails > 0) {
        --g->slut_fails;
        return g->slut_code;
    }
    *table = g->slut.empty() ? nullptr : g->slut.data();
    *size = static_cast<int>(g->slut.size());
    return 0;
}
// Counts switching-position resets and logs "switch", which must follow "zswitch" after a
// blank-top skip.
int FResetSwitching(void*, const int*)
{
    g->events.push_back("switch");
    ++g->reset_switching;
    return 0;
}

// Aggregate initialisation is positional, so the callbacks must stand in the field order of
// HVNDLL_ENTRY.
const HVNDLL_ENTRY kHvn = {FGetDefault, FRough,    FCreate,   FDelete, FBrs,
                           FStartPage,  FHalftone, FConvert,  FEndPage, FOrder,
                           FBufSize,    FDots,     FSlut,     FResetSwitching};

// Succeeds without writing an instance; the front end tests never start a microweave job.
int ZStartJob(ZOTH_INSTANCE_DEF**, ZOTHS_IDENTIFIER*, ZOTHS_PRINTDATA_INFO*, ZOTHS_OPTION*,
              ZOTHS_VALUE*, QRF_COMMON*)
{
    return 0;
}
void ZEndJob(ZOTH_INSTANCE_DEF*) {}
int ZStartPage(ZOTH_INSTANCE_DEF*, int, signed char*) { return 0; }
int ZEndPage(ZOTH_INSTANCE_DEF*) { return 0; }
// Throws before recording, so with throw_at_draw 40 exactly 40 draws are recorded when the
// exception leaves the band call.
int ZDraw(ZOTH_INSTANCE_DEF*, ZOTHS_RASTERDATA* r)
{
    if (g->throw_at_draw >= 0 && static_cast<int>(g->draws.size()) == g->throw_at_draw) {
        throw "Spooler Exception";
    }
    Draw d{r->first_raster, r->raster_count, {}};
    for (int p = 0; p < g->planes; ++p) {
        // Keeps the first byte of each plane; the planes must be non-null.
        d.planes.push_back(r->planes[p][0]);
    }
    g->draws.push_back(d);
    return 0;
}
void ZAbort(ZOTH_INSTANCE_DEF*) {}
// Answers the minimum length and an empty switching-position record, and logs "zswitch" so the
// order against the correction reset can be checked.
int ZGetValue(ZOTH_INSTANCE_DEF*, int id, void* out)
{
    if (id == ZOTH_VALUE_MINIMUM_LENGTH) {
        *static_cast<int*>(out) = g->min_length;
    } else if (id == ZOTH_VALUE_SWITCHING_POSITION) {
        g->events.push_back("zswitch");
        *static_cast<ZOTHS_SWITCHING_POSITION*>(out) = ZOTHS_SWITCHING_POSITION{};
    }
    return 0;
}
// Logs "zset" and keeps the first int of the argument, whatever the value id.
int ZSetValue(ZOTH_INSTANCE_DEF*, int, void* in)
{
    g->events.push_back("zset");
    g->set_values.push_back(*static_cast<int*>(in));
    return 0;
}
int ZDecomp(unsigned char*, unsigned int, unsigned char*, unsigned int, unsigned char*, QRF_COMMON*)
{
    return 0;
}
int ZSize(unsigned char*, unsigned int, unsigned int*) { return 0; }

// Positional like kHvn: the order must match ZOTHDLL_ENTRY.
const ZOTHDLL_ENTRY kZoth = {ZStartJob, ZEndJob,   ZStartPage, ZEndPage, ZDraw,
                             ZAbort,    ZGetValue, ZSetValue,  ZDecomp,  ZSize};

// The sequencer, recording its vertical moves.
struct RecCmd : CMWCmd {
    using CMWCmd::CMWCmd;
    // Keeps vertical moves instead of sending them; the blank-top tests compare this list.
    void SendVPosCmd(unsigned int amount) override { vpos.push_back(amount); }
    std::vector<unsigned int> vpos;
};

// Spooler sink that discards everything and reports success.
BOOL Sink(HANDLE, LPBYTE, DWORD) { return 1; }

// ---------------------------------------------------------------------------
// Rig: geometry, engines, output module and page set-up
// ---------------------------------------------------------------------------

constexpr int W = 16;  // page width in pixels

// Builds one page environment: recording engines, buffer, spooler, sequencer, output module and
// the records the front end is made from; Make then builds the front end over it.
struct Rig {
    // Defaults: 720 by 720 output, vertical expansion 2 and four planes; the printer resolution
    // against the 720 input sets the vertical ratio.
    explicit Rig(POINT prt = {720, 720}, int vexpand = 2, int planes = 4)
        : hvn("hvn", kHvn), zdll("zoth", kZoth),
          buffer(planes, 2, 0, W, POINT{720, 720}, prt, 2, 1), spool(0, &Sink, nullptr),
          cmd(&job, &info, &spool, &media, nullptr, nullptr, nullptr)
    {
        // Set before anything can call an engine callback.
        g = &rec;
        // Makes the recorder read and write as many planes as the buffer holds.
        rec.planes = planes;
        zinit.nPageWidth = W;
        zinit.nPageLength = 1000;
        zinit.pZOTHDLL = &zdll;
        zinit.pBuffer = &buffer;
        // Made after zinit is filled, since the output module is built from it.
        output = std::make_unique<CMWOutput>(&zinit);
        // Type 3 is the single-thread path; the hybrid tests switch to 6.
        ht.halftone_type = 3;
        ht.color_correction = 0;
        init.nSrcFormat = 7;
        init.nPrtFormat = 1;
        init.nKey12000 = 7;
        init.nWidth = W;
        init.nLength = 1000;
        init.nKey11014 = -1;
        init.nKey11015 = -1;
        init.nKey11030 = -1;
        init.pBuffer = &buffer;
        init.lpHTStruct = &ht;
        init.pHVNDLL = &hvn;
        init.pMWOutput = output.get();
        // 2 in most tests; the halving tests pass 4 with 360 output lines.
        init.nVExpand = vexpand;
        // Ink unit 1 takes every pixel and row; 2 takes every second row and half the width, and 0
        // is refused.
        init.nInkUnit = 1;
        // 1440 repeats each row twice, 2160 three times, and 360 halves the rows.
        init.ptPrtRes = prt;
        init.pMWCmd = &cmd;
    }
    // The front end is destroyed first while g still points at the recorder, because its
    // destruction deletes engine instances through FDelete, which reads g.
    ~Rig()
    {
        fe.reset();
        g = nullptr;
    }

    // Building the front end creates the engine instances and may throw an int code, which several
    // tests catch.
    CIntentX& Make()
    {
        fe = std::make_unique<CIntentX>(&init);
        return *fe;
    }

    // A band of `lines` RGBX rows; row i's pixels carry `ids[i]` in R.
    struct Band {
        std::vector<BYTE> bits;
        BANDBMP bmp{};
        RECT image{};
        RECT clip{};
    };
    // RGBX rows of four bytes per pixel with the row id in R, G and B and 0 in X; the image
    // rectangle places the band at page row top and the clip covers the whole band in band
    // coordinates.
    static Band MakeBand(const std::vector<int>& ids, int top, int width = W)
    {
        Band b;
        const int n = static_cast<int>(ids.size());
        b.bits.assign(static_cast<std::size_t>(n) * width * 4, 0);
        for (int i = 0; i < n; ++i) {
            for (int x = 0; x < width; ++x) {
                BYTE* p = &b.bits[(static_cast<std::size_t>(i) * width + x) * 4];
                p[0] = p[1] = p[2] = static_cast<BYTE>(ids[i]);
                p[3] = 0;
            }
        }
        b.bmp.WidthBytes = static_cast<UINT>(width * 4);
        b.bmp.Bits = b.bits.data();
        b.image = RECT{0, top, width, top + n};
        b.clip = RECT{0, 0, width, n};
        return b;
    }
    // Hands clip, bitmap and image rectangle; the other arguments stay null, so no frame offset
    // applies.
    int Out(Band& b) { return fe->BandOut(&b.clip, &b.bmp, nullptr, &b.image, nullptr); }

    // Raster index and every plane byte of each draw, for comparing single-thread and hybrid
    // output plane by plane.
    std::vector<std::pair<int, std::vector<int>>> AllPlanes() const
    {
        std::vector<std::pair<int, std::vector<int>>> v;
        for (const Draw& d : rec.draws) {
            v.emplace_back(d.first, d.planes);
        }
        return v;
    }

    // (raster, first plane byte) of every draw.
    std::vector<std::pair<int, int>> Rasters() const
    {
        std::vector<std::pair<int, int>> v;
        for (const Draw& d : rec.draws) {
            // Every draw is expected to carry one raster.
            EXPECT_EQ(d.count, 1);
            v.emplace_back(d.first, d.planes[0]);
        }
        return v;
    }
    // Lines per main-instance call, in order.
    std::vector<int> GroupSizes() const
    {
        std::vector<int> v;
        for (const HtCall& c : rec.ht) {
            v.push_back(c.lines);
        }
        return v;
    }

    // Declared first, so it is constructed before and destroyed after every engine wrapper that
    // may call back into it.
    Recorder rec;
    CHVNDLL hvn;
    CZOTHDLL zdll;
    CTolvaBuffer buffer;
    tagPRTSTRUCT3_12 job{};
    tagPRTINFOSTRUCT info{};
    CTolvaSpooler spool;
    CMediaOpt media;
    RecCmd cmd;
    tagZOTHINITSTRUCT zinit{};
    std::unique_ptr<CMWOutput> output;
    tagHTSTRUCT3_5 ht{};
    tagHTINITSTRUCT init{};
    // Declared last, though the destructor already releases it explicitly before clearing g.
    std::unique_ptr<CIntentX> fe;
};

using Rasters = std::vector<std::pair<int, int>>;

// ---------------------------------------------------------------------------
// Code tables
// ---------------------------------------------------------------------------

TEST(HalftoneCodes, EngineErrorsMapByRange)
{
    // Engine codes map by range: zero and negative codes pass through, 1 to 4999 give -3001, 5000
    // to 5999 give -3002, 6000 to 7999 give -3003 and 8000 upward give -3004.
    const int table[][2] = {{0, 0},        {-7, -7},      {1, -3001},    {4999, -3001},
                            {5000, -3002}, {5999, -3002}, {6000, -3003}, {7999, -3003},
                            {8000, -3004}, {20001, -3004}};
    for (const auto& row : table) {
        EXPECT_EQ(CHalftone::ConvertHVNError(row[0]), row[1]) << row[0];
    }
}

TEST(HalftoneCodes, DocumentTypes)
{
    // These colour corrections are kept as document types; 90 becomes 11 and every other value 0.
    for (int c : {2, 4, 5, 6, 7, 9, 12, 13, 14, 18}) {
        EXPECT_EQ(CHalftone::GetDocType(c), c);
    }
    EXPECT_EQ(CHalftone::GetDocType(90), 11);
    for (int c : {0, 1, 3, 8, 10, 11, 15, 89, 91, -1}) {
        EXPECT_EQ(CHalftone::GetDocType(c), 0) << c;
    }
}

TEST(HalftoneCodes, HalftoneTypes)
{
    // Types 1 and 3 to 6 are kept; 2 and any out-of-range value become 0.
    const int table[][2] = {{1, 1}, {2, 0}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {0, 0}, {7, 0}, {16, 0}};
    for (const auto& row : table) {
        // A fresh Rig per row, because the front end and the recorder belong to one Rig.
        Rig r;
        r.ht.halftone_type = row[0];
        EXPECT_EQ(r.Make().GetHVNHtType(), row[1]) << row[0];
    }
}

// ---------------------------------------------------------------------------
// Engine instances of a page
// ---------------------------------------------------------------------------

TEST(HalftoneInit, RecordsFromThePageSetUp)
{
    Rig r;
    r.ht.gamma = 180;
    r.ht.brightness = 3;
    r.init.nDutyResult = 1;
    r.init.nDuty[2] = 900;
    r.init.nModeID = 17;
    CIntentX& fe = r.Make();
    // RGBX input is kind 3 with a four-byte pixel step and the page width.
    EXPECT_EQ(fe.GetImageInfo().inputKind, 3);
    EXPECT_EQ(fe.GetImageInfo().pixelStep, 4);
    EXPECT_EQ(fe.GetImageInfo().width, W);
    EXPECT_EQ(fe.GetHalftoneInfo().media, 17);
    EXPECT_EQ(fe.GetHalftoneInfo().subType, 0);
    // The halftone record's media comes from the mode id, and its dot mode from the buffer's two
    // bits per pixel.
    EXPECT_EQ(fe.GetHalftoneInfo().dotMode, 2);  // bits per pixel of the geometry
    EXPECT_EQ(fe.GetHalftoneInfo().convType, 1);
    EXPECT_EQ(fe.GetOptionInfo().gamma, 180);
    EXPECT_EQ(fe.GetOptionInfo().brightness, 3);
    EXPECT_EQ(fe.GetOptionInfo().duty[2], 900);
    EXPECT_EQ(fe.GetOptionInfo().mono_gamma, 220);
    // One create of kind 1: a single-thread page has only the main instance.
    EXPECT_EQ(r.rec.create_kinds, std::vector<int>{1});
}

TEST(HalftoneInit, FailedDocumentTypeWalksTheFallbackList)
{
    struct Case {
        int color_correction;
        int fails;
        std::vector<int> docs;
        int result;
    };
    // After a failed create the front end walks 5, 0, 6, 2, 12, 13, 14, 4; with three failures 7,
    // 5, 0 fail and 6 succeeds, and with every create failing 201 becomes -3001 and is thrown.
    const Case cases[] = {
        {7, 1, {7, 5}, 0},
        {7, 3, {7, 5, 0, 6}, 0},
        {7, 99, {7, 5, 0, 6, 2, 12, 13, 14, 4}, -3001},
        // The failed type is tried again when it is only the first type.
        {5, 99, {5, 5, 0, 6, 2, 12, 13, 14, 4}, -3001},
    };
    for (const Case& c : cases) {
        Rig r;
        r.ht.color_correction = c.color_correction;
        r.rec.fail_creates = c.fails;
        if (c.result == 0) {
            r.Make();
            // Failed creates were deleted, so only the instance that succeeded stays.
            EXPECT_EQ(r.rec.live, 1);
        } else {
            try {
                r.Make();
                ADD_FAILURE() << "no exception";
            } catch (int e) {
                EXPECT_EQ(e, c.result);
            }
            // A thrown set-up leaves no instance behind.
            EXPECT_EQ(r.rec.live, 0);
        }
        EXPECT_EQ(r.rec.create_docs, c.docs) << c.color_correction;
    }
}

// With attribute planes the second document type walks with the first; two failures give 5, 0 and
// then 6, the repeated 5 being skipped because that pair already failed.
TEST(HalftoneInit, SecondDocumentTypeFollowsTheWalkAndSkipsTheFailedPair)
{
    Rig r;
    r.ht.color_correction = 5;
    r.init.nKey12001 = 1;
    r.init.nCLMode = 1;  // attribute planes: both codes 5
    r.rec.fail_creates = 2;
    r.Make();
    EXPECT_EQ(r.rec.create_docs, (std::vector<int>{5, 0, 6}));
    EXPECT_EQ(r.rec.create_docs2, (std::vector<int>{5, 0, 6}));
}

TEST(HalftoneInit, HybridBuildsOneInstancePerChannelAndFreesThemAll)
{
    Rig r;
    r.ht.halftone_type = 6;
    r.Make();
    // One main instance plus one per channel: five for four planes, all freed with the front end.
    EXPECT_EQ(r.rec.live, 5);
    r.fe.reset();
    EXPECT_EQ(r.rec.live, 0);
}

TEST(HalftoneInit, UnsupportedLayoutsAreRefused)
{
    // Each of these layouts makes the constructor throw an int.
    for (int layout : {5, 6, 8, 11, 102, 111}) {
        Rig r;
        r.init.nKey12000 = layout;
        EXPECT_THROW(r.Make(), int) << layout;
    }
    Rig r;
    r.init.nInkUnit = 0;
    EXPECT_THROW(r.Make(), int);
}

// StartPage reaches all five hybrid instances, and an engine's 601 comes back as -3001.
TEST(HalftoneInit, PageStartOverEveryInstance)
{
    Rig r;
    r.ht.halftone_type = 6;
    CIntentX& fe = r.Make();
    EXPECT_EQ(fe.StartPage(), 0);
    EXPECT_EQ(r.rec.start_pages, 5);
    r.rec.start_page_result = 601;  // engine codes are mapped
    EXPECT_EQ(fe.StartPage(), -3001);
}

TEST(HalftoneInit, DotCounts)
{
    Rig r;
    CIntentX& fe = r.Make();
    tagSMLDATA total[4] = {};
    tagSMLDATA page[4] = {};
    // dots hold 1 to 12, so colour 1's small count is dots[3] = 4 and colour 3's large count
    // dots[11] = 12.
    for (int i = 0; i < 12; ++i) {
        r.rec.dots[i] = static_cast<unsigned>(i + 1);
    }
    EXPECT_EQ(fe.GetDotCount(total, page, sizeof(total), 4), 0);
    EXPECT_EQ(total[1].dwSmall, 4u);
    EXPECT_EQ(total[3].dwLarge, 12u);
    EXPECT_EQ(page[3].dwLarge, 12u);
    // 1202 means no counts: totals stay at 12 and the call succeeds.
    r.rec.dot_result = 1202;  // no counts: nothing added, not a failure
    EXPECT_EQ(fe.GetDotCount(total, nullptr, sizeof(total), 4), 0);
    EXPECT_EQ(total[3].dwLarge, 12u);
    r.rec.dot_result = 5000;
    EXPECT_EQ(fe.GetDotCount(total, nullptr, sizeof(total), 4), -3002);
    // More colours than the print mode's planes: only the planes are added.
    r.rec.dot_result = 0;
    // With two colours only dots[0] to dots[5] are added, so colour 1's large count is 6.
    tagSMLDATA two[2] = {};
    EXPECT_EQ(fe.GetDotCount(two, nullptr, sizeof(two), 2), 0);
    EXPECT_EQ(two[1].dwLarge, 6u);
}

// ResetPage answers 1 when only the page length changed and 0 when an engine record such as gamma
// or the duty result differs.
TEST(HalftoneInit, ResetPageKeepsTheObjectOnlyForTheSameEngineRecords)
{
    Rig r;
    CIntentX& fe = r.Make();
    tagHTSTRUCT3_5 next = r.ht;
    tagHTINITSTRUCT init = r.init;
    init.lpHTStruct = &next;
    init.nLength = 500;
    EXPECT_EQ(fe.ResetPage(&init), 1);
    next.gamma = 150;
    EXPECT_EQ(fe.ResetPage(&init), 0);
    next = r.ht;
    init.nDutyResult = 1;
    EXPECT_EQ(fe.ResetPage(&init), 0);
}

// ---------------------------------------------------------------------------
// Group sequences by vertical ratio
// ---------------------------------------------------------------------------

TEST(BandOut, RatioOneSendsGroupsOfTwoAndTheRestAsOne)
{
    // Ratio one: five rows go to the engine as two pairs and a single, each row drawn once on
    // rasters 0 to 4.
    Rig r;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({10, 11, 12, 13, 14}, 0);
    ASSERT_EQ(r.Out(b), 0);
    EXPECT_EQ(r.GroupSizes(), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}}));
    // Every plane of a line goes out together.
    EXPECT_EQ(r.rec.draws[1].planes, (std::vector<int>{11, 12, 13, 14}));
    EXPECT_EQ(r.rec.ht[1].line_number, 2);
    EXPECT_EQ(r.rec.ht[0].start, 0);
    EXPECT_EQ(r.rec.ht[0].pixels, W);
}

TEST(BandOut, InkUnitOfTwoHandsEverySecondRowAndHalfTheWidth)
{
    // An ink unit of 2: the engine steps two pixels of the RGBX input at a
    // time (pixel step 4 x 2), takes (x end - x start) / 2 = 8 pixels and
    // every second row; a group of two lines spans four source rows, the
    // fifth row goes out alone.
    Rig r;
    r.init.nInkUnit = 2;
    CIntentX& fe = r.Make();
    EXPECT_EQ(fe.GetImageInfo().pixelStep, 8);
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({10, 11, 12, 13, 14}, 0);
    ASSERT_EQ(r.Out(b), 0);
    EXPECT_EQ(r.GroupSizes(), (std::vector<int>{2, 1}));
    ASSERT_EQ(r.rec.ht.size(), 2u);
    EXPECT_EQ(r.rec.ht[0].rows, (std::vector<int>{10, 12}));
    EXPECT_EQ(r.rec.ht[1].rows, (std::vector<int>{14}));
    EXPECT_EQ(r.rec.ht[0].pixels, W / 2);
    EXPECT_EQ(r.rec.ht[0].start, 0);
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 12}, {2, 14}}));
}

TEST(BandOut, EvenRatioRepeatsEachRowAsPairs)
{
    // Ratio two: each row is repeated, so a group holds two copies of the same row.
    Rig r(POINT{720, 1440});
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({10, 11}, 0);
    ASSERT_EQ(r.Out(b), 0);
    EXPECT_EQ(r.GroupSizes(), (std::vector<int>{2, 2}));
    EXPECT_EQ(r.rec.ht[0].rows, (std::vector<int>{10, 10}));
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 10}, {2, 11}, {3, 11}}));
}

TEST(BandOut, OddRatioPairsARowsLastCopyWithTheNextRow)
{
    Rig r(POINT{720, 2160});
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({10, 11}, 0);
    ASSERT_EQ(r.Out(b), 0);
    ASSERT_EQ(r.rec.ht.size(), 3u);
    EXPECT_EQ(r.rec.ht[0].rows, (std::vector<int>{10, 10}));
    EXPECT_EQ(r.rec.ht[1].rows, (std::vector<int>{10, 11}));
    EXPECT_EQ(r.rec.ht[2].rows, (std::vector<int>{11, 11}));
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 10}, {2, 10}, {3, 11}, {4, 11}, {5, 11}}));
}

TEST(BandOut, OddRatioRowOutsideTheClipSendsTheHeldCopyAlone)
{
    // Row 11 is outside the clip, so the third copy of row 10 has no partner and goes out alone.
    Rig r(POINT{720, 2160});
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({10, 11}, 0);
    b.clip.bottom = 1;
    ASSERT_EQ(r.Out(b), 0);
    EXPECT_EQ(r.GroupSizes(), (std::vector<int>{2, 1}));
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 10}, {2, 10}}));
    EXPECT_EQ(r.rec.ht[1].rows, (std::vector<int>{10}));
}

TEST(BandOut, RowsOutsideTheClipAreBlankGaps)
{
    // Clip rows 2 to 4: rows 0 and 1 are skipped as a gap and keep their raster numbers out of the
    // draws.
    Rig r;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({10, 11, 12, 13, 14, 15}, 0);
    b.clip.top = 2;
    b.clip.bottom = 4;
    ASSERT_EQ(r.Out(b), 0);
    EXPECT_EQ(r.Rasters(), (Rasters{{2, 12}, {3, 13}}));
}

TEST(BandOut, HalvingHandsEverySecondLineOfAGroupOfFourToTheEngine)
{
    // 360 lines with expansion 4 halves the rows: each group of four source rows gives the engine
    // rows one and three, 10 and 12, then 14 and 16.
    Rig r(POINT{720, 360}, 4);
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({10, 11, 12, 13, 14, 15, 16, 17}, 0);
    ASSERT_EQ(r.Out(b), 0);
    EXPECT_EQ(r.GroupSizes(), (std::vector<int>{2, 2}));
    EXPECT_EQ(r.rec.ht[0].rows, (std::vector<int>{10, 12}));
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 12}, {2, 14}, {3, 16}}));
    EXPECT_EQ(r.rec.ht[1].line_number, 2);
}

TEST(BandOut, CopyBufferCarriesRowsIntoTheNextBand)
{
    // Two rows do not fill a group of four, so they are copied and held; overwriting the caller's
    // band afterwards must not change what is printed.
    Rig r(POINT{720, 360}, 4);
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b1 = Rig::MakeBand({10, 11}, 0);
    ASSERT_EQ(r.Out(b1), 0);
    EXPECT_TRUE(r.rec.ht.empty());
    EXPECT_EQ(fe.GetHeldLines(), 2);
    std::fill(b1.bits.begin(), b1.bits.end(), 0x55);  // the caller reuses its band
    // Rows 10, 11, 20 and 21 form the group, and every second row, 10 and 20, goes out; row 22 is
    // held.
    auto b2 = Rig::MakeBand({20, 21, 22}, 2);
    ASSERT_EQ(r.Out(b2), 0);
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 20}}));
    EXPECT_EQ(fe.GetHeldLines(), 1);
    // A wider later band: the carried row grows with it.
    auto b3 = Rig::MakeBand({30, 31, 32}, 5);
    // Rows 22, 30, 31 and 32 form the next group, giving 22 and 31.
    ASSERT_EQ(r.Out(b3), 0);
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 20}, {2, 22}, {3, 31}}));
    ASSERT_EQ(fe.EndPage(), 0);
    // The held last row goes out at the page end.
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 20}, {2, 22}, {3, 31}}));
    EXPECT_EQ(fe.GetHeldLines(), 0);
}

TEST(BandOut, CopyBufferGroupWithBlankGapLines)
{
    Rig r(POINT{720, 360}, 4);
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    // Rows 10 to 13 make one group; the second band starts at row 6, leaving rows 4 and 5 blank.
    auto b1 = Rig::MakeBand({10, 11, 12, 13}, 0);
    ASSERT_EQ(r.Out(b1), 0);
    // Two blank lines (4, 5) then rows 6 and 7: one group of four.
    auto b2 = Rig::MakeBand({20, 21}, 6);
    ASSERT_EQ(r.Out(b2), 0);
    // The blank line of the group is halftoned white and drawn as 0, and row 20 follows it.
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 12}, {2, 0}, {3, 20}}));
}

TEST(BandOut, GapsBetweenBandsAdvanceTheRasterPosition)
{
    Rig r;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b1 = Rig::MakeBand({10, 11}, 0);
    // Rows 2 to 4 between the bands are never drawn; the second band's rows keep page rasters 5
    // and 6.
    auto b2 = Rig::MakeBand({20, 21}, 5);
    ASSERT_EQ(r.Out(b1), 0);
    ASSERT_EQ(r.Out(b2), 0);
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 11}, {5, 20}, {6, 21}}));
    EXPECT_EQ(r.rec.ht.size(), 2u);  // blank lines never reach the engine
    EXPECT_EQ(fe.GetFirstPrintedLine(), 0u);
    EXPECT_EQ(fe.GetLastPrintedLine(), 7u);
}

TEST(BandOut, MissingOrMisplacedBandsFail)
{
    Rig r;
    // With a page of 10 lines, a null bitmap and a band starting at row 11 both give -203 and draw
    // nothing.
    r.init.nLength = 10;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    RECT image{0, 0, W, 2};
    EXPECT_EQ(fe.BandOut(&image, nullptr, nullptr, &image, nullptr), -203);
    auto b = Rig::MakeBand({10, 11}, 11);
    EXPECT_EQ(r.Out(b), -203);
    EXPECT_TRUE(r.rec.draws.empty());
}

// ---------------------------------------------------------------------------
// Band position and clipping
// ---------------------------------------------------------------------------

TEST(SetRectPos, ClipAndOffsets)
{
    struct Case {
        DWORD frame;
        RECT clip;
        RECT image;
        int width;
        int xs, xe, rf, re, lines;
    };
    // Each case gives the frame offset, clip and image rectangle, and the column span, first and
    // end row and line count the front end keeps.
    const Case cases[] = {
        // No offset: limited to the band's own width and rows.
        {0, {2, 0, 40, 9}, {0, 0, 12, 4}, W, 2, 12, 0, 4, 4},
        // The page width limits too.
        {0, {0, 0, 20, 2}, {0, 0, 20, 2}, W, 0, W, 0, 2, 2},
        // Offset 2 at the page top: the first rows lose it.
        {2, {3, 0, 10, 4}, {0, 0, 12, 4}, W, 1, 8, 0, 2, 2},
        // Offset at the right edge.
        {2, {0, 0, 12, 2}, {0, 4, 12, 6}, W, 0, 8, 0, 2, 2},
    };
    for (const Case& c : cases) {
        Rig r;
        CIntentX& fe = r.Make();
        ASSERT_EQ(fe.StartPage(), 0);
        std::vector<int> ids(static_cast<std::size_t>(c.image.bottom - c.image.top), 10);
        auto b = Rig::MakeBand(ids, c.image.top, c.image.right - c.image.left);
        b.clip = c.clip;
        OSDEP3 os{};
        os.ImageFrameSize = c.frame;
        ASSERT_EQ(fe.BandOut(&b.clip, &b.bmp, nullptr, &b.image, &os), 0);
        EXPECT_EQ(fe.GetXStart(), c.xs);
        EXPECT_EQ(fe.GetXEnd(), c.xe);
        EXPECT_EQ(fe.GetRowFirst(), c.rf);
        EXPECT_EQ(fe.GetRowEnd(), c.re);
        EXPECT_EQ(fe.GetLineCount(), c.lines);
    }
}

TEST(FlipH, MirrorsPixelsAndTheImageRectangle)
{
    Rig r;
    CIntentX& fe = r.Make();
    // Three pixels with R 1, 2, 3 and X 0x10 to 0x12 in the first row; mirroring swaps the first
    // and last pixel whole.
    auto b = Rig::MakeBand({1, 2}, 0, 3);
    for (int x = 0; x < 3; ++x) {
        b.bits[static_cast<std::size_t>(x) * 4] = static_cast<BYTE>(x + 1);
        b.bits[static_cast<std::size_t>(x) * 4 + 3] = static_cast<BYTE>(0x10 + x);
    }
    RECT rect{0, 0, 3, 2};
    RECT image{0, 0, 2, 2};
    // The image rectangle is mirrored inside the three-pixel width: left becomes 3 - 2 = 1 and
    // right 3 - 0 = 3.
    ASSERT_EQ(fe.GetFlipHBand(&b.bmp, nullptr, &rect, &image), 0);
    EXPECT_EQ(b.bits[0], 3);
    EXPECT_EQ(b.bits[3], 0x12);
    EXPECT_EQ(b.bits[8], 1);
    EXPECT_EQ(b.bits[11], 0x10);
    EXPECT_EQ(image.left, 1);
    EXPECT_EQ(image.right, 3);
}

// ---------------------------------------------------------------------------
// Empty pages and blank lines
// ---------------------------------------------------------------------------

TEST(EmptyPage, PageWithoutBandsHalftonesTheWholeLengthAsBlankLines)
{
    // In empty-page mode a page with no bands still halftones its whole length: five white lines
    // in groups 2, 2, 1, drawn on five rasters.
    Rig r;
    r.init.bEmptyPageMode = 1;
    r.init.nLength = 5;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    // Only counts the lines; nothing reaches the engine until the flush.
    ASSERT_EQ(fe.EmptyPageEndOut(1), 0);
    EXPECT_TRUE(r.rec.ht.empty());  // only counted until the flush
    ASSERT_EQ(fe.EmptyPageEndFlush(0), 0);
    EXPECT_EQ(r.GroupSizes(), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(r.rec.ht[0].rows, (std::vector<int>{0xFF, 0xFF}));
    EXPECT_EQ(r.rec.draws.size(), 5u);
}

TEST(EmptyPage, GapOfSevenLinesGivesThreePairsAndOneSingle)
{
    Rig r;
    // Rows 0 and 1 are one pair; the gap rows 2 to 8 are seven white lines, three pairs and a
    // single; the second band is the last pair.
    r.init.bEmptyPageMode = 1;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b1 = Rig::MakeBand({10, 11}, 0);
    auto b2 = Rig::MakeBand({20, 21}, 9);
    ASSERT_EQ(r.Out(b1), 0);
    ASSERT_EQ(r.Out(b2), 0);
    EXPECT_EQ(r.GroupSizes(), (std::vector<int>{2, 2, 2, 2, 1, 2}));
}

// Outside empty-page mode the page end only moves the position to the page length, 6, without
// drawing.
TEST(EmptyPage, PageEndOutsideEmptyPageModeOnlyAdvances)
{
    Rig r;
    r.init.nLength = 6;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({10, 11}, 0);
    ASSERT_EQ(r.Out(b), 0);
    ASSERT_EQ(fe.EmptyPageEndOut(0), 0);
    EXPECT_EQ(fe.GetCurrentPosition(), 6);
    EXPECT_EQ(r.rec.draws.size(), 2u);
}

// ---------------------------------------------------------------------------
// Blank top of the page
// ---------------------------------------------------------------------------

TEST(BlankTop, SkippedLinesBecomeOneVerticalMove)
{
    // 100 white rows then two inked rows: the skip becomes one vertical move of 100, or with bSP
    // set a skip length on the sequencer, and the inked rows are numbered from 0.
    for (int sp : {0, 1}) {
        Rig r;
        r.init.bNoOpt2Bit5 = 1;
        r.init.bSP = sp;
        r.init.nLength = 1000;
        CIntentX& fe = r.Make();
        ASSERT_EQ(fe.StartPage(), 0);
        std::vector<int> ids(100, 0xFF);
        ids.push_back(10);
        ids.push_back(11);
        auto b = Rig::MakeBand(ids, 0);
        ASSERT_EQ(r.Out(b), 0);
        if (sp == 0) {
            EXPECT_EQ(r.cmd.vpos, std::vector<unsigned int>{100});
        } else {
            EXPECT_TRUE(r.cmd.vpos.empty());
            EXPECT_EQ(r.cmd.nSkipLength, 100);
        }
        EXPECT_EQ(r.Rasters(), (Rasters{{0, 10}, {1, 11}}));
        EXPECT_EQ(r.rec.ht.back().line_number, 0);
        // One switching reset after the skip, and a page length sent to the microweave engine.
        EXPECT_EQ(r.rec.reset_switching, 1);
        ASSERT_FALSE(r.rec.set_values.empty());
    }
}

TEST(BlankTop, NothingIsSkippedWhenTheSkipIsOff)
{
    Rig r;
    r.init.bNoOpt2Bit5 = 0;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    // With the skip off, white rows are drawn as 0 on their own rasters.
    auto b = Rig::MakeBand({0xFF, 0xFF, 10, 11}, 0);
    ASSERT_EQ(r.Out(b), 0);
    EXPECT_TRUE(r.cmd.vpos.empty());
    EXPECT_EQ(r.Rasters(), (Rasters{{0, 0}, {1, 0}, {2, 10}, {3, 11}}));
}

TEST(BlankTop, MinimumLengthLimitsTheSkip)
{
    Rig r;
    r.init.bNoOpt2Bit5 = 1;
    r.init.nLength = 10;
    // Page 10 with minimum 6 allows 10 - 6 = 4 skipped lines, so white rows 4 and 5 become rasters
    // 0 and 1 and rows 10 and 11 rasters 2 and 3.
    r.rec.min_length = 6;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 10, 11}, 0);
    ASSERT_EQ(r.Out(b), 0);
    // At most 10 - 6 lines may be skipped.
    EXPECT_EQ(r.cmd.vpos, std::vector<unsigned int>{4});
    ASSERT_FALSE(r.rec.draws.empty());
    EXPECT_EQ(r.rec.draws.back().first, 3);
}

// ---------------------------------------------------------------------------
// Per-channel halftone threads
// ---------------------------------------------------------------------------

// Ends the test program when a band call hangs, so a hang fails instead of
// stalling the run.
class Watchdog {
public:
    // Waits on the condition for done_ or the timeout; on timeout it ends the process with _Exit,
    // since a hung thread cannot be joined and no destructor should run.
    explicit Watchdog(int seconds)
        : t_([this, seconds] {
              std::unique_lock<std::mutex> l(m_);
              if (!cv_.wait_for(l, std::chrono::seconds(seconds), [this] { return done_; })) {
                  std::fprintf(stderr, "watchdog: band call hung\n");
                  std::_Exit(3);
              }
          })
    {
    }
    // done_ is set under the mutex before the notify, so the waiting predicate cannot miss it,
    // then the watch thread is joined.
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> l(m_);
            done_ = true;
        }
        cv_.notify_all();
        t_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    // Declared last so the mutex, condition and flag exist before the thread that uses them
    // starts.
    std::thread t_;
};

// Reads the Threads line of /proc/self/status; atoi skips the blanks after the eight-character
// label, and -1 means the line was not found.
int ThreadCount()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::atoi(line.c_str() + 8);
        }
    }
    return -1;
}

// The thread count once it has come back to `expected`, or after two
// seconds the last count read: a joined thread has finished, but the
// kernel may list it for a moment longer on a loaded machine.
int ThreadCountSettledAt(int expected)
{
    // At most 200 reads 10 ms apart, two seconds in all.
    int n = ThreadCount();
    for (int i = 0; i < 200 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = ThreadCount();
    }
    return n;
}

// The thread count once it has stayed the same for 50 ms (at most two
// seconds): threads of an earlier case that were joined may still be
// listed for a moment.
int StableThreadCount()
{
    int n = ThreadCount();
    // Five equal reads in a row, about 50 ms, count as stable.
    for (int i = 0, same = 0; i < 200 && same < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int m = ThreadCount();
        same = m == n ? same + 1 : 0;
        n = m;
    }
    return n;
}

// Every seventh row from row 3 is white; the others take (i * 5) % 200 + 1, from 1 to 200 and
// never 0xFF.
std::vector<int> BandIds(int height)
{
    std::vector<int> ids;
    for (int i = 0; i < height; ++i) {
        ids.push_back(i % 7 == 3 ? 0xFF : (i * 5) % 200 + 1);
    }
    return ids;
}

using PlaneDraws = std::vector<std::pair<int, std::vector<int>>>;

// Prints the bands down one page with type 3, single thread, or type 6, hybrid, and returns every
// draw with all its planes for comparison.
PlaneDraws RunBands(int halftone_type, int planes, POINT prt, const std::vector<int>& heights,
                    int slow, int inkUnit = 1)
{
    Rig r(prt, 2, planes);
    r.init.nInkUnit = inkUnit;
    r.ht.halftone_type = halftone_type;
    r.rec.slow_channel = slow;
    CIntentX& fe = r.Make();
    EXPECT_EQ(fe.StartPage(), 0);
    int top = 0;
    for (int h : heights) {
        auto b = Rig::MakeBand(BandIds(h), top);
        EXPECT_EQ(r.Out(b), 0);
        // Three white rows between bands, so gaps cross band boundaries.
        top += h + 3;  // a blank gap between bands
    }
    EXPECT_EQ(fe.EndPage(), 0);
    // The threaded path really ran: every channel instance halftoned.
    EXPECT_EQ(r.rec.channel_calls > 0, halftone_type == 6);
    // Conversion and halftoning both take the width in ink units.
    for (const HtCall& c : r.rec.ht) {
        // Every main-instance call, conversion or halftone, spans W / inkUnit pixels.
        EXPECT_EQ(c.pixels, W / inkUnit);
    }
    return r.AllPlanes();
}

TEST(Hybrid, OutputEqualsTheSingleThreadOutput)
{
    Watchdog dog(120);
    struct Case {
        int planes;
        POINT prt;
        std::vector<int> heights;
        int slow;
        int inkUnit = 1;
    };
    // Plane counts from 1 to 12, ratios one to three, band heights around group and band sizes,
    // slow channels and an ink unit of 2.
    const Case cases[] = {
        {4, {720, 720}, {2}, -1},
        {4, {720, 720}, {63, 64, 65}, -1},
        {4, {720, 720}, {300}, 2},
        {1, {720, 720}, {65, 2}, -1},
        {2, {720, 720}, {65, 2, 130}, 1},
        {12, {720, 720}, {130}, 11},
        {4, {720, 1440}, {65}, 0},
        {4, {720, 2160}, {3, 64}, -1},
        {4, {720, 720}, {65, 7}, -1, 2},  // every second row reaches the engine
        {4, {720, 1440}, {9, 130}, 1, 2},
    };
    // Taken once; after all twenty pages every worker thread must be gone.
    const int before = ThreadCount();
    for (const Case& c : cases) {
        // The single-thread run never slows a channel; only the hybrid run uses the case's slow
        // channel.
        const PlaneDraws single = RunBands(3, c.planes, c.prt, c.heights, -1, c.inkUnit);
        const PlaneDraws hybrid = RunBands(6, c.planes, c.prt, c.heights, c.slow, c.inkUnit);
        ASSERT_FALSE(single.empty());
        EXPECT_EQ(hybrid, single) << c.planes << " planes, first band " << c.heights[0];
    }
    EXPECT_EQ(ThreadCountSettledAt(before), before);
}

// The per-channel workers start with the page's first hybrid band, serve
// every band of the page (no thread starts or ends between bands) and end
// with the page; between bands they wait without a thread of their own.
TEST(Hybrid, WorkersLiveForThePageAndEndWithIt)
{
    Watchdog dog(60);
    for (int planes : {1, 2, 4, 12}) {
        SCOPED_TRACE(std::to_string(planes) + " channels");
        // Earlier tests' joined threads may still be listed, so the baseline waits for a stable
        // count.
        const int before = StableThreadCount();
        Rig r(POINT{720, 720}, 2, planes);
        r.ht.halftone_type = 6;
        CIntentX& fe = r.Make();
        ASSERT_EQ(fe.StartPage(), 0);
        // No worker exists before the page's first hybrid band.
        EXPECT_EQ(fe.GetLiveWorkers(), 0);
        int top = 0;
        for (int h : {70, 2, 129}) {
            auto b = Rig::MakeBand(BandIds(h), top);
            ASSERT_EQ(r.Out(b), 0);
            top += h;
            // One worker per channel after each band, the same ones across bands.
            EXPECT_EQ(fe.GetLiveWorkers(), planes);
            EXPECT_EQ(ThreadCountSettledAt(before + planes), before + planes);
        }
        EXPECT_EQ(fe.EndPage(), 0);
        EXPECT_EQ(fe.GetLiveWorkers(), 0);
        EXPECT_EQ(ThreadCountSettledAt(before), before);
        // Every line of every band went out before its band call returned.
        EXPECT_EQ(static_cast<int>(r.rec.draws.size()), 70 + 2 + 129);
    }
}

// An aborted page ends while its workers wait for the next band: the page
// end stops them and no thread is left; the next page starts its own.
TEST(Hybrid, PageAbortedBetweenBandsLeavesNoThread)
{
    Watchdog dog(60);
    const int before = StableThreadCount();
    Rig r(POINT{720, 720}, 2, 4);
    r.ht.halftone_type = 6;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand(BandIds(100), 0);
    ASSERT_EQ(r.Out(b), 0);
    EXPECT_EQ(fe.GetLiveWorkers(), 4);
    // Stops the waiting workers as an aborted page would; no channel call may follow, checked
    // again after 20 ms.
    fe.StopPageWorkers();
    EXPECT_EQ(fe.GetLiveWorkers(), 0);
    EXPECT_EQ(ThreadCountSettledAt(before), before);
    const int calls = r.rec.channel_calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(r.rec.channel_calls, calls);
    // The next page prints with new workers.
    ASSERT_EQ(fe.StartPage(), 0);
    auto next = Rig::MakeBand(BandIds(10), 0);
    EXPECT_EQ(r.Out(next), 0);
    EXPECT_EQ(fe.GetLiveWorkers(), 4);
    EXPECT_EQ(fe.EndPage(), 0);
    EXPECT_EQ(ThreadCountSettledAt(before), before);
}

TEST(Hybrid, WorkerFailureEndsTheBandWithNoThreadLeft)
{
    Watchdog dog(60);
    const int before = ThreadCount();
    Rig r(POINT{720, 720}, 2, 4);
    r.ht.halftone_type = 6;
    r.rec.fail_channel = 2;
    // Channel 2's sixth call answers 702; the band call reports -3004 and no worker is left.
    r.rec.fail_after = 5;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand(BandIds(200), 0);
    EXPECT_EQ(r.Out(b), -3004);
    EXPECT_EQ(ThreadCountSettledAt(before), before);
    const int calls = r.rec.channel_calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(r.rec.channel_calls, calls);
}

TEST(Hybrid, ConversionFailureEndsTheBandWithItsCode)
{
    Watchdog dog(60);
    const int before = ThreadCount();
    Rig r(POINT{720, 720}, 2, 4);
    r.ht.halftone_type = 6;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    // The conversion on the main instance answers 802, in the 1 to 4999 range, so the band ends
    // with -3001.
    r.rec.halftone_result = 802;
    auto b = Rig::MakeBand(BandIds(100), 0);
    EXPECT_EQ(r.Out(b), -3001);
    EXPECT_EQ(ThreadCountSettledAt(before), before);
}

TEST(Hybrid, SpoolerFailureMidBandStopsEveryWorker)
{
    Watchdog dog(60);
    const int before = ThreadCount();
    Rig r(POINT{720, 720}, 2, 4);
    r.ht.halftone_type = 6;
    // The 41st draw throws a const char*; the exception leaves the band call, exactly 40 draws
    // were recorded and no worker is left.
    r.rec.throw_at_draw = 40;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    auto b = Rig::MakeBand(BandIds(300), 0);
    EXPECT_THROW(r.Out(b), const char*);
    EXPECT_EQ(ThreadCountSettledAt(before), before);
    EXPECT_EQ(r.rec.draws.size(), 40u);
}

TEST(Hybrid, BlankTopIsFoundBeforeTheWorkersStart)
{
    Watchdog dog(60);
    Rig r(POINT{720, 720}, 2, 4);
    r.ht.halftone_type = 6;
    r.init.bNoOpt2Bit5 = 1;
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    // Nine white rows then three inked rows.
    std::vector<int> ids(9, 0xFF);
    ids.push_back(10);
    ids.push_back(11);
    ids.push_back(12);
    auto b = Rig::MakeBand(ids, 0);
    ASSERT_EQ(r.Out(b), 0);
    // Nine blank rows: the skip is made even.
    EXPECT_EQ(r.cmd.vpos, std::vector<unsigned int>{8});
    ASSERT_FALSE(r.rec.draws.empty());
    EXPECT_EQ(r.rec.draws.front().first, 0);
    // The ninth white row is drawn as raster 0, so rows 10, 11 and 12 land on rasters 1 to 3.
    EXPECT_EQ(r.Rasters().back(), (std::pair<int, int>{3, 12}));
}

// The engines number a page's lines from the blank-top skip and refuse a
// negative index (the colour engine's conversion answers 802). Lines above
// the skip are white and dropped by the output, so the threaded path hands
// none of them to an engine, also when the skip falls inside a line pair or
// the vertical ratio repeats a blank row.
TEST(Hybrid, LinesAboveTheBlankTopSkipNeverReachAnEngine)
{
    Watchdog dog(60);
    constexpr int B = 0xFF;
    struct Case {
        const char* name;
        POINT prt;
        std::vector<std::vector<int>> bands;  // row values, band after band
        Rasters expected;                     // (raster, plane 0) of every draw
        Rasters single;                       // the same of the single-thread path
    };
    const Case cases[] = {
        // Ratio 2: one blank row is two lines above the skip, row 10 is
        // lines 0 and 1.
        {"ratio 2", {720, 1440}, {{B, 10, 11}}, {{0, 10}, {1, 10}, {2, 11}, {3, 11}},
         {{0, 10}, {1, 10}, {2, 11}, {3, 11}}},
        // Ratio 3: three blank rows are 9 lines, the skip 8; line 8 (the
        // third copy of row 2) is the blank line 0.
        {"ratio 3", {720, 2160}, {{B, B, B, 10}}, {{0, 0}, {1, 10}, {2, 10}, {3, 10}},
         {{0, 0}, {1, 10}, {2, 10}, {3, 10}}},
        // A blank band of three lines moves the page on by 3 (its lines are
        // skipped as they go out); the next band's first data row is page
        // row 5, so the skip is 4: the band's line pair at page lines 3 and
        // 4 has one line above the skip and one below. (The single-thread
        // path skips every blank line up to the first inked one: its skip
        // is not made even.)
        {"pair across the skip", {720, 720}, {{B, B, B}, {B, B, 10, 11}}, {{0, 0}, {1, 10}, {2, 11}},
         {{0, 10}, {1, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rasters printed[2];
        // Each case runs once single-thread and once hybrid; only the hybrid run checks the
        // engines' line indices.
        for (int type : {3, 6}) {
            Rig r(c.prt, 2, 4);
            r.ht.halftone_type = type;
            r.init.bNoOpt2Bit5 = 1;
            CIntentX& fe = r.Make();
            ASSERT_EQ(fe.StartPage(), 0);
            int top = 0;
            for (const std::vector<int>& rows : c.bands) {
                auto b = Rig::MakeBand(rows, top);
                ASSERT_EQ(r.Out(b), 0);
                top += static_cast<int>(rows.size());
            }
            printed[type == 6 ? 1 : 0] = r.Rasters();
            if (type != 6) {
                continue;
            }
            // Main-instance calls of the hybrid run, conversions included, must have a line index
            // of 0 or more.
            for (const HtCall& call : r.rec.ht) {
                EXPECT_GE(call.line_number, 0);
            }
            // The channels must have run, or the check below proves nothing.
            ASSERT_FALSE(r.rec.channel_lines.empty());
            for (int line : r.rec.channel_lines) {
                EXPECT_GE(line, 0);
            }
        }
        EXPECT_EQ(printed[1], c.expected);
        EXPECT_EQ(printed[0], c.single);
    }
}

// ---------------------------------------------------------------------------
// ESC/P3 screening table
// ---------------------------------------------------------------------------

// A command set whose "slut" command is encoded as the first ESC/P3 set
// encodes it: ESC m, parameter length 10, "slut", "I:" id and "+:" data
// length, big-endian. The two fields start as FF so that a missed setter
// shows in the bytes.
class RecESCP3 : public CESCP3V1 {
public:
    // Writes the id big-endian into image[10] and image[11], where the FF placeholders stand.
    void vSetslutId(unsigned short id) override
    {
        calls.push_back("id");
        image[10] = static_cast<unsigned char>(id >> 8);
        image[11] = static_cast<unsigned char>(id);
    }
    // Writes the length big-endian into image[14] to image[17]: 5 becomes 00 00 00 05.
    void vSetslutDataLength(unsigned int n) override
    {
        calls.push_back("length");
        for (int i = 0; i < 4; ++i) {
            image[14 + i] = static_cast<unsigned char>(n >> (24 - 8 * i));
        }
    }
    // 18 bytes of command, or 0 and a null image when the command set lacks it.
    unsigned int uiGetLength_SetUserDefinedLUT() override { return supported ? 18u : 0u; }
    void* pvGet_SetUserDefinedLUT() override { return supported ? image : nullptr; }

    bool supported = true;
    std::vector<std::string> calls;
    unsigned char image[18] = {0x1B, 0x6D, 0x00, 0x0A, 's',  'l',  'u',  't',  'I',
                               ':',  0xFF, 0xFF, '+',  ':',  0xFF, 0xFF, 0xFF, 0xFF};
};

// Everything the spooler hands on.
struct SpoolLog {
    std::vector<unsigned char> bytes;
};
// Appends every spooled byte to the log passed as the handle.
BOOL RecordSpool(HANDLE param, LPBYTE data, DWORD size)
{
    auto* log = static_cast<SpoolLog*>(param);
    log->bytes.insert(log->bytes.end(), data, data + size);
    return 1;
}

using Bytes = std::vector<unsigned char>;

// An ESC/P3 page: a command set and a spooler, no output module.
struct P3Rig : Rig {
    // An ESC/P3 page: the command set and a logging spooler replace the output module.
    P3Rig()
    {
        init.pESCP3Cmd = &p3;
        init.pSpooler = &p3spool;
        init.pMWOutput = nullptr;
    }
    // A null table gives a null pointer; the count is kept as given, so a count without a table
    // can be tested.
    void SetCalib(int i, const Bytes* table, int count)
    {
        init.lpCalibSlut[i] = tagCALIBSLUT{table != nullptr ? table->data() : nullptr, count};
    }
    RecESCP3 p3;
    SpoolLog log;
    CTolvaSpooler p3spool{0, &RecordSpool, &log};
};

// Two calibration tables of known bytes, to see their order in the data.
const Bytes kCalib1 = {0xC1, 0xC2};
const Bytes kCalib2 = {0xD1};

TEST(ScreeningTable, CommandThenCalibrationTablesThenTheTable)
{
    struct Case {
        const Bytes* c1;
        std::intptr_t n1;
        const Bytes* c2;
        std::intptr_t n2;
        Bytes sent;
    };
    // The engine's table is A1 A2 A3.
    const Case cases[] = {
        {nullptr, 0, nullptr, 0,
         {0x1B, 0x6D, 0x00, 0x0A, 0x73, 0x6C, 0x75, 0x74, 0x49, 0x3A, 0x00, 0x00, 0x2B, 0x3A,
          0x00, 0x00, 0x00, 0x03, 0xA1, 0xA2, 0xA3}},
        {&kCalib1, 2, nullptr, 0,
         {0x1B, 0x6D, 0x00, 0x0A, 0x73, 0x6C, 0x75, 0x74, 0x49, 0x3A, 0x00, 0x00, 0x2B, 0x3A,
          0x00, 0x00, 0x00, 0x05, 0xC1, 0xC2, 0xA1, 0xA2, 0xA3}},
        {nullptr, 0, &kCalib2, 1,
         {0x1B, 0x6D, 0x00, 0x0A, 0x73, 0x6C, 0x75, 0x74, 0x49, 0x3A, 0x00, 0x00, 0x2B, 0x3A,
          0x00, 0x00, 0x00, 0x04, 0xD1, 0xA1, 0xA2, 0xA3}},
        {&kCalib1, 2, &kCalib2, 1,
         {0x1B, 0x6D, 0x00, 0x0A, 0x73, 0x6C, 0x75, 0x74, 0x49, 0x3A, 0x00, 0x00, 0x2B, 0x3A,
          0x00, 0x00, 0x00, 0x06, 0xC1, 0xC2, 0xD1, 0xA1, 0xA2, 0xA3}},
        // A table without a positive count, or a count without a table, is
        // not sent and not counted.
        {&kCalib1, 0, nullptr, 4,
         {0x1B, 0x6D, 0x00, 0x0A, 0x73, 0x6C, 0x75, 0x74, 0x49, 0x3A, 0x00, 0x00, 0x2B, 0x3A,
          0x00, 0x00, 0x00, 0x03, 0xA1, 0xA2, 0xA3}},
        {&kCalib1, -2, &kCalib2, 1,
         {0x1B, 0x6D, 0x00, 0x0A, 0x73, 0x6C, 0x75, 0x74, 0x49, 0x3A, 0x00, 0x00, 0x2B, 0x3A,
          0x00, 0x00, 0x00, 0x04, 0xD1, 0xA1, 0xA2, 0xA3}},
    };
    int i = 0;
    for (const Case& c : cases) {
        P3Rig r;
        r.SetCalib(0, c.c1, c.n1);
        r.SetCalib(1, c.c2, c.n2);
        r.Make();
        // Sent once the page's engine instance exists, and flushed.
        EXPECT_EQ(r.log.bytes, c.sent) << "case " << i;
        EXPECT_EQ(r.p3.calls, (std::vector<std::string>{"id", "length"}));
        // The ESC/P3 page creates its instance with kind 3, and the table is asked right after the
        // create.
        EXPECT_EQ(r.rec.create_kinds, std::vector<int>{3});
        EXPECT_EQ(r.rec.events, (std::vector<std::string>{"create", "slut"}));
        ++i;
    }
}

TEST(ScreeningTable, HybridSendsAfterEveryChannelInstance)
{
    P3Rig r;
    r.ht.halftone_type = 6;
    r.Make();
    // The table is asked once, after all five instances exist, and only of instance 0; the 21
    // bytes are the 18-byte command and the 3-byte table.
    EXPECT_EQ(r.rec.events, (std::vector<std::string>{"create", "create", "create", "create",
                                                      "create", "slut"}));
    EXPECT_EQ(r.rec.slut_instances, std::vector<void*>{r.fe->GetInstance(0)});
    EXPECT_EQ(r.log.bytes.size(), 21u);
}

TEST(ScreeningTable, CommandSetWithoutTheCommandOnlyFlushes)
{
    P3Rig r;
    // Without the command nothing is sent at set-up; later the call still sets id and length and
    // flushes the two bytes spooled before it.
    r.p3.supported = false;
    CIntentX& fe = r.Make();
    EXPECT_TRUE(r.log.bytes.empty());
    const char before[2] = {0x01, 0x02};
    r.p3spool.SendData(before, 2);
    EXPECT_TRUE(r.log.bytes.empty());  // still buffered
    const Bytes table = {0xA1};
    EXPECT_EQ(fe.SendHHVNLUTData(table.data(), 1), 0);
    EXPECT_EQ(r.log.bytes, (Bytes{0x01, 0x02}));
    EXPECT_EQ(r.p3.calls, (std::vector<std::string>{"id", "length", "id", "length"}));
}

TEST(ScreeningTable, EmptyTableIsRefusedBeforeAnythingIsSent)
{
    P3Rig r;
    CIntentX& fe = r.Make();
    r.log.bytes.clear();
    r.p3.calls.clear();
    const char before[2] = {0x01, 0x02};
    r.p3spool.SendData(before, 2);
    const Bytes table = {0xA1};
    // A null table or a count of 0 or -1 gives -3004 before any setter runs or the spooler
    // flushes, so the two earlier bytes stay buffered.
    EXPECT_EQ(fe.SendHHVNLUTData(nullptr, 1), -3004);
    EXPECT_EQ(fe.SendHHVNLUTData(table.data(), 0), -3004);
    EXPECT_EQ(fe.SendHHVNLUTData(table.data(), -1), -3004);
    EXPECT_TRUE(r.log.bytes.empty());
    EXPECT_TRUE(r.p3.calls.empty());
}

TEST(ScreeningTable, DataLengthBeyondTheCommandFieldIsRefused)
{
    P3Rig r;
    // Twice INT_MAX calibration bytes and the table's three do not fit 32
    // bits; the calibration tables themselves are never read.
    r.SetCalib(0, &kCalib1, INT_MAX);
    r.SetCalib(1, &kCalib1, INT_MAX);
    try {
        r.Make();
        ADD_FAILURE() << "no exception";
    } catch (int e) {
        EXPECT_EQ(e, -3004);
    }
    EXPECT_TRUE(r.log.bytes.empty());
    EXPECT_TRUE(r.p3.calls.empty());
}

TEST(ScreeningTable, EngineWithAnEmptyTableFailsThePageSetUp)
{
    P3Rig r;
    // An engine answering an empty table fails the set-up with -3004 and leaves no instance.
    r.rec.slut.clear();
    try {
        r.Make();
        ADD_FAILURE() << "no exception";
    } catch (int e) {
        EXPECT_EQ(e, -3004);
    }
    EXPECT_EQ(r.rec.live, 0);
    EXPECT_TRUE(r.log.bytes.empty());
}

TEST(ScreeningTable, MissingTableWalksTheDocumentTypes)
{
    struct Case {
        int color_correction;
        int fails;
        int code;
        std::vector<int> docs;
        int result;
    };
    // The front end walks document types for a missing table as it does for a failed create; eight
    // failures leave the ninth type, 4, which succeeds, while 1402 and 5001 map to -3001 and
    // -3002.
    const Case cases[] = {
        {7, 1, 1402, {7, 5}, 0},
        {7, 3, 1402, {7, 5, 0, 6}, 0},
        // The current type is tried again when it is on the list.
        {5, 2, 1402, {5, 5, 0}, 0},
        {7, 8, 1402, {7, 5, 0, 6, 2, 12, 13, 14, 4}, 0},
        {7, 99, 1402, {7, 5, 0, 6, 2, 12, 13, 14, 4}, -3001},
        {7, 99, 5001, {7, 5, 0, 6, 2, 12, 13, 14, 4}, -3002},
    };
    for (const Case& c : cases) {
        P3Rig r;
        r.ht.color_correction = c.color_correction;
        CIntentX& fe = r.Make();
        r.rec.watch = &fe;
        r.rec.slut_instances.clear();
        r.log.bytes.clear();
        r.rec.slut_fails = c.fails;
        r.rec.slut_code = c.code;
        // Called directly on the built front end, so only the walk of this call is recorded.
        EXPECT_EQ(fe.OutputESCP3SLUT(fe.GetInstance(0)), c.result) << c.fails;
        EXPECT_EQ(r.rec.slut_docs, c.docs) << c.fails;
        EXPECT_EQ(r.rec.slut_instances,
                  std::vector<void*>(c.docs.size(), fe.GetInstance(0)));
        EXPECT_EQ(r.log.bytes.size(), c.result == 0 ? 21u : 0u);
    }
}

TEST(ScreeningTable, NoTableForAnyDocumentTypeFailsThePageSetUp)
{
    P3Rig r;
    r.rec.slut_fails = 99;
    try {
        r.Make();
        ADD_FAILURE() << "no exception";
    } catch (int e) {
        EXPECT_EQ(e, -3001);
    }
    EXPECT_EQ(r.rec.live, 0);
    // The requested type and eight fallbacks: nine GetSlut calls before -3001 is thrown.
    EXPECT_EQ(r.rec.slut_instances.size(), 9u);
    EXPECT_TRUE(r.log.bytes.empty());
}

TEST(ScreeningTable, SecondDocumentTypeIsRefused)
{
    struct Case {
        int color_correction;
        int attr_switch;
    };
    // These colour corrections and the attribute switch give a second document type, which the
    // ESC/P3 page refuses with -207 before any create.
    for (const Case& c : {Case{10, 0}, Case{11, 0}, Case{5, 1}}) {
        P3Rig r;
        r.ht.color_correction = c.color_correction;
        r.init.nKey12001 = c.attr_switch;
        r.init.nCLMode = c.attr_switch;
        try {
            r.Make();
            ADD_FAILURE() << "no exception";
        } catch (int e) {
            EXPECT_EQ(e, -207) << c.color_correction;
        }
        EXPECT_TRUE(r.rec.create_docs.empty());
        EXPECT_TRUE(r.log.bytes.empty());
    }
}

// ---------------------------------------------------------------------------
// Banding correction
// ---------------------------------------------------------------------------

// A correction engine that makes an instance and records its page resets
// and correction queries.
struct BrsLog {
    // Page length of every correction reset, in order.
    std::vector<int> reset_lengths;
    int reset_code = 0;
    std::vector<void*> queries;
    int query_code = 0;
    int ends = 0;
};
// Reset with every Banding, so each test sees only its own calls.
BrsLog g_brs;
// Their addresses serve as the correction engine's handle and the microweave instance; the values
// are never read.
int g_brs_instance;
int g_zoth_instance;

// Hands out the fixed handle, so queries can be checked against its address.
int BStart(BRSCORE_HANDLE* handle, BRSCORES_CORRECTION_KIND_INFO_tag*, BRSCORES_INIT_INFO_tag*,
           BRSCORES_MODE_SELECTION_INFO_tag*, QRF_COMMON*)
{
    *handle = &g_brs_instance;
    return 0;
}
void BEnd(BRSCORE_HANDLE) { ++g_brs.ends; }
int BQuery(BRSCORE_HANDLE handle, BRSCORES_GET_CORRECTION_INFO_tag*)
{
    g_brs.queries.push_back(handle);
    return g_brs.query_code;
}
int BQueryEx(BRSCORE_HANDLE, BRSCORES_GET_CORRECTION_INFO_tag*, int) { return 0; }
int BPageInit(BRSCORE_HANDLE) { return 0; }
// Logs into the recorder as well, so a Rig must be alive; the length is the corrected page length
// after the skip.
int BResetPage(BRSCORE_HANDLE, BRSCORES_INIT_INFO_tag* init)
{
    g->events.push_back("brsreset");
    g_brs.reset_lengths.push_back(init->nPageLength);
    return g_brs.reset_code;
}
// Positional like the other entry tables.
const BRSDLL_ENTRY kBrs = {BStart, BEnd, BQuery, BQueryEx, BPageInit, BResetPage};

// A started banding correction of a page of `length` printer lines.
struct Banding {
    // Starts a correction engine for a page of the given length, with ZGetValue as the microweave
    // query.
    explicit Banding(int length) : dll("brs", kBrs)
    {
        g_brs = BrsLog{};
        init.pBRSDLL = &dll;
        init.nPageLength = length;
        init.lpCorrectData = data;
        init.Enable.lpZothInstance = reinterpret_cast<ZOTH_INSTANCE_DEF*>(&g_zoth_instance);
        init.Enable.lpfnZothGetValue = ZGetValue;
        brs = std::make_unique<CBRS>(&init);
        EXPECT_EQ(brs->StartBRS(), 0);
    }
    CBRSDLL dll;
    tagBRSINITSTRUCT init{};
    unsigned char data[1] = {};
    std::unique_ptr<CBRS> brs;
};

using CorrectionFn = int (*)(void*, BRSCORES_GET_CORRECTION_INFO_tag*);

TEST(BandingCorrection, HandedToTheMainInstanceAndItsRefusalIgnored)
{
    {
        // Without a correction object the front end never calls FBrs.
        Rig r;
        r.Make();
        EXPECT_TRUE(r.rec.brs_calls.empty());
    }
    for (int code : {0, 302}) {
        Rig r;
        r.ht.halftone_type = 6;
        Banding b(7000);
        r.init.pBRS = b.brs.get();
        r.rec.brs_result = code;
        // A refusal of 302 is ignored: Make does not throw and the page still starts.
        CIntentX& fe = r.Make();  // no exception
        ASSERT_EQ(r.rec.brs_calls.size(), 1u) << code;
        EXPECT_EQ(r.rec.brs_calls[0].instance, fe.GetInstance(0));
        // The main instance gets CBRS::GetCorrectionCallback with the CBRS object as its context.
        EXPECT_EQ(r.rec.brs_calls[0].func, reinterpret_cast<void*>(&CBRS::GetCorrectionCallback));
        EXPECT_EQ(r.rec.brs_calls[0].context, b.brs.get());
        // After every instance of the page.
        EXPECT_EQ(r.rec.events.back(), "brs");
        EXPECT_EQ(r.rec.live, 5);
        EXPECT_EQ(fe.StartPage(), 0);
    }
}

TEST(BandingCorrection, CallbackAsksTheCorrectionEngine)
{
    Banding b(7000);
    auto fn = &CBRS::GetCorrectionCallback;
    g_brs.query_code = 9;
    // The callback forwards to the engine's query with the engine's handle and returns its code, 9
    // here.
    EXPECT_EQ(fn(b.brs.get(), nullptr), 9);
    EXPECT_EQ(g_brs.queries, std::vector<void*>{&g_brs_instance});
    // A null context, or a correction already ended, answers -104 without asking the engine.
    EXPECT_EQ(fn(nullptr, nullptr), -104);
    b.brs->EndBRS();
    EXPECT_EQ(fn(b.brs.get(), nullptr), -104);
    EXPECT_EQ(g_brs.queries.size(), 1u);
}

TEST(BandingCorrection, BlankTopShortensTheCorrectedPage)
{
    struct Case {
        int printer_y;
        int skip;  // printer lines of 100 blank source lines
    };
    // 100 white source rows are 100 printer lines at 720 and 200 at 1440, and the correction page
    // shrinks by that much from 7000.
    for (const Case& c : {Case{720, 100}, Case{1440, 200}}) {
        Rig r(POINT{720, c.printer_y});
        r.init.bNoOpt2Bit5 = 1;
        r.init.nLength = 1000;
        Banding b(7000);
        r.init.pBRS = b.brs.get();
        CIntentX& fe = r.Make();
        ASSERT_EQ(fe.StartPage(), 0);
        r.rec.events.clear();
        std::vector<int> ids(100, 0xFF);
        ids.push_back(10);
        ids.push_back(11);
        auto band = Rig::MakeBand(ids, 0);
        ASSERT_EQ(r.Out(band), 0);
        EXPECT_EQ(r.cmd.vpos, std::vector<unsigned int>{static_cast<unsigned int>(c.skip)});
        EXPECT_EQ(g_brs.reset_lengths, std::vector<int>{7000 - c.skip});
        // After the microweave engine's page length, before the new
        // switching positions.
        EXPECT_EQ(r.rec.events,
                  (std::vector<std::string>{"zset", "brsreset", "zswitch", "switch"}));
    }
}

TEST(BandingCorrection, FailedResetEndsTheBandWithItsCode)
{
    Rig r;
    r.init.bNoOpt2Bit5 = 1;
    Banding b(7000);
    r.init.pBRS = b.brs.get();
    CIntentX& fe = r.Make();
    ASSERT_EQ(fe.StartPage(), 0);
    g_brs.reset_code = 7;
    auto band = Rig::MakeBand({0xFF, 0xFF, 0xFF, 0xFF, 10, 11}, 0);
    // A reset answering 7 ends the band with -5007, after four white rows gave a length of 6996.
    EXPECT_EQ(r.Out(band), -5007);
    EXPECT_EQ(g_brs.reset_lengths, std::vector<int>{7000 - 4});
    // The correction engine is ended once, while the switching reset of the skip still runs.
    EXPECT_EQ(g_brs.ends, 1);  // the correction engine is ended
    EXPECT_EQ(r.rec.reset_switching, 1);  // the rest of the skip still runs
}

}  // namespace
