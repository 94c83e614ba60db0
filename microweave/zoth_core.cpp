// Microweave core: job start and end, page start and end, raster intake and
// the value handlers. The pass loop is in zoth_passloop.cpp.
#include "microweave/zoth_core.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "microweave/zoth_complementcommon.h"
#include "microweave/zoth_layeredht.h"
#include "microweave/zoth_sls.h"

namespace {

constexpr std::int32_t kIntMax = INT_MAX;

// The schedule's answers the pass masks ask for, from the logic engine.
bool SchedUsesPOLIndex(void* c, int index) {
  return MLE_FindPOLIndex(static_cast<const MLE_INSTANCE*>(c), index);
}
int SchedFtransPassCount(void* c) {
  return MLE_GetFtransCalcPassNum(static_cast<const MLE_INSTANCE*>(c));
}
int SchedFtransPOLIndex(void* c) {
  return MLE_GetFtransCalcPOLIndex(static_cast<const MLE_INSTANCE*>(c));
}
int SchedFtransPOL(void* c, int index) {
  return MLE_GetFtransCalcPOL(static_cast<const MLE_INSTANCE*>(c), index);
}
void SchedSetFtransPOLIndex(void* c, int index) {
  MLE_SetFtransCalcPOLIndex(static_cast<MLE_INSTANCE*>(c), index);
}
int SchedFirstNozzleIndex(void* c, int plane) {
  return MLE_GetIndexNozzle(static_cast<const MLE_INSTANCE*>(c), plane);
}

void BindSchedule(ICM_INSTANCE* in) {
  PMM_Schedule& s = in->schedule;
  s.context = in->mle;
  s.usesPOLIndex = SchedUsesPOLIndex;
  s.ftransPassCount = SchedFtransPassCount;
  s.ftransPOLIndex = SchedFtransPOLIndex;
  s.ftransPOL = SchedFtransPOL;
  s.setFtransPOLIndex = SchedSetFtransPOLIndex;
  s.firstNozzleIndex = SchedFirstNozzleIndex;
  s.nozzleWindow = CCMN_EngineNozzleWindow;
}

// Releases the colour-mapping tables.
void FreeTables(ICM_INSTANCE* in) {
  const ZOTH_CALLBACKS* cb = &in->callbacks;
  ZothRelease(cb, in->inkOrder);
  ZothRelease(cb, in->slotTable);
  ZothRelease(cb, in->sourcePlane);
  ZothRelease(cb, in->headInk);
}

// Releases everything the instance holds, then the instance. Works on a
// partly built instance.
void Release(ICM_INSTANCE* in) {
  // The instance keeps its own copy of the callbacks: take a copy to free
  // the instance itself through.
  const ZOTH_CALLBACKS callbacks = in->callbacks;
  const ZOTH_CALLBACKS* cb = &callbacks;
  if (in->writer != nullptr) QRC_Destructor(in->writer);
  if (in->ring != nullptr) RBM_Destructor(in->ring);
  if (in->mle != nullptr) {
    MLE_EndPage(in->mle);
    MLE_Destructor(in->mle);
  }
  if (in->reader != nullptr) RSC_Destructor(in->reader);
  ZothRelease(cb, in->maskedLine);
  ZothRelease(cb, in->zeroLines);
  PMM_Free_POLMask(&in->maskJob, cb);
  FreeTables(in);
  ZothRelease(cb, in->bandBlock);
  ZothRelease(cb, in->switchBlock);
  ZothRelease(cb, in->bottomBlock);
  ZothRelease(cb, in->hposBlock);
  ZothRelease(cb, in->arcBlock);
  if (in->sss != nullptr) SSS_Free(&in->sss, cb);
  LNC_Free(&in->complement, cb);
  cb->free(in);
}

// Allocates a feature block when its switch is set.
template <class T>
int AllocBlock(ICM_INSTANCE* in, std::uint8_t on, T** block, int code) {
  if (on == 0) return 0;
  *block = ZothAllocArray<T>(&in->callbacks, 1);
  return *block == nullptr ? code : 0;
}

// The page failed after the logic engine planned it.
int FailPage(ICM_INSTANCE* in, int rc) {
  MLE_EndPage(in->mle);
  in->state = 4;
  return rc;
}

int PlaneColorIndex(const RSC_ICMData* icm, std::uint8_t code, int from) {
  for (int e = from; e < icm->planeColorCount; ++e) {
    if (icm->planeColors[e] == code) return e;
  }
  return -1;
}

// Colour mapping without nozzle-line grouping: ink order, and with the
// stacked-halftone flag two slots per plane.
int MapColours(ICM_INSTANCE* in, const signed char* colors) {
  const RSC_ICMData* icm = in->icm;
  const bool stacked = icm->stackedHalftone != 0;
  for (int i = 0; i < in->inkOrderSize; ++i) in->inkOrder[i] = 0;
  if (stacked) {
    for (int i = 0; i < in->slotEntries; ++i) in->slotTable[i] = in->sourcePlane[i] = -1;
  }
  int slot = 0;
  for (int p = 0; p < in->planes; ++p) {
    const auto c = static_cast<std::uint8_t>(colors[p]);
    const int e = PlaneColorIndex(icm, c, 0);
    if (e < 0) return ICM_ERR_PLANE_COLOR;
    if (!stacked) {
      in->inkOrder[slot++] = icm->planeEscColors[e];
      continue;
    }
    const int e2 = PlaneColorIndex(icm, c, e + 1);
    if (e2 < 0) return ICM_ERR_PLANE_COLOR;
    // Two slots per plane must fit the tables sized by the colour table.
    if (slot + 2 > in->inkOrderSize || slot + 2 > in->slotEntries) return ICM_ERR_PLANE_COLOR;
    in->inkOrder[slot] = icm->planeEscColors[e];
    in->slotTable[slot] = static_cast<std::int16_t>(slot);
    in->sourcePlane[slot] = static_cast<std::int16_t>(p);
    in->inkOrder[slot + 1] = icm->planeEscColors[e2];
    in->slotTable[slot + 1] = static_cast<std::int16_t>(slot + 1);
    in->sourcePlane[slot + 1] = static_cast<std::int16_t>(p);
    slot += 2;
  }
  return 0;
}

// Nozzle-line grouping (function flag 6): planes grouped into the UND
// table's nozzle lines, rows sorted by their order values.
int GroupByLines(ICM_INSTANCE* in) {
  const ZOTH_CALLBACKS* cb = &in->callbacks;
  const RSC_UNDTable* und = in->icm->und;
  if (und == nullptr || und->rowsPerInk < 1) return ICM_ERR_UND_COLOR;
  const int k = und->count;
  int slots = 0;
  for (int p = 0; p < in->planes; ++p) {
    for (int i = 0; i < k; ++i) {
      if (und->headCodes[i] == in->inkOrder[p]) {
        ++slots;
        break;
      }
    }
  }
  const int rows = und->rowsPerInk;
  in->rowsPerSlot = static_cast<std::int16_t>(rows);
  in->heads = static_cast<std::int16_t>(MLE_GetHeadNum(in->mle));
  in->colourSlots = static_cast<std::int16_t>(slots);
  ZothRelease(cb, in->slotTable);
  ZothRelease(cb, in->sourcePlane);
  ZothRelease(cb, in->headInk);
  in->slotEntries = 0;
  in->headInkCapacity = 0;
  const std::size_t entries = static_cast<std::size_t>(slots) * rows;
  in->slotTable = ZothAllocArray<std::int16_t>(cb, entries);
  in->sourcePlane = ZothAllocArray<std::int16_t>(cb, entries);
  if (entries > 0 && (in->slotTable == nullptr || in->sourcePlane == nullptr)) {
    return ICM_ERR_SLOT_MEMORY;
  }
  in->slotEntries = static_cast<std::int32_t>(entries);
  for (std::size_t i = 0; i < entries; ++i) in->slotTable[i] = in->sourcePlane[i] = -1;
  const int size = in->flags.split ? slots : slots * in->heads;
  in->headInkSize = static_cast<std::int16_t>(size);
  in->headInk = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(size));
  if (size > 0 && in->headInk == nullptr) return ICM_ERR_HEAD_INK_MEMORY;
  in->headInkCapacity = size;
  // Order value of each plane, for the sort below.
  std::int16_t order[32] = {};
  int columns = 0;
  for (int p = 0; p < in->planes; ++p) {
    int kp = -1;
    for (int i = 0; i < k; ++i) {
      if (und->pageCodes[i] == in->inkOrder[p]) {
        kp = i;
        break;
      }
    }
    if (kp < 0) return ICM_ERR_UND_COLOR;
    order[p] = und->firstRows[kp];
    const std::uint8_t line = und->headCodes[kp];
    int l = -1;
    for (int c = 0; c < columns; ++c) {
      if (in->headInk[c] == line) {
        l = c;
        break;
      }
    }
    if (l < 0) {
      if (columns >= slots) return ICM_ERR_UND_COLOR;
      l = columns++;
      in->headInk[l] = line;
    }
    int r = 0;
    while (r < rows && in->slotTable[r * slots + l] >= 0) ++r;
    // A full column would drop the plane's dots: refuse the page instead.
    if (r == rows) return ICM_ERR_UND_COLOR;
    in->slotTable[r * slots + l] = static_cast<std::int16_t>(p);
    in->sourcePlane[r * slots + l] = static_cast<std::int16_t>(p);
  }
  // Exchange sort of each column by ascending order value.
  for (int l = 0; l < slots; ++l) {
    for (int a = 0; a < rows; ++a) {
      if (in->slotTable[a * slots + l] < 0) break;
      for (int b = a + 1; b < rows; ++b) {
        if (in->slotTable[b * slots + l] < 0) break;
        const int pa = in->slotTable[a * slots + l];
        const int pb = in->slotTable[b * slots + l];
        if (order[pb] < order[pa]) {
          in->slotTable[a * slots + l] = static_cast<std::int16_t>(pb);
          in->slotTable[b * slots + l] = static_cast<std::int16_t>(pa);
          std::int16_t t = in->sourcePlane[a * slots + l];
          in->sourcePlane[a * slots + l] = in->sourcePlane[b * slots + l];
          in->sourcePlane[b * slots + l] = t;
        }
      }
    }
  }
  return 0;
}

// Column of an ESC/P colour code among the first head's colour codes of the
// ICM block, -1 when absent.
int ColourColumn(const RSC_ICMData* icm, std::uint8_t code) {
  for (int c = 0; c < icm->colorCount && icm->colorCodes != nullptr; ++c) {
    if (icm->colorCodes[c] == code) return c;
  }
  return -1;
}

// Codes of heads 1.. from the ICM block's per-head colour codes.
void FillHeadRows(ICM_INSTANCE* in) {
  const RSC_ICMData* icm = in->icm;
  const int slots = in->colourSlots;
  if (in->headInkSize <= slots || icm->colorCodes == nullptr) return;
  const int C = icm->colorCount;
  const int H = icm->heads != nullptr ? icm->heads->headCount : 1;
  for (int s = 0; s < slots; ++s) {
    const int col = ColourColumn(icm, in->headInk[s]);
    if (col < 0) continue;
    for (int h = 1; h < in->heads && h < H; ++h) {
      in->headInk[h * slots + s] = icm->colorCodes[h * C + col];
    }
  }
}

// Split nozzle lines: each slot's code is found among the print mode's
// colour codes (one head's worth); its column selects the slot's sub-line
// codes in the split table.
int MapSplitLines(ICM_INSTANCE* in) {
  if (in->colourSlots > static_cast<int>(sizeof in->splitLine / sizeof in->splitLine[0])) {
    return ICM_ERR_SPLIT_COLOR;
  }
  for (int s = 0; s < in->colourSlots; ++s) {
    const int col = ColourColumn(in->icm, in->headInk[s]);
    if (col < 0) return ICM_ERR_SPLIT_COLOR;
    in->splitLine[s] = static_cast<std::int16_t>(col);
  }
  return 0;
}

// The first page's tables when no grouping re-allocates them.
void PlainTables(ICM_INSTANCE* in) {
  const bool stacked = in->icm->stackedHalftone != 0;
  in->rowsPerSlot = 1;
  in->colourSlots = in->colours;
  if (!stacked) {
    for (int i = 0; i < in->slotEntries; ++i) {
      in->slotTable[i] = static_cast<std::int16_t>(i < in->planes ? i : -1);
      in->sourcePlane[i] = static_cast<std::int16_t>(i < in->planes ? i : -1);
    }
  }
  for (int i = 0; i < in->colourSlots && i < in->headInkCapacity; ++i) {
    in->headInk[i] = in->inkOrder[i];
  }
}

std::int32_t RoundToUnit(std::uint32_t u, std::int32_t p) {
  if (p == kIntMax) return p;
  const std::uint32_t v = u * ((static_cast<std::uint32_t>(p) + u / 2) / u);
  return static_cast<std::int32_t>(v);
}

bool StateIn(const ICM_INSTANCE* in, int a, int b) { return in->state == a || in->state == b; }

}  // namespace

void ICM_SetFunctionFlag(ICM_INSTANCE* in) {
  const std::uint32_t f = in->icm->functionFlags;
  ICM_FunctionFlags& x = in->flags;
  x.bandExclusion = (f >> 0) & 1;
  x.autoBottom = (f >> 1) & 1;
  x.topCommand = (f >> 2) & 1;
  x.lineGrouping = (f >> 6) & 1;
  x.maskSwitch = (f >> 7) & 1;
  x.arc = (f >> 8) & 1;
  x.split = (f >> 9) & 1;
  x.colorMono = (f >> 10) & 1;
  x.hposTable = (f >> 13) & 1;
  x.curing = (f >> 14) & 1;
  // A job that takes the head height as its ring keeps the automatic bottom
  // range off for all its pages.
  if (in->headHeightRing) x.autoBottom = 0;
  in->topPending = x.topCommand;
}

int ICM_StartJob(ICM_INSTANCE** out, const ICM_JobDescription* job, const ZOTH_CALLBACKS* callbacks,
                 std::int16_t margin[2]) {
  // 1. The job description.
  if (job->paperSource > 4 || job->pageLength < 1 || job->planes < 1 || job->planes > 32 ||
      job->optionValue < -128 || job->optionValue > 127 || job->bytesPerLine < 1) {
    return ICM_ERR_JOB;
  }
  if (job->pixelShift != nullptr) {
    for (int p = 0; p < job->planes; ++p) {
      if (job->pixelShift[p] < -16 || job->pixelShift[p] > 16) return ICM_ERR_PIXEL_SHIFT;
    }
  }
  // 2. The instance.
  auto* in = static_cast<ICM_INSTANCE*>(callbacks->alloc(static_cast<int>(sizeof(ICM_INSTANCE))));
  if (in == nullptr) return ICM_ERR_INSTANCE_MEMORY;
  callbacks->set(in, 0, sizeof(ICM_INSTANCE));
  in->state = 1;
  in->callbacks = *callbacks;
  const ZOTH_CALLBACKS* cb = &in->callbacks;
  in->identifier.printModeId = job->printModeId;
  in->identifier.paperSource = job->paperSource;
  in->bytesPerLine = job->bytesPerLine;
  in->pageLength = job->pageLength;
  in->planes = job->planes;
  in->ringFactor = 1;
  in->optionValue = job->optionValue;
  in->pixelShift = job->pixelShift;
  in->optionFlags = job->optionFlags;
  in->lastDataRaster = -1;
  in->switchingPositions[0] = in->switchingPositions[1] = kIntMax;
  int rc = 0;
  auto fail = [&](int code) {
    Release(in);
    return code;
  };
  // 3. The complement front (all methods off), the model resource and the
  // print mode's ICM block. A partly built front is released with the rest.
  rc = LNC_Allocate(&in->complement, cb);
  if (rc != 0) return fail(rc);
  rc = RSC_Constructor(&in->reader, &in->identifier, cb);
  if (rc != 0) return fail(rc);
  rc = RSC_GetICMResourceData(in->reader, &in->icm);
  if (rc != 0) return fail(rc);
  ICM_SetFunctionFlag(in);
  RSC_ICMData* icm = in->icm;
  // 4. Head-height override (option bit 1) of a mode with the automatic
  // bottom range: the range goes off for the job and the ring takes the
  // logic engine's head height once the engine is built (below). Without
  // function flag 1 the option changes nothing.
  if ((in->optionFlags & ZOTH_OPTION_HEAD_HEIGHT) != 0 && in->flags.autoBottom) {
    in->headHeightRing = 1;
    in->flags.autoBottom = 0;
  }
  // Colour/mono switching divides by the record's period and moves the head
  // by its mono offset. Split lines need the reader's split table.
  if (in->flags.colorMono &&
      (icm->switching == nullptr || icm->switching->period < 1 || icm->switching->monoOffset < 0)) {
    return fail(ICM_ERR_SWITCHING_RECORD);
  }
  // Layered halftone: one ring plane group per halftone index, each group a
  // full set of the page's planes (the job declares groups x planes).
  const int groups = LHT_GetHalftoneIndexMax(in->reader->lht) + 1;
  if (groups > 32 || in->planes % groups != 0) return fail(ICM_ERR_LAYER_GROUPS);
  in->ringFactor = static_cast<std::uint8_t>(groups);
  in->planes = static_cast<std::int16_t>(in->planes / groups);
  // 5. Feature blocks.
  if ((rc = AllocBlock(in, in->flags.bandExclusion, &in->bandBlock, ICM_ERR_BLOCK0_MEMORY)) != 0 ||
      (rc = AllocBlock(in, in->flags.colorMono, &in->switchBlock, ICM_ERR_BLOCK10_MEMORY)) != 0 ||
      (rc = AllocBlock(in, in->flags.autoBottom, &in->bottomBlock, ICM_ERR_BLOCK1_MEMORY)) != 0 ||
      (rc = AllocBlock(in, in->flags.hposTable, &in->hposBlock, ICM_ERR_BLOCK13_MEMORY)) != 0 ||
      (rc = AllocBlock(in, in->flags.arc, &in->arcBlock, ICM_ERR_BLOCK8_MEMORY)) != 0) {
    return fail(rc);
  }
  // 6. Shift settings.
  rc = RSC_TransferSss(&in->sss, in->reader);
  if (rc != 0) return fail(rc);
  // 7. Colours and the ink order.
  in->colours = icm->stackedHalftone != 0 ? icm->planeColorCount : in->planes;
  if (in->colours < 1 || in->colours > 32) return fail(ICM_ERR_PLANE_COLOR);
  in->inkOrder = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(in->colours));
  if (in->inkOrder == nullptr) return fail(ICM_ERR_INK_ORDER_MEMORY);
  in->inkOrderSize = in->colours;
  // 8. Slot tables and head ink table (re-allocated per page by grouping).
  const int headCount = icm->heads != nullptr ? icm->heads->headCount : 0;
  if (!in->flags.lineGrouping) {
    in->rowsPerSlot = 1;
    in->heads = static_cast<std::int16_t>(headCount);
    in->colourSlots = in->colours;
    in->slotTable = ZothAllocArray<std::int16_t>(cb, static_cast<std::size_t>(in->colours));
    in->sourcePlane = ZothAllocArray<std::int16_t>(cb, static_cast<std::size_t>(in->colours));
    if (in->slotTable == nullptr || in->sourcePlane == nullptr) return fail(ICM_ERR_SLOT_MEMORY);
    in->slotEntries = in->colours;
    const int size = in->flags.split ? in->colours : in->colours * headCount;
    in->headInk = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(size));
    if (in->headInk == nullptr) return fail(ICM_ERR_HEAD_INK_MEMORY);
    in->headInkSize = static_cast<std::int16_t>(size);
    in->headInkCapacity = size;
  }
  // 9. The logic engine.
  rc = MLE_Constructor(&in->mle, in->optionValue, cb, in->reader);
  if (rc != 0) return fail(rc);
  in->heads = static_cast<std::int16_t>(MLE_GetHeadNum(in->mle));
  BindSchedule(in);
  if (in->headHeightRing) {
    // The head height counts the colour offsets as the job's gap
    // adjustment moves them.
    icm->ringRasters = static_cast<std::uint32_t>(MLE_GetHeadheight(in->mle));
  } else {
    // The model's ring count was checked against the unadjusted colour
    // offsets; the job's gap adjustment can spread them a few rasters
    // further apart, and a pass must still find all its rasters in the
    // ring. The ring (and with it the buffering end) grows by that much.
    icm->ringRasters += static_cast<std::uint32_t>(MLE_GetGapSpreadGrowth(in->mle));
  }
  // 10. Lines of one 14-byte raster command.
  std::int16_t lines = 1;
  if (icm->escFlag4 != 0) {
    int most = 0;
    for (int h = 0; h < headCount; ++h) {
      if (icm->heads->headNozzles[h] > most) most = icm->heads->headNozzles[h];
    }
    if (in->flags.split && icm->split != nullptr && icm->split->factor > 0) most /= icm->split->factor;
    lines = static_cast<std::int16_t>(most);
  }
  // 11. Pass masks.
  in->maskJob.icm = icm;
  in->maskJob.planes = in->planes;
  in->maskJob.heads = in->heads;
  in->maskJob.planeCodes = in->inkOrder;
  rc = PMM_Alloc_POLMaskWork(&in->maskJob.pol, icm->polKindCount, icm->polKinds, icm->overlapCount, cb);
  if (rc != 0) return fail(rc);
  rc = PMM_Alloc_POLMaskPattern(&in->maskJob, &in->schedule, cb);
  if (rc != 0) return fail(rc);
  // 12. The ring buffer, the masked line and the zero lines.
  std::int32_t lineSize = 0;
  rc = RBM_Constructor(&in->ring, in->bytesPerLine, in->planes, in->ringFactor,
                       static_cast<std::int32_t>(icm->ringRasters), in->reader, &lineSize, cb);
  if (rc != 0) return fail(rc);
  in->lineSize = lineSize;
  in->repeat = RBM_GetRepeatNum(in->ring);
  // Two spare bytes: the even padding of an odd line stays inside.
  in->maskedLine = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(lineSize) + 2);
  if (in->maskedLine == nullptr) return fail(ICM_ERR_MASKED_LINE_MEMORY);
  in->zeroLines = ZothAllocArray<std::uint8_t>(
      cb, static_cast<std::size_t>(in->repeat < 1 ? 1 : in->repeat) * (static_cast<std::size_t>(lineSize) + 2));
  if (in->zeroLines == nullptr) return fail(ICM_ERR_ZERO_LINE_MEMORY);
  // 13. The command writer (lines are at most lineSize + 1 bytes after padding).
  rc = QRC_Constructor(&in->writer, cb, in->reader, lineSize + 2, lines);
  if (rc != 0) return fail(rc);
  // 14. The margin pair.
  const MLE_RESOURCE* heads = icm->heads;
  in->verticalBase = (in->flags.arc && icm->arc != nullptr) ? icm->arc->numerator
                                                             : icm->verticalResolution;
  if (heads != nullptr && icm->modelResolution != 0) {
    in->margin[0] = static_cast<std::int16_t>(static_cast<std::int32_t>(in->verticalBase) *
                                              heads->valueFigure1 / icm->modelResolution);
    in->margin[1] = static_cast<std::int16_t>(static_cast<std::int32_t>(in->verticalBase) *
                                              heads->valueFigure2 / icm->modelResolution);
  }
  margin[0] = in->margin[0];
  margin[1] = in->margin[1];
  *out = in;
  return 0;
}

int ICM_StartPage(ICM_INSTANCE* in, std::int32_t leftOffset, const signed char* colors) {
  if (in->state != 1) return ICM_ERR_STATE_START_PAGE;
  in->state = 2;
  if (colors == nullptr || leftOffset < 0) {
    in->state = 4;
    return ICM_ERR_PAGE_ARGS;
  }
  ICM_SetFunctionFlag(in);
  const RSC_ICMData* icm = in->icm;
  // Every halftone group repeats the first group's colour codes: a host that
  // sends other planes there has not laid out its rasters by group.
  for (int i = in->planes; i < in->planes * in->ringFactor; ++i) {
    if (colors[i] != colors[i % in->planes]) {
      in->state = 4;
      return ICM_ERR_LAYER_GROUPS;
    }
  }
  int rc = MapColours(in, colors);
  if (rc == 0 && in->flags.lineGrouping) {
    rc = GroupByLines(in);
  } else if (rc == 0) {
    PlainTables(in);
  }
  if (rc == 0) FillHeadRows(in);
  if (rc == 0 && in->flags.split) rc = MapSplitLines(in);
  if (rc != 0) {
    in->state = 4;
    return rc;
  }
  // 7. Page counters.
  in->rastersStored = in->rastersAccounted = in->nextRaster = in->passesEmitted = 0;
  in->pageExtended = in->lastPass = in->modeChanged = in->noDataSent = 0;
  in->lastDataRaster = -1;
  const std::int64_t working = static_cast<std::int64_t>(in->pageLength) - icm->ignoreTop - icm->ignoreBottom;
  // A page needs a printable raster: roll paper grows the page in steps of
  // this length, and a weave that starts above the page plans even without.
  // Negative ignore counts must not take it past what 32 bits hold.
  if (working < 1 || working > kIntMax) {
    in->state = 4;
    return ICM_ERR_JOB;
  }
  in->workingLength = static_cast<std::int32_t>(working);
  in->printableLength = in->workingLength;
  if (in->switchBlock != nullptr) {
    // Colour printing with nothing recorded; the mono ink's slot by its
    // ESC/P code.
    ICM_Switching& sw = *in->switchBlock;
    sw.state = 1;
    sw.passCount = 0;
    sw.position[0] = sw.position[1] = kIntMax;
    sw.nextSlot = 0;
    sw.selectedSlot = -1;
    const auto code = static_cast<std::uint8_t>(icm->switching->monoCode);
    for (int i = 0; i < in->colourSlots && i < in->headInkCapacity; ++i) {
      if (in->headInk[i] == code) {
        sw.selectedSlot = static_cast<std::int16_t>(i);
        break;
      }
    }
  }
  // 8. The logic engine's page.
  std::int32_t start = 0;
  rc = MLE_StartPage(in->mle, in->workingLength, in->colours, in->inkOrder, 0, &start);
  if (rc != 0) {
    in->state = 4;
    return rc;
  }
  // 9. Plan, masks, buffering end.
  rc = MLE_CreateSchedulingTable(in->mle, 0, &in->passPosition);
  if (rc != 0) return FailPage(in, rc);
  in->maskJob.planes = in->planes;
  in->maskJob.heads = in->heads;
  in->maskJob.planeCodes = in->inkOrder;
  rc = PMM_ReAlloc_POLMaskPattern(&in->maskJob, &in->schedule, &in->callbacks);
  if (rc != 0) return FailPage(in, rc);
  ICM_Updata_Bufferingarea(in);
  // 10. Per-page feature blocks.
  if (in->hposBlock != nullptr) *in->hposBlock = ICM_HposStep{};
  if (in->bottomBlock != nullptr && in->flags.autoBottom) {
    in->bottomBlock->armed = 1;
    rc = MLE_GetAutoBottomRange(in->mle, &in->bottomBlock->start, &in->bottomBlock->length);
    if (rc != 0) return FailPage(in, rc);
  }
  // 11. The ring buffer's page; the work masks turn with the page's copies
  // (back to the work byte on a page without sub-byte remainder, so that a
  // previous page's shift does not stay).
  std::int32_t shift = 0;
  rc = RBM_StartPage(in->ring, leftOffset, 0, 0, 0, 0, &shift);
  if (rc != 0) return FailPage(in, rc);
  if (in->maskJob.pol.workCount == 1) {
    PMM_ShiftPOLMaskPattern(&in->maskJob.pol, icm->overlapCount, icm->bitsPerPixel, in->repeat, shift);
  }
  // 12. The writer's page and the arc block.
  rc = QRC_StartPage(in->writer, start);
  if (rc != 0) return FailPage(in, rc);
  if (in->arcBlock != nullptr && in->flags.arc) {
    in->arcBlock->count = 0;
    in->arcBlock->last = start;
    ICM_Calc_ARC_vpos(in, MLE_GetVPos(in->mle));
  }
  // 13. The initialising commands, with the top-position command when asked.
  const bool top = in->topPending && in->identifier.paperSource == 2 &&
                   (in->optionFlags & ZOTH_OPTION_TOP_POSITION) != 0;
  if (top) in->topPending = 0;
  rc = QRC_SendInitializeCommand(in->writer, in->passPosition, top ? 1 : 0);
  if (rc != 0) return FailPage(in, rc);
  return 0;
}

int ICM_DrawData(ICM_INSTANCE* in, const ICM_RasterRecord* r) {
  if (in->state != 2) return ICM_ERR_STATE_DRAW;
  const std::int32_t f = r->firstRaster;
  const int n = r->count;
  if (r->planes == nullptr || n < 1 || n > 2 || f < in->nextRaster) {
    in->state = 3;
    return ICM_ERR_RASTER;
  }
  for (int i = 0; i < n; ++i) {
    if (r->planes[i] == nullptr) {
      in->state = 3;
      return ICM_ERR_RASTER;
    }
  }
  const std::int64_t T = in->icm->ignoreTop;
  if (in->identifier.paperSource == 3) {
    // Roll paper: the page grows in steps of its first printable length.
    const std::int64_t need = static_cast<std::int64_t>(f) + n;
    if (need > in->workingLength) {
      const std::int64_t P = in->printableLength;
      const std::int64_t cap = static_cast<std::int64_t>(kIntMax) - T;
      std::int64_t grown = (need + P - 1) / P * P;
      if (P >= cap - f - n || grown > cap) {
        grown = cap;
        if (cap - f < n) {
          in->state = 3;
          return ICM_ERR_RASTER;
        }
      }
      in->workingLength = static_cast<std::int32_t>(grown);
      in->pageExtended = 1;
    }
  } else if (in->nextRaster >= in->pageLength) {
    in->state = 3;
    return ICM_ERR_RASTER;
  }
  const std::int64_t E = T + in->workingLength;
  int rc = 0;
  // Blank rasters for the gap before f.
  for (std::int64_t g = in->nextRaster < T ? T : in->nextRaster; g < f && g < E; ++g) {
    RBM_SetBlankRasterdata(in->ring, in->rastersStored);
    ++in->rastersStored;
    ++in->rastersAccounted;
    rc = ICM_Draw_Rasterdata(in);
    if (rc != 0) {
      in->state = 3;
      return rc;
    }
  }
  for (int i = 0; i < n; ++i) {
    const std::int64_t raster = static_cast<std::int64_t>(f) + i;
    if (raster < T || raster >= E) continue;
    std::uint8_t has = 0;
    rc = RBM_SetRasterdata(in->ring, in->rastersStored, static_cast<std::int32_t>(r->bytesPerLine),
                           r->planes, i, in->planes, &has);
    if (rc != 0) {
      in->state = 3;
      return rc;
    }
    if (has != 0) in->lastDataRaster = in->rastersStored;
    ++in->rastersStored;
    ++in->rastersAccounted;
    if (in->topPending && has != 0) {
      rc = QRC_SendTCCommand(in->writer, in->passPosition);
      if (rc != 0) {
        in->state = 3;
        return rc;
      }
      in->topPending = 0;
    }
    rc = ICM_Draw_Rasterdata(in);
    if (rc != 0) {
      in->state = 3;
      return rc;
    }
  }
  in->nextRaster = f + n;
  return 0;
}

int ICM_EndPage(ICM_INSTANCE* in) {
  if (in->state == 3) {
    MLE_EndPage(in->mle);
    in->state = 4;
    return 0;
  }
  if (in->state != 2) return ICM_ERR_STATE_END_PAGE;
  in->state = 1;
  const bool roll = in->identifier.paperSource == 3;
  const std::int32_t ring = static_cast<std::int32_t>(in->icm->ringRasters);
  int rc = 0;
  while (in->rastersStored < in->workingLength) {
    // On roll paper the page is as long as the paper allows: once the ring
    // has moved past the last raster with data no later pass can print a
    // dot (a pass reads only rasters still in the ring), so padding stops.
    if (roll && (in->lastPass != 0 ||
                 static_cast<std::int64_t>(in->rastersStored) - ring > in->lastDataRaster)) {
      break;
    }
    RBM_SetBlankRasterdata(in->ring, in->rastersStored);
    ++in->rastersStored;
    ++in->rastersAccounted;
    rc = ICM_Draw_Rasterdata(in);
    if (rc != 0) return FailPage(in, rc);
  }
  if (in->rastersStored >= in->workingLength) {
    if (roll) ICM_Updata_Bufferingarea(in);
    rc = ICM_Draw_Rasterdata(in);
    if (rc != 0) return FailPage(in, rc);
  }
  MLE_EndPage(in->mle);
  return 0;
}

void ICM_EndJob(ICM_INSTANCE* in) {
  if (in->state == 2 || in->state == 3) MLE_EndPage(in->mle);
  Release(in);
}

void ICM_AbortJob(ICM_INSTANCE* in) { ICM_EndJob(in); }

// --- Value handlers ---------------------------------------------------------

namespace {

struct BandJobRecord {
  std::int32_t unused0;
  std::int32_t top;
  std::int32_t unused1;
  std::uint8_t upper;
  std::uint8_t lower;
  std::uint8_t autoLower;
};

int GetBandJob(ICM_INSTANCE* in, BandJobRecord* out) {
  if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
  if (!MLE_BRS(in->mle)) return ICM_ERR_BANDING_OFF;
  if (in->flags.bandExclusion) return ICM_ERR_BAND_EXCLUDED;
  out->upper = MLE_BRSUpper(in->mle) ? 1 : 0;
  out->autoLower = MLE_BRSAutoLower(in->mle) ? 1 : 0;
  out->lower = MLE_BRSLower(in->mle) ? 1 : 0;
  if (out->lower == 0 && out->autoLower != 0) out->lower = 1;
  out->top = in->identifier.paperSource == 2 ? in->icm->ignoreTop : 0;
  return 0;
}

int GetBandPage(ICM_INSTANCE* in, std::int32_t* out) {
  if (in->state != 2) return ICM_ERR_STATE_GET;
  if (!MLE_BRS(in->mle)) return ICM_ERR_BANDING_OFF;
  if (in->flags.bandExclusion) return ICM_ERR_BAND_EXCLUDED;
  std::int32_t lower = 0;
  std::int32_t gap = 0;
  if (MLE_IsBRSCalculationMethod(in->mle)) {
    int rc = MLE_BRSCorrectLowerPosition(in->mle, &lower);
    if (rc != 0) return rc;
    rc = MLE_BRSPositioningGap(in->mle, &gap);
    if (rc != 0) return rc;
  } else {
    std::int32_t second = 0;
    const int rc = MLE_GetHTMaskSwitchingPosition(in->mle, &lower, &second);
    if (rc != 0) return rc;
    lower = second;
  }
  if (lower != kIntMax) {
    if (in->rasterUnit != 0) {
      lower = RoundToUnit(in->rasterUnit, lower);
    } else if ((lower & 1) != 0) {
      lower += 1;
    }
  }
  out[0] = lower;
  out[2] = gap;
  return 0;
}

int GetSwitching(ICM_INSTANCE* in, ZOTHS_SWITCHING_POSITION* out) {
  if (in->state != 2) return ICM_ERR_STATE_GET;
  std::int32_t first = 0;
  std::int32_t second = 0;
  const int rc = MLE_GetHTMaskSwitchingPosition(in->mle, &first, &second);
  if (rc != 0) return rc;
  if (in->rasterUnit != 0) {
    first = RoundToUnit(in->rasterUnit, first);
    second = RoundToUnit(in->rasterUnit, second);
  } else if (second != kIntMax && (second & 1) != 0 && MLE_BRS(in->mle)) {
    second += 1;
  }
  in->switchingPositions[0] = first;
  in->switchingPositions[1] = second;
  out->count = 2;
  out->positions = in->switchingPositions;
  return 0;
}

// Get id 508: the enable byte, then the shift count at the next 32-bit
// boundary.
struct ShiftEnable {
  std::uint8_t enable;
  alignas(4) std::int16_t count;
};
static_assert(offsetof(ShiftEnable, count) == 4);
struct ShiftList {
  std::int16_t unused;
  std::int16_t resolution;
  std::int16_t count;
  std::int16_t* shifts;
};

// Page length change (set id 1), before the first pass of the page.
int SetPageLength(ICM_INSTANCE* in, std::int32_t length) {
  if (in->state != 2 || in->passesEmitted != 0) return ICM_ERR_STATE_SET;
  std::int32_t minimum = 0;
  int rc = MLE_GetMinLength(in->mle, &minimum);
  if (rc != 0) return rc;
  if (length < minimum) return ICM_ERR_BELOW_MINIMUM;
  const std::int64_t working = static_cast<std::int64_t>(length) - in->icm->ignoreTop - in->icm->ignoreBottom;
  // The same printable length as the page start asks for.
  if (working < 1 || working > kIntMax) return ICM_ERR_BELOW_MINIMUM;
  rc = MLE_ReCreateSchedulingTable(in->mle, static_cast<std::int32_t>(working));
  if (rc == 0) rc = PMM_ReAlloc_POLMaskPattern(&in->maskJob, &in->schedule, &in->callbacks);
  if (rc != 0) {
    in->state = 3;
    return rc;
  }
  in->pageLength = length;
  in->workingLength = static_cast<std::int32_t>(working);
  in->printableLength = in->workingLength;
  in->passPosition = MLE_GetVPos(in->mle);
  ICM_Updata_Bufferingarea(in);
  return 0;
}

}  // namespace

int ICM_GetValue(ICM_INSTANCE* in, int id, void* out) {
  switch (id) {
    case 0:
      return GetBandJob(in, static_cast<BandJobRecord*>(out));
    case 1:
      return GetBandPage(in, static_cast<std::int32_t*>(out));
    case 6: {
      if (in->state != 2) return ICM_ERR_STATE_GET;
      return MLE_GetMinLength(in->mle, static_cast<std::int32_t*>(out));
    }
    case 7:
      return GetSwitching(in, static_cast<ZOTHS_SWITCHING_POSITION*>(out));
    case 8: {
      if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
      if (in->icm->useHead.count == 0) return ICM_ERR_NO_USE_HEAD;
      *static_cast<ZOTHS_USE_HEAD**>(out) = &in->icm->useHead;
      return 0;
    }
    case 9: {
      if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
      return MLE_GetPreBuffringRasterPos(in->mle, static_cast<std::int32_t*>(out));
    }
    case 508: {
      auto* r = static_cast<ShiftEnable*>(out);
      r->enable = static_cast<std::uint8_t>(in->sss != nullptr ? SSS_GetEnable(in->sss) : 0);
      r->count = static_cast<std::int16_t>(in->sss != nullptr ? SSS_GetShiftNum(in->sss) : 0);
      return 0;
    }
    case 509: {
      auto* r = static_cast<ShiftList*>(out);
      if (in->sss == nullptr) {
        r->resolution = 0;
        r->count = 0;
        return 0;
      }
      r->resolution = static_cast<std::int16_t>(SSS_GetShiftResolution(in->sss));
      r->count = static_cast<std::int16_t>(SSS_GetShiftNum(in->sss));
      if (r->shifts == nullptr) return r->count > 0 ? ICM_ERR_GET : 0;
      for (int i = 0; i < r->count; ++i) r->shifts[i] = static_cast<std::int16_t>(SSS_GetShift(i, in->sss));
      return 0;
    }
    default:
      return ICM_ERR_GET;
  }
}

int ICM_SetValue(ICM_INSTANCE* in, int id, const void* value) {
  std::uint32_t word = 0;
  in->callbacks.copy(&word, const_cast<void*>(value), 4);
  switch (id) {
    case 0:
      if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_SET;
      if (word == 0) return ICM_ERR_RASTER_UNIT;
      in->rasterUnit = word;
      return 0;
    case 1:
      return SetPageLength(in, static_cast<std::int32_t>(word));
    default:
      return ICM_ERR_SET;
  }
}

int ICM_ChangeSpecification(ICM_INSTANCE* in, std::int32_t, std::int32_t) {
  if (in->state != 2) return ICM_ERR_MODE_CHANGE_STATE;
  return ICM_ERR_MODE_CHANGE_OFF;  // changing the print mode within a page is never switched on
}

int ICM_GetValue_MIR(ICM_INSTANCE* in, const MLE_MIR** out) {
  if (in->state != 2) return ICM_ERR_STATE_GET;
  if (in->passesEmitted != 0) return ICM_ERR_PASS_EMITTED;
  return MLE_GetMIR(in->mle, out);
}

int ICM_GetValue_LOSS_NOZZLE_COMPLEMENT(const ICM_INSTANCE* in) {
  return StateIn(in, 1, 2) ? 0 : ICM_ERR_STATE_GET;
}

int ICM_SetValue_PMC_PARAM(ICM_INSTANCE* in, std::uint16_t lossNozzleMax) {
  if (in->state != 1) return ICM_ERR_STATE_GET;
  return LNC_SetLossNozzleMax(lossNozzleMax, in->complement);
}

int ICM_GetValue_DOTSIZE(const ICM_INSTANCE* in, std::uint8_t* out) {
  if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
  *out = QRC_GetDotSize(in->writer);
  return 0;
}

int ICM_GetValue_IGNORERASTER(const ICM_INSTANCE* in, std::int32_t out[2]) {
  if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
  out[0] = in->icm->ignoreTop;
  out[1] = in->icm->ignoreBottom;
  return 0;
}

int ICM_GetValue_VERTICAL_DENOMI(const ICM_INSTANCE* in, std::int16_t* out) {
  if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
  *out = in->verticalBase;
  return 0;
}

int ICM_GetValue_NEXTMW_SCHEDULE(const ICM_INSTANCE* in, std::int32_t out[2]) {
  if (in->state != 2) return ICM_ERR_STATE_GET;
  out[0] = in->passPosition + MLE_GetOffsetNozzleMax(in->mle);
  const std::int32_t a = in->bufferingEnd - 1;
  const std::int32_t b = in->pageLength - 1;
  out[1] = a < b ? a : b;
  return 0;
}

int ICM_GetValue_OFFAREA(const ICM_INSTANCE* in, std::int16_t out[2]) {
  if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
  out[0] = in->margin[0];
  out[1] = in->margin[1];
  return 0;
}

int ICM_GetValue_CURING(ICM_INSTANCE* in, std::int32_t out[4]) {
  if (in->state != 2) return ICM_ERR_STATE_GET;
  if (in->passesEmitted != 0) return ICM_ERR_PASS_EMITTED;
  const std::int32_t factor =
      (in->flags.split && in->icm->split != nullptr) ? in->icm->split->factor : 1;
  const std::int32_t product = MLE_GetNozzlePitchIncludedNozzleInfo(in->mle) * factor;
  if ((product & 0xFFFF) == 0) return ICM_ERR_STATE_GET;
  out[0] = MLE_GetVPos(in->mle) - MLE_GetHeadTopPosition(in->mle);
  out[1] = in->bufferingEnd;
  out[2] = in->flags.curing ? 1 : 0;
  out[3] = product;
  return 0;
}

int ICM_GetValue_POLMASKNUM(const ICM_INSTANCE* in, std::uint8_t* out) {
  if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
  const int n = PMM_CountPOLMaskSetNum(&in->maskJob.pol);
  if (n < 0) return ICM_ERR_POL_SET_COUNT;
  *out = static_cast<std::uint8_t>(n);
  return 0;
}

bool ICM_IsStatusBeforeStartPage(const ICM_INSTANCE* in) { return in->state == 1; }

int ICM_GetValue_POLMASKSET(const ICM_INSTANCE* in, ICM_POLMaskSetRecord* record) {
  if (!StateIn(in, 1, 2)) return ICM_ERR_STATE_GET;
  const PMM_POLMaskInfo& pol = in->maskJob.pol;
  const int n = PMM_CountPOLMaskSetNum(&pol);
  if (record->items == nullptr || n < 0 || record->count != n) return ICM_ERR_GET;
  const bool work = pol.workCount != 0 && pol.workValues != nullptr;
  record->work = work ? static_cast<std::uint8_t>(pol.workValues[0]) : 255;
  record->inverseWork = work ? static_cast<std::uint8_t>(~pol.workValues[0]) : 0;
  int filled = 0;
  for (int i = 0; i < pol.setCount; ++i) {
    const PMM_POLMaskSet& set = pol.sets[i];
    if (set.kindIndex == -1) continue;
    if (filled >= record->count) return ICM_ERR_POL_SET_COUNT;
    std::int32_t size = set.patternSize;
    std::int32_t rows = set.rowCount;
    if (set.kindFlags != 0 && PMM_CheckKindGradationDispersionPOL(set.kindFlags)) {
      size *= in->icm->variantCount;
      rows *= in->icm->variantCount;
    }
    record->items[filled++] = ICM_POLMaskSetItem{set.kindIndex, size, set.rowWidth, rows, set.pattern, set.inverse};
  }
  return filled < record->count ? ICM_ERR_POL_SET_FILLED : 0;
}

int ICM_SetOn_Rasterdata_forLayeredHT(ICM_INSTANCE* in) { return RBM_SetOn_Rasterdata_forLayeredHT(in->ring); }
