/*
 * Builds seeded test pages, runs them through the engine's job entry points the way the print-job
 * core does, and checks the printer stream dot by dot. RunJob places the model in host resource
 * 256, drives ZOTH_StartJob, then StartPage, DrawData and EndPage for each page offset, then
 * ZOTH_EndJob. It keeps each call's result, the bytes the host collected, and the stream size
 * after each page. DecodeRun asserts that every call succeeded and decodes the stream with the
 * model's geometry. ExpectEveryDotOnce compares each decoded dot with the page image, so it needs
 * a finished JobRun from the same host.
 */
#include "tests/microweave/zoth_job_support.h"

#include <algorithm>
#include <cstring>

namespace zoth_test {

PageImage MakePage(int planes, int rasters, int bytesPerLine, int bits, std::uint32_t seed) {
  PageImage page;
  page.planes = planes;
  page.rasters = rasters;
  page.bytesPerLine = bytesPerLine;
  page.bits = bits;
  page.bytes.assign(static_cast<std::size_t>(planes) * rasters * bytesPerLine, 0);
  std::uint32_t s = seed;
  // A linear congruential generator returning 15-bit values, so each seed always gives the same
  // page.
  auto next = [&s]() {
    s = s * 1103515245u + 12345u;
    return (s >> 16) & 0x7FFF;
  };
  for (int y = 0; y < rasters; ++y) {
    // Rasters 5, 12, 19 and so on stay all zero, which lets the gaps option skip them.
    if (y % 7 == 5) continue;  // a blank raster
    for (int p = 0; p < planes; ++p) {
      // Raster 3 leaves plane 0 blank and raster 2 leaves plane 1 blank, so some rasters are only
      // partly empty.
      if ((y + p) % 5 == 3) continue;  // the plane blank on this raster
      std::uint8_t* line = page.line(y) + p * bytesPerLine;
      // The pattern is chosen once per plane line, and this call uses up a generator value before
      // any bytes are drawn.
      const int kind = static_cast<int>(next() % 4);
      for (int b = 0; b < bytesPerLine; ++b) {
        switch (kind) {
          case 0:  // noise
            line[b] = static_cast<std::uint8_t>(next());
            break;
          case 1:  // a run of equal bytes in the middle
            // With 5 bytes per line this gives 00 5A 5A 5A 00.
            line[b] = (b > 0 && b + 1 < bytesPerLine) ? 0x5A : 0;
            break;
          case 2:  // single dots at both edges
            line[b] = b == 0 ? 0x40 : (b + 1 == bytesPerLine ? 0x01 : 0);
            break;
          default:  // sparse
            line[b] = next() % 3 == 0 ? static_cast<std::uint8_t>(next()) : 0;
            break;
        }
      }
    }
  }
  return page;
}

namespace {

bool Blank(const std::uint8_t* line, std::size_t n) {
  return std::all_of(line, line + n, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

JobRun RunJob(const qrtools::ZothModelDesc& model, const PageImage& page, const JobOptions& o,
              qrtools::ZothHost& host) {
  JobRun run;
  host.resources.resources[256] =
      o.compressed ? qrtools::WriteZothModelCompressed(model) : qrtools::WriteZothModel(model);
  ZOTHS_IDENTIFIER id{0x21, o.paperSource, 1, 4, 0x21};
  // A roll length such as 21543311 reaches far beyond the image, so the draw loop below ends at
  // page.rasters instead.
  const std::int32_t length = o.pageLength != 0 ? o.pageLength : page.rasters;
  ZOTHS_PRINTDATA_INFO data{page.bytesPerLine, length, static_cast<std::int16_t>(page.planes)};
  ZOTHS_OPTION option{o.adjust, nullptr, o.optionFlags};
  ZOTHS_VALUE value{};
  ZOTH_INSTANCE_DEF* instance = nullptr;
  run.startJob = ZOTH_StartJob(&instance, &id, &data, &option, &value, &host.common);
  if (run.startJob != 0) return run;
  ZOTHS_USE_HEAD* use = nullptr;
  ZOTH_GetValue(instance, ZOTH_VALUE_USE_HEAD, &use);
  signed char colors[32] = {};
  // With 22 planes in 2 groups, perGroup is 11 and the colours run 1..11 twice. The colors array
  // holds at most 32 planes.
  const int perGroup = page.planes / (o.groups < 1 ? 1 : o.groups);
  for (int p = 0; p < page.planes; ++p) colors[p] = static_cast<signed char>(p % perGroup + 1);
  std::vector<std::int32_t> offsets = {o.leftOffset};
  offsets.insert(offsets.end(), o.laterPages.begin(), o.laterPages.end());
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    const int started = ZOTH_StartPage(instance, offsets[k], colors);
    // The first page always sets the result. Later pages overwrite it only while it is still 0, so
    // the first failure is kept.
    if (k == 0 || run.startPage == 0) run.startPage = started;
    if (started != 0) break;
    // Only the first page's starting vertical position is recorded. DecodeRun uses it as the
    // decoder's start position.
    if (k == 0) run.headStart = reinterpret_cast<ICM_INSTANCE*>(instance)->writer->currentVPos;
    ZOTHS_SWITCHING_POSITION sw{};
    ZOTH_GetValue(instance, ZOTH_VALUE_SWITCHING_POSITION, &sw);
    std::int32_t minimum = 0;
    ZOTH_GetValue(instance, ZOTH_VALUE_MINIMUM_LENGTH, &minimum);
    if (o.skipLength) {
      std::int32_t l = length;
      ZOTH_SetValue(instance, ZOTH_VALUE_PAGE_LENGTH, &l);
    }
    PageImage copy = page;  // the engine reads through non-const pointers
    const std::size_t rasterBytes = static_cast<std::size_t>(page.planes) * page.bytesPerLine;
    // Drawing stops at the first nonzero DrawData result, and the remaining pages still use that
    // result.
    for (int y = 0; y < page.rasters && run.draw == 0;) {
      if (y >= length) break;
      unsigned char* lines[2] = {copy.line(y), nullptr};
      // A raster is skipped only when every plane of it is zero.
      if (o.gaps && Blank(lines[0], rasterBytes)) {
        ++y;
        continue;
      }
      std::int16_t count = 1;
      // Rasters y and y+1 go in one call of count 2 when both lie below the raster count and the
      // length. The call carries y as its raster number.
      if (o.pairs && y + 1 < page.rasters && y + 1 < length) {
        lines[1] = copy.line(y + 1);
        count = 2;
      }
      ZOTHS_RASTERDATA r{lines, static_cast<std::uint32_t>(page.bytesPerLine), count, y};
      run.draw = ZOTH_DrawData(instance, &r);
      y += count;
    }
    const int ended = ZOTH_EndPage(instance);
    if (k == 0 || run.endPage == 0) run.endPage = ended;
    // The offsets are cumulative send sizes, which DecodeRun uses to place form feeds.
    run.pageEnds.push_back(host.send.bytes.size());
  }
  ZOTH_EndJob(instance);
  run.stream = host.send.bytes;
  return run;
}

qrtools::ZothModelDesc SplitFeaturesModel() {
  qrtools::ZothModelDesc model = qrtools::MakeZothPreset(qrtools::ZothPreset::kFeatures);
  model.modes[0].layered.reset();
  model.modes[0].arc.reset();
  model.modes[0].hpos.reset();
  return model;
}

void DecodeRun(const qrtools::ZothModelDesc& model, const JobOptions& o, const JobRun& run,
               const qrtools::EscpDecodeOptions& decodeOptions, qrtools::EscpDecodeResult* out) {
  ASSERT_EQ(run.startJob, 0);
  ASSERT_EQ(run.startPage, 0);
  ASSERT_EQ(run.draw, 0);
  ASSERT_EQ(run.endPage, 0);
  qrtools::EscpGeometry geometry;
  ASSERT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModel(model), 0x21, o.paperSource, 0, &geometry), 0);
  // The engine does not send ESC ( U, so the decoder needs the grid spacing and start position
  // from here.
  geometry.startPosition = run.headStart;
  // The engine alone sends no ESC ( U: feeds are rasters, positions
  // columns; the page grid is the mode's, the head geometry the stream's
  // ESC ( D (checked against the model).
  const auto mode = std::find_if(model.modes.begin(), model.modes.end(),
                                 [](const qrtools::ZothModeDesc& m) { return m.id == 0x21; });
  ASSERT_NE(mode, model.modes.end());
  geometry.columnDpi = mode->dotCount;
  geometry.rowDpi = mode->resolution;
  if (!o.rasterOffsets.empty()) {
    ASSERT_EQ(geometry.colours.size(), o.rasterOffsets.size());
    for (std::size_t c = 0; c < geometry.colours.size(); ++c) {
      geometry.colours[c].rasterOffset = o.rasterOffsets[c];
    }
  }
  std::vector<std::uint8_t> stream = run.stream;
  // Form feeds go in from the last page boundary backwards, so earlier offsets stay valid. The
  // final page end gets none. For example, ends {100, 250, 400} get a form feed at 250, then at
  // 100.
  for (std::size_t k = run.pageEnds.size(); k-- > 1;) {
    stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(run.pageEnds[k - 1]), 0x0C);
  }
  *out = qrtools::DecodeEscp(stream.data(), stream.size(), geometry, decodeOptions);
  ASSERT_TRUE(out->ok()) << qrtools::SummarizeEscp(*out);
  ASSERT_LE(out->pages.size(), 1u + o.laterPages.size());
}

void ExpectEveryDotOnce(const qrtools::ZothModelDesc& model, const PageImage& page,
                        const JobOptions& o, const JobRun& run, const std::vector<int>& planeCodes) {
  qrtools::EscpDecodeResult decoded;
  DecodeRun(model, o, run, {}, &decoded);
  // An ASSERT inside DecodeRun returns only from DecodeRun, so this check stops the comparison on
  // a bad decode.
  if (::testing::Test::HasFatalFailure()) return;
  const qrtools::ZothModeDesc& mode = model.modes[0];
  // Paper source 1 uses sources[0]; any other source uses sources[1].
  const qrtools::ZothSourceDesc& source = mode.sources[o.paperSource == 1 ? 0 : 1];
  const int top = source.ignoreTop;
  const std::int32_t length = o.pageLength != 0 ? o.pageLength : page.rasters;
  // For example, 140 rasters with ignoreBottom 3 give a window ending at 137. The roll length
  // leaves the end at page.rasters.
  const int end = std::min(page.rasters, static_cast<int>(length - source.ignoreBottom));
  // For example, 5 bytes at 2 bits per dot give 20 dots per line.
  const int dots = page.bytesPerLine * 8 / page.bits;
  long long expected = 0;
  const qrtools::EscpPage empty;
  const qrtools::EscpPage& got = decoded.pages.empty() ? empty : decoded.pages[0];
  EXPECT_EQ(got.repeated, 0) << qrtools::SummarizeEscp(decoded);
  EXPECT_EQ(got.outside, 0);
  auto codeOf = [&](int p) { return planeCodes.empty() ? mode.colorCodes[p] : planeCodes[p]; };
  for (int p = 0; p < page.planes; ++p) {
    const int code = codeOf(p);
    const qrtools::EscpPlane* plane = nullptr;
    // If several decoded planes share the code, the last one wins.
    for (const qrtools::EscpPlane& candidate : got.planes) {
      if (candidate.code == code) plane = &candidate;
    }
    int mismatches = 0;
    for (int y = top; y < end; ++y) {
      for (int x = 0; x < dots; ++x) {
        const int want = page.dot(p, y, x);
        expected += want != 0;
        const int gx = x + o.leftOffset;
        const int gy = y - top;
        const int have = plane != nullptr ? plane->at(gx, gy) : 0;
        const int times = plane != nullptr ? plane->timesAt(gx, gy) : 0;
        // Each dot must print its value exactly once, and a zero dot not at all. Only 3 reports
        // per plane are written, but every mismatch still counts.
        if ((have != want || times != (want != 0 ? 1 : 0)) && ++mismatches <= 3) {
          ADD_FAILURE() << "plane " << p << " raster " << y << " dot " << x << ": want " << want
                        << ", printed " << have << " x" << times;
        }
      }
    }
  }
  // The decoder's total must equal the nonzero dots inside the window across all planes.
  EXPECT_EQ(got.dots, expected) << qrtools::SummarizeEscp(decoded);
  // Dots printed where the page has none.
  for (int p = 0; p < page.planes; ++p) {
    for (const qrtools::EscpPlane& plane : got.planes) {
      if (plane.code != codeOf(p)) continue;
      int extra = 0;
      for (int gy = 0; gy < plane.height; ++gy) {
        for (int gx = 0; gx < plane.width; ++gx) {
          if (plane.at(gx, gy) == 0) continue;
          const int y = gy + top;
          const int x = gx - o.leftOffset;
          const bool inside = y < end && x >= 0 && x < dots;
          // This catches dots above or below the window, outside the line width, or where the page
          // is zero. It reports at most 5 per decoded plane.
          if ((!inside || page.dot(p, y, x) == 0) && ++extra <= 5) {
            ADD_FAILURE() << "plane " << p << " printed at raster " << y << " dot " << x;
          }
        }
      }
    }
  }
}

}  // namespace zoth_test
