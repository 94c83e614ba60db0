/*
 * Turns a "custom."-prefixed page name into a width and height in 360-dpi units. The text after
 * the prefix is lower-cased into a static buffer. It is then read with the same parser, at a
 * different scale factor each time, as inches, centimetres or millimetres, whichever unit text it
 * contains, and otherwise as points. The result globals are only defined here;
 * ww_get_value_PageSize stores into them.
 */
#include "src/parameter/custompage.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

std::int32_t ww_CustomPageSizeWidth = 0;
std::int32_t ww_CustomPageSizeHeight = 0;

namespace {

constexpr char kPrefix[] = "custom.";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;

// The size text after the prefix, lower-cased.
char CustomPageSize[256];

// Reads "<w>x<h>" and scales both by `factor` (rounded half up). False when
// the text does not read or a size cannot be expressed.
bool parseSize(const char* text, long double factor, std::int32_t* width, std::int32_t* height)
{
    float w = 0;
    float h = 0;
    // The format does not match the unit suffix, which the caller finds with strstr, so "8.5x11in"
    // reads as 8.5 and 11.
    if (std::sscanf(text, "%fx%f", &w, &h) != 2)
        return false;
    // Worked, inches: 8.5 * 360 + 0.5 = 3060.5, which truncates to 3060. The range test keeps the
    // cast to int32 defined.
    const long double sw = static_cast<long double>(w) * factor + 0.5L;
    const long double sh = static_cast<long double>(h) * factor + 0.5L;
    if (!std::isfinite(sw) || !std::isfinite(sh) || sw <= -2147483648.0L || sw >= 2147483648.0L ||
        sh <= -2147483648.0L || sh >= 2147483648.0L)
        return false;
    *width = static_cast<std::int32_t>(sw);
    *height = static_cast<std::int32_t>(sh);
    return true;
}

}  // namespace

std::int32_t convert_custom_pagesize_to_360dpi(const char* pageSizeID, std::int32_t* width, std::int32_t* height)
{
    constexpr std::int32_t kInvalid = -1200;
    if (pageSizeID == nullptr || width == nullptr || height == nullptr)
        return kInvalid;
    if (strncasecmp(pageSizeID, kPrefix, kPrefixLength) != 0)
        return kInvalid;
    const char* rest = pageSizeID + kPrefixLength;
    // Each call overwrites the shared buffer.
    const std::size_t length = strnlen(rest, sizeof CustomPageSize);
    if (length >= sizeof CustomPageSize)
        return kInvalid;  // a size text never runs this long
    // i <= length also copies the terminator, so the buffer holds a complete string.
    for (std::size_t i = 0; i <= length; ++i) {
        const char c = rest[i];
        CustomPageSize[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }

    std::int32_t w = 0;
    std::int32_t h = 0;
    bool ok = false;
    if (std::strstr(CustomPageSize, "in") != nullptr)
        ok = parseSize(CustomPageSize, 360.0L, &w, &h);
    if (!ok && std::strstr(CustomPageSize, "cm") != nullptr)
        ok = parseSize(CustomPageSize, static_cast<long double>(0.3937) * 360.0L, &w, &h);
    if (!ok && std::strstr(CustomPageSize, "mm") != nullptr)
        ok = parseSize(CustomPageSize, static_cast<long double>(0.03937) * 360.0L, &w, &h);
    if (!ok)
        ok = parseSize(CustomPageSize, 5.0L, &w, &h);  // points: 72 to 360 dpi
    if (!ok)
        return kInvalid;
    *width = w;
    *height = h;
    return 0;
}
