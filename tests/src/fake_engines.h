// Recording stand-ins of the colour and halftone engine and of the
// microweave engine, for whole jobs run through the real print-job core,
// front end and output module. They are bound through the core's engine
// tables (Tolva_Bind).
//
// The halftone stand-in has four planes (one for the monochrome ink set 0)
// and writes a small dot pattern that follows the input: for each output
// line of a call and each of its planes, byte j (j < kDotBytes) of the plane
// line is taken from input pixel start + j:
//   plane 0: 255 - R, plane 1: 255 - G, plane 2: 255 - B,
//   plane 3: 255 - max(R, G, B)
// (a gray line is fed as three equal pointers, so R = G = B);
// a pixel beyond the call's width gives 0. The rest of each plane line is
// left as the front end cleared it. Dots placed = the nonzero bytes written.
//
// The microweave stand-in sends through the send slot of the platform table
// it received at its job start:
//   start of page: 'Z' 'S', then the first four colour codes of the page;
//   each draw:     'Z' 'D', LE16(first raster), raster count (one byte),
//                  then for each plane of the job its first two bytes;
//   end of page:   'Z' 'E', LE16(draws on the page), sent as the last
//                  command of a pass (final 1), so the spooler flushes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/hvn80dll.h"
#include "core/tolva.h"
#include "core/zothdll.h"
#include "microweave/zoth_types.h"

namespace fakeengines {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kPlanes = 4;  // at most
inline constexpr int kDotBytes = 8;
// The four plane lines of one halftoned output line, kDotBytes each.
using DotLine = std::array<std::array<std::uint8_t, kDotBytes>, kPlanes>;

// Colour codes the halftone stand-in reports for its four planes; the
// monochrome ink set has black (0) only.
inline constexpr signed char kColorOrder[kPlanes] = {2, 1, 4, 0};

inline int planesOf(int inkSet) { return inkSet == 0 ? 1 : kPlanes; }
// Margins the microweave stand-in answers at its job start.
inline constexpr std::int16_t kMarginTop = 7;
inline constexpr std::int16_t kMarginBottom = 9;
// Minimum page length (rasters) the microweave stand-in reports.
inline constexpr int kMinimumLength = 100;

struct HalftoneCall {
    int start;
    int pixels;
    int lines;
    int lineNumber;
};

struct HVNState {
    std::vector<std::string> calls;
    int instances = 0;  // created and not yet deleted
    _HVN_IMAGE_INFO image{};
    _HVN_HALFTONE_INFO halftone{};
    std::vector<HalftoneCall> halftoneCalls;
    // What was written for each output line (line number of the call + the
    // line's index in the call). A line written twice keeps the last.
    std::map<int, DotLine> produced;
    int token = 0;
};

struct Draw {
    int firstRaster;
    int count;
    DotLine planes;
};

struct ZOTHState {
    std::vector<std::string> calls;
    ZOTHS_IDENTIFIER identifier{};
    ZOTHS_PRINTDATA_INFO printData{};
    ZOTHS_OPTION option{};
    QRF_COMMON common{};
    int leftOffset = 0;
    signed char colors[32] = {};
    std::vector<Draw> draws;
    int drawsOnPage = 0;
    std::vector<std::pair<int, int>> setValues;  // (id, value)
    Bytes sent;  // everything sent through the send slot
    bool sendFailed = false;
    ZOTHS_USE_HEAD useHead{};
    signed char heads[1] = {1};
    int token = 0;
};

inline HVNState& hvn()
{
    static HVNState s;
    return s;
}

inline ZOTHState& zoth()
{
    static ZOTHState s;
    return s;
}

inline void reset()
{
    hvn() = HVNState{};
    zoth() = ZOTHState{};
}

inline int count(const std::vector<std::string>& calls, const std::string& name)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// ---------------------------------------------------------------------------
// Colour and halftone engine
// ---------------------------------------------------------------------------

namespace hvnfake {

inline int GetDefaultValue(_HVN_OPTION_INFO*) { return 0; }

inline int GetOutputColorOrderRough(int ink_set, signed char* order, _HVN_CALLBACK_FUNC*)
{
    const int n = planesOf(ink_set);
    std::copy(kColorOrder + kPlanes - n, kColorOrder + kPlanes, order);
    return n;
}

inline int CreateInstance(void** instance, const _HVN_IMAGE_INFO* image, const _HVN_HALFTONE_INFO* halftone,
                          const _HVN_OPTION_INFO*, _HVN_CALLBACK_FUNC*, int)
{
    HVNState& s = hvn();
    s.calls.push_back("CreateInstance");
    s.image = *image;
    s.halftone = *halftone;
    *instance = &s.token;
    ++s.instances;
    return 0;
}

inline int DeleteInstance(void* instance)
{
    HVNState& s = hvn();
    s.calls.push_back("DeleteInstance");
    if (instance != &s.token)
        return 1;
    --s.instances;
    return 0;
}

inline int SetBRSFunc(void*, const _HVN_BRS_FUNC*) { return 0; }

inline int StartPage(void*, const int*)
{
    hvn().calls.push_back("StartPage");
    return 0;
}

inline int Halftone(void* instance, unsigned char** out, int* dots_placed, const void** in, const unsigned char**,
                    int start, int pixels, int lines, int line_number)
{
    HVNState& s = hvn();
    if (instance != &s.token || lines < 1 || lines > 2)
        return 1;
    s.halftoneCalls.push_back({start, pixels, lines, line_number});
    const int step = s.image.pixelStep;
    const int planes = planesOf(s.halftone.inkSet);
    int dots = 0;
    for (int k = 0; k < lines; ++k) {
        const auto* r = static_cast<const std::uint8_t*>(in[k * 3 + 0]);
        const auto* g = static_cast<const std::uint8_t*>(in[k * 3 + 1]);
        const auto* b = static_cast<const std::uint8_t*>(in[k * 3 + 2]);
        DotLine line{};
        for (int j = 0; j < kDotBytes && j < pixels; ++j) {
            const std::size_t x = static_cast<std::size_t>(start + j) * static_cast<std::size_t>(step);
            line[0][j] = static_cast<std::uint8_t>(255 - r[x]);
            line[1][j] = static_cast<std::uint8_t>(255 - g[x]);
            line[2][j] = static_cast<std::uint8_t>(255 - b[x]);
            line[3][j] = static_cast<std::uint8_t>(255 - std::max({r[x], g[x], b[x]}));
        }
        for (int p = planes; p < kPlanes; ++p)
            line[p].fill(0);
        for (int p = 0; p < planes; ++p) {
            unsigned char* dst = out[k * planes + p];
            for (int j = 0; j < kDotBytes; ++j) {
                dst[j] = line[p][j];
                dots += line[p][j] != 0 ? 1 : 0;
            }
        }
        s.produced[line_number + k] = line;
    }
    *dots_placed = dots;
    return 0;
}

inline int ConvertColor(void*, unsigned char**, int*, int*, const void**, const unsigned char**, int, int, int, int)
{
    hvn().calls.push_back("ConvertColor");
    return 1;
}

inline int EndPage(void*)
{
    hvn().calls.push_back("EndPage");
    return 0;
}

inline int GetOutputColorOrder(void*, signed char* order)
{
    return GetOutputColorOrderRough(hvn().halftone.inkSet, order, nullptr);
}

inline int GetOutputBufferSize(void*, int*) { return 0; }
inline int GetDotCount(void*, unsigned int*, int) { return 0; }
inline int GetSlut(void*, unsigned char**, int*) { return 0; }

inline int ResetSwitchingPos(void*, const int*)
{
    hvn().calls.push_back("ResetSwitchingPos");
    return 0;
}

}  // namespace hvnfake

inline HVNDLL_ENTRY hvnEntries()
{
    using namespace hvnfake;
    return HVNDLL_ENTRY{GetDefaultValue, GetOutputColorOrderRough, CreateInstance, DeleteInstance,
                        SetBRSFunc,      StartPage,                Halftone,       ConvertColor,
                        EndPage,         GetOutputColorOrder,      GetOutputBufferSize,
                        GetDotCount,     GetSlut,                  ResetSwitchingPos};
}

// ---------------------------------------------------------------------------
// Microweave engine
// ---------------------------------------------------------------------------

namespace zothfake {

inline bool Send(const Bytes& bytes, int final)
{
    ZOTHState& s = zoth();
    Bytes copy = bytes;
    const int r = s.common.lpSendData(s.common.lpSendContext, reinterpret_cast<char*>(copy.data()),
                                      static_cast<unsigned int>(copy.size()), final);
    if ((r & 0xFF) == 0) {
        s.sendFailed = true;
        return false;
    }
    s.sent.insert(s.sent.end(), bytes.begin(), bytes.end());
    return true;
}

inline int StartJob(ZOTH_INSTANCE_DEF** instance, ZOTHS_IDENTIFIER* identifier, ZOTHS_PRINTDATA_INFO* data,
                    ZOTHS_OPTION* option, ZOTHS_VALUE* value, QRF_COMMON* common)
{
    ZOTHState& s = zoth();
    s.calls.push_back("StartJob");
    s.identifier = *identifier;
    s.printData = *data;
    s.option = *option;
    s.common = *common;
    *instance = reinterpret_cast<ZOTH_INSTANCE_DEF*>(&s.token);
    *value = ZOTHS_VALUE{kMarginTop, kMarginBottom};
    return 0;
}

inline void EndJob(ZOTH_INSTANCE_DEF*) { zoth().calls.push_back("EndJob"); }

inline int StartPage(ZOTH_INSTANCE_DEF*, int left, signed char* colors)
{
    ZOTHState& s = zoth();
    s.calls.push_back("StartPage");
    s.leftOffset = left;
    std::copy(colors, colors + 32, s.colors);
    s.drawsOnPage = 0;
    Bytes tag{'Z', 'S'};
    for (int i = 0; i < kPlanes; ++i)
        tag.push_back(static_cast<std::uint8_t>(colors[i]));
    return Send(tag, 0) ? 0 : 5;
}

inline int EndPage(ZOTH_INSTANCE_DEF*)
{
    ZOTHState& s = zoth();
    s.calls.push_back("EndPage");
    const Bytes tag{'Z', 'E', static_cast<std::uint8_t>(s.drawsOnPage & 0xFF),
                    static_cast<std::uint8_t>((s.drawsOnPage >> 8) & 0xFF)};
    return Send(tag, 1) ? 0 : 5;
}

inline int DrawData(ZOTH_INSTANCE_DEF*, ZOTHS_RASTERDATA* raster)
{
    ZOTHState& s = zoth();
    Draw d{raster->first_raster, raster->raster_count, {}};
    const std::uint32_t n = std::min<std::uint32_t>(raster->bytes_per_line, kDotBytes);
    const int planes = std::min<int>(s.printData.planes, kPlanes);
    for (int p = 0; p < planes; ++p)
        std::copy(raster->planes[p], raster->planes[p] + n, d.planes[p].begin());
    s.draws.push_back(d);
    ++s.drawsOnPage;
    Bytes tag{'Z',
              'D',
              static_cast<std::uint8_t>(d.firstRaster & 0xFF),
              static_cast<std::uint8_t>((d.firstRaster >> 8) & 0xFF),
              static_cast<std::uint8_t>(d.count)};
    for (int p = 0; p < planes; ++p) {
        tag.push_back(d.planes[p][0]);
        tag.push_back(d.planes[p][1]);
    }
    return Send(tag, 0) ? 0 : 5;
}

inline void AbortJob(ZOTH_INSTANCE_DEF*) { zoth().calls.push_back("AbortJob"); }

inline int GetValue(ZOTH_INSTANCE_DEF*, int id, void* out)
{
    ZOTHState& s = zoth();
    s.calls.push_back("GetValue " + std::to_string(id));
    switch (id) {
    case ZOTH_VALUE_MINIMUM_LENGTH:
        *static_cast<int*>(out) = kMinimumLength;
        return 0;
    case ZOTH_VALUE_SWITCHING_POSITION:
        *static_cast<ZOTHS_SWITCHING_POSITION*>(out) = ZOTHS_SWITCHING_POSITION{0, nullptr};
        return 0;
    case ZOTH_VALUE_USE_HEAD:
        s.useHead = ZOTHS_USE_HEAD{1, s.heads};
        *static_cast<ZOTHS_USE_HEAD**>(out) = &s.useHead;
        return 0;
    default:
        return 22;
    }
}

inline int SetValue(ZOTH_INSTANCE_DEF*, int id, void* in)
{
    ZOTHState& s = zoth();
    s.calls.push_back("SetValue " + std::to_string(id));
    s.setValues.emplace_back(id, *static_cast<int*>(in));
    return 0;
}

inline int Decompress(unsigned char*, unsigned int, unsigned char*, unsigned int, unsigned char*, QRF_COMMON*)
{
    return 1;
}

inline int GetSize(unsigned char*, unsigned int, unsigned int*) { return 1; }

}  // namespace zothfake

inline ZOTHDLL_ENTRY zothEntries()
{
    using namespace zothfake;
    return ZOTHDLL_ENTRY{StartJob, EndJob, StartPage, EndPage, DrawData, AbortJob, GetValue, SetValue,
                         Decompress, GetSize};
}

// Binds both stand-ins (or, given one, another colour-engine table with the
// microweave stand-in) with the library's own front end and output module
// for as long as it lives.
class Binding {
public:
    explicit Binding(const HVNDLL_ENTRY& hvn = hvnEntries()) : m_hvn(hvn)
    {
        reset();
        TolvaBinding b{};
        b.pHVNEntry = &m_hvn;
        b.pZOTHEntry = &m_zoth;
        Tolva_Bind(&b);
    }
    ~Binding() { Tolva_Bind(nullptr); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

private:
    HVNDLL_ENTRY m_hvn;
    ZOTHDLL_ENTRY m_zoth = zothEntries();
};

}  // namespace fakeengines
