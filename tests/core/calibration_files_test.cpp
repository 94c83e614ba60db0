// Calibration files: the whole-file loader and the calibration-file paths,
// over the stub tool port and a stand-in port that answers codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/filectrl.h"
#include "core/isvtool.h"
#include "core/tvosdep.h"
#include "tests/core/calib_test_util.h"

namespace {

using calib_test::Pattern;
using calib_test::TempDir;
using calib_test::WriteFile;

// ---------------------------------------------------------------------------
// CFILECTRL
// ---------------------------------------------------------------------------

TEST(FileCtrlTest, LoadsWholeFileOnce)
{
    TempDir dir;
    const auto bytes = Pattern(5000);
    WriteFile(dir.file("a.bin"), bytes);
    WriteFile(dir.file("b.bin"), Pattern(10));
    CFILECTRL f;
    // Open answers 1 on success and 0 on any refusal, and loads the whole file into memory.
    ASSERT_EQ(f.Open(dir.file("a.bin").c_str()), 1);
    EXPECT_EQ(f.IsOpen(), 1);
    ASSERT_EQ(f.GetFileSize(), 5000u);
    EXPECT_EQ(std::memcmp(f.GetFileData(), bytes.data(), 5000), 0);
    // A second open without Close keeps the first file.
    EXPECT_EQ(f.Open(dir.file("b.bin").c_str()), 0);
    EXPECT_EQ(f.GetFileSize(), 5000u);
    // Close frees the data and resets the size, after which the same object can open b.bin.
    f.Close();
    EXPECT_EQ(f.IsOpen(), 0);
    EXPECT_EQ(f.GetFileData(), nullptr);
    EXPECT_EQ(f.GetFileSize(), 0u);
    EXPECT_EQ(f.Open(dir.file("b.bin").c_str()), 1);
    EXPECT_EQ(f.GetFileSize(), 10u);
}

TEST(FileCtrlTest, RefusesWhatIsNotARegularFile)
{
    TempDir dir;
    // An empty file is refused like the other cases below.
    WriteFile(dir.file("empty"), {});
    WriteFile(dir.file("target"), Pattern(16));
    // A symbolic link to a regular file is refused, so Open does not follow links.
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Above the size cap (a sparse file: nothing is written).
    {
        std::FILE* big = std::fopen(dir.file("big").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        // A sparse file one byte over MAX_FILE_SIZE is over the cap without writing any data.
        ASSERT_EQ(::ftruncate(::fileno(big), static_cast<off_t>(CFILECTRL::MAX_FILE_SIZE) + 1), 0);
        std::fclose(big);
    }
    // Each name is refused and leaves the object closed and without data; "" stands for the
    // directory's own path.
    const char* refused[] = {"empty", "link", "fifo", "big", "missing", ""};
    for (const char* name : refused) {
        CFILECTRL f;
        EXPECT_EQ(f.Open(dir.file(name).c_str()), 0) << name;
        EXPECT_EQ(f.IsOpen(), 0) << name;
        EXPECT_EQ(f.GetFileData(), nullptr) << name;
    }
    CFILECTRL f;
    EXPECT_EQ(f.Open(nullptr), 0);
    // A null path gives null rather than a buffer.
    EXPECT_EQ(f.CopyToMemoryFromFile(nullptr), nullptr);
    // CopyToMemoryFromFile returns a buffer the caller frees with Mem_Free, and it records the
    // file's size (16) on the object.
    BYTE* copy = f.CopyToMemoryFromFile(dir.file("target").c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(f.GetFileSize(), 16u);
    Mem_Free(copy);
}

// ---------------------------------------------------------------------------
// CISVTool
// ---------------------------------------------------------------------------

// A stand-in tool port: records the paths it is given and answers `code`.
struct FakePort {
    // The code every fake entry returns.
    int code = 0;
    // Open and close counts, to show that reconnecting and destruction close the earlier port.
    int opens = 0;
    int closes = 0;
    // The path most recently passed to a get entry.
    std::string lastPath;
    // The printer name and connect type FakeOpenPort received.
    std::string printer;
    int connectType = 0;
};
FakePort g_port;
int g_portHandle;

// Writes the handle before returning the code, so the wrapper holds a port even when the answer is
// nonzero.
int FakeOpenPort(ISVTOOL_PORT* port, const char* name, int type)
{
    ++g_port.opens;
    g_port.printer = name;
    g_port.connectType = type;
    *port = &g_portHandle;
    return g_port.code;
}
int FakeClosePort(ISVTOOL_PORT port)
{
    EXPECT_EQ(port, &g_portHandle);
    ++g_port.closes;
    return 0;
}
// One fake serves all three get entries; the recorded path tells which file each call asked for.
int FakeGet(ISVTOOL_PORT, const char* path)
{
    g_port.lastPath = path;
    return g_port.code;
}

TEST(ISVToolTest, FilePaths)
{
    CISVTool tool;
    // A null name or a null directory answers 0 and sets no path.
    EXPECT_EQ(tool.CreateFilePathName(nullptr, "/tmp/cal"), 0);
    EXPECT_EQ(tool.CreateFilePathName("P1", nullptr), 0);
    EXPECT_STREQ(tool.GetCidPath(), "");
    ASSERT_EQ(tool.CreateFilePathName("P1", "/tmp/cal"), 1);
    // Each path is dir + "/" + name + an extension: HC1, CA1 and BZ1.
    EXPECT_STREQ(tool.GetCidPath(), "/tmp/cal/P1.HC1");
    EXPECT_STREQ(tool.GetIMSPath(), "/tmp/cal/P1.CA1");
    EXPECT_STREQ(tool.GetRCPath(), "/tmp/cal/P1.BZ1");

    // Names that are not one printable path component change nothing.
    const char* bad[] = {"", ".", "..", "../P1", "a/b", "a\nb", "a\x7f"};
    for (const char* name : bad) {
        EXPECT_EQ(tool.CreateFilePathName(name, "/tmp/other"), 0) << name;
        EXPECT_STREQ(tool.GetCidPath(), "/tmp/cal/P1.HC1");
    }
    // dir + "/" + "P" + ".HC1": 259 characters fit the 260-byte paths, 260
    // do not (and nothing is cut).
    const std::string fits(253, 'd');
    ASSERT_EQ(tool.CreateFilePathName("P", fits.c_str()), 1);
    EXPECT_EQ(std::strlen(tool.GetRCPath()), 259u);
    const std::string tooLong(254, 'd');
    // A refused path leaves the earlier paths unchanged, still 259 characters long.
    EXPECT_EQ(tool.CreateFilePathName("P", tooLong.c_str()), 0);
    EXPECT_EQ(std::strlen(tool.GetRCPath()), 259u);
}

TEST(ISVToolTest, OpensTheThreeFiles)
{
    TempDir dir;
    WriteFile(dir.file("P1.HC1"), Pattern(3));
    WriteFile(dir.file("P1.CA1"), Pattern(4));
    CISVTool tool;
    // OpenCidFile answers 0 until CreateFilePathName has set the paths.
    EXPECT_EQ(tool.OpenCidFile(), 0);  // no paths yet
    ASSERT_EQ(tool.CreateFilePathName("P1", dir.path().c_str()), 1);
    EXPECT_EQ(tool.OpenCidFile(), 1);
    EXPECT_EQ(tool.GetCidFile().GetFileSize(), 3u);
    EXPECT_EQ(tool.OpenIMSFile(), 1);
    EXPECT_EQ(tool.GetIMSFile().GetFileSize(), 4u);
    // No BZ1 file was written, so this open answers 0.
    EXPECT_EQ(tool.OpenRCFile(), 0);  // missing
    // Reopening reloads the file.
    WriteFile(dir.file("P1.HC1"), Pattern(9));
    // Opening again reads the file anew, picking up its new size of 9.
    EXPECT_EQ(tool.OpenCidFile(), 1);
    EXPECT_EQ(tool.GetCidFile().GetFileSize(), 9u);
}

TEST(ISVToolTest, ConnectOverTheStubPort)
{
    CISVTool tool;
    char dirPath[] = "/tmp/cal";
    char name[] = "P1";
    char toolDir[] = "/opt/tool";
    tag_CalibDataReq_1 req{0, toolDir, 1, name, dirPath};
    // Every get call answers -10 until a printer is connected.
    EXPECT_EQ(tool.GetCidData(), -10);  // not connected
    EXPECT_EQ(tool.ConnectPrinter(nullptr), -10);
    // A connection over the stub port succeeds and sets the paths from the request's name and
    // directory.
    EXPECT_EQ(tool.ConnectPrinter(&req), 0);
    EXPECT_STREQ(tool.GetIMSPath(), "/tmp/cal/P1.CA1");
    EXPECT_EQ(tool.GetCidData(), 0);
    EXPECT_EQ(tool.GetImsData(), 0);
    EXPECT_EQ(tool.GetHeadData(), 0);
    char badName[] = "../x";
    req.lpszPrinterName = badName;
    // An unacceptable printer name makes the connection fail with -10.
    EXPECT_EQ(tool.ConnectPrinter(&req), -10);
}

TEST(ISVToolTest, PortCodesAreConverted)
{
    g_port = FakePort{};
    // The entries in order: open, close, then the three get entries.
    const ISVTOOLDLL_ENTRY fake{FakeOpenPort, FakeClosePort, FakeGet, FakeGet, FakeGet};
    {
        CISVTool tool(&fake);
        char dirPath[] = "/tmp/cal";
        char name[] = "P2";
        tag_CalibDataReq_1 req{0, nullptr, 2, name, dirPath};
        g_port.code = 8;
        // Port code 8 is converted to success, so the connection stands.
        EXPECT_EQ(tool.ConnectPrinter(&req), 0);
        EXPECT_EQ(g_port.printer, "P2");
        EXPECT_EQ(g_port.connectType, 2);
        g_port.code = 3;
        EXPECT_EQ(tool.GetCidData(), -10003);
        EXPECT_EQ(g_port.lastPath, "/tmp/cal/P2.HC1");
        g_port.code = 10000;
        EXPECT_EQ(tool.GetImsData(), -10000);
        EXPECT_EQ(g_port.lastPath, "/tmp/cal/P2.CA1");
        g_port.code = 14;
        // Code 14 also converts to 0, like 8.
        EXPECT_EQ(tool.GetHeadData(), 0);
        EXPECT_EQ(g_port.lastPath, "/tmp/cal/P2.BZ1");
        // A second connection closes the first port.
        g_port.code = 0;
        EXPECT_EQ(tool.ConnectPrinter(&req), 0);
        // Connecting again closes the first port before opening a new one.
        EXPECT_EQ(g_port.closes, 1);
    }
    EXPECT_EQ(g_port.closes, 2);  // the destructor closes the open port

    struct Case {
        int code;
        int expected;
    };
    // Codes 8 and 14 count as success, like 0; other codes map to negative values, as the pairs in
    // the table show.
    const Case cases[] = {{0, 0}, {8, 0}, {14, 0}, {3, -10003}, {1, -10001}, {10000, -10000}, {-5, -9995}};
    for (const Case& c : cases)
        EXPECT_EQ(CISVTool::ConvertISVToolError(c.code), c.expected) << c.code;

    // A null close entry makes the table constructor throw -10000.
    const ISVTOOLDLL_ENTRY missing{FakeOpenPort, nullptr, FakeGet, FakeGet, FakeGet};
    try {
        CISVTOOLDLL table("x", missing);
        FAIL();
    } catch (int code) {
        EXPECT_EQ(code, -10000);
    }
}

}  // namespace
