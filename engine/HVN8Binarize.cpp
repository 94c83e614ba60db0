/*
 * Wraps the per-colour binarizer in a controller that carries a kind tag, the bits per colour and
 * the pixel width rounded up to a multiple of 8. Creation checks the halftone record before it
 * allocates from the memory manager. Most later calls test the tag through Usable and forward to
 * the every-colour object, answering 1 for an unusable controller. Queries answer 0 instead, and
 * several of them are fixed constants. The reset, bits-per-colour, pixel-width, colour-order and
 * colour-count calls test only for null.
 */
#include "engine/HVN8Binarize.h"

#include <limits>

#include "engine/HVN8BinarizeDither.h"
#include "engine/HVN8BinarizeMode.h"
#include "engine/HVN8ErrorCode.h"

namespace {

// Usable only when non-null and tagged with HVN_BNRZ_CTRL_KIND, which creation sets before
// building the every-colour object.
bool Usable(const HVNBinarizeControllerObj* ctrl) {
  return ctrl != nullptr && ctrl->kind == HVN_BNRZ_CTRL_KIND;
}

// Null for an unusable controller; the every-colour queries below receive that null directly.
HVNBinarizeEveryColorObj* EveryColor(const HVNBinarizeControllerObj* ctrl) {
  return Usable(ctrl) ? ctrl->everyColor : nullptr;
}

// Answer of a query that tests the kind: `value` for a usable controller.
std::int32_t Answer(const HVNBinarizeControllerObj* ctrl, std::int32_t value) {
  return Usable(ctrl) ? value : 0;
}

// Fixed answers of the queries below, given only to a usable controller.
constexpr std::int32_t kSmlGradations = 256;
constexpr std::int32_t kDthDataBytes = 2;
constexpr std::int32_t kDthUpdatePixels = 4;

}  // namespace

HVNBinarizeControllerObj* HVNCreateBinarizeController(
    const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option, std::int32_t conversionMode,
    std::int32_t pixelWidth, std::int32_t elementSize, const HVNClrMgr* clr, HVNMemMgr* mem) {
  if (halftone == nullptr || option == nullptr || clr == nullptr) return nullptr;
  // Dot mode 0x22 skips HVNCheckHtType and accepts only ordered dither (type 3); with conversion
  // mode 4 and type 5, the conversion error is the one stored.
  if (halftone->dotMode == 0x22) {
    // The conversion mode is tested first.
    if (conversionMode == 4 || conversionMode == 6) {
      HVNSetErrorInfo(HVN_ERR_BNRZ_DOTMODE_CONVERSION);
      return nullptr;
    }
    if (halftone->halftoneType != 3) {
      HVNSetErrorInfo(HVN_ERR_BNRZ_DOTMODE_HALFTONE);
      return nullptr;
    }
  } else if (HVNCheckHtType(halftone->halftoneType) != 0) {
    return nullptr;
  }
  // Rounds up to a multiple of 8 in 64 bits so the addition cannot wrap: 1001 gives 1008, and 1008
  // stays 1008. For 2147483647 the result is 2147483648, above INT32_MAX, so creation fails.
  const std::int64_t width = (std::int64_t{pixelWidth} + 7) / 8 * 8;
  if (width > std::numeric_limits<std::int32_t>::max()) return nullptr;
  auto* ctrl =
      static_cast<HVNBinarizeControllerObj*>(HVNAllocMem(mem, sizeof(HVNBinarizeControllerObj)));
  if (ctrl == nullptr) return nullptr;
  ctrl->kind = HVN_BNRZ_CTRL_KIND;
  ctrl->everyColor = HVNCreateBinarizeEveryColor(
      halftone->halftoneType, halftone->inkSet, halftone->resolutionH, halftone->resolutionV,
      halftone->dotMode, conversionMode, elementSize, clr, mem);
  if (ctrl->everyColor == nullptr) return nullptr;
  // Low nibble of the dot mode: 0x22 gives 2.
  ctrl->bitsPerColor = halftone->dotMode & 0xF;
  ctrl->pixelWidth = static_cast<std::int32_t>(width);
  return ctrl;
}

// Adds hybrid error-diffusion setup to an existing controller's every-colour object, taking the
// halftone and dot mode from the record rather than the controller. The colour manager is not
// used. Answers 1 for an unusable controller or a null record.
std::int32_t HVNSetHybridEDBinarize(HVNBinarizeControllerObj* ctrl,
                                    const _HVN_HALFTONE_INFO* halftone, std::int32_t conversionMode,
                                    std::int32_t elementSize, const HVNClrMgr* /*clr*/,
                                    const HVNIntermediateData* inter, HVNRandNum* rand,
                                    HVNMemMgr* mem) {
  if (!Usable(ctrl) || halftone == nullptr) return 1;
  return HVNCreateBinarizeEveryColorHybridED(
      ctrl->everyColor, halftone->inkSet, halftone->resolutionH, halftone->resolutionV,
      conversionMode, elementSize, halftone->dotMode, halftone->halftoneType, inter, rand, mem);
}

std::int32_t HVNSetBrsBinarize(HVNBinarizeControllerObj* ctrl, const _HVN_BRS_FUNC* brs) {
  return Usable(ctrl) ? HVNSetBrsBinarizeEveryColor(ctrl->everyColor, brs) : 1;
}

std::int32_t HVNSetDataShiftBinarize(HVNBinarizeControllerObj* ctrl, const std::int32_t* request,
                                     const HVNClrMgr* clr) {
  return Usable(ctrl) ? HVNSetDataShiftBinarizeEveryColor(ctrl->everyColor, request, clr) : 1;
}

std::int32_t HVNSetBinarizeData(HVNBinarizeControllerObj* ctrl, const HVNESCP2Data* set,
                                const HVNClrMgr* clr, HVNMemMgr* mem) {
  return Usable(ctrl) ? HVNSetBinarizeEveryColorData(ctrl->everyColor, set, clr, mem) : 1;
}

std::int32_t HVNSetHtSwitchPos(HVNBinarizeControllerObj* ctrl, const std::int32_t* record,
                               std::int32_t mode, HVNMemMgr* mem) {
  return Usable(ctrl) ? HVNSetBnrzEvrClrSwitchPos(ctrl->everyColor, record, mode, mem) : 1;
}

// Forwards lineCount lines from firstLine; out, anyDot and lut pass through untouched.
std::int32_t HVNBinarize(HVNBinarizeControllerObj* ctrl, const HVNIntermediateData* inter,
                         HVNRandNum* rand, BYTE* const* out, std::int32_t* anyDot,
                         std::int32_t lineCount, std::int32_t firstLine,
                         const HVNESCP2LutMNPHData* lut) {
  if (!Usable(ctrl)) return 1;
  return HVNBinarizeEveryColor(ctrl->everyColor, inter, rand, out, anyDot, lineCount, firstLine,
                               lut);
}

// Tests only for null, not the kind tag, and answers 0 for any non-null controller whatever the
// reset does.
std::int32_t HVNResetBnrzErrorBuffer(HVNBinarizeControllerObj* ctrl, HVNRandNum* rand) {
  if (ctrl == nullptr) return 1;
  // A colour without its error-diffusion object fails later, when it is
  // binarized; the page start goes on.
  HVNResetErrorBufferBinarizeEveryColor(ctrl->everyColor, rand);
  return 0;
}

// Answers 0, not an error code, for an unusable controller or a null table.
std::int32_t HVNGetBnrzCtrlDotCounter(HVNBinarizeControllerObj* ctrl, std::uint64_t* table) {
  if (!Usable(ctrl) || table == nullptr) return 0;
  return HVNGetBnrzEvrClrDotCounter(ctrl->everyColor, table);
}

std::int32_t HVNGetBnrzSmlGradNum(const HVNBinarizeControllerObj* ctrl) {
  return Answer(ctrl, kSmlGradations);
}

// Ignores both arguments and answers 0 for any controller, null included.
std::int32_t HVNBnrzIfAddBiggerDotRate(const HVNBinarizeControllerObj* /*ctrl*/,
                                       std::int32_t /*value*/) {
  return 0;
}

std::int32_t HVNGetBnrzDthThreshAddition(const HVNBinarizeControllerObj* ctrl) {
  return HVNGetBnrzEvrClrDthThreshAddition(EveryColor(ctrl));
}

std::int32_t HVNGetBnrzDthDataBytes(const HVNBinarizeControllerObj* ctrl) {
  return Answer(ctrl, kDthDataBytes);
}

std::int32_t HVNGetBnrzDthDataType(const HVNBinarizeControllerObj* ctrl) {
  return HVNGetBnrzEvrClrDthDataType(EveryColor(ctrl));
}

std::int32_t HVNGetBnrzDthThreshUpdatePixel(const HVNBinarizeControllerObj* ctrl) {
  return Answer(ctrl, kDthUpdatePixels);
}

// Tests only for null, so an untagged controller still answers its stored nibble.
std::int32_t HVNGetBnrzBitPerColor(const HVNBinarizeControllerObj* ctrl) {
  return ctrl == nullptr ? 0 : ctrl->bitsPerColor;
}

std::int32_t HVNIfUseUBEC(const HVNBinarizeControllerObj* ctrl) {
  return HVNGetBnrzEvrClrUsingUBECTable(EveryColor(ctrl));
}

// Always 0, whatever the controller.
std::int32_t HVNIfExecUBECSmlCalib(const HVNBinarizeControllerObj* /*ctrl*/) { return 0; }

// 1 for a usable controller, 0 otherwise; the encode-step, block-size, dither-order and dither-use
// queries below answer this same value.
std::int32_t HVNGetBnrzUBECTableType(const HVNBinarizeControllerObj* ctrl) {
  return Answer(ctrl, 1);
}

std::int32_t HVNGetBnrzUBECEncodeStep(const HVNBinarizeControllerObj* ctrl) {
  return HVNGetBnrzUBECTableType(ctrl);
}

std::int32_t HVNGetBnrzUBECBlockSize(const HVNBinarizeControllerObj* ctrl) {
  return HVNGetBnrzUBECTableType(ctrl);
}

std::int32_t HVNGetBnrzDthOrder(const HVNBinarizeControllerObj* ctrl) {
  return HVNGetBnrzUBECTableType(ctrl);
}

std::int32_t HVNIfUseDth(const HVNBinarizeControllerObj* ctrl) {
  return HVNGetBnrzUBECTableType(ctrl);
}

// The width rounded at creation, so 1001 pixels reads back as 1008.
std::int32_t HVNGetBnrzPixelSize(const HVNBinarizeControllerObj* ctrl) {
  return ctrl == nullptr ? 0 : ctrl->pixelWidth;
}

// -1 for a null controller, unlike the 0 of the other queries; the colour code passes through
// unchecked.
std::int32_t HVNGetBnrzOutputColorOrder(const HVNBinarizeControllerObj* ctrl,
                                        std::int32_t colorCode) {
  return ctrl == nullptr ? -1 : HVNGetBnrzEvrClrOutputColorOrder(ctrl->everyColor, colorCode);
}

// 0 for null; the kind tag is not tested.
std::int32_t HVNGetBnrzHalftoneColorNum(const HVNBinarizeControllerObj* ctrl) {
  return ctrl == nullptr ? 0 : HVNGetBnrzEvrClrHalftoneColorNum(ctrl->everyColor);
}
