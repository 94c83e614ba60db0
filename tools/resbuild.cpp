// resbuild: writes a resource file in the Win32 .RES layout.
//
//   resbuild OUTPUT                      the model's resource file, checked
//                                        after writing: every option
//                                        combination must resolve in every
//                                        layer, else the file is removed and
//                                        resbuild fails
//   resbuild OUTPUT TYPE NAME FILE ...   the given entries, in this order,
//                                        each one's data read from FILE
// Exit status: 0 written, 1 not written (or removed after a failed check),
// 2 usage.
#include "tools/lib/model_resfile.h"
#include "tools/lib/resfile_builder.h"
#include "tools/lib/tool_cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr char kTool[] = "resbuild";
constexpr char kUsage[] =
    "usage: resbuild OUTPUT [TYPE NAME FILE]...\n"
    "Writes a resource file in the Win32 .RES layout.\n"
    "  without entries the model's resource file is written and checked: every option\n"
    "  combination must resolve to one print mode, else the file is removed;\n"
    "  with entries, each TYPE NAME (ordinals 0..65535) holds the data of FILE, in order.\n"
    "  --help, -h  this text; --version  the release\n";

int usage()
{
    return qrtools::usageError(kTool, kUsage);
}

bool parseOrdinal(const char* text, std::uint16_t& value)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v > 0xFFFF)
        return false;
    value = static_cast<std::uint16_t>(v);
    return true;
}

bool readFile(const char* path, qrtools::Bytes& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int run(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const int r = qrtools::answerCommonOption(arg, kTool, kUsage); r >= 0)
            return r;
        if (qrtools::isOption(arg))
            return qrtools::usageError(kTool, kUsage, "unknown option " + arg);
    }
    if (argc < 2 || (argc - 2) % 3 != 0)
        return usage();
    if (const std::string problem = qrtools::outputProblem(argv[1]); !problem.empty()) {
        std::fprintf(stderr, "resbuild: %s\n", problem.c_str());
        return 1;
    }

    qrtools::ResFileBuilder builder;
    if (argc == 2) {
        qrtools::ModelResFile file = qrtools::modelResourceFile();
        if (!file.builder.write(argv[1])) {
            std::fprintf(stderr, "resbuild: cannot write %s\n", argv[1]);
            return 1;
        }
        const qrtools::ModelCheckReport report = qrtools::checkModelResourceFile(argv[1], file.catalog);
        if (!report.ok()) {
            std::size_t shown = 0;
            for (const std::string& e : report.errors) {
                if (++shown > 20)
                    break;
                std::fprintf(stderr, "resbuild: %s\n", e.c_str());
            }
            std::fprintf(stderr, "resbuild: %s: %zu inconsistencies; file removed\n", argv[1], report.errors.size());
            std::remove(argv[1]);
            return 1;
        }
        std::size_t refused = 0;
        for (const qrtools::ModelCombination& c : report.combinations)
            refused += c.code != 0 ? 1 : 0;
        std::printf("resbuild: %s: %zu entries; %zu option combinations checked, %zu refused at job start\n",
                    argv[1], file.builder.entries().size(), report.combinations.size(), refused);
        return 0;
    } else {
        for (int i = 2; i < argc; i += 3) {
            std::uint16_t type = 0;
            std::uint16_t name = 0;
            if (!parseOrdinal(argv[i], type) || !parseOrdinal(argv[i + 1], name)) {
                std::fprintf(stderr, "resbuild: bad ordinal in \"%s %s\"\n", argv[i], argv[i + 1]);
                return usage();
            }
            qrtools::Bytes data;
            if (const std::string problem = qrtools::inputProblem(argv[i + 2]); !problem.empty()) {
                std::fprintf(stderr, "resbuild: %s\n", problem.c_str());
                return 1;
            }
            if (!readFile(argv[i + 2], data)) {
                std::fprintf(stderr, "resbuild: cannot read %s\n", argv[i + 2]);
                return 1;
            }
            builder.add(type, name, std::move(data));
        }
    }

    if (!builder.write(argv[1])) {
        std::fprintf(stderr, "resbuild: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("resbuild: %s: %zu entries\n", argv[1], builder.entries().size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return qrtools::runGuarded(kTool, run, argc, argv);
}
