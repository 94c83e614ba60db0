// The command-line conventions every tool shares: --help and -h print the
// usage (exit 0), --version the release, an unknown option the usage on
// stderr (exit 2); a file argument is never an option, an option's value
// is never an option, "-" is never taken for a file to write, and files are
// checked before they are read or written. A file a tool writes is written
// to a new file beside it and renamed over it only when it is whole.
#pragma once

#include <cstddef>
#include <string>

namespace qrtools {

// Whether `arg` is an option: it begins with '-' and is more than "-".
bool isOption(const std::string& arg);

// Answers --help, -h and --version: prints the usage (to stdout) or
// "<tool> <release>" and answers 0; -1 for any other argument.
int answerCommonOption(const std::string& arg, const char* tool, const char* usage);

// Prints "<tool>: <message>" (when there is one) and the usage to stderr;
// answers 2, the exit status of a usage error.
int usageError(const char* tool, const char* usage, const std::string& message = {});

// Runs a tool's main part; an exception that escapes it is reported as
// "<tool>: <what>" and answered with `failure`.
int runGuarded(const char* tool, int (*run)(int, char**), int argc, char** argv, int failure = 1);

// Why `path` cannot be read as a file ("" when it can): a directory, or the
// reason the system gives.
std::string inputProblem(const std::string& path);
// Why `path` cannot be written as a file ("" when it may be): it exists and
// is a directory, a symbolic link (never followed) or anything else but a
// regular file, or a directory part does not exist.
std::string outputProblem(const std::string& path);
// The usage error's message for "-" given as the file to write (`what`
// names the argument): the tools write files only, never standard output.
// "" for any other path.
std::string standardOutputRefused(const std::string& path, const std::string& what);

// A file replaced whole or not at all. create() makes a new temporary file
// in the target's directory, named after the target, with the mode a new
// file gets under the umask (or the permission bits of the regular file it
// will replace); the caller writes and checks it through path(), and
// commit() renames it over the target. A temporary file not committed is
// removed; nothing else is ever removed or changed.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // False, with a reason, when `target` is refused (see outputProblem)
    // or the temporary file cannot be made.
    bool create(const std::string& target, std::string& error);
    // The temporary file; empty before create() and after commit().
    const std::string& path() const { return m_temp; }
    // Renames the temporary file over the target (which must still be
    // absent or a regular file). False, with a reason, when it cannot; the
    // temporary file is then removed.
    bool commit(std::string& error);
    // Removes the temporary file.
    void discard();

private:
    std::string m_target;
    std::string m_temp;
};

// Writes `size` bytes to `path` through a ReplacementFile. False, with a
// reason, when the file is refused or the bytes cannot all be written.
bool replaceFile(const std::string& path, const void* data, std::size_t size, std::string& error);

}  // namespace qrtools
