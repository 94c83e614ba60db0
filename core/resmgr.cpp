// Resource-file reader over one process-wide index (see resmgr.h).
//
// File layout (little-endian): a 32-byte leading empty entry, then entries
// back to back, each a header followed by its data and fill bytes up to the
// next 4-byte boundary. A header starts with DataSize and HeaderSize (32 bits
// each); the plain form is 32 bytes with the type and the name given as
// ordinals (marker 0xFFFF followed by a 16-bit number). Types or names given
// as strings make the header longer (or put a string where the marker is);
// such entries are stepped over by their HeaderSize and never matched.
#include "core/resmgr.h"

#include "core/win_def.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kPathField = 256;  // 254 characters, the zero, one spare
constexpr std::size_t kMaxPathChars = 254;
constexpr std::uint64_t kLeadingEntry = 32;
constexpr std::uint32_t kPlainHeaderSize = 32;
constexpr WORD kOrdinalMarker = 0xFFFF;

struct QRN_RESENTRY {
    WORD wName;              // name ordinal (the resource id)
    WORD wType;              // type ordinal
    std::uint64_t qwOffset;  // file offset of the data
    DWORD dwSize;            // data bytes
};

struct QRN_RESINFO {
    char szPath[kPathField] = {};
    int fd = -1;
    std::vector<QRN_RESENTRY> entries;  // file order; the first match wins
};

QRN_RESINFO _QRN_gResInfo;

void resMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

void resMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

DWORD getDword(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

WORD getWord(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// Reads up to `count` bytes at `offset`; answers the bytes read (short only at
// the end of the file or on an error).
std::size_t readAt(int fd, void* buffer, std::size_t count, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, static_cast<BYTE*>(buffer) + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void unloadIndex()
{
    QRN_RESINFO& info = _QRN_gResInfo;
    std::vector<QRN_RESENTRY>().swap(info.entries);
    if (info.fd >= 0) {
        ::close(info.fd);
        info.fd = -1;
    }
}

void* lookup(int name, int type, unsigned int* size)
{
    QRN_RESINFO& info = _QRN_gResInfo;
    if (info.fd < 0) {
        resMessage("RES MGR : FR - Failed to open %s\n", info.szPath);
        return nullptr;
    }

    const WORD wName = static_cast<WORD>(name);
    const WORD wType = static_cast<WORD>(type);
    const QRN_RESENTRY* found = nullptr;
    for (const QRN_RESENTRY& entry : info.entries) {
        if (entry.wName == wName && entry.wType == wType) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr) {
        resMessage("RES MGR : Failed to locate [%d, %d]\n", type, name);
        return nullptr;
    }

    // One spare byte keeps the block valid (and distinct) for a resource of
    // size 0.
    void* block = std::calloc(static_cast<std::size_t>(found->dwSize) + 1, 1);
    if (block == nullptr) {
        resMessage("RES MGR : Low Mem...Bailing out");
        return nullptr;
    }
    const std::size_t got = readAt(info.fd, block, found->dwSize, found->qwOffset);
    if (got != found->dwSize) {
        std::free(block);
        resMessage("RES MGR : FR - Could not read %d bytes (%d bytes read) [%d], [%d]\n",
                   static_cast<int>(found->dwSize), static_cast<int>(got), type, name);
        return nullptr;
    }
    if (size != nullptr)
        *size = found->dwSize;
    return block;
}

}  // namespace

int qrn_resLoadFile(const char* path)
{
    QRN_RESINFO& info = _QRN_gResInfo;
    unloadIndex();
    info.szPath[0] = '\0';

    if (path == nullptr) {
        resMessage("RES MGR : Failed to open Res File %s\n", "(no name)");
        return -1;
    }
    // A path is never shortened: a shortened one could name another file.
    const std::size_t length = ::strnlen(path, kMaxPathChars + 1);
    if (length > kMaxPathChars) {
        resMessage("RES MGR : Failed to open Res File %s\n", "(name too long)");
        return -1;
    }
    std::memcpy(info.szPath, path, length + 1);

    // O_NONBLOCK: opening a FIFO or a device must not wait for a writer;
    // only a regular file is read, and on it the flag changes nothing.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        resMessage("RES MGR : Failed to open Res File %s\n", info.szPath);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        resMessage("RES MGR : Failed to open Res File %s (not a regular file)\n", info.szPath);
        return -1;
    }
    info.fd = fd;

    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    if (fileSize < kLeadingEntry + kPlainHeaderSize)
        resMessage("RES MGR : %s: file is %llu bytes, shorter than a resource header\n", info.szPath,
                   static_cast<unsigned long long>(fileSize));
    std::uint64_t pos = kLeadingEntry;
    try {
        info.entries.reserve(16);
        while (pos <= fileSize && fileSize - pos >= kPlainHeaderSize) {
            BYTE header[kPlainHeaderSize];
            if (readAt(fd, header, sizeof header, pos) != sizeof header)
                break;
            const DWORD dataSize = getDword(header + 0);
            const DWORD headerSize = getDword(header + 4);
            if (headerSize < kPlainHeaderSize) {
                // No valid header is this small: the file is damaged here and
                // nothing after this point can be located reliably.
                resMessage("RES MGR : Bad header size %u at offset %llu in %s\n", headerSize,
                           static_cast<unsigned long long>(pos), info.szPath);
                break;
            }
            const std::uint64_t end = pos + headerSize + dataSize;
            if (end > fileSize) {
                resMessage("RES MGR : Entry at offset %llu runs past the end of %s (%u + %u bytes)\n",
                           static_cast<unsigned long long>(pos), info.szPath, headerSize, dataSize);
                break;
            }
            const bool plain = headerSize == kPlainHeaderSize && getWord(header + 8) == kOrdinalMarker &&
                               getWord(header + 12) == kOrdinalMarker;
            if (plain)
                info.entries.push_back(QRN_RESENTRY{getWord(header + 14), getWord(header + 10),
                                                    pos + kPlainHeaderSize, dataSize});
            const std::uint64_t fill = (0u - (static_cast<std::uint64_t>(dataSize) + headerSize)) & 3u;
            pos = end + fill;
        }
    } catch (const std::bad_alloc&) {
        resMessage("RES MGR : Low Mem...Bailing out");
        unloadIndex();
        return -2;
    }
    return 0;
}

int qrn_resUnLoadFile()
{
    unloadIndex();
    return 0;
}

void* qrn_FindResource(int name, int type)
{
    return lookup(name, type, nullptr);
}

void* qrn_GetResource(int name, int type, unsigned int* size)
{
    return lookup(name, type, size);
}

int qrn_FreeResource(const void* p)
{
    std::free(const_cast<void*>(p));
    return 0;
}

int qrn_LoadResource(const void* /*module*/, int handle)
{
    return handle;
}

char* qrn_LockResource(char* p)
{
    return p;
}

QrnResourceBlock qrn_GetResourceBlock(int name, int type)
{
    unsigned int size = 0;
    void* data = lookup(name, type, &size);
    return data != nullptr ? QrnResourceBlock(data, size) : QrnResourceBlock();
}
