// Finding and running outside programs (resource compilers, image decoders)
// from the tests that cross-check the driver's formats against them.
#pragma once

#include <string>
#include <vector>

namespace qrtools {

// Full path of an executable `program` in a PATH directory; empty when
// there is none.
std::string findOnPath(const std::string& program);

// Runs args[0] with the arguments (no shell) and answers its exit status,
// or -1 when it could not be started or did not exit normally. With quiet,
// its standard output and error go to /dev/null.
int runProgram(const std::vector<std::string>& args, bool quiet = false);

}  // namespace qrtools
