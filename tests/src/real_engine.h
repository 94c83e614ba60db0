// The library's own colour and halftone engine, bound through the core's
// engine table by a pass-through that records what it produced: for each
// output line the first fakeengines::kDotBytes bytes of every plane, and
// the colour order the engine reported. Below it sits either the microweave
// stand-in of fake_engines.h (Binding) or the library's own microweave
// engine behind a recording pass-through (BothBinding); with the real one
// the colour engine's whole output lines are recorded too (every plane at
// the line stride the microweave engine was given at its job start).
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/HVN8Api.h"
#include "tests/src/fake_engines.h"

namespace realengine {

struct Recorded {
    std::map<int, fakeengines::DotLine> produced;
    std::vector<signed char> order;
    _HVN_IMAGE_INFO image{};
    _HVN_HALFTONE_INFO halftone{};
    int created = 0;
    int createResult = -1;
    int halftoneFailures = 0;
    // With the real microweave engine below: what its job and page were
    // told, and for each page every halftoned line (planes one after
    // another, `stride` bytes each) by its line number, a line written twice
    // keeping the last.
    int stride = 0;
    int zothPlanes = 0;
    int leftOffset = -1;
    std::vector<signed char> pageColours;
    std::vector<std::map<int, std::vector<std::uint8_t>>> pages;
    // Per page: rasters the core cut off the top of the microweave page
    // (blank top lines it never sends); line y of the engine then lands on
    // raster y + topSkip of the printed page.
    std::vector<int> topSkip;
    int pageLength = 0;  // the job's page length, rasters
    int zothJobs = 0;  // started and not yet ended or aborted
};

inline Recorded& rec()
{
    static Recorded r;
    return r;
}

inline int CreateInstance(void** instance, const _HVN_IMAGE_INFO* image, const _HVN_HALFTONE_INFO* halftone,
                          const _HVN_OPTION_INFO* option, _HVN_CALLBACK_FUNC* callback, int kinds)
{
    rec().image = *image;
    rec().halftone = *halftone;
    ++rec().created;
    rec().createResult = A_QrhtHVN_CreateInstance(instance, image, halftone, option, callback, kinds);
    return rec().createResult;
}

inline int GetOutputColorOrder(void* instance, signed char* order)
{
    const int n = A_QrhtHVN_GetOutputColorOrder(instance, order);
    if (n > 0)
        rec().order.assign(order, order + n);
    return n;
}

// The per-channel path calls one engine instance per plane from its own
// thread, with only that plane's output pointers set: a line is recorded
// plane by plane, under a lock.
inline std::mutex& recordLock()
{
    static std::mutex m;
    return m;
}

inline int Halftone(void* instance, unsigned char** out, int* dots_placed, const void** in,
                    const unsigned char** intent, int start, int pixels, int lines, int line_number)
{
    const int r = A_QrhtHVN_Halftone(instance, out, dots_placed, in, intent, start, pixels, lines, line_number);
    std::lock_guard<std::mutex> lock(recordLock());
    if (r != 0) {
        ++rec().halftoneFailures;
        return r;
    }
    const int planes = static_cast<int>(rec().order.size());
    for (int k = 0; k < lines; ++k) {
        fakeengines::DotLine& line = rec().produced[line_number + k];
        for (int p = 0; p < planes && p < fakeengines::kPlanes; ++p)
            if (out[k * planes + p] != nullptr)
                std::copy(out[k * planes + p], out[k * planes + p] + fakeengines::kDotBytes, line[p].begin());
        if (rec().stride > 0 && !rec().pages.empty()) {
            std::vector<std::uint8_t>& full = rec().pages.back()[line_number + k];
            const auto stride = static_cast<std::size_t>(rec().stride);
            full.resize(stride * static_cast<std::size_t>(planes), 0);
            for (int p = 0; p < planes; ++p)
                if (out[k * planes + p] != nullptr)
                    std::copy(out[k * planes + p], out[k * planes + p] + stride,
                              full.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(p) * stride));
        }
    }
    return 0;
}

inline HVNDLL_ENTRY entries()
{
    return HVNDLL_ENTRY{A_QrhtHVN_GetDefaultValue, A_QrhtHVN_GetOutputColorOrderRough,
                        CreateInstance,            A_QrhtHVN_DeleteInstance,
                        A_QrhtHVN_SetBRSFunc,      A_QrhtHVN_StartPage,
                        Halftone,                  A_QrhtHVN_ConvertColor,
                        A_QrhtHVN_EndPage,         GetOutputColorOrder,
                        A_QrhtHVN_GetOutputBufferSize, A_QrhtHVN_GetDotCount,
                        A_QrhtHVN_GetSlut,         A_QrhtHVN_ResetSwitchingPos};
}

// Binds the recording pass-through and the microweave stand-in.
class Binding {
public:
    Binding() { rec() = Recorded{}; }

private:
    fakeengines::Binding m_binding{entries()};
};

// The library's microweave engine, passed through to learn the line stride,
// the plane count, the left offset and the colours of each page.
namespace zothpass {

inline int StartJob(ZOTH_INSTANCE_DEF** instance, ZOTHS_IDENTIFIER* identifier, ZOTHS_PRINTDATA_INFO* data,
                    ZOTHS_OPTION* option, ZOTHS_VALUE* value, QRF_COMMON* common)
{
    rec().stride = data->bytes_per_line;
    rec().zothPlanes = data->planes;
    rec().pageLength = data->page_length;
    const int r = ::ZOTH_StartJob(instance, identifier, data, option, value, common);
    if (r == 0)
        ++rec().zothJobs;
    return r;
}

inline void EndJob(ZOTH_INSTANCE_DEF* instance)
{
    if (instance != nullptr)
        --rec().zothJobs;
    ::ZOTH_EndJob(instance);
}

inline void AbortJob(ZOTH_INSTANCE_DEF* instance)
{
    if (instance != nullptr)
        --rec().zothJobs;
    ::ZOTH_AbortJob(instance);
}

inline int StartPage(ZOTH_INSTANCE_DEF* instance, int left, signed char* colors)
{
    rec().leftOffset = left;
    rec().pageColours.assign(colors, colors + std::max(0, rec().zothPlanes));
    rec().pages.emplace_back();
    rec().topSkip.push_back(0);
    return ::ZOTH_StartPage(instance, left, colors);
}

inline int SetValue(ZOTH_INSTANCE_DEF* instance, int id, void* in)
{
    const int r = ::ZOTH_SetValue(instance, id, in);
    if (r == 0 && id == ZOTH_VALUE_PAGE_LENGTH && in != nullptr && !rec().topSkip.empty())
        rec().topSkip.back() = rec().pageLength - *static_cast<const int*>(in);
    return r;
}

}  // namespace zothpass

inline ZOTHDLL_ENTRY zothEntries()
{
    return ZOTHDLL_ENTRY{zothpass::StartJob, zothpass::EndJob,   zothpass::StartPage,    ::ZOTH_EndPage,
                         ::ZOTH_DrawData,    zothpass::AbortJob, ::ZOTH_GetValue,        zothpass::SetValue,
                         ::ZOTH_DecompressResource, ::ZOTH_GetResourceDataSize};
}

// Binds the recording pass-throughs over both of the library's engines.
class BothBinding {
public:
    BothBinding()
    {
        rec() = Recorded{};
        TolvaBinding b{};
        b.pHVNEntry = &m_hvn;
        b.pZOTHEntry = &m_zoth;
        Tolva_Bind(&b);
    }
    ~BothBinding() { Tolva_Bind(nullptr); }
    BothBinding(const BothBinding&) = delete;
    BothBinding& operator=(const BothBinding&) = delete;

private:
    HVNDLL_ENTRY m_hvn = entries();
    ZOTHDLL_ENTRY m_zoth = zothEntries();
};

}  // namespace realengine
