/*
 * Creates monochrome-photo converter objects, attaches their LUT records and runs the gray kernels
 * over one line or a line pair. Create chooses a kernel for different lines and one for repeated
 * lines. HVNSetColorCvtMNPHData stores the class-0 and class-1 records that the LUT getters later
 * return. The expected order is create, set data, then convert.
 */
#include "engine/HVN8ColorConvertMNPH.h"

#include "engine/HVN8ESCP2.h"
#include "engine/HVN8ESCP2LutSlc.h"

namespace {
constexpr INT kReductionModes = 0x10000;
constexpr INT kMnphGridNum = 256;
}  // namespace

HVNColorCvtMNPHObj* HVNCreateColorCvtMNPH(const _HVN_IMAGE_INFO* image, INT mode,
                                          const HVNClrMgr* clr, HVNMemMgr* mem) {
  if (image == nullptr || clr == nullptr || HVNGetOutputColorNum(clr) == 0) return nullptr;
  // Reduction modes are refused outright, unlike the ink-direct converter's table lookup.
  if (mode > kReductionModes) return nullptr;
  auto* obj = static_cast<HVNColorCvtMNPHObj*>(HVNAllocMem(mem, sizeof(HVNColorCvtMNPHObj)));
  if (obj == nullptr) return nullptr;
  obj->normal = HVNMNPHConvertNormal;
  // At mode 1 even identical lines go through the normal two-line kernel.
  obj->expand = mode == 1 ? HVNMNPHConvertNormal : HVNMNPHConvertExpandH2NxV2;
  obj->pixelStep = image->pixelStep;
  obj->sampleType = image->sampleBytes;
  obj->intentStep = image->intentStep;
  obj->width = image->width;
  obj->mode = mode;
  obj->lutColorNum = HVNGetLutColorNum(clr);
  return obj;
}

INT HVNSetColorCvtMNPHData(HVNColorCvtMNPHObj* obj, const HVNESCP2Data* slices) {
  if (obj == nullptr) return 1;
  obj->lut[0] = HVNGetLutMNPHData(slices, 0);
  if (obj->lut[0] == nullptr) return 1;
  obj->lut[1] = HVNGetLutMNPHData(slices, 1);
  // A missing class-1 record falls back to class 0, so both classes always resolve once this
  // returns 0.
  if (obj->lut[1] == nullptr) obj->lut[1] = obj->lut[0];
  return 0;
}

INT HVNColorConvertMNPH(HVNColorCvtMNPHObj* obj, HVNIntermediateData* inter, HVNRandNum* rand,
                        const BYTE* const* inputs, const BYTE* const* intents, INT count,
                        INT start, INT lines, INT) {
  if (obj == nullptr || inter == nullptr || rand == nullptr) return 1;
  if (static_cast<std::int64_t>(start) + count > obj->width) return 1;
  if (lines != 1 && lines != 2) return 1;
  if (inputs == nullptr) return 1;
  // Three RGB pointers are needed per line, so six are checked for a line pair.
  for (INT i = 0; i < 3 * lines; ++i) {
    if (inputs[i] == nullptr) return 1;
  }
  if (obj->intentStep > 0) {
    if (intents == nullptr || intents[0] == nullptr) return 1;
    if (lines == 2 && intents[1] == nullptr) return 1;
  }
  const BYTE* ch[6];
  for (INT i = 0; i < 6; ++i) ch[i] = inputs[lines == 2 ? i : i % 3];
  const BYTE* it[2] = {nullptr, nullptr};
  if (obj->intentStep > 0) {
    it[0] = intents[0];
    it[1] = intents[lines == 2 ? 1 : 0];
  }
  // This matches the pointer-equality test of the ink-direct converter, over the three RGB
  // channels.
  const bool vexp = ch[3] == ch[0] && ch[4] == ch[1] && ch[5] == ch[2] &&
                    (obj->intentStep <= 0 || it[0] == it[1]);
  if (HVNSetVExpansion(inter, vexp ? 1 : 0) != 0) return 1;
  (vexp ? obj->expand : obj->normal)(inter, obj->pixelStep, obj->sampleType, obj->mode, ch, it,
                                     start, start + count);
  return 0;
}

INT HVNGetColorCvtMNPHLutGridNum(const HVNColorCvtMNPHObj* obj) {
  // The grid count is fixed at 256 whatever the object holds.
  return obj == nullptr ? 0 : kMnphGridNum;
}

HVNESCP2LutMNPHData* HVNGetColorCvtMNPHLutInfo(const HVNColorCvtMNPHObj* obj, INT lutClass) {
  // Only classes 0 and 1 exist.
  if (obj == nullptr || lutClass < 0 || lutClass > 1) return nullptr;
  return obj->lut[lutClass];
}

DWORD* HVNGetColorCvtMNPHLUTData(const HVNColorCvtMNPHObj* obj, INT lutClass) {
  const HVNESCP2LutMNPHData* rec = HVNGetColorCvtMNPHLutInfo(obj, lutClass);
  return rec == nullptr ? nullptr : rec->values;
}
