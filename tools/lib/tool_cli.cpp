/*
 * Shared command-line plumbing for the tools: recognising options, answering help and version
 * requests, and printing usage errors with exit status 2. It also turns escaped exceptions into a
 * message and a failure status and checks input and output paths before any work starts. Output
 * goes through ReplacementFile: create() makes a hidden temporary beside the target with the right
 * permission bits, the caller writes it, and commit() renames it over the target. discard(), also
 * run by the destructor, removes an uncommitted temporary, and replaceFile runs these steps for a
 * single buffer.
 */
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
    // A lone "-" does not count as an option and is left to the caller as an argument.
    return arg.size() > 1 && arg[0] == '-';
}

// Returns exit status 0 once --help, -h or --version has been answered, and -1 for any other
// argument so the caller goes on parsing.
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
        // Only std::exception is caught; anything else propagates.
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", tool, e.what());
        return failure;
    }
}

std::string inputProblem(const std::string& path)
{
    // stat follows symbolic links, so a link to a readable file passes.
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

namespace {

// The directory part of `path` ("." when it has none).
std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What stands at `path` that a tool may not write over ("" when nothing
// does, or a regular file).
std::string targetProblem(const std::string& path)
{
    struct stat st {};
    // lstat reports a link at the target instead of following it, and a missing target is no
    // problem.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::string() : "cannot write " + path + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return path + " is a directory";
    if (S_ISLNK(st.st_mode))
        return "cannot write " + path + ": it is a symbolic link, which is not followed";
    if (!S_ISREG(st.st_mode))
        return "cannot write " + path + ": it is not a regular file";
    return {};
}

// The process's file-mode creation mask, read without changing it.
mode_t currentUmask()
{
    // The Umask line of /proc/self/status gives the mask without touching it; "e" opens the file
    // close-on-exec.
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask);
    }
    // As a fallback, umask can only be read by setting it, so the old value is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

std::string outputProblem(const std::string& path)
{
    if (std::string problem = targetProblem(path); !problem.empty())
        return problem;
    const std::string dir = directoryOf(path);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "cannot write " + path + ": no directory " + dir;
    return {};
}

std::string standardOutputRefused(const std::string& path, const std::string& what)
{
    if (path != "-")
        return {};
    return what + " \"-\": standard output is not written to; name a file";
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

bool ReplacementFile::create(const std::string& target, std::string& error)
{
    discard();
    if (error = outputProblem(target); !error.empty())
        return false;
    // mkostemp creates the file with mode 0600. A new target therefore gets what 0666 under the
    // current mask would give, and an existing one keeps its own permission bits.
    mode_t mode = 0666 & ~currentUmask();
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0)
        mode = st.st_mode & 0777;
    // Hidden, named after the target, and short enough for any name limit.
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // "." plus at most 200 characters plus ".XXXXXX" keeps the name at 208 bytes. The temporary
    // sits in the target's directory, so the rename in commit() stays on one file system.
    std::string name = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                       base.substr(0, 200) + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    m_temp = name;
    m_target = target;
    const bool moded = ::fchmod(fd, mode) == 0;
    // errno is saved before close() can overwrite it.
    const int saved = errno;
    ::close(fd);
    if (!moded) {
        error = "cannot write " + target + ": " + std::strerror(saved);
        discard();
        return false;
    }
    return true;
}

bool ReplacementFile::commit(std::string& error)
{
    if (m_temp.empty()) {
        error = "cannot write " + m_target + ": nothing written";
        return false;
    }
    // What stands at the target may have changed since create().
    if (error = targetProblem(m_target); !error.empty()) {
        discard();
        return false;
    }
    // rename replaces the target in one step, so a reader sees either the old file or the new one.
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        error = "cannot write " + m_target + ": " + std::strerror(errno);
        discard();
        return false;
    }
    // Cleared so that discard() and the destructor leave the renamed file alone.
    m_temp.clear();
    return true;
}

void ReplacementFile::discard()
{
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool replaceFile(const std::string& path, const void* data, std::size_t size, std::string& error)
{
    ReplacementFile file;
    if (!file.create(path, error))
        return false;
    std::FILE* f = std::fopen(file.path().c_str(), "wbe");
    bool ok = f != nullptr && (size == 0 || std::fwrite(data, 1, size, f) == size);
    if (f != nullptr)
        ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        // Returning here lets the ReplacementFile destructor remove the temporary.
        error = "cannot write " + path;
        return false;
    }
    return file.commit(error);
}

}  // namespace qrtools
