#include "core/isvlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <ctime>

namespace {

constexpr const char kDefaultDirectory[] = "/tmp/qrhrlog/";
constexpr const char kStampFormat[] = "HTM1_%Y%m%d_%H%M%S";
constexpr const char kExtension[] = ".log";
constexpr int kMaxCounter = 99;
// Longest file name: stamp (20) + "_NN" + ".log", terminating zero included.
constexpr std::size_t kNameSize = 32;

// The log directory SetLogDirectory chose, always ending in '/'; empty: the
// directory the environment names in QRN_LOG_DIR, else the default.
char g_directory[CISVLog::kPathSize - kNameSize] = "";

std::string log_directory()
{
    if (g_directory[0] != '\0') {
        return g_directory;
    }
    // secure_getenv: a set-user-id host never takes the directory from its
    // caller's environment.
    const char* env = secure_getenv("QRN_LOG_DIR");
    if (env != nullptr && env[0] != '\0') {
        std::string dir = env;
        if (dir.back() != '/') {
            dir += '/';
        }
        if (dir.size() < sizeof(g_directory)) {
            return dir;
        }
    }
    return kDefaultDirectory;
}

void local_now(struct tm* t)
{
    const time_t now = time(nullptr);
    localtime_r(&now, t);
}

// Opens the directory part of `path` (everything up to the last '/') when it
// is a directory that only its owner (the effective user or root) can
// write. Answers the descriptor and points *name at the file name, or -1.
int open_log_directory(const char* path, const char** name)
{
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr || slash[1] == '\0') {
        return -1;
    }
    char dir[CISVLog::kPathSize];
    std::size_t len = static_cast<std::size_t>(slash - path);
    if (len == 0) {
        len = 1;  // the root directory
    }
    if (len >= sizeof(dir)) {
        return -1;
    }
    std::memcpy(dir, path, len);
    dir[len] = '\0';

    // Without a trailing slash, O_NOFOLLOW refuses a symbolic link in place
    // of the directory.
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_uid != geteuid() && st.st_uid != 0) ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        close(fd);
        return -1;
    }
    *name = slash + 1;
    return fd;
}

// Opens the log file for appending (created when missing) and checks that it
// is a regular file of the effective user with one name only.
int open_log_file_for_append(const char* path)
{
    const char* name = nullptr;
    const int dfd = open_log_directory(path, &name);
    if (dfd < 0) {
        return -1;
    }
    // O_NONBLOCK keeps a planted FIFO from blocking the open; it has no
    // effect on a regular file.
    const int fd = openat(dfd, name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                          S_IRUSR | S_IWUSR);
    close(dfd);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const char* data, std::size_t len)
{
    while (len > 0) {
        const ssize_t n = write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t format_body(char* body, const char* format, va_list args)
{
    const int n = std::vsnprintf(body, CISVLog::kMaxBody + 1, format, args);
    if (n < 0) {
        body[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(n) > CISVLog::kMaxBody ? CISVLog::kMaxBody : static_cast<std::size_t>(n);
}

bool format_candidate(char* out, const char* stamp, int n)
{
    // The counter runs 0..99: always two digits.
    const unsigned counter = static_cast<unsigned>(n) % 100u;
    const char digits[] = {static_cast<char>('0' + counter / 10), static_cast<char>('0' + counter % 10), '\0'};
    const std::string path = log_directory() + stamp + "_" + digits + kExtension;
    if (path.size() >= CISVLog::kPathSize) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool CISVLog::SetLogDirectory(const char* dir)
{
    if (dir == nullptr) {
        g_directory[0] = '\0';
        return true;
    }
    const std::size_t len = std::strlen(dir);
    const bool slash = len > 0 && dir[len - 1] == '/';
    if (len == 0 || len + (slash ? 0 : 1) >= sizeof(g_directory)) {
        return false;
    }
    std::snprintf(g_directory, sizeof(g_directory), "%s%s", dir, slash ? "" : "/");
    return true;
}

void CISVLog::GenerateFilePathAt(const struct tm& t, char* out)
{
    char stamp[kNameSize];
    if (std::strftime(stamp, sizeof(stamp), kStampFormat, &t) == 0) {
        stamp[0] = '\0';
    }
    if (!format_candidate(out, stamp, 0)) {
        out[0] = '\0';
        return;
    }
    const char* name = nullptr;
    const int dfd = open_log_directory(out, &name);
    if (dfd < 0) {
        return;  // no usable directory: nothing is ever written there
    }
    for (int n = 0; n <= kMaxCounter; ++n) {
        format_candidate(out, stamp, n);
        name = std::strrchr(out, '/') + 1;
        const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                              S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            close(fd);
            break;
        }
        if (errno != EEXIST) {
            break;  // this name cannot be created; its messages are dropped
        }
        // Taken (a file, a link or anything else): try the next counter. When
        // all are taken the last candidate stays chosen.
    }
    close(dfd);
}

void CISVLog::GenerateFilePath(char* out)
{
    struct tm t {};
    local_now(&t);
    GenerateFilePathAt(t, out);
}

std::size_t CISVLog::FormatHeader(char* header, const char* title)
{
    struct tm t {};
    local_now(&t);
    const int n = std::snprintf(header, kMaxHeader + 1, "\n-----[%02d:%02d:%02d]-----<< %s >>--------------------\n",
                                t.tm_hour, t.tm_min, t.tm_sec, title != nullptr ? title : "");
    if (n < 0) {
        return 0;
    }
    return static_cast<std::size_t>(n) > kMaxHeader ? kMaxHeader : static_cast<std::size_t>(n);
}

void CISVLog::AppendMessage(const char* path, const char* header, std::size_t headerLen, const char* body,
                            std::size_t bodyLen)
{
    const int fd = open_log_file_for_append(path);
    if (fd < 0) {
        return;
    }
    if (write_all(fd, header, headerLen)) {
        write_all(fd, body, bodyLen);
    }
    close(fd);
}

CISVLog::CISVLog()
{
    pthread_mutex_init(&m_mutex, nullptr);
    GenerateFilePath(m_szFilePath);
    _MESSAGE_X("HTM1 Log Start", "%s\n\n", m_szFilePath);
}

CISVLog::~CISVLog()
{
    _MESSAGE_X("HTM1 Log End", "\n\n");
    pthread_mutex_destroy(&m_mutex);
}

void CISVLog::_MESSAGE_X(const char* title, const char* format, ...)
{
    char body[kMaxBody + 1];
    va_list args;
    va_start(args, format);
    const std::size_t bodyLen = format_body(body, format, args);
    va_end(args);

    char header[kMaxHeader + 1];
    const std::size_t headerLen = FormatHeader(header, title);

    pthread_mutex_lock(&m_mutex);
    AppendMessage(m_szFilePath, header, headerLen, body, bodyLen);
    pthread_mutex_unlock(&m_mutex);
}

void CISVLog::_STATIC_MESSAGE_X(const char* title, const char* format, ...)
{
    char body[kMaxBody + 1];
    va_list args;
    va_start(args, format);
    const std::size_t bodyLen = format_body(body, format, args);
    va_end(args);

    char header[kMaxHeader + 1];
    const std::size_t headerLen = FormatHeader(header, title);

    char path[kPathSize];
    GenerateFilePath(path);
    AppendMessage(path, header, headerLen, body, bodyLen);
}
