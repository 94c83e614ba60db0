/*
 * Masks each incoming line to a disc outline. qrcg_init_cddvd derives the outer and hub radii in
 * pixels from the dpi. qrcg_process_cddvd builds a run mask for each row with qrcg_cddvd_row_mask,
 * applies it to a copy of the line in the stage's own buffer, and passes the result on through
 * pipe->output. Before the first line it sends offset_top white lines. The row counter and the
 * previous row's half chords live in the state, so rows must arrive in order from the top. A null
 * line is forwarded as the flush.
 */
#include "src/raster/cddvd.h"

#include "src/qrcgheap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Half chord of a circle of radius `radius` at vertical distance d from its
// centre, from the exact integer product.
int halfChord(int radius, int d)
{
    // (R+d)(R−d) equals R²−d² and is computed in 64 bits so large radii cannot overflow; for
    // example R=5, d=3 gives 16, a half chord of 4.
    const long long product = (static_cast<long long>(radius) + d) * (static_cast<long long>(radius) - d);
    if (product <= 0)
        return 0;
    return static_cast<int>(std::sqrt(static_cast<long double>(product)));
}

void setRun(PATTERN& p, char type, int pixels)
{
    p.type = type;
    p.pixels = std::max(0, pixels);
}

}  // namespace

bool qrcg_cddvd_make_options(QrcgCDDVDOpt* opt, const QrcgPageInfo* page)
{
    if (opt == nullptr || page == nullptr)
        return false;
    opt->print_dpi = page->input_resolution_x;
    opt->bytes_per_pixel = page->bytes_per_pixel;
    opt->inner_hub_diameter = page->cddvd.inner_hub_diameter;
    opt->offset_top = page->cddvd.offset_top;
    opt->preview = page->cddvd.preview;
    opt->page_pixels = page->print_area_x;
    return true;
}

int qrcg_init_cddvd(void** state, void* optp)
{
    if (state == nullptr)
        return 1;
    *state = nullptr;
    const auto* opt = static_cast<const QrcgCDDVDOpt*>(optp);
    // The disc is 116 mm (4.56692 in) across; resolutions beyond 100000 dpi
    // and hubs beyond the disc are not labels of this world.
    if (opt == nullptr || opt->print_dpi <= 0 || opt->print_dpi > 100000 || opt->bytes_per_pixel <= 0 ||
        opt->bytes_per_pixel > 4 || opt->inner_hub_diameter < 0 || opt->inner_hub_diameter > 116)
        return 1;
    auto* s = static_cast<QrcgCDDVD*>(qrcg_malloc(sizeof(QrcgCDDVD)));
    if (s == nullptr)
        return 1;
    s->init_data = *opt;
    // 4.56692 in is 116 mm; at 600 dpi that is 2740 pixels across, radius 1370.
    s->outside_radius = static_cast<int>(opt->print_dpi * 4.56692) / 2;
    // The hub diameter goes from mm to cm (×0.1), to inches (×0.3937), then to pixels; a 15 mm hub
    // at 600 dpi gives 354 pixels, radius 177.
    s->inside_radius = static_cast<int>(opt->inner_hub_diameter * 0.1 * 0.3937 * opt->print_dpi) / 2;
    // The line is wide enough for the whole disc and for the page's lines.
    s->npixels = std::max({2 * s->outside_radius, opt->page_pixels, 1});
    // The byte size is checked in 64 bits before it is narrowed to the int buffer size.
    const long long bufsize = static_cast<long long>(s->npixels) * opt->bytes_per_pixel;
    if (bufsize > 0x7FFFFFFF) {
        qrcg_free(s);
        return 1;
    }
    s->bufsize = static_cast<int>(bufsize);
    s->outbuf = static_cast<std::uint8_t*>(qrcg_malloc(static_cast<std::size_t>(s->bufsize)));
    if (s->outbuf == nullptr) {
        qrcg_free(s);
        return 1;
    }
    std::memset(s->outbuf, 0xFF, static_cast<std::size_t>(s->bufsize));
    *state = s;
    return 0;
}

void qrcg_cddvd_row_mask(QrcgCDDVD* s, MASKPATTERN* mask)
{
    const int R = s->outside_radius;
    const int r = s->inside_radius;
    const int y = s->line_count;
    s->line_count += 1;

    // d is the row's signed distance from the centre. From row R on it is taken one less, so row R
    // gets d=1 like row R−1. halfChord uses only d², so the sign does not matter.
    int d = R - y;
    if (d <= 0)
        d += 1;  // rows below the centre mirror those above it
    // From row 2R+1 on, d ≤ −R and the row lies outside the disc: x stays 0 and the row's runs are
    // all white.
    const bool inDisc = d > -R;
    const int x = inDisc ? halfChord(R, d) : 0;
    // The hub cuts a hole only in rows with |d| ≤ r, and only when r is positive.
    const bool hub = inDisc && r > 0 && d >= -r && d <= r;
    const int x1 = hub ? halfChord(r, d) : 0;

    int k = 0;
    PATTERN* p = mask->p;
    // Preview adds black guide runs. g is the change in half chord since the previous row plus
    // one, so the outline stays joined where the edge jumps several pixels between rows. Example:
    // x_old 10, x 13 gives g 4, with runs S R−13, G 4, P 18, G 4, S R−13, which total 2R.
    if (s->init_data.preview == 1 && inDisc) {
        int half;  // half width of the outer print run
        int g;
        // When the chord widens, the guide sits just inside the new edge; when it narrows, the
        // guide reaches outward towards the old edge.
        if (x > s->x_old) {
            g = x - s->x_old + 1;
            setRun(p[k++], 'S', R - x);
            setRun(p[k++], 'G', g);
            half = std::max(0, x - g);
        } else {
            g = s->x_old - x + 1;
            setRun(p[k++], 'S', R - x - g);
            setRun(p[k++], 'G', g);
            half = x;
        }
        // The hub outline uses the same rule with h taken from the hub's half chords; the image
        // runs on either side of the hub shrink to keep the row 2R wide.
        if (hub) {
            if (x1 > s->x1_old) {
                const int h = x1 - s->x1_old + 1;
                setRun(p[k++], 'P', half - x1);
                setRun(p[k++], 'G', h);
                setRun(p[k++], 'S', 2 * (x1 - h));
                setRun(p[k++], 'G', h);
                setRun(p[k++], 'P', half - x1);
            } else {
                const int h = s->x1_old - x1 + 1;
                setRun(p[k++], 'P', half - x1 - h);
                setRun(p[k++], 'G', h);
                setRun(p[k++], 'S', 2 * x1);
                setRun(p[k++], 'G', h);
                setRun(p[k++], 'P', half - x1 - h);
            }
        } else {
            setRun(p[k++], 'P', 2 * half);
        }
        setRun(p[k++], 'G', g);
        setRun(p[k++], 'S', x > s->x_old ? R - x : R - x - g);
    } else if (hub) {
        setRun(p[k++], 'S', R - x);
        setRun(p[k++], 'P', x - x1);
        setRun(p[k++], 'S', 2 * x1);
        setRun(p[k++], 'P', x - x1);
        setRun(p[k++], 'S', R - x);
    } else {
        setRun(p[k++], 'S', R - x);
        setRun(p[k++], 'P', 2 * x);
        setRun(p[k++], 'S', R - x);
    }
    setRun(p[k], 'N', 0);
    s->x_old = x;
    s->x1_old = x1;
}

int qrcg_process_cddvd(void* statep, const std::uint8_t* line, int bytes, int pixels, int* out_lines)
{
    *out_lines = 0;
    auto* s = static_cast<QrcgCDDVD*>(statep);
    if (s == nullptr)
        return 0;
    QrcgRasterPipe* pipe = s->init_data.pipe;
    int n = 0;
    if (line == nullptr)
        return pipe->output(pipe->output_h, nullptr, 0, 0, &n);

    const std::size_t bufsize = static_cast<std::size_t>(s->bufsize);
    // The offset_top white lines go out once, before the first image line, and are not counted in
    // out_lines.
    if (!s->blanks_sent) {
        s->blanks_sent = true;
        for (int i = 0; i < s->init_data.offset_top; ++i) {
            std::memset(s->outbuf, 0xFF, bufsize);
            pipe->output(pipe->output_h, s->outbuf, s->bufsize, s->npixels, &n);
        }
    }

    MASKPATTERN mask;
    qrcg_cddvd_row_mask(s, &mask);

    const int bpp = s->init_data.bytes_per_pixel;
    std::memset(s->outbuf, 0xFF, bufsize);
    // The input is copied onto a white line, clipped to the buffer; image pixels the mask marks P
    // keep their values.
    const int copy = std::min(std::max(0, bytes), s->bufsize);
    if (copy > 0)
        std::memcpy(s->outbuf, line, static_cast<std::size_t>(copy));
    // A line that fills the buffer is masked across all npixels; a shorter line is masked only up
    // to its own pixel count.
    const int limit = bytes >= s->bufsize ? s->npixels : std::clamp(pixels, 0, s->npixels);
    const int diameter = std::min(2 * s->outside_radius, s->npixels);

    int pos = 0;
    // Runs are applied left to right from pixel 0: S whitens, G blackens, P keeps the image, and
    // each run is cut at limit.
    for (int k = 0; k < 9 && mask.p[k].type != 'N' && pos < limit; ++k) {
        const int run = std::min(mask.p[k].pixels, limit - pos);
        std::uint8_t* at = s->outbuf + static_cast<std::size_t>(pos) * bpp;
        if (mask.p[k].type == 'S')
            std::memset(at, 0xFF, static_cast<std::size_t>(run) * bpp);
        else if (mask.p[k].type == 'G')
            std::memset(at, 0x00, static_cast<std::size_t>(run) * bpp);
        pos += run;
    }
    // Disc pixels the mask did not reach are whitened; pixels beyond the disc's diameter keep the
    // input.
    if (pos < diameter)
        std::memset(s->outbuf + static_cast<std::size_t>(pos) * bpp, 0xFF, static_cast<std::size_t>(diameter - pos) * bpp);

    const int r = pipe->output(pipe->output_h, s->outbuf, s->bufsize, s->npixels, &n);
    // The line counts as emitted only when the next stage accepted it.
    if (r == 0)
        *out_lines = 1;
    return r;
}

int qrcg_free_cddvd(void* statep)
{
    auto* s = static_cast<QrcgCDDVD*>(statep);
    if (s == nullptr)
        return 0;
    qrcg_free(s->outbuf);
    qrcg_free(s);
    return 0;
}
