// Fuzz target of the simple transform path. Input: a control block
//   0     resource length r (the resource follows the control block; 0 takes
//         a well-formed resource built from the control bytes)
//   1     bytes per line (1..32), 2 planes (1..4), 3 bit length, 4 ESC i form,
//   5     left offset, 6 lines per band (built resource), 7 threshold
// then the resource bytes, then raster records of 3 bytes each {first
// raster step, count, bytes-per-line slack} followed by the raster data.
// Every call must answer 0 or a code, never read or write out of bounds, and
// the instance must release everything.
#include <cstdint>
#include <vector>

#include "microweave/zoth_transform.h"
#include "tools/lib/zoth_test_host.h"
#include "tools/lib/zoth_transform_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8 || size > (1u << 16)) return 0;
  qrtools::ResetZothAlloc();
  qrtools::ZothHost host;
  std::size_t at = 8;
  const std::size_t r = data[0];
  std::vector<std::uint8_t> rsc;
  if (r == 0) {
    qrtools::TransformResourceDesc desc;
    desc.lineNum = 1u + data[6] % 8u;
    desc.rle = static_cast<std::int8_t>(data[7]);
    desc.inks = {{0, 1}, {1, 2}, {2, 4}, {3, 8}};
    rsc = qrtools::WriteTransformResource(desc);
  } else {
    if (size - at < r) return 0;
    rsc.assign(data + at, data + at + r);
    at += r;
  }
  host.resources.resources[STR_RESOURCE_ID] = rsc;
  const int bytes = 1 + data[1] % 32;
  const auto planes = static_cast<std::int16_t>(1 + data[2] % 4);
  RSC_IDENTIFIER ids{1, 0};
  ZOTHS_PRINTDATA_INFO sizes{bytes, 200, planes};
  signed char shifts[32] = {};
  ZOTHS_OPTION option{0, shifts, 0};
  ZOTHS_VALUE value{};
  STM_INSTANCE* in = nullptr;
  if (STM_Constructor(&in, &ids, &sizes, &option, &value, &host.callbacks) != 0) return 0;
  std::uint32_t bits = data[3] % 3;
  STM_SetValue(in, 2, &bits);
  const std::uint8_t form = data[4] % 3;
  STM_SetValue(in, 100, &form);
  signed char colors[32] = {0, 1, 2, 3};
  if (STM_StartPage(in, data[5], colors) == 0) {
    std::int32_t first = 0;
    std::vector<std::uint8_t> line;
    while (size - at >= 3) {
      first += data[at] % 8;
      const auto count = static_cast<std::int16_t>(data[at + 1] % 3);
      const std::uint32_t stride = static_cast<std::uint32_t>(bytes) + data[at + 2] % 3 - 1;
      at += 3;
      const std::size_t need = static_cast<std::size_t>(stride) * static_cast<std::size_t>(planes);
      line.assign(need, 0);
      for (std::size_t i = 0; i < need && at < size; ++i) line[i] = data[at++];
      unsigned char* ptrs[2] = {line.data(), line.data()};
      ICM_RasterRecord rec{ptrs, stride, first, count, 0};
      if (STM_DrawRasterData(in, &rec) != 0) break;
      first += count;
    }
    STM_EndPage(in);
  }
  STM_EndJob(in);
  if (qrtools::ZothAllocState().live != 0) __builtin_trap();
  return 0;
}
