// A printer stream decoded twice, alone and against the model resource:
// both must print the same dots.
#pragma once

#include <algorithm>
#include <string>

#include "tools/lib/escp2_decoder.h"

namespace qrtest {

// "" when the pages decoded without a resource print what the pages
// decoded with it print: the same counts, and for each plane the stream
// printed to the same dots under the same colour code; otherwise the first
// difference.
inline std::string samePages(const qrtools::EscpDecodeResult& alone, const qrtools::EscpDecodeResult& checked)
{
    if (alone.pages.size() != checked.pages.size())
        return std::to_string(alone.pages.size()) + " pages alone, " + std::to_string(checked.pages.size()) +
               " with the resource";
    for (std::size_t i = 0; i < alone.pages.size(); ++i) {
        const qrtools::EscpPage& a = alone.pages[i];
        const qrtools::EscpPage& c = checked.pages[i];
        const std::string page = "page " + std::to_string(i + 1) + ": ";
        if (a.dots != c.dots || a.repeated != c.repeated || a.outside != c.outside)
            return page + "dot counts differ";
        std::size_t used = 0;
        for (const qrtools::EscpPlane& plane : c.planes) {
            if (plane.bits == 0)
                continue;
            ++used;
            const auto same = std::find_if(a.planes.begin(), a.planes.end(),
                                           [&](const qrtools::EscpPlane& p) { return p.code == plane.code; });
            if (same == a.planes.end() || same->rows != plane.rows || same->bits != plane.bits)
                return page + "colour " + std::to_string(plane.code) + " differs";
        }
        if (used != a.planes.size())
            return page + std::to_string(a.planes.size()) + " planes alone, " + std::to_string(used) +
                   " with the resource";
    }
    return "";
}

}  // namespace qrtest
