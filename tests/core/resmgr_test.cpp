/*
 * Tests the resource reader end to end. Each test builds a file image with ResFileBuilder or by
 * hand, writes it into its own temporary directory, loads it with qrn_resLoadFile and looks
 * resources up by name and type. The fixture's get copies a found resource and frees it, and
 * TearDown unloads so no index outlives a test. Failed lookups print a line to stderr, which tests
 * capture either to check it or to keep output quiet. Later cases cover damaged, truncated and
 * byte-changed files, long paths, and files replaced or shortened after loading.
 */
#include "core/resmgr.h"

#include "core/resfile_test_util.h"
#include "tools/lib/resfile_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using qrtools::Bytes;
using qrtools::ResEntry;
using qrtools::ResFileBuilder;
using restest::pattern;
using restest::TempDir;
using testing::HasSubstr;

class ResMgrTest : public testing::Test {
protected:
    // Unloading after every test keeps an index loaded by one test from answering lookups in the
    // next.
    void TearDown() override { qrn_resUnLoadFile(); }

    std::string writeFile(const Bytes& bytes, const std::string& name = "test.res")
    {
        // EXPECT is used rather than ASSERT because ASSERT macros can only return from void
        // functions. A failed write then shows up as a failed load.
        const std::string path = dir.file(name);
        EXPECT_TRUE(qrtools::writeBytes(path, bytes));
        return path;
    }

    // Loads a file image; answers the load result.
    int load(const Bytes& bytes) { return qrn_resLoadFile(writeFile(bytes).c_str()); }

    // The resource's bytes, or nullopt when the reader answers null.
    static std::optional<Bytes> get(int name, int type)
    {
        // size starts at a value no test resource has, so a found resource whose size is never
        // written cannot pass as empty.
        unsigned int size = 0xDEADBEEF;
        void* p = qrn_GetResource(name, type, &size);
        if (p == nullptr)
            return std::nullopt;
        const auto* b = static_cast<const std::uint8_t*>(p);
        // The bytes are copied before qrn_FreeResource, so the result stays valid after the block
        // is released.
        Bytes out(b, b + size);
        qrn_FreeResource(p);
        return out;
    }

    TempDir dir;
};

TEST_F(ResMgrTest, FileWithOnlyTheLeadingEntryFindsNothing)
{
    // A builder with no entries still writes the 32-byte leading entry. The load accepts it, and
    // the lookup prints the failure with the type first and the name second.
    ASSERT_EQ(load(ResFileBuilder().build()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(qrn_FindResource(1, 2000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RES MGR : Failed to locate [2000, 1]\n");
}

TEST_F(ResMgrTest, FindsEveryResourceByteForByte)
{
    ResFileBuilder b;
    const Bytes five = {1, 2, 3, 4, 5};
    const Bytes big = pattern(1001, 7);
    // Entries of 5, 0, 1 and 1001 bytes make the reader step over fill after odd lengths and
    // handle an empty resource.
    b.add(2000, 100, five).add(3000, 20000, {}).add(3000, 20001, {9}).add(4000, 1, big);
    ASSERT_EQ(load(b.build()), 0);

    EXPECT_EQ(get(100, 2000), five);
    EXPECT_EQ(get(20000, 3000), Bytes{});  // size 0 is found, with size 0
    EXPECT_EQ(get(20001, 3000), Bytes{9});
    EXPECT_EQ(get(1, 4000), big);

    void* p = qrn_FindResource(100, 2000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, five.data(), five.size()), 0);
    // qrn_FreeResource answers 0 both for a found block and for null.
    EXPECT_EQ(qrn_FreeResource(p), 0);
    EXPECT_EQ(qrn_FreeResource(nullptr), 0);
}

TEST_F(ResMgrTest, DataOfFiveBytesIsFollowedByThreeFillBytes)
{
    // Written by hand: the second header starts 40 bytes after the first.
    Bytes file(32, 0);
    file[4] = 32;
    file[8] = file[9] = file[12] = file[13] = 0xFF;
    const std::uint8_t header1[32] = {5, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0xD0, 0x07, 0xFF, 0xFF, 0x64, 0x00};
    const std::uint8_t header2[32] = {2, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0xB8, 0x0B, 0xFF, 0xFF, 0x21, 0x4E};
    file.insert(file.end(), header1, header1 + 32);
    // Five data bytes are followed by three zero fill bytes. A reader that stepped only by the
    // data size would start the next header three bytes early and miss the second resource.
    for (std::uint8_t v : {10, 11, 12, 13, 14, 0, 0, 0})
        file.push_back(v);
    file.insert(file.end(), header2, header2 + 32);
    // The last entry has two data bytes and no fill after them, so the file may end right after
    // the data.
    file.push_back(0xAA);
    file.push_back(0xBB);
    ASSERT_EQ(load(file), 0);
    EXPECT_EQ(get(100, 2000), (Bytes{10, 11, 12, 13, 14}));
    EXPECT_EQ(get(20001, 3000), (Bytes{0xAA, 0xBB}));
}

TEST_F(ResMgrTest, EarlierOfTwoEqualEntriesWins)
{
    ResFileBuilder b;
    // Two entries share a type and name: the lookup returns the first in file order, and the entry
    // after them is still indexed.
    b.add(2000, 7, {1}).add(2000, 7, {2, 2}).add(2000, 8, {3});
    ASSERT_EQ(load(b.build()), 0);
    EXPECT_EQ(get(7, 2000), Bytes{1});
    EXPECT_EQ(get(8, 2000), Bytes{3});
}

TEST_F(ResMgrTest, NameAndTypeAreComparedAsSixteenBits)
{
    ResFileBuilder b;
    // 0x9C40 is 40000, which is above the signed 16-bit range.
    b.add(4000, 0x9C40, {4}).add(2000, 100, {5});
    ASSERT_EQ(load(b.build()), 0);
    EXPECT_EQ(get(0x9C40, 4000), Bytes{4});
    // -25536 + 65536 = 40000, so the signed value has the same low 16 bits and finds the entry.
    EXPECT_EQ(get(-25536, 4000), Bytes{4});  // the same 16 bits, signed
    // Adding 0x10000 to both changes only bits above the low 16, which the comparison ignores.
    EXPECT_EQ(get(100 + 0x10000, 2000 + 0x10000), Bytes{5});
    testing::internal::CaptureStderr();
    EXPECT_EQ(get(100, 3000), std::nullopt);  // the name alone does not match
    EXPECT_EQ(get(101, 2000), std::nullopt);  // nor the type alone
    testing::internal::GetCapturedStderr();
}

TEST_F(ResMgrTest, SizedLookupGivesDataAndSize)
{
    ResFileBuilder b;
    b.add(3000, 20000, {7, 8, 9}).add(3000, 20001, {});
    ASSERT_EQ(load(b.build()), 0);
    // The block converts to true when the resource exists, even with size 0, and to false when it
    // does not.
    QrnResourceBlock block = qrn_GetResourceBlock(20000, 3000);
    ASSERT_TRUE(block);
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(Bytes(block.data(), block.data() + 3), (Bytes{7, 8, 9}));
    QrnResourceBlock empty = qrn_GetResourceBlock(20001, 3000);
    EXPECT_TRUE(empty);
    EXPECT_EQ(empty.size(), 0u);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(qrn_GetResourceBlock(20002, 3000));
    testing::internal::GetCapturedStderr();
}

TEST_F(ResMgrTest, CompatibilityHelpersAnswerTheirArgument)
{
    char c = 0;
    // Both helpers answer their argument unchanged.
    EXPECT_EQ(qrn_LoadResource(nullptr, 1234), 1234);
    EXPECT_EQ(qrn_LockResource(&c), &c);
}

// ---------------------------------------------------------------------------
// Damaged and unusual files. Each case has good entries 1 and 3 (type 2000)
// around entry 2 (type 2000 unless the variant says otherwise); `before` and
// `after` tell whether entries 1 and 3 are still answered, `message` is a
// piece of what the load prints (empty: the load prints nothing).

struct DamageCase {
    const char* label;
    void (*damage)(ResEntry& middle);
    bool middleFound;
    bool after;
    const char* message;
};

// The first five variants are header forms skipped without a message, so entry 3 is still found. A
// header size below 32, or a size that runs past the end, is reported and stops indexing at entry
// 2, so entry 3 is lost as well. Entry 2 is answered in no variant.
const DamageCase kDamageCases[] = {
    {"header of 40 bytes with ordinals", [](ResEntry& e) { e.headerSize = 40; }, false, true, ""},
    {"header of 33 bytes", [](ResEntry& e) { e.headerSize = 33; }, false, true, ""},
    {"string name", [](ResEntry& e) { e.nameString = u"NAMED"; }, false, true, ""},
    {"string type", [](ResEntry& e) { e.typeString = u"MYTYPE"; }, false, true, ""},
    {"one-letter string name in a 32-byte header", [](ResEntry& e) { e.nameString = u"A"; }, false, true, ""},
    {"header size 0", [](ResEntry& e) { e.headerSize = 0; }, false, false, "Bad header size 0"},
    {"header size 8", [](ResEntry& e) { e.headerSize = 8; }, false, false, "Bad header size 8"},
    {"header size 31", [](ResEntry& e) { e.headerSize = 31; }, false, false, "Bad header size 31"},
    {"header size past the end", [](ResEntry& e) { e.headerSize = 0xFFFFFFF0u; }, false, false, "runs past the end"},
    {"data size past the end", [](ResEntry& e) { e.dataSize = 0x7FFFFFFFu; }, false, false, "runs past the end"},
    {"data size 0xFFFFFFFF", [](ResEntry& e) { e.dataSize = 0xFFFFFFFFu; }, false, false, "runs past the end"},
};

class ResMgrDamageTest : public ResMgrTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(ResMgrDamageTest, RefusesTheDamagedEntryOnly)
{
    const DamageCase& c = GetParam();
    ResEntry middle;
    middle.type = 2000;
    middle.name = 2;
    middle.data = pattern(6, 2);
    // The damage is applied before building, so entries 1 and 3 are written unchanged around the
    // middle entry.
    c.damage(middle);
    ResFileBuilder b;
    b.add(2000, 1, pattern(5, 1)).add(middle).add(2000, 3, pattern(7, 3));

    testing::internal::CaptureStderr();
    ASSERT_EQ(load(b.build()), 0);
    const std::string loadOutput = testing::internal::GetCapturedStderr();
    // An empty message means the load must print nothing at all.
    if (*c.message == '\0') {
        EXPECT_EQ(loadOutput, "");
    } else {
        EXPECT_THAT(loadOutput, HasSubstr(c.message));
    }

    testing::internal::CaptureStderr();
    // Entry 1 comes before the damage, so every variant must still answer it.
    EXPECT_EQ(get(1, 2000), pattern(5, 1));
    EXPECT_EQ(get(2, 2000).has_value(), c.middleFound);
    EXPECT_EQ(get(3, 2000).has_value(), c.after);
    if (c.after) {
        EXPECT_EQ(get(3, 2000), pattern(7, 3));
    }
    testing::internal::GetCapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(Variants, ResMgrDamageTest, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(ResMgrTest, FileTruncatedInsideDataRefusesThatEntryAtLoad)
{
    ResFileBuilder b;
    b.add(2000, 1, pattern(8, 1)).add(2000, 2, pattern(100, 2));
    const Bytes full = b.build();
    // Cut 10 bytes into the second entry's data.
    const std::size_t cut = 32 + 32 + 8 + 32 + 10;
    testing::internal::CaptureStderr();
    ASSERT_EQ(load(qrtools::truncated(full, cut)), 0);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("runs past the end"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(get(1, 2000), pattern(8, 1));
    // The load already refused entry 2, so the lookup prints the usual failure, while entry 1 is
    // still answered.
    EXPECT_EQ(get(2, 2000), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RES MGR : Failed to locate [2000, 2]\n");
}

// Every prefix of a file, and every single-byte change of it, loads without
// reading outside the file; every answer is either the exact resource or null.
TEST_F(ResMgrTest, EveryTruncationAndByteChangeIsHandled)
{
    // The string-named entry is never looked up. It is there so that cuts and byte changes land
    // inside a string header too.
    ResFileBuilder b;
    ResEntry named;
    named.type = 2000;
    named.nameString = u"NAMED";
    named.data = pattern(3, 9);
    b.add(2000, 1, pattern(5, 1)).add(named).add(3000, 2, {}).add(4000, 3, pattern(9, 3));
    const Bytes full = b.build();
    const Bytes expected[] = {pattern(5, 1), Bytes{}, pattern(9, 3)};
    const int names[] = {1, 2, 3};
    const int types[] = {2000, 3000, 4000};

    // A cut file answers each resource exactly or not at all; a changed one
    // answers nothing larger than the file.
    // (The file is removed right after loading: the reader keeps it open, and
    // rewriting one file in place a thousand times is slow on some systems.)
    auto check = [&](const Bytes& image, bool exact) {
        const std::string path = writeFile(image, "sweep.res");
        ASSERT_EQ(qrn_resLoadFile(path.c_str()), 0);
        std::filesystem::remove(path);
        for (int i = 0; i < 3; ++i) {
            auto got = get(names[i], types[i]);
            // A cut file only loses bytes, so any resource it still answers must equal the
            // original. A changed byte may alter a size or position, so then only the bound by the
            // file size is checked.
            if (got.has_value() && exact) {
                EXPECT_EQ(*got, expected[i]) << "cut at " << image.size();
            }
            if (got.has_value()) {
                EXPECT_LE(got->size(), image.size());
            }
        }
    };

    testing::internal::CaptureStderr();
    // n runs up to and including full.size(), so both the empty file and the whole file are
    // loaded.
    for (std::size_t n = 0; n <= full.size(); ++n)
        check(qrtools::truncated(full, n), true);
    for (std::size_t i = 0; i < full.size(); ++i) {
        // Four values per byte: zero, one, the largest positive signed byte, and all ones.
        for (std::uint8_t v : {0x00, 0x01, 0x7F, 0xFF}) {
            Bytes image = full;
            image[i] = v;
            check(image, false);
        }
    }
    testing::internal::GetCapturedStderr();

    // After the sweep, the unchanged file must still load and answer all three resources exactly.
    ASSERT_EQ(load(full), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(get(names[i], types[i]), expected[i]);
}

TEST_F(ResMgrTest, RefusesAMissingPathOrFile)
{
    testing::internal::CaptureStderr();
    // A null path, a path that does not exist and a directory are each refused with -1. The
    // open-failure message is checked for the missing file.
    EXPECT_EQ(qrn_resLoadFile(nullptr), -1);
    const std::string missing = dir.file("missing.res");
    EXPECT_EQ(qrn_resLoadFile(missing.c_str()), -1);
    EXPECT_EQ(qrn_resLoadFile(dir.path().c_str()), -1);  // a directory
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_THAT(out, HasSubstr("RES MGR : Failed to open Res File " + missing + "\n"));

    testing::internal::CaptureStderr();
    // After a failed load, a lookup prints that it could not open the file and answers null.
    EXPECT_EQ(qrn_FindResource(1, 2000), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("RES MGR : FR - Failed to open"));
}

TEST_F(ResMgrTest, PathOfMoreThan254CharactersIsRefusedNotShortened)
{
    // A file whose path has exactly 254 characters, and a path one longer
    // that starts with it: the longer one must not open the shorter.
    const std::size_t prefix = dir.path().string().size() + 1;
    ASSERT_LT(prefix + 20, 254u);
    const std::string name254(254 - prefix, 'r');
    const std::string path254 = writeFile(ResFileBuilder().add(2000, 1, {1}).build(), name254);
    ASSERT_EQ(path254.size(), 254u);

    ASSERT_EQ(qrn_resLoadFile(path254.c_str()), 0);
    EXPECT_EQ(get(1, 2000), Bytes{1});

    const std::string path255 = path254 + "x";
    testing::internal::CaptureStderr();
    // The 255-character path is refused even though its first 254 characters name a readable file.
    EXPECT_EQ(qrn_resLoadFile(path255.c_str()), -1);
    // The failed load also drops the index of the file loaded before it.
    EXPECT_EQ(qrn_FindResource(1, 2000), nullptr);  // the earlier index is gone
    testing::internal::GetCapturedStderr();
}

TEST_F(ResMgrTest, LookupsReadTheIndexedFileEvenWhenThePathIsReplaced)
{
    const std::string path = writeFile(ResFileBuilder().add(2000, 1, {1, 1, 1}).build());
    ASSERT_EQ(qrn_resLoadFile(path.c_str()), 0);
    // Put a different file in its place.
    const std::string other = writeFile(ResFileBuilder().add(2000, 1, {2, 2, 2, 2, 2, 2, 2}).build(), "other.res");
    // The rename puts another file at the path, yet the lookups still give the original three
    // bytes, even after the path is removed. So the reader reads from the file it opened at load.
    std::filesystem::rename(other, path);
    EXPECT_EQ(get(1, 2000), (Bytes{1, 1, 1}));
    std::filesystem::remove(path);
    EXPECT_EQ(get(1, 2000), (Bytes{1, 1, 1}));
}

TEST_F(ResMgrTest, FileCutShortAfterLoadingGivesAShortRead)
{
    const std::string path = writeFile(ResFileBuilder().add(2000, 1, {1}).add(2000, 2, pattern(10, 2)).build());
    ASSERT_EQ(qrn_resLoadFile(path.c_str()), 0);
    // Leave the header of entry 2 and 4 of its data bytes.
    ASSERT_EQ(::truncate(path.c_str(), 32 + 32 + 4 + 32 + 4), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(qrn_FindResource(2, 2000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RES MGR : FR - Could not read 10 bytes (4 bytes read) [2000], [2]\n");
    // The short read fails only that lookup; entry 1 lies wholly inside what is left of the file.
    EXPECT_EQ(get(1, 2000), Bytes{1});
}

TEST_F(ResMgrTest, ReloadReplacesTheIndexAndUnloadEmptiesIt)
{
    ASSERT_EQ(load(ResFileBuilder().add(2000, 1, {1}).build()), 0);
    const std::string second = writeFile(ResFileBuilder().add(2000, 2, {2}).build(), "second.res");
    // Loading a second file replaces the first index rather than adding to it.
    ASSERT_EQ(qrn_resLoadFile(second.c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(get(1, 2000), std::nullopt);
    EXPECT_EQ(get(2, 2000), Bytes{2});
    // Unloading answers 0 and leaves nothing to find.
    EXPECT_EQ(qrn_resUnLoadFile(), 0);
    EXPECT_EQ(get(2, 2000), std::nullopt);
    testing::internal::GetCapturedStderr();
}

}  // namespace
