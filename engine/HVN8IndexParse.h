// Print-mode index: the engine's resource 0, a CR LF text table whose rows
// name the resources and values of each print mode. The parser turns it into
// an array of fixed records.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_INDEX_TEXT_SIZE = 32;

inline constexpr std::int32_t HVN_ERR_INDEX_PARSER_NULL = 4201;
inline constexpr std::int32_t HVN_ERR_INDEX_TOO_MANY_LINES = 4251;
inline constexpr std::int32_t HVN_ERR_INDEX_FIELDS = 4252;        // column names, halftones, a row
inline constexpr std::int32_t HVN_ERR_INDEX_MEDIA_FIELDS = 4253;
inline constexpr std::int32_t HVN_ERR_INDEX_DOCTYPE_FIELDS = 4254;

// One print-mode row. Numbers read -1 when absent or malformed; names hold
// their position in the matching list, -1 when not found.
struct HVNIndexRecord {
  std::int32_t lutId;        // "CMM-ID"
  std::int32_t rateId;       // "INK-ID"
  std::int32_t colorSmlId;   // "cSMB-ID"
  std::int32_t monoSmlId;    // "mSMB-ID"
  std::int32_t smlId;        // "SMB-ID"
  std::int32_t sml2Id;       // "bSMB-ID"
  std::int32_t dthSwcId;     // "ubec_dither"
  std::int32_t dthOffId;     // "ubec_vinfo"
  char inkSet[HVN_INDEX_TEXT_SIZE];  // "ink_set"
  char micro[HVN_INDEX_TEXT_SIZE];   // "Micro"
  std::int32_t halftone;     // "Halftone"
  std::int32_t media;        // "media"
  std::int32_t resolutionH;  // "H-RES"
  std::int32_t resolutionV;  // "V-RES"
  std::int32_t docColor;     // "DocType" in the colour list
  std::int32_t docMono;      // "DocType" in the monochrome list
  std::int32_t subType;      // "subType"
  std::int32_t dotMode;      // "OUT_BIT"
  std::int32_t colorDbG0;    // "cDbG0"
  std::int32_t colorDbG255;  // "cDbG255"
  std::int32_t monoDbG0;     // "mDbg0"
  std::int32_t monoDbG255;   // "mDbg255"
};

struct HVNIndexResParser {
  HVNIndexRecord* records;
  std::int32_t count;
};

// Parses `size` bytes of index text (the text also ends at its first zero
// byte). Null for any failure; only field and line overflows record a code.
HVNIndexResParser* HVNCreateIndexResParser(const char* text, std::uint32_t size, HVNMemMgr* mgr,
                                           HVNStrcmpFunc strcmpFn, HVNStrcpyFunc strcpyFn,
                                           HVNAtoiFunc atoiFn, HVNStrlenFunc strlenFn);
// 4201 for null; else releases the rows and the record.
std::int32_t HVNDeleteIndexResParser(HVNIndexResParser* parser, HVNMemMgr* mgr);
