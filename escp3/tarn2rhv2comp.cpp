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

}  // namespace

std::uint32_t Tarn2Rhv2Planes(std::int32_t typeCode) {
    switch (typeCode) {
        case kTarn2Rhv2Gray: return 1;
        case kTarn2Rhv2FourByte: return 4;
        case kTarn2Rhv2ThreeByte: return 3;
        default: return 0;
    }
}

bool Tarn2Rhv2CheckParam(const Tarn2Rhv2Param& rec, Tarn2Rhv2Geometry* g) {
    const std::uint32_t planes = Tarn2Rhv2Planes(rec.typeCode);
    if (planes == 0 || rec.width < 3 || rec.lines < 1 || rec.stride < 1) return false;
    if (rec.sourceAdvance != 2 || rec.outputAlign != 0 || rec.interLine != 1 ||
        rec.rawFallback != 1 || rec.limitMode != 2) {
        return false;
    }
    g->planes = planes;
    g->width = static_cast<std::uint32_t>(rec.width);
    g->lines = static_cast<std::uint32_t>(rec.lines);
    g->stride = static_cast<std::uint64_t>(rec.stride);
    g->lineBytes = static_cast<std::uint64_t>(g->width) * planes;
    g->ratBytes = 4ull * planes * g->lines;
    return g->stride >= g->lineBytes;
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
    std::array<Tarn2Rhv2PlaneState, 4> states{};

    std::uint64_t outPos = 0;
    for (std::uint32_t y = 0; y < lines; ++y) {
        std::uint8_t* cur = buf[(y & 1) ? 0 : 1];
        const std::uint8_t* above = buf[(y & 1) ? 1 : 0];
        const std::uint8_t* src = source.data() + y * stride;
        // Planar split: plane c at c x width.
        if (planes == 1) {
            std::memcpy(cur, src, w);
        } else {
            for (std::uint32_t x = 0; x < w; ++x) {
                for (std::uint32_t c = 0; c < planes; ++c) cur[c * w + x] = src[x * planes + c];
            }
        }
        for (std::uint32_t c = 0; c < planes; ++c) {
            const std::uint8_t* p = cur + c * w;
            const std::uint64_t room = coded.size() - outPos;
            std::uint8_t* out = coded.data() + outPos;
            Tarn2Rhv2PlaneState& st = states[c];
            const Tarn2Rhv2PlaneState before = st;
            // A code longer than w bytes is never kept, so nothing past
            // that is stored.
            BitWriter bw(out, static_cast<std::size_t>(room < w ? room : w));
            CodePlane(p, above + c * w, w, y, st, bw, 8ull * w);
            bw.Finish();
            std::uint64_t len = bw.Bytes();
            if (len > w) {
                // Raw: the marker byte, then the samples; the plane's state
                // is as before it.
                st = before;
                len = static_cast<std::uint64_t>(w) + 1;
                if (len > room) return -1;
                out[0] = 0x7F;
                std::memcpy(out + 1, p, w);
            } else if (len > room) {
                return -1;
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
