// Fuzz target of the microweave engine's model resource reader. The first
// input byte picks how the rest is used:
//   0: the rest is the expanded resource;
//   1: the rest (its bytes 4 to 8 replaced by the container's) is
//      compressed into the container, which the host expands before the
//      reader sees it (as the print-job core does);
//   2: a preset (byte 1) in a version (byte 2), then patches of the written
//      resource: groups of three bytes {offset low, offset high, value}.
// Bytes 3 and 4 of the input (when present) choose the print mode id's low
// byte and the paper source. Whatever the reader accepts must pass its own
// unit checks again and be released without a leak.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "microweave/zoth_resource.h"
#include "tools/lib/resource_compressor.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace {

struct Version {
  int major;
  int minor;
};
constexpr Version kVersions[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 0}};

std::vector<std::uint8_t> FromPreset(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return {};
  constexpr std::size_t presets =
      sizeof(qrtools::kAllZothPresets) / sizeof(qrtools::kAllZothPresets[0]);
  const qrtools::ZothPreset preset = qrtools::kAllZothPresets[data[0] % presets];
  const Version v = kVersions[data[1] % 5];
  qrtools::ZothModelDesc model = qrtools::MakeZothPreset(preset, v.major, v.minor);
  if (!qrtools::ZothModelFitsVersion(model, v.major, v.minor)) return {};
  std::vector<std::uint8_t> bytes = qrtools::WriteZothModel(model);
  for (std::size_t i = 2; i + 3 <= size; i += 3) {
    const std::size_t at = (data[i] | (data[i + 1] << 8)) % bytes.size();
    bytes[at] = data[i + 2];
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  qrtools::ResetZothAlloc();
  qrtools::ZothHost host;
  host.resources.maxExpanded = 1u << 20;
  std::vector<std::uint8_t> rest(data + 1, data + size);
  std::uint32_t mode = 0x21;
  std::uint32_t source = 1;
  switch (data[0] % 3) {
    case 0:
      host.resources.resources[256] = rest;
      break;
    case 1: {
      // The expanded data after the 9-byte header starts with the
      // container's signature; the input's bytes 9 and on follow it.
      if (rest.size() < 9) return 0;
      std::vector<std::uint8_t> expanded = {0xAB, 0xB0, 0xA0};
      expanded.insert(expanded.end(), rest.begin() + 9, rest.end());
      host.resources.resources[256] =
          qrtools::MakeZothContainer(expanded, {rest[0], rest[1], rest[2], rest[3]});
      break;
    }
    default:
      host.resources.resources[256] = FromPreset(rest.data(), rest.size());
      // Mostly the preset's own mode and source, sometimes others.
      if (size > 4 && (data[3] & 0xF0) == 0xF0) {
        mode = data[3] & 0x3F;
        source = data[4] % 6;
      }
      break;
  }
  RSC_IDENTIFIER id{mode, source};
  RSC_Reader* reader = nullptr;
  const int rc = RSC_Constructor(&reader, &id, &host.callbacks);
  if (rc == 0) {
    MLE_RESOURCE* mle = nullptr;
    RSC_ICMData* icm = nullptr;
    RSC_GetMLEResourceData(reader, &mle);
    RSC_GetICMResourceData(reader, &icm);
    const int nozzles = RSC_VirtualNozzleCount(mle);
    for (int u = 0; u < mle->unitCount; ++u) {
      if (RSC_CheckUnit(&mle->units[u], nozzles, icm->overlapCount, icm->polMaskSetCount) != 0) {
        std::abort();  // a unit the checks refuse reached the blocks
      }
    }
    RSC_Destructor(reader);
  } else if (reader != nullptr) {
    std::abort();  // a failure stored a reader
  }
  if (qrtools::ZothAllocState().live != 0) std::abort();  // leaked blocks
  if (host.resources.outstanding != 0) std::abort();      // resource not handed back
  return 0;
}
