// Temporary directories and files for the calibration-source tests.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "tests/core/resfile_test_util.h"

namespace calib_test {

using restest::TempDir;

// Writes the bytes as the whole file in binary mode, replacing any earlier contents; an empty
// vector gives an empty file.
inline void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> Pattern(std::size_t n)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 7 + 3);
    return v;
}

}  // namespace calib_test
