// The line codec's own entries: which records it takes, and its buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "escp3/tarn2rhv2comp.h"
#include "escp3/tarn2rhv2decomp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Tarn2Rhv2Param GrayRecord() {
    // 4 samples wide, 1 line, the fixed options of the object entry.
    return {4, 1, kTarn2Rhv2Gray, 0, 2, 0, 4, 1, 1, 2, 0, 0};
}

// Fills a 64-byte image with 9s, zeroes the code and RAT buffers, and presets size to 77, so a
// refusal is visible as size dropping to 0 rather than keeping the preset.
int Compress(const Tarn2Rhv2Param& rec, Bytes& coded, Bytes& rat, std::int32_t& size) {
    const Bytes image(64, 9);
    Bytes work(64);
    coded.assign(64, 0);
    rat.assign(64, 0);
    size = 77;
    return Tarn2Rhv2Compress(image, coded, rat, work, rec, &size);
}

TEST(Rhv2Codec, TakesOnlyKnownLayoutsAndTheOptionsOfTheObjectEntry) {
    Bytes coded, rat;
    std::int32_t size = 0;
    // The unspoilt record must pass first, so each -1 below comes from the one field its spoil
    // changes.
    ASSERT_EQ(Compress(GrayRecord(), coded, rat, size), 0);
    // 9 9 9 9: literal run 1110, d = 9 (110 1001), count 0 (1111110).
    EXPECT_EQ(size, 3);
    EXPECT_EQ(Bytes(coded.begin(), coded.begin() + 3), (Bytes{0xB7, 0xFC, 0x01}));
    // The RAT entry holds the plane's coded length big-endian: 00 00 00 03 is the 3 bytes counted
    // in size.
    EXPECT_EQ(Bytes(rat.begin(), rat.begin() + 4), (Bytes{0, 0, 0, 3}));

    struct Spoil {
        const char* what;
        void (*apply)(Tarn2Rhv2Param&);
    };
    // Each spoil alters a single field of the accepted record; every one must give -1 and size 0.
    const Spoil spoils[] = {
        {"width 2", [](Tarn2Rhv2Param& r) { r.width = 2; }},
        {"no lines", [](Tarn2Rhv2Param& r) { r.lines = 0; }},
        {"stride below the line", [](Tarn2Rhv2Param& r) { r.stride = 3; }},
        {"no inter-line coding", [](Tarn2Rhv2Param& r) { r.interLine = 0; }},
        {"no raw fallback", [](Tarn2Rhv2Param& r) { r.rawFallback = 0; }},
        {"an output limit", [](Tarn2Rhv2Param& r) { r.limitMode = 0; }},
        {"aligned output", [](Tarn2Rhv2Param& r) { r.outputAlign = 1; }},
        {"other source advance", [](Tarn2Rhv2Param& r) { r.sourceAdvance = 1; }},
    };
    for (const Spoil& s : spoils) {
        Tarn2Rhv2Param rec = GrayRecord();
        s.apply(rec);
        EXPECT_EQ(Compress(rec, coded, rat, size), -1) << s.what;
        EXPECT_EQ(size, 0) << s.what;
    }
    // Layouts the codec does not know (the others: rhv2_layouts_test.cpp).
    for (std::int32_t code : {16, 17, 255, -1}) {
        Tarn2Rhv2Param rec = GrayRecord();
        rec.typeCode = code;
        rec.stride = 20;
        EXPECT_EQ(Compress(rec, coded, rat, size), -1) << code;
    }
}

TEST(Rhv2Codec, RefusesShortBuffers) {
    const Tarn2Rhv2Param rec = GrayRecord();
    const Bytes image(4, 9);
    // Every buffer is exactly large enough: coded 3 bytes for the 3-byte code, rat one 4-byte
    // entry, work two 4-sample lines; small is one byte under work.
    Bytes coded(3), rat(4), work(8), small(7);  // work: two 4-sample lines
    std::int32_t size = 0;
    EXPECT_EQ(Tarn2Rhv2Compress(image, coded, rat, work, rec, &size), 0);
    // From here each call shrinks one input by a single step (work 7, image 3, rat 3, coded 2,
    // work empty) and must be refused.
    EXPECT_EQ(Tarn2Rhv2Compress(image, coded, rat, small, rec, &size), -1);
    EXPECT_EQ(Tarn2Rhv2Compress(Bytes(3, 9), coded, rat, work, rec, &size), -1);
    EXPECT_EQ(Tarn2Rhv2Compress(image, coded, std::span<std::uint8_t>(rat.data(), 3), work, rec, &size), -1);
    EXPECT_EQ(Tarn2Rhv2Compress(image, std::span<std::uint8_t>(coded.data(), 2), rat, work, rec, &size),
              -1);
    EXPECT_EQ(Tarn2Rhv2Compress(image, coded, rat, std::span<std::uint8_t>(), rec, &size), -1);
    // The refusals leave size at 0, not at the 3 of the accepted call.
    EXPECT_EQ(size, 0);

    // out starts as 0xCC so the comparison shows all four samples were written.
    Bytes out(4, 0xCC), decodeWork(4);
    EXPECT_EQ(Tarn2Rhv2Decompress(coded, out, rat, decodeWork, rec), 0);
    EXPECT_EQ(out, Bytes(4, 9));
    using Span = std::span<std::uint8_t>;
    using ConstSpan = std::span<const std::uint8_t>;
    // Each decode below cuts one buffer short: out 3 of 4, RAT 3 of 4, work 3 of 4, code 2 of 3.
    EXPECT_EQ(Tarn2Rhv2Decompress(coded, Span(out.data(), 3), rat, decodeWork, rec), -1);
    EXPECT_EQ(Tarn2Rhv2Decompress(coded, out, ConstSpan(rat.data(), 3), decodeWork, rec), -1);
    EXPECT_EQ(Tarn2Rhv2Decompress(coded, out, rat, Span(decodeWork.data(), 3), rec), -1);
    EXPECT_EQ(Tarn2Rhv2Decompress(ConstSpan(coded.data(), 2), out, rat, decodeWork, rec), -1);
}

}  // namespace
