// Cross-check of the resource-file reader against a resource compiler: a
// script with user-defined numeric types and names (and a few string ones
// the reader must step over) is compiled with the MinGW windres, and every
// ordinal resource is read back byte for byte.
#include "core/resmgr.h"

#include "core/resfile_test_util.h"
#include "tools/lib/programs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qrtools::Bytes;
using restest::pattern;

constexpr const char* kWindres = "x86_64-w64-mingw32-windres";

struct ScriptEntry {
    const char* name;  // as written in the script
    const char* type;
    Bytes data;
    int nameOrdinal;  // -1: a string name or type, not reachable by ordinal
    int typeOrdinal;
};

TEST(ResMgrWindres, ReadsEveryResourceOfACompiledScript)
{
    const std::string windres = qrtools::findOnPath(kWindres);
    if (windres.empty())
        GTEST_SKIP() << kWindres << " is not installed";

    restest::TempDir dir;
    const std::vector<ScriptEntry> entries = {
        {"100", "2000", pattern(5, 1), 100, 2000},
        {"20001", "3000", pattern(8, 2), 20001, 3000},
        {"20000", "3000", {}, 20000, 3000},
        {"101", "2000", pattern(1, 3), 101, 2000},
        {"102", "2000", pattern(2, 4), 102, 2000},
        {"103", "2000", pattern(3, 5), 103, 2000},
        {"16384", "4000", pattern(4099, 6), 16384, 4000},
        {"40000", "4000", pattern(17, 7), 40000, 4000},
        {"NAMED", "2000", pattern(6, 8), -1, -1},
        {"7", "MYTYPE", pattern(9, 9), -1, -1},
        {"104", "2000", pattern(11, 10), 104, 2000},
    };

    std::string script;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string leaf = "r";
        leaf.append(std::to_string(i)).append(".bin");
        const std::string file = dir.file(leaf);
        ASSERT_TRUE(qrtools::writeBytes(file, entries[i].data));
        script.append(entries[i].name).append(" ").append(entries[i].type);
        script.append(" \"").append(file).append("\"\n");
    }
    const std::string rc = dir.file("test.rc");
    const std::string res = dir.file("test.res");
    {
        std::ofstream out(rc);
        out << script;
    }
    ASSERT_EQ(qrtools::runProgram({windres, "--preprocessor=cat", "-O", "res", "-i", rc, "-o", res}), 0) << script;

    ASSERT_EQ(qrn_resLoadFile(res.c_str()), 0);
    for (const ScriptEntry& e : entries) {
        if (e.nameOrdinal < 0)
            continue;
        unsigned int size = 0xFFFFFFFF;
        void* p = qrn_GetResource(e.nameOrdinal, e.typeOrdinal, &size);
        ASSERT_NE(p, nullptr) << e.name << " " << e.type;
        const auto* b = static_cast<const std::uint8_t*>(p);
        EXPECT_EQ(Bytes(b, b + size), e.data) << e.name << " " << e.type;
        qrn_FreeResource(p);
    }
    qrn_resUnLoadFile();
}

}  // namespace
