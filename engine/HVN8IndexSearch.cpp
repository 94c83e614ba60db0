/*
 * Finds the rows of a parsed print-mode index that match a search key, and reads values from a
 * chosen row. A Key holds eight search words, and Matches compares seven of them. The ink set only
 * decides whether the key's document type is checked against the colour column or the monochrome
 * column. Counting and searching both go through Matches, so occurrences 1 through the count
 * returned by HVNCountMatchedMode address every matching row in table order. HVNCreateIndexInfo
 * searches, copies each item through HVNGetIndexData and HVNGetIndexString into memory from `mgr`,
 * and HVNDeleteIndexInfo releases that memory through the same manager.
 */
#include "engine/HVN8IndexSearch.h"

namespace {

// The field order must follow KeyOf and the parameter order of HVNCountMatchedMode, because each
// of them builds the Key by aggregate initialisation in that order.
struct Key {
  std::int32_t inkSet, media, docType, subType, halftone, resolutionH, resolutionV, dotMode;
};

// The ink set is not compared: it only chooses the document-type list.
bool Matches(const HVNIndexRecord& r, const Key& k) {
  // For example, a key with inkSet 0 and docType 3 matches a row whose docMono is 3, whatever that
  // row's docColor holds.
  const std::int32_t doc = k.inkSet != 0 ? r.docColor : r.docMono;
  return r.media == k.media && r.subType == k.subType && r.halftone == k.halftone &&
         r.resolutionH == k.resolutionH && r.resolutionV == k.resolutionV &&
         r.dotMode == k.dotMode && doc == k.docType;
}

const HVNIndexRecord* Find(const HVNIndexResParser* parser, const Key& k,
                           std::int32_t occurrence) {
  // Occurrences count from 1, so 0 or a negative value never matches.
  if (parser == nullptr || occurrence < 1) return nullptr;
  std::int32_t seen = 0;
  for (std::int32_t i = 0; i < parser->count; ++i) {
    // Thanks to short-circuit evaluation, `seen` only grows on matching rows. With occurrence 2,
    // the second matching row in table order is returned.
    if (Matches(parser->records[i], k) && ++seen == occurrence) return &parser->records[i];
  }
  return nullptr;
}

// The record's halftoneType fills the key's halftone word, which Matches compares against the
// row's "Halftone" value.
Key KeyOf(const _HVN_HALFTONE_INFO& h) {
  return Key{h.inkSet,       h.media,       h.docType,     h.subType,
             h.halftoneType, h.resolutionH, h.resolutionV, h.dotMode};
}

}  // namespace

std::int32_t HVNCountMatchedMode(const HVNIndexResParser* parser, std::int32_t inkSet,
                                 std::int32_t media, std::int32_t docType, std::int32_t subType,
                                 std::int32_t halftone, std::int32_t resolutionH,
                                 std::int32_t resolutionV, std::int32_t dotMode) {
  // A null parser has no rows, so the count is 0.
  if (parser == nullptr) return 0;
  const Key k{inkSet, media, docType, subType, halftone, resolutionH, resolutionV, dotMode};
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < parser->count; ++i) {
    if (Matches(parser->records[i], k)) ++count;
  }
  return count;
}

std::int32_t HVNGetMatchedPrintMode(const HVNIndexResParser* parser,
                                    const _HVN_HALFTONE_INFO* halftone) {
  // A null halftone record returns 0 at once; a null parser is left to HVNCountMatchedMode, which
  // also gives 0.
  if (halftone == nullptr) return 0;
  const Key k = KeyOf(*halftone);
  return HVNCountMatchedMode(parser, k.inkSet, k.media, k.docType, k.subType, k.halftone,
                             k.resolutionH, k.resolutionV, k.dotMode);
}

HVNIndexSearchResult HVNSearchPrintMode(const HVNIndexResParser* parser, std::int32_t inkSet,
                                        std::int32_t media, std::int32_t docType,
                                        std::int32_t subType, std::int32_t halftone,
                                        std::int32_t resolutionH, std::int32_t resolutionV,
                                        std::int32_t dotMode, std::int32_t occurrence) {
  const Key k{inkSet, media, docType, subType, halftone, resolutionH, resolutionV, dotMode};
  // The ink set is kept with the row so that later reads choose between colour and monochrome
  // columns the same way the search did.
  return HVNIndexSearchResult{Find(parser, k, occurrence), inkSet};
}

std::int32_t HVNGetIndexData(const HVNIndexSearchResult* result, HVNAtoiFunc atoiFn,
                             std::int32_t item) {
  // The record also uses -1 for absent numbers, so callers cannot tell a missing row from a
  // missing column by this value alone.
  if (result == nullptr || result->row == nullptr) return -1;
  const HVNIndexRecord& r = *result->row;
  const bool color = result->inkSet != 0;
  switch (item) {
    case HVN_INDEX_LUT_ID:
      return r.lutId;
    case HVN_INDEX_RATE_ID:
      return r.rateId;
    case HVN_INDEX_SML_ID:
      // A positive "SMB-ID" overrides the per-ink-set columns. For example, smlId -1, inkSet 1 and
      // colorSmlId 7 give 7.
      if (r.smlId > 0) return r.smlId;
      return color ? r.colorSmlId : r.monoSmlId;
    case HVN_INDEX_SML2_ID:
      // A zero or negative "bSMB-ID" is reported as -1.
      return r.sml2Id > 0 ? r.sml2Id : -1;
    case HVN_INDEX_DTH_SWC_ID:
      return r.dthSwcId;
    case HVN_INDEX_DTH_OFF_ID:
      return r.dthOffId;
    case HVN_INDEX_BLACK_INK:
      // The black-ink value is the leading number of the "ink_set" text, read through the caller's
      // atoi.
      return atoiFn == nullptr ? -1 : atoiFn(r.inkSet);
    case HVN_INDEX_DBL_GAMMA_0:
      return color ? r.colorDbG0 : r.monoDbG0;
    case HVN_INDEX_DBL_GAMMA_255:
      return color ? r.colorDbG255 : r.monoDbG255;
    default:
      return -1;
  }
}

void HVNGetIndexString(const HVNIndexSearchResult* result, std::int32_t item, char* out,
                       HVNStrcpyFunc strcpyFn) {
  if (out == nullptr) return;
  // `out` is emptied before any other check, so every early return and every unknown item leaves
  // an empty string.
  out[0] = '\0';
  if (result == nullptr || result->row == nullptr || strcpyFn == nullptr) return;
  if (item == HVN_INDEX_INK_SET_STR) {
    strcpyFn(out, result->row->inkSet);
  } else if (item == HVN_INDEX_MICRO_STR) {
    strcpyFn(out, result->row->micro);
  }
}

HVNIndexInfo* HVNCreateIndexInfo(const HVNIndexResParser* parser,
                                 const _HVN_HALFTONE_INFO* halftone, std::int32_t occurrence,
                                 HVNMemMgr* mgr, HVNStrcpyFunc strcpyFn, HVNAtoiFunc atoiFn) {
  // Both copy functions are required here because every item is copied, string items included.
  if (parser == nullptr || halftone == nullptr || strcpyFn == nullptr || atoiFn == nullptr) {
    return nullptr;
  }
  const Key k = KeyOf(*halftone);
  // The same key and ink set that HVNSearchPrintMode would use, so the values match a direct
  // search for this occurrence.
  const HVNIndexSearchResult found{Find(parser, k, occurrence), k.inkSet};
  if (found.row == nullptr) return nullptr;
  // The record comes from `mgr` and must be released with HVNDeleteIndexInfo using the same
  // manager.
  auto* info = static_cast<HVNIndexInfo*>(HVNAllocMem(mgr, sizeof(HVNIndexInfo)));
  if (info == nullptr) return nullptr;
  // The row is known not to be null at this point, so any -1 below comes from the row's own value.
  info->lutId = HVNGetIndexData(&found, atoiFn, HVN_INDEX_LUT_ID);
  info->rateId = HVNGetIndexData(&found, atoiFn, HVN_INDEX_RATE_ID);
  info->smlId = HVNGetIndexData(&found, atoiFn, HVN_INDEX_SML_ID);
  info->sml2Id = HVNGetIndexData(&found, atoiFn, HVN_INDEX_SML2_ID);
  info->dthSwcId = HVNGetIndexData(&found, atoiFn, HVN_INDEX_DTH_SWC_ID);
  info->dthOffId = HVNGetIndexData(&found, atoiFn, HVN_INDEX_DTH_OFF_ID);
  HVNGetIndexString(&found, HVN_INDEX_INK_SET_STR, info->inkSet, strcpyFn);
  HVNGetIndexString(&found, HVN_INDEX_MICRO_STR, info->micro, strcpyFn);
  info->blackInk = HVNGetIndexData(&found, atoiFn, HVN_INDEX_BLACK_INK);
  info->dblGamma0 = HVNGetIndexData(&found, atoiFn, HVN_INDEX_DBL_GAMMA_0);
  info->dblGamma255 = HVNGetIndexData(&found, atoiFn, HVN_INDEX_DBL_GAMMA_255);
  return info;
}

std::int32_t HVNDeleteIndexInfo(HVNIndexInfo* info, HVNMemMgr* mgr) {
  // A null record returns 4301 without touching the memory manager.
  if (info == nullptr) return HVN_ERR_INDEX_INFO_NULL;
  return HVNFreeMem(mgr, info);
}
