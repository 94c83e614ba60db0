// Complement-type selector: chooses, from the mask gradation of the nozzle
// that would print a complement raster, whether the pass masks (type 1) or a
// neighbour (type 2) prints it instead.
#include "microweave/zoth_lnccomplement.h"

int CMS_Allocate(CMS_WORK** out, const ZOTH_CALLBACKS* callbacks) {
  if (callbacks == nullptr) return CMS_ERR_RECORD;
  return ZothCreateModule(out, callbacks, CMS_ERR_RECORD);
}

void CMS_Free(CMS_WORK** work, const ZOTH_CALLBACKS* callbacks) {
  if (work == nullptr || *work == nullptr) return;
  (*work)->callbacks = nullptr;
  ZothRelease(callbacks, *work);
}

void CMS_SetOnOff(std::uint8_t value, CMS_WORK* w) { w->onOff = value; }
std::uint8_t CMS_GetOnOff(const CMS_WORK* w) { return w->onOff; }
int CMS_InitWorkArea(CMS_WORK*) { return 0; }  // the selector keeps no work area
void CMS_ExitWorkArea(CMS_WORK*) {}

int CMS_Proc(CMS_WORK*, const CMS_UNIT_DATA* data, CCMN_WORK* common, const CCMN_ENGINE* e, int ink, int entry,
             int head, int nozzle) {
  if (common->polMaskSet == nullptr || common->polMaskKinds == nullptr) return PMM_ERR_BAD_DATA;
  std::uint8_t mark = 0;
  std::uint8_t grade = 0;
  const int rc = PMM_GetPOLMaskGrad(&e->schedule, common->polMaskSet, common->polMaskKinds, ink, head, nozzle,
                                    &mark, &grade);
  if (rc != 0) return rc;
  std::uint8_t type = 0;
  const int kind = mark & 0x7F;
  if (kind == 2 || kind == 3) {
    const int n = data != nullptr ? data->count : 0;
    if (n > 0) {
      type = data->types[n - 1];
      for (int i = 0; i + 1 < n; ++i) {
        if (data->thresholds[i] <= grade && grade < data->thresholds[i + 1]) {
          type = data->types[i];
          break;
        }
      }
    }
  } else if (kind == 1) {
    type = CMS_TYPE_NHC;
  }
  CCMN_SetCMSComplateType(common, ink, entry, type);
  return 0;
}
