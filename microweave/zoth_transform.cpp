// Simple transform path: instance, page, raster intake, band output and the
// value handlers (layout and units in zoth_transform.h).
#include "microweave/zoth_transform.h"

#include <climits>

#include "microweave/zoth_escpcommand.h"
#include "microweave/zoth_logicengine.h"

namespace {

// Marks an unset position. The switching positions start at it, and a lower position equal to it
// is left unaligned.
constexpr std::int32_t kIntMax = INT_MAX;

// The value-query flag decides whether the constructor builds the model reader and logic engine,
// which the page calls and most queries need.
bool QueryOn(const STM_INSTANCE* in) { return (in->option.flags & ZOTH_OPTION_VALUE_QUERY) != 0; }

// Lines per band from the transform resource. Every raster index is reduced modulo this, so a band
// line is rasterCount % LineNum.
std::int32_t LineNum(const STM_INSTANCE* in) {
  return static_cast<std::int32_t>(STR_GetLineNum(in->transformRsc));
}

// Releases everything the instance holds, then the instance (partly built
// instances included).
void Release(STM_INSTANCE* in) {
  // The callbacks are copied to the stack because the last step frees the instance that holds
  // them.
  const ZOTH_CALLBACKS callbacks = in->callbacks;
  const ZOTH_CALLBACKS* cb = &callbacks;
  if (in->writer != nullptr) QRC_Destructor_for_STM(in->writer);
  // The logic engine's page is ended before the engine is destroyed, and the engine goes before
  // the reader it was built with.
  if (in->logicEngine != nullptr) {
    MLE_EndPage(in->logicEngine);
    MLE_Destructor(in->logicEngine);
  }
  if (in->reader != nullptr) RSC_Destructor(in->reader);
  STR_Destructor(in->transformRsc, cb);
  // Each per-plane array is checked before indexing, because a failed construction or first page
  // can leave it unallocated.
  for (int p = 0; p < in->planes; ++p) {
    if (in->bands != nullptr) ZothRelease(cb, in->bands[p]);
    if (in->leftEdge != nullptr) ZothRelease(cb, in->leftEdge[p]);
    if (in->rightMargin != nullptr) ZothRelease(cb, in->rightMargin[p]);
  }
  ZothRelease(cb, in->bands);
  ZothRelease(cb, in->leftEdge);
  ZothRelease(cb, in->rightMargin);
  ZothRelease(cb, in->nullRaster);
  ZothRelease(cb, in->lineMask);
  ZothRelease(cb, in->escpColors);
  cb->free(in);
}

// Position p aligned to the raster unit u: ((p + u / 2) / u) x u, unsigned.
std::int32_t Align(std::uint32_t u, std::int32_t p) {
  // Rounds to the nearest multiple, with halves going up: u 4 turns p 5 into 4 and p 6 into 8.
  return static_cast<std::int32_t>(u * ((static_cast<std::uint32_t>(p) + u / 2) / u));
}

// Allocates the per-plane edge and margin arrays and the line masks.
int AllocLineTables(STM_INSTANCE* in) {
  const ZOTH_CALLBACKS* cb = &in->callbacks;
  const auto lines = static_cast<std::size_t>(LineNum(in));
  const auto planes = static_cast<std::size_t>(in->planes);
  // Allocates one colour byte per plane, plus one edge and one margin entry per plane and band
  // line. A failed allocation returns at once, and the constructor's Release frees what was made.
  in->escpColors = ZothAllocArray<std::uint8_t>(cb, planes);
  if (in->escpColors == nullptr) return STM_ERR_COLOR_MEMORY;
  in->leftEdge = ZothAllocArray<std::int32_t*>(cb, planes);
  in->rightMargin = ZothAllocArray<std::int32_t*>(cb, planes);
  if (in->leftEdge == nullptr || in->rightMargin == nullptr) return STM_ERR_EDGE_MEMORY;
  for (std::size_t p = 0; p < planes; ++p) {
    in->leftEdge[p] = ZothAllocArray<std::int32_t>(cb, lines);
    in->rightMargin[p] = ZothAllocArray<std::int32_t>(cb, lines);
    if (in->leftEdge[p] == nullptr || in->rightMargin[p] == nullptr) return STM_ERR_EDGE_MEMORY;
  }
  // One mask word per band line with one bit per plane, which is why the constructor allows at
  // most 32 planes.
  in->lineMask = ZothAllocArray<std::uint32_t>(cb, lines);
  return in->lineMask == nullptr ? STM_ERR_MASK_MEMORY : 0;
}

// Band buffers and the null raster, sized at the first page.
int AllocBands(STM_INSTANCE* in) {
  const ZOTH_CALLBACKS* cb = &in->callbacks;
  // Worked in 64 bits. bytesPerLine 100 and bitLength 2 give unit 4 and stride 105, and at 64
  // lines a band of 6720 bytes.
  const std::int64_t unit = static_cast<std::int64_t>(in->bitLength) * in->bitLength;
  const std::int64_t stride = in->bytesPerLine + unit + 1;
  const std::int64_t band = stride * LineNum(in);
  // The band size must fit an int32 because it is kept in bandBytes and used to clear each band.
  if (band > INT_MAX) return STM_ERR_BAND_MEMORY;
  in->unitBytes = static_cast<std::int32_t>(unit);
  in->stride = static_cast<std::int32_t>(stride);
  in->bandBytes = static_cast<std::int32_t>(band);
  in->bands = ZothAllocArray<std::uint8_t*>(cb, static_cast<std::size_t>(in->planes));
  if (in->bands == nullptr) return STM_ERR_BAND_MEMORY;
  for (int p = 0; p < in->planes; ++p) {
    in->bands[p] = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(band));
    if (in->bands[p] == nullptr) return STM_ERR_BAND_MEMORY;
  }
  in->nullRaster = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(stride));
  return in->nullRaster == nullptr ? STM_ERR_BAND_MEMORY : 0;
}

// State 4 ends the instance: page calls fail from then on, and only the destructor or STM_EndJob
// release it.
int FailStart(STM_INSTANCE* in, int rc) {
  in->state = 4;
  return rc;
}

// State 3 marks a failed page. STM_EndPage or STM_EndJob then end the logic engine's page and move
// to state 4.
int FailDraw(STM_INSTANCE* in, int rc) {
  in->state = 3;
  return rc;
}

// Stores the bytes src[n..bytesPerLine) into the band line from leftEdge
// on, shifted right by leftBits bits; the bits shifted out of the last byte
// go into one more byte.
void StoreShifted(const STM_INSTANCE* in, const std::uint8_t* src, std::int32_t n, std::uint8_t* dst) {
  const std::int32_t count = in->bytesPerLine - n;
  const int s = in->leftBits;
  // With no bit shift the bytes are copied unchanged and no carry byte is written.
  if (s == 0) {
    in->callbacks.copy(dst, const_cast<std::uint8_t*>(src + n), count);
    return;
  }
  unsigned prev = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const unsigned b = src[n + i];
    // The cast keeps the low 8 bits. With s 2, source bytes 0xFF 0x0F give 0x3F and 0xC3, then the
    // carry 0xC0.
    dst[i] = static_cast<std::uint8_t>((prev << (8 - s)) | (b >> s));
    prev = b;
  }
  // The carry byte lies one past count. The stride's spare bytes leave room for it after leftEdge.
  dst[count] = static_cast<std::uint8_t>(prev << (8 - s));
}

// Takes one raster: each plane's line is measured and stored shifted.
void TakeRaster(STM_INSTANCE* in, const std::uint8_t* source, std::uint32_t sourceStride) {
  const ZOTH_CALLBACKS* cb = &in->callbacks;
  const std::int32_t line = in->rasterCount % LineNum(in);
  // Mask bits are cleared first and set only for planes found with data, so a reused band line
  // never keeps the previous band's bits.
  in->lineMask[line] = 0;
  for (int p = 0; p < in->planes; ++p, source += sourceStride) {
    auto* src = const_cast<std::uint8_t*>(source);
    // The memSearch result is taken as the count of leading bytes to skip. A value at or past
    // bytesPerLine leaves the plane blank on this line and its band line untouched.
    const std::int32_t n = cb->memSearch(src, in->bytesPerLine);
    if (n >= in->bytesPerLine) continue;
    in->lineMask[line] |= 1u << p;
    in->leftEdge[p][line] = in->leftBytes + n;
    std::uint8_t* bandLine = in->bands[p] + static_cast<std::int64_t>(line) * in->stride;
    // The whole line is cleared so the previous band's bytes cannot remain around the shifted
    // data. memRSearch over the full stride then gives the trailing count the band output drops.
    cb->set(bandLine, 0, static_cast<unsigned int>(in->stride));
    StoreShifted(in, src, n, bandLine + in->leftEdge[p][line]);
    in->rightMargin[p][line] = cb->memRSearch(bandLine, in->stride);
  }
}

// The a lines of plane p from byte x on (the null raster for absent ones).
const std::uint8_t* BandLine(const STM_INSTANCE* in, int p, std::int32_t k, std::int32_t x) {
  // Lines where this plane had no data are read from the null raster instead, which is why it is
  // one stride long.
  if ((in->lineMask[k] & (1u << p)) == 0) return in->nullRaster;
  return in->bands[p] + static_cast<std::int64_t>(k) * in->stride + x;
}

// Sends plane p of the band (a lines, from byte x, w bytes per line).
int SendPlane(STM_INSTANCE* in, int p, std::int32_t a, std::int32_t x, std::int32_t w) {
  QRC_Writer* wr = in->writer;
  const int color = in->escpColors[p];
  if (STR_GetRle(in->transformRsc) != 0) {
    // Coded lines are w2 bytes (w rounded up to even); the band line always
    // ends in at least one zero byte, so the extra byte is inside it.
    const std::int32_t w2 = w + (w & 1);
    const std::int64_t raw = static_cast<std::int64_t>(a) * w2;
    std::int64_t predicted = 0;
    // Prediction stops once it exceeds the raw size. At 64 lines of w2 10, the coded path is taken
    // only if all lines together predict at most 640 bytes.
    for (std::int32_t k = 0; k < a && predicted <= raw; ++k) {
      predicted += QRC_ClacRunLengthEncodingSize(wr, BandLine(in, p, k, x), w2);
    }
    if (predicted <= raw) {
      std::int64_t total = 0;
      for (std::int32_t k = 0; k < a; ++k) {
        // Lines absent from the mask are coded as null lines of w2 bytes instead of being read
        // from the band.
        const std::int32_t coded = (in->lineMask[k] & (1u << p)) != 0
                                       ? QRC_EncodeRastergraphics(wr, BandLine(in, p, k, x), w2)
                                       : QRC_EncodeNullRastergraphics(wr, w2);
        if (coded < 0) return QRC_ERR_MULTI_RANGE;
        total += coded;
      }
      int rc = QRC_SendRasterImage_head_stm(wr, 0, color, w2, static_cast<std::int32_t>(total), a, 1,
                                            in->bitLength, in->escForm);
      if (rc == 0) rc = QRC_SendRasterImage_data_multi(wr, nullptr);
      return rc;
    }
  }
  // Raw path: the header gives w bytes per line and a x w bytes in all, then each line follows
  // from byte x.
  int rc = QRC_SendRasterImage_head_stm(wr, 0, color, w, a * w, a, 0, in->bitLength, in->escForm);
  for (std::int32_t k = 0; k < a && rc == 0; ++k) {
    rc = QRC_SendRasterImage_data_multi(wr, BandLine(in, p, k, x));
  }
  return rc;
}

// Ends the logic engine's page (option flag bit 4).
void EndLogicPage(STM_INSTANCE* in) {
  if (in->logicEngine != nullptr) MLE_EndPage(in->logicEngine);
}

}  // namespace

int STM_Constructor(STM_INSTANCE** out, const RSC_IDENTIFIER* ids, const ZOTHS_PRINTDATA_INFO* sizes,
                    const ZOTHS_OPTION* option, ZOTHS_VALUE* value, const ZOTH_CALLBACKS* callbacks) {
  if (ids == nullptr || sizes == nullptr || option == nullptr || option->pixel_shift == nullptr)
    return STM_ERR_NULL_JOB;
  const bool query = (option->flags & ZOTH_OPTION_VALUE_QUERY) != 0;
  // At most 32 planes fit the one-bit-per-plane line mask. A nonzero option value or any nonzero
  // pixel shift is refused.
  if (sizes->bytes_per_line < 1 || sizes->page_length < 1 || sizes->planes < 1 || sizes->planes > 32 ||
      option->value != 0)
    return STM_ERR_JOB;
  for (int p = 0; p < sizes->planes; ++p) {
    if (option->pixel_shift[p] != 0) return STM_ERR_JOB;
  }
  // With the value-query flag, paper sources 0 to 4 are accepted; otherwise only 0 is.
  if (query ? ids->paperSource > 4 : ids->paperSource != 0) return STM_ERR_JOB;
  STM_INSTANCE* in = ZothAllocArray<STM_INSTANCE>(callbacks, 1);
  if (in == nullptr) return STM_ERR_MEMORY;
  in->path = 1;
  in->state = 1;
  // The instance keeps its own copy of the callbacks, and every later allocation and release goes
  // through that copy.
  in->callbacks = *callbacks;
  const ZOTH_CALLBACKS* cb = &in->callbacks;
  in->modeId = ids->printModeId;
  in->paperSource = ids->paperSource;
  // The identifiers are copied into the instance because the model reader keeps a pointer to them,
  // so the caller's ids need not outlive this call.
  in->identifier = *ids;
  in->bytesPerLine = sizes->bytes_per_line;
  in->pageLength = sizes->page_length;
  in->planes = sizes->planes;
  in->option = {option->value, option->pixel_shift, option->flags};
  in->switchPos[0] = in->switchPos[1] = kIntMax;
  // Every failure after the allocation goes through Release, which frees the partly built
  // instance.
  auto fail = [&](int rc) {
    Release(in);
    return rc;
  };
  int rc = STR_Constructor(&in->transformRsc, cb);
  if (rc != 0) return fail(rc);
  if (query) {
    // Order matters: the reader uses the copied identifiers, the ICM data comes from the reader,
    // and the logic engine is built on the reader.
    if ((rc = RSC_Constructor(&in->reader, &in->identifier, cb)) != 0) return fail(rc);
    if ((rc = RSC_GetICMResourceData(in->reader, &in->icmData)) != 0) return fail(rc);
    if ((rc = MLE_Constructor(&in->logicEngine, in->option.value, cb, in->reader)) != 0) return fail(rc);
  }
  if ((rc = QRC_Constructor_for_STM(&in->writer, cb, STR_GetRle(in->transformRsc))) != 0) return fail(rc);
  if (value != nullptr) value->value1 = value->value2 = 0;
  in->escForm = 1;
  // Line tables come after the transform resource because their sizes depend on its lines per
  // band.
  if ((rc = AllocLineTables(in)) != 0) return fail(rc);
  *out = in;
  return 0;
}

void STM_Destructor(STM_INSTANCE* in) {
  // In states 2 and 3 a page is open, so nothing is freed here; STM_EndJob closes it first.
  if (in == nullptr || (in->state != 1 && in->state != 4)) return;
  Release(in);
}

void STM_EndJob(STM_INSTANCE* in) {
  if (in == nullptr) return;
  // An open or failed page has its logic page ended and moves to state 4, so the destructor then
  // releases everything.
  if (in->state == 2 || in->state == 3) {
    EndLogicPage(in);
    in->state = 4;
  }
  STM_Destructor(in);
}

int STM_StartPage(STM_INSTANCE* in, std::int32_t leftOffset, const signed char* colors) {
  // Any state other than 1, including an already open page, turns the instance into state 4.
  if (in->state != 1) return FailStart(in, STM_ERR_STATE_START);
  in->state = 2;
  // The bit length stays 0 until set value 2 gives 1 or 2 between pages.
  if (in->bitLength == 0 || colors == nullptr || leftOffset < 0) return FailStart(in, STM_ERR_PAGE_ARGS);
  int rc = 0;
  // Bands are allocated at the first page only and cleared at the start of every page.
  if (in->bands == nullptr && (rc = AllocBands(in)) != 0) return FailStart(in, rc);
  for (int p = 0; p < in->planes; ++p) in->callbacks.set(in->bands[p], 0, static_cast<unsigned int>(in->bandBytes));
  // Alignment: whole units into leftBase, the rest as bytes and bits.
  const std::int32_t dotsPerByte = 8 / in->bitLength;
  // Example at bitLength 2: unitBytes 4, four dots per byte, unitDots 16. A left offset of 37
  // gives leftBase 32, leftBytes 1 and leftBits 2, that is 32 + 4 + 1 dots.
  in->unitDots = in->unitBytes * 8 / in->bitLength;
  in->leftBase = in->unitDots * (leftOffset / in->unitDots);
  const std::int32_t r = leftOffset - in->leftBase;
  in->leftBytes = r / dotsPerByte;
  // Because r is below unitDots, leftBytes stays below unitBytes, so the shifted line and its
  // carry byte fit the stride.
  in->leftBits = in->bitLength * (r % dotsPerByte);
  const STR_INK_INFO* ink = STR_GetHVNInkInfo(in->transformRsc);
  if (in->planes > ink->inkCount) return FailStart(in, STM_ERR_INK);
  // Each plane's colour is matched against the halftone ink codes, and the ESC/P code at the first
  // match is used.
  for (int p = 0; p < in->planes; ++p) {
    int e = 0;
    while (e < ink->inkCount && ink->hvnCodes[e] != static_cast<std::uint8_t>(colors[p])) ++e;
    if (e == ink->inkCount) return FailStart(in, STM_ERR_INK);
    in->escpColors[p] = ink->escpCodes[e];
  }
  in->rasterCount = 0;
  in->bandVPos = 0;
  if (QueryOn(in)) {
    std::int32_t top = 0;
    // With the value-query flag, the logic engine's page and scheduling table are set up. If
    // either fails, its page is ended before the start fails.
    rc = MLE_StartPage(in->logicEngine, in->pageLength, in->planes, in->escpColors, 0, &top);
    if (rc == 0) rc = MLE_CreateSchedulingTable(in->logicEngine, 0, &in->firstVPos);
    if (rc != 0) {
      EndLogicPage(in);
      return FailStart(in, rc);
    }
  }
  rc = QRC_StartPage_for_STM(in->writer, in->bandBytes, static_cast<std::int16_t>(LineNum(in)));
  if (rc != 0) {
    EndLogicPage(in);
    return FailStart(in, rc);
  }
  return 0;
}

int STM_DrawRasterData(STM_INSTANCE* in, const ICM_RasterRecord* rec) {
  if (in->state != 2) return FailDraw(in, STM_ERR_STATE_DRAW);
  if (rec == nullptr) return FailDraw(in, STM_ERR_NULL_RASTER);
  // A record narrower than the job's lines, a raster before the ones
  // already taken or one past the page's end is refused: it could only be
  // printed at the wrong place or read outside the caller's lines.
  const auto recordBytes = static_cast<std::int32_t>(rec->bytesPerLine);
  if (rec->planes == nullptr || recordBytes < in->bytesPerLine || (rec->count != 1 && rec->count != 2) ||
      rec->firstRaster < in->rasterCount ||
      static_cast<std::int64_t>(rec->firstRaster) + rec->count > in->pageLength)
    return FailDraw(in, STM_ERR_RASTER);
  // Each of the one or two raster pointers must be non-null before any raster is taken.
  for (int j = 0; j < rec->count; ++j) {
    if (rec->planes[j] == nullptr) return FailDraw(in, STM_ERR_RASTER);
  }
  int rc = 0;
  // Skipped rasters count as blank lines: their mask is cleared, and each step may complete and
  // send a band.
  while (in->rasterCount < rec->firstRaster) {
    in->lineMask[in->rasterCount % LineNum(in)] = 0;
    in->rasterCount += 1;
    if ((rc = STM_WrapDrawRastergraphics(in, in->rasterCount)) != 0) return FailDraw(in, rc);
  }
  for (int j = 0; j < rec->count; ++j) {
    TakeRaster(in, rec->planes[j], rec->bytesPerLine);
    in->rasterCount += 1;
    if ((rc = STM_WrapDrawRastergraphics(in, in->rasterCount)) != 0) return FailDraw(in, rc);
  }
  return 0;
}

int STM_WrapDrawRastergraphics(STM_INSTANCE* in, std::int32_t count) {
  // A band is sent only when the count reaches a multiple of the lines per band; with 64 lines, at
  // 64, 128 and so on.
  return count % LineNum(in) == 0 ? STM_DrawRastergraphics(in) : 0;
}

int STM_DrawRastergraphics(STM_INSTANCE* in) {
  const std::int32_t lineNum = LineNum(in);
  // The band's line count. A full band wraps to 0 and means lineNum, while 100 rasters at 64 lines
  // leave a last band of 36.
  std::int32_t a = in->rasterCount % lineNum;
  if (a == 0) a = lineNum;
  bool sent = false;
  int rc = 0;
  for (int p = 0; p < in->planes; ++p) {
    // Starting at bandBytes, which exceeds any stored value, left becomes the smallest leading
    // edge and right the smallest trailing count over lines with data.
    std::int32_t left = in->bandBytes;
    std::int32_t right = in->bandBytes;
    bool any = false;
    for (std::int32_t k = 0; k < a; ++k) {
      if ((in->lineMask[k] & (1u << p)) == 0) continue;
      any = true;
      if (in->leftEdge[p][k] < left) left = in->leftEdge[p][k];
      if (in->rightMargin[p][k] < right) right = in->rightMargin[p][k];
    }
    if (!any) continue;
    // The vertical position goes out once per band, before its first plane with data. A band
    // without data sends nothing but still advances bandVPos.
    if (!sent && (rc = QRC_SendVPos(in->writer, in->bandVPos)) != 0) return rc;
    sent = true;
    // x is rounded down to an alignment unit so its dot position is whole. unitBytes 4 and left 6
    // give x 4, which is 16 dots past leftBase at bitLength 2.
    const std::int32_t x = (left / in->unitBytes) * in->unitBytes;
    if ((rc = QRC_SendHPos(in->writer, x * 8 / in->bitLength + in->leftBase)) != 0) return rc;
    // The width drops the leading x bytes and the trailing blank count of the widest line.
    const std::int32_t w = in->stride - x - right;
    if (w < 0) return STM_ERR_MARGIN;
    if ((rc = SendPlane(in, p, a, x, w)) != 0) return rc;
    if ((rc = QRC_SendCR(in->writer)) != 0) return rc;
  }
  // The next band starts where this one ended. STM_EndPage compares this with rasterCount to find
  // rasters not yet sent.
  in->bandVPos = in->rasterCount;
  return 0;
}

int STM_EndPage(STM_INSTANCE* in) {
  if (in->state == 2) {
    // Ending an open page returns to state 1 for the next page, while a failed flush ends the
    // instance in state 4.
    in->state = 1;
    // Only a band that has rasters not yet written: a page ending on a band
    // boundary has nothing left.
    if (in->rasterCount != in->bandVPos) {
      const int rc = STM_DrawRastergraphics(in);
      if (rc != 0) {
        EndLogicPage(in);
        in->state = 4;
        return rc;
      }
    }
    EndLogicPage(in);
    return 0;
  }
  // A failed page ends without an error. Any other state is an error and ends the instance.
  if (in->state == 3) {
    EndLogicPage(in);
    in->state = 4;
    return 0;
  }
  in->state = 4;
  return STM_ERR_STATE_END;
}

void STM_AbortJob(STM_INSTANCE* in) {
  // An open page is ended back to state 1 so the destructor frees the instance. In states 3 and 4
  // the instance is left as it is.
  if (in->state == 2) {
    EndLogicPage(in);
    in->state = 1;
  }
  if (in->state == 1) STM_Destructor(in);
}

// ---------------------------------------------------------------------------
// Value handlers.
// ---------------------------------------------------------------------------

namespace {

bool InJobOrPage(const STM_INSTANCE* in) { return in->state == 1 || in->state == 2; }

int GetBandJob(STM_INSTANCE* in, STM_BRS_JOB* out) {
  if (!InJobOrPage(in)) return ICM_ERR_STATE_GET;
  if (!QueryOn(in)) return STM_ERR_NEEDS_QUERY;
  if (!MLE_BRS(in->logicEngine)) return ICM_ERR_BANDING_OFF;
  out->upper = MLE_BRSUpper(in->logicEngine) ? 1 : 0;
  out->autoLower = MLE_BRSAutoLower(in->logicEngine) ? 1 : 0;
  out->lower = MLE_BRSLower(in->logicEngine) ? 1 : 0;
  // Automatic lower banding turns the lower flag on as well.
  if (out->lower == 0 && out->autoLower != 0) out->lower = 1;
  // Top is the ICM data's ignoreTop only for paper source 2, otherwise 0.
  out->top = in->paperSource == 2 ? in->icmData->ignoreTop : 0;
  return 0;
}

int GetBandPage(STM_INSTANCE* in, std::int32_t* out) {
  if (in->state != 2) return ICM_ERR_STATE_GET;
  if (!QueryOn(in)) return STM_ERR_NEEDS_QUERY;
  MLE_INSTANCE* mle = in->logicEngine;
  if (!MLE_BRS(mle)) return ICM_ERR_BANDING_OFF;
  std::int32_t lower = 0;
  std::int32_t gap = 0;
  int rc = 0;
  // The calculation method takes the lower position and gap from the engine. Otherwise the lower
  // position is the second switching position and the gap stays 0.
  if (MLE_IsBRSCalculationMethod(mle)) {
    if ((rc = MLE_BRSCorrectLowerPosition(mle, &lower)) != 0) return rc;
    if ((rc = MLE_BRSPositioningGap(mle, &gap)) != 0) return rc;
  } else {
    std::int32_t first = 0;
    if ((rc = MLE_GetHTMaskSwitchingPosition(mle, &first, &lower)) != 0) return rc;
  }
  // An unset position stays INT_MAX. Otherwise it is aligned to the raster unit, or made even when
  // no unit is set, for example 101 to 102.
  if (lower != kIntMax) {
    if (in->rasterUnit != 0) {
      lower = Align(in->rasterUnit, lower);
    } else if ((lower & 1) != 0) {
      lower += 1;
    }
  }
  // Only the first and third words are written; the second keeps what the caller had.
  out[0] = lower;
  out[2] = gap;
  return 0;
}

int GetSwitching(STM_INSTANCE* in, ZOTHS_SWITCHING_POSITION* out) {
  if (in->state != 2) return ICM_ERR_STATE_GET;
  if (!QueryOn(in)) return STM_ERR_NEEDS_QUERY;
  std::int32_t first = 0;
  std::int32_t second = 0;
  const int rc = MLE_GetHTMaskSwitchingPosition(in->logicEngine, &first, &second);
  if (rc != 0) return rc;
  if (in->rasterUnit != 0) {
    first = Align(in->rasterUnit, first);  // aligned even at INT_MAX
    if (second != kIntMax) second = Align(in->rasterUnit, second);
  } else if (second != kIntMax && (second & 1) != 0 && MLE_BRS(in->logicEngine)) {
    second += 1;
  }
  // Positions are kept in the instance so the returned pointer stays valid after the call, until
  // the next switching query overwrites them.
  in->switchPos[0] = first;
  in->switchPos[1] = second;
  out->count = 2;
  out->positions = in->switchPos;
  return 0;
}

int SetLength(STM_INSTANCE* in, std::int32_t length) {
  // The page length can change only inside a page and before any band has been sent.
  if (in->state != 2 || in->bandVPos != 0) return ICM_ERR_STATE_SET;
  if (QueryOn(in)) {
    std::int32_t minimum = 0;
    int rc = MLE_GetMinLength(in->logicEngine, &minimum);
    // With the value-query flag, a length below the engine's minimum is refused. An engine failure
    // while rebuilding the schedule marks the page failed.
    if (rc == 0 && length < minimum) return ICM_ERR_BELOW_MINIMUM;
    if (rc == 0) rc = MLE_ReCreateSchedulingTable(in->logicEngine, length);
    if (rc != 0) {
      in->state = 3;
      return rc;
    }
  }
  if (length < 1) return STM_ERR_JOB;
  in->pageLength = length;
  return 0;
}

}  // namespace

int STM_GetValue_LAYERS_INKCODE(STM_INSTANCE* in, STM_LAYERS_INKCODE* r) {
  if (!InJobOrPage(in)) return ICM_ERR_STATE_GET;
  if (r->layers < 1 || r->layers > 4) return STM_ERR_LAYERS;
  if (r->inks < 1 || r->inks > 32 || r->total < 1 || r->total > 32 || r->total != r->layers * r->inks)
    return STM_ERR_LAYER_COUNTS;
  if (r->input == nullptr || r->output == nullptr) return STM_ERR_LAYER_POINTERS;
  for (int k = 0; k < r->inks; ++k) {
    // Input codes must fit the low five bits, because the layer bits go into the top two.
    if ((r->input[k] & 0xE0) != 0) return STM_ERR_LAYER_CODE;
  }
  static constexpr std::uint8_t kLayerBits[4] = {0x00, 0x80, 0x40, 0xC0};
  for (int l = 0; l < r->layers; ++l) {
    for (int k = 0; k < r->inks; ++k) {
      // Layer l adds its bits to each input code, so input 0x05 on layer 2 gives 0x45, stored at l
      // x inks + k.
      const auto code = static_cast<std::uint8_t>(kLayerBits[l] | r->input[k]);
      r->output[l * r->inks + k] = code;
      // Each code must exist in the transform resource. The first missing one ends the request
      // with the output partly filled.
      const int rc = STR_CheckHVNInkCodeExist(in->transformRsc, code);
      if (rc != 0) return rc;
    }
  }
  return 0;
}

int STM_GetValue(STM_INSTANCE* in, int id, void* out) {
  switch (id) {
    case 0:
      return GetBandJob(in, static_cast<STM_BRS_JOB*>(out));
    case 1:
      return GetBandPage(in, static_cast<std::int32_t*>(out));
    case 6:
      if (in->state != 2) return ICM_ERR_STATE_GET;
      if (!QueryOn(in)) return STM_ERR_NEEDS_QUERY;
      return MLE_GetMinLength(in->logicEngine, static_cast<std::int32_t*>(out));
    case 7:
      return GetSwitching(in, static_cast<ZOTHS_SWITCHING_POSITION*>(out));
    case 8:
      if (!InJobOrPage(in)) return ICM_ERR_STATE_GET;
      // Hands out a pointer into the reader's ICM data, not a copy.
      if (!QueryOn(in) || in->icmData->useHead.count == 0) return STM_ERR_NO_USE_HEAD;
      *static_cast<ZOTHS_USE_HEAD**>(out) = &in->icmData->useHead;
      return 0;
    case 100:
      return STM_GetValue_LAYERS_INKCODE(in, static_cast<STM_LAYERS_INKCODE*>(out));
    default:
      return ICM_ERR_GET;
  }
}

int STM_SetValue(STM_INSTANCE* in, int id, const void* value) {
  // Word values are read as four bytes through the copy callback, in host byte order.
  std::uint32_t word = 0;
  switch (id) {
    case 0:
      if (!InJobOrPage(in)) return ICM_ERR_STATE_SET;
      in->callbacks.copy(&word, const_cast<void*>(value), 4);
      // A raster unit of 0 is refused, since the queries treat 0 as no alignment unit.
      if (word == 0) return ICM_ERR_RASTER_UNIT;
      in->rasterUnit = word;
      return 0;
    case 1:
      in->callbacks.copy(&word, const_cast<void*>(value), 4);
      return SetLength(in, static_cast<std::int32_t>(word));
    case 2:
      if (in->state != 1) return ICM_ERR_STATE_SET;
      in->callbacks.copy(&word, const_cast<void*>(value), 4);
      if (word != 1 && word != 2) return STM_ERR_BIT_LENGTH;
      in->bitLength = static_cast<std::uint8_t>(word);
      return 0;
    case 100: {
      if (in->state != 1) return ICM_ERR_STATE_SET;
      // The ESC form is a single byte, 0 or 1, and the constructor sets it to 1.
      const std::uint8_t form = *static_cast<const std::uint8_t*>(value);
      if (form > 1) return STM_ERR_ESC_FORM;
      in->escForm = form;
      return 0;
    }
    default:
      return ICM_ERR_SET;
  }
}
