// Neighbour complement: hands the host the complement rasters that a
// neighbouring nozzle is to print (MW-info callback, kind 2).
#include "microweave/zoth_lnccomplement.h"

// A null callback table is refused with NHC_ERR_RECORD before any module record is created.
int NHC_Allocate(NHC_WORK** out, const ZOTH_CALLBACKS* callbacks) {
  if (callbacks == nullptr) return NHC_ERR_RECORD;
  return ZothCreateModule(out, callbacks, NHC_ERR_RECORD);
}

void NHC_Free(NHC_WORK** work, const ZOTH_CALLBACKS* callbacks) {
  if (work == nullptr || *work == nullptr) return;
  (*work)->callbacks = nullptr;
  ZothRelease(callbacks, *work);
}

void NHC_SetOnOff(std::uint8_t value, NHC_WORK* w) { w->onOff = value; }
std::uint8_t NHC_GetOnOff(const NHC_WORK* w) { return w->onOff; }

int NHC_InitWorkArea(NHC_WORK* w, const CCMN_WORK* common) {
  if (w == nullptr) return NHC_ERR_NO_WORK;
  // With the module off, no list is allocated, and NHC_Proc then reports NHC_ERR_LIST_MEMORY if it
  // runs.
  if (w->onOff == 0) return 0;
  const int max = CCMN_GetLossNozzleMax(common);
  // A negative maximum asks for zero entries, yet capacity keeps the negative value, so NHC_Proc's
  // n < capacity test admits no entry.
  w->list = ZothAllocArray<NHC_COMPLEMENT>(w->callbacks, static_cast<std::size_t>(max > 0 ? max : 0));
  if (w->list == nullptr) return NHC_ERR_LIST_MEMORY;
  w->capacity = max;
  return 0;
}

void NHC_ExitWorkArea(NHC_WORK* w) {
  if (w == nullptr) return;
  ZothRelease(w->callbacks, w->list);
  w->capacity = 0;
}

int NHC_Proc(NHC_WORK* w, const CCMN_WORK* common, std::uint8_t cmsOn) {
  if (w->list == nullptr) return NHC_ERR_LIST_MEMORY;
  int n = 0;
  for (int f = 0; f < common->inkCount; ++f) {
    const int count = CCMN_GetComplateRasterNum(common, f);
    // Complement rasters beyond the list's capacity are dropped without an error.
    for (int j = 0; j < count && n < w->capacity; ++j) {
      // With CMS on, only complements whose CMS type is CMS_TYPE_NHC are passed on.
      if (cmsOn == 1 && CCMN_GetCMSComplateType(common, f, j) != CMS_TYPE_NHC) continue;
      NHC_COMPLEMENT& out = w->list[n++];
      std::int16_t passTag = 0;
      CCMN_GetLossNozzleInfo(common, f, j, &out.lossNozzle);
      CCMN_GetComplateRasterPos(common, f, j, &out.raster, &passTag);
      out.stackNo = out.lossNozzle != nullptr ? out.lossNozzle->stackNo : 0;
      // The tag from the common data becomes zero-based; a tag of 0 wraps to 255 in the byte.
      out.passTag = static_cast<std::uint8_t>(passTag - 1);
    }
  }
  NHC_LIST list{static_cast<std::uint16_t>(n), w->list};
  const ZOTH_CALLBACKS* cb = w->callbacks;
  // The list points into w->list, handed to the host as MW-info kind 2; a missing callback and a
  // zero answer both give NHC_ERR_MW_INFO.
  if (cb->mwInfo == nullptr || cb->mwInfo(2, &list) == 0) return NHC_ERR_MW_INFO;
  return 0;
}
