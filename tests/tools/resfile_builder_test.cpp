/*
 * Checks the bytes ResFileBuilder writes. A file always starts with the 32-byte kLeading entry.
 * Each added entry follows with a header holding data size and header size as little-endian 32-bit
 * values, then type and name, each written as 0xFFFF plus a 16-bit number or as a UTF-16 string.
 * Data is zero-padded to a multiple of four. Explicit headerSize and dataSize override what is
 * written, and helper functions pick the type for each driver resource.
 */
#include "tools/lib/resfile_builder.h"

#include <gtest/gtest.h>

namespace {

using qrtools::Bytes;
using qrtools::ResEntry;
using qrtools::ResFileBuilder;

// Data size 0, header size 32, type and name both the ordinal 0 after their 0xFFFF markers, and
// zeros to the end of the 32 bytes.
const Bytes kLeading = {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0,
                        0, 0, 0, 0, 0,  0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0};

// Concatenates the parts in order so an expected file can be written entry by entry.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ResFileBuilder, EmptyFileIsTheLeadingEntry)
{
    EXPECT_EQ(ResFileBuilder().build(), kLeading);
}

TEST(ResFileBuilder, OrdinalEntryHasA32ByteHeaderAndFill)
{
    ResFileBuilder b;
    // add returns the builder, so calls chain. The five data bytes are padded to eight, and the
    // empty second entry gets no padding.
    b.add(2000, 100, {'A', 'B', 'C', 'D', 'E'}).add(3000, 20001, {});
    // Ordinals are little-endian: 2000 = 0x07D0 -> D0 07, 100 = 0x64, 3000 = 0x0BB8 -> B8 0B,
    // 20001 = 0x4E21 -> 21 4E.
    const Bytes expected = concat({
        kLeading,
        {5, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0xD0, 0x07, 0xFF, 0xFF, 0x64, 0x00,
         0, 0, 0, 0, 0x30, 0x10, 0x09, 0x04, 0, 0, 0, 0, 0, 0, 0, 0},
        {'A', 'B', 'C', 'D', 'E', 0, 0, 0},
        {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0xB8, 0x0B, 0xFF, 0xFF, 0x21, 0x4E,
         0, 0, 0, 0, 0x30, 0x10, 0x09, 0x04, 0, 0, 0, 0, 0, 0, 0, 0},
    });
    EXPECT_EQ(b.build(), expected);
}

TEST(ResFileBuilder, StringNamesAndTypesLengthenTheHeader)
{
    ResEntry named;
    named.type = 2000;
    named.nameString = u"NAMED";
    named.data = {1};
    // 8 size bytes + 4 type bytes + 12 name bytes + 16 = 40.
    EXPECT_EQ(ResFileBuilder::naturalHeaderSize(named), 40u);
    const Bytes head = ResFileBuilder::header(named);
    // "NAMED" plus its terminating zero is six UTF-16LE units, 12 bytes. The header size field
    // holds 40 and the data size field holds 1.
    const Bytes expected = {1, 0, 0, 0, 40, 0, 0, 0, 0xFF, 0xFF, 0xD0, 0x07, 'N', 0, 'A', 0, 'M', 0, 'E', 0,
                            'D', 0, 0, 0, 0, 0, 0, 0, 0x30, 0x10, 0x09, 0x04, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(head, expected);

    ResEntry typed;
    typed.typeString = u"MYTYPE";
    typed.name = 7;
    // 8 + 14 + 4 = 26, aligned to 28, + 16 = 44.
    EXPECT_EQ(ResFileBuilder::naturalHeaderSize(typed), 44u);
}

TEST(ResFileBuilder, DamagedVariantsWriteTheDeclaredFields)
{
    ResEntry e;
    e.type = 2000;
    e.name = 1;
    e.data = {9, 9};
    // Declared sizes replace the natural ones. The header is stretched to 40 bytes, so the data
    // starts at 32 + 40 = 72. The data size field says 1000, yet only the two data bytes and two
    // padding bytes follow.
    e.headerSize = 40;
    e.dataSize = 1000;
    const Bytes file = ResFileBuilder().add(e).build();
    ASSERT_EQ(file.size(), 32u + 40u + 4u);
    EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 40), (Bytes{0xE8, 0x03, 0, 0, 40, 0, 0, 0}));
    EXPECT_EQ(file[72], 9);

    e.headerSize = 0;  // still writes the two size fields
    EXPECT_EQ(ResFileBuilder::header(e), (Bytes{0xE8, 0x03, 0, 0, 0, 0, 0, 0}));

    // truncated cuts the buffer to the given length. A length beyond the end returns the whole
    // file unchanged.
    EXPECT_EQ(qrtools::truncated(file, 35).size(), 35u);
    EXPECT_EQ(qrtools::truncated(file, 1000), file);
}

TEST(ResFileBuilder, TypeHelpersUseTheDriverTypes)
{
    ResFileBuilder b;
    // addEngineResource adds 100 to its id (5 -> 105) under type 2000. addLinkTable and
    // addMicroweaveResource keep the id as given, under types 3000 and 4000.
    b.addEngineResource(5, {1}).addLinkTable(20000, {2}).addMicroweaveResource(0x4000, {3});
    ASSERT_EQ(b.entries().size(), 3u);
    EXPECT_EQ(b.entries()[0].type, 2000);
    EXPECT_EQ(b.entries()[0].name, 105);
    EXPECT_EQ(b.entries()[1].type, 3000);
    EXPECT_EQ(b.entries()[1].name, 20000);
    EXPECT_EQ(b.entries()[2].type, 4000);
    EXPECT_EQ(b.entries()[2].name, 0x4000);
}

TEST(ResFileBuilder, LittleEndianAppenders)
{
    Bytes out;
    qrtools::appendLE16(out, 0x1234);
    qrtools::appendLE32(out, 0xA1B2C3D4);
    // Least significant byte first: 0x1234 -> 34 12.
    EXPECT_EQ(out, (Bytes{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1}));
}

}  // namespace
