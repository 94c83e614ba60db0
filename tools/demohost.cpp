// demohost: a small host print filter. Loads the driver library by its
// SONAME, sets the options, prints one PNM image (P6 RGB or P5 gray) as one
// page and writes the printer byte stream to a file.
//
//   demohost [--lib-dir DIR] --res FILE [--set OPTION=CHOICE]... [--list]
//            [--job NAME] [--fixed-clock] [--preview FILE.png] --out FILE IMAGE
//
// Without --lib-dir the library is found the way the dynamic loader finds
// it (LD_LIBRARY_PATH and the system's paths). Progress of long pages goes
// to stderr; the job ends with a one-line summary (pages, bytes, time).
// --preview decodes the stream just written (placing the dots by the
// stream's own ESC ( U, ESC ( D and ESC i, checked against the print mode's
// head geometry in the resource file's model resource) and writes a PNG of
// the printed dots, scaled down to at most about 1500 pixels across.
// Exit status: 0 printed (and, with --preview, the stream decoded without an
// unknown byte and the preview written), 1 failure, 2 usage, 3 the library
// cannot print yet (it lacks its print-job core or engines): the job
// stopped at its start.
#include "tools/lib/demohost_job.h"
#include "tools/lib/pnm.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kSoname[] = "libQuarn_ZQ_RM600.so.1";

int usage()
{
    std::fprintf(stderr,
                 "usage: demohost [--lib-dir DIR] --res FILE [--set OPTION=CHOICE]... [--list]\n"
                 "                [--job NAME] [--fixed-clock] [--preview FILE.png] --out FILE IMAGE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    qrtools::DemoJob job;
    std::string libDir;
    std::string imagePath;
    std::string previewPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--lib-dir") {
            if (!value(libDir))
                return usage();
        } else if (arg == "--res") {
            if (!value(job.resourceFile))
                return usage();
        } else if (arg == "--out") {
            if (!value(job.outputFile))
                return usage();
        } else if (arg == "--preview") {
            if (!value(previewPath))
                return usage();
        } else if (arg == "--job") {
            if (!value(job.jobName))
                return usage();
        } else if (arg == "--set") {
            std::string s;
            if (!value(s))
                return usage();
            const std::size_t eq = s.find('=');
            if (eq == std::string::npos || eq == 0)
                return usage();
            job.settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (arg == "--list") {
            job.listOptions = true;
        } else if (arg == "--fixed-clock") {
            job.fixedClock = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else if (imagePath.empty()) {
            imagePath = arg;
        } else {
            return usage();
        }
    }
    if (imagePath.empty() || job.outputFile.empty() || job.resourceFile.empty())
        return usage();

    qrtools::PnmImage image;
    std::string error;
    if (!qrtools::readPnm(imagePath, image, error)) {
        std::fprintf(stderr, "demohost: %s\n", error.c_str());
        return 1;
    }

    const std::string libPath = libDir.empty() ? std::string(kSoname) : libDir + "/" + kSoname;
    void* lib = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "demohost: cannot load %s: %s\n", libPath.c_str(), dlerror());
        return 1;
    }
    const qrtools::QrcgApiTable api = qrtools::bindQrcgApi(lib);
    job.coreAvailable = qrtools::libraryHasCore(lib);
    if (!job.coreAvailable)
        std::printf("demohost: the library lacks %s\n", qrtools::missingCoreParts(lib).c_str());

    job.progress = stderr;
    const qrtools::DemoResult result = qrtools::runDemoJob(api, job, image, stdout);
    dlclose(lib);
    if (result == qrtools::DemoResult::CoreUnavailable)
        return 3;
    if (result != qrtools::DemoResult::Printed)
        return 1;
    if (!previewPath.empty() && qrtools::writeDemoPreview(job, previewPath, stdout) != 0)
        return 1;
    return 0;
}
