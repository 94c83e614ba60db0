// Every tool explains itself and refuses what it cannot use: --help, -h
// and --version answer with exit 0, an unknown option with the usage and
// exit 2 (and is never taken for a file name), a directory or a missing
// file with a message naming it, never with a crash, and nothing is left
// behind in the working directory.
#include "tools/lib/pnm.h"
#include "tools/lib/resfile_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ToolCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(QR_TEST_BINARY_DIR) / ("tool_cli_" + std::to_string(getpid()));
        fs::remove_all(root);
        work = root / "work";
        inputs = root / "inputs";
        fs::create_directories(work);
        fs::create_directories(inputs);
        fs::create_directories(inputs / "adir");
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the tool in the empty working directory, its output captured.
    Outcome run(const std::string& tool, const std::vector<std::string>& args) const
    {
        std::vector<std::string> all{(fs::path(QR_TEST_BINARY_DIR) / tool).string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (const std::string& a : all)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const fs::path out = root / "stdout", err = root / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        pid_t pid = 0;
        Outcome o;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return o;
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            o.status = WEXITSTATUS(status);
        o.out = slurp(out);
        o.err = slurp(err);
        return o;
    }
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path root, work, inputs;
};

struct ToolCase {
    const char* tool;
    // Arguments naming a directory where the tool wants a file, and a file
    // that does not exist ("DIR" and "MISSING" stand for the paths; "RES" for
    // a readable file).
    std::vector<std::string> withDirectory;
    std::vector<std::string> withMissing;
    int fileError;  // the exit status of a file it cannot use
};

const ToolCase kTools[] = {
    {"mksample", {"DIR"}, {"MISSING/out.ppm"}, 1},
    {"resbuild", {"DIR"}, {"out.res", "1", "2", "MISSING"}, 1},
    {"escp2dec", {"DIR"}, {"MISSING"}, 2},
    {"demohost", {"--res", "RES", "--out", "out.prn", "DIR"}, {"--res", "RES", "--out", "out.prn", "MISSING"}, 1},
};

TEST_F(ToolCli, EveryToolExplainsItselfAndRefusesWhatItCannotUse)
{
    const std::string res = (inputs / "some.res").string();
    ASSERT_TRUE(qrtools::ResFileBuilder().write(res));
    auto expand = [&](std::vector<std::string> args) {
        for (std::string& a : args) {
            if (a == "DIR")
                a = (inputs / "adir").string();
            else if (a == "RES")
                a = res;
            else if (a.rfind("MISSING", 0) == 0)
                a = (inputs / "missing").string() + a.substr(7);
        }
        return args;
    };
    for (const ToolCase& t : kTools) {
        SCOPED_TRACE(t.tool);
        const std::string usage = std::string("usage: ") + t.tool;
        for (const char* help : {"--help", "-h"}) {
            const Outcome o = run(t.tool, {help});
            EXPECT_EQ(o.status, 0) << help;
            EXPECT_EQ(o.out.rfind(usage, 0), 0u) << o.out;
        }
        Outcome o = run(t.tool, {"--version"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out.rfind(std::string(t.tool) + " ", 0), 0u) << o.out;

        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"--frobnicate", "x.out"},
              std::vector<std::string>{"x.out", "-q"}}) {
            o = run(t.tool, args);
            EXPECT_EQ(o.status, 2) << args[0];
            EXPECT_NE(o.err.find("unknown option"), std::string::npos) << o.err;
            EXPECT_NE(o.err.find(usage), std::string::npos) << o.err;
        }

        if (std::string(t.tool) == "demohost") {
            o = run(t.tool, {"--res", res, "--out", "--list", "image.ppm"});
            EXPECT_EQ(o.status, 2);
            EXPECT_NE(o.err.find("--out needs a value"), std::string::npos) << o.err;
        }

        o = run(t.tool, expand(t.withDirectory));
        EXPECT_EQ(o.status, t.fileError) << o.err;
        EXPECT_NE(o.err.find((inputs / "adir").string() + " is a directory"), std::string::npos) << o.err;

        o = run(t.tool, expand(t.withMissing));
        EXPECT_EQ(o.status, t.fileError) << o.err;
        EXPECT_NE(o.err.find((inputs / "missing").string()), std::string::npos) << o.err;

        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
        EXPECT_TRUE(fs::is_empty(inputs / "adir"));
    }
}

// A write that fails at its end (a full device) is a failure, not a file.
TEST_F(ToolCli, SampleWriterChecksItsWrites)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Outcome o = run("mksample", {"/dev/full", "16", "16"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot write /dev/full"), std::string::npos) << o.err;
}

// The preview's scale is bounded before any arithmetic runs on it, and a
// print mode the model lacks is named with what is wrong.
TEST_F(ToolCli, DecoderBoundsItsScaleAndNamesABadMode)
{
    const std::string stream = (inputs / "empty.prn").string();
    std::ofstream(stream).put('\0');
    Outcome o = run("escp2dec", {"--scale", "2147483647", stream});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--scale takes 1 to 1024"), std::string::npos) << o.err;
    o = run("escp2dec", {"--scale", "0", stream});
    EXPECT_EQ(o.status, 2);

    const std::string res = (inputs / "model.res").string();
    ASSERT_EQ(run("resbuild", {res}).status, 0);
    o = run("escp2dec", {"--res", res, "--mode", "12345", stream});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("print mode 12345"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("no such print mode"), std::string::npos) << o.err;
}

}  // namespace
