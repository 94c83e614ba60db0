// Complement data of the model resource (see zoth_complement_data.h).
//
// Model block (pass-mask complement):
//   flags LE32 (1.4 form only; older forms behave as flags = 1)
//   maskSetCount (signed byte), then per mask set:
//     dimA1 LE16, dimB1 LE16, count1 (signed byte), count1 tables of
//     dimA1 x dimB1 LE16; only when count1 is not 0: dimA2, dimB2, count2 and
//     count2 tables the same way
//   with flags bit 0: polColumns (byte), polWidth LE16, polRepeat (byte,
//     1.4 form only, else 1), polColumns x polWidth x polRepeat bytes
// Unit block, pass-mask kind: carryFlag, one byte (two in older forms) not
//   read, kindCount LE16, kindCount bytes.
// Unit block, selector kind: flags byte, 3 bytes not read; with flags bit 0
//   count (byte), count thresholds, count types.
#include "microweave/zoth_complement_data.h"

namespace {

// The 16-bit product of two 16-bit dimensions, as the format defines sizes.
int Product16(int a, int b) { return static_cast<std::int16_t>(a * b); }

// Reads `count` tables of `cells` LE16 values into a new pointer array. A
// table with no cells stays null.
int LoadTables(std::int16_t*** out, int count, int cells, ZOTH_CURSOR* cursor,
               const ZOTH_CALLBACKS* cb) {
  if (count == 0) return 0;
  // A negative count asks for an allocation no allocator grants.
  if (count < 0) return PMC_ERR_MEMORY;
  if (cells > 0 && cursor->remaining() < static_cast<std::size_t>(count) * cells * 2) {
    return ZOTH_ERR_TRUNCATED;
  }
  *out = ZothAllocArray<std::int16_t*>(cb, count);
  if (*out == nullptr) return PMC_ERR_MEMORY;
  if (cells <= 0) return 0;
  for (int t = 0; t < count; ++t) {
    std::int16_t* table = ZothAllocArray<std::int16_t>(cb, cells);
    if (table == nullptr) return PMC_ERR_MEMORY;
    (*out)[t] = table;
    for (int i = 0; i < cells; ++i) table[i] = cursor->le16();
  }
  return 0;
}

void FreeTables(std::int16_t**& tables, int count, const ZOTH_CALLBACKS* cb) {
  if (tables == nullptr) return;
  for (int t = 0; t < count; ++t) ZothRelease(cb, tables[t]);
  ZothRelease(cb, tables);
}

// Copies `count` bytes from the cursor into a new block.
template <class T>
int LoadBytes(T** out, int count, ZOTH_CURSOR* cursor, const ZOTH_CALLBACKS* cb, int code) {
  if (cursor->remaining() < static_cast<std::size_t>(count)) return ZOTH_ERR_TRUNCATED;
  *out = ZothAllocArray<T>(cb, static_cast<std::size_t>(count));
  if (*out == nullptr) return code;
  for (int i = 0; i < count; ++i) (*out)[i] = static_cast<T>(cursor->u8());
  return 0;
}

}  // namespace

int CMS_LoadUnitResource(CMS_UNIT_DATA** out, ZOTH_CURSOR* cursor, const ZOTH_CALLBACKS* cb) {
  auto* data = ZothAllocArray<CMS_UNIT_DATA>(cb, 1);
  if (data == nullptr) return CMS_ERR_MEMORY;
  *out = data;
  ZOTH_CURSOR at = *cursor;
  const std::uint8_t flags = at.u8();
  at.skip(3);
  if (!at.ok()) return ZOTH_ERR_TRUNCATED;
  if ((flags & 1) != 0) {
    data->count = at.u8();
    if (!at.ok()) return ZOTH_ERR_TRUNCATED;
    // A present table of count 0 fails on its empty allocation.
    if (data->count == 0) return CMS_ERR_MEMORY;
    if (const int rc = LoadBytes(&data->thresholds, data->count, &at, cb, CMS_ERR_MEMORY)) {
      return rc;
    }
    if (const int rc = LoadBytes(&data->types, data->count, &at, cb, CMS_ERR_MEMORY)) {
      return rc;
    }
  }
  *cursor = at;
  return 0;
}

void CMS_FreeResourceMemory(CMS_UNIT_DATA* data, const ZOTH_CALLBACKS* cb) {
  if (data == nullptr) return;
  ZothRelease(cb, data->thresholds);
  ZothRelease(cb, data->types);
  cb->free(data);
}

int PMC_LoadModelResource(PMC_RESOURCE** out, ZOTH_CURSOR* cursor, int form14,
                          const ZOTH_CALLBACKS* cb) {
  auto* data = ZothAllocArray<PMC_RESOURCE>(cb, 1);
  if (data == nullptr) return PMC_ERR_MEMORY;
  *out = data;
  ZOTH_CURSOR at = *cursor;
  const std::int32_t flags = form14 != 0 ? at.le32() : 1;
  data->maskSetCount = static_cast<std::int8_t>(at.u8());
  if (!at.ok()) return ZOTH_ERR_TRUNCATED;
  if (data->maskSetCount > 0) {
    // Each mask set has at least its 5-byte first header.
    if (at.remaining() < static_cast<std::size_t>(data->maskSetCount) * 5) {
      return ZOTH_ERR_TRUNCATED;
    }
    data->maskSets = ZothAllocArray<PMC_MASK_SET>(cb, data->maskSetCount);
    if (data->maskSets == nullptr) return PMC_ERR_MEMORY;
    for (int s = 0; s < data->maskSetCount; ++s) {
      PMC_MASK_SET& set = data->maskSets[s];
      set.dimA1 = at.le16();
      set.dimB1 = at.le16();
      set.count1 = static_cast<std::int8_t>(at.u8());
      if (!at.ok()) return ZOTH_ERR_TRUNCATED;
      if (set.count1 == 0) continue;
      if (const int rc =
              LoadTables(&set.tables1, set.count1, Product16(set.dimA1, set.dimB1), &at, cb)) {
        return rc;
      }
      set.dimA2 = at.le16();
      set.dimB2 = at.le16();
      set.count2 = static_cast<std::int8_t>(at.u8());
      if (!at.ok()) return ZOTH_ERR_TRUNCATED;
      if (const int rc =
              LoadTables(&set.tables2, set.count2, Product16(set.dimA2, set.dimB2), &at, cb)) {
        return rc;
      }
    }
  } else if (data->maskSetCount < 0) {
    // A negative count asks for an allocation no allocator grants.
    data->maskSetCount = 0;
    return PMC_ERR_MEMORY;
  }
  if ((flags & 1) != 0) {
    data->polColumns = static_cast<std::int8_t>(at.u8());
    data->polWidth = at.le16();
    data->polRepeat = form14 != 0 ? static_cast<std::int8_t>(at.u8()) : std::int8_t{1};
    if (!at.ok()) return ZOTH_ERR_TRUNCATED;
    data->polRows = static_cast<std::int16_t>(data->polWidth * data->polRepeat);
    const int bytes = Product16(data->polColumns, data->polRows);
    if (bytes < 0) return PMC_ERR_MEMORY;
    if (bytes != 0) {
      if (const int rc = LoadBytes(&data->polTable, bytes, &at, cb, PMC_ERR_MEMORY)) {
        return rc;
      }
    }
  }
  *cursor = at;
  return 0;
}

int PMC_LoadUnitResource(PMC_RESOURCE* data, ZOTH_CURSOR* cursor, int form14,
                         const ZOTH_CALLBACKS* cb) {
  if (data == nullptr) return PMC_ERR_NO_MODEL;
  ZOTH_CURSOR at = *cursor;
  data->carryFlag = at.u8();
  if (form14 == 0) at.skip(1);  // older forms carry one byte more, not read
  data->kindCount = at.le16();
  if (!at.ok()) return ZOTH_ERR_TRUNCATED;
  if (data->kindCount < 0) return PMC_ERR_MEMORY;
  if (data->kindCount != 0) {
    ZothRelease(cb, data->kindTable);
    if (const int rc = LoadBytes(&data->kindTable, data->kindCount, &at, cb, PMC_ERR_MEMORY)) {
      return rc;
    }
  }
  *cursor = at;
  return 0;
}

void PMC_FreeResourceMemory(PMC_RESOURCE* data, const ZOTH_CALLBACKS* cb) {
  if (data == nullptr) return;
  ZothRelease(cb, data->polTable);
  ZothRelease(cb, data->kindTable);
  if (data->maskSets != nullptr) {
    for (int s = 0; s < data->maskSetCount; ++s) {
      FreeTables(data->maskSets[s].tables1, data->maskSets[s].count1, cb);
      FreeTables(data->maskSets[s].tables2, data->maskSets[s].count2, cb);
    }
  }
  ZothRelease(cb, data->maskSets);
  cb->free(data);
}

int LNC_LoadModelResource(int kind, LNC_RESOURCE_AREA* area, ZOTH_CURSOR* cursor, int form14,
                          const ZOTH_CALLBACKS* cb) {
  if ((kind & LNC_KIND_PMC) == 0) return 0;
  return PMC_LoadModelResource(&area->pmcData, cursor, form14, cb);
}

int LNC_LoadUnitResource(int kind, LNC_RESOURCE_AREA* area, ZOTH_CURSOR* cursor, int form14,
                         const ZOTH_CALLBACKS* cb) {
  if ((kind & LNC_KIND_PMC) != 0) return PMC_LoadUnitResource(area->pmcData, cursor, form14, cb);
  if ((kind & LNC_KIND_CMS) != 0) {
    // A second selector block replaces the first.
    CMS_FreeResourceMemory(area->cmsData, cb);
    area->cmsData = nullptr;
    return CMS_LoadUnitResource(&area->cmsData, cursor, cb);
  }
  return 0;
}

void LNC_FreeResourceMemory(LNC_RESOURCE_AREA* area, const ZOTH_CALLBACKS* cb) {
  if (area == nullptr) return;
  PMC_FreeResourceMemory(area->pmcData, cb);
  CMS_FreeResourceMemory(area->cmsData, cb);
}
