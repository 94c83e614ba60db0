#include "engine/HVN8ESCP2.h"

namespace {
bool IntentOk(const HVNESCP2Data* set, std::int32_t intent) {
  return set != nullptr && (intent == 0 || intent == 1);
}
}  // namespace

HVNESCP2SmlDataMgr* HVNGetSmlDataMgr(const HVNESCP2Data* set, std::int32_t intent,
                                     std::int32_t which) {
  if (!IntentOk(set, intent)) return nullptr;
  if (which == 0) return set->sml[intent];
  if (which == 1) return set->sml2[intent];
  return nullptr;
}

HVNESCP2DthDataMgr* HVNGetDthDataMgr(const HVNESCP2Data* set, std::int32_t intent) {
  return IntentOk(set, intent) ? set->dth[intent] : nullptr;
}

std::int32_t HVNCheckCoordinationSml(const HVNESCP2Data* set, std::int32_t intent) {
  if (!IntentOk(set, intent)) return 1;
  if (set->sml2[intent] == nullptr) return 0;
  return HVNCheckSDMCoordinationSml(set->sml[intent], set->sml2[intent]) == 0 ? 0 : 1;
}
