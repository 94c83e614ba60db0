// Decoder geometry from the microweave model resource (see escp2_decoder.h).
// Kept apart from the decoder so that the decoder itself needs nothing of
// the engine's sources.
#include <algorithm>
#include <vector>

#include "microweave/zoth_resource.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/zoth_test_host.h"

namespace qrtools {

int LoadEscpGeometry(const std::vector<std::uint8_t>& resource, std::uint32_t printModeId,
                     std::uint32_t paperSource, int microweaveType, EscpGeometry* out) {
  ZothHost host;
  host.resources.resources[256] = resource;
  RSC_IDENTIFIER id{printModeId, paperSource};
  RSC_Reader* reader = nullptr;
  if (const int rc = RSC_Constructor(&reader, &id, &host.callbacks)) return rc;
  const RSC_ICMData* icm = reader->icm;
  const MLE_RESOURCE* mle = reader->mle;
  const RSC_ESCData* esc = reader->esc;
  EscpGeometry g;
  const int heads = std::max<int>(1, mle->headCount);
  const int C = icm->colorCount;
  // Planes: the first head's colours, in the model's order.
  for (int c = 0; c < C; ++c) g.planeCodes.push_back(icm->colorCodes[c]);
  // Head starts: nozzle counts of the heads before, less their overlaps.
  int start = 0;
  for (int h = 0; h < heads; ++h) {
    g.headStart.push_back(start);
    if (mle->headNozzles != nullptr && h < mle->headCount) start += mle->headNozzles[h];
    if (mle->headOverlap != nullptr && h + 1 < mle->headCount) start -= mle->headOverlap[h];
  }
  int pitch = 1;
  if (microweaveType >= 0 && microweaveType < 4 && mle->unitIndex[microweaveType] >= 0 &&
      mle->unitIndex[microweaveType] < mle->unitCount)
    pitch = mle->units[mle->unitIndex[microweaveType]].nozzlePitch;
  g.nozzlePitch = pitch;
  const RSC_RBMData* rbm = reader->rbm;
  const int repeat = rbm->repeatDivisor > 0 ? rbm->dotCount / rbm->repeatDivisor : 0;
  g.dotStep = (repeat == 1 || repeat == 2 || repeat == 4 || repeat == 8 || repeat == 16) ? repeat : 1;
  // What the command writer sends from the ESC block: ESC ( D with r and
  // the low bytes of r / divisor, ESC ( e with the dot size.
  if (esc->baseResolution > 0 && esc->verticalDivisor > 0 && esc->horizontalDivisor > 0) {
    g.resolution = esc->baseResolution;
    g.nozzleSpacing = (esc->baseResolution / esc->verticalDivisor) & 0xFF;
    g.dotSpacing = (esc->baseResolution / esc->horizontalDivisor) & 0xFF;
  }
  g.dotSize = esc->dotSize;
  // Colour codes per head (H x C); with split nozzle lines each colour of
  // each head prints through m sub-lines whose codes the split table holds
  // ((head x C + colour) x m + sub-line; 255: no sub-line there). The writer
  // may replace a code through its remap table.
  const RSC_SplitTable* split = icm->split;
  const int m = split != nullptr ? std::max<int>(1, split->factor) : 1;
  const int tableHeads = std::max<int>(0, mle->headCount);
  // The colour place of a model code: the remapped code, whose ESC i the
  // writer sends with 3 bits per dot.
  auto place = [&](int model, int plane, int head, int offset, int lineStep, int subLine) {
    // The last matching remap entry wins, as in the writer.
    EscpColourPlace c{model, plane, head, offset, lineStep, subLine, esc->bitsPerPixel};
    if ((esc->escFlags & RSC_ESC_REMAP) != 0 && esc->remap != nullptr)
      for (int k = 0; k < esc->remap->count; ++k)
        if (esc->remap->codes[k] == model) {
          c.code = esc->remap->replacements[k];
          c.bits = 3;
        }
    return c;
  };
  // Colour offsets. The model gives each colour's first-nozzle offset r, and
  // a larger r puts the colour's nozzles higher on the head: the colour
  // prints -r rasters from the head position. The head position is that of
  // the colour(s) with the smallest r, so the offsets are normalised to make
  // the largest (-r) zero and all others negative. The offsets are added to
  // raster numbers as they stand (the head position, the head starts times
  // the pitch and the offsets are all in rasters). The decoder does not know
  // which colours a page uses nor the job's gap adjustment: it places every
  // colour of the model relative to the whole colour list, unadjusted.
  std::vector<int> offsets(static_cast<std::size_t>(C), 0);
  if (mle->colorNozzleOffset != nullptr && C > 0) {
    const int least = *std::min_element(mle->colorNozzleOffset, mle->colorNozzleOffset + C);
    for (int c = 0; c < C; ++c) offsets[static_cast<std::size_t>(c)] = least - mle->colorNozzleOffset[c];
  }
  for (int h = 0; h < heads; ++h) {
    for (int c = 0; c < C; ++c) {
      const int offset = offsets[static_cast<std::size_t>(c)];
      if (split == nullptr) {
        g.colours.push_back(place(icm->colorCodes[h * C + c], c, h, offset, 1, 0));
        continue;
      }
      if (h >= tableHeads || split->codes == nullptr) continue;
      for (int k = 0; k < m; ++k) {
        const std::uint8_t model = split->codes[(static_cast<std::size_t>(h) * C + c) * m + k];
        if (model == 255) continue;
        g.colours.push_back(place(model, c, h, offset, m, k));
      }
    }
  }
  RSC_Destructor(reader);
  *out = std::move(g);
  return 0;
}

}  // namespace qrtools
