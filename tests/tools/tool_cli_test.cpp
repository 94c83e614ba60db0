// Every tool explains itself and refuses what it cannot use: --help, -h
// and --version answer with exit 0, an unknown option with the usage and
// exit 2 (and is never taken for a file name), a directory or a missing
// file with a message naming it, never with a crash, and nothing is left
// behind in the working directory.
#include "tools/lib/pnm.h"
#include "tools/lib/resfile_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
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

    // Runs the tool in the empty working directory, its output captured;
    // `env` ("NAME=VALUE") over the test's own environment.
    Outcome run(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) const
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
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string name = std::string(*e).substr(0, std::string(*e).find('=') + 1);
            if (std::none_of(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(name, 0) == 0; }))
                envp.push_back(*e);
        }
        envp.push_back(nullptr);
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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

// Every file a tool writes is a new file renamed over its target: a device
// node or a symbolic link (to a file or to a descriptor) in the target's
// place is refused and stays as it was, never removed or written through,
// and nothing is left beside it. A new file gets the mode the umask leaves;
// a regular file replaced keeps its permission bits.
TEST_F(ToolCli, WritersReplaceOnlyRegularFiles)
{
    const fs::path out = root / "out";
    fs::create_directories(out);
    const std::string res = (inputs / "some.res").string();
    ASSERT_TRUE(qrtools::ResFileBuilder().write(res));
    const std::string image = (inputs / "image.ppm").string();
    ASSERT_TRUE(qrtools::writePnm(image, qrtools::makeSampleImage(4, 4)));
    const std::string stream = (inputs / "page.prn").string();
    std::ofstream(stream).put('\f');  // one empty page
    const fs::path victim = inputs / "victim";
    std::ofstream(victim) << "keep";

    struct Writer {
        const char* tool;
        std::vector<std::string> args;  // "T" stands for the target (escp2dec: its prefix)
        const char* suffix;             // what the tool adds to "T"
        int fileError;
    };
    const Writer writers[] = {
        {"resbuild", {"T"}, "", 1},
        {"resbuild", {"T", "1", "2", image}, "", 1},
        {"mksample", {"T", "4", "4"}, "", 1},
        {"escp2dec", {"--png", "T", stream}, "-1.png", 2},
        {"demohost", {"--res", res, "--out", "T", image}, "", 1},
        {"demohost", {"--res", res, "--out", (out / "stream.prn").string(), "--preview", "T", image}, "", 1},
    };
    auto argsFor = [](const Writer& w, const std::string& target) {
        std::vector<std::string> args = w.args;
        std::replace(args.begin(), args.end(), std::string("T"), target);
        return args;
    };
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    const bool haveDevice = ::mknod((out / "probe").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    if (haveDevice)
        fs::remove(out / "probe");
    for (const Writer& w : writers) {
        SCOPED_TRACE(std::string(w.tool) + " " + w.args[0]);
        const std::string target = (out / "target").string() + w.suffix;
        for (const char* kind : {"device", "link to a file", "link to a descriptor"}) {
            SCOPED_TRACE(kind);
            fs::remove(target);
            if (std::string(kind) == "device") {
                if (!haveDevice)
                    continue;  // mknod needs privileges this run lacks
                ASSERT_EQ(::mknod(target.c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
            } else {
                fs::create_symlink(std::string(kind) == "link to a file" ? victim : fs::path("/proc/self/fd/1"),
                                   target);
            }
            const std::vector<std::string> before = listing();
            const Outcome o = run(w.tool, argsFor(w, (out / "target").string()));
            EXPECT_EQ(o.status, w.fileError) << o.err;
            EXPECT_NE(o.err.find("cannot write " + target + ": it is " +
                                 (std::string(kind) == "device" ? "not a regular file" : "a symbolic link")),
                      std::string::npos)
                << o.err;
            EXPECT_EQ(listing(), before);
            const fs::file_status st = fs::symlink_status(target);
            EXPECT_EQ(st.type(), std::string(kind) == "device" ? fs::file_type::character : fs::file_type::symlink);
            EXPECT_EQ(slurp(victim), "keep");
        }
        fs::remove(target);
    }

    // A whole write: a new file's mode is what the umask leaves, a replaced
    // file keeps its own; nothing else is left in the directory.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const Writer& w : {writers[1], writers[2], writers[3]}) {
        SCOPED_TRACE(w.tool);
        const std::string target = (out / "target").string() + w.suffix;
        for (const fs::perms mode : {static_cast<fs::perms>(0666 & ~mask), fs::perms(0640)}) {
            if (fs::exists(target))
                fs::permissions(target, mode);
            const Outcome o = run(w.tool, argsFor(w, (out / "target").string()));
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(fs::status(target).permissions(), mode);
            EXPECT_GT(fs::file_size(target), 4u);
        }
        fs::remove_all(out);
        fs::create_directories(out);
    }
    if (!haveDevice)
        GTEST_SKIP() << "mknod is not permitted here: the device node case did not run";
}

// An option's value is never an option, and a number is a whole number in
// its range: both are usage errors naming the option, and nothing is
// written.
TEST_F(ToolCli, OptionValuesAreNeitherOptionsNorMalformed)
{
    const std::string stream = (inputs / "page.prn").string();
    std::ofstream(stream).put('\f');  // one empty page: --png would write it
    const std::string res = (inputs / "some.res").string();
    ASSERT_TRUE(qrtools::ResFileBuilder().write(res));
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {"escp2dec", {"--png", "--help", stream}, "--png needs a value"},
        {"escp2dec", {"--model", "--summary", stream}, "--model needs a value"},
        {"escp2dec", {"--res", "--packets", stream}, "--res needs a value"},
        {"escp2dec", {"--mode", "--summary", stream}, "--mode needs a value"},
        {"escp2dec", {"--source", "--version", stream}, "--source needs a value"},
        {"escp2dec", {"--type", "-h", stream}, "--type needs a value"},
        {"escp2dec", {"--start", "-1", stream}, "--start needs a value"},
        {"escp2dec", {"--dpi", "300", "--summary", stream}, "--dpi needs a value"},
        {"escp2dec", {stream, "--scale"}, "--scale needs a value"},
        {"escp2dec", {"--type", "abc", stream}, "--type takes 0 to 3, not abc"},
        {"escp2dec", {"--source", "5", stream}, "--source takes 0 to 4, not 5"},
        {"escp2dec", {"--mode", "12x", stream}, "--mode takes 0 to 4294967295, not 12x"},
        {"escp2dec", {"--start", "", stream}, "--start takes 0 to 2147483647, not "},
        {"escp2dec", {"--dpi", "0", "300", stream}, "--dpi takes 1 to 65535, not 0"},
        {"escp2dec", {"--dpi", "300", "1e3", stream}, "--dpi takes 1 to 65535, not 1e3"},
        {"demohost", {"--res", res, "--log", "--fixed-clock", "--out", "o.prn", "image.ppm"}, "--log needs a value"},
        {"demohost", {"--res", res, "--out", "o.prn", "--preview", "--list", "image.ppm"}, "--preview needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Outcome o = run(c.tool, c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    }
}

// "-" names no file to write: the tools write files only, say so in their
// help, and refuse it as a usage error without writing anything anywhere.
TEST_F(ToolCli, DashIsNoFileToWrite)
{
    const std::string stream = (inputs / "page.prn").string();
    std::ofstream(stream).put('\f');
    const std::string res = (inputs / "some.res").string();
    ASSERT_TRUE(qrtools::ResFileBuilder().write(res));
    const std::string image = (inputs / "image.ppm").string();
    ASSERT_TRUE(qrtools::writePnm(image, qrtools::makeSampleImage(4, 4)));
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"resbuild", {"-"}},
        {"resbuild", {"-", "1", "2", image}},
        {"mksample", {"-", "4", "4"}},
        {"escp2dec", {"--png", "-", stream}},
        {"demohost", {"--res", res, "--out", "-", image}},
        {"demohost", {"--res", res, "--out", "o.prn", "--preview", "-", image}},
    };
    for (const auto& [tool, args] : cases) {
        SCOPED_TRACE(std::string(tool) + " " + args[0]);
        const Outcome o = run(tool, args);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("\"-\": standard output is not written to"), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty()) << o.out;
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
        EXPECT_NE(run(tool, {"--help"}).out.find("\"-\""), std::string::npos);
    }
}

// demohost never changes a log directory it did not make: one the library
// would not log into (others can write it, or it is reached through a
// symbolic link, with or without a trailing slash) is refused with the
// reason before the job, and keeps its mode.
TEST_F(ToolCli, DemoHostRefusesALogDirectoryTheLibraryWouldNotUse)
{
    const std::string res = (inputs / "some.res").string();
    ASSERT_TRUE(qrtools::ResFileBuilder().write(res));
    const std::string image = (inputs / "image.ppm").string();
    ASSERT_TRUE(qrtools::writePnm(image, qrtools::makeSampleImage(4, 4)));
    const fs::path shared = inputs / "shared";  // as /tmp: everyone's, sticky
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    const fs::path open = inputs / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms(0777));
    fs::create_directory_symlink(open, inputs / "link");

    const std::tuple<std::string, fs::path, const char*> cases[] = {
        {shared.string(), shared, "others can write it (mode 1777)"},
        {shared.string() + "/", shared, "others can write it (mode 1777)"},
        {(inputs / "link").string(), open, "it is a symbolic link"},
        {(inputs / "link").string() + "/", open, "it is a symbolic link"},
    };
    for (const auto& [dir, real, reason] : cases) {
        SCOPED_TRACE(dir);
        const fs::perms mode = fs::status(real).permissions();
        const Outcome o = run("demohost", {"--res", res, "--log", dir, "--out", "out.prn", image});
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("the library does not log into " + dir + ": " + reason), std::string::npos) << o.err;
        EXPECT_EQ(fs::status(real).permissions(), mode);
        EXPECT_TRUE(fs::is_empty(real));
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    }
    EXPECT_TRUE(fs::is_symlink(inputs / "link"));
}

// Without --lib-dir demohost loads the library built beside it, also where
// the loader would not look there (a sanitizer's dlopen skips the run path)
// and ahead of another copy on LD_LIBRARY_PATH.
TEST_F(ToolCli, DemoHostLoadsTheLibraryBesideIt)
{
    const fs::path elsewhere = inputs / "elsewhere";
    fs::create_directory(elsewhere);
    std::ofstream(elsewhere / "libQuarn_ZQ_RM600.so.1") << "not a library";
    for (const std::vector<std::string>& env :
         {std::vector<std::string>{}, std::vector<std::string>{"LD_LIBRARY_PATH=" + elsewhere.string()}}) {
        SCOPED_TRACE(env.empty() ? "" : env[0]);
        const Outcome o = run("demohost", {"--list"}, env);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("\nMediaType: "), std::string::npos) << o.out;
    }
}

}  // namespace
