#include "tools/lib/tool_cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace qrtools {

bool isOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

int answerCommonOption(const std::string& arg, const char* tool, const char* usage)
{
    if (arg == "--help" || arg == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arg == "--version") {
        std::printf("%s %s\n", tool, QR_TOOLS_VERSION);
        return 0;
    }
    return -1;
}

int usageError(const char* tool, const char* usage, const std::string& message)
{
    if (!message.empty())
        std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    std::fputs(usage, stderr);
    return 2;
}

int runGuarded(const char* tool, int (*run)(int, char**), int argc, char** argv, int failure)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", tool, e.what());
        return failure;
    }
}

std::string inputProblem(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "cannot read " + path + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return path + " is a directory";
    // O_NONBLOCK: a FIFO without a writer answers at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return "cannot read " + path + ": " + std::strerror(errno);
    ::close(fd);
    return {};
}

std::string outputProblem(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return path + " is a directory";
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string dir = path.substr(0, slash);
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return "cannot write " + path + ": no directory " + dir;
    }
    return {};
}

}  // namespace qrtools
