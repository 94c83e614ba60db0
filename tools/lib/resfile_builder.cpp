/*
 * Turns a list of ResEntry values into .RES file bytes. build writes the fixed 32-byte leading
 * entry, then for each entry, in the order added with duplicates kept, the header bytes, the data
 * and zero fill to a 4-byte file offset. header writes the two size fields, taken from the
 * overrides or the real sizes, then the type and name as ordinals or strings and the fixed trailer
 * fields. It then cuts or pads the result to the declared HeaderSize, within the padding limit.
 */
#include "tools/lib/resfile_builder.h"

#include <cstdio>
#include <utility>

namespace qrtools {

namespace {

constexpr std::uint16_t kOrdinalMarker = 0xFFFF;
constexpr std::uint16_t kMemoryFlags = 0x1030;  // moveable, pure, discardable
constexpr std::uint16_t kLanguage = 0x0409;
constexpr std::uint32_t kMaxHeaderPadding = 0x10000;

// An empty string means an ordinal, written as the 0xFFFF marker and then the number (4 bytes);
// otherwise each UTF-16 unit is written, followed by a terminating zero.
void appendId(Bytes& out, const std::u16string& text, std::uint16_t ordinal)
{
    if (text.empty()) {
        appendLE16(out, kOrdinalMarker);
        appendLE16(out, ordinal);
        return;
    }
    for (char16_t c : text)
        appendLE16(out, static_cast<std::uint16_t>(c));
    appendLE16(out, 0);
}

void padTo4(Bytes& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

}  // namespace

void appendLE16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendLE32(Bytes& out, std::uint32_t value)
{
    appendLE16(out, static_cast<std::uint16_t>(value));
    appendLE16(out, static_cast<std::uint16_t>(value >> 16));
}

ResFileBuilder& ResFileBuilder::add(std::uint16_t type, std::uint16_t name, Bytes data)
{
    ResEntry entry;
    entry.type = type;
    entry.name = name;
    entry.data = std::move(data);
    return add(std::move(entry));
}

ResFileBuilder& ResFileBuilder::add(ResEntry entry)
{
    m_entries.push_back(std::move(entry));
    return *this;
}

ResFileBuilder& ResFileBuilder::addEngineResource(int id, Bytes data)
{
    // The int is converted modulo 2^16; for example, id 5 becomes name 105.
    return add(kResTypeEngine, static_cast<std::uint16_t>(id + 100), std::move(data));
}

ResFileBuilder& ResFileBuilder::addLinkTable(std::uint16_t name, Bytes data)
{
    return add(kResTypeLinkTable, name, std::move(data));
}

ResFileBuilder& ResFileBuilder::addMicroweaveResource(std::uint16_t name, Bytes data)
{
    return add(kResTypeMicroweave, name, std::move(data));
}

std::uint32_t ResFileBuilder::naturalHeaderSize(const ResEntry& entry)
{
    const std::size_t type = entry.typeString.empty() ? 4 : 2 * (entry.typeString.size() + 1);
    const std::size_t name = entry.nameString.empty() ? 4 : 2 * (entry.nameString.size() + 1);
    // Adds eight size bytes and the two ids, rounds up to 4, then adds 16 trailer bytes. Ordinal
    // ids give (8+4+4+3)/4*4 = 16, so 32 in all; a two-unit name string takes 6 bytes, giving
    // (8+4+6+3)/4*4 = 20, so 36.
    const std::size_t ids = (8 + type + name + 3) / 4 * 4;
    return static_cast<std::uint32_t>(ids + 16);
}

Bytes ResFileBuilder::header(const ResEntry& entry)
{
    const std::uint32_t natural = naturalHeaderSize(entry);
    const std::uint32_t field = entry.headerSize.value_or(natural);
    Bytes out;
    // DataSize may be overridden, but build always writes the real data bytes after the header.
    appendLE32(out, entry.dataSize.value_or(static_cast<std::uint32_t>(entry.data.size())));
    appendLE32(out, field);
    appendId(out, entry.typeString, entry.type);
    appendId(out, entry.nameString, entry.name);
    padTo4(out);
    appendLE32(out, 0);  // data version
    appendLE16(out, kMemoryFlags);
    appendLE16(out, kLanguage);
    appendLE32(out, 0);  // version
    appendLE32(out, 0);  // characteristics
    // Cut or pad the header to the declared size; a size far beyond the
    // natural one is not padded out (the file then ends inside the header).
    if (field < natural || field - natural <= kMaxHeaderPadding)
        out.resize(field < 8 ? 8 : field, 0);
    return out;
}

Bytes ResFileBuilder::build() const
{
    // The leading empty entry: no data, a 32-byte header, type and name
    // ordinal 0, no memory flags and no language.
    Bytes out;
    appendLE32(out, 0);
    appendLE32(out, 32);
    appendId(out, {}, 0);
    appendId(out, {}, 0);
    // The two size fields and the two ordinal ids fill 16 bytes; the rest of the 32 stays zero, so
    // data version, memory flags and language are all 0.
    out.resize(32, 0);

    for (const ResEntry& entry : m_entries) {
        const Bytes head = header(entry);
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), entry.data.begin(), entry.data.end());
        // Fill is counted from the start of the file, so an entry after an overridden odd-length
        // header still ends on a 4-byte boundary.
        padTo4(out);
    }
    return out;
}

bool ResFileBuilder::write(const std::string& path) const
{
    return writeBytes(path, build());
}

bool writeBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // An empty image skips fwrite but still leaves an empty file. fclose is checked because
    // buffered writes can fail there.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

Bytes truncated(const Bytes& file, std::size_t size)
{
    // A size past the end gives the whole file unchanged.
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size < file.size() ? size : file.size()));
}

}  // namespace qrtools
