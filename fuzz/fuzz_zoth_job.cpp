// Fuzz target of whole microweave jobs through the engine's entry points.
// Byte 0 picks a preset model, bytes 1 to 6 vary its mode (bits per dot,
// run-length threshold, raster command form, ignore counts, overlap and
// repeat divisor, colour offsets, ring length) and the job (paper source,
// page length, left offset); the rest is a sequence of raster calls
// {raster step, count, fill byte, data bytes}. The layered presets send two
// halftone groups of planes; on the colour/mono preset byte 6 can record a
// switch to mono (the ring's searches never find one). Whatever the engine accepts
// must print without reading outside its buffers, every refusal must be a
// code, and the job end must release everything.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "microweave/zoth_core.h"
#include "microweave/zoth_types.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace {

constexpr std::int32_t kLengths[] = {1, 7, 40, 100, 333, 1000, 21543311};
constexpr int kLineBytes = 9;
constexpr qrtools::ZothPreset kMore[] = {qrtools::ZothPreset::kLayered, qrtools::ZothPreset::kStackedLayers,
                                         qrtools::ZothPreset::kColorMono};

int Sink(void*, char*, unsigned int, int) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  constexpr std::size_t all = sizeof(qrtools::kAllZothPresets) / sizeof(qrtools::kAllZothPresets[0]);
  constexpr std::size_t more = sizeof(kMore) / sizeof(kMore[0]);
  const std::size_t pick = data[0] % (all + more);
  const qrtools::ZothPreset preset = pick < all ? qrtools::kAllZothPresets[pick] : kMore[pick - all];
  qrtools::ZothModelDesc model = qrtools::MakeZothPreset(preset, 1, 4);
  // Page colours and halftone groups of the job.
  const int colours = preset == qrtools::ZothPreset::kStackedLayers ? 2 : model.modes[0].colorCount;
  const int groups = model.modes[0].layered.has_value() ? 2 : 1;
  model.check = false;
  qrtools::ZothModeDesc& mode = model.modes[0];
  mode.bitsPerPixel = static_cast<std::int16_t>(1 + (data[1] & 1));
  mode.runLength = static_cast<std::int8_t>(static_cast<std::int8_t>(data[1]) >> 2);
  if (data[2] & 1) mode.escFlags |= 0x4;
  if (data[2] & 2) mode.overlap = static_cast<std::int16_t>(1 + (data[2] >> 2) % 4);
  if (data[2] & 0x40) mode.repeatDivisor = static_cast<std::int16_t>(720 >> (data[2] >> 4 & 3));
  for (qrtools::ZothSourceDesc& s : mode.sources) {
    s.ignoreTop = data[3] % 5;
    s.ignoreBottom = (data[3] >> 3) % 5;
    s.ringRasters = static_cast<std::uint32_t>(static_cast<int>(s.ringRasters) + static_cast<std::int8_t>(data[4]) % 9);
  }
  if (data[4] & 0x80 && !mode.colorOffsets.empty()) mode.colorOffsets[0] = static_cast<std::int16_t>(data[4] & 3);
  qrtools::ResetZothAlloc();
  {
    qrtools::ZothHost host;
    host.common.lpSendData = Sink;
    host.resources.resources[256] = qrtools::WriteZothModel(model);
    const std::uint32_t source = (data[5] & 1) ? 3 : 1;
    ZOTHS_IDENTIFIER id{0x21, source, 1, 4, 0x21};
    const auto planes = static_cast<std::int16_t>(colours * groups);
    // The sheet page is padded to its length at the page end: the roll length
    // only with roll paper, which stops padding after the data.
    ZOTHS_PRINTDATA_INFO info{kLineBytes, kLengths[(data[5] >> 1) % (source == 3 ? 7 : 6)], planes};
    ZOTHS_OPTION option{0, nullptr, ZOTH_OPTION_VALUE_QUERY};
    ZOTHS_VALUE value{};
    ZOTH_INSTANCE_DEF* instance = nullptr;
    const int rc = ZOTH_StartJob(&instance, &id, &info, &option, &value, &host.common);
    if (rc != 0) {
      if (rc < 1 || rc > 1003) std::abort();
    } else {
      signed char colors[32] = {};
      for (int p = 0; p < planes; ++p) colors[p] = static_cast<signed char>(p % colours + 1);
      int r = ZOTH_StartPage(instance, data[6] % 40, colors);
      if (r == 0 && preset == qrtools::ZothPreset::kColorMono && (data[6] & 0x80) != 0) {
        ICM_RecordColorMonoSwitch(reinterpret_cast<ICM_INSTANCE*>(instance), (data[6] & 0x3F) * 4);
      }
      std::vector<unsigned char> line(static_cast<std::size_t>(planes) * kLineBytes * 2);
      std::int32_t raster = 0;
      for (std::size_t at = 7; r == 0 && at + 3 <= size; at += 3) {
        raster += data[at] % 17;
        const auto count = static_cast<std::int16_t>(1 + (data[at + 1] & 1));
        for (std::size_t i = 0; i < line.size(); ++i) {
          line[i] = (i * 7 + data[at + 1]) % 5 == 0 ? data[at + 2] : 0;
        }
        unsigned char* lines[2] = {line.data(), line.data() + line.size() / 2};
        ZOTHS_RASTERDATA rd{lines, kLineBytes, count, raster};
        r = ZOTH_DrawData(instance, &rd);
        raster += count;
        if (r < 0 || r > 1003) std::abort();
      }
      if (ZOTH_EndPage(instance) < 0) std::abort();
      ZOTH_EndJob(instance);
    }
    if (host.resources.outstanding != 0) std::abort();
  }
  if (qrtools::ZothAllocState().live != 0) std::abort();
  return 0;
}
