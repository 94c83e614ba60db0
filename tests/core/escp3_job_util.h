// Reading back the ESC/P3 stream of a whole job: the stream as a list of
// words for order checks, and the JPEG objects decoded and compared with
// the page the job sent.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/escp3/escp3_stream.h"
#include "tests/escp3/jpeg_decode_util.h"

namespace p3job {

// The stream as words: markers "M<n>", "@", "R{" / "R}", remote record
// names (when `records`), "P3", "D4", "FF", "wake", "000", and the tags of
// the tagged commands; dsnd chunks left out.
inline std::vector<std::string> Words(const std::vector<p3test::Token>& tokens, bool records = true)
{
    using p3test::Token;
    std::vector<std::string> out;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Token::Marker: out.push_back(std::string("M").append(std::to_string(t.code))); break;
        case Token::Reset: out.push_back("@"); break;
        case Token::RemoteOn: out.push_back("R{"); break;
        case Token::RemoteOff: out.push_back("R}"); break;
        case Token::RemoteRecord:
            if (records) out.push_back(t.name);
            break;
        case Token::EnterP3: out.push_back("P3"); break;
        case Token::Tagged:
            if (t.name != "dsnd") out.push_back(t.name);
            break;
        case Token::FormFeed: out.push_back("FF"); break;
        case Token::D4Off: out.push_back("D4"); break;
        case Token::Wake: out.push_back("wake"); break;
        case Token::Blank3: out.push_back("000"); break;
        }
    }
    return out;
}

// The first (with `last`, the last) token of that kind and name; null when
// there is none.
inline const p3test::Token* Find(const std::vector<p3test::Token>& tokens, p3test::Token::Kind kind,
                                 const std::string& name, bool last = false)
{
    const p3test::Token* found = nullptr;
    for (const p3test::Token& t : tokens) {
        if (t.kind == kind && t.name == name) {
            found = &t;
            if (!last) break;
        }
    }
    return found;
}

// Words with each image object (mkim, proc) folded into one "obj".
inline std::vector<std::string> FoldObjects(const std::vector<std::string>& words)
{
    std::vector<std::string> out;
    for (const std::string& w : words) {
        if (w == "mkim") {
            out.push_back("obj");
        } else if (w != "proc") {
            out.push_back(w);
        }
    }
    return out;
}

// Expected sample of channel c at page column x, page row y.
using PixelFn = std::function<int(int x, int y, int c)>;

// PSNR of the decoded JPEG objects against `expected` over the rows the
// objects cover (every `step`-th column, three channels). 12-bit streams go
// through ffmpeg, 8-bit ones through djpeg (`prog` names the one to use).
inline double JpegPsnr(const std::vector<p3test::Object>& objects, bool twelveBit, const std::string& prog,
                       const PixelFn& expected, int step = 7)
{
    double se = 0;
    std::size_t n = 0;
    for (const auto& o : objects) {
        const auto stream = o.Joined();
        const int lines = static_cast<int>(o.h);
        const auto d = twelveBit ? jpegtest::DecodeWithFfmpeg(prog, stream, jpegtest::FrameWidth(o.w, lines), lines)
                                 : jpegtest::DecodeWithDjpeg(prog, stream);
        if (!d) {
            ADD_FAILURE() << "an object does not decode";
            return 0;
        }
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < static_cast<int>(o.w); x += step)
                for (int c = 0; c < 3; ++c) {
                    const double e =
                        d->at(x, y, c) - expected(static_cast<int>(o.x) + x, static_cast<int>(o.j) + y, c);
                    se += e * e;
                    ++n;
                }
    }
    const double mse = n == 0 ? 1e9 : se / static_cast<double>(n);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace p3job
