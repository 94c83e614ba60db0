// Linked print-mode tables: leaf, multi-key and chain resolution against
// generated resource files, including damaged tables.
#include "core/linkrsc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/resmgr.h"
#include "tests/core/resfile_test_util.h"
#include "tools/lib/link_tables.h"

using namespace qrtools;

namespace {

// Fixture for the link-table tests. Each test adds tables through m_builder or m_writer, calls
// Load once, and then queries m_rsc. Tables added after Load are not in the loaded file.
class LinkRscTest : public ::testing::Test {
protected:
    // Each test loads its own file, so unloading here keeps one test's tables from answering
    // lookups in the next.
    void TearDown() override { qrn_resUnLoadFile(); }

    // Writes the builder's file and indexes it.
    void Load()
    {
        const std::string path = m_dir.file("link.res");
        // ASSERT in a void helper leaves only Load, not the calling test. A failed write or load
        // still fails the test, but the test body keeps running.
        ASSERT_TRUE(m_builder.write(path));
        ASSERT_EQ(qrn_resLoadFile(path.c_str()), 0);
    }

    ResFileBuilder m_builder;
    // The writer takes the builder by reference, so m_builder must stay declared above m_writer to
    // be constructed first.
    LinkTableWriter m_writer{m_builder};
    CLinkRscDLL m_rsc{nullptr, 0};
    // Slots a test never sets keep the key set's defaults. Several tests rely on this, e.g. the
    // link leaves that list -1 for key type 1.
    CLRKeySet m_keys;
    restest::TempDir m_dir;
};

// A leaf keyed by media type (3, 5) and source x resolution (360, 720,
// 1440): value (j, k) stands at j + 2 x k.
LeafDesc MediaResLeaf()
{
    // With two media values, media 5 (j = 1) and resolution 1440 (k = 2) select position 1 + 2 x 2
    // = 5, which holds 105.
    return LeafDesc{-7, {{1, {3, 5}}, {60, {360, 720, 1440}}}, {100, 101, 102, 103, 104, 105}};
}

TEST_F(LinkRscTest, TwoKeyLeafPicksPositionJPlusNTimesK)
{
    const short id = m_writer.addLeaf(MediaResLeaf());
    Load();
    struct Case {
        int media;
        int res;
        short expected;
    };
    const Case cases[] = {
        {3, 360, 100}, {5, 360, 101}, {3, 720, 102}, {5, 720, 103}, {3, 1440, 104}, {5, 1440, 105},
        {4, 720, -7},  // media not listed: the default
        {5, 300, -7},  // resolution not listed
    };
    // Every case sets both slots, so no value carries over from the previous case.
    for (const Case& c : cases) {
        m_keys.SetValue(CLRKeySet::SLOT_MEDIA_TYPE, c.media);
        m_keys.SetValue(CLRKeySet::SLOT_SRC_RES_X, c.res);
        EXPECT_EQ(m_rsc.GetLinkRscLeaf(id, &m_keys), c.expected) << c.media << " " << c.res;
    }
}

TEST_F(LinkRscTest, LeafComparesSixteenBits)
{
    // A slot holding 65536 + 7 answers 7; an absent attribute (-1) matches a
    // listed 0xFFFF.
    const short id = m_writer.addLeaf(LeafDesc{0, {{1, {7, -1}}}, {11, 22}});
    Load();
    // The upper bits are dropped before comparison: 65543 compares as 7, the first listed media
    // value, so position 0 (11) is answered.
    m_keys.SetValue(CLRKeySet::SLOT_MEDIA_TYPE, 65536 + 7);
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(id, &m_keys), 11);
    m_keys.SetValue(CLRKeySet::SLOT_MEDIA_TYPE, -1);
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(id, &m_keys), 22);
}

TEST_F(LinkRscTest, LeafEdgeCodes)
{
    // A key with no listed values can match no position, so the default word 9 is answered instead
    // of an error.
    const short noValues = m_writer.addLeaf(LeafDesc{9, {{1, {}}}, {}});
    const short threeKeys = m_writer.addLeaf(LeafDesc{9, {{1, {0}}, {2, {0}}, {3, {0}}}, {1}});
    const short noKeys = m_writer.addLeaf(LeafDesc{9, {}, {}});
    const short unknownKeyType = m_writer.addLeaf(LeafDesc{9, {{999, {-1}}}, {44}});
    Load();
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(noValues, &m_keys), 9);
    // Only one- and two-key leaves resolve. Three keys, like no keys, answer -1, a code distinct
    // from the -2 of an unreadable or missing table.
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(threeKeys, &m_keys), -1);
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(noKeys, &m_keys), -1);
    // A key type no slot answers reads as -1, which matches a listed -1.
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(unknownKeyType, &m_keys), 44);
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(31999, &m_keys), -2);  // missing
    // A null key set is refused with the same -2 as a missing table.
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(unknownKeyType, nullptr), -2);
}

TEST_F(LinkRscTest, LeafFollowsLinksAndStopsCycles)
{
    constexpr int kDepth = CLinkRscDLL::MAX_LEAF_DEPTH;
    // A leaf whose selected value links to `next`.
    auto linkLeaf = [](short next) { return encodeLeaf(LeafDesc{0, {{1, {-1}}}, {next}}); };
    // kDepth tables: each selects a link to the next, the last a value.
    std::vector<std::uint16_t> chain;
    // kDepth + 1 ids: chain[0] to chain[kDepth - 1] form the chain, and chain[kDepth] is the extra
    // table placed in front of it.
    for (int i = 0; i <= kDepth; ++i)
        chain.push_back(m_writer.allocate());
    // chain[i] links to chain[i + 1], and the last one holds 77, which is not a link value. If
    // kDepth were 3, the chain would be chain[0] -> chain[1] -> chain[2] = 77: three tables read.
    for (int i = 0; i < kDepth; ++i)
        m_builder.addLinkTable(chain[i], linkLeaf(i + 1 < kDepth ? static_cast<short>(chain[i + 1]) : 77));
    // One table in front of them: kDepth + 1 tables deep.
    m_builder.addLinkTable(chain[kDepth], linkLeaf(static_cast<short>(chain[0])));
    // A leaf that links to itself, and two that link to each other.
    const std::uint16_t self = m_writer.allocate();
    const std::uint16_t a = m_writer.allocate();
    const std::uint16_t b = m_writer.allocate();
    m_builder.addLinkTable(self, linkLeaf(static_cast<short>(self)));
    m_builder.addLinkTable(a, linkLeaf(static_cast<short>(b)));
    m_builder.addLinkTable(b, linkLeaf(static_cast<short>(a)));
    // The default word is answered as it stands, link or not.
    const short linkDefault = m_writer.addLeaf(LeafDesc{static_cast<short>(self), {{1, {}}}, {}});
    Load();
    // Exactly kDepth tables are read here, so the lookup still resolves to 77.
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(static_cast<short>(chain[0]), &m_keys), 77);
    // One table more than MAX_LEAF_DEPTH, so the lookup gives up with -2.
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(static_cast<short>(chain[kDepth]), &m_keys), -2);
    // Self-links and mutual links end at the same depth limit with -2 instead of looping.
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(static_cast<short>(self), &m_keys), -2);
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(static_cast<short>(a), &m_keys), -2);
    // Only a selected value is followed as a link. The default is returned unresolved.
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(linkDefault, &m_keys), static_cast<short>(self));
}

TEST_F(LinkRscTest, DamagedLeafTablesAreUnreadable)
{
    const Bytes whole = encodeLeaf(MediaResLeaf());
    std::vector<std::uint16_t> cut;
    // Every proper prefix of the table (after the key count) is refused.
    for (std::size_t len = 4; len < whole.size(); len += 2) {
        cut.push_back(m_writer.allocate());
        m_builder.addLinkTable(cut.back(), truncated(whole, len));
    }
    // Counts that promise far more than the table holds.
    const short huge = m_writer.addRaw(encodeWords({0, 1, 1, 32767, 5}));
    const short negative = m_writer.addRaw(encodeWords({0, 1, 1, -3, 5, 6}));
    const short hugeTable = m_writer.addRaw(encodeWords({0, 2, 1, 2, 3, 5, 60, 30000, 360}));
    // A single byte is not a whole word, so the table is refused.
    const short oddSize = m_writer.addRaw(Bytes{0x01});
    Load();
    // Media 5 and 1440 select the last value, which every cut table lacks. A read past the end of
    // a truncated table would show here as anything other than -2.
    m_keys.SetValue(CLRKeySet::SLOT_MEDIA_TYPE, 5);
    m_keys.SetValue(CLRKeySet::SLOT_SRC_RES_X, 1440);
    for (std::uint16_t id : cut)
        EXPECT_EQ(m_rsc.GetLinkRscLeaf(static_cast<short>(id), &m_keys), -2) << id;
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(huge, &m_keys), -2);
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(negative, &m_keys), -2);
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(hugeTable, &m_keys), -2);
    EXPECT_EQ(m_rsc.GetLinkRscLeaf(oddSize, &m_keys), -2);
}

TEST_F(LinkRscTest, MultiKeyFirstMatchingRowWithWildcards)
{
    const short leaf = m_writer.addLeaf(LeafDesc{0, {{1, {5}}}, {555}});
    // Each row lists one value per key column, then one value per result type. A -1 key value
    // matches any slot value, as bin 256 shows.
    MultiKeySpec table{{1, 5},  // media type, bin
                       {11000, 11001},
                       {{3, 7, 10, 11}, {5, -1, 20, leaf}, {-1, -1, 30, 31}}};
    const short id = m_writer.addMultiKey(table);
    Load();
    struct Case {
        int media;
        int bin;
        short first;
        short second;
    };
    // Rows are tried in order and the first match wins. Media 3 with bin 7 also fits the
    // all-wildcard row but gets row 0. Media 5 takes row 1, whose second result links to the leaf
    // above and resolves through it to 555.
    const Case cases[] = {{3, 7, 10, 11}, {5, 256, 20, 555}, {3, 256, 30, 31}, {9, 9, 30, 31}};
    for (const Case& c : cases) {
        m_keys.SetValue(CLRKeySet::SLOT_MEDIA_TYPE, c.media);
        m_keys.SetValue(CLRKeySet::SLOT_BIN_ID, c.bin);
        // The row is a new RscLinkResult owned by the caller and released with FreeRscLinkTable.
        RscLinkResult* row = m_rsc.GetLinkRscMultiKey(id, &m_keys);
        ASSERT_NE(row, nullptr);
        // Capacity and count both equal the number of result types, two here.
        EXPECT_EQ(row->GetCapacity(), 2);
        EXPECT_EQ(row->GetCount(), 2);
        EXPECT_EQ(row->GetKeyedValue(11000), c.first);
        EXPECT_EQ(row->GetKeyedValue(11001), c.second);
        m_rsc.FreeRscLinkTable(row);
    }
}

TEST_F(LinkRscTest, MultiKeyEdgeCases)
{
    const short noMatch = m_writer.addMultiKey(MultiKeySpec{{1}, {11000}, {{3, 1}}});
    // With no key columns every row matches, so the first row ({1}) answers.
    const short noKeys = m_writer.addMultiKey(MultiKeySpec{{}, {11000}, {{1}, {2}}});
    // A result linking to a missing table fails the whole lookup instead of giving a partial row.
    const short badLeaf = m_writer.addMultiKey(MultiKeySpec{{}, {11000}, {{31999}}});
    const short negativeKeys = m_writer.addRaw(encodeWords({0, 0, 1, -1, 1, 11000, 5}));
    const short negativeValues = m_writer.addRaw(encodeWords({0, 0, 1, 0, -1, 5}));
    // A row count far beyond the stored rows must be refused rather than read.
    const short manyRows = m_writer.addRaw(encodeMultiKey(MultiKeySpec{{1}, {11000}, {{-1, 1}}}, 32767));
    const Bytes whole = encodeMultiKey(MultiKeySpec{{1, 2}, {11000, 11001}, {{-1, -1, 1, 2}}});
    std::vector<std::uint16_t> cut;
    // Unlike the leaf test, this loop starts at length 0, so the empty table is refused too.
    for (std::size_t len = 0; len < whole.size(); len += 2) {
        cut.push_back(m_writer.allocate());
        m_builder.addLinkTable(cut.back(), truncated(whole, len));
    }
    Load();
    m_keys.SetValue(CLRKeySet::SLOT_MEDIA_TYPE, 4);
    EXPECT_EQ(m_rsc.GetLinkRscMultiKey(noMatch, &m_keys), nullptr);
    RscLinkResult* first = m_rsc.GetLinkRscMultiKey(noKeys, &m_keys);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetKeyedValue(11000), 1);
    m_rsc.FreeRscLinkTable(first);
    EXPECT_EQ(m_rsc.GetLinkRscMultiKey(badLeaf, &m_keys), nullptr);
    EXPECT_EQ(m_rsc.GetLinkRscMultiKey(negativeKeys, &m_keys), nullptr);
    EXPECT_EQ(m_rsc.GetLinkRscMultiKey(negativeValues, &m_keys), nullptr);
    EXPECT_EQ(m_rsc.GetLinkRscMultiKey(manyRows, &m_keys), nullptr);
    for (std::uint16_t id : cut)
        EXPECT_EQ(m_rsc.GetLinkRscMultiKey(static_cast<short>(id), &m_keys), nullptr) << id;
    EXPECT_EQ(m_rsc.GetLinkRscMultiKey(31999, &m_keys), nullptr);
    // Lookups return null on failure, so freeing null must be accepted.
    m_rsc.FreeRscLinkTable(nullptr);
}

TEST_F(LinkRscTest, ChainCollectsPlainLeafAndMultiKeyItems)
{
    // With media 5: the leaf picks 50; the first multi-key spec matches its first row (7, 8)
    // before the wildcard row; the media-99 spec matches no row and adds no entry. That leaves
    // five entries in chain order.
    const std::vector<ChainItem> items{
        ChainItem::plain(10000, 42),
        ChainItem::fromLeaf(10001, LeafDesc{-1, {{1, {3, 5}}}, {30, 50}}),
        ChainItem::fromMultiKey(MultiKeySpec{{1}, {11002, 11003}, {{5, 7, 8}, {-1, 1, 2}}}),
        ChainItem::fromMultiKey(MultiKeySpec{{1}, {11004}, {{99, 1}}}),  // no row: nothing
        ChainItem::plain(10002, -1),
    };
    m_writer.addSection(20000, items);
    Load();
    m_keys.SetValue(CLRKeySet::SLOT_MEDIA_TYPE, 5);
    RscLinkResult* list = m_rsc.GetRscLinkTable(20000, &m_keys);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 5);
    const short types[] = {10000, 10001, 11002, 11003, 10002};
    const short values[] = {42, 50, 7, 8, -1};
    for (short i = 0; i < 5; ++i) {
        EXPECT_EQ(list->GetIndexedType(i), types[i]);
        EXPECT_EQ(list->GetIndexedValue(i), values[i]);
    }
    // An absent type reads -1, the same as the plain -1 stored under 10002, so GetKeyedValue alone
    // cannot tell them apart.
    EXPECT_EQ(list->GetKeyedValue(11004), -1);
    m_rsc.FreeRscLinkTable(list);
}

TEST_F(LinkRscTest, ChainFailures)
{
    // Element value -2 links to table 65534, which is missing.
    m_builder.addLinkTable(20001, encodeChainElement(10000, -2, -1));
    // A multi-key element whose value is not a link.
    m_builder.addLinkTable(20003, encodeChainElement(0, 500, -1));
    // A chain whose next element is missing.
    m_builder.addLinkTable(20004, encodeChainElement(10000, 1, 31998));
    // A short element.
    m_builder.addLinkTable(20005, encodeWords({10000, 1}));
    // A cycle of multi-key elements that never match: each adds nothing.
    const short never = m_writer.addMultiKey(MultiKeySpec{{1}, {11000}, {{3, 1}}});
    // Type 0 marks a multi-key element. Neither element ever adds an entry, so only the walk's own
    // limit ends this cycle.
    m_builder.addLinkTable(20006, encodeChainElement(0, never, 20007));
    m_builder.addLinkTable(20007, encodeChainElement(0, never, 20006));
    Load();
    EXPECT_EQ(m_rsc.GetRscLinkTable(20001, &m_keys), nullptr);
    EXPECT_EQ(m_rsc.GetRscLinkTable(20003, &m_keys), nullptr);
    EXPECT_EQ(m_rsc.GetRscLinkTable(20004, &m_keys), nullptr);
    EXPECT_EQ(m_rsc.GetRscLinkTable(20005, &m_keys), nullptr);
    // The endless cycle ends in a null result, neither a hang nor an empty list.
    EXPECT_EQ(m_rsc.GetRscLinkTable(20006, &m_keys), nullptr);
    // 20008 was never written.
    EXPECT_EQ(m_rsc.GetRscLinkTable(20008, &m_keys), nullptr);
    EXPECT_EQ(m_rsc.GetRscLinkTable(20000, nullptr), nullptr);
}

TEST_F(LinkRscTest, MinusTwoIsALinkAndMinusOneIsPlain)
{
    // -2 is 65534 when read as unsigned 16 bits, so this element's value resolves through table
    // 65534. Its next pointer is 20002.
    m_builder.addLinkTable(20001, encodeChainElement(10000, -2, 20002));
    // A next of -1 ends the chain after two elements.
    m_builder.addLinkTable(20002, encodeChainElement(10001, -1, -1));
    // A leaf with no listed values answers its default, 17.
    m_builder.addLinkTable(65534, encodeLeaf(LeafDesc{17, {{1, {}}}, {}}));
    Load();
    RscLinkResult* list = m_rsc.GetRscLinkTable(20001, &m_keys);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetKeyedValue(10000), 17);
    EXPECT_EQ(list->GetKeyedValue(10001), -1);
    EXPECT_EQ(list->GetCount(), 2);
    m_rsc.FreeRscLinkTable(list);
    // Read as unsigned 16 bits, every true case here lies between 20001 and 65534. 20000, 0 and -1
    // (65535) stay plain.
    EXPECT_TRUE(IsLinkValue(20001));
    EXPECT_TRUE(IsLinkValue(32767));
    EXPECT_TRUE(IsLinkValue(-32768));
    EXPECT_TRUE(IsLinkValue(-2));
    EXPECT_FALSE(IsLinkValue(-1));
    EXPECT_FALSE(IsLinkValue(0));
    EXPECT_FALSE(IsLinkValue(20000));
}

TEST_F(LinkRscTest, ChainOf99ItemsResolvesAnd100Fail)
{
    std::vector<ChainItem> items;
    for (short i = 0; i < 99; ++i)
        items.push_back(ChainItem::plain(static_cast<short>(12000 + i), i));
    m_writer.addSection(20000, items);
    // Appending one item makes 100, which the resolver refuses as a whole.
    items.push_back(ChainItem::plain(13000, 1));
    m_writer.addSection(21000, items);
    // 98 plain items and a multi-key row of two: 100 items.
    std::vector<ChainItem> mixed(items.begin(), items.begin() + 98);
    mixed.push_back(ChainItem::fromMultiKey(MultiKeySpec{{}, {1, 2}, {{1, 2}}}));
    m_writer.addSection(25000, mixed);
    Load();
    RscLinkResult* list = m_rsc.GetRscLinkTable(20000, &m_keys);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 99);
    // 12098 is the 99th item, i = 98.
    EXPECT_EQ(list->GetKeyedValue(12098), 98);
    m_rsc.FreeRscLinkTable(list);
    EXPECT_EQ(m_rsc.GetRscLinkTable(21000, &m_keys), nullptr);
    EXPECT_EQ(m_rsc.GetRscLinkTable(25000, &m_keys), nullptr);
}

TEST(RscLinkResultTest, IndexWalk)
{
    // A fixed capacity of 3. Append reports false once the list is full.
    RscLinkResult list(3);
    ASSERT_TRUE(list.IsValid());
    EXPECT_TRUE(list.Append(1, 10));
    EXPECT_TRUE(list.Append(2, 20));
    EXPECT_TRUE(list.Append(1, 30));
    EXPECT_FALSE(list.Append(4, 40));  // full
    // Type 1 appears twice, and the first entry (10) answers.
    EXPECT_EQ(list.GetKeyedValue(1), 10);
    EXPECT_EQ(list.GetKeyedValue(3), -1);
    EXPECT_EQ(list.GetCurType(), 1);
    EXPECT_EQ(list.IsMoreElement(), 1);
    // NextIndex returns 1 each time it advances, including the step from index 2 up to the count
    // (3). Only a call already at the count returns 0.
    EXPECT_EQ(list.NextIndex(), 1);
    EXPECT_EQ(list.GetCurValue(), 20);
    EXPECT_EQ(list.NextIndex(), 1);
    EXPECT_EQ(list.NextIndex(), 1);  // index == count
    EXPECT_EQ(list.IsMoreElement(), 0);
    EXPECT_EQ(list.NextIndex(), 0);
    list.ResetIndex();
    EXPECT_EQ(list.GetCurValue(), 10);
    // Indexes outside 0 to count - 1 read -1 for both type and value.
    EXPECT_EQ(list.GetIndexedType(-1), -1);
    EXPECT_EQ(list.GetIndexedValue(3), -1);

    // A zero capacity still counts as valid but can hold nothing.
    RscLinkResult empty(0);
    EXPECT_TRUE(empty.IsValid());
    EXPECT_FALSE(empty.Append(1, 1));
    EXPECT_EQ(empty.IsMoreElement(), 0);
}

TEST(LRKeySetTest, DefaultsTargetsAndColorCase)
{
    CLRKeySet keys;
    // Slot defaults differ by key type: 10 and 50 read 0xFFFF, while 13 and 48 read 0.
    EXPECT_EQ(keys.GetLRTargetKey(10), 0xFFFF);  // -1 as an unsigned 16-bit value
    EXPECT_EQ(keys.GetLRTargetKey(13), 0);
    EXPECT_EQ(keys.GetLRTargetKey(48), 0);
    EXPECT_EQ(keys.GetLRTargetKey(50), 0xFFFF);
    // A key type with no slot reads a signed -1, unlike an unset slot's 0xFFFF. Both still match a
    // listed -1 in a leaf.
    EXPECT_EQ(keys.GetLRTargetKey(777), -1);  // no slot
    EXPECT_EQ(keys.GetLRTargetKey(-32768), -1);
    keys.SetValue(CLRKeySet::SLOT_PAGE_COLOR_CORR, 9);
    // Key types 1001 and 2002 both read the page color correction slot.
    EXPECT_EQ(keys.GetLRTargetKey(1001), 9);
    EXPECT_EQ(keys.GetLRTargetKey(2002), 9);
    keys.SetValue(CLRKeySet::SLOT_SRC_RES_X, 0x12345);
    EXPECT_EQ(keys.GetLRTargetKey(60), 0x2345);
    for (int i = 0; i < CLRKeySet::INK_SET_SLOTS; ++i)
        keys.SetValue(CLRKeySet::SLOT_INK_SET_0 + i, i);
    // After each ink set slot i is set to i, key type 21 reads 6.
    EXPECT_EQ(keys.GetLRTargetKey(21), 6);
    keys.InitInkSetData();
    EXPECT_EQ(keys.GetLRTargetKey(15), 0xFFFF);

    struct Case {
        int prtFormat;
        int mono;
        int compositeBlack;
        int section;
    };
    // Key types 1000 and 2000 are derived, not stored. Print format 0 gives 20520 whatever the
    // other two slots hold. With format 101, mono gives 20540, composite black alone gives 20560,
    // and neither gives 20500.
    const Case cases[] = {{0, 1, 1, 20520}, {101, 1, 1, 20540}, {101, 0, 1, 20560}, {101, 0, 0, 20500}};
    for (const Case& c : cases) {
        keys.SetValue(CLRKeySet::SLOT_PRT_FORMAT, c.prtFormat);
        keys.SetValue(CLRKeySet::SLOT_MWTYPE_7, c.mono);
        keys.SetValue(CLRKeySet::SLOT_EXOPT_18, c.compositeBlack);
        EXPECT_EQ(keys.GetLRTargetKey(1000), c.section);
        EXPECT_EQ(keys.GetLRTargetKey(2000), c.section);
    }
    // Init restores every default, including the source resolution set above.
    keys.Init();
    EXPECT_EQ(keys.GetLRTargetKey(60), 0xFFFF);
}

}  // namespace
