// Fuzz target of the resource-file reader and the print-mode tables read at
// job start. The first input byte picks how the rest is used:
//   0: the rest is a whole resource file;
//   1: the smallest print mode of the model written as a resource file, with
//      the rest overwriting it from an offset (its first two bytes, modulo
//      the file's length), so that the tables stay mostly well-formed.
// The file is loaded by the resource reader, and the print mode is built
// from it for a colour, a composite-black and a monochrome job; refusals
// (thrown texts) are the expected outcome of damaged tables.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/linkrsc.h"
#include "core/prtmode.h"
#include "core/resmgr.h"
#include "tools/lib/link_tables.h"
#include "tools/lib/resfile_builder.h"

namespace {

tagPRTSTRUCT3_12 Job(int prtFormat, unsigned extra, int bits)
{
    tagPRTSTRUCT3_12 job{};
    job.version = PRTSTRUCT3_VERSION;
    job.src_format = prtFormat == 0 ? 0 : 1;
    job.prt_format = prtFormat;
    job.lut_format = prtFormat;
    job.src_resolution = {300, 300};
    job.prt_resolution = {1200, 1200};
    job.src_paper_size = {2480, 3508};
    job.src_print_area = {2410, 3438};
    job.src_print_area_ex = {2410, 3438};
    job.media_type = 306;
    job.bit_p_color = bits;
    job.mw_type = MWTYPE_MW | MWTYPE_HS;
    job.ex_option = EXOPT_DM | EXOPT_NJ | extra;
    job.bin_ID = 530;
    job.paper_ID = 9;
    job.head_ID = -1;
    return job;
}

// The reader reads from a file: one per fuzzing process, removed as soon
// as it is loaded (the reader keeps it open).
const std::string& Path()
{
    static const std::string path = "/tmp/fuzz_resfile_printmode_" + std::to_string(getpid()) + ".res";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    qrtools::Bytes file;
    if (data[0] == 0) {
        file.assign(data + 1, data + size);
    } else {
        static const qrtools::Bytes preset = [] {
            qrtools::ResFileBuilder builder;
            qrtools::addMinimalPrintMode(builder);
            return builder.build();
        }();
        file = preset;
        if (size >= 3) {
            std::size_t at = (static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2]) << 8) % file.size();
            for (std::size_t i = 3; i < size && at < file.size(); ++i, ++at)
                file[at] = data[i];
        }
    }
    if (!qrtools::writeBytes(Path(), file))
        return 0;
    const int loaded = qrn_resLoadFile(Path().c_str());
    std::remove(Path().c_str());
    if (loaded == 0) {
        CLinkRscDLL rsc(nullptr, 0);
        const tagPRTSTRUCT3_12 jobs[] = {Job(101, 0, 2), Job(101, EXOPT_CB, 1), Job(0, 0, 2)};
        for (tagPRTSTRUCT3_12 job : jobs) {
            try {
                CPrtMode mode(&job, &rsc);
                mode.RefreshInitPage(0);
            } catch (const char*) {
            }
        }
    }
    qrn_resUnLoadFile();
    return 0;
}
