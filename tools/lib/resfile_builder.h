// Writer of resource files in the Win32 .RES layout, for tests, the demo and
// the command-line tool resbuild.
//
// A file is a 32-byte leading empty entry followed by entries, each a header
// (DataSize, HeaderSize, type, name, then data version, memory flags,
// language, version and characteristics), the data and fill bytes up to the
// next 4-byte boundary. With ordinal type and name the header is 32 bytes.
//
// Besides well-formed files the builder writes damaged and unusual ones, so
// that the reader can be tested against them: a DataSize that runs past the
// end of the file, a HeaderSize other than the natural one, string types and
// names, truncated files and duplicate entries (simply added twice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrtools {

using Bytes = std::vector<std::uint8_t>;

// Resource types of the driver's resource file.
inline constexpr std::uint16_t kResTypeEngine = 2000;      // color and halftone engine data (name = id + 100)
inline constexpr std::uint16_t kResTypeLinkTable = 3000;   // linked print-mode tables
inline constexpr std::uint16_t kResTypeMicroweave = 4000;  // microweave data

// One entry of a resource file. The defaults give the plain 32-byte header
// with ordinal type and name.
struct ResEntry {
    std::uint16_t type = 0;
    std::uint16_t name = 0;
    Bytes data;

    // A non-empty string replaces the ordinal type or name (UTF-16, written
    // with its terminating zero, as resource compilers do).
    std::u16string typeString;
    std::u16string nameString;
    // HeaderSize field to write instead of the natural header length. The
    // header bytes are padded with zeros (up to 64 KiB more) or cut to this
    // length; the two size fields (8 bytes) are always written.
    std::optional<std::uint32_t> headerSize;
    // DataSize field to write instead of data.size().
    std::optional<std::uint32_t> dataSize;
};

class ResFileBuilder {
public:
    // Adds an entry with ordinal type and name.
    ResFileBuilder& add(std::uint16_t type, std::uint16_t name, Bytes data);
    ResFileBuilder& add(ResEntry entry);

    // Resources of the three types the driver reads. Engine resources are
    // asked for by number and stored under that number + 100.
    ResFileBuilder& addEngineResource(int id, Bytes data);
    ResFileBuilder& addLinkTable(std::uint16_t name, Bytes data);
    ResFileBuilder& addMicroweaveResource(std::uint16_t name, Bytes data);

    const std::vector<ResEntry>& entries() const { return m_entries; }

    // The whole file.
    Bytes build() const;
    // Writes build() to path; false on any failure.
    bool write(const std::string& path) const;

    // The header bytes written for one entry, and their natural length.
    static Bytes header(const ResEntry& entry);
    static std::uint32_t naturalHeaderSize(const ResEntry& entry);

private:
    std::vector<ResEntry> m_entries;
};

// Little-endian appenders for the table writers.
void appendLE16(Bytes& out, std::uint16_t value);
void appendLE32(Bytes& out, std::uint32_t value);

// Writes bytes to a file; false on any failure.
bool writeBytes(const std::string& path, const Bytes& bytes);
// The first `size` bytes of a file image (a file cut short).
Bytes truncated(const Bytes& file, std::size_t size);

// The resource file the demo and resbuild write by default: every resource
// the project's tools define. Table writers add their resources here.
ResFileBuilder defaultResourceFile();

}  // namespace qrtools
