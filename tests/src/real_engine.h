// The library's own colour and halftone engine, bound through the core's
// engine table by a pass-through that records what it produced: for each
// output line the first fakeengines::kDotBytes bytes of every plane, and
// the colour order the engine reported. The microweave stand-in of
// fake_engines.h sits below it.
#pragma once

#include <algorithm>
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

inline int Halftone(void* instance, unsigned char** out, int* dots_placed, const void** in,
                    const unsigned char** intent, int start, int pixels, int lines, int line_number)
{
    const int r = A_QrhtHVN_Halftone(instance, out, dots_placed, in, intent, start, pixels, lines, line_number);
    if (r != 0) {
        ++rec().halftoneFailures;
        return r;
    }
    const int planes = static_cast<int>(rec().order.size());
    for (int k = 0; k < lines; ++k) {
        fakeengines::DotLine line{};
        for (int p = 0; p < planes && p < fakeengines::kPlanes; ++p)
            std::copy(out[k * planes + p], out[k * planes + p] + fakeengines::kDotBytes, line[p].begin());
        rec().produced[line_number + k] = line;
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

}  // namespace realengine
