// Writers of the linked print-mode tables and the minimal print mode.
#include "tools/lib/link_tables.h"

#include <algorithm>
#include <stdexcept>

namespace qrtools {

// Packs each word as two little-endian bytes, so the output is always exactly twice the word
// count.
Bytes encodeWords(const std::vector<std::int16_t>& words)
{
    Bytes out;
    out.reserve(words.size() * 2);
    for (std::int16_t w : words)
        appendLE16(out, static_cast<std::uint16_t>(w));
    return out;
}

Bytes encodeChainElement(std::int16_t keyType, std::int16_t value, std::int16_t next)
{
    return encodeWords({keyType, value, next});
}

// Words in order: default, key count, then for each key its type, its value count and its values,
// then the value table. Example: the 11015 leaf {2, {{6, {1, 2}}}, {1, 2}} becomes 2, 1, 6, 2, 1,
// 2, 1, 2, which is 16 bytes.
Bytes encodeLeaf(const LeafDesc& leaf)
{
    std::vector<std::int16_t> words{leaf.defaultValue, static_cast<std::int16_t>(leaf.keys.size())};
    for (const LeafKey& key : leaf.keys) {
        words.push_back(key.type);
        words.push_back(static_cast<std::int16_t>(key.values.size()));
        words.insert(words.end(), key.values.begin(), key.values.end());
    }
    words.insert(words.end(), leaf.table.begin(), leaf.table.end());
    return encodeWords(words);
}

Bytes encodeMultiKey(const MultiKeySpec& table, std::optional<std::int16_t> rowCount)
{
    // The two leading zeros are the unread header words. An overriding rowCount changes only R;
    // every row in table.rows is still written.
    std::vector<std::int16_t> words{0, 0,
                                    rowCount.value_or(static_cast<std::int16_t>(table.rows.size())),
                                    static_cast<std::int16_t>(table.keyTypes.size()),
                                    static_cast<std::int16_t>(table.valueTypes.size())};
    words.insert(words.end(), table.keyTypes.begin(), table.keyTypes.end());
    words.insert(words.end(), table.valueTypes.begin(), table.valueTypes.end());
    for (const auto& row : table.rows)
        words.insert(words.end(), row.begin(), row.end());
    return encodeWords(words);
}

// ---------------------------------------------------------------------------
// LinkTableWriter
// ---------------------------------------------------------------------------

LinkTableWriter::LinkTableWriter(ResFileBuilder& builder) : m_builder(builder)
{
    for (const ResEntry& e : builder.entries()) {
        // Only unnamed numeric type-3000 entries are marked as used. Entries with a type or name
        // string do not block an id.
        if (e.type == kResTypeLinkTable && e.typeString.empty() && e.nameString.empty())
            m_used.insert(e.name);
    }
}

std::uint16_t LinkTableWriter::allocate()
{
    // 30001 .. 32767, then 32768 .. 65534 (-32768 .. -2): all read as links.
    while (m_next <= 65534) {
        const auto id = static_cast<std::uint16_t>(m_next++);
        // insert() reports true only for an id not yet used, so reserved and existing ids are
        // skipped.
        if (m_used.insert(id).second)
            return id;
    }
    // m_next stays above 65534 from then on, so every later call also throws.
    throw std::length_error("no free link table id left");
}

std::int16_t LinkTableWriter::addRaw(Bytes data)
{
    const std::uint16_t id = allocate();
    m_builder.addLinkTable(id, std::move(data));
    // Ids above 32767 come back negative, e.g. 32768 becomes -32768, which still reads as a link.
    return static_cast<std::int16_t>(id);
}

std::int16_t LinkTableWriter::addLeaf(const LeafDesc& leaf)
{
    return addRaw(encodeLeaf(leaf));
}

std::int16_t LinkTableWriter::addMultiKey(const MultiKeySpec& table)
{
    return addRaw(encodeMultiKey(table));
}

void LinkTableWriter::addSection(std::uint16_t section, const std::vector<ChainItem>& items)
{
    // The section id is reserved even when the chain is empty. Nothing is written for an empty
    // chain.
    m_used.insert(section);
    if (items.empty())
        return;
    // Element ids first, so that each element can name its successor.
    std::vector<std::uint16_t> ids{section};
    // Element ids are taken before any leaf or multi-key table is written. Example on a fresh
    // builder with items [plain, leaf, plain] in 20050: the elements get 20050, 30001 and 30002,
    // and the leaf gets 30003.
    for (std::size_t i = 1; i < items.size(); ++i)
        ids.push_back(allocate());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ChainItem& item = items[i];
        std::int16_t key = item.key;
        std::int16_t value = item.value;
        if (item.multiKey) {
            // A multi-key element always carries key type 0, whatever item.key holds, and its
            // value is the link to the new table.
            key = 0;
            value = addMultiKey(*item.multiKey);
        } else if (item.leaf) {
            value = addLeaf(*item.leaf);
        }
        // Every element names the next one's id, and the last one gets -1.
        const std::int16_t next = i + 1 < items.size() ? static_cast<std::int16_t>(ids[i + 1]) : -1;
        m_builder.addLinkTable(ids[i], encodeChainElement(key, value, next));
    }
}

// ---------------------------------------------------------------------------
// PrintModeSections
// ---------------------------------------------------------------------------

void PrintModeSections::set(std::uint16_t section, std::int16_t key, std::int16_t value)
{
    auto& items = sections[section];
    // Multi-key items never match, so set with key 0 appends. Only the first match is replaced,
    // and later duplicates are left as they are.
    for (ChainItem& item : items) {
        if (item.key == key && !item.multiKey) {
            item = ChainItem::plain(key, value);
            return;
        }
    }
    items.push_back(ChainItem::plain(key, value));
}

void PrintModeSections::setLeaf(std::uint16_t section, std::int16_t key, LeafDesc leaf)
{
    auto& items = sections[section];
    for (ChainItem& item : items) {
        if (item.key == key && !item.multiKey) {
            item = ChainItem::fromLeaf(key, std::move(leaf));
            return;
        }
    }
    items.push_back(ChainItem::fromLeaf(key, std::move(leaf)));
}

void PrintModeSections::append(std::uint16_t section, ChainItem item)
{
    sections[section].push_back(std::move(item));
}

// Removes every non-multi-key item with that key. Multi-key items stay even though their key is 0.
bool PrintModeSections::remove(std::uint16_t section, std::int16_t key)
{
    auto it = sections.find(section);
    if (it == sections.end())
        return false;
    auto& items = it->second;
    const auto before = items.size();
    items.erase(std::remove_if(items.begin(), items.end(),
                               [key](const ChainItem& item) { return item.key == key && !item.multiKey; }),
                items.end());
    return items.size() != before;
}

std::optional<std::int16_t> PrintModeSections::plainValue(std::uint16_t section, std::int16_t key) const
{
    auto it = sections.find(section);
    if (it == sections.end())
        return std::nullopt;
    // Stops at the first match. If that item is leaf-backed the result is nullopt, even when a
    // later item has a plain value.
    for (const ChainItem& item : it->second) {
        if (item.key == key && !item.multiKey)
            return item.leaf ? std::nullopt : std::optional<std::int16_t>(item.value);
    }
    return std::nullopt;
}

void PrintModeSections::write(ResFileBuilder& builder) const
{
    LinkTableWriter writer(builder);
    // Every section id is reserved before any chain is written, so the automatic ids of an earlier
    // section cannot take the id of a later section (for example one at 30001 or above).
    for (const auto& [id, items] : sections)
        writer.reserve(id);
    for (const auto& [id, items] : sections)
        writer.addSection(id, items);
}

// ---------------------------------------------------------------------------
// The minimal print mode
// ---------------------------------------------------------------------------

namespace {

// Media types (resource id / 10) that get values of their own; every other
// media takes the leaves' defaults.
const std::vector<std::int16_t> kPresetMedia{1, 279, 306, 422};

void addColorCase(PrintModeSections& pm, std::uint16_t section, std::int16_t printerFormat,
                  std::int16_t planes)
{
    pm.set(section, 11001, 0);  // head mode
    pm.set(section, 11002, 0);  // remote flags, high and low byte
    pm.set(section, 11003, 0);
    pm.set(section, 11004, 0);  // second remote flags
    pm.set(section, 11005, 0);
    for (std::int16_t key = 11006; key <= 11009; ++key)
        pm.set(section, key, 0);  // mode word, bytes 3 to 0
    // Dot bits follow the job's bits per colour.
    pm.setLeaf(section, 11015, LeafDesc{2, {{kKeyTypeBitPerColor, {1, 2}}}, {1, 2}});
    pm.set(section, 11016, printerFormat);
    // Media 1 maps to 1, media 279 maps to 2, and every other media gets the default 1.
    pm.setLeaf(section, 11025, LeafDesc{1, {{kKeyTypeMediaType, {1, 279}}}, {1, 2}});  // microweave mode
    pm.set(section, 11031, planes);
    pm.set(section, 11033, 3);  // halftone type
}

}  // namespace

PrintModeSections minimalPrintMode()
{
    PrintModeSections pm;
    // Paper type by media, paper source by the job's bin: roll 1, sheet 0.
    pm.setLeaf(20050, 10100, LeafDesc{1, {{kKeyTypeMediaType, kPresetMedia}}, {1, 2, 3, 4}});
    pm.setLeaf(20050, 10101, LeafDesc{0, {{kKeyTypeBinId, {7, 256, 530}}}, {0, 0, 1}});
    // Mode id by media.
    pm.setLeaf(20000, 10000, LeafDesc{100, {{kKeyTypeMediaType, kPresetMedia}}, {101, 102, 103, 104}});
    addColorCase(pm, 20500, 1, 4);  // colour: CMYK
    addColorCase(pm, 20560, 1, 4);  // composite black
    addColorCase(pm, 20520, 0, 1);  // monochrome
    pm.set(21000, 12000, 7);        // input layout RGBX
    pm.set(21000, 12001, 0);
    pm.set(21000, 12002, 0);
    pm.set(21000, 12003, 0);
    return pm;
}

void addMinimalPrintMode(ResFileBuilder& builder)
{
    minimalPrintMode().write(builder);
}

}  // namespace qrtools
