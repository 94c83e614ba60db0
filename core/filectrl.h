// Whole-file loader.
#pragma once

#include "core/win_def.h"

// Holds the bytes of one file, read whole.
//
// Only regular files are read, and never through a symbolic link in the
// last path component; the size comes from the open file itself and is
// capped at MAX_FILE_SIZE.
class CFILECTRL {
public:
    static constexpr DWORD MAX_FILE_SIZE = 64u * 1024u * 1024u;

    CFILECTRL() = default;
    virtual ~CFILECTRL();

    CFILECTRL(const CFILECTRL&) = delete;
    CFILECTRL& operator=(const CFILECTRL&) = delete;

    // Loads a file: 1, or 0 when a file is already loaded, the path is null
    // or the file cannot be loaded (missing, empty, not a regular file, a
    // link, too large, or read short).
    int Open(const char* path);
    // The file's bytes in a new block from Mem_Alloc (the size in
    // dwFileSize), or null.
    BYTE* CopyToMemoryFromFile(const char* path);
    // Frees the bytes when a file is loaded.
    void Close();

    int IsOpen() const { return bOpen; }
    BYTE* GetFileData() const { return lpFileData; }
    DWORD GetFileSize() const { return dwFileSize; }

private:
    int bOpen = 0;
    BYTE* lpFileData = nullptr;
    DWORD dwFileSize = 0;
};
