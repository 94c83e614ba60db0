// Raster intake of the microweave engine: rasters per second through
// ZOTH_DrawData (pass loop, masking, run-length coding and output included)
// for a 2-bit page of 8 colours, 7200 dots (1800 bytes) wide, in the
// two-pass interleave and the two-pass overlap (masked) presets. One
// iteration prints one page of 1024 rasters; the output goes to a sink.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "microweave/zoth_types.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace {

constexpr int kColours = 8;
constexpr int kLineBytes = 1800;
constexpr int kRasters = 1024;

// The preset widened to 8 colours (ESC/P codes of an 8-ink printer), with a
// ring long enough for the colour offsets.
qrtools::ZothModelDesc Model(qrtools::ZothPreset preset) {
  static constexpr std::uint8_t kCodes[kColours] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x10, 0x11};
  qrtools::ZothModelDesc m = qrtools::MakeZothPreset(preset);
  qrtools::ZothModeDesc& mode = m.modes[0];
  const int heads = static_cast<int>(m.headNozzles.size());
  m.planeColors.clear();
  m.lineWeights.clear();
  mode.colorCodes.clear();
  mode.colorOffsets.clear();
  mode.modeTable.clear();
  for (int c = 0; c < kColours; ++c) {
    m.planeColors.push_back({static_cast<std::uint8_t>(c + 1), kCodes[c]});
    mode.colorOffsets.push_back(static_cast<std::int16_t>(c % 2));
    mode.modeTable.push_back(static_cast<std::uint8_t>(c));
  }
  for (int h = 0; h < heads; ++h) {
    for (int c = 0; c < kColours; ++c) {
      mode.colorCodes.push_back(kCodes[c]);
      m.lineWeights.push_back(static_cast<std::int16_t>(100 + c));
    }
  }
  mode.colorCount = kColours;
  int pitch = 1;
  for (const qrtools::ZothUnitDesc& u : m.units) pitch = std::max<int>(pitch, u.pitch);
  for (qrtools::ZothSourceDesc& s : mode.sources) s.ringRasters += static_cast<std::uint32_t>(pitch);
  return m;
}

// Photo-like 2-bit lines: density rising across the line, blank margins.
std::vector<std::uint8_t> Page() {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(kRasters) * kColours * kLineBytes, 0);
  std::mt19937 rng(5);
  for (int y = 0; y < kRasters; ++y) {
    for (int c = 0; c < kColours; ++c) {
      std::uint8_t* line = data.data() + (static_cast<std::size_t>(y) * kColours + c) * kLineBytes;
      for (int i = 64; i < kLineBytes - 64; ++i) {
        const unsigned density = static_cast<unsigned>((i + 97 * c) % kLineBytes * 200 / kLineBytes);
        std::uint8_t b = 0;
        for (int p = 0; p < 4; ++p) {
          const unsigned level = (rng() & 0xFF) < density ? 1 + rng() % 3 : 0;
          b = static_cast<std::uint8_t>((b << 2) | level);
        }
        line[i] = b;
      }
    }
  }
  return data;
}

int Sink(void*, char*, unsigned int, int) { return 1; }

void BM_DrawData(benchmark::State& state, qrtools::ZothPreset preset) {
  qrtools::ZothHost host;
  host.resources.resources[256] = qrtools::WriteZothModel(Model(preset));
  host.common.lpSendData = Sink;
  std::vector<std::uint8_t> page = Page();
  ZOTHS_IDENTIFIER id{0x21, 1, 1, 4, 0x21};
  ZOTHS_PRINTDATA_INFO data{kLineBytes, kRasters, kColours};
  ZOTHS_OPTION option{0, nullptr, ZOTH_OPTION_VALUE_QUERY};
  ZOTHS_VALUE value{};
  ZOTH_INSTANCE_DEF* instance = nullptr;
  if (ZOTH_StartJob(&instance, &id, &data, &option, &value, &host.common) != 0) {
    state.SkipWithError("job start failed");
    return;
  }
  signed char colors[32] = {};
  for (int c = 0; c < kColours; ++c) colors[c] = static_cast<signed char>(c + 1);
  for (auto _ : state) {
    if (ZOTH_StartPage(instance, 0, colors) != 0) {
      state.SkipWithError("page start failed");
      break;
    }
    for (int y = 0; y < kRasters; ++y) {
      unsigned char* line = page.data() + static_cast<std::size_t>(y) * kColours * kLineBytes;
      ZOTHS_RASTERDATA r{&line, kLineBytes, 1, y};
      if (ZOTH_DrawData(instance, &r) != 0) {
        state.SkipWithError("raster failed");
        break;
      }
    }
    if (ZOTH_EndPage(instance) != 0) {
      state.SkipWithError("page end failed");
      break;
    }
  }
  ZOTH_EndJob(instance);
  state.SetItemsProcessed(state.iterations() * kRasters);
}

BENCHMARK_CAPTURE(BM_DrawData, interleave, qrtools::ZothPreset::kInterleave2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawData, overlap, qrtools::ZothPreset::kOverlap2)->Unit(benchmark::kMillisecond);

}  // namespace
