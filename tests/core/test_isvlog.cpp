/*
 * Exercises CISVLog in a fresh private directory for each test. Each object opens a file named
 * HTM1_, a date-time stamp and a two-digit counter, writes a start header when built and an end
 * header when destroyed, and _MESSAGE_X appends a timed header with the title and the formatted
 * body. The fixture points SetLogDirectory at a mkdtemp directory and clears that choice in
 * TearDown. Later tests pin what is refused: missing, linked, shared or foreign directories, and
 * linked or foreign files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/isvlog.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& s)
{
    std::ofstream out(p, std::ios::binary);
    out << s;
}

// A regex for one header: a newline, [HH:MM:SS], the title between << and >>, twenty dashes and a
// newline. The title goes in unescaped, so callers pass only plain words.
std::string header_pattern(const std::string& title)
{
    return "\n-----\\[[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\]-----<< " + title + " >>--------------------\n";
}

class IsvLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp creates the directory with mode 0700, which passes the check that refuses
        // directories writable by group or others.
        char tmpl[] = "/tmp/isvlog_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_TRUE(CISVLog::SetLogDirectory(dir_.c_str()));
    }
    void TearDown() override
    {
        CISVLog::SetLogDirectory(nullptr);
        std::error_code ec;
        // Owner access is restored before removal, whatever mode a test left the directory in.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    std::vector<fs::path> files() const
    {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            out.push_back(e.path());
        }
        return out;
    }

    // A fixed time lets the counter test predict every name; tm_mon counts from 0.
    static struct tm fixed_time()
    {
        struct tm t {};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = 14;
        t.tm_min = 7;
        t.tm_sec = 9;
        return t;
    }

    fs::path dir_;
};

TEST_F(IsvLog, LogFileHasStartAndEndMessages)
{
    std::string path;
    {
        CISVLog log;
        path = log.GetFilePath();
        log._MESSAGE_X("Title", "value=%d", 42);
    }
    const std::string name = fs::path(path).filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("HTM1_20[0-9]{6}_[0-9]{6}_00\\.log"))) << name;
    EXPECT_EQ(fs::path(path).parent_path(), dir_);
    ASSERT_EQ(files().size(), 1U);

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);

    const std::string text = read_file(path);
    // The whole file, in order: start header, the file's own path, a blank line, the message
    // header, the body with no newline of its own, the end header and two closing newlines.
    const std::regex whole(header_pattern("HTM1 Log Start") + path + "\n\n" + header_pattern("Title") +
                           "value=42" + header_pattern("HTM1 Log End") + "\n\n");
    EXPECT_TRUE(std::regex_match(text, whole)) << text;
}

// Without a directory chosen inside the process, the environment's
// QRN_LOG_DIR names it; an explicit choice wins over it.
TEST_F(IsvLog, EnvironmentNamesTheDirectory)
{
    const fs::path fromEnv = dir_ / "env";
    ASSERT_TRUE(fs::create_directory(fromEnv));
    // create_directory follows the umask, which can leave group write. owner_all makes the
    // directory 0700 so that it is not refused.
    fs::permissions(fromEnv, fs::perms::owner_all);
    ASSERT_EQ(setenv("QRN_LOG_DIR", fromEnv.c_str(), 1), 0);
    // The explicit choice must be cleared before QRN_LOG_DIR can decide.
    ASSERT_TRUE(CISVLog::SetLogDirectory(nullptr));
    std::string path;
    {
        CISVLog log;
        path = log.GetFilePath();
    }
    EXPECT_EQ(fs::path(path).parent_path(), fromEnv);
    EXPECT_TRUE(fs::exists(path));
    ASSERT_TRUE(CISVLog::SetLogDirectory(dir_.c_str()));
    {
        CISVLog log;
        EXPECT_EQ(fs::path(log.GetFilePath()).parent_path(), dir_);
    }
    unsetenv("QRN_LOG_DIR");
}

TEST_F(IsvLog, NothingIsWrittenWithoutTheDirectory)
{
    const fs::path absent = dir_ / "absent";
    ASSERT_TRUE(CISVLog::SetLogDirectory(absent.c_str()));
    {
        CISVLog log;
        log._MESSAGE_X("Title", "dropped");
        CISVLog::_STATIC_MESSAGE_X("Static", "dropped");
        // The name is still generated. HTM1_ (5) + date (8) + _ (1) + time (6) + _ (1) makes 21
        // characters before the counter, so substr(21) is "00.log".
        EXPECT_EQ(fs::path(log.GetFilePath()).filename().string().substr(21), "00.log");
    }
    // A missing directory is not created, and neither the object nor the static form writes
    // anywhere.
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_TRUE(files().empty());
}

TEST_F(IsvLog, CounterTakesTheFirstFreeNameThenStaysAtNinetyNine)
{
    const struct tm t = fixed_time();
    char path[CISVLog::kPathSize];
    for (int n = 0; n < 100; ++n) {
        if (n == 1) {
            // A symbolic link takes a name as well as a file does.
            const std::string taken = (dir_ / "HTM1_20240305_140709_01.log").string();
            ASSERT_EQ(symlink("/nonexistent", taken.c_str()), 0);
            continue;
        }
        // Each call creates the first free name as a regular file and returns it. n = 0 gives _00,
        // _01 is taken by the link, and from n = 2 the calls take _02 up to _99.
        CISVLog::GenerateFilePathAt(t, path);
        char expect[64];
        std::snprintf(expect, sizeof(expect), "HTM1_20240305_140709_%02d.log", n);
        EXPECT_EQ(fs::path(path), dir_ / expect);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    }
    // With all hundred names taken it returns _99 again and adds no file, so there are 99 files
    // plus the link.
    CISVLog::GenerateFilePathAt(t, path);
    EXPECT_EQ(fs::path(path), dir_ / "HTM1_20240305_140709_99.log");
    EXPECT_EQ(files().size(), 100U);
}

TEST_F(IsvLog, AllNamesTakenAppendsToNinetyNine)
{
    // Take every name of this second and of the next few, so that the log
    // started below finds all hundred taken whatever second it starts in.
    const time_t now = time(nullptr);
    // Four seconds of names (400 files) cover a log that starts up to three seconds after now.
    for (int s = 0; s < 4; ++s) {
        const time_t when = now + s;
        struct tm t {};
        localtime_r(&when, &t);
        char stamp[32];
        strftime(stamp, sizeof(stamp), "HTM1_%Y%m%d_%H%M%S", &t);
        for (int n = 0; n < 100; ++n) {
            char name[48];
            std::snprintf(name, sizeof(name), "%s_%02d.log", stamp, n);
            write_file(dir_ / name, "old");
        }
    }
    std::string path;
    {
        CISVLog log;
        path = log.GetFilePath();
    }
    // The log is appended to the existing _99: the old content comes first and the headers follow.
    EXPECT_EQ(path.substr(path.size() - 7), "_99.log");
    const std::string text = read_file(path);
    EXPECT_EQ(text.substr(0, 3), "old");
    EXPECT_NE(text.find("<< HTM1 Log Start >>"), std::string::npos);
    EXPECT_NE(text.find("<< HTM1 Log End >>"), std::string::npos);
}

TEST_F(IsvLog, TwoLogsGetDifferentFiles)
{
    // Two objects alive in the same second must take different counters, so there are two files.
    CISVLog first;
    CISVLog second;
    EXPECT_STRNE(first.GetFilePath(), second.GetFilePath());
    EXPECT_EQ(files().size(), 2U);
}

TEST_F(IsvLog, LongBodyAndHeaderAreCut)
{
    std::string path;
    std::string body(3000, 'b');
    std::string title(600, 't');
    {
        CISVLog log;
        path = log.GetFilePath();
        const auto before = fs::file_size(path);
        log._MESSAGE_X("Body", "%s", body.c_str());
        const auto afterBody = fs::file_size(path);
        const std::string header = "\n-----[00:00:00]-----<< Body >>--------------------\n";
        // The 3000-byte body is cut to kMaxBody bytes. The header built above has the real length,
        // since the time field is always eight characters.
        EXPECT_EQ(afterBody - before, header.size() + CISVLog::kMaxBody);
        log._MESSAGE_X(title.c_str(), "x");
        // The 600-character title is cut to kMaxHeader bytes, and the one-byte body x follows.
        EXPECT_EQ(fs::file_size(path) - afterBody, CISVLog::kMaxHeader + 1);
    }
    const std::string text = read_file(path);
    EXPECT_NE(text.find(std::string(CISVLog::kMaxBody, 'b')), std::string::npos);
    // No run of kMaxBody + 1 b's exists, so exactly kMaxBody were kept.
    EXPECT_EQ(text.find(std::string(CISVLog::kMaxBody + 1, 'b')), std::string::npos);
}

TEST_F(IsvLog, SymbolicLinkInPlaceOfTheLogIsNotFollowed)
{
    const fs::path target = dir_ / "target.txt";
    write_file(target, "keep");
    CISVLog log;
    const fs::path path = log.GetFilePath();
    // The file is swapped for a link after the object chose its name. The next message must refuse
    // it rather than write through to target.txt.
    fs::remove(path);
    fs::create_symlink(target, path);
    log._MESSAGE_X("Title", "must not arrive");
    EXPECT_EQ(read_file(target), "keep");
    EXPECT_TRUE(fs::is_symlink(path));
}

TEST_F(IsvLog, FileWithASecondNameIsNotWritten)
{
    CISVLog log;
    const fs::path path = log.GetFilePath();
    const fs::path other = dir_ / "second_name";
    // A second hard link drops the message. After that name is removed the next message arrives,
    // so the check runs on every message.
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    const auto before = fs::file_size(path);
    log._MESSAGE_X("Title", "must not arrive");
    EXPECT_EQ(fs::file_size(path), before);
    fs::remove(other);
    log._MESSAGE_X("Title", "arrives");
    EXPECT_GT(fs::file_size(path), before);
}

TEST_F(IsvLog, DirectoryThatIsALinkIsRefused)
{
    const fs::path real = dir_ / "real";
    const fs::path linkdir = dir_ / "linked";
    fs::create_directory(real);
    fs::permissions(real, fs::perms::owner_all);
    fs::create_directory_symlink(real, linkdir);
    // SetLogDirectory still accepts the linked path; the refusal shows only in real staying empty.
    ASSERT_TRUE(CISVLog::SetLogDirectory(linkdir.c_str()));
    {
        CISVLog log;
        log._MESSAGE_X("Title", "must not arrive");
        CISVLog::_STATIC_MESSAGE_X("Static", "must not arrive");
    }
    EXPECT_TRUE(fs::is_empty(real));
}

TEST_F(IsvLog, DirectoryWritableByOthersIsRefused)
{
    // Group-writable, other-writable and both are each refused. Afterwards 0755 shows the
    // directory is usable, since the constructor alone creates one file.
    for (mode_t mode : {0770, 0707, 0777}) {
        ASSERT_EQ(chmod(dir_.c_str(), mode), 0);
        {
            CISVLog log;
            log._MESSAGE_X("Title", "must not arrive");
        }
        EXPECT_TRUE(files().empty()) << std::oct << mode;
    }
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    {
        CISVLog log;
    }
    EXPECT_EQ(files().size(), 1U);
}

TEST_F(IsvLog, ForeignOwnerIsRefused)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "changing owners needs root";
    }
    // Any uid other than the current one serves. -1 as the group leaves the group unchanged.
    const uid_t other = 54321;
    // A file of another user is not written.
    fs::path path;
    {
        CISVLog log;
        path = log.GetFilePath();
        ASSERT_EQ(chown(path.c_str(), other, static_cast<gid_t>(-1)), 0);
        const auto before = fs::file_size(path);
        log._MESSAGE_X("Title", "must not arrive");
        EXPECT_EQ(fs::file_size(path), before);
    }
    fs::remove(path);
    // A directory of another user is not used.
    ASSERT_EQ(chown(dir_.c_str(), other, static_cast<gid_t>(-1)), 0);
    {
        CISVLog log;
        log._MESSAGE_X("Title", "must not arrive");
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(IsvLog, StaticFormUsesAFreshFilePerMessage)
{
    // Each static call makes its own file with just the header and the body, and no start or end
    // headers. Their last three characters, -5 and -6 plus the newline, tell the two files apart.
    CISVLog::_STATIC_MESSAGE_X("Illegal", "handle %d\n", -5);
    CISVLog::_STATIC_MESSAGE_X("Illegal", "handle %d\n", -6);
    const auto list = files();
    ASSERT_EQ(list.size(), 2U);
    std::set<std::string> bodies;
    for (const auto& p : list) {
        const std::string text = read_file(p);
        EXPECT_TRUE(std::regex_match(text, std::regex(header_pattern("Illegal") + "handle -[56]\n"))) << text;
        bodies.insert(text.substr(text.size() - 3));
    }
    EXPECT_EQ(bodies.size(), 2U);
}

TEST_F(IsvLog, MessagesFromSeveralThreadsStayWhole)
{
    std::string path;
    {
        CISVLog log;
        path = log.GetFilePath();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 25; ++i) {
                    log._MESSAGE_X("T", "thread %d message %02d|", t, i);
                }
            });
        }
        for (auto& th : threads) {
            th.join();
        }
    }
    const std::string text = read_file(path);
    const std::regex one(header_pattern("T") + "thread [0-3] message [0-9]{2}\\|");
    // 4 threads x 25 messages = 100. A message split by another thread's write would fail to match
    // and lower the count.
    const auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), one), std::sregex_iterator());
    EXPECT_EQ(count, 100);
}

}  // namespace
