/*
 * Reduces 16-bit samples to 8 bits, either in place or into a separate buffer, adding a dither
 * offset per pixel from a linear congruential generator. Nch16to8 checks its arguments and picks a
 * loop unrolled for 1, 3 or 4 channels, or a generic loop for any other count. It threads the
 * generator state through that loop and stores the final state back in *seed, so the next call
 * continues the same sequence.
 */
#include "core/16to8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t kMultiplier = 48828125U;

inline unsigned char reduce_sample(const unsigned char* src, std::size_t index, std::uint32_t r)
{
    // Samples are read bytewise: the buffer may be shared with the output and
    // need not be aligned.
    std::uint16_t v;
    std::memcpy(&v, src + index * 2, sizeof(v));
    // v - (v >> 8) maps 0..65535 onto 0..65280, so adding r (at most 255) never reaches 65536 and
    // the result fits a byte; for v = 65535 and r = 255: 65280 + 255 = 65535, and >> 8 gives 255.
    return static_cast<unsigned char>((static_cast<std::uint32_t>(v) - (v >> 8) + r) >> 8);
}

// Each output byte k is written after the two input bytes 2k and 2k + 1 are
// read, so running forward converts in place.
template <int Channels>
std::uint32_t reduce_fixed(const unsigned char* src, unsigned char* dst, std::size_t count, std::uint32_t state)
{
    for (std::size_t p = 0; p < count; ++p) {
        // Every channel of a pixel gets the same r, because the state steps once per pixel and not
        // once per sample.
        const std::uint32_t r = state >> 24;
        for (int c = 0; c < Channels; ++c) {
            const std::size_t i = p * Channels + static_cast<std::size_t>(c);
            dst[i] = reduce_sample(src, i, r);
        }
        state = state * kMultiplier + 1U;
    }
    return state;
}

std::uint32_t reduce_any(const unsigned char* src, unsigned char* dst, std::size_t count, std::size_t channels,
                         std::uint32_t state)
{
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint32_t r = state >> 24;
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t i = p * channels + c;
            dst[i] = reduce_sample(src, i, r);
        }
        state = state * kMultiplier + 1U;
    }
    return state;
}

}  // namespace

void Nch16to8(unsigned short* src, unsigned char* dst, int pixels, int rows, int channels, unsigned int* seed)
{
    // On invalid arguments nothing is written and *seed keeps its value.
    if (src == nullptr || dst == nullptr || pixels <= 0 || rows <= 0 || channels <= 0) {
        return;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(src);
    const std::size_t count = static_cast<std::size_t>(pixels) * static_cast<std::size_t>(rows);
    std::uint32_t state = seed != nullptr ? *seed : 0U;
    switch (channels) {
    case 1:
        state = reduce_fixed<1>(in, dst, count, state);
        break;
    case 3:
        state = reduce_fixed<3>(in, dst, count, state);
        break;
    case 4:
        state = reduce_fixed<4>(in, dst, count, state);
        break;
    default:
        state = reduce_any(in, dst, count, static_cast<std::size_t>(channels), state);
        break;
    }
    if (seed != nullptr) {
        *seed = state;
    }
}
