/*
 * Finds the job's print mode in the index resource and reads, for one or two intents, the parsers
 * its rows name. Creation builds a resource manager on the host callbacks and copies the host's
 * string helpers for the parsers. HVNFindPrintMode must run first: it parses resource 0, requires
 * exactly one matching row, and sets `intentNum` to 1, or to 2 when the option names a second
 * document type. HVNReadAllResource then reads intent 0. For intent 1, a resource whose id matches
 * intent 0's reuses the same pointer, and a differing id is read only for a kind the switch table
 * allows. Getters check the intent against `intentNum`. Deletion releases shared pointers once.
 */
#include "engine/HVN8ResReadCtrl.h"

#include "engine/HVN8ErrorCode.h"

namespace {

// Which resource kinds a second intent may bring for itself; closed by -1.
struct SwitchResourceInfo {
  // A resource kind; -1 closes the table.
  std::int32_t kind;
  // 1 when a second intent may name its own resource of this kind, else 0.
  std::int32_t switchable;
};
// Only LUT and SML are marked 1, so a second intent can differ from the first only in those two
// kinds.
constexpr SwitchResourceInfo kSwitchResouceInfo[] = {
    {kHVNResIndex, 0},   {kHVNResLut, 1},       {kHVNResSml, 1},
    {kHVNResRate, 0},    {kHVNResCorrectMode, 0}, {kHVNResDthSwitch, 0},
    {kHVNResDthMatrix, 0}, {kHVNResDthOffset, 0}, {-1, -1},
};

// Both the read count and the two-entry arrays bound the intent. Before HVNFindPrintMode sets
// `intentNum`, no intent passes.
bool IntentOk(const HVNResReadController* c, std::int32_t intent) {
  return c != nullptr && intent >= 0 && intent < c->intentNum && intent < 2;
}

// Fetches a resource and hands its bytes with their size to a parser.
// fetchCode when the resource is missing, parseCode when it does not parse.
template <typename Parser, typename Parse>
std::int32_t FetchAndParse(HVNResReadController* c, std::int32_t id, std::int32_t kind,
                           std::int32_t fetchCode, std::int32_t parseCode, Parse parse,
                           Parser** out) {
  // Goes through the resource cache, so a repeated id yields the same bytes without another host
  // call.
  const std::uint8_t* bytes = HVNGetResource(c->res, id, kind);
  if (bytes == nullptr) return fetchCode;
  *out = parse(bytes, HVNGetResourceDataSize(c->res, bytes));
  // On success `*out` holds the parser and 0 is returned.
  return *out == nullptr ? parseCode : 0;
}

// A LUT parse needs strncmp, atoi and memcmp, in addition to the memory manager.
std::int32_t ReadLut(HVNResReadController* c, std::int32_t id, HVNLutResParser** out) {
  return FetchAndParse(c, id, kHVNResLut, HVN_ERR_RRC_LUT_FETCH, HVN_ERR_RRC_LUT_PARSE,
                       [c](const std::uint8_t* b, std::uint32_t n) {
                         return HVNCreateLutResParser(b, n, c->strncmp, c->atoi, c->memcmp,
                                                      c->mem);
                       },
                       out);
}

// The failure codes are parameters because both the first and the second SML of a row are read
// here.
std::int32_t ReadSml(HVNResReadController* c, std::int32_t id, std::int32_t fetchCode,
                     std::int32_t parseCode, HVNSmlResParser** out) {
  return FetchAndParse(c, id, kHVNResSml, fetchCode, parseCode,
                       [c](const std::uint8_t* b, std::uint32_t n) {
                         return HVNCreateSmlResParser(b, n, c->memcmp, c->mem);
                       },
                       out);
}

std::int32_t ReadRate(HVNResReadController* c, std::int32_t id, HVNRateResParser** out) {
  return FetchAndParse(c, id, kHVNResRate, HVN_ERR_RRC_RATE_FETCH, HVN_ERR_RRC_RATE_PARSE,
                       [c](const std::uint8_t* b, std::uint32_t n) {
                         return HVNCreateRateResParser(b, n, c->memcmp, c->mem);
                       },
                       out);
}

// The dither manager fetches its switch and offset resources itself from the two ids through
// `c->res`. Any failure of that step gives the single code 4122.
std::int32_t ReadDth(HVNResReadController* c, const HVNIndexInfo* info, const HVNClrMgr* clr,
                     HVNDthResMgr** out) {
  *out = HVNCreateDthResMgr(info->dthSwcId, info->dthOffId, clr, c->strncmp, c->res, c->mem);
  return *out == nullptr ? HVN_ERR_RRC_DTH : 0;
}

// One intent's resources when they are read for themselves (intent 0, or
// the resources intent 1 may switch).
std::int32_t ReadIntent0(HVNResReadController* c, const HVNClrMgr* clr) {
  // Reads in a fixed order: LUT, SML, optional second SML, optional rate, then dither. The first
  // failure stops the read, leaving the parsers already made in place for deletion.
  const HVNIndexInfo* info = c->info[0];
  if (std::int32_t rc = ReadLut(c, info->lutId, &c->lut[0]); rc != 0) return rc;
  if (std::int32_t rc = ReadSml(c, info->smlId, HVN_ERR_RRC_SML_FETCH, HVN_ERR_RRC_SML_PARSE,
                                &c->sml[0]);
      rc != 0) {
    return rc;
  }
  // -1 means the row names no second SML, and `sml2[0]` is left untouched.
  if (info->sml2Id != -1) {
    if (std::int32_t rc = ReadSml(c, info->sml2Id, HVN_ERR_RRC_SML2_FETCH,
                                  HVN_ERR_RRC_SML2_PARSE, &c->sml2[0]);
        rc != 0) {
      return rc;
    }
  }
  // Likewise, a rate id of -1 leaves `rate[0]` untouched.
  if (info->rateId != -1) {
    if (std::int32_t rc = ReadRate(c, info->rateId, &c->rate[0]); rc != 0) return rc;
  }
  return ReadDth(c, info, clr, &c->dth[0]);
}

// Refusal of a second intent that names its own resource of a kind that
// cannot switch.
std::int32_t NotSwitchable(std::int32_t code) {
  HVNSetErrorInfo(HVN_ERR_RRC_DETAIL_NOT_SWITCHABLE);
  return code;
}

// Handles each kind in turn. An equal id shares intent 0's pointer. A differing id is read only
// when HVNCheckSwitchResource answers 1 for the kind. Example: rate ids 5 and 7 give 4128 with
// detail 4154, because the table marks rate 0.
std::int32_t ReadIntent1(HVNResReadController* c, const HVNClrMgr* clr) {
  const HVNIndexInfo* a = c->info[0];
  const HVNIndexInfo* b = c->info[1];
  // A second intent without index info cannot be read.
  if (b == nullptr) return HVN_ERR_RRC_NO_INDEX_INFO;
  if (b->lutId == a->lutId) {
    c->lut[1] = c->lut[0];
  } else if (HVNCheckSwitchResource(kHVNResLut) == 1) {
    if (std::int32_t rc = ReadLut(c, b->lutId, &c->lut[1]); rc != 0) return rc;
  } else {
    // Unlike the other kinds, this refusal records no detail code.
    return HVN_ERR_RRC_LUT_DIFFERS;
  }
  if (b->smlId == a->smlId) {
    c->sml[1] = c->sml[0];
  } else if (HVNCheckSwitchResource(kHVNResSml) == 1) {
    if (std::int32_t rc = ReadSml(c, b->smlId, HVN_ERR_RRC_SML_FETCH, HVN_ERR_RRC_SML_PARSE,
                                  &c->sml[1]);
        rc != 0) {
      return rc;
    }
  } else {
    return NotSwitchable(HVN_ERR_RRC_SML_DIFFERS);
  }
  // When intent 1 names -1 but intent 0 names a second SML, neither branch runs and `sml2[1]`
  // stays as it was.
  if (b->sml2Id == a->sml2Id) {
    c->sml2[1] = c->sml2[0];
  } else if (b->sml2Id != -1) {
    if (HVNCheckSwitchResource(kHVNResSml) != 1) return NotSwitchable(HVN_ERR_RRC_SML2_DIFFERS);
    if (std::int32_t rc = ReadSml(c, b->sml2Id, HVN_ERR_RRC_SML2_FETCH,
                                  HVN_ERR_RRC_SML2_PARSE, &c->sml2[1]);
        rc != 0) {
      return rc;
    }
  }
  if (b->rateId == a->rateId) {
    c->rate[1] = c->rate[0];
  } else if (b->rateId != -1) {
    if (HVNCheckSwitchResource(kHVNResRate) != 1) return NotSwitchable(HVN_ERR_RRC_RATE_DIFFERS);
    if (std::int32_t rc = ReadRate(c, b->rateId, &c->rate[1]); rc != 0) return rc;
  }
  // The switch and offset ids are judged as a pair because a single dither manager is built from
  // both.
  const bool swcSame = b->dthSwcId == a->dthSwcId;
  const bool offSame = b->dthOffId == a->dthOffId;
  if (swcSame && offSame) {
    c->dth[1] = c->dth[0];
    return 0;
  }
  // Offset alone differs: the offset kind must switch. Switch differs: the matrix kind must
  // switch, and the offset kind too if the offset also differs. The table marks both 0, so any
  // difference is refused.
  const bool allowed = swcSame ? HVNCheckSwitchResource(kHVNResDthOffset) == 1
                               : HVNCheckSwitchResource(kHVNResDthMatrix) == 1 &&
                                     (offSame || HVNCheckSwitchResource(kHVNResDthOffset) == 1);
  if (!allowed) return NotSwitchable(HVN_ERR_RRC_DTH_DIFFERS);
  // A new manager is built from both of the second row's ids, even when one of them equals intent
  // 0's.
  return ReadDth(c, b, clr, &c->dth[1]);
}

// Index info of the only row matching `halftone`; codes none/many/info.
std::int32_t FindOne(HVNResReadController* c, const _HVN_HALFTONE_INFO* halftone,
                     std::int32_t noneDetail, std::int32_t noneCode, std::int32_t manyCode,
                     std::int32_t infoCode, HVNIndexInfo** out) {
  // Counts the index rows that match; only exactly one is accepted.
  const std::int32_t n = HVNGetMatchedPrintMode(c->index, halftone);
  if (n == 0) {
    HVNSetErrorInfo(noneDetail);
    return noneCode;
  }
  if (n > 1) {
    HVNSetErrorInfo(HVN_ERR_RRC_DETAIL_MANY);
    return manyCode;
  }
  *out = HVNCreateIndexInfo(c->index, halftone, 1, c->mem, c->strcpy, c->atoi);
  return *out == nullptr ? infoCode : 0;
}

}  // namespace

std::int32_t HVNCheckSwitchResource(std::int32_t kind) {
  // The index itself never switches; this is answered before the table is searched.
  if (kind == kHVNResIndex) return 0;
  for (const SwitchResourceInfo* p = kSwitchResouceInfo; p->kind != -1; ++p) {
    if (p->kind == kind) return p->switchable;
  }
  // Any kind the table does not hold, including -1 itself, answers -1.
  return -1;
}

HVNResReadController* HVNCreateResReadController(const _HVN_CALLBACK_FUNC* cb, HVNMemMgr* mem) {
  if (cb == nullptr || mem == nullptr) return nullptr;
  auto* c = static_cast<HVNResReadController*>(HVNAllocMem(mem, sizeof(HVNResReadController)));
  if (c == nullptr) return nullptr;
  // The resource manager uses the host's fetch, release and copy callbacks on the controller's
  // memory.
  c->res = HVNCreateResMgr(cb->GetResource, cb->FreeResource, cb->user, cb->memcpy, mem);
  if (c->res == nullptr) {
    HVNSetErrorInfo(HVN_ERR_RRC_RESMGR);
    HVNFreeMem(mem, c);
    return nullptr;
  }
  // These helpers are handed on to the index, LUT, SML, rate and dither parsers.
  c->strncmp = cb->strncmp;
  c->strcmp = cb->strcmp;
  c->atoi = cb->atoi;
  c->strcpy = cb->strcpy;
  c->memcmp = cb->memcmp;
  c->strlen = cb->strlen;
  c->mem = mem;
  return c;
}

std::int32_t HVNFindPrintMode(HVNResReadController* c, const _HVN_HALFTONE_INFO* halftone,
                              const _HVN_OPTION_INFO* option) {
  if (c == nullptr || halftone == nullptr || option == nullptr) return HVN_ERR_RRC_FIND_NULL;
  // The index is resource 0 of kind 0.
  const std::uint8_t* text = HVNGetResource(c->res, 0, kHVNResIndex);
  if (text == nullptr) return HVN_ERR_RRC_INDEX_FETCH;
  // The parser gets the copy's own byte count from the cache, which bounds what it reads.
  c->index = HVNCreateIndexResParser(reinterpret_cast<const char*>(text),
                                     HVNGetResourceDataSize(c->res, text), c->mem, c->strcmp,
                                     c->strcpy, c->atoi, c->strlen);
  if (c->index == nullptr) return HVN_ERR_RRC_INDEX_PARSE;
  HVNIndexInfo* first = nullptr;
  if (std::int32_t rc = FindOne(c, halftone, HVN_ERR_RRC_DETAIL_NONE, HVN_ERR_RRC_MODE_NONE,
                                HVN_ERR_RRC_MODE_MANY, HVN_ERR_RRC_MODE_INFO, &first);
      rc != 0) {
    return rc;
  }
  // `info[0]` is set only after a unique match is found.
  c->info[0] = first;
  // One intent when the option names no second type (-1) or repeats the halftone's type. Example:
  // docType 2 with docType2 2 gives `intentNum` 1.
  if (option->docType2 == -1 || option->docType2 == halftone->docType) {
    c->intentNum = 1;
    return 0;
  }
  // Only the document type changes, so the second search uses every other halftone field of the
  // first.
  _HVN_HALFTONE_INFO second = *halftone;
  second.docType = option->docType2;
  HVNIndexInfo* other = nullptr;
  if (std::int32_t rc = FindOne(c, &second, HVN_ERR_RRC_DETAIL_NONE2, HVN_ERR_RRC_MODE2_NONE,
                                HVN_ERR_RRC_MODE2_MANY, HVN_ERR_RRC_MODE2_INFO, &other);
      rc != 0) {
    return rc;
  }
  c->info[1] = other;
  // `intentNum` becomes 2 only when the second row is also unique. If that search fails, `info[0]`
  // is set but `intentNum` is not.
  c->intentNum = 2;
  return 0;
}

std::int32_t HVNGetBlackInkCode(const HVNResReadController* c) {
  // -1 until a print mode has been found.
  if (c == nullptr || c->info[0] == nullptr) return -1;
  return c->info[0]->blackInk;
}

std::int32_t HVNReadAllResource(HVNResReadController* c, const HVNClrMgr* clr) {
  if (c == nullptr || clr == nullptr) return HVN_ERR_RRC_READ_NULL;
  // HVNFindPrintMode must have succeeded first.
  if (c->intentNum == 0) return HVN_ERR_RRC_NO_INTENT;
  if (c->info[0] == nullptr) return HVN_ERR_RRC_NO_INDEX_INFO;
  if (std::int32_t rc = ReadIntent0(c, clr); rc != 0) return rc;
  if (c->intentNum == 2) {
    if (std::int32_t rc = ReadIntent1(c, clr); rc != 0) return rc;
  }
  // The correct-mode configuration is optional. A missing resource leaves `cfg` untouched and
  // still answers 0; only a failed parse is an error.
  const std::uint8_t* cfg = HVNGetResource(c->res, HVN_CORRECT_MODE_RES_ID, kHVNResCorrectMode);
  if (cfg != nullptr) {
    c->cfg = HVNCreateCfgResParser(cfg, HVNGetResourceDataSize(c->res, cfg), c->memcmp, c->mem);
    if (c->cfg == nullptr) return HVN_ERR_RRC_CFG_PARSE;
  }
  return 0;
}

std::int32_t HVNDeleteResReadController(HVNResReadController* c) {
  if (c == nullptr) return HVN_ERR_RRC_DELETE_NULL;
  HVNMemMgr* mem = c->mem;
  // Keeps the first non-zero release code but still releases everything else.
  std::int32_t first = 0;
  auto keep = [&first](std::int32_t rc) {
    if (first == 0) first = rc;
  };
  // The resource manager, with every cached copy, is released before the parsers.
  keep(HVNDeleteResMgr(c->res));
  if (c->index != nullptr) keep(HVNDeleteIndexResParser(c->index, mem));
  for (int i = 0; i < 2; ++i) {
    // Intent 1 holds intent 0's pointer where it shares the resource.
    const bool shared = i == 1;
    // Index info is never shared, so both entries are always released.
    if (c->info[i] != nullptr) keep(HVNDeleteIndexInfo(c->info[i], mem));
    // For intent 1, a pointer equal to intent 0's was already released in the first pass.
    if (c->lut[i] != nullptr && !(shared && c->lut[1] == c->lut[0])) {
      keep(HVNDeleteLutResParser(c->lut[i], mem));
    }
    if (c->sml[i] != nullptr && !(shared && c->sml[1] == c->sml[0])) {
      keep(HVNDeleteSmlResParser(c->sml[i], mem));
    }
    if (c->sml2[i] != nullptr && !(shared && c->sml2[1] == c->sml2[0])) {
      keep(HVNDeleteSmlResParser(c->sml2[i], mem));
    }
    if (c->rate[i] != nullptr && !(shared && c->rate[1] == c->rate[0])) {
      keep(HVNDeleteRateResParser(c->rate[i], mem));
    }
    if (c->dth[i] != nullptr && !(shared && c->dth[1] == c->dth[0])) {
      keep(HVNDeleteDthResMgr(c->dth[i], mem));
    }
  }
  if (c->cfg != nullptr) keep(HVNDeleteCfgResParser(c->cfg, mem));
  // The controller is freed last, through the memory manager saved above.
  keep(HVNFreeMem(mem, c));
  return first;
}

std::int32_t HVNGetIntentNum(const HVNResReadController* c) {
  return c == nullptr ? 0 : c->intentNum;
}

HVNLutResParser* HVNGetLutParser(const HVNResReadController* c, std::int32_t intent) {
  return IntentOk(c, intent) ? c->lut[intent] : nullptr;
}

HVNRateResParser* HVNGetRateParser(const HVNResReadController* c, std::int32_t intent) {
  return IntentOk(c, intent) ? c->rate[intent] : nullptr;
}

HVNDthResMgr* HVNGetDthResMgr(const HVNResReadController* c, std::int32_t intent) {
  return IntentOk(c, intent) ? c->dth[intent] : nullptr;
}

HVNSmlResParser* HVNGetSmlParser(const HVNResReadController* c, std::int32_t intent,
                                 std::int32_t which) {
  if (!IntentOk(c, intent)) return nullptr;
  if (which == 0) return c->sml[intent];
  if (which == 1) return c->sml2[intent];
  return nullptr;
}

// One configuration serves both intents; the intent is only validated.
HVNCfgResParser* HVNGetCfgRateParser(const HVNResReadController* c, std::int32_t intent) {
  return IntentOk(c, intent) ? c->cfg : nullptr;
}

const char* HVNGetInkSetStr(const HVNResReadController* c, std::int32_t intent) {
  // Null until the intent's index info exists.
  return IntentOk(c, intent) && c->info[intent] != nullptr ? c->info[intent]->inkSet : nullptr;
}

const char* HVNGetMicroStr(const HVNResReadController* c, std::int32_t intent) {
  return IntentOk(c, intent) && c->info[intent] != nullptr ? c->info[intent]->micro : nullptr;
}

// 0 stands in when the intent is out of range or has no index info.
std::int32_t HVNGetDblGamma0(const HVNResReadController* c, std::int32_t intent) {
  return IntentOk(c, intent) && c->info[intent] != nullptr ? c->info[intent]->dblGamma0 : 0;
}

std::int32_t HVNGetDblGamma255(const HVNResReadController* c, std::int32_t intent) {
  return IntentOk(c, intent) && c->info[intent] != nullptr ? c->info[intent]->dblGamma255 : 0;
}

std::int32_t HVNGetDthResMgrAreaNum(const HVNDthResMgr* mgr, std::int32_t index) {
  // Only index 0 is accepted.
  if (mgr == nullptr || index != 0) return -1;
  return HVNGetDthResAreaNum(mgr);
}
