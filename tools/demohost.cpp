// demohost: a small host print filter. Loads the driver library by its
// SONAME, sets the options, prints one PNM image (P6 RGB or P5 gray) as one
// page and writes the printer byte stream to a file.
//
//   demohost [--lib-dir DIR] --res FILE [--set OPTION=CHOICE]... [--job NAME]
//            [--fixed-clock] [--log DIR] [--preview FILE.png] --out FILE IMAGE
//   demohost [--lib-dir DIR] --list
//
// Without --lib-dir the library is the one in this program's own directory
// (found from /proc/self/exe, so that a build tree's tools load the library
// built beside them even where the loader would not look there, as under
// the address sanitizer), and where there is none, the one the dynamic
// loader finds: LD_LIBRARY_PATH, the program's run path, the system's
// paths. The image is read line by line as the page goes; an image larger
// than the page's printable area is cropped to it, and one under half its
// width or height (most likely made for a coarser input resolution) prints
// unscaled in its top left corner; either way with a warning on stderr that
// gives the page's size. Progress of long pages goes to stderr; the job ends
// with a one-line summary (pages, bytes, time).
// --list prints the options and their choices and ends.
// --log turns the library's diagnostic log on in DIR, creating it
// owner-only when it is missing; an existing DIR is never changed, and one
// the library would not log into (see enableLibraryLog) is refused. When a
// call of the job fails, the log lines it wrote follow the failure.
// The stream and the preview are written as new files beside their targets
// and renamed over them when whole (the stream only when the job ended
// well, or stopped at its start for want of a core, as its message says;
// otherwise the old file stays as it was); a target must be absent or a
// regular file (a symbolic link is refused, not followed), and "-" is
// refused: no standard output.
// --preview decodes the stream just written (placing the dots by the
// stream's own ESC ( U, ESC ( D and ESC i, checked against the print mode's
// head geometry in the resource file's model resource) and writes a PNG of
// the printed dots, scaled down to at most about 1500 pixels across.
// Exit status: 0 printed (and, with --preview, the stream decoded without an
// unknown byte and the preview written) or listed, 1 failure, 2 usage, 3 the
// library cannot print yet (it lacks its print-job core or engines): the job
// stopped at its start.
#include "tools/lib/demohost_job.h"
#include "tools/lib/pnm.h"

#include "tools/lib/tool_cli.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kSoname[] = "libQuarn_ZQ_RM600.so.1";
constexpr char kTool[] = "demohost";
constexpr char kUsage[] =
    "usage: demohost [--lib-dir DIR] --res FILE [--set OPTION=CHOICE]... [--job NAME]\n"
    "                [--fixed-clock] [--log DIR] [--preview FILE.png] --out FILE IMAGE\n"
    "       demohost [--lib-dir DIR] --list\n"
    "Prints the PNM image IMAGE (P6 RGB or P5 gray) as one page through the driver library and\n"
    "writes the printer byte stream to FILE.\n"
    "  --lib-dir DIR        load the library from DIR (default: beside this program, then the\n"
    "                       loader's paths)\n"
    "  --res FILE           the resource file\n"
    "  --out FILE           the printer byte stream\n"
    "  --set OPTION=CHOICE  an option over the defaults (see --list)\n"
    "  --job NAME           the job name (default demo)\n"
    "  --fixed-clock        stamp the job with 2000-01-01 00:00:00\n"
    "  --log DIR            write the library's diagnostic log into DIR and show the lines of a\n"
    "                       failing call; a missing DIR is created owner-only, an existing one\n"
    "                       is never changed and must be a directory (not a symbolic link) of\n"
    "                       this user or root that no one else can write\n"
    "  --preview FILE.png   decode the stream and write a preview of the printed dots\n"
    "  --list               print the options and their choices, then end\n"
    "  --help, -h           this text; --version  the release\n"
    "The --out and --preview files are replaced only when whole (the stream only when the job\n"
    "ends well), never through a symbolic link; \"-\" is refused: nothing is written to\n"
    "standard output.\n"
    "Exit status: 0 printed or listed, 1 failure, 2 usage, 3 the library cannot print yet.\n";

// The library in this program's own directory, "" when there is none
// there (or the program's path is not known).
std::string libraryBesideProgram()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof exe)
        return {};
    const std::string path(exe, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string lib = path.substr(0, slash + 1) + kSoname;
    return ::access(lib.c_str(), F_OK) == 0 ? lib : std::string();
}

int run(int argc, char** argv)
{
    qrtools::DemoJob job;
    std::string libDir;
    std::string imagePath;
    std::string previewPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const int r = qrtools::answerCommonOption(arg, kTool, kUsage); r >= 0)
            return r;
        // A value is never an option: "--out --list" is a usage error, not
        // a file named "--list".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc || qrtools::isOption(argv[i + 1]))
                return false;
            out = argv[++i];
            return true;
        };
        bool given = true;
        if (arg == "--lib-dir") {
            given = value(libDir);
        } else if (arg == "--res") {
            given = value(job.resourceFile);
        } else if (arg == "--out") {
            given = value(job.outputFile);
        } else if (arg == "--preview") {
            given = value(previewPath);
        } else if (arg == "--job") {
            given = value(job.jobName);
        } else if (arg == "--log") {
            given = value(job.logDirectory);
        } else if (arg == "--set") {
            std::string s;
            given = value(s);
            const std::size_t eq = s.find('=');
            if (given && (eq == std::string::npos || eq == 0))
                return qrtools::usageError(kTool, kUsage, "--set takes OPTION=CHOICE, not \"" + s + "\"");
            if (given)
                job.settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (arg == "--list") {
            job.listOptions = true;
        } else if (arg == "--fixed-clock") {
            job.fixedClock = true;
        } else if (qrtools::isOption(arg)) {
            return qrtools::usageError(kTool, kUsage, "unknown option " + arg);
        } else if (imagePath.empty()) {
            imagePath = arg;
        } else {
            return qrtools::usageError(kTool, kUsage, "one image only (" + imagePath + ", " + arg + ")");
        }
        if (!given)
            return qrtools::usageError(kTool, kUsage, arg + " needs a value");
    }
    if (!job.listOptions && (imagePath.empty() || job.outputFile.empty() || job.resourceFile.empty()))
        return qrtools::usageError(kTool, kUsage, "--res, --out and an image are needed");
    for (const auto& [path, what] : {std::pair{job.outputFile, "--out"}, std::pair{previewPath, "--preview"}})
        if (const std::string refused = qrtools::standardOutputRefused(path, what); !refused.empty())
            return qrtools::usageError(kTool, kUsage, refused);

    qrtools::FileImageLines image;
    std::string error;
    if (!job.listOptions) {
        for (const std::string& in : {job.resourceFile, imagePath}) {
            if (const std::string problem = qrtools::inputProblem(in); !problem.empty()) {
                std::fprintf(stderr, "demohost: %s\n", problem.c_str());
                return 1;
            }
        }
        for (const std::string& out : {job.outputFile, previewPath}) {
            if (const std::string problem = out.empty() ? std::string() : qrtools::outputProblem(out);
                !problem.empty()) {
                std::fprintf(stderr, "demohost: %s\n", problem.c_str());
                return 1;
            }
        }
        if (!image.open(imagePath, error)) {
            std::fprintf(stderr, "demohost: %s\n", error.c_str());
            return 1;
        }
        const qrtools::ModelCombination mode = qrtools::resolveDemoMode(job);
        job.inputResolutionX = mode.inputResolutionX;
        job.inputResolutionY = mode.inputResolutionY;
    }
    if (!job.logDirectory.empty() && !qrtools::enableLibraryLog(job.logDirectory, error)) {
        std::fprintf(stderr, "demohost: %s\n", error.c_str());
        return 1;
    }

    std::string libPath = libDir.empty() ? libraryBesideProgram() : libDir + "/" + kSoname;
    if (libPath.empty())
        libPath = kSoname;
    void* lib = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "demohost: cannot load %s: %s\n", libPath.c_str(), dlerror());
        return 1;
    }
    const qrtools::QrcgApiTable api = qrtools::bindQrcgApi(lib);
    job.coreAvailable = qrtools::libraryHasCore(lib);
    if (!job.coreAvailable && !job.listOptions)
        std::printf("demohost: the library lacks %s\n", qrtools::missingCoreParts(lib).c_str());

    job.progress = stderr;
    job.warnings = stderr;
    const qrtools::DemoResult result = qrtools::runDemoJob(api, job, image, stdout);
    dlclose(lib);
    if (result == qrtools::DemoResult::Listed)
        return 0;
    if (result == qrtools::DemoResult::CoreUnavailable)
        return 3;
    if (result != qrtools::DemoResult::Printed)
        return 1;
    if (!previewPath.empty() && qrtools::writeDemoPreview(job, previewPath, stdout) != 0)
        return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return qrtools::runGuarded(kTool, run, argc, argv);
}
