// Resource-file reader: indexes one resource file in the Win32 .RES layout
// by the (name, type) ordinals of its entries and hands out private copies of
// single resources.
//
// The index is process-wide and takes no lock: loading and lookups are made
// from one thread (the host's calling thread). The file stays open from
// qrn_resLoadFile to qrn_resUnLoadFile (or the next load), so every lookup
// reads the very file that was indexed, even when the path is replaced or
// removed meanwhile.
#pragma once

#include <cstddef>

// Builds the index from the file at `path`, replacing any earlier index.
// Answers 0 on success, -1 when the file cannot be opened (also for a null
// path, a path longer than 254 characters, or something that is not a regular
// file) and -2 when memory runs out (the index is then left empty).
// Every header is checked against the file's size: an entry whose header or
// data would run past the end of the file is refused (not indexed) and ends
// the walk; an entry whose header is not the plain 32-byte form with ordinal
// type and name is skipped by its own header size and never matched.
int qrn_resLoadFile(const char* path);

// Frees the index and closes the file; answers 0.
int qrn_resUnLoadFile();

// A new zero-filled block holding a copy of the first resource with this name
// and type (both compared as 16-bit values), or null. A resource of size 0 is
// answered with a valid block of no data bytes. The block is returned with
// qrn_FreeResource.
void* qrn_FindResource(int name, int type);

// As qrn_FindResource, and stores the resource's data size in *size on
// success (size may be null).
void* qrn_GetResource(int name, int type, unsigned int* size);

// Frees a block from the two functions above (null is ignored); answers 0.
int qrn_FreeResource(const void* p);

// Compatibility helpers of the resource interface: they answer their
// argument.
int qrn_LoadResource(const void* module, int handle);
char* qrn_LockResource(char* p);

// A resource copy together with its size, freed on destruction. This is the
// form the table readers use: every offset they take from the data is checked
// against size().
class QrnResourceBlock {
public:
    QrnResourceBlock() = default;
    QrnResourceBlock(void* data, unsigned int size) : m_data(data), m_size(size) {}
    QrnResourceBlock(const QrnResourceBlock&) = delete;
    QrnResourceBlock& operator=(const QrnResourceBlock&) = delete;
    QrnResourceBlock(QrnResourceBlock&& other) noexcept : m_data(other.m_data), m_size(other.m_size)
    {
        other.m_data = nullptr;
        other.m_size = 0;
    }
    QrnResourceBlock& operator=(QrnResourceBlock&& other) noexcept
    {
        if (this != &other) {
            qrn_FreeResource(m_data);
            m_data = other.m_data;
            m_size = other.m_size;
            other.m_data = nullptr;
            other.m_size = 0;
        }
        return *this;
    }
    ~QrnResourceBlock() { qrn_FreeResource(m_data); }

    explicit operator bool() const { return m_data != nullptr; }
    const unsigned char* data() const { return static_cast<const unsigned char*>(m_data); }
    unsigned int size() const { return m_size; }

private:
    void* m_data = nullptr;
    unsigned int m_size = 0;
};

// The sized lookup: the resource's copy and size, or an empty block when the
// resource is missing or cannot be read.
QrnResourceBlock qrn_GetResourceBlock(int name, int type);
