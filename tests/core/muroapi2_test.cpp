// Core interface: handle checks, record versions, the clip fitting, the
// structure dumps in the diagnostic log and the calibration tool runs.
#include "core/muroapi2.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/isvlog.h"
#include "core/tolva.h"
#include "tests/core/resfile_test_util.h"

namespace {

namespace fs = std::filesystem;

using restest::TempDir;

// Points the diagnostic log at a private directory for one test.
class LogDir {
public:
    // The directory is passed with a trailing slash. The destructor passes null so the next test
    // does not log into a deleted directory.
    LogDir() { CISVLog::SetLogDirectory((dir.path().string() + "/").c_str()); }
    ~LogDir() { CISVLog::SetLogDirectory(nullptr); }

    // Every log file's text, in one string.
    std::string text() const
    {
        std::string all;
        // Files are read in directory order. Tests only search for substrings, so the order does
        // not matter.
        for (const auto& e : fs::directory_iterator(dir.path())) {
            std::ifstream in(e.path());
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
        return all;
    }
    TempDir dir;
};

TEST(MuroApi2, NullHandlesAnswerMinus5AndLog)
{
    LogDir log;
    EXPECT_EQ(DestroyJob(nullptr), -5);
    EXPECT_EQ(InitPage(nullptr, nullptr), -5);
    EXPECT_EQ(TerminatePage(nullptr), -5);
    EXPECT_EQ(TerminatePageEx(nullptr, nullptr), -5);
    EXPECT_EQ(GetInkAmount(nullptr, nullptr), -5);
    EXPECT_EQ(BandOut(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -5);
    HTOLVA3 none = nullptr;
    // A pointer to a null handle and a null pointer both give -5.
    EXPECT_EQ(ResetJob(&none, nullptr, nullptr), -5);
    EXPECT_EQ(ResetJob(nullptr, nullptr, nullptr), -5);
    std::string text = log.text();
    EXPECT_NE(text.find("<< MUROAPI2::DestroyJob() >>"), std::string::npos);
    // Each message ends with the error code and a blank line.
    EXPECT_NE(text.find("Illegal HTOLVA3 handle   ErrorCode=-5\n\n"), std::string::npos);
}

TEST(MuroApi2, HandleWithoutLogAnswersMinus5)
{
    LogDir log;
    // A real handle object. TerminatePage still answers -5 and logs the message naming CISVLog.
    CTolva tolva(0);
    EXPECT_EQ(TerminatePage(&tolva), -5);
    EXPECT_NE(log.text().find("Illegal Tolva3 handle (CISVLog)   ErrorCode=-5\n\n"),
              std::string::npos);
}

TEST(MuroApi2, VersionZeroJobCreatesNothing)
{
    LogDir log;
    tagPRTSTRUCT3_12 job{};
    job.version = 0;
    TOLVAOPT option{};
    // The handle starts non-null, so the test can see InitJob clear it on failure.
    HTOLVA3 out = reinterpret_cast<HTOLVA3>(&option);
    EXPECT_EQ(InitJob(&out, &job, &option), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(log.text().find("illegal structure version (PRTSTRUCT3)   ErrorCode=-1\n\n"),
              std::string::npos);
    // A null job record or a null out-pointer is refused with the same -1.
    EXPECT_EQ(InitJob(&out, nullptr, &option), -1);
    EXPECT_EQ(InitJob(nullptr, &job, &option), -1);
}

TEST(MuroApi2, ClipFitting)
{
    struct Case {
        RECT clip;
        RECT band;
        RECT expected;
        int changed;
    };
    // The clip is fitted to 0..band width by 0..band height. Band {0, 8, 800, 9} is 800 wide and 1
    // high, so {0, 0, 1000, 2} becomes {0, 0, 800, 1}. Negative left and top are raised to 0. The
    // result is 1 only when something changed.
    const Case cases[] = {
        {{0, 0, 1000, 2}, {0, 8, 800, 9}, {0, 0, 800, 1}, 1},
        {{10, 0, 500, 1}, {0, 8, 800, 9}, {10, 0, 500, 1}, 0},
        {{-3, -1, 20, 1}, {0, 0, 800, 2}, {0, 0, 20, 1}, 1},
    };
    for (const Case& c : cases) {
        RECT clip = c.clip;
        EXPECT_EQ(OptimizeParamsBandOut(&clip, &c.band), c.changed);
        EXPECT_EQ(clip.left, c.expected.left);
        EXPECT_EQ(clip.top, c.expected.top);
        EXPECT_EQ(clip.right, c.expected.right);
        EXPECT_EQ(clip.bottom, c.expected.bottom);
    }
}

TEST(MuroApi2, ToolStatusTable)
{
    // Most statuses map to -10000 minus the status. 100 maps like 5, and 0 and 2 map to 0.
    // GetCalibData still reports -10000 for a tool exiting 2, as the unknown-status test shows.
    const int table[][2] = {{1, -10001},   {3, -10003},   {4, -10004}, {5, -10005},
                            {100, -10005}, {6, -10006},   {7, -10007}, {11, -10011},
                            {127, -10127}, {10000, -10000}, {0, 0},    {2, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(ConvertISVTool_Error(row[0]), row[1]) << row[0];
    }
}

// A fake calibration tool: records its arguments and exits with the next
// status of its status file (one per line).
class CalibTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tools.path().string();
        calls = dir + "/calls.txt";
        statuses = dir + "/status.txt";
    }

    void Install(const char* name, const std::string& statusLines, const char* body = nullptr)
    {
        // One exit status per line. Each run pops the first line, and an empty list exits 0.
        std::ofstream(statuses) << statusLines;
        std::string path = dir + "/" + name;
        std::ofstream script(path);
        script << "#!/bin/sh\n";
        if (body != nullptr) {
            // The optional body runs before the call is recorded, so a body that kills the script
            // leaves no call line.
            script << body;
        }
        script << "printf '%s|%s|%s\\n' \"$1\" \"$2\" \"$3\" >> '" << calls << "'\n"
               << "s=$(head -n 1 '" << statuses << "')\n"
               << "tail -n +2 '" << statuses << "' > '" << statuses << ".n'\n"
               << "mv '" << statuses << ".n' '" << statuses << "'\n"
               << "exit ${s:-0}\n";
        script.close();
        ::chmod(path.c_str(), 0700);
    }

    std::string Calls() const
    {
        std::ifstream in(calls);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    int Run(int type, const char* printer = "PRN1", const char* outdir = "/tmp/calib")
    {
        tag_CalibDataReq_1 req{};
        // The request takes non-const char pointers. The local strings outlive the call, so
        // .data() stays valid until GetCalibData returns.
        req.lpszToolDir = dir.data();
        req.nConnectType = type;
        std::string p = printer;
        std::string o = outdir;
        req.lpszPrinterName = p.data();
        req.lpszDirectoryPath = o.data();
        return GetCalibData(&req);
    }

    LogDir log;
    TempDir tools;
    std::string dir;
    std::string calls;
    std::string statuses;
};

TEST_F(CalibTool, NetworkRunsThreeSwitches)
{
    Install("isvtool_lan", "0\n0\n0\n");
    EXPECT_EQ(Run(1), 0);
    // A network request (type 1) runs the network tool three times, with switches -c, -b and -i in
    // that order. The printer and directory are its first two arguments.
    EXPECT_EQ(Calls(), "PRN1|/tmp/calib|-c\nPRN1|/tmp/calib|-b\nPRN1|/tmp/calib|-i\n");
    EXPECT_NE(log.text().find("End   Error_Flag=0"), std::string::npos);
    std::string printer;
    std::string directory;
    // GetCalibNames hands back the names of the last request.
    GetCalibNames(&printer, &directory);
    EXPECT_EQ(printer, "PRN1");
    EXPECT_EQ(directory, "/tmp/calib");
}

TEST_F(CalibTool, StatusOneStopsAtOnce)
{
    Install("isvtool_lan", "1\n0\n0\n");
    EXPECT_EQ(Run(1), -10001);
    // Status 1 on the first switch stops the run: -b and -i are never called.
    EXPECT_EQ(Calls(), "PRN1|/tmp/calib|-c\n");
    EXPECT_NE(log.text().find("Error1   ErrorCode=1\n\n"), std::string::npos);
}

TEST_F(CalibTool, LaterErrorsKeepTheFlag)
{
    Install("isvtool_lan", "4\n0\n0\n");
    // A status other than 1 does not stop the run. Later successes keep the earlier error
    // (-10004), and a later error replaces it (-10007).
    EXPECT_EQ(Run(1), -10004);
    Install("isvtool_lan", "4\n7\n0\n");
    EXPECT_EQ(Run(1), -10007);
}

TEST_F(CalibTool, UsbRunsOnlyB)
{
    Install("isvtool_usb", "1\n");
    // Types 0 and 2 both run the USB tool, once, with -b only.
    EXPECT_EQ(Run(0), -10001);
    EXPECT_EQ(Calls(), "PRN1|/tmp/calib|-b\n");
    EXPECT_NE(log.text().find("Error4   ErrorCode=1\n\n"), std::string::npos);
    Install("isvtool_usb", "6\n");
    EXPECT_EQ(Run(2), -10006);
}

TEST_F(CalibTool, MissingToolIsAnError)
{
    // With no tool installed, the run fails with -10127.
    EXPECT_EQ(Run(0), -10127);
}

TEST_F(CalibTool, KilledToolIsAnError)
{
    // A tool killed by a signal has no exit status to map, and the run fails with -10000.
    Install("isvtool_usb", "0\n", "kill -9 $$\n");
    EXPECT_EQ(Run(0), -10000);
}

TEST_F(CalibTool, UnknownStatusIsAnError)
{
    Install("isvtool_usb", "2\n");
    EXPECT_EQ(Run(0), -10000);
}

TEST_F(CalibTool, ArgumentsAreHandedOverVerbatim)
{
    Install("isvtool_usb", "0\n");
    // The spaces, semicolon and $( ) reach the tool unchanged as its first argument.
    EXPECT_EQ(Run(0, "My Printer;$(reboot)", "/tmp/a b"), 0);
    EXPECT_EQ(Calls(), "My Printer;$(reboot)|/tmp/a b|-b\n");
}

TEST_F(CalibTool, UnsafeRequestsAreRefused)
{
    Install("isvtool_usb", "0\n");
    // Names starting with '-' or containing a newline, a null request and a relative tool
    // directory are all refused with -1 before any tool runs, so no call is recorded.
    EXPECT_EQ(Run(0, "-rf"), -1);
    EXPECT_EQ(Run(0, "PRN\n1"), -1);
    EXPECT_EQ(Run(0, "PRN1", "-x"), -1);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(GetCalibData(nullptr), -1);
    tag_CalibDataReq_1 req{};
    std::string relative = "tools";
    std::string p = "PRN1";
    std::string o = "/tmp";
    req.lpszToolDir = relative.data();
    req.lpszPrinterName = p.data();
    req.lpszDirectoryPath = o.data();
    EXPECT_EQ(GetCalibData(&req), -1);
}

}  // namespace
