// Writers of the linked print-mode tables (resource type 3000) and a
// minimal valid print mode of this model, for tests, the demo and resbuild.
//
// The three table formats, all 16-bit little-endian words:
//   chain element  key type (0: multi-key element), value (a plain value or
//                  a link to a table), id of the next element (-1 ends);
//   leaf table     default, key count K, per key its type, value count n and
//                  n values, then the value table (position j + N x k);
//   multi-key      two unread words, rows R, keys K, values V, the K key
//                  types, the V value types, R rows of K key values (-1
//                  matches anything) and V values.
// A value v links to table v when (v + 1) as an unsigned 16-bit number
// exceeds 20001, so every table reached through a link gets an id from
// 30001 up (then -32768 up, as a signed number), clear of the section ids.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "tools/lib/resfile_builder.h"

namespace qrtools {

struct LeafKey {
    std::int16_t type;                 // key type (the job attribute)
    std::vector<std::int16_t> values;  // listed key values
};

struct LeafDesc {
    std::int16_t defaultValue = -1;
    std::vector<LeafKey> keys;        // one or two (others for damaged tables)
    std::vector<std::int16_t> table;  // N values, or N x M for two keys
};

struct MultiKeySpec {
    std::vector<std::int16_t> keyTypes;
    std::vector<std::int16_t> valueTypes;
    // Each row: the K key values, then the V values.
    std::vector<std::vector<std::int16_t>> rows;
};

// The raw tables.
Bytes encodeWords(const std::vector<std::int16_t>& words);
Bytes encodeChainElement(std::int16_t keyType, std::int16_t value, std::int16_t next);
Bytes encodeLeaf(const LeafDesc& leaf);
// Writes the table with its key and row counts; `rowCount`, when given,
// overrides the row count R written in the header (for damaged tables).
Bytes encodeMultiKey(const MultiKeySpec& table, std::optional<std::int16_t> rowCount = std::nullopt);

// One element of a section's chain: a (key, value) pair whose value is
// plain, comes from a leaf table, or a multi-key element.
struct ChainItem {
    std::int16_t key = 0;
    std::int16_t value = -1;
    std::optional<LeafDesc> leaf;
    std::optional<MultiKeySpec> multiKey;  // key is 0 for these

    static ChainItem plain(std::int16_t key, std::int16_t value) { return {key, value, {}, {}}; }
    static ChainItem fromLeaf(std::int16_t key, LeafDesc leaf) { return {key, -1, std::move(leaf), {}}; }
    static ChainItem fromMultiKey(MultiKeySpec table) { return {0, -1, {}, std::move(table)}; }
};

// Adds link tables to a resource file, with automatic ids.
class LinkTableWriter {
public:
    static constexpr std::uint16_t kFirstAutoId = 30001;

    // Ids of type-3000 entries already in the builder are never given out.
    explicit LinkTableWriter(ResFileBuilder& builder);

    // Keeps an id from being given out.
    void reserve(std::uint16_t id) { m_used.insert(id); }
    // The next free automatic id (reserved). Throws when none is left.
    std::uint16_t allocate();

    // A leaf or multi-key table under a new id; answers the id as the
    // 16-bit link value that names it.
    std::int16_t addLeaf(const LeafDesc& leaf);
    std::int16_t addMultiKey(const MultiKeySpec& table);
    // A raw table under a new id.
    std::int16_t addRaw(Bytes data);
    // A chain: its first element under `section`, the others under new ids.
    void addSection(std::uint16_t section, const std::vector<ChainItem>& items);

private:
    ResFileBuilder& m_builder;
    std::set<std::uint16_t> m_used;
    std::uint32_t m_next = kFirstAutoId;
};

// The sections of a print mode, by section id, each a chain of items. Tests
// change single keys of a preset and write it.
class PrintModeSections {
public:
    std::map<std::uint16_t, std::vector<ChainItem>> sections;

    // Replaces the first item with that key in the section, or appends it.
    void set(std::uint16_t section, std::int16_t key, std::int16_t value);
    void setLeaf(std::uint16_t section, std::int16_t key, LeafDesc leaf);
    void append(std::uint16_t section, ChainItem item);
    // Removes every item with that key; false when there was none.
    bool remove(std::uint16_t section, std::int16_t key);
    void removeSection(std::uint16_t section) { sections.erase(section); }
    // The plain value of the first item with that key (nullopt when absent
    // or taken from a table).
    std::optional<std::int16_t> plainValue(std::uint16_t section, std::int16_t key) const;

    // Every section (the reserving of all section ids comes first).
    void write(ResFileBuilder& builder) const;
};

// Key types of the job attributes used by the preset.
inline constexpr std::int16_t kKeyTypeMediaType = 1;
inline constexpr std::int16_t kKeyTypeBinId = 5;
inline constexpr std::int16_t kKeyTypeBitPerColor = 6;

// The smallest print mode with which a job of this model builds: sections
// 20050, 20000, the three colour cases 20500 (colour), 20520 (monochrome)
// and 20560 (composite black), and 21000.
PrintModeSections minimalPrintMode();

// Adds minimalPrintMode() to a resource file.
void addMinimalPrintMode(ResFileBuilder& builder);

}  // namespace qrtools
