/*
 * Helps tests run outside programs. findOnPath walks the PATH directories for an executable, and
 * runProgram starts a given path directly with posix_spawn, waits for it and reports its exit
 * status.
 */
#include "tools/lib/programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace qrtools {

std::string findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // With PATH unset, only /usr/bin and /bin are searched.
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty entries, as from "a::b" or a leading or trailing colon, are skipped rather than
        // taken as the current directory.
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

int runProgram(const std::vector<std::string>& args, bool quiet)
{
    if (args.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (quiet) {
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] must be a path such as the one findOnPath
    // returns; the child inherits this process's environment.
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // A child ended by a signal counts as not exiting normally and gives -1.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace qrtools
