// Complement data of the model resource: one model block (pass-mask
// complement) and up to two unit blocks (pass-mask complement, complement
// type selector), loaded through a cursor into the reader's complement area
// and released with it. The complement methods that read them run elsewhere.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_cursor.h"

enum : int {
  CMS_ERR_MEMORY = 946,    // selector data allocation (also a present table of count 0)
  PMC_ERR_MEMORY = 951,    // pass-mask complement data allocation
  // Unit data before the model data created the record. Its own code: 952 is
  // the pass-mask complement's work-area allocation failure.
  PMC_ERR_NO_MODEL = 949,
};

// Kind bits of the loaders.
enum : int {
  LNC_KIND_PMC = 2,  // pass-mask complement
  LNC_KIND_CMS = 8,  // complement-type selection
};

// Complement-type selector data: count thresholds and count types.
struct CMS_UNIT_DATA {
  std::uint8_t count;
  std::uint8_t* thresholds;
  std::uint8_t* types;
};

// One mask set of the pass-mask complement (one per number of passes that
// print a layered-halftone layer, the first for one pass). Set 1 serves
// complement kind 1, set 2 kind 2.
struct PMC_MASK_SET {
  std::int16_t dimA1;
  std::int16_t dimB1;
  std::int8_t count1;
  std::int16_t** tables1;  // count1 tables of dimA1 x dimB1 values (null when empty)
  std::int16_t dimA2;
  std::int16_t dimB2;
  std::int8_t count2;
  std::int16_t** tables2;  // count2 tables of dimA2 x dimB2 values
};

struct PMC_RESOURCE {
  std::int8_t maskSetCount;
  PMC_MASK_SET* maskSets;
  std::int8_t polColumns;
  std::int16_t polWidth;
  std::int16_t polRows;  // polWidth x polRepeat
  std::int8_t polRepeat;
  std::uint8_t* polTable;  // polColumns x polRows bytes, row after row
  std::uint8_t carryFlag;
  std::int16_t kindCount;
  std::int8_t* kindTable;  // kindCount values
};

// The reader's complement area.
struct LNC_RESOURCE_AREA {
  CMS_UNIT_DATA* cmsData;
  PMC_RESOURCE* pmcData;
};

// Loaders: `form14` is 1 for resources of the 1.4 form and later. Each
// advances the cursor past its block; a block that runs past the resource's
// end answers 191 (the reader's truncation code).
int LNC_LoadModelResource(int kind, LNC_RESOURCE_AREA* area, ZOTH_CURSOR* cursor, int form14,
                          const ZOTH_CALLBACKS* callbacks);
int LNC_LoadUnitResource(int kind, LNC_RESOURCE_AREA* area, ZOTH_CURSOR* cursor, int form14,
                         const ZOTH_CALLBACKS* callbacks);
// Releases the area's data (not the area; its pointers are left as they are).
void LNC_FreeResourceMemory(LNC_RESOURCE_AREA* area, const ZOTH_CALLBACKS* callbacks);

int CMS_LoadUnitResource(CMS_UNIT_DATA** out, ZOTH_CURSOR* cursor, const ZOTH_CALLBACKS* callbacks);
void CMS_FreeResourceMemory(CMS_UNIT_DATA* data, const ZOTH_CALLBACKS* callbacks);
int PMC_LoadModelResource(PMC_RESOURCE** out, ZOTH_CURSOR* cursor, int form14,
                          const ZOTH_CALLBACKS* callbacks);
int PMC_LoadUnitResource(PMC_RESOURCE* data, ZOTH_CURSOR* cursor, int form14,
                         const ZOTH_CALLBACKS* callbacks);
void PMC_FreeResourceMemory(PMC_RESOURCE* data, const ZOTH_CALLBACKS* callbacks);
