// Whole-file loader.
#include "core/filectrl.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/tvosdep.h"

CFILECTRL::~CFILECTRL()
{
    Close();
}

int CFILECTRL::Open(const char* path)
{
    // A second Open while a file is held fails without reloading; Close must run first.
    if (bOpen || path == nullptr) {
        return 0;
    }
    lpFileData = CopyToMemoryFromFile(path);
    if (lpFileData == nullptr) {
        dwFileSize = 0;
        return 0;
    }
    bOpen = 1;
    return 1;
}

BYTE* CFILECTRL::CopyToMemoryFromFile(const char* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    // Opened without blocking so that a FIFO is refused instead of waited
    // on; the descriptor is checked before anything is read.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    BYTE* data = nullptr;
    struct stat st {};
    // Only a non-empty regular file no larger than MAX_FILE_SIZE is read; anything else leaves
    // data null.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<unsigned long long>(st.st_size) <= MAX_FILE_SIZE) {
        const auto size = static_cast<DWORD>(st.st_size);
        data = static_cast<BYTE*>(Mem_Alloc(static_cast<int>(size)));
        if (data != nullptr) {
            DWORD done = 0;
            // read may return fewer bytes than asked, so the loop continues from done until the
            // whole size is in, retrying after EINTR.
            while (done < size) {
                const ssize_t n = ::read(fd, data + done, size - done);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                // End of file or an error before size bytes stops the loop, and the partial block
                // is then freed.
                if (n <= 0) {
                    break;
                }
                done += static_cast<DWORD>(n);
            }
            if (done == size) {
                // dwFileSize is set only after a complete read, so a failed load never leaves a
                // size behind.
                dwFileSize = size;
            } else {
                Mem_Free(data);
                data = nullptr;
            }
        }
    }
    ::close(fd);
    return data;
}

void CFILECTRL::Close()
{
    // Only a successful Open sets bOpen, so Close does nothing otherwise, and a second Close does
    // nothing either.
    if (bOpen) {
        Mem_Free(lpFileData);
        lpFileData = nullptr;
        dwFileSize = 0;
        bOpen = 0;
    }
}
