// Recording stand-in of the halftone front end, bound through the core's
// binding table.
#pragma once

#include <string>
#include <vector>

#include "core/tolva.h"

namespace fakefront {

// Fake halftone front end whose overrides append their names, with any numeric argument, to a
// shared calls list and answer from settable fields of the same static State. Create is the
// factory the core binds: it throws throwOnCreate when that is set, otherwise it builds a FrontEnd
// that counts itself and copies the init struct, which ResetPage later replaces. EndPage takes the
// microweave output pointer from that copy to push one raster when endRasterAtEndPage is set, and
// GetDotCount adds the configured per-plane counts into the caller's arrays. reset() restores
// every default.
struct State {
    std::vector<std::string> calls;
    int created = 0;
    int deleted = 0;
    int resetAnswer = 1;       // ResetPage: nonzero keeps the object
    int bandAnswer = 0;
    int startPageAnswer = 0;
    int throwOnCreate = 0;     // nonzero: the constructor throws this int
    // Counts GetDotCount adds per plane.
    std::vector<tagSMLDATA> counts;
    // Answer of GetLastPrintedLine; GetFirstPrintedLine answers 0 whatever this holds.
    unsigned int lastPrinted = 0;
    std::vector<RECT> bands;   // band rectangles received
    std::vector<RECT> images;
    // Line count from the latest ResetPageLength.
    int lastLength = 0;
    // Nonzero: EndPage hands the microweave wrapper one raster ending there,
    // as a real front end's last line would.
    unsigned int endRasterAtEndPage = 0;
    tagHTINITSTRUCT lastInit{};
};

inline State& state()
{
    static State s;
    return s;
}

inline void reset() { state() = State{}; }

class FrontEnd : public CTolvaFrontEnd {
public:
    // init must not be null; it is copied, so later changes by the caller are not seen.
    explicit FrontEnd(tagHTINITSTRUCT* init)
    {
        state().created += 1;
        state().lastInit = *init;
        state().calls.push_back("Create");
    }
    ~FrontEnd() override
    {
        state().deleted += 1;
        state().calls.push_back("Delete");
    }
    // The caller's buffer needs at least four bytes; it receives the values 0, 1, 2, 3.
    int GetHalftoneColor(signed char* colors) override
    {
        state().calls.push_back("GetHalftoneColor");
        for (int i = 0; i < 4; ++i) {
            colors[i] = static_cast<signed char>(i);
        }
        return 0;
    }
    int ResetPage(tagHTINITSTRUCT* init) override
    {
        state().calls.push_back("ResetPage");
        // Replacing the copy means a later EndPage uses the microweave output given here.
        state().lastInit = *init;
        return state().resetAnswer;
    }
    int ResetPageLength(int lines) override
    {
        state().calls.push_back("ResetPageLength " + std::to_string(lines));
        state().lastLength = lines;
        return 0;
    }
    // band and image must not be null; both are appended on each call, so bands[i] and images[i]
    // always come from the same call.
    int BandOut(RECT* band, BANDBMP*, BANDBMP*, RECT* image, OSDEP3*) override
    {
        state().calls.push_back("BandOut");
        state().bands.push_back(*band);
        state().images.push_back(*image);
        return state().bandAnswer;
    }
    int EmptyPageEndOut(int mode) override
    {
        state().calls.push_back("EmptyPageEndOut " + std::to_string(mode));
        return 0;
    }
    int EmptyPageEndFlush(int mode) override
    {
        state().calls.push_back("EmptyPageEndFlush " + std::to_string(mode));
        return 0;
    }
    int GetFlipHBand(BANDBMP*, int, RECT*, RECT*) override
    {
        state().calls.push_back("GetFlipHBand");
        return 0;
    }
    int EndPage() override
    {
        state().calls.push_back("EndPage");
        CTolvaOutput* out = state().lastInit.pMWOutput;
        // Sends nothing and answers 0 unless the option is set and both the output and its engine
        // object exist. The second argument is endRasterAtEndPage - 1, so 5 passes 4, and
        // RasterOut's answer becomes EndPage's answer.
        if (state().endRasterAtEndPage > 0 && out != nullptr && out->GetZOTH() != nullptr) {
            unsigned char line[1] = {0};
            unsigned char* planes[1] = {line};
            return out->GetZOTH()->RasterOut(1, state().endRasterAtEndPage - 1, planes, 1);
        }
        return 0;
    }
    int StartPage() override
    {
        state().calls.push_back("StartPage");
        return state().startPageAnswer;
    }
    // Takes n as the smaller of planes and counts.size(), answers -1 when n entries need more than
    // bytes, and adds rather than assigns, so the caller's totals accumulate across calls. Either
    // array may be null; with counts empty, n is 0 and nothing is touched.
    int GetDotCount(tagSMLDATA* first, tagSMLDATA* second, int bytes, int planes) override
    {
        state().calls.push_back("GetDotCount");
        int n = planes < static_cast<int>(state().counts.size()) ? planes
                                                                 : static_cast<int>(state().counts.size());
        if (n * static_cast<int>(sizeof(tagSMLDATA)) > bytes) {
            return -1;
        }
        for (int i = 0; i < n; ++i) {
            for (tagSMLDATA* t : {first, second}) {
                if (t != nullptr) {
                    t[i].dwSmall += state().counts[i].dwSmall;
                    t[i].dwMedium += state().counts[i].dwMedium;
                    t[i].dwLarge += state().counts[i].dwLarge;
                }
            }
        }
        return 0;
    }
    unsigned int GetFirstPrintedLine() override { return 0; }
    unsigned int GetLastPrintedLine() override { return state().lastPrinted; }
};

// The other arguments are ignored. The object comes from new, so the caller owns it, and deleting
// it through the base runs the destructor that counts deletions.
inline CTolvaFrontEnd* Create(tagHTINITSTRUCT* init, int, int, unsigned short)
{
    if (state().throwOnCreate != 0) {
        throw state().throwOnCreate;
    }
    return new FrontEnd(init);
}

}  // namespace fakefront
