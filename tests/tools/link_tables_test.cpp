// The link-table writers: table bytes worked out by hand, automatic ids,
// and the minimal print mode in the default resource file.
#include "tools/lib/link_tables.h"

#include <gtest/gtest.h>

#include <set>

using namespace qrtools;

namespace {

TEST(LinkTablesTest, TableBytes)
{
    // 10000 = 0x2710, 20001 = 0x4E21, -1 = 0xFFFF.
    EXPECT_EQ(encodeChainElement(10000, 20001, -1), (Bytes{0x10, 0x27, 0x21, 0x4E, 0xFF, 0xFF}));
    // Default 5, one key (type 1, one value 3), value table {7}.
    EXPECT_EQ(encodeLeaf(LeafDesc{5, {{1, {3}}}, {7}}),
              (Bytes{0x05, 0, 0x01, 0, 0x01, 0, 0x01, 0, 0x03, 0, 0x07, 0}));
    // Two unread words, R 1, K 1, V 1, key type 1, value type 11000
    // (0x2AF8), then the row -1, 4.
    EXPECT_EQ(encodeMultiKey(MultiKeySpec{{1}, {11000}, {{-1, 4}}}),
              (Bytes{0, 0, 0, 0, 0x01, 0, 0x01, 0, 0x01, 0, 0x01, 0, 0xF8, 0x2A, 0xFF, 0xFF, 0x04, 0}));
    EXPECT_EQ(encodeMultiKey(MultiKeySpec{{}, {}, {}}, -2), (Bytes{0, 0, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0}));
}

TEST(LinkTablesTest, AutomaticIdsReadAsLinksAndSkipUsedOnes)
{
    ResFileBuilder builder;
    builder.addLinkTable(30002, encodeWords({1}));
    LinkTableWriter writer(builder);
    writer.reserve(30003);
    EXPECT_EQ(writer.allocate(), 30001);
    EXPECT_EQ(writer.allocate(), 30004);
    const std::int16_t leaf = writer.addLeaf(LeafDesc{0, {{1, {}}}, {}});
    EXPECT_EQ(leaf, 30005);
    // A section: its first element under the section id, the rest under
    // new ids, each naming the next.
    writer.addSection(20000, {ChainItem::plain(10000, 1), ChainItem::plain(10001, 2)});
    const auto& e = builder.entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[2].name, 20000);
    EXPECT_EQ(e[2].type, kResTypeLinkTable);
    EXPECT_EQ(e[2].data, encodeChainElement(10000, 1, 30006));
    EXPECT_EQ(e[3].name, 30006);
    EXPECT_EQ(e[3].data, encodeChainElement(10001, 2, -1));
}

TEST(LinkTablesTest, PrintModeSectionsEditing)
{
    PrintModeSections pm;
    pm.set(21000, 12000, 7);
    pm.set(21000, 12001, 0);
    pm.set(21000, 12000, 8);
    EXPECT_EQ(pm.plainValue(21000, 12000), 8);
    EXPECT_EQ(pm.sections[21000].size(), 2u);
    EXPECT_TRUE(pm.remove(21000, 12000));
    EXPECT_FALSE(pm.remove(21000, 12000));
    EXPECT_FALSE(pm.plainValue(21000, 12000).has_value());
    pm.setLeaf(21000, 12001, LeafDesc{0, {{1, {}}}, {}});
    EXPECT_FALSE(pm.plainValue(21000, 12001).has_value());
}

TEST(LinkTablesTest, MinimalPrintModeHoldsTheJobKeys)
{
    const PrintModeSections pm = minimalPrintMode();
    const std::set<std::uint16_t> sections{20000, 20050, 20500, 20520, 20560, 21000};
    std::set<std::uint16_t> present;
    for (const auto& [id, items] : pm.sections)
        present.insert(id);
    EXPECT_EQ(present, sections);
    EXPECT_EQ(pm.plainValue(21000, 12000), 7);
    EXPECT_EQ(pm.plainValue(20500, 11031), 4);
    EXPECT_EQ(pm.plainValue(20520, 11031), 1);
    for (std::uint16_t s : {20500, 20520, 20560}) {
        for (std::int16_t key : {11001, 11002, 11003, 11006, 11007, 11008, 11009, 11016, 11031, 11033})
            EXPECT_TRUE(pm.plainValue(s, key).has_value()) << s << " " << key;
    }

    // The default resource file carries it: every section's first element.
    const ResFileBuilder file = defaultResourceFile();
    std::set<std::uint16_t> names;
    for (const ResEntry& e : file.entries()) {
        if (e.type == kResTypeLinkTable) {
            EXPECT_TRUE(names.insert(e.name).second) << "duplicate id " << e.name;
        }
    }
    for (std::uint16_t s : sections)
        EXPECT_EQ(names.count(s), 1u) << s;
}

}  // namespace
