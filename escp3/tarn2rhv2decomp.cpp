// RHV2 line decoder. See tarn2rhv2comp.h for the token layout; the decoder
// parses the codes bit by bit.
#include "escp3/tarn2rhv2decomp.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

using namespace tarn2rhv2;

// Token by number of prefix one bits, per coding state 2, 3, 4
// (kTokenCount where no token has that prefix).
constexpr std::array<std::array<int, 7>, 3> MakeTokenByOnes() {
    std::array<std::array<int, 7>, 3> t{};
    for (auto& row : t) row.fill(kTokenCount);
    for (int s = 0; s < 3; ++s) {
        for (int tok = 0; tok < kTokenCount; ++tok) {
            const int k = kPrefixOnes[s][tok];
            if (k >= 0) t[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)] = tok;
        }
    }
    return t;
}
constexpr auto kTokenByOnes = MakeTokenByOnes();

// The value the terminator (seven one bits) decodes to.
constexpr int kTerminator = 256;

// Bit reader over one plane, least significant bit of each byte first.
// Reading past the plane yields zero bits and marks the reader bad.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::uint64_t bytes) : data_(data), limit_(bytes * 8) {}

    unsigned Bit() {
        if (pos_ >= limit_) {
            bad_ = true;
            return 0;
        }
        const unsigned b = (data_[pos_ >> 3] >> (pos_ & 7)) & 1u;
        ++pos_;
        return b;
    }
    // n bits, the first one in bit 0.
    unsigned Bits(unsigned n) {
        unsigned v = 0;
        for (unsigned i = 0; i < n; ++i) v |= Bit() << i;
        return v;
    }
    bool Bad() const { return bad_; }
    std::uint64_t Pos() const { return pos_; }

private:
    const std::uint8_t* data_;
    std::uint64_t limit_;
    std::uint64_t pos_ = 0;
    bool bad_ = false;
};

// A value code: the byte d (as unsigned), or kTerminator.
int ReadValue(BitReader& br) {
    unsigned k;
    if (br.Bit() == 0) {
        k = br.Bit() ? 2 : 1;  // 0 0: |d| = 1; 0 1: |d| in 2..3
    } else if (br.Bit() == 0) {
        if (br.Bit()) return 0;  // 1 0 1
        k = 3;                   // 1 0 0
    } else {
        int ones = 2;
        while (ones < 7 && br.Bit()) ++ones;
        if (ones == 7) return kTerminator;
        if (ones == 6) return 0x80;  // -128
        k = static_cast<unsigned>(ones) + 2;  // 1 1 0: 4 ... 1 1 1 1 1 0: 7
    }
    const int m = static_cast<int>(br.Bits(k));
    const int d = ((m >> (k - 1)) & 1) != 0 ? m : m - ((1 << k) - 1);
    return d & 0xFF;
}

// A count 0..255, or -1 for a terminator.
int ReadCount(BitReader& br) {
    const int v = ReadValue(br);
    if (v == kTerminator) return -1;
    const int e = v < 128 ? v : v - 256;
    if (e == -128) return 0;
    return e >= 0 ? 2 * e + 1 : -2 * e;
}

// Length of a run that may cover at most `rest` samples: a first count of 0
// covers them all; counts of 255 continue while the line is not complete.
// 0 for a malformed or too long run.
std::uint32_t ReadRunLength(BitReader& br, std::uint32_t rest) {
    int n = ReadCount(br);
    if (n < 0) return 0;
    if (n == 0) return rest;
    std::uint64_t total = static_cast<std::uint32_t>(n);
    while (n == 255 && total < rest) {
        n = ReadCount(br);
        if (n < 0) return 0;
        total += static_cast<std::uint32_t>(n);
    }
    if (br.Bad() || total > rest) return 0;
    return static_cast<std::uint32_t>(total);
}

// Decodes one plane of line y from `bytes` bytes into p (which holds the
// line above where not yet decoded). The plane's length in bytes, or -1.
std::int64_t DecodePlane(const std::uint8_t* data, std::uint64_t bytes, std::uint8_t* p,
                         std::uint32_t w, std::uint32_t y, Tarn2Rhv2PlaneState& s) {
    if (bytes > 0 && data[0] == 0x7F) {
        // Stored raw; the state stays as it was.
        if (bytes != static_cast<std::uint64_t>(w) + 1) return -1;
        std::memcpy(p, data + 1, w);
        return static_cast<std::int64_t>(bytes);
    }
    BitReader br(data, bytes);
    // Reads a literal at x; false for a terminator.
    auto literal = [&](std::uint32_t x) {
        const int d = ReadValue(br);
        if (d == kTerminator) return false;
        const std::uint8_t pred = Tarn2Rhv2Predict(y, x, x > 0 ? p[x - 1] : 0, p[x]);
        p[x] = static_cast<std::uint8_t>(pred + d);
        return true;
    };

    std::uint32_t x = 0;
    while (x < w) {
        const int maxOnes = s.state == 4 ? 5 : 4;
        int ones = 0;
        while (ones <= maxOnes && br.Bit()) ++ones;
        const int tok = ones > maxOnes ? kTokenCount
                                       : kTokenByOnes[s.state - 2u][static_cast<std::size_t>(ones)];
        switch (tok) {
            case kAbove: {
                const std::uint32_t len = ReadRunLength(br, w - x);
                if (len == 0) return -1;
                x += len;
                Tarn2Rhv2SeeValue(s, p[x - 1]);
                break;
            }
            case kLastRun:
            case kPrevRun: {
                const std::uint8_t v = tok == kLastRun ? s.last : s.prev;
                const std::uint32_t len = ReadRunLength(br, w - x);
                if (len == 0) return -1;
                std::memset(p + x, v, len);
                x += len;
                Tarn2Rhv2CountedRun(s, len);
                if (tok == kPrevRun) s.state = 2;
                Tarn2Rhv2SeeValue(s, v);
                break;
            }
            case kLitRun:
            case kLitRepeat: {
                if (!literal(x)) return -1;
                const std::uint8_t v = p[x++];
                if (tok == kLitRepeat) {
                    if (s.repeat > w - x) return -1;
                    std::memset(p + x, v, s.repeat);
                    x += s.repeat;
                    s.run = s.repeat;
                } else if (x < w) {
                    const std::uint32_t len = ReadRunLength(br, w - x);
                    if (len == 0) return -1;
                    std::memset(p + x, v, len);
                    x += len;
                    Tarn2Rhv2CountedRun(s, len);
                }
                s.state = 4;
                Tarn2Rhv2SeeValue(s, v);
                break;
            }
            case kLitSeq: {
                if (!literal(x)) return -1;
                Tarn2Rhv2SeeValue(s, p[x++]);
                while (x < w && !br.Bad()) {
                    if (literal(x)) {
                        Tarn2Rhv2SeeValue(s, p[x++]);
                        continue;
                    }
                    // Terminator: a run of the last literal.
                    const std::uint32_t len = ReadRunLength(br, w - x);
                    if (len == 0) return -1;
                    std::memset(p + x, p[x - 1], len);
                    x += len;
                    Tarn2Rhv2CountedRun(s, len);
                    break;
                }
                s.state = 3;
                break;
            }
            default:
                return -1;
        }
        if (br.Bad()) return -1;
    }
    return static_cast<std::int64_t>((br.Pos() + 7) / 8);
}

std::uint32_t GetBE32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

int Tarn2Rhv2Decompress(std::span<const std::uint8_t> coded, std::span<std::uint8_t> image,
                        std::span<const std::uint8_t> rat, std::span<std::uint8_t> work,
                        const Tarn2Rhv2Param& rec) {
    if (work.data() == nullptr || image.data() == nullptr || rat.data() == nullptr) return -1;
    Tarn2Rhv2Geometry g;
    if (!Tarn2Rhv2CheckParam(rec, &g)) return -1;
    const std::uint32_t planes = g.planes, w = g.width, lines = g.lines;
    const std::uint64_t stride = g.stride, lineBytes = g.lineBytes;
    if (work.size() < lineBytes || rat.size() < g.ratBytes || image.size() < lines * stride) {
        return -1;
    }

    // One line buffer, cut into a segment of width samples per plane; where
    // a line is not decoded yet it still holds the line above, zeros above
    // line 0.
    std::uint8_t* const buf = work.data();
    std::memset(buf, 0, lineBytes);
    std::array<Tarn2Rhv2PlaneState, 5> states{};

    std::uint64_t inPos = 0;
    for (std::uint32_t y = 0; y < lines; ++y) {
        for (std::uint32_t c = 0; c < planes; ++c) {
            const std::uint64_t len =
                GetBE32(rat.data() + 4ull * (static_cast<std::uint64_t>(y) * planes + c));
            if (len > coded.size() - inPos) return -1;
            const std::uint8_t* in = coded.data() + inPos;
            std::uint8_t* p = buf + c * w;
            switch (SegmentOf(g.typeCode, c)) {
                case Segment::kStored:
                    if (len != w) return -1;
                    std::memcpy(p, in, w);
                    break;
                case Segment::kBits:
                    if (len != (w + 7u) / 8u) return -1;
                    for (std::uint32_t x = 0; x < w; ++x) p[x] = (in[x >> 3] >> (7 - (x & 7))) & 1u;
                    break;
                case Segment::kCoded: {
                    const std::int64_t used = DecodePlane(in, len, p, w, y, states[c]);
                    if (used < 0 || static_cast<std::uint64_t>(used) != len) return -1;
                    break;
                }
            }
            inPos += len;
        }
        std::uint8_t* dst = image.data() + y * stride;
        Tarn2Rhv2EmptyLine(g, buf, dst);
        std::memset(dst + lineBytes, 0, stride - lineBytes);
    }
    return 0;
}
