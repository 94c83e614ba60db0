// resbuild: writes a resource file in the Win32 .RES layout.
//
//   resbuild OUTPUT                      the model's resource file, checked
//                                        after writing: every option
//                                        combination must resolve in every
//                                        layer, else nothing is written and
//                                        resbuild fails
//   resbuild OUTPUT TYPE NAME FILE ...   the given entries, in this order,
//                                        each one's data read from FILE
// The file is written (and checked) as a new file beside OUTPUT and renamed
// over it only when whole and sound; OUTPUT itself must be absent or a
// regular file (a symbolic link is refused, not followed), and "-" is
// refused: resbuild writes no standard output.
// Exit status: 0 written, 1 not written (OUTPUT left as it was), 2 usage.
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
    "  combination must resolve to one print mode, else nothing is written;\n"
    "  with entries, each TYPE NAME (ordinals 0..65535) holds the data of FILE, in order.\n"
    "  OUTPUT is replaced only when whole; it must be absent or a regular file (not a\n"
    "  symbolic link), and not \"-\": nothing is written to standard output.\n"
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

// Reports a file not written: the reason given, else a plain "cannot write".
int writeFailure(const char* path, const std::string& error)
{
    std::fprintf(stderr, "resbuild: %s\n", error.empty() ? ("cannot write " + std::string(path)).c_str() : error.c_str());
    return 1;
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
    if (const std::string refused = qrtools::standardOutputRefused(argv[1], "OUTPUT"); !refused.empty())
        return qrtools::usageError(kTool, kUsage, refused);
    if (const std::string problem = qrtools::outputProblem(argv[1]); !problem.empty()) {
        std::fprintf(stderr, "resbuild: %s\n", problem.c_str());
        return 1;
    }

    qrtools::ReplacementFile out;
    std::string error;
    qrtools::ResFileBuilder builder;
    if (argc == 2) {
        qrtools::ModelResFile file = qrtools::modelResourceFile();
        if (!out.create(argv[1], error) || !file.builder.write(out.path()))
            return writeFailure(argv[1], error);
        const qrtools::ModelCheckReport report = qrtools::checkModelResourceFile(out.path(), file.catalog);
        if (!report.ok()) {
            std::size_t shown = 0;
            for (const std::string& e : report.errors) {
                if (++shown > 20)
                    break;
                std::fprintf(stderr, "resbuild: %s\n", e.c_str());
            }
            std::fprintf(stderr, "resbuild: %s: %zu inconsistencies; nothing written\n", argv[1],
                         report.errors.size());
            return 1;
        }
        if (!out.commit(error))
            return writeFailure(argv[1], error);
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

    if (!out.create(argv[1], error) || !builder.write(out.path()) || !out.commit(error))
        return writeFailure(argv[1], error);
    std::printf("resbuild: %s: %zu entries\n", argv[1], builder.entries().size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return qrtools::runGuarded(kTool, run, argc, argv);
}
