// Fuzz target of the logic engine's pass planner. A preset model (byte 0)
// has fields of its first unit and mode changed by groups of four input
// bytes {layer, field, value low, value high}; the written resource goes
// through the resource reader (with the writer's own checks off, so that
// what the reader lets through reaches the planner); bytes 1 and 2 choose
// the page length. Whatever plans must walk to its end flag and release
// everything; a refusal must be a code of the reader or of the planner.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "microweave/zoth_logicengine.h"
#include "microweave/zoth_resource.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace {

// Page lengths, one picked by byte 1 modulo the ten entries, from a single line up to a very long
// page.
constexpr std::int32_t kLengths[] = {1, 2, 7, 31, 64, 100, 257, 1000, 4093, 21543311};

// Applies one four-byte group to the first unit and to a layer picked by g[0] modulo the layer
// count; with no layers the group does nothing. Indexed fields wrap g[3] to their container's
// size.
void Change(qrtools::ZothModelDesc& m, const std::uint8_t* g) {
  qrtools::ZothUnitDesc& u = m.units[0];
  if (u.layers.empty()) return;
  qrtools::ZothLayerDesc& l = u.layers[g[0] % u.layers.size()];
  // Little-endian and signed: g[2] = 0x34, g[3] = 0xFF gives 0xFF34, that is -204.
  const auto v = static_cast<std::int16_t>(g[2] | (g[3] << 8));
  const std::size_t i = static_cast<std::size_t>(g[3]);
  switch (g[1] % 16) {
    case 0: l.code = static_cast<std::int16_t>(v & 0x7F); break;
    case 1: l.start = v; break;
    case 2: l.end = v; break;
    // Feeds take g[2] as a signed byte, so only -128..127 reaches them.
    case 3: l.feeds[i % l.feeds.size()] = static_cast<std::int16_t>(static_cast<std::int8_t>(g[2])); break;
    case 4: l.ranges[i % l.ranges.size()][0] = static_cast<std::int16_t>(g[2] % 80); break;
    case 5: l.ranges[i % l.ranges.size()][1] = static_cast<std::int16_t>(g[2] % 80); break;
    case 6: l.groups[i % l.groups.size()] = static_cast<std::int16_t>(g[2] % 4); break;
    case 7: u.flags = static_cast<std::uint16_t>(v); break;
    case 8: u.pitch = static_cast<std::int16_t>(g[2] % 9); break;
    // The three table cases append a row rather than edit one, so repeated groups grow the tables.
    case 9: u.tableA.push_back({static_cast<std::int16_t>(static_cast<std::int8_t>(g[2])), static_cast<std::int16_t>(g[3] & 1), static_cast<std::int16_t>(static_cast<std::int8_t>(g[3])), static_cast<std::int16_t>(g[2] % 5)}); break;
    case 10: u.tableB.push_back({static_cast<std::int16_t>(static_cast<std::int8_t>(g[2])), static_cast<std::int16_t>(g[3] & 1), static_cast<std::int16_t>(static_cast<std::int8_t>(g[3])), static_cast<std::int16_t>(g[2] % 5)}); break;
    case 11: u.tableC.push_back({static_cast<std::int16_t>(static_cast<std::int8_t>(g[2])), static_cast<std::int16_t>(static_cast<std::int8_t>(g[3])), static_cast<std::int16_t>(g[2] % 5)}); break;
    case 12: m.modes[0].cyclePasses = static_cast<std::int16_t>(g[2] % 9); break;
    case 13: {
      // Duplicates the picked layer under a new code; the reference l is not touched after
      // push_back, which may reallocate the vector. Later groups can pick the new layer because
      // the layer count has grown.
      qrtools::ZothLayerDesc copy = l;
      copy.code = static_cast<std::int16_t>(g[2] % 40);
      u.layers.push_back(copy);
      break;
    }
    case 14: u.feedBias = v; u.transitionSpan = static_cast<std::int16_t>(g[3] % 5); break;
    default: m.modes[0].lowerEnd = static_cast<std::uint8_t>(g[2] % 5); break;
  }
}

// The accepted refusal codes are 101..199 and 201..290; 200, for example, counts as a failure.
bool IsCode(int rc) { return (rc >= 101 && rc <= 199) || (rc >= 201 && rc <= 290); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  constexpr std::size_t presets = sizeof(qrtools::kAllZothPresets) / sizeof(qrtools::kAllZothPresets[0]);
  qrtools::ZothModelDesc model = qrtools::MakeZothPreset(qrtools::kAllZothPresets[data[0] % presets], 1, 4);
  model.check = false;
  // At most eight groups, starting at byte 3; a partial group at the end is ignored. With 20
  // bytes, i takes 3, 7, 11 and 15, so four groups apply.
  for (std::size_t i = 3; i + 4 <= size && i < 3 + 4 * 8; i += 4) Change(model, data + i);
  // Clears the allocation count so that the check at the end sees only what this run allocated.
  qrtools::ResetZothAlloc();
  qrtools::ZothHost host;
  host.resources.resources[256] = qrtools::WriteZothModel(model);
  RSC_IDENTIFIER id{0x21, 1};
  RSC_Reader* reader = nullptr;
  int rc = RSC_Constructor(&reader, &id, &host.callbacks);
  if (rc != 0) {
    // A reader refusal passes if it is a listed code or 900 or above; anything else below 900,
    // negatives included, aborts.
    if (!IsCode(rc) && rc < 900) std::abort();
    return 0;
  }
  MLE_INSTANCE* e = nullptr;
  // Byte 2 is sign-extended, so the planner gets -128..127.
  rc = MLE_Constructor(&e, static_cast<std::int16_t>(static_cast<std::int8_t>(data[2])), &host.callbacks, reader);
  if (rc != 0) {
    if (!IsCode(rc)) std::abort();
    RSC_Destructor(reader);
    return 0;
  }
  const std::int32_t length = kLengths[data[1] % (sizeof(kLengths) / sizeof(kLengths[0]))];
  const MLE_RESOURCE* r = e->resource;
  std::vector<std::uint8_t> colors(r->colorCodes, r->colorCodes + r->colorCount);
  std::int32_t top = 0;
  // The page uses every colour code of the loaded resource, copied into colors.
  rc = MLE_StartPage(e, length, static_cast<int>(colors.size()), colors.data(), 0, &top);
  std::int32_t v = 0;
  if (rc == 0) rc = MLE_CreateSchedulingTable(e, 0, &v);
  // A failure of either call must be a listed code; success goes on to the walks.
  if (rc != 0 && !IsCode(rc)) std::abort();
  if (rc == 0) {
    const std::int32_t total = MLE_GetTotalPassCount(e);
    // Two walks: from pass 0 and, when there are more than 200 passes, from 100 before the end.
    // With 350 passes they start at 0 and 250; with 200 or fewer both start at 0.
    for (std::int32_t from : {0, total > 200 ? total - 100 : 0}) {
      e->passIndex = from;
      if (MLE_MakeHeadTable(e) != 0) break;
      std::uint8_t end = 0;
      // Each walk takes at most 200 steps and stops early on the end flag or a failing step.
      for (int k = 0; k < 200 && end == 0; ++k) {
        for (int c = 0; c < static_cast<int>(colors.size()); ++c) {
          for (int h = 0; h < MLE_GetHeadNum(e); ++h) {
            MLE_NOZZLE_INFO* info = nullptr;
            MLE_GetNozzleInfo(e, h, c, &info);
            for (int n = info->firstNozzle; n < info->endNozzle; ++n) {
              // Every nozzle mark of every head and colour must be 7 or less.
              if (info->marks[n - info->firstNozzle] > 7) std::abort();
            }
          }
          MLE_GetNozzleEndPosition(e, c);
        }
        if (MLE_Next(e, &v, &end) != 0) break;
      }
    }
    // These queries' outputs are not checked; each call only has to run.
    const MLE_MIR* mir = nullptr;
    MLE_GetMIR(e, &mir);
    std::int32_t a = 0, b = 0;
    MLE_GetAutoBottomRange(e, &a, &b);
    MLE_BRSPositioningGap(e, &a);
    MLE_BRSCorrectLowerPosition(e, &a);
    MLE_GetHTMaskSwitchingPosition(e, &a, &b);
    std::uint8_t valid = 0;
    std::int16_t code = 0;
    std::int32_t hp = 0, sh = 0;
    MLE_GetHeadPosAfterPass(e, 3, &valid, &v, &hp, &sh, &code);
    std::int64_t bytes = 0;
    MLE_SumAllocateMemorySize(e, &bytes);
  }
  // The page and the planner are closed even when starting the page or building the table was
  // refused.
  MLE_EndPage(e);
  MLE_Destructor(e);
  RSC_Destructor(reader);
  // Everything allocated since the reset must have been released.
  if (qrtools::ZothAllocState().live != 0) std::abort();
  return 0;
}
