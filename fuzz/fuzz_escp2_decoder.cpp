// Fuzz target of the printer stream decoder: the first byte chooses plain or
// packet mode and the unit conversions, the rest is the stream. Pages are
// bounded to 4096 x 4096 dots; the preview and its PNG are made of each.
#include <cstddef>
#include <cstdint>

#include "tools/lib/escp2_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  qrtools::EscpGeometry g;
  g.colours = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 1, 3}};
  g.planeCodes = {0, 1, 2};
  g.headStart = {0, 8};
  g.nozzlePitch = (data[0] & 2) ? 0 : 2;
  if (data[0] & 4) {
    g.columnDpi = 720;
    g.rowDpi = 720;
  }
  qrtools::EscpDecodeOptions o;
  o.packets = (data[0] & 1) != 0;
  o.maxReports = 16;
  o.maxColumns = 4096;
  o.maxRasters = 4096;
  const qrtools::EscpDecodeResult r = qrtools::DecodeEscp(data + 1, size - 1, g, o);
  (void)qrtools::SummarizeEscp(r);
  for (const auto& page : r.pages) (void)qrtools::EncodePng(qrtools::RenderPreview(page, 8));
  return 0;
}
