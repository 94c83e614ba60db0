// LUT converter: RGB (3D) or four-channel (4D) line pairs through the
// intent's LUT records by the kernels chosen from the kernel tables.
#include <algorithm>

#include "engine/HVN8ColorConvert.h"
#include "engine/HVN8ESCP2.h"
#include "engine/HVN8ESCP2LutRebuild.h"
#include "engine/HVN8ESCP2LutRebuildCmn.h"
#include "engine/HVN8ColorConvert4D.h"

namespace {

// Kernels for one role of the object: Convert calls normal when the two lines of a pair differ and
// expand when it finds them identical (vertical expansion).
struct KernelPair {
  ColorCvtKernel normal;
  ColorCvtKernel expand;
};

// The pair of a table row for the ink count: the 0x20001 kernel in both
// roles above 0x10000; the two-line kernel in both roles for mode 1; the
// two-line and vertical-expansion kernels for modes 2, 4, 8. {} when the
// table has no row for the count or a role's kernel is null.
KernelPair GetColorCvtColorFunc(const ColorCvtFuncTableRow* table, INT inks, INT mode) {
  if (table == nullptr) return {};
  // Rows are scanned up to the sentinel row with colorNum -1, and the first row with the requested
  // count decides the result.
  for (const ColorCvtFuncTableRow* row = table; row->colorNum != -1; ++row) {
    if (row->colorNum != inks) continue;
    KernelPair p{};
    // The reduce test must come first: mode 0x20001 also has bit 0 set and would otherwise take
    // the two-line kernel. For mode 2, bit 0 is clear, so the pair is normal plus expand.
    if (mode > 0x10000) {
      p = {row->reduce, row->reduce};
    } else if ((mode & 1) != 0) {
      p = {row->normal, row->normal};
    } else {
      p = {row->normal, row->expand};
    }
    // Callers check only .normal, so this test is what ensures .expand is also set whenever a pair
    // is returned.
    if (p.normal == nullptr || p.expand == nullptr) return {};
    return p;
  }
  return {};
}

// Pattern dither is on when any intent's upper value lies in 1..255. Zero, negative values and
// values above 255 select the non-pattern tables.
bool PatternDitherOn(const HVNColorCvtParam* param) {
  for (const auto& intent : param->pdUpper) {
    for (LONG v : intent) {
      if (v >= 1 && v <= 255) return true;
    }
  }
  return false;
}

// The ink count the kernels are chosen for. The cells of the LUT records
// are laid out for the LUT colour count; when an ink set has more output
// colours than LUT colours (an output colour without a LUT position) the
// kernel must still read cells of the LUT's width, so the LUT count decides.
// A LUT count above the output count cannot be converted.
INT KernelInkCount(const HVNClrMgr* clr) {
  const INT out = HVNGetOutputColorNum(clr);
  const INT lut = HVNGetLutColorNum(clr);
  // Example: output 8 and LUT 6 give 6; output 6 and LUT 8 give 0, and both create functions
  // return null on 0.
  if (out <= 0 || lut <= 0 || lut > out) return 0;
  return lut;
}

// Copies image geometry, parameters and the three kernel pairs into a new object taken from mem,
// and returns null when allocation fails. lut and user are not assigned here; the SetData call
// fills them.
HVNColorCvtLutObj* NewObject(const _HVN_IMAGE_INFO* image, const HVNColorCvtParam* param,
                             INT mode, INT channels, INT inks, KernelPair plain, KernelPair user,
                             KernelPair wp, HVNMemMgr* mem) {
  auto* obj = static_cast<HVNColorCvtLutObj*>(HVNAllocMem(mem, sizeof(HVNColorCvtLutObj)));
  if (obj == nullptr) return nullptr;
  obj->normal = plain.normal;
  obj->expand = plain.expand;
  obj->userNormal = user.normal;
  obj->userExpand = user.expand;
  obj->wpNormal = wp.normal;
  obj->wpExpand = wp.expand;
  obj->pixelStep = image->pixelStep;
  obj->sampleType = image->sampleBytes;
  obj->intentStep = image->intentStep;
  obj->width = image->width;
  obj->mode = mode;
  obj->textEnhance = param->textEnhance;
  obj->channels = channels;
  obj->inks = inks;
  obj->wprint = param->wprint;
  // The copied wprint parameters keep no prepared cells from param. HVNPrepareColorCvtWPrintCells
  // sets them only after it builds cells for this object.
  obj->wprint.preparedCells[0] = nullptr;
  obj->wprint.preparedCells[1] = nullptr;
  obj->mem = mem;
  return obj;
}

// Band conversion shared by the 3D and 4D converters (C input channels).
template <int C>
INT Convert(HVNColorCvtLutObj* obj, HVNIntermediateData* inter, HVNRandNum* rand,
            const BYTE* const* inputs, const BYTE* const* intents, INT count, INT start,
            INT lines, INT lineNumber) {
  if (obj == nullptr || inter == nullptr || rand == nullptr) return 1;
  // The sum is formed in 64 bits so that a large start plus count cannot wrap around and pass the
  // width test.
  if (start < 0 || count < 0 || static_cast<std::int64_t>(start) + count > obj->width) return 1;
  // Reduce mode pairs input pixels, so start and count must both be even; for example, start 3
  // returns 1.
  if (obj->mode == HVN_CONV_REDUCE_H && ((start & 1) != 0 || (count & 1) != 0)) return 1;
  // CheckInputData
  if ((lines != 1 && lines != 2) || inputs == nullptr) return 1;
  // Each line holds C channel pointers: a line pair needs 2 * C, a single line C.
  for (INT i = 0; i < C * lines; ++i) {
    if (inputs[i] == nullptr) return 1;
  }
  const bool hasIntent = obj->intentStep > 0;
  if (hasIntent) {
    if (intents == nullptr) return 1;
    for (INT l = 0; l < lines; ++l) {
      if (intents[l] == nullptr) return 1;
    }
  }
  // GetInputData
  const BYTE* ch[2 * C];
  // A single line serves as both lines of the pair. For C = 4, ch[4..7] repeat inputs[0..3].
  for (INT i = 0; i < 2 * C; ++i) ch[i] = inputs[lines == 2 ? i : i % C];
  // Without intent data, both intent lines point at one zero byte, so the kernels see intent 0 and
  // the two lines compare equal.
  static const BYTE kNoIntent = 0;
  const BYTE* it[2] = {&kNoIntent, &kNoIntent};
  if (hasIntent) {
    it[0] = intents[0];
    it[1] = intents[lines == 2 ? 1 : 0];
  }
  // IsVExpansion
  bool vexp = !hasIntent || it[0] == it[1];
  // Vertical expansion needs equal intent lines and equal pointers for every channel. A single
  // line always qualifies because ch repeats the same pointers.
  for (INT i = 0; i < C && vexp; ++i) vexp = ch[C + i] == ch[i];
  // The intermediate data records the choice before the kernel writes, and a failure here aborts
  // with 1.
  if (HVNSetVExpansion(inter, vexp ? 1 : 0) != 0) return 1;
  // Both lines of a pair draw one seed: line numbers 6 and 7 both use HVNGetRandNum(rand, 3).
  const DWORD seed = HVNGetRandNum(rand, static_cast<std::uint32_t>(lineNumber / 2));
  // User kernels apply only when intent data and a user record both exist. The user record is then
  // passed to the kernel as its kind data.
  const bool useUser = hasIntent && obj->user != nullptr;
  ColorCvtKernel kernel = useUser ? (vexp ? obj->userExpand : obj->userNormal)
                                  : (vexp ? obj->expand : obj->normal);
  const void* kindData = useUser ? obj->user : nullptr;
  // A missing kernel falls back to the wprint pair, with the object's wprint parameters as kind
  // data. If that is also null, the call fails with 1.
  if (kernel == nullptr) {
    kernel = vexp ? obj->wpExpand : obj->wpNormal;
    kindData = &obj->wprint;
  }
  if (kernel == nullptr) return 1;
  // The kernel receives the address of the channel pointer array, not the array itself.
  const BYTE** chp = ch;
  kernel(obj->lut, kindData, inter, seed, obj->pixelStep, obj->sampleType, obj->mode, &chp, it,
         obj->intentStep, start, start + count);
  return 0;
}

template <bool Is4D>
INT SetData(HVNColorCvtLutObj* obj, const HVNESCP2Data* slices) {
  if (obj == nullptr) return 1;
  auto get = Is4D ? HVNGetLut4DData : HVNGetLut3DData;
  // Class 0 is required. A missing class 1 record reuses class 0, which the wprint cell build
  // detects so it can share one buffer.
  obj->lut[0] = get(slices, 0);
  if (obj->lut[0] == nullptr) return 1;
  obj->lut[1] = get(slices, 1);
  if (obj->lut[1] == nullptr) obj->lut[1] = obj->lut[0];
  obj->user = HVNGetLutUserData(slices);
  // Only the 3D path builds wprint cells, and it does so after both records are set, because the
  // build reads obj->lut.
  if constexpr (!Is4D) HVNPrepareColorCvtWPrintCells(obj);
  return 0;
}

}  // namespace

HVNColorCvtLutObj* HVNCreateColorCvt3D(const _HVN_IMAGE_INFO* image, HVNColorCvtParam* param,
                                       INT mode, const HVNClrMgr* clr, HVNMemMgr* mem) {
  if (image == nullptr || param == nullptr || clr == nullptr) return nullptr;
  const INT n = KernelInkCount(clr);
  if (n == 0) return nullptr;
  const bool pd = PatternDitherOn(param);
  // A 3D object needs the user pair. The plain and wprint pairs are exclusive: outputMode -1
  // selects the plain tables, and any other value selects the wprint table.
  const KernelPair user = GetColorCvtColorFunc(
      pd ? Color3DUserSpecPatternDFuncTable : Color3DUserSpecFuncTable, n, mode);
  if (user.normal == nullptr) return nullptr;
  KernelPair plain{};
  KernelPair wp{};
  if (param->wprint.outputMode == -1) {
    plain = GetColorCvtColorFunc(pd ? Color3DPatternDFuncTable : Color3DFuncTable, n, mode);
    if (plain.normal == nullptr) return nullptr;
  } else {
    wp = GetColorCvtColorFunc(Color3DWprintFuncTable, n, mode);
    if (wp.normal == nullptr) return nullptr;
    // The position returned for colour order 16 becomes the wprint ink and must lie in 0..11. Its
    // coefficient and limit are then zeroed in param, so the caller's parameters change.
    const INT w = HVNGetLutColorOrder(clr, 16);
    if (w < 0 || w >= 12) return nullptr;
    param->wprint.wPos = w;
    param->wprint.coef[w] = 0;
    param->wprint.limit[w] = 0;
  }
  return NewObject(image, param, mode, 3, n, plain, user, wp, mem);
}

HVNColorCvtLutObj* HVNCreateColorCvt4D(const _HVN_IMAGE_INFO* image, HVNColorCvtParam* param,
                                       INT mode, const HVNClrMgr* clr, HVNMemMgr* mem) {
  if (image == nullptr || param == nullptr || clr == nullptr) return nullptr;
  const INT n = KernelInkCount(clr);
  if (n == 0) return nullptr;
  const bool pd = PatternDitherOn(param);
  const bool uw = param->underWhite != 0;
  // Under-white and pattern dither each split the tables in two, giving four plain and four user
  // tables. A 4D object keeps no wprint pair.
  const ColorCvtFuncTableRow* plainTable =
      uw ? (pd ? Color4DUnderWhitePatternDFuncTable : Color4DUnderWhiteFuncTable)
         : (pd ? Color4DPatternDFuncTable : Color4DFuncTable);
  const ColorCvtFuncTableRow* userTable =
      uw ? (pd ? Color4DUserSpecUnderWhitePatternDFuncTable : Color4DUserSpecUnderWhiteFuncTable)
         : (pd ? Color4DUserSpecPatternDFuncTable : Color4DUserSpecFuncTable);
  const KernelPair plain = GetColorCvtColorFunc(plainTable, n, mode);
  const KernelPair user = GetColorCvtColorFunc(userTable, n, mode);
  if (plain.normal == nullptr || user.normal == nullptr) return nullptr;
  return NewObject(image, param, mode, 4, n, plain, user, KernelPair{}, mem);
}

INT HVNSetColorCvt3DData(HVNColorCvtLutObj* obj, const HVNESCP2Data* slices) {
  return SetData<false>(obj, slices);
}

INT HVNPrepareColorCvtWPrintCells(HVNColorCvtLutObj* obj) {
  if (obj == nullptr) return 1;
  HVNColorCvtWPrintParam& wp = obj->wprint;
  // Earlier cells are released first. Class 1 is freed only when it is not the shared class 0
  // buffer, so a shared buffer is freed once.
  for (int c = 0; c < 2; ++c) {
    if (c == 0 || obj->wpCells[1] != obj->wpCells[0]) HVNFreeMem(obj->mem, obj->wpCells[c]);
  }
  obj->wpCells[0] = obj->wpCells[1] = nullptr;
  wp.preparedCells[0] = wp.preparedCells[1] = nullptr;
  // Levels 0..255 at most the threshold take the reduction curves, so with
  // a threshold of 255 no cell is ever read from the tables.
  const bool someLevelsPlain = (wp.flags & 2u) == 0 || wp.reduceThreshold < 255;
  // Nothing is built without a wprint kernel, with no flags, or when every level takes the
  // reduction curves. The prepared pointers then stay null and 0 is returned.
  if (obj->wpNormal == nullptr || wp.flags == 0 || !someLevelsPlain) return 0;
  const INT inks = obj->inks;
  const std::size_t words = HVNColorCvtWPrintCellWords(inks);
  // A zero size, or a byte count that does not fit in 32 bits, leaves the cells unbuilt; the
  // function still returns 0.
  if (words == 0 || words * sizeof(DWORD) > 0xFFFFFFFFu) return 0;
  const auto bytes = static_cast<std::uint32_t>(words * sizeof(DWORD));
  for (int c = 0; c < 2; ++c) {
    if (obj->lut[c] == nullptr) return 0;
    // With one shared record, class 1 reuses class 0's cells instead of building them a second
    // time.
    if (c == 1 && obj->lut[1] == obj->lut[0]) {
      obj->wpCells[1] = obj->wpCells[0];
      break;
    }
    obj->wpCells[c] = static_cast<DWORD*>(HVNAllocMem(obj->mem, bytes));
    // On an allocation or build failure, every buffer of this call is released and the prepared
    // cells stay null. The result is still 0.
    if (obj->wpCells[c] == nullptr ||
        !HVNBuildColorCvtWPrintCells(obj->lut[c], &wp, inks, obj->wpCells[c])) {
      HVNFreeMem(obj->mem, obj->wpCells[c]);
      obj->wpCells[c] = nullptr;
      if (c == 1) {
        HVNFreeMem(obj->mem, obj->wpCells[0]);
        obj->wpCells[0] = nullptr;
      }
      return 0;
    }
  }
  // The kernels see the cells only after both classes have been built.
  wp.preparedCells[0] = obj->wpCells[0];
  wp.preparedCells[1] = obj->wpCells[1];
  return 0;
}

INT HVNSetColorCvt4DData(HVNColorCvtLutObj* obj, const HVNESCP2Data* slices) {
  return SetData<true>(obj, slices);
}

INT HVNColorConvert3D(HVNColorCvtLutObj* obj, HVNIntermediateData* inter, HVNRandNum* rand,
                      const BYTE* const* inputs, const BYTE* const* intents, INT count,
                      INT start, INT lines, INT lineNumber) {
  return Convert<3>(obj, inter, rand, inputs, intents, count, start, lines, lineNumber);
}

INT HVNColorConvert4D(HVNColorCvtLutObj* obj, HVNIntermediateData* inter, HVNRandNum* rand,
                      const BYTE* const* inputs, const BYTE* const* intents, INT count,
                      INT start, INT lines, INT lineNumber) {
  return Convert<4>(obj, inter, rand, inputs, intents, count, start, lines, lineNumber);
}

INT HVNGetColorCvtClrTextEnhance(const HVNColorCvtLutObj* obj) {
  // These getters return 0 for a null object instead of failing.
  return obj == nullptr ? 0 : obj->textEnhance;
}

INT HVNGetColorCvtClrPixelOffset(const HVNColorCvtLutObj* obj) {
  return obj == nullptr ? 0 : obj->pixelStep;
}

INT HVNGetColorCvt3DLutGridNum(const HVNColorCvtLutObj* obj) {
  return obj == nullptr ? 0 : HVNGetColorCvt3DLutGridNumCore();
}

INT HVNGetColorCvt4DLutGridNum(const HVNColorCvtLutObj* obj) {
  return obj == nullptr ? 0 : HVNGetColorCvt4DLutGridNumCore();
}

namespace {
// One point through the record of the class the intent byte selects.
INT PointQuery(const HVNColorCvtLutObj* obj, BYTE* out, const BYTE* in, INT format,
               INT intentFlag, INT inkNum, INT channels) {
  // Only format 1 and ink counts 1..12 are accepted. The grid positions and source indices are
  // rebuilt on every call into 256-entry arrays.
  if (obj == nullptr || out == nullptr || in == nullptr || format != 1) return 1;
  if (inkNum <= 0 || inkNum > 12) return 1;
  const INT grid = channels == 3 ? HVNGetColorCvt3DLutGridNumCore() : HVNGetColorCvt4DLutGridNumCore();
  LONG pos[256];
  LONG index[256];
  if (HVNGetRebuildGridPos(pos, grid, channels) != 0) return 1;
  if (HVNGetSrcLutGridPosIndex(index, grid, pos) != 0) return 1;
  const BYTE intent = in[channels];
  // The intent byte follows the channel values. Class 1 serves only when intentFlag is 1 and the
  // byte's low two bits equal 1: intent 0x05 selects class 1, intent 0x03 class 0.
  const HVNESCP2LutColorData* rec =
      obj->lut[intentFlag == 1 && (intent & 3) == 1 ? 1 : 0];
  if (rec == nullptr || rec->cells == nullptr) return 1;
  if (channels == 3) {
    HVN8ESCP2LutInterpolate3D(out, in[0], in[1], in[2], rec->decode, rec->encode, rec->cells,
                              grid, inkNum, index);
  } else {
    HVN8ESCP2LutInterpolate4D(out, in[0], in[1], in[2], in[3], rec->decode, rec->encode,
                              rec->cells, grid, inkNum, index);
  }
  return 0;
}
}  // namespace

INT HVNGetColorConvert3DData(const HVNColorCvtLutObj* obj, BYTE* out, const BYTE* in, INT format,
                             INT intentFlag, INT inkNum) {
  return PointQuery(obj, out, in, format, intentFlag, inkNum, 3);
}

INT HVNGetColorConvert4DData(const HVNColorCvtLutObj* obj, BYTE* out, const BYTE* in, INT format,
                             INT intentFlag, INT inkNum) {
  return PointQuery(obj, out, in, format, intentFlag, inkNum, 4);
}
