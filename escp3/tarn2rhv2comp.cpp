// RHV2 line coder. See tarn2rhv2comp.h for the token layout.
#include "escp3/tarn2rhv2comp.h"

#include <array>
#include <cstddef>
#include <cstring>


namespace {

using namespace tarn2rhv2;

// Value code of every byte d (read as a signed number), as an integer whose
// bit 0 is the first bit of the stream, and its length in bits:
//
//   d                    prefix        extra bits
//   0                    1 0 1         -
//   -1, 1                0 0           1
//   +-2..3               0 1           2
//   +-4..7               1 0 0         3
//   +-8..15              1 1 0         4
//   +-16..31             1 1 1 0       5
//   +-32..63             1 1 1 1 0     6
//   +-64..127            1 1 1 1 1 0   7
//   -128                 1 1 1 1 1 1 0 -
//
// The k extra bits hold d for d > 0 and d + 2^k - 1 for d < 0, least
// significant bit first.
struct ValueCodes {
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> leng{};
};

constexpr ValueCodes MakeValueCodes() {
    ValueCodes t;
    for (int b = 0; b < 256; ++b) {
        const int d = b < 128 ? b : b - 256;
        std::uint32_t code = 0;
        int len = 0;
        // Appends bits in stream order.
        auto put = [&](std::uint32_t bits, int n) {
            code |= bits << len;
            len += n;
        };
        if (d == 0) {
            put(0b101, 3);  // 1, 0, 1
        } else if (d == -128) {
            put(0b0111111, 7);  // six ones, then a zero
        } else {
            const int mag = d < 0 ? -d : d;
            int k = 0;
            while ((1 << k) <= mag) ++k;  // category: 2^(k-1) <= |d| < 2^k
            switch (k) {
                case 1: put(0b00, 2); break;       // 0, 0
                case 2: put(0b10, 2); break;       // 0, 1
                case 3: put(0b001, 3); break;      // 1, 0, 0
                case 4: put(0b011, 3); break;      // 1, 1, 0
                default: put((1u << (k - 2)) - 1, k - 1); break;  // k-2 ones, then a zero
            }
            const int extra = d > 0 ? d : d + (1 << k) - 1;
            put(static_cast<std::uint32_t>(extra), k);
        }
        t.code[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(code);
        t.leng[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(len);
    }
    return t;
}

constexpr ValueCodes kValue = MakeValueCodes();

// Count n (0..255) to the value it is coded as: (n - 1) / 2 for odd n,
// -n / 2 for even n from 2, -128 for 0 (which means "to the end of the
// line" as the first count of a run).
constexpr std::array<std::uint8_t, 256> MakeCountOut() {
    std::array<std::uint8_t, 256> t{};
    for (int n = 0; n < 256; ++n) {
        const int e = n == 0 ? -128 : (n & 1) ? (n - 1) / 2 : -n / 2;
        t[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(e);
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> kCountOut = MakeCountOut();

// Bit writer into a plane's part of the output. Bytes past `limit` are
// counted but not stored, so a plane that turns out too long for the space
// is noticed without writing outside it.
class BitWriter {
public:
    BitWriter(std::uint8_t* out, std::size_t limit) : out_(out), limit_(limit) {}

    void Put(std::uint32_t code, unsigned len) {
        acc_ |= static_cast<std::uint64_t>(code) << fill_;
        fill_ += len;
        bits_ += len;
        while (fill_ >= 8) {
            Emit(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            fill_ -= 8;
        }
    }
    // Completes a partial last byte with zero bits.
    void Finish() {
        if (fill_ > 0) Emit(static_cast<std::uint8_t>(acc_));
        acc_ = 0;
        fill_ = 0;
    }
    std::uint64_t Bits() const { return bits_; }
    std::size_t Bytes() const { return bytes_; }

private:
    void Emit(std::uint8_t b) {
        if (bytes_ < limit_) out_[bytes_] = b;
        ++bytes_;
    }
    std::uint8_t* out_;
    std::size_t limit_;
    std::uint64_t acc_ = 0;
    unsigned fill_ = 0;
    std::uint64_t bits_ = 0;
    std::size_t bytes_ = 0;
};

class PlaneCoder {
public:
    PlaneCoder(BitWriter& bw, Tarn2Rhv2PlaneState& s) : bw_(bw), s_(s) {}

    void Prefix(Token t) {
        const int k = kPrefixOnes[s_.state - 2][t];
        // k one bits, then a zero.
        bw_.Put((1u << k) - 1, static_cast<unsigned>(k) + 1);
    }
    void Value(std::uint8_t d) { bw_.Put(kValue.code[d], kValue.leng[d]); }
    void Count(std::uint32_t n) { Value(kCountOut[n]); }
    void Terminator() { bw_.Put(0x7F, 7); }
    // Length of a run: a single count 0 when it reaches the end of the line,
    // else counts of 255 while more than 254 remain, then the rest (0 when
    // the run was a multiple of 255).
    void RunLength(std::uint32_t len, bool toEnd) {
        if (toEnd) {
            Count(0);
            return;
        }
        while (len > 254) {
            Count(255);
            len -= 255;
        }
        Count(len);
    }

private:
    BitWriter& bw_;
    Tarn2Rhv2PlaneState& s_;
};

// Number of positions from x on where a[i] == b[i].
std::uint32_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t x,
                          std::uint32_t w) {
    std::uint32_t i = x;
    while (i < w && a[i] == b[i]) ++i;
    return i - x;
}

// Number of samples from x on equal to v.
std::uint32_t RunOf(const std::uint8_t* line, std::uint32_t x, std::uint32_t w, std::uint8_t v) {
    std::uint32_t i = x;
    while (i < w && line[i] == v) ++i;
    return i - x;
}

// Codes one plane of line y. Stops early once the code has grown past
// `stopBits`: such a plane is stored raw and its state thrown away.
void CodePlane(const std::uint8_t* cur, const std::uint8_t* above, std::uint32_t w,
               std::uint32_t y, Tarn2Rhv2PlaneState& s, BitWriter& bw, std::uint64_t stopBits) {
    PlaneCoder pc(bw, s);
    auto literal = [&](std::uint32_t x) {
        const std::uint8_t pred = Tarn2Rhv2Predict(y, x, x > 0 ? cur[x - 1] : 0, above[x]);
        pc.Value(static_cast<std::uint8_t>(cur[x] - pred));
    };

    std::uint32_t x = 0;
    // A line equal to the line above costs one comparison.
    if (cur[0] == above[0] && std::memcmp(cur, above, w) == 0) {
        pc.Prefix(kAbove);
        pc.RunLength(w, true);
        Tarn2Rhv2SeeValue(s, cur[w - 1]);
        return;
    }
    while (x < w && bw.Bits() <= stopBits) {
        const std::uint8_t v = cur[x];
        if (v == above[x]) {
            const std::uint32_t len = MatchLength(cur, above, x, w);
            pc.Prefix(kAbove);
            pc.RunLength(len, x + len == w);
            Tarn2Rhv2SeeValue(s, cur[x + len - 1]);
            x += len;
        } else if (v == s.last) {
            const std::uint32_t len = RunOf(cur, x, w, v);
            pc.Prefix(kLastRun);
            pc.RunLength(len, x + len == w);
            Tarn2Rhv2CountedRun(s, len);
            x += len;
        } else if (v == s.prev && (v > s.last ? v - s.last : s.last - v) > 7) {
            const std::uint32_t len = RunOf(cur, x, w, v);
            pc.Prefix(kPrevRun);
            pc.RunLength(len, x + len == w);
            Tarn2Rhv2CountedRun(s, len);
            s.state = 2;
            Tarn2Rhv2SeeValue(s, v);
            x += len;
        } else if (x + 1 == w || cur[x + 1] == v) {
            // One literal and the samples after it equal to it.
            const std::uint32_t len = RunOf(cur, x + 1, w, v);
            if (s.state == 4 && len == s.repeat) {
                pc.Prefix(kLitRepeat);
                literal(x);
                s.run = len;
            } else {
                pc.Prefix(kLitRun);
                literal(x);
                if (len > 0) {
                    pc.RunLength(len, x + 1 + len == w);
                    Tarn2Rhv2CountedRun(s, len);
                }
            }
            s.state = 4;
            Tarn2Rhv2SeeValue(s, v);
            x += 1 + len;
        } else {
            // Literals until the line ends or two more samples repeat the
            // last literal: then the terminator and the run of that value.
            pc.Prefix(kLitSeq);
            literal(x);
            Tarn2Rhv2SeeValue(s, v);
            std::uint32_t pos = x + 1;
            while (pos < w) {
                const std::uint8_t lit = cur[pos - 1];
                if (w - pos >= 2 && cur[pos] == lit && cur[pos + 1] == lit) {
                    const std::uint32_t len = RunOf(cur, pos, w, lit);
                    pc.Terminator();
                    pc.RunLength(len, pos + len == w);
                    Tarn2Rhv2CountedRun(s, len);
                    pos += len;
                    break;
                }
                literal(pos);
                Tarn2Rhv2SeeValue(s, cur[pos]);
                ++pos;
            }
            s.state = 3;
            x = pos;
        }
    }
}

void PutBE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Bit 0 of each of the w samples, eight per byte, the first in bit 7; the
// last byte is padded with zero bits.
void PackBits(const std::uint8_t* p, std::uint32_t w, std::uint8_t* out) {
    std::memset(out, 0, (w + 7u) / 8u);
    for (std::uint32_t x = 0; x < w; ++x) {
        out[x >> 3] = static_cast<std::uint8_t>(out[x >> 3] | ((p[x] & 1u) << (7 - (x & 7))));
    }
}

// Codes one plane of w samples into out (room bytes), or stores it raw
// when the code is longer than w bytes (the plane's state then as before
// it). The plane's length, or 0 when it does not fit.
std::uint64_t CodeOrRaw(const std::uint8_t* p, const std::uint8_t* above, std::uint32_t w,
                        std::uint32_t y, Tarn2Rhv2PlaneState& st, std::uint8_t* out,
                        std::uint64_t room) {
    const Tarn2Rhv2PlaneState before = st;
    // A code longer than w bytes is never kept, so nothing past that is
    // stored.
    BitWriter bw(out, static_cast<std::size_t>(room < w ? room : w));
    CodePlane(p, above, w, y, st, bw, 8ull * w);
    bw.Finish();
    std::uint64_t len = bw.Bytes();
    if (len > w) {
        st = before;
        len = static_cast<std::uint64_t>(w) + 1;
        if (len > room) return 0;
        out[0] = 0x7F;
        std::memcpy(out + 1, p, w);
    } else if (len > room) {
        return 0;
    }
    return len;
}

}  // namespace

std::uint32_t Tarn2Rhv2Planes(std::int32_t typeCode) {
    switch (typeCode) {
        case 5: case 6: case 7: case 8: case 9: case kTarn2Rhv2Gray: return 1;
        case kTarn2Rhv2ThreeByte: return 3;
        case 0: case 1: case kTarn2Rhv2Yuv: case 3: case kTarn2Rhv2FourByte: return 4;
        case 10: case 11: case 12: case 13: return 5;
        default: return 0;
    }
}

namespace tarn2rhv2 {

Segment SegmentOf(std::int32_t typeCode, std::uint32_t c) {
    switch (typeCode) {
        case 3: case 6: case 7: return Segment::kStored;
        case 9: return Segment::kBits;
        case 12: case 13: return c < 4 ? Segment::kStored : Segment::kBits;
        default: return Segment::kCoded;
    }
}

}  // namespace tarn2rhv2

namespace {

// The layouts that keep only the top k bits of (some) samples.
bool Shifts(std::int32_t typeCode) {
    return typeCode == 5 || typeCode == 7 || typeCode == 11 || typeCode == 13;
}

// Between a pixel line (sample c of pixel x at x x planes + c) and planes
// (plane c at c x w): ToPixels from planes to the pixel line.
template <bool ToPixels>
void Interleave(const std::uint8_t* in, std::uint32_t w, std::uint32_t planes, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < w; ++x) {
        for (std::uint32_t c = 0; c < planes; ++c) {
            if constexpr (ToPixels) {
                out[x * planes + c] = in[c * w + x];
            } else {
                out[c * w + x] = in[x * planes + c];
            }
        }
    }
}

// Bytes 0 and 2 of each four-byte pixel less (Sign -1) or plus (Sign 1)
// b1 + 128, modulo 256; bytes 1 and 3 as they are.
template <int Sign>
void GreenDifference(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    for (std::size_t i = 0; i < n; i += 4) {
        const int d = Sign * (in[i + 1] + 128);
        out[i] = static_cast<std::uint8_t>(in[i] + d);
        out[i + 1] = in[i + 1];
        out[i + 2] = static_cast<std::uint8_t>(in[i + 2] + d);
        out[i + 3] = in[i + 3];
    }
}

// A k-bit sample widened to 8 bits by repeating its bits from the top.
std::uint8_t Widen(std::uint8_t s, unsigned k) {
    const unsigned v = s & ((1u << k) - 1u);
    unsigned out = 0;
    for (int pos = 8 - static_cast<int>(k); pos > -static_cast<int>(k); pos -= static_cast<int>(k)) {
        out |= pos >= 0 ? v << pos : v >> -pos;
    }
    return static_cast<std::uint8_t>(out);
}

}  // namespace

void Rhv2YuvConv(const std::uint8_t* source, std::uint32_t n, std::uint8_t* destination) {
    for (std::uint32_t i = 0; i + 1 < n; i += 2) {
        const std::uint8_t* p = source + 4ull * i;
        std::uint8_t* d = destination + 4ull * i;
        int u[2], v[2];
        for (int j = 0; j < 2; ++j) {
            const int c0 = p[4 * j], c1 = p[4 * j + 1], c2 = p[4 * j + 2];
            d[4 * j] = static_cast<std::uint8_t>((c0 + 2 * c1 + c2) >> 2);
            u[j] = ((c2 - c1) >> 1) + 128;  // arithmetic shift: rounds toward minus infinity
            v[j] = ((c0 - c1) >> 1) + 128;
        }
        const auto U = static_cast<std::uint8_t>((u[0] + u[1]) >> 1);
        const auto V = static_cast<std::uint8_t>((v[0] + v[1]) >> 1);
        d[3] = p[3];
        d[7] = p[7];
        d[1] = d[5] = U;
        d[2] = d[6] = V;
    }
}

void Rhv2YuvDeconv(const std::uint8_t* source, std::uint32_t n, std::uint8_t* destination) {
    auto clamp = [](int c) { return static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
    for (std::uint32_t i = 0; i + 1 < n; i += 2) {
        const std::uint8_t* p = source + 4ull * i;
        std::uint8_t* d = destination + 4ull * i;
        const int u = p[1] - 128, v = p[2] - 128;
        for (int j = 0; j < 2; ++j) {
            const int y = p[4 * j];
            const std::uint8_t c3 = p[4 * j + 3];
            d[4 * j] = clamp(y - (u >> 1) + ((3 * v) >> 1));
            d[4 * j + 1] = clamp(y - (u >> 1) - (v >> 1));
            d[4 * j + 2] = clamp(y + ((3 * u) >> 1) - (v >> 1));
            d[4 * j + 3] = c3;
        }
    }
}

bool Tarn2Rhv2CheckParam(const Tarn2Rhv2Param& rec, Tarn2Rhv2Geometry* g) {
    const std::uint32_t planes = Tarn2Rhv2Planes(rec.typeCode);
    if (planes == 0 || rec.width < 3 || rec.lines < 1 || rec.stride < 1) return false;
    if (rec.sourceAdvance != 2 || rec.outputAlign != 0 || rec.interLine != 1 ||
        rec.rawFallback != 1 || rec.limitMode != 2) {
        return false;
    }
    // Pairs of pixels share their chroma.
    if (rec.typeCode == kTarn2Rhv2Yuv && (rec.width & 1) != 0) return false;
    const std::uint32_t bits = static_cast<std::uint32_t>(rec.sampleBits) & 0xFFu;
    if (Shifts(rec.typeCode) && (bits < 1 || bits > 8)) return false;
    g->typeCode = rec.typeCode;
    g->sampleBits = Shifts(rec.typeCode) ? bits : 8;
    g->planes = planes;
    g->width = static_cast<std::uint32_t>(rec.width);
    g->lines = static_cast<std::uint32_t>(rec.lines);
    g->stride = static_cast<std::uint64_t>(rec.stride);
    g->lineBytes = static_cast<std::uint64_t>(g->width) * planes;
    g->ratBytes = 4ull * planes * g->lines;
    return g->stride >= g->lineBytes;
}

void Tarn2Rhv2FillLine(const Tarn2Rhv2Geometry& g, const std::uint8_t* src, std::uint8_t* line) {
    const std::uint32_t w = g.width, planes = g.planes;
    const std::size_t n = static_cast<std::size_t>(g.lineBytes);
    const unsigned shift = 8 - g.sampleBits;
    switch (g.typeCode) {
        case kTarn2Rhv2FourByte:
        case kTarn2Rhv2ThreeByte:
            // Planar split: plane c at c x width.
            Interleave<false>(src, w, planes, line);
            break;
        case 1:
            GreenDifference<-1>(src, n, line);
            break;
        case kTarn2Rhv2Yuv:
            Rhv2YuvConv(src, w, line);
            break;
        case 5:
        case 7:
            for (std::size_t i = 0; i < n; ++i) line[i] = static_cast<std::uint8_t>(src[i] >> shift);
            break;
        case 8:
            for (std::size_t i = 0; i < n; ++i) line[i] = src[i] & 1u;
            break;
        case 10:
        case 11:
        case 13:
            for (std::size_t i = 0; i < n; i += 5) {
                for (std::size_t b = 0; b < 4; ++b) {
                    line[i + b] = g.typeCode == 10 ? src[i + b] : static_cast<std::uint8_t>(src[i + b] >> shift);
                }
                line[i + 4] = g.typeCode == 13 ? src[i + 4] : static_cast<std::uint8_t>(src[i + 4] & 1u);
            }
            break;
        default:  // 0, 3, 4, 6, 9, 12: the line as it is
            std::memcpy(line, src, n);
            break;
    }
}

void Tarn2Rhv2EmptyLine(const Tarn2Rhv2Geometry& g, const std::uint8_t* line, std::uint8_t* dst) {
    const std::uint32_t w = g.width, planes = g.planes;
    const std::size_t n = static_cast<std::size_t>(g.lineBytes);
    const unsigned k = g.sampleBits;
    switch (g.typeCode) {
        case kTarn2Rhv2FourByte:
        case kTarn2Rhv2ThreeByte:
            Interleave<true>(line, w, planes, dst);
            break;
        case 1:
            GreenDifference<1>(line, n, dst);
            break;
        case kTarn2Rhv2Yuv:
            Rhv2YuvDeconv(line, w, dst);
            break;
        case 5:
        case 7:
            for (std::size_t i = 0; i < n; ++i) dst[i] = Widen(line[i], k);
            break;
        case 11:
        case 13:
            for (std::size_t i = 0; i < n; i += 5) {
                for (std::size_t b = 0; b < 4; ++b) dst[i + b] = Widen(line[i + b], k);
                dst[i + 4] = line[i + 4];
            }
            break;
        default:  // the samples as decoded
            std::memcpy(dst, line, n);
            break;
    }
}

int Tarn2Rhv2Compress(std::span<const std::uint8_t> source, std::span<std::uint8_t> coded,
                      std::span<std::uint8_t> rat, std::span<std::uint8_t> work,
                      const Tarn2Rhv2Param& rec, std::int32_t* sizeOut) {
    if (sizeOut == nullptr || work.data() == nullptr) return -1;
    *sizeOut = 0;
    Tarn2Rhv2Geometry g;
    if (!Tarn2Rhv2CheckParam(rec, &g)) return -1;
    const std::uint32_t planes = g.planes, w = g.width, lines = g.lines;
    const std::uint64_t stride = g.stride, lineBytes = g.lineBytes;
    if (work.size() < 2 * lineBytes || rat.size() < g.ratBytes ||
        source.size() < (lines - 1) * stride + lineBytes || source.data() == nullptr) {
        return -1;
    }

    // Line y goes to the first buffer when odd, the second when even; the
    // other one holds the line above. The first starts cleared, so line 0
    // has zeros above it.
    std::uint8_t* const buf[2] = {work.data(), work.data() + lineBytes};
    std::memset(buf[0], 0, lineBytes);
    std::array<Tarn2Rhv2PlaneState, 5> states{};

    std::uint64_t outPos = 0;
    for (std::uint32_t y = 0; y < lines; ++y) {
        std::uint8_t* cur = buf[(y & 1) ? 0 : 1];
        const std::uint8_t* above = buf[(y & 1) ? 1 : 0];
        const std::uint8_t* src = source.data() + y * stride;
        Tarn2Rhv2FillLine(g, src, cur);
        for (std::uint32_t c = 0; c < planes; ++c) {
            const std::uint8_t* p = cur + c * w;
            const std::uint64_t room = coded.size() - outPos;
            std::uint8_t* out = coded.data() + outPos;
            std::uint64_t len = 0;
            switch (SegmentOf(g.typeCode, c)) {
                case Segment::kStored:
                    len = w;
                    if (len > room) return -1;
                    std::memcpy(out, p, w);
                    break;
                case Segment::kBits:
                    len = (w + 7u) / 8u;
                    if (len > room) return -1;
                    PackBits(p, w, out);
                    break;
                case Segment::kCoded:
                    len = CodeOrRaw(p, above + c * w, w, y, states[c], out, room);
                    if (len == 0) return -1;
                    break;
            }
            PutBE32(rat.data() + 4ull * (static_cast<std::uint64_t>(y) * planes + c),
                    static_cast<std::uint32_t>(len));
            outPos += len;
        }
    }
    if (outPos > 0x7FFFFFFFull) return -1;
    *sizeOut = static_cast<std::int32_t>(outPos);
    return 0;
}
