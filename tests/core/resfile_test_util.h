// Shared helpers of the core tests: a private temporary directory per test
// (removed with everything in it), whole-file reading and byte patterns.
#pragma once

#include "tools/lib/resfile_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace restest {

// Creates a fresh directory under the system temporary directory when constructed, and removes it
// with everything inside when destroyed. It is not copyable, so only one object removes the
// directory.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qrres_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place, so afterwards pattern holds the
        // created path.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code form keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline qrtools::Bytes readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return qrtools::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each byte is the top 8 bits of a state advanced by a multiply-add step, so the same size and
// seed always give the same bytes.
inline qrtools::Bytes pattern(std::size_t size, unsigned seed)
{
    qrtools::Bytes out(size);
    unsigned x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 69069u + 62003u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

}  // namespace restest
