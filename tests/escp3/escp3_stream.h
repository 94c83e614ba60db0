// Test-side reader of the ESC/P3 printer stream: undoes the spooler's
// packet framing (length words, marker records), splits the bytes into
// commands (ESC @, ESC ( R mode switches, remote-mode records, the tagged
// ESC/P3 commands with their big-endian lengths and the data that follows
// slut and dsnd), gathers each image object's dsnd chunks, and places the
// decoded objects on a page canvas at their mkim positions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "escp3/rhv2.h"

namespace p3test {

using Bytes = std::vector<std::uint8_t>;

struct Token {
    enum Kind {
        Marker,        // spooler marker record; `code`
        Reset,         // ESC @
        RemoteOn,      // ESC ( R 08 00 00 "REMOTE1"
        RemoteRecord,  // two letters, LE length, payload in `body`
        RemoteOff,     // 1B 00 00 00
        EnterP3,       // ESC ( R 03 00 00 "P3"
        Tagged,        // ESC/P3 command: `name` the tag, `body` the whole command, `data` what follows
        FormFeed,
        D4Off,
        Wake,          // a run of 0x11 bytes; `code` the count
        Blank3,        // 00 00 00
    } kind;
    std::string name;
    Bytes body;
    Bytes data;
    int code = 0;
};

inline std::uint32_t Be16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }
inline std::uint32_t Be32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The spooler's packets: a little-endian length word (bit 15 on a flushed,
// shorter packet; 32765 data bytes otherwise), or 00 00 and a marker code.
// Answers runs of data bytes, split at the markers.
struct Unit {
    bool marker;
    int code;
    Bytes bytes;
};
inline std::vector<Unit> Unpack(const Bytes& in)
{
    std::vector<Unit> out;
    std::size_t i = 0;
    while (i + 2 <= in.size()) {
        const unsigned w = in[i] | (in[i + 1] << 8);
        i += 2;
        if (w == 0) {
            if (i + 2 > in.size()) break;
            out.push_back({true, in[i] | (in[i + 1] << 8), {}});
            i += 2;
            continue;
        }
        const std::size_t n = (w & 0x8000) != 0 ? (w & 0x7FFF) : 32765;
        if (i + n > in.size()) break;
        if (out.empty() || out.back().marker) out.push_back({false, 0, {}});
        out.back().bytes.insert(out.back().bytes.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                                in.begin() + static_cast<std::ptrdiff_t>(i + n));
        i += n;
    }
    EXPECT_EQ(i, in.size()) << "packet stream cut short";
    return out;
}

// Splits command bytes into tokens; any byte it cannot place fails the
// test. `remote` carries the remote-mode state from run to run.
inline void Parse(const Bytes& s, std::vector<Token>& out, bool& remote)
{
    std::size_t i = 0;
    auto need = [&](std::size_t n) {
        if (i + n > s.size()) {
            ADD_FAILURE() << "command cut short at byte " << i;
            return false;
        }
        return true;
    };
    while (i < s.size()) {
        const std::uint8_t* p = s.data() + i;
        const std::size_t left = s.size() - i;
        if (remote) {
            if (left >= 4 && p[0] == 0x1B && p[1] == 0 && p[2] == 0 && p[3] == 0) {
                out.push_back({Token::RemoteOff, "", {}, {}, 0});
                remote = false;
                i += 4;
                continue;
            }
            if (!need(4)) return;
            const std::size_t n = p[2] | (p[3] << 8);
            if (!need(4 + n)) return;
            out.push_back({Token::RemoteRecord, std::string(reinterpret_cast<const char*>(p), 2),
                           Bytes(p + 4, p + 4 + n), {}, 0});
            i += 4 + n;
            continue;
        }
        if (p[0] == 0x11) {
            std::size_t n = 0;
            while (i + n < s.size() && s[i + n] == 0x11) ++n;
            out.push_back({Token::Wake, "", {}, {}, static_cast<int>(n)});
            i += n;
            continue;
        }
        if (p[0] == 0x0C) {
            out.push_back({Token::FormFeed, "", {}, {}, 0});
            ++i;
            continue;
        }
        if (left >= 5 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0x1B && p[4] == 0x01) {
            if (!need(27)) return;
            out.push_back({Token::D4Off, "", Bytes(p, p + 27), {}, 0});
            i += 27;
            continue;
        }
        if (left >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 0) {
            out.push_back({Token::Blank3, "", {}, {}, 0});
            i += 3;
            continue;
        }
        if (p[0] != 0x1B || left < 2) {
            ADD_FAILURE() << "unknown byte " << int(p[0]) << " at " << i;
            return;
        }
        if (p[1] == 0x40) {
            out.push_back({Token::Reset, "", {}, {}, 0});
            i += 2;
            continue;
        }
        if (p[1] == 0x28 && left >= 5 && p[2] == 0x52) {
            const std::size_t n = p[3] | (p[4] << 8);
            if (!need(5 + n)) return;
            const std::string name(reinterpret_cast<const char*>(p + 6), n - 1);
            if (name == "REMOTE1") {
                out.push_back({Token::RemoteOn, name, {}, {}, 0});
                remote = true;
            } else if (name == "P3") {
                out.push_back({Token::EnterP3, name, {}, {}, 0});
            } else {
                ADD_FAILURE() << "unknown mode " << name;
            }
            i += 5 + n;
            continue;
        }
        if (p[1] == 0x6D || p[1] == 0x70 || p[1] == 0x6F || p[1] == 0x64) {
            if (!need(8)) return;
            const std::size_t n = 8 + Be16(p + 2);
            if (!need(n)) return;
            Token t{Token::Tagged, std::string(reinterpret_cast<const char*>(p + 4), 4), Bytes(p, p + n), {}, 0};
            i += n;
            std::size_t extra = 0;
            if (t.name == "slut" && n == 18) extra = Be32(p + 14);
            if (t.name == "dsnd" && n == 22) extra = Be32(p + 18);
            if (!need(extra)) return;
            t.data.assign(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(i + extra));
            i += extra;
            out.push_back(std::move(t));
            continue;
        }
        ADD_FAILURE() << "unknown escape " << int(p[1]) << " at " << i;
        return;
    }
}

// The tokens of a packet stream (packet = true) or of a plain one.
inline std::vector<Token> Tokens(const Bytes& stream, bool packet)
{
    std::vector<Token> out;
    bool remote = false;
    if (!packet) {
        Parse(stream, out, remote);
        return out;
    }
    for (const Unit& u : Unpack(stream)) {
        if (u.marker) {
            out.push_back({Token::Marker, "", {}, {}, u.code});
        } else {
            Parse(u.bytes, out, remote);
        }
    }
    return out;
}

// One image object: its mkim fields and its dsnd chunks.
struct Object {
    std::uint32_t x = 0, y = 0, w = 0, h = 0, j = 0, denominator = 0;
    std::vector<Bytes> chunks;  // in order, the last one with status 1
    std::vector<int> status;
    bool closed = false;
    Bytes Joined() const
    {
        Bytes b;
        for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
        return b;
    }
};

// The objects in stream order: mkim, proc, then dsnd chunks up to the one
// with status 1. A dsnd outside an object, an object without proc or one
// left open fails the test.
inline std::vector<Object> Objects(const std::vector<Token>& tokens)
{
    std::vector<Object> out;
    bool open = false;
    bool proc = false;
    for (const Token& t : tokens) {
        if (t.kind != Token::Tagged) continue;
        const std::uint8_t* b = t.body.data();
        if (t.name == "mkim") {
            EXPECT_FALSE(open) << "mkim inside an object";
            Object o;
            o.denominator = Be16(b + 14);
            o.x = Be32(b + 18);
            o.y = Be32(b + 24);
            o.w = Be32(b + 30);
            o.h = Be32(b + 36);
            o.j = Be32(b + 42);
            out.push_back(o);
            open = true;
            proc = false;
        } else if (t.name == "proc") {
            EXPECT_TRUE(open) << "proc outside an object";
            proc = true;
        } else if (t.name == "dsnd") {
            EXPECT_TRUE(open && proc) << "dsnd outside an object";
            if (!open) continue;
            EXPECT_EQ(Be16(b + 10), 0u) << "object number";
            const int status = static_cast<int>(Be16(b + 14));
            out.back().chunks.push_back(t.data);
            out.back().status.push_back(status);
            if (status == 1) {
                out.back().closed = true;
                open = false;
            }
        }
    }
    EXPECT_FALSE(open) << "object left open";
    return out;
}

// A page of `bpp`-byte pixels, white to start with.
struct Canvas {
    int width = 0, height = 0, bpp = 0;
    Bytes px;
    Canvas(int w, int h, int b) : width(w), height(h), bpp(b), px(static_cast<std::size_t>(w) * h * b, 0xFF) {}
    std::uint8_t* at(int x, int y) { return px.data() + (static_cast<std::size_t>(y) * width + x) * bpp; }
    const std::uint8_t* at(int x, int y) const { return px.data() + (static_cast<std::size_t>(y) * width + x) * bpp; }
    // Places `lines` rows of `w` pixels (row stride w x bpp) at (x, y);
    // rows outside the canvas fail the test.
    void Put(int x, int y, int w, int lines, const std::uint8_t* rows)
    {
        for (int r = 0; r < lines; ++r) {
            if (y + r < 0 || y + r >= height || x < 0 || x + w > width) {
                ADD_FAILURE() << "row " << y + r << " outside the page";
                return;
            }
            std::memcpy(at(x, y + r), rows + static_cast<std::size_t>(r) * w * bpp, static_cast<std::size_t>(w) * bpp);
        }
    }
};

// Decodes the RHV2 chunks of an object (type 0, 1 or 2) onto the canvas:
// each status-0 chunk is one RHV2 object of up to 8 lines, the object's
// width wide, placed from the object's data row on. Answers the lines.
inline int PlaceRhv2(const Object& o, std::uint32_t type, Canvas& page)
{
    const std::uint32_t bpp = Rhv2GetColorSize(type);
    int row = static_cast<int>(o.j);
    for (std::size_t k = 0; k < o.chunks.size(); ++k) {
        const Bytes& c = o.chunks[k];
        if (o.status[k] == 1) {
            EXPECT_TRUE(c.empty()) << "closing chunk with data";
            continue;
        }
        if (c.size() < 8) {
            ADD_FAILURE() << "RHV2 object too short";
            return 0;
        }
        const std::uint32_t lines = Be32(c.data() + 4);
        EXPECT_GE(lines, 1u);
        EXPECT_LE(lines, 8u);
        const std::uint32_t stride = o.w * bpp;
        Bytes img(Rhv2GetRhv2BufSize(kRhv2Decompress, type, o.w, lines, stride));
        Bytes work(Rhv2GetWorkBufSize(type, o.w, lines));
        std::int32_t size = 0;
        const int r = Rhv2CompDecomp(kRhv2Decompress, type, o.w, lines, stride, c.data(), static_cast<std::uint32_t>(c.size()),
                                     img.data(), static_cast<std::uint32_t>(img.size()), work.data(),
                                     static_cast<std::uint32_t>(work.size()), &size);
        EXPECT_EQ(r, 0) << "RHV2 object does not decode";
        if (r != 0) return 0;
        page.Put(static_cast<int>(o.x), row, static_cast<int>(o.w), static_cast<int>(lines), img.data());
        row += static_cast<int>(lines);
    }
    return row - static_cast<int>(o.j);
}

}  // namespace p3test
