// The command-line conventions every tool shares: --help and -h print the
// usage (exit 0), --version the release, an unknown option the usage on
// stderr (exit 2); a file argument is never an option, and files are
// checked before they are read or written.
#pragma once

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
// Why `path` cannot be written as a file ("" when it may be): a directory,
// or a directory part that does not exist.
std::string outputProblem(const std::string& path);

}  // namespace qrtools
