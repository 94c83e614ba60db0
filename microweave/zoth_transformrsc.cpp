// Transform resource (type 4000, id 768): lines per band, the writer's
// run-length threshold and the halftone-to-ESC/P colour code table.
#include "microweave/zoth_cursor.h"
#include "microweave/zoth_transform.h"

namespace {

constexpr std::uint32_t kMaxLines = 32767;  // an ESC i header holds at most this many
constexpr unsigned int kFixedSize = 12;      // version to ink count

void FreeData(STR_DATA*& data, const ZOTH_CALLBACKS* cb) {
  if (data == nullptr) return;
  ZothRelease(cb, data->inkInfo.hvnCodes);
  ZothRelease(cb, data->inkInfo.escpCodes);
  ZothRelease(cb, data);
}

// Reads the resource bytes into `data`.
int ReadData(STR_DATA* data, const std::uint8_t* bytes, unsigned int length, const ZOTH_CALLBACKS* cb) {
  ZOTH_CURSOR c(bytes, length);
  data->version = c.le16();
  if (!c.ok()) return STR_ERR_MISSING;
  if (data->version != 1) return STR_ERR_VERSION;
  const std::uint8_t* kept = c.take(3);
  data->lineNum = static_cast<std::uint32_t>(c.le32());
  data->rle = static_cast<std::int8_t>(c.u8());
  data->inkInfo.inkCount = c.le16();
  if (!c.ok() || data->lineNum == 0 || data->lineNum > kMaxLines || data->inkInfo.inkCount < 0)
    return STR_ERR_MISSING;
  for (int i = 0; i < 3; ++i) data->kept[i] = kept[i];
  const int n = data->inkInfo.inkCount;
  const std::uint8_t* hvn = c.take(static_cast<std::uint64_t>(n));
  const std::uint8_t* escp = c.take(static_cast<std::uint64_t>(n));
  if (!c.ok()) return STR_ERR_MISSING;
  if (n == 0) return 0;
  data->inkInfo.hvnCodes = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(n));
  if (data->inkInfo.hvnCodes == nullptr) return STR_ERR_MEMORY;
  data->inkInfo.escpCodes = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(n));
  if (data->inkInfo.escpCodes == nullptr) return STR_ERR_MEMORY;
  for (int i = 0; i < n; ++i) {
    data->inkInfo.hvnCodes[i] = hvn[i];
    data->inkInfo.escpCodes[i] = escp[i];
  }
  return 0;
}

// Length of the resource as its ink count states it (the count itself
// at bytes 10-11); the fixed part alone for a negative count, which the
// reader refuses.
unsigned int StatedLength(const std::uint8_t* bytes) {
  const std::int16_t n = LeToInt16(bytes + kFixedSize - 2);
  return kFixedSize + (n > 0 ? 2u * static_cast<unsigned int>(n) : 0u);
}

}  // namespace

int STR_Constructor(STR_RESOURCE** out, const ZOTH_CALLBACKS* cb) {
  STR_RESOURCE* rsc = nullptr;
  if (ZothCreateModule(&rsc, cb, STR_ERR_MEMORY) != 0) return STR_ERR_MEMORY;
  // The resource's length: told by the sized getter when the record has
  // one, else stated by the resource itself (its fixed bytes and two code
  // bytes per ink).
  unsigned int length = 0;
  void* block = nullptr;
  if (cb->getResourceSized != nullptr) {
    block = cb->getResourceSized(cb->secondContext, STR_RESOURCE_ID, &length);
  } else if (cb->getResource != nullptr) {
    block = cb->getResource(cb->secondContext, STR_RESOURCE_ID);
    if (block != nullptr) length = StatedLength(static_cast<const std::uint8_t*>(block));
  }
  if (block == nullptr) {
    cb->free(rsc);
    return STR_ERR_MISSING;
  }
  int rc = STR_ERR_MEMORY;
  rsc->data = ZothAllocArray<STR_DATA>(cb, 1);
  if (rsc->data != nullptr) rc = ReadData(rsc->data, static_cast<const std::uint8_t*>(block), length, cb);
  cb->freeResource(cb->secondContext, block);
  if (rc != 0) {
    STR_Destructor(rsc, cb);
    return rc;
  }
  *out = rsc;
  return 0;
}

void STR_Destructor(STR_RESOURCE* rsc, const ZOTH_CALLBACKS* cb) {
  if (rsc == nullptr) return;
  FreeData(rsc->data, cb);
  cb->free(rsc);
}

std::uint32_t STR_GetLineNum(const STR_RESOURCE* rsc) { return rsc->data->lineNum; }

std::int8_t STR_GetRle(const STR_RESOURCE* rsc) { return rsc->data->rle; }

STR_INK_INFO* STR_GetHVNInkInfo(STR_RESOURCE* rsc) { return &rsc->data->inkInfo; }

int STR_CheckHVNInkCodeExist(const STR_RESOURCE* rsc, std::uint8_t code) {
  const STR_INK_INFO& ink = rsc->data->inkInfo;
  for (int i = 0; i < ink.inkCount; ++i) {
    if (ink.hvnCodes[i] == code) return 0;
  }
  return STR_ERR_NO_INK;
}
