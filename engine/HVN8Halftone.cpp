/*
 * Builds and drives a halftone controller that holds a random-number object, intermediate
 * ink-quantity planes, a colour-conversion controller and a binarize controller. Creation builds
 * the conversion controller first, because its mode, its element size and the converted width are
 * needed to size the binarizer and the intermediate planes. Setup calls then pass resource data,
 * hybrid error diffusion, BRS functions and data-shift tables to the parts, and HVNStartPage sets
 * switching positions and clears error buffers. For each group of lines, HVNHalftone converts
 * input into the shared intermediate planes, binarizes them into dot lines and runs text
 * enhancement, while HVNConvertColor copies the ink quantities out instead. The query functions at
 * the end forward to one part, and most of them answer 0 for a null controller.
 */
#include "engine/HVN8Halftone.h"

#include <cstring>
#include <limits>

#include "engine/HVN8BinarizeDither.h"
#include "engine/HVN8BinarizeEveryColor.h"
#include "engine/HVN8DataShift.h"
#include "engine/HVN8ESCP2.h"

namespace {

// HVNCreateHtController looks this code up to find the LUT position of the clear ink, then passes
// that position to InkOffFlags and to the intermediate data.
constexpr std::int32_t kClearInkCode = 10;

// Direct-ink-off flags per LUT colour from the first intent's ink mode:
// mode 2 switches the clear ink off, mode 4 every ink but the clear one;
// modes 1, 3 and 5 keep all inks and need RGB or four-channel input.
bool InkOffFlags(std::int32_t mode, std::int32_t inputKind, std::int32_t clearPos,
                 std::int32_t lutNum, std::int32_t (&flags)[HVN_MAX_INK_NUM]) {
  // Every slot is cleared first, so the keep-all modes, any mode other than 2 or 4, and every slot
  // past lutNum all read as ink on.
  for (std::int32_t& f : flags) f = 0;
  // A false result here makes HVNCreateHtController return null before anything is allocated.
  if (mode == 1 || mode == 3 || mode == 5) return inputKind == 3 || inputKind == 4;
  // If clearPos lies outside 0..lutNum-1, mode 2 turns no ink off and mode 4 turns every LUT
  // colour off.
  for (std::int32_t i = 0; i < lutNum && i < HVN_MAX_INK_NUM; ++i) {
    if (mode == 2) flags[i] = i == clearPos ? 1 : 0;
    if (mode == 4) flags[i] = i == clearPos ? 0 : 1;
  }
  return true;
}

// The input inks of an ink-direct conversion that the binarizer will read
// for this group: ink plane p is read when a halftone colour on plane p
// (every colour on plane 0 in the monochrome-photo mode) has a dot line to
// fill. Colours without a dot line are not binarized, so their planes need
// no copy; an instance of the per-channel path fills one colour of the
// group. False when that cannot be told (data-shift heads, a colour
// without code): then every ink is copied.
bool DirectInksUsed(const HVNHtController* ctrl, BYTE* const* dots, std::int32_t lines,
                    bool (&used)[HVN_MAX_INK_NUM]) {
  // A false result sends HVNHalftone back to passing every input ink to the conversion, so each
  // bail-out below is harmless and only costs copying.
  const HVNBinarizeEveryColorObj* ec =
      ctrl->binarize != nullptr ? ctrl->binarize->everyColor : nullptr;
  if (ec == nullptr || ec->clr == nullptr || ec->dither == nullptr ||
      HVNIsDataShiftCorrection(ec->dataShift) != 0 || (lines != 1 && lines != 2)) {
    return false;
  }
  const std::int32_t colors = HVNGetHalftoneColorNum(ec->clr);
  // The bound keeps the index i * colors + j inside the dot-line layout of line count times
  // halftone colours.
  if (colors <= 0 || colors > HVN_BNRZ_MAX_COLORS) return false;
  const bool mono = HVNGetBnrzDitheMode(ec->dither) == 4;
  for (bool& u : used) u = false;
  for (std::int32_t i = 0; i < lines; ++i) {
    for (std::int32_t j = 0; j < colors; ++j) {
      // A null dot line means nothing is binarized for that colour on that line, so it marks no
      // plane.
      if (dots[i * colors + j] == nullptr) continue;
      const std::int32_t code = HVNGetHalftoneColorCode(ec->clr, j);
      if (code == -1) return false;
      const std::int32_t plane = mono ? 0 : HVNGetLutColorOrder(ec->clr, code);
      // Negative or oversized plane orders are skipped. The caller ignores used whenever this
      // returns false, so a partly filled array after the early return at the code check is never
      // read.
      if (plane >= 0 && plane < HVN_MAX_INK_NUM) used[plane] = true;
    }
  }
  return true;
}

}  // namespace

// The 64-bit product cannot overflow. For example, convType 0x20001 gives num 1 and den 2, so
// width 101 becomes (2 + 101 - 1) / 2 = 51, rounding up. A negative convType takes the multiply
// branch and yields -1.
std::int32_t HVNGetConvertedWidth(std::int32_t width, std::int32_t convType) {
  std::int64_t w;
  if (convType > 0xFFFF) {
    const std::int64_t num = convType & 0xFFFF;
    const std::int64_t den = convType >> 16;
    w = (den + static_cast<std::int64_t>(width) * num - 1) / den;
  } else {
    w = static_cast<std::int64_t>(convType) * width;
  }
  return w < 0 || w > std::numeric_limits<std::int32_t>::max() ? -1
                                                               : static_cast<std::int32_t>(w);
}

HVNHtController* HVNCreateHtController(const _HVN_IMAGE_INFO* image,
                                       const _HVN_HALFTONE_INFO* halftone,
                                       const _HVN_OPTION_INFO* option, HVNColorCvtParam* param,
                                       const HVNClrMgr* clr, HVNMemMgr* mem) {
  if (image == nullptr || halftone == nullptr || option == nullptr || param == nullptr ||
      clr == nullptr) {
    return nullptr;
  }
  // The position is passed both to the ink-off flags and to the intermediate data, so both agree
  // on which plane is the clear ink.
  const std::int32_t clearPos = HVNGetLutColorOrder(clr, kClearInkCode);
  std::int32_t inkOff[HVN_MAX_INK_NUM];
  // This check runs before any part is created, so an unsupported input kind in a keep-all mode
  // costs no allocation.
  if (!InkOffFlags(option->inkMode, image->inputKind, clearPos, HVNGetLutColorNum(clr), inkOff)) {
    return nullptr;
  }
  HVNColorCvtController* convert = HVNCreateColorCvtController(image, halftone, param, clr, mem);
  if (convert == nullptr) return nullptr;
  const std::int32_t mode = HVNGeColorCvtMode(convert);
  const std::int32_t element = HVNGetInkQuantityElementSize(convert);
  // An element size of 0 would leave the intermediate planes and the binarizer without a unit, so
  // creation stops here.
  if (element == 0) return nullptr;
  const std::int32_t width = HVNGetConvertedWidth(image->width, halftone->convType);
  // HVNGetConvertedWidth returns -1 when the width does not fit an int, and 0 for a zero factor.
  // Both end creation.
  if (width <= 0) return nullptr;
  HVNBinarizeControllerObj* binarize =
      HVNCreateBinarizeController(halftone, option, mode, width, element, clr, mem);
  if (binarize == nullptr) return nullptr;
  const std::int32_t colors = HVNGetOutputColorNum(clr);
  if (colors == 0) return nullptr;
  // The intermediate planes get one plane per output colour at the converted width. The intent
  // flag is 1 only when the image has a positive intent step.
  HVNIntermediateData* inter = HVNCreateIntermediateData(
      colors, width, element, image->intentStep > 0 ? 1 : 0, inkOff, clearPos, mem);
  if (inter == nullptr) return nullptr;
  // A reduction method of -1 skips the call and keeps whatever the intermediate data was created
  // with.
  if (param->reductionMethod != -1 && HVNSetReductionMethod(inter, param->reductionMethod) != 0) {
    return nullptr;
  }
  HVNRandNum* rand = HVNCreateRandNum(mem);
  if (rand == nullptr) return nullptr;
  // The controller is allocated last, from the same memory manager, and filled in field order:
  // rand, inter, convert, binarize.
  auto* ctrl = static_cast<HVNHtController*>(HVNAllocMem(mem, sizeof(HVNHtController)));
  if (ctrl == nullptr) return nullptr;
  *ctrl = HVNHtController{rand, inter, convert, binarize};
  return ctrl;
}

std::int32_t HVNSetResourceData(HVNHtController* ctrl, const HVNESCP2Data* set,
                                const HVNClrMgr* clr, HVNMemMgr* mem) {
  if (ctrl == nullptr) return HVN_ERR_HT_RES_NULL;
  // Conversion data is set before binarize data, and each part failing gives its own error code.
  if (HVNSetColorCvtData(ctrl->convert, set) != 0) return HVN_ERR_HT_RES_CONVERT;
  if (HVNSetBinarizeData(ctrl->binarize, set, clr, mem) != 0) return HVN_ERR_HT_RES_BINARIZE;
  return 0;
}

std::int32_t HVNSetHybridED(HVNHtController* ctrl, const _HVN_IMAGE_INFO* image,
                            const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option,
                            const HVNClrMgr* clr, HVNMemMgr* mem) {
  // Image and option are only checked for null here and are not passed on. A null argument gives
  // the bare value 1 rather than an HT error code.
  if (image == nullptr || halftone == nullptr || option == nullptr) return 1;
  if (ctrl == nullptr) return HVN_ERR_HT_BRS_NULL;
  // The mode and element size are read again from the conversion controller, the same values
  // HVNCreateHtController gave the binarizer.
  if (HVNSetHybridEDBinarize(ctrl->binarize, halftone, HVNGeColorCvtMode(ctrl->convert),
                             HVNGetInkQuantityElementSize(ctrl->convert), clr, ctrl->inter,
                             ctrl->rand, mem) != 0) {
    return HVN_ERR_HT_HYBRID_FAIL;
  }
  return 0;
}

std::int32_t HVNSetBrs(HVNHtController* ctrl, const _HVN_BRS_FUNC* brs) {
  if (ctrl == nullptr) return HVN_ERR_HT_BRS_NULL;
  return HVNSetBrsBinarize(ctrl->binarize, brs) == 0 ? 0 : HVN_ERR_HT_BRS_FAIL;
}

std::int32_t HVNSetDataShift(HVNHtController* ctrl, const std::int32_t* tables,
                             const HVNClrMgr* clr) {
  if (ctrl == nullptr) return HVN_ERR_HT_DATASHIFT_NULL;
  return HVNSetDataShiftBinarize(ctrl->binarize, tables, clr) == 0 ? 0
                                                                   : HVN_ERR_HT_DATASHIFT_FAIL;
}

std::int32_t HVNStartPage(HVNHtController* ctrl, const std::int32_t* switching, HVNMemMgr* mem) {
  if (ctrl == nullptr) return HVN_ERR_HT_PAGE_NULL;
  // Flag 0 marks a page start. HVNResetSwitchingPos makes the same call with flag 1 and leaves the
  // error buffers alone.
  if (HVNSetHtSwitchPos(ctrl->binarize, switching, 0, mem) != 0) return HVN_ERR_HT_PAGE_SWITCH;
  // The error buffers are cleared only after the switch positions are set, and the reset is given
  // the shared random-number object.
  if (HVNResetBnrzErrorBuffer(ctrl->binarize, ctrl->rand) != 0) return HVN_ERR_HT_PAGE_ERRBUF;
  return 0;
}

std::int32_t HVNResetSwitchingPos(HVNHtController* ctrl, const std::int32_t* switching,
                                  HVNMemMgr* mem) {
  if (ctrl == nullptr) return HVN_ERR_HT_RESET_NULL;
  return HVNSetHtSwitchPos(ctrl->binarize, switching, 1, mem) == 0 ? 0 : HVN_ERR_HT_RESET_FAIL;
}

std::int32_t HVNHalftone(HVNHtController* ctrl, BYTE* const* dots, std::int32_t* anyDot,
                         const BYTE* const* inputs, const BYTE* const* intents,
                         std::int32_t start, std::int32_t count, std::int32_t lines,
                         std::int32_t lineNumber) {
  if (ctrl == nullptr) return HVN_ERR_HT_NULL;
  if (start < 0 || count < 0 || lineNumber < 0) return HVN_ERR_HT_ARGS;
  // Ink-direct input: only the inks that are binarized are copied into the
  // intermediate planes (a missing input marks its plane empty).
  const std::int32_t kind = HVNGeColorCvtMode(ctrl->convert);
  // There is room for two lines of inks. This holds because DirectInksUsed only succeeds for one
  // or two lines and n is checked against HVN_MAX_INK_NUM.
  const BYTE* direct[2 * HVN_MAX_INK_NUM];
  const BYTE* const* convertFrom = inputs;
  bool used[HVN_MAX_INK_NUM];
  // The filtered copy is made only for the ink-direct kinds, and only when both line sets are
  // present and the used planes can be told.
  if ((kind == HVN_CC_KIND_DIRECT || kind == HVN_CC_KIND_DIRECT_MNPH) && dots != nullptr &&
      inputs != nullptr && DirectInksUsed(ctrl, dots, lines, used)) {
    const std::int32_t n = HVNGetColorCvtDirectColorNum(ctrl->convert->direct);
    if (n > 0 && n <= HVN_MAX_INK_NUM) {
      for (std::int32_t k = 0; k < lines * n; ++k) direct[k] = used[k % n] ? inputs[k] : nullptr;
      convertFrom = direct;
    }
  }
  if (HVNColorConvert(ctrl->convert, ctrl->inter, ctrl->rand, convertFrom, intents, count, start,
                      lines, lineNumber) != 0) {
    return HVN_ERR_HT_CONVERT;
  }
  // Only the monochrome-photo kind hands the binarizer LUT record 0. Every other kind passes null.
  const HVNESCP2LutMNPHData* mnph = HVNGeColorCvtMode(ctrl->convert) == HVN_CC_KIND_MNPH
                                        ? HVNGetMNPHLutInfo(ctrl->convert, 0)
                                        : nullptr;
  if (HVNBinarize(ctrl->binarize, ctrl->inter, ctrl->rand, dots, anyDot, lines, lineNumber,
                  mnph) != 0) {
    return HVN_ERR_HT_BINARIZE;
  }
  // Text enhancement reads the unfiltered inputs and rewrites the dot lines that were just
  // binarized.
  if (HVNTextEnhance(ctrl, inputs, dots, start, count, lines) != 0) return HVN_ERR_HT_TEXT;
  return 0;
}

std::int32_t HVNConvertColor(HVNHtController* ctrl, BYTE* const* inks, std::int32_t* writtenStart,
                             std::int32_t* writtenLength, const BYTE* const* inputs,
                             const BYTE* const* intents, std::int32_t start, std::int32_t count,
                             std::int32_t lines, std::int32_t lineNumber) {
  if (ctrl == nullptr) return HVN_ERR_CVT_NULL;
  if (start < 0 || count < 0 || lineNumber < 0) return HVN_ERR_CVT_ARGS;
  // Only LUT conversions with one-byte ink quantities can be copied out by the code below.
  if (HVNIfUseLut(ctrl->convert) != 1 || HVNGetInkQuantityElementSize(ctrl->convert) != 1) {
    return HVN_ERR_CVT_KIND;
  }
  if (HVNColorConvert(ctrl->convert, ctrl->inter, ctrl->rand, inputs, intents, count, start,
                      lines, lineNumber) != 0) {
    return HVN_ERR_CVT_CONVERT;
  }
  const std::int32_t n = HVNGetInkNum(ctrl->inter);
  std::int32_t from = 0;
  std::int32_t length = 0;
  // The conversion has already updated the intermediate data when any of these output checks
  // fails.
  if (inks == nullptr || writtenStart == nullptr || writtenLength == nullptr || n == 0 ||
      HVNGetWrittenArea(ctrl->inter, &from, &length) != 0) {
    return HVN_ERR_CVT_OUTPUT;
  }
  // Any line count other than 2 copies one line.
  const std::int32_t used = lines == 2 ? 2 : 1;
  if (HVNGeColorCvtMode(ctrl->convert) == HVN_CC_KIND_MNPH) {
    // Monochrome photo: the single gray quantity q of plane 0 becomes the
    // value table's row q, one little-endian 16-bit value per ink. A row
    // holds the LUT colours in LUT order, the order of the ink planes; the
    // planes past the LUT colours (output inks the LUT does not separate)
    // have no column and, as in the other modes, no data.
    const HVNESCP2LutMNPHData* rec = HVNGetMNPHLutInfo(ctrl->convert, 0);
    const std::int32_t lutNum = ctrl->convert->mnph->lutColorNum;
    // The value table's columns are read using lutColorNum as the row stride.
    if (rec == nullptr || rec->values == nullptr || lutNum <= 0) return HVN_ERR_CVT_OUTPUT;
    for (std::int32_t l = 0; l < used; ++l) {
      const BYTE* gray = HVNGetInkQuantityBuf(ctrl->inter, 0, l);
      if (gray == nullptr) continue;
      for (std::int32_t j = 0; j < n && j < lutNum; ++j) {
        BYTE* out = inks[l * n + j];
        if (out == nullptr) continue;
        for (std::int32_t k = from; k < from + length; ++k) {
          const std::int32_t q = gray[k];
          // A gray value beyond the table ends the call with an error, leaving earlier bytes of
          // this call already written.
          if (q >= rec->gridNum) return HVN_ERR_CVT_OUTPUT;
          // For example, with lutNum 6, q = 3 and j = 2 reads values[20]. Pixel k goes to bytes 2k
          // and 2k+1, so the written area is reported in bytes, at twice its pixel range.
          const DWORD v = rec->values[static_cast<std::size_t>(q) * lutNum + j];
          out[2 * k] = static_cast<BYTE>(v);
          out[2 * k + 1] = static_cast<BYTE>(v >> 8);
        }
      }
    }
    *writtenStart = 2 * from;
    *writtenLength = 2 * length;
    return 0;
  }
  // The other kinds copy the written byte range of each plane to the same offsets in the output,
  // skipping null planes and null outputs.
  for (std::int32_t l = 0; l < used; ++l) {
    for (std::int32_t j = 0; j < n; ++j) {
      const BYTE* plane = HVNGetInkQuantityBuf(ctrl->inter, j, l);
      BYTE* out = inks[l * n + j];
      if (plane == nullptr || out == nullptr) continue;
      std::memcpy(out + from, plane + from, static_cast<std::size_t>(length));
    }
  }
  *writtenStart = from;
  *writtenLength = length;
  return 0;
}

// Nothing is kept per page beyond what HVNStartPage resets, so ending a page always succeeds.
std::int32_t HVNEndPage(HVNHtController*) { return 0; }

// The colour argument does not affect the size. For example, 2 bits per colour packs 4 pixels per
// byte, so 1001 pixels need (1001 + 3) / 4 = 251 bytes. Any depth other than 1 or 2 gives 0.
std::int32_t HVNGetWriteOutBufSize(const HVNHtController* ctrl, std::int32_t) {
  if (ctrl == nullptr) return 0;
  const std::int32_t bits = HVNGetBnrzBitPerColor(ctrl->binarize);
  const std::int32_t pixels = HVNGetBnrzPixelSize(ctrl->binarize);
  if (bits != 1 && bits != 2) return 0;
  const std::int32_t perByte = 8 / bits;
  return (pixels + perByte - 1) / perByte;
}

std::int32_t HVNGetWriteInkBufSize(const HVNHtController* ctrl) {
  if (ctrl == nullptr) return 0;
  const std::int32_t w = HVNGet1Color1LinePixelSize(ctrl->inter);
  // Monochrome-photo output is two bytes per pixel, which matches the 16-bit values
  // HVNConvertColor writes.
  return HVNGeColorCvtMode(ctrl->convert) == HVN_CC_KIND_MNPH ? 2 * w : w;
}

std::int32_t HVNResetHtCtrlErrorBuffer(HVNHtController* ctrl) {
  if (ctrl == nullptr) return 1;
  // Both a null controller and a failed reset return 1.
  return HVNResetBnrzErrorBuffer(ctrl->binarize, ctrl->rand) == 0 ? 0 : 1;
}

std::int32_t HVNGetHtCtrlDotCounter(HVNHtController* ctrl, std::uint64_t* table) {
  return ctrl == nullptr ? 0 : HVNGetBnrzCtrlDotCounter(ctrl->binarize, table);
}

bool IsTextEdge07Condition(const _HVN_HALFTONE_INFO* halftone, const HVNClrMgr* clr) {
  if (halftone == nullptr || clr == nullptr) return false;
  const std::int32_t m = halftone->dotMode;
  const std::int32_t n = HVNGetOutputColorNum(clr);
  return halftone->convType == HVN_CONV_REDUCE_H && (m == 2 || m == 0x22 || m == 0x42) &&
         (n == 1 || n == 4 || n == 5);
}

// Forwarding queries.

std::int32_t HVNNeedLut(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNIfUseLut(c->convert);
}
std::int32_t HVNGetLutType(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetColorCvtLutType(c->convert);
}
std::int32_t HVNIfLutType3D4D(const HVNHtController* c) {
  // A null controller gives type 0 through HVNGetLutType, so the answer is 0.
  const std::int32_t t = HVNGetLutType(c);
  return t == 3 || t == 4 ? 1 : 0;
}
std::int32_t HVNGetLutGridNum(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetColorCvtLutGridNum(c->convert);
}
std::int32_t HVNGetLutGridInfoType(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetColorCvtLutGridInfoType(c->convert);
}
std::int32_t HVNGetColorConvertMode(const HVNHtController* c) {
  // A null controller gives -1, which cannot be confused with a valid mode.
  return c == nullptr ? -1 : HVNGeColorCvtMode(c->convert);
}
std::int32_t HVNGetHtCtrlInkQtElementSize(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetInkQuantityElementSize(c->convert);
}
std::int32_t HVNGetHtCtrlTextEnhance(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetColorCvtTextEnhance(c->convert);
}
std::int32_t HVNGetHtCtrlPixelOffset(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetColorCvtPixelOffset(c->convert);
}
std::int32_t HVNGetHalftoneColorConvertData(const HVNHtController* c, BYTE* out, const BYTE* in,
                                            std::int32_t type, std::int32_t format,
                                            std::int32_t intentFlag, std::int32_t inkNum) {
  if (c == nullptr) return HVN_ERR_HT_NULL;
  return HVNGetColorConvertColorConvertData(c->convert, out, in, type, format, intentFlag,
                                            inkNum);
}
std::int32_t HVNGetHtCtrlSmlGradNum(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzSmlGradNum(c->binarize);
}
std::int32_t HVNIfAddBiggerDotRate(const HVNHtController* c) {
  // Only index 0 of the binarizer is asked.
  return c == nullptr ? 0 : HVNBnrzIfAddBiggerDotRate(c->binarize, 0);
}
std::int32_t HVNNeedDth(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNIfUseDth(c->binarize);
}
std::int32_t HVNGetDthOrder(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzDthOrder(c->binarize);
}
std::int32_t HVNGetDthThreshAddition(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzDthThreshAddition(c->binarize);
}
std::int32_t HVNGetDthDataBytes(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzDthDataBytes(c->binarize);
}
std::int32_t HVNGetDthDataType(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzDthDataType(c->binarize);
}
std::int32_t HVNGetDthThreshUpdatePixel(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzDthThreshUpdatePixel(c->binarize);
}
std::int32_t HVNNeedUBEC(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNIfUseUBEC(c->binarize);
}
std::int32_t HVNGetUBECBlockSize(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzUBECBlockSize(c->binarize);
}
std::int32_t HVNGetUBECEncodeStep(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzUBECEncodeStep(c->binarize);
}
std::int32_t HVNNeedUBECSmlCalib(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNIfExecUBECSmlCalib(c->binarize);
}
std::int32_t HVNGetUBECTableType(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzUBECTableType(c->binarize);
}
std::int32_t HVNGetHtCtrlOutputColorOrder(const HVNHtController* c, std::int32_t code) {
  return c == nullptr ? -1 : HVNGetBnrzOutputColorOrder(c->binarize, code);
}
std::int32_t HVNGetHtCtrlHalftoneColorNum(const HVNHtController* c) {
  return c == nullptr ? 0 : HVNGetBnrzHalftoneColorNum(c->binarize);
}
