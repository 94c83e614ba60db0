/*
 * Dispatches colour conversion through a controller that holds one converter, chosen at creation.
 * Creation validates the image and halftone info, maps the input kind and document type to a
 * conversion kind, builds the matching LUT, monochrome-photo or direct converter, and only then
 * copies the controller into a block of the memory manager. The set-data, convert and query
 * functions switch on the stored kind and forward to that converter, mostly folding nonzero
 * results into 1. The W-print setters record their success in flags bits 0 and 1, and the check
 * function reads those bits together with the output mode.
 */
#include "engine/HVN8ColorConvert.h"

#include <algorithm>
#include <iterator>

#include "engine/HVN8ColorConvert4D.h"
#include "engine/HVN8ErrorCode.h"

namespace {

constexpr INT kGridMNPH = 256;
constexpr INT kLutType3D = 3;
constexpr INT kLutType4D = 4;
constexpr INT kLutTypeMNPH = 17;

// Repeat modes 1, 2, 4 and 8 and the 2:1 reduction pass; any other halftone convType fails
// creation with HVN_ERR_CC_MODE.
bool ModeOk(INT mode) {
  return mode == 1 || mode == 2 || mode == 4 || mode == 8 || mode == HVN_CONV_REDUCE_H;
}

bool DirectKind(INT kind) {
  // Accepted direct kinds are 101, 104 to 110 and 112; creation later requires the direct
  // converter's colour count to equal kind - 100.
  return kind == 101 || (kind >= 104 && kind <= 110) || kind == 112;
}

// Conversion kind of an input kind and document type; 0 for none.
std::int32_t KindOf(INT inputKind, INT docType) {
  // Document type 7 switches 3 and the direct kinds to their monochrome-photo converters and
  // leaves four-channel input (kind 4) with no conversion, which yields 0.
  const bool mono = docType == 7;
  if (inputKind == 3) return mono ? HVN_CC_KIND_MNPH : HVN_CC_KIND_3D;
  if (inputKind == 4) return mono ? 0 : HVN_CC_KIND_4D;
  if (DirectKind(inputKind)) return mono ? HVN_CC_KIND_DIRECT_MNPH : HVN_CC_KIND_DIRECT;
  return 0;
}

}  // namespace

HVNColorCvtController* HVNCreateColorCvtController(const _HVN_IMAGE_INFO* image,
                                                   const _HVN_HALFTONE_INFO* halftone,
                                                   HVNColorCvtParam* param, const HVNClrMgr* clr,
                                                   HVNMemMgr* mem) {
  if (image == nullptr || halftone == nullptr || clr == nullptr || param == nullptr) {
    return nullptr;
  }
  // Image checks run before the mode and kind checks, so a bad image reports HVN_ERR_CC_IMAGE even
  // when the mode is also wrong.
  if (image->pixelStep < 0 || image->intentStep < 0 || image->width < 0 ||
      image->sampleBytes < 1 || image->sampleBytes > 2) {
    HVNSetErrorInfo(HVN_ERR_CC_IMAGE);
    return nullptr;
  }
  const INT mode = halftone->convType;
  if (!ModeOk(mode)) {
    HVNSetErrorInfo(HVN_ERR_CC_MODE);
    return nullptr;
  }
  const std::int32_t kind = KindOf(image->inputKind, halftone->docType);
  if (kind == 0) {
    HVNSetErrorInfo(HVN_ERR_CC_INPUT_KIND);
    return nullptr;
  }
  // The controller is assembled on the stack so that nothing is allocated unless its converter
  // exists; only the pointer of its kind is set, and the other two stay null.
  HVNColorCvtController c{kind, nullptr, nullptr, nullptr};
  switch (kind) {
    case HVN_CC_KIND_3D:
      c.lut = HVNCreateColorCvt3D(image, param, mode, clr, mem);
      if (c.lut == nullptr) return nullptr;
      break;
    case HVN_CC_KIND_4D:
      c.lut = HVNCreateColorCvt4D(image, param, mode, clr, mem);
      if (c.lut == nullptr) return nullptr;
      break;
    case HVN_CC_KIND_MNPH:
      c.mnph = HVNCreateColorCvtMNPH(image, mode, clr, mem);
      if (c.mnph == nullptr) return nullptr;
      break;
    default:
      c.direct = kind == HVN_CC_KIND_DIRECT ? HVNCreateColorCvtDirect(image, mode, clr, mem)
                                            : HVNCreateColorCvtDirectMNPH(image, mode, clr, mem);
      // Example: input kind 106 needs a direct converter reporting 6 colours; any other count sets
      // HVN_ERR_CC_DIRECT_INKS.
      if (c.direct != nullptr && HVNGetColorCvtDirectColorNum(c.direct) != image->inputKind - 100) {
        HVNSetErrorInfo(HVN_ERR_CC_DIRECT_INKS);
        return nullptr;
      }
      if (c.direct == nullptr) return nullptr;
      break;
  }
  // An allocation failure here returns null without setting any error info.
  auto* ctrl = static_cast<HVNColorCvtController*>(HVNAllocMem(mem, sizeof(HVNColorCvtController)));
  if (ctrl == nullptr) return nullptr;
  *ctrl = c;
  return ctrl;
}

INT HVNSetColorCvtData(HVNColorCvtController* ctrl, const HVNESCP2Data* slices) {
  if (ctrl == nullptr) return 1;
  // Only the 3D and 4D loads can fail; the MNPH load's outcome is not checked, and the direct
  // kinds take no slices, so they answer 0.
  switch (ctrl->kind) {
    case HVN_CC_KIND_3D:
      return HVNSetColorCvt3DData(ctrl->lut, slices) == 0 ? 0 : 1;
    case HVN_CC_KIND_4D:
      return HVNSetColorCvt4DData(ctrl->lut, slices) == 0 ? 0 : 1;
    case HVN_CC_KIND_MNPH:
      HVNSetColorCvtMNPHData(ctrl->mnph, slices);
      return 0;
    case HVN_CC_KIND_DIRECT:
    case HVN_CC_KIND_DIRECT_MNPH:
      return 0;
    default:
      return 1;
  }
}

INT HVNColorConvert(HVNColorCvtController* ctrl, HVNIntermediateData* inter, HVNRandNum* rand,
                    const BYTE* const* inputs, const BYTE* const* intents, INT count, INT start,
                    INT lines, INT lineNumber) {
  if (ctrl == nullptr) return 1;
  switch (ctrl->kind) {
    case HVN_CC_KIND_3D:
      return HVNColorConvert3D(ctrl->lut, inter, rand, inputs, intents, count, start, lines,
                               lineNumber) == 0
                 ? 0
                 : 1;
    case HVN_CC_KIND_4D:
      return HVNColorConvert4D(ctrl->lut, inter, rand, inputs, intents, count, start, lines,
                               lineNumber) == 0
                 ? 0
                 : 1;
    case HVN_CC_KIND_MNPH:
      // A refused band is reported: answering 0 would binarize whatever the
      // intermediate data held from the previous band.
      return HVNColorConvertMNPH(ctrl->mnph, inter, rand, inputs, intents, count, start, lines,
                                 lineNumber) == 0
                 ? 0
                 : 1;
    // The direct result is passed through as it is, not folded into 0 or 1 like the other kinds.
    case HVN_CC_KIND_DIRECT:
    case HVN_CC_KIND_DIRECT_MNPH:
      return HVNColorConvertDirect(ctrl->direct, inter, rand, inputs, intents, count, start,
                                   lines, lineNumber);
    default:
      return 1;
  }
}

// LUT types are 3, 4 or 17; the direct kinds and null answer 0, which HVNIfUseLut reads as "no
// LUT".
INT HVNGetColorCvtLutType(const HVNColorCvtController* ctrl) {
  if (ctrl == nullptr) return 0;
  switch (ctrl->kind) {
    case HVN_CC_KIND_3D:
      return kLutType3D;
    case HVN_CC_KIND_4D:
      return kLutType4D;
    case HVN_CC_KIND_MNPH:
      return kLutTypeMNPH;
    default:
      return 0;
  }
}

// MNPH has a fixed 256-entry grid; the 3D and 4D grids come from their converters' core functions.
INT HVNGetColorCvtLutGridNum(const HVNColorCvtController* ctrl) {
  if (ctrl == nullptr) return 0;
  switch (ctrl->kind) {
    case HVN_CC_KIND_3D:
      return HVNGetColorCvt3DLutGridNumCore();
    case HVN_CC_KIND_4D:
      return HVNGetColorCvt4DLutGridNumCore();
    case HVN_CC_KIND_MNPH:
      return kGridMNPH;
    default:
      return 0;
  }
}

// Returns the same 0/1 as HVNIfUseLut.
INT HVNGetColorCvtLutGridInfoType(const HVNColorCvtController* ctrl) {
  return HVNIfUseLut(ctrl);
}

INT HVNIfUseLut(const HVNColorCvtController* ctrl) {
  return HVNGetColorCvtLutType(ctrl) != 0 ? 1 : 0;
}

// LUT kinds hold one byte per ink quantity; the direct converter reports its own element size.
INT HVNGetInkQuantityElementSize(const HVNColorCvtController* ctrl) {
  if (ctrl == nullptr) return 0;
  switch (ctrl->kind) {
    case HVN_CC_KIND_3D:
    case HVN_CC_KIND_4D:
    case HVN_CC_KIND_MNPH:
      return 1;
    case HVN_CC_KIND_DIRECT:
    case HVN_CC_KIND_DIRECT_MNPH:
      return HVNGetColorCvtDirectElementSize(ctrl->direct);
    default:
      return 0;
  }
}

// Returns the conversion kind itself, or -1 for a null controller.
INT HVNGeColorCvtMode(const HVNColorCvtController* ctrl) {
  return ctrl == nullptr ? -1 : ctrl->kind;
}

INT HVNGetColorCvtTextEnhance(const HVNColorCvtController* ctrl) {
  // Only the LUT converter supplies text enhancement and pixel offset; for other kinds lut is null
  // and the answer is 0.
  return ctrl == nullptr || ctrl->lut == nullptr ? 0 : HVNGetColorCvtClrTextEnhance(ctrl->lut);
}

INT HVNGetColorCvtPixelOffset(const HVNColorCvtController* ctrl) {
  return ctrl == nullptr || ctrl->lut == nullptr ? 0 : HVNGetColorCvtClrPixelOffset(ctrl->lut);
}

HVNESCP2LutMNPHData* HVNGetMNPHLutInfo(const HVNColorCvtController* ctrl, INT lutClass) {
  // For non-MNPH kinds, ctrl->mnph is null and is passed on as such.
  return ctrl == nullptr ? nullptr : HVNGetColorCvtMNPHLutInfo(ctrl->mnph, lutClass);
}

DWORD* HVNGetMNPHLutData(const HVNColorCvtController* ctrl, INT lutClass) {
  return ctrl == nullptr ? nullptr : HVNGetColorCvtMNPHLUTData(ctrl->mnph, lutClass);
}

INT HVNGetColorConvertColorConvertData(const HVNColorCvtController* ctrl, BYTE* out,
                                       const BYTE* in, INT type, INT format, INT intentFlag,
                                       INT inkNum) {
  if (ctrl == nullptr || out == nullptr || in == nullptr) return 1;
  // The query runs only when the requested type matches the kind (3 with the 3D kind, 4 with the
  // 4D kind); every other pairing answers 1.
  if (type == kLutType3D && ctrl->kind == HVN_CC_KIND_3D) {
    return HVNGetColorConvert3DData(ctrl->lut, out, in, format, intentFlag, inkNum);
  }
  if (type == kLutType4D && ctrl->kind == HVN_CC_KIND_4D) {
    return HVNGetColorConvert4DData(ctrl->lut, out, in, format, intentFlag, inkNum);
  }
  return 1;
}

// W-print block.

void HVNSetHVNColorCvtWPrintParamDefaultValue(HVNColorCvtWPrintParam* b) {
  if (b == nullptr) return;
  // All-ones marks an unset DWORD word and -1 an unset signed one; the clamps start at 0 and both
  // curves at null.
  constexpr DWORD kUnset = 0xFFFFFFFFu;
  b->outputMode = -1;
  b->flags = 0;
  b->wPos = -1;
  std::fill(std::begin(b->coef), std::end(b->coef), kUnset);
  std::fill(std::begin(b->limit), std::end(b->limit), kUnset);
  b->base = kUnset;
  b->floor = kUnset;
  b->upperClamp = 0;
  b->lowerClamp = 0;
  b->gain = kUnset;
  std::fill(std::begin(b->reduceLevel1), std::end(b->reduceLevel1), -1);
  std::fill(std::begin(b->reduceLevel2), std::end(b->reduceLevel2), -1);
  b->reduceThreshold = -1;
  b->curveInk = nullptr;
  b->curveW = nullptr;
}

INT HVNSetColorCvtWPrintOutputInfo(HVNColorCvtWPrintParam* b, const std::int32_t* v) {
  // The unsigned cast turns negative modes into large values, so only 0, 1 and 2 are accepted.
  if (b == nullptr || v == nullptr || static_cast<std::uint32_t>(v[0]) > 2u) return 0;
  b->outputMode = v[0];
  return 1;
}

INT HVNSetColorCvtWPrintWInfo(HVNColorCvtWPrintParam* b, const std::int32_t* v) {
  if (b == nullptr || v == nullptr) return 0;
  // Word layout: v[0..11] are coefficients up to 0x8000, v[12..23] are limits up to 0xFF000 stored
  // shifted left by 8 (0xFF000 becomes 0xFF00000), and v[24..26] are base, floor and gain.
  auto u = [v](int i) { return static_cast<std::uint32_t>(v[i]); };
  for (int i = 0; i < 12; ++i) {
    if (u(i) > 0x8000u) return 0;
    b->coef[i] = u(i);
  }
  for (int i = 0; i < 12; ++i) {
    if (u(12 + i) > 0xFF000u) return 0;
    b->limit[i] = u(12 + i) << 8;
  }
  const std::uint32_t a = u(24);
  const std::uint32_t bb = u(25);
  const std::uint32_t c = u(26);
  // Base must be at least the floor, and the gain is at most 16.
  if (a > 0xFF000u || bb > 0xFF000u || c > 16u || a < bb) return 0;
  b->base = a << 8;
  b->floor = bb << 8;
  b->gain = c;
  // Each clamp is a shifted value times the gain, capped at 0xFF00000 and computed in 64 bits.
  // Example: a = 0xFF000 and c = 16 give 0xFF000000, which is capped.
  b->upperClamp = static_cast<DWORD>(std::min<std::uint64_t>(std::uint64_t{a << 8} * c, 0xFF00000u));
  b->lowerClamp =
      static_cast<DWORD>(std::min<std::uint64_t>(std::uint64_t{bb << 8} * c, 0xFF00000u));
  // Bit 0 is set only after every word has been accepted.
  b->flags |= 1u;
  return 1;
}

DWORD* GetReductionCurve(const BYTE* resource, std::uint32_t size, INT curveCount, INT entries,
                         INT entryBytes, INT index, HVNMemMgr* mem) {
  if (resource == nullptr || index < 0 || index >= curveCount || entries != 256 ||
      entryBytes != 2) {
    return nullptr;
  }
  // Curves start at byte 5, 512 bytes each. Example: index 2 starts at 1029 and needs size of at
  // least 1541.
  const std::uint64_t from = 5 + std::uint64_t{512} * static_cast<std::uint32_t>(index);
  if (from + 512 > size) return nullptr;
  auto* curve = static_cast<DWORD*>(HVNAllocMem(mem, 256 * sizeof(DWORD)));
  if (curve == nullptr) return nullptr;
  const BYTE* p = resource + from;
  // Entries are little-endian: the low byte comes first.
  for (int i = 0; i < 256; ++i) curve[i] = p[2 * i] | (DWORD{p[2 * i + 1]} << 8);
  return curve;
}

INT HVNSetColorCvtWPrintReductionInfo(HVNColorCvtWPrintParam* b, const HVNWPrintReductionInfo* v,
                                      HVNMemMgr* mem) {
  // Thresholds must lie in 0..255 (negatives fail through the unsigned cast); slot 3 of both level
  // arrays is then set to 0.
  if (b == nullptr || v == nullptr || v->type != 3) return 0;
  for (int i = 0; i < 3; ++i) {
    if (static_cast<std::uint32_t>(v->level1[i]) > 255u) return 0;
    b->reduceLevel1[i] = v->level1[i];
  }
  for (int i = 0; i < 3; ++i) {
    if (static_cast<std::uint32_t>(v->level2[i]) > 255u) return 0;
    b->reduceLevel2[i] = v->level2[i];
  }
  b->reduceLevel1[3] = 0;
  b->reduceLevel2[3] = 0;
  // The reduction threshold is the largest second threshold, at most 255 after the checks above.
  b->reduceThreshold = std::max({v->level2[0], v->level2[1], v->level2[2]});
  const BYTE* r = v->curves;
  if (r == nullptr || v->curvesSize < 5) return 0;
  const INT n = r[0];
  // The resource header must give at least one curve, 256 entries of 2 bytes, and the value 12 at
  // byte 4; otherwise the record is refused before any curve is read.
  if (n < 1 || (r[1] | (r[2] << 8)) != 256 || r[3] != 2 || r[4] != 12) return 0;
  DWORD* ink = GetReductionCurve(r, v->curvesSize, n, 256, 2, v->curveInk, mem);
  DWORD* w = GetReductionCurve(r, v->curvesSize, n, 256, 2, v->curveW, mem);
  // Both curves must exist before the block says they are built.
  if (ink == nullptr || w == nullptr) {
    HVNFreeMem(mem, ink);
    HVNFreeMem(mem, w);
    return 0;
  }
  b->curveInk = ink;
  b->curveW = w;
  b->flags |= 2u;
  return 1;
}

INT HVNCheckColorCvtWPrintParam(HVNColorCvtWPrintParam* b) {
  if (b == nullptr) return 0;
  const LONG m = b->outputMode;
  // Flags 0 (nothing set) accepts only mode -1 or 1. Flags 1 (W info) and 3 (both) accept 0..2,
  // and mode 1 drops bit 0. Flags 2 (reduction only) needs mode 1. Any other flags value is
  // invalid.
  switch (b->flags) {
    case 0:
      return m == -1 || m == 1 ? 1 : 0;
    case 1:
      if (m < 0 || m > 2) return 0;
      if (m == 1) b->flags = 0;
      return 1;
    case 2:
      return m == 1 ? 1 : 0;
    case 3:
      if (m < 0 || m > 2) return 0;
      if (m == 1) b->flags = 2;
      return 1;
    default:
      return 0;
  }
}
