// mksample: writes the demo's sample image, a photo-like page: a hue field,
// a gray ramp, saturated primaries, skin-like tones, fine lines and
// text-like strokes.
//
//   mksample [--bars] OUTPUT.ppm [WIDTH HEIGHT]
//
// --bars writes the plain colour bars over a gray ramp instead. The default
// size is 2400 x 3400 pixels (an A4 page at 300 dpi inside its margins).
// The image is written as a new file beside OUTPUT and renamed over it when
// whole; OUTPUT must be absent or a regular file (a symbolic link is
// refused, not followed), and "-" is refused: no standard output.
// Exit status: 0 written, 1 the file could not be written (whole; OUTPUT is
// then left as it was), 2 usage.
#include "tools/lib/pnm.h"
#include "tools/lib/tool_cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kTool[] = "mksample";
constexpr char kUsage[] =
    "usage: mksample [--bars] OUTPUT.ppm [WIDTH HEIGHT]\n"
    "Writes the demo's photo-like sample page as a binary PPM image.\n"
    "  --bars        colour bars over a gray ramp instead\n"
    "  WIDTH HEIGHT  the size in pixels, 1 to 65536 each (default 2400 x 3400)\n"
    "  OUTPUT.ppm is replaced only when whole; it must be absent or a regular file (not a\n"
    "  symbolic link), and not \"-\": nothing is written to standard output.\n"
    "  --help, -h    this text; --version  the release\n";

bool parseSide(const std::string& text, int& value)
{
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < 1 || v > qrtools::kPnmMaxSide)
        return false;
    value = static_cast<int>(v);
    return true;
}

int run(int argc, char** argv)
{
    bool bars = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const int r = qrtools::answerCommonOption(arg, kTool, kUsage); r >= 0)
            return r;
        if (arg == "--bars")
            bars = true;
        else if (qrtools::isOption(arg))
            return qrtools::usageError(kTool, kUsage, "unknown option " + arg);
        else
            args.push_back(arg);
    }
    if (args.size() != 1 && args.size() != 3)
        return qrtools::usageError(kTool, kUsage);
    int width = 2400;
    int height = 3400;
    if (args.size() == 3 && (!parseSide(args[1], width) || !parseSide(args[2], height)))
        return qrtools::usageError(kTool, kUsage, "size " + args[1] + " x " + args[2] + " out of range");
    if (const std::string refused = qrtools::standardOutputRefused(args[0], "OUTPUT.ppm"); !refused.empty())
        return qrtools::usageError(kTool, kUsage, refused);
    if (const std::string problem = qrtools::outputProblem(args[0]); !problem.empty()) {
        std::fprintf(stderr, "mksample: %s\n", problem.c_str());
        return 1;
    }
    const qrtools::PnmImage image =
        bars ? qrtools::makeSampleImage(width, height) : qrtools::makePhotoSample(width, height);
    const std::vector<std::uint8_t> data = qrtools::encodePnm(image);
    std::string error;
    if (!qrtools::replaceFile(args[0], data.data(), data.size(), error)) {
        std::fprintf(stderr, "mksample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return qrtools::runGuarded(kTool, run, argc, argv);
}
