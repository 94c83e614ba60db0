// Diagnostic log. Messages are appended to a time-stamped file in the log
// directory, but only when that directory already exists and is safe to
// write into: it must be a real directory (not a symbolic link) owned by the
// effective user or root and not writable by group or others. Files are
// created with mode 0600 and a file that is a link, has a second name or
// belongs to someone else is never written.
#pragma once

#include <pthread.h>

#include <cstddef>

struct tm;

#define ISVLOG_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

class CISVLog {
public:
    // Room for a log file path, terminating zero included.
    static constexpr std::size_t kPathSize = 260;
    // Longest message body and header, in characters; longer ones are cut.
    static constexpr std::size_t kMaxBody = 2047;
    static constexpr std::size_t kMaxHeader = 511;

    // Starts a log file (message "HTM1 Log Start" with the file path).
    CISVLog();
    // Ends it (message "HTM1 Log End").
    virtual ~CISVLog();

    CISVLog(const CISVLog&) = delete;
    CISVLog& operator=(const CISVLog&) = delete;

    // One message to this log's file; silently dropped when it cannot be
    // written. Messages of one log are serialised by its mutex.
    void _MESSAGE_X(const char* title, const char* format, ...) ISVLOG_PRINTF(3, 4);

    // One message without a log object, to a file chosen anew for this
    // message. Takes no lock.
    static void _STATIC_MESSAGE_X(const char* title, const char* format, ...) ISVLOG_PRINTF(2, 3);

    // Chooses the path of a new log file for the current local time. When the
    // log directory is usable, the file is created (exclusively) under the
    // first free counter 00 to 99; with all hundred taken the counter is 99
    // and messages are appended to that file. `out` has kPathSize bytes.
    static void GenerateFilePath(char* out);
    // The same for a given local time.
    static void GenerateFilePathAt(const struct tm& t, char* out);

    const char* GetFilePath() const { return m_szFilePath; }

    // Internal: points the log at another directory (null restores the
    // default: the directory the environment variable QRN_LOG_DIR names,
    // else "/tmp/qrhrlog/"). Answers false, changing nothing, for a path
    // too long to hold a file name.
    static bool SetLogDirectory(const char* dir);

private:
    // The message header for the current local time; answers its length.
    static std::size_t FormatHeader(char* header, const char* title);
    // Appends header and body to the file, when it can be opened safely.
    static void AppendMessage(const char* path, const char* header, std::size_t headerLen, const char* body,
                              std::size_t bodyLen);

    pthread_mutex_t m_mutex;
    char m_szFilePath[kPathSize];
};
