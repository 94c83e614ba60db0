// Raster ring buffer of the microweave engine (see the header).
#include "microweave/zoth_buffering.h"

#include <climits>

#include "microweave/zoth_resource.h"

namespace {

// ---------------------------------------------------------------------------
// Masking kernels: one member per (R, O). The source is taken in groups of
// R bytes (the first group starts at the first phase); each group gives
// every copy one output byte: the OR of its bytes' table entries, whose high
// byte is ORed into the copy's current byte and whose low byte becomes the
// next byte (the right shift of a sub-byte left offset carries over).
// ---------------------------------------------------------------------------

template <int R, int O>
inline void EmitGroup(const std::uint8_t* src, int first, int end, const std::uint16_t* tables,
                      std::uint8_t* dst, std::int32_t stride, std::int32_t pos) {
  std::uint16_t v[O] = {};
  for (int t = first; t < end; ++t) {
    const std::uint8_t x = src[t - first];
    for (int j = 0; j < O; ++j) v[j] = static_cast<std::uint16_t>(v[j] | tables[(j * R + t) * 256 + x]);
  }
  for (int j = 0; j < O; ++j) {
    std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(j) * stride + pos;
    out[0] = static_cast<std::uint8_t>(out[0] | (v[j] >> 8));
    out[1] = static_cast<std::uint8_t>(v[j]);
  }
}

template <int R, int O>
void MaskKernel(const std::uint8_t* src, std::int32_t length, std::int32_t stride,
                const RBM_MaskParams* p, std::uint8_t* dst) {
  for (int j = 0; j < O; ++j) dst[static_cast<std::ptrdiff_t>(j) * stride] = 0;
  const std::uint16_t* tables = p->tables;
  std::int32_t i = 0;
  std::int32_t pos = 0;
  const int phase = p->firstPhase;
  if (phase != 0 && length > 0) {  // the first group holds bytes 0 .. R - phase - 1
    const int take = (R - phase) < length ? (R - phase) : length;
    EmitGroup<R, O>(src, phase, phase + take, tables, dst, stride, pos++);
    i = take;
  }
  for (; i + R <= length; i += R) EmitGroup<R, O>(src + i, 0, R, tables, dst, stride, pos++);
  if (i < length) EmitGroup<R, O>(src + i, 0, length - i, tables, dst, stride, pos++);
}

struct KernelEntry {
  int repeat;
  int overlap;
  RBM_MaskKernel kernel;
};

const KernelEntry kKernels[] = {
    {1, 1, RBM_Masking_RasterData_repeat1},      {1, 2, RBM_Masking_RasterData_repeat1_ol2},
    {1, 4, RBM_Masking_RasterData_repeat1_ol4},  {2, 2, RBM_Masking_RasterData_repeat2},
    {2, 4, RBM_Masking_RasterData_repeat2_ol4},  {2, 8, RBM_Masking_RasterData_repeat2_ol8},
    {4, 4, RBM_Masking_RasterData_repeat4},      {8, 8, RBM_Masking_RasterData_repeat8},
    {16, 16, RBM_Masking_RasterData_repeat16},
};

int PlaneSlots(const RBM_RasterBuffer* b) { return b->planes * b->groups; }

// Bytes per plane group in a raster's has-data bytes.
int GroupFlagBytes(const RBM_RasterBuffer* b) { return (b->planes - 1) / 8 + 1; }

bool HasDataBit(const RBM_RasterBuffer* b, std::int32_t raster, int plane, int group) {
  const std::int32_t slot = raster % b->ringRasters;
  const std::uint8_t byte =
      b->hasData[slot * b->hasDataBytes + group * GroupFlagBytes(b) + plane / 8];
  return (byte >> (plane % 8)) & 1;
}

bool InRange(const RBM_RasterBuffer* b, std::int32_t raster, int plane, int group, int copy) {
  return raster >= 0 && plane >= 0 && plane < b->planes && group >= 0 && group < b->groups &&
         copy >= 0 && copy < b->overlap && HasDataBit(b, raster, plane, group);
}

// Builds the R x O distribution tables for sub-byte remainder r (dots).
void BuildTables(RBM_RasterBuffer* b, int r) {
  const int R = b->mask.repeat;
  const int O = b->overlap;
  const int B = b->bitsPerPixel;
  const unsigned m0 = B == 1 ? 0x80u : 0xC0u;
  std::uint16_t* tables = b->mask.tables;
  if (O == 1) {  // R = 1: the line whole, shifted right by s bits
    const int s = RBM_CopyShiftBits(O, R, B, r, 0);
    for (unsigned x = 0; x < 256; ++x) tables[x] = static_cast<std::uint16_t>(x << (8 - s));
    return;
  }
  const int step = O * B;       // source bits between a copy's pixels
  const int outStep = step / R; // output bits between them
  // Copy j is printed from the pass's horizontal position + j, every R-th
  // column, so it holds the line's page columns j, j + O, ... (after the
  // sub-byte shift of r dots). Its first source pixel g is the one that
  // lands on such a column: g + r = j (mod O). The gather below puts pixel g
  // on the copy's first output pixel, so the copy is shifted right by the
  // whole distance (g + r - j) / R output pixels. With R = O this is
  // floor(r / R) plus one for j < r mod R; with R < O (a pass printing
  // every column or every other one while O passes share the dots) it is
  // (O / R) x ceil((r - j) / O), a multiple of the copy's pixel step.
  // At most 8 bits: g + r - j < O + 8 / B, so the shift stays within the
  // 16-bit entry.
  for (int j = 0; j < O; ++j) {
    const int g = r > 0 ? (O + j - (r % O)) % O : j;
    const int s = RBM_CopyShiftBits(O, R, B, r, j);
    int P = g * B;
    int Q = 0;
    for (int t = 0; t < R; ++t) {
      std::uint16_t* table = tables + (j * R + t) * 256;
      if (P < 8 * t || P >= 8 * t + 8) {
        for (int x = 0; x < 256; ++x) table[x] = 0;
        continue;
      }
      int steps = 0;
      for (int p = P % 8; p < 8; p += step) ++steps;
      for (unsigned x = 0; x < 256; ++x) {
        unsigned gathered = 0;
        int q = Q;
        for (int p = P % 8; p < 8; p += step, q += outStep) {
          const unsigned bits = x & (m0 >> p);
          gathered |= q >= p ? bits >> (q - p) : bits << (p - q);
        }
        table[x] = static_cast<std::uint16_t>((gathered & 0xFF) << (8 - s));
      }
      P += steps * step;
      Q += steps * outStep;
    }
  }
}

void FreeBuffer(RBM_RasterBuffer* b) {
  const ZOTH_CALLBACKS* cb = b->callbacks;
  for (int i = 0; i < PlaneSlots(b); ++i) {
    if (b->rings != nullptr) ZothRelease(cb, b->rings[i]);
    if (b->firstData != nullptr) ZothRelease(cb, b->firstData[i]);
    if (b->trailing != nullptr) ZothRelease(cb, b->trailing[i]);
  }
  ZothRelease(cb, b->rings);
  ZothRelease(cb, b->firstData);
  ZothRelease(cb, b->trailing);
  ZothRelease(cb, b->hasData);
  ZothRelease(cb, b->mask.tables);
  cb->free(b);
}

}  // namespace

#define RBM_KERNEL(name, R, O)                                                          \
  void name(const std::uint8_t* src, std::int32_t length, std::int32_t stride,          \
            const RBM_MaskParams* params, std::uint8_t* dst) {                          \
    MaskKernel<R, O>(src, length, stride, params, dst);                                 \
  }
RBM_KERNEL(RBM_Masking_RasterData_repeat1, 1, 1)
RBM_KERNEL(RBM_Masking_RasterData_repeat1_ol2, 1, 2)
RBM_KERNEL(RBM_Masking_RasterData_repeat1_ol4, 1, 4)
RBM_KERNEL(RBM_Masking_RasterData_repeat2, 2, 2)
RBM_KERNEL(RBM_Masking_RasterData_repeat2_ol4, 2, 4)
RBM_KERNEL(RBM_Masking_RasterData_repeat2_ol8, 2, 8)
RBM_KERNEL(RBM_Masking_RasterData_repeat4, 4, 4)
RBM_KERNEL(RBM_Masking_RasterData_repeat8, 8, 8)
RBM_KERNEL(RBM_Masking_RasterData_repeat16, 16, 16)
#undef RBM_KERNEL

int RBM_Constructor(RBM_RasterBuffer** out, std::int32_t lineLength, std::int16_t planes,
                    std::uint8_t groups, std::int32_t ringRasters, RSC_Reader* reader,
                    std::int32_t* slotSize, const ZOTH_CALLBACKS* callbacks) {
  RBM_RasterBuffer* b = nullptr;
  if (ZothCreateModule(&b, callbacks, RBM_ERR_MEMORY) != 0) return RBM_ERR_MEMORY;
  b->lineLength = lineLength;
  b->planes = planes;
  b->groups = groups;
  b->ringRasters = ringRasters;
  b->hasDataBytes = static_cast<std::uint8_t>(((planes - 1) / 8 + 1) * groups);

  RSC_RBMData* rbm = nullptr;
  RSC_GetRBMResourceData(reader, &rbm);
  b->resource = rbm;
  // Figures the buffer's arithmetic relies on: a supported pair, 1 or 2 bits,
  // at least one byte per line, one plane and one raster.
  int repeat = 0;
  if (rbm != nullptr && rbm->repeatDivisor != 0) repeat = static_cast<std::int16_t>(rbm->dotCount / rbm->repeatDivisor);
  for (const KernelEntry& k : kKernels)
    if (rbm != nullptr && k.repeat == repeat && k.overlap == rbm->overlapCount) b->kernel = k.kernel;
  if (b->kernel == nullptr || (rbm->bitsPerPixel != 1 && rbm->bitsPerPixel != 2) || lineLength < 1 ||
      planes < 1 || planes > 32 || groups < 1 || ringRasters < 1) {
    callbacks->free(b);
    return RBM_ERR_UNSUPPORTED;
  }
  const int R = repeat;
  const int B = rbm->bitsPerPixel;
  const int O = rbm->overlapCount;
  b->overlap = static_cast<std::int16_t>(O);
  b->bitsPerPixel = static_cast<std::int16_t>(B);
  b->mask.repeat = static_cast<std::uint16_t>(R);
  b->mask.alignment = B * B * R;
  const std::int64_t S = (static_cast<std::int64_t>(lineLength) + R - 2 + b->mask.alignment) / R + 2;
  const std::int64_t ringBytes = S * ringRasters * O;
  const std::int64_t extentCount = static_cast<std::int64_t>(O) * ringRasters;
  if (ringBytes > INT_MAX || extentCount * 4 > INT_MAX ||
      static_cast<std::int64_t>(ringRasters) * b->hasDataBytes > INT_MAX) {
    callbacks->free(b);
    return RBM_ERR_UNSUPPORTED;
  }
  b->slotSize = static_cast<std::int32_t>(S);
  b->copyStride = static_cast<std::int32_t>(S * ringRasters);
  b->mask.tableSize = R * O * 512;
  b->mask.tables = ZothAllocArray<std::uint16_t>(callbacks, static_cast<std::size_t>(R) * O * 256);
  if (b->mask.tables == nullptr) {
    FreeBuffer(b);
    return RBM_ERR_TABLE_MEMORY;
  }
  const int slots = planes * groups;
  b->rings = ZothAllocArray<std::uint8_t*>(callbacks, static_cast<std::size_t>(slots));
  if (b->rings == nullptr) {
    FreeBuffer(b);
    return RBM_ERR_RING_MEMORY;
  }
  b->firstData = ZothAllocArray<std::int32_t*>(callbacks, static_cast<std::size_t>(slots));
  b->trailing = ZothAllocArray<std::int32_t*>(callbacks, static_cast<std::size_t>(slots));
  if (b->firstData == nullptr || b->trailing == nullptr) {
    FreeBuffer(b);
    return RBM_ERR_EXTENT_MEMORY;
  }
  for (int i = 0; i < slots; ++i) {
    b->rings[i] = ZothAllocArray<std::uint8_t>(callbacks, static_cast<std::size_t>(ringBytes));
    if (b->rings[i] == nullptr) {
      FreeBuffer(b);
      return RBM_ERR_RING_MEMORY;
    }
    b->firstData[i] = ZothAllocArray<std::int32_t>(callbacks, static_cast<std::size_t>(extentCount));
    b->trailing[i] = ZothAllocArray<std::int32_t>(callbacks, static_cast<std::size_t>(extentCount));
    if (b->firstData[i] == nullptr || b->trailing[i] == nullptr) {
      FreeBuffer(b);
      return RBM_ERR_EXTENT_MEMORY;
    }
  }
  b->hasDataSize = ringRasters * b->hasDataBytes;
  b->hasData = ZothAllocArray<std::uint8_t>(callbacks, static_cast<std::size_t>(b->hasDataSize));
  if (b->hasData == nullptr) {
    FreeBuffer(b);
    return RBM_ERR_FLAGS_MEMORY;
  }
  *slotSize = b->slotSize;
  *out = b;
  return 0;
}

void RBM_Destructor(RBM_RasterBuffer* buffer) {
  if (buffer != nullptr) FreeBuffer(buffer);
}

int RBM_StartPage(RBM_RasterBuffer* buffer, std::int32_t leftOffset, std::uint8_t setting1,
                  std::uint8_t setting2, std::uint8_t setting3, std::int32_t settingWord,
                  std::int32_t* remainder) {
  if (leftOffset < 0) return RBM_ERR_UNSUPPORTED;
  RBM_RasterBuffer* b = buffer;
  const int B = b->bitsPerPixel;
  const int R = b->mask.repeat;
  const std::int32_t unit = 8 * b->mask.alignment / B;  // dots of A source bytes
  b->mask.leftOffset = leftOffset / unit * unit;
  const std::int32_t rest = leftOffset - b->mask.leftOffset;
  const int r = rest % (8 / B);
  b->leftByteOffset = rest * B / 8;
  b->mask.outputOffset = b->leftByteOffset / R;
  b->mask.firstPhase = b->leftByteOffset % R;
  b->mask.subByte = r != 0 ? 1 : 0;
  BuildTables(b, r);
  b->pageSetting[0] = setting1;
  b->pageSetting[1] = setting2;
  b->pageSetting[2] = setting3;
  b->pageSettingWord = settingWord;
  const unsigned ringBytes = static_cast<unsigned>(b->copyStride) * static_cast<unsigned>(b->overlap);
  for (int i = 0; i < PlaneSlots(b); ++i) b->callbacks->set(b->rings[i], 0, ringBytes);
  *remainder = r;
  return 0;
}

int RBM_SetRasterdata(RBM_RasterBuffer* buffer, std::int32_t raster, std::int32_t planeStep,
                      const std::uint8_t* const* lines, std::int32_t index, std::int32_t,
                      std::uint8_t* hasData) {
  RBM_RasterBuffer* b = buffer;
  if (raster < 0) return 0;
  const ZOTH_CALLBACKS* cb = b->callbacks;
  const std::int32_t k = raster % b->ringRasters;
  std::uint8_t* flags = b->hasData + k * b->hasDataBytes;
  for (int i = 0; i < b->hasDataBytes; ++i) flags[i] = 0;
  // Every group's planes: one pointer per line in layered line mode, else
  // group g's plane p lies (g x planes + p) x planeStep after the raster's
  // pointer.
  const int count = PlaneSlots(b);
  const std::int32_t L = b->lineLength;
  const std::int32_t S = b->slotSize;
  const int R = b->mask.repeat;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* line;
    if (b->layeredLines) {
      line = lines[static_cast<std::ptrdiff_t>(index) * PlaneSlots(b) + i];
    } else {
      line = lines[index] == nullptr ? nullptr : lines[index] + static_cast<std::ptrdiff_t>(i) * planeStep;
    }
    if (line == nullptr) continue;
    const int m = cb->memSearch(const_cast<std::uint8_t*>(line), L);
    if (m >= L) continue;
    const int plane = i % b->planes;
    const int group = i / b->planes;
    flags[group * GroupFlagBytes(b) + plane / 8] |= static_cast<std::uint8_t>(1u << (plane % 8));
    std::uint8_t* slot = b->rings[i] + static_cast<std::ptrdiff_t>(k) * S;
    b->kernel(line, L, b->copyStride, &b->mask, slot + b->mask.outputOffset);
    const std::int32_t f = m / R + b->mask.outputOffset;
    for (int j = 0; j < b->overlap; ++j) {
      std::uint8_t* copy = slot + static_cast<std::ptrdiff_t>(j) * b->copyStride;
      const std::int32_t e = j * b->ringRasters + k;
      b->firstData[i][e] = f < S ? f + cb->memSearch(copy + f, S - f) : f;
      b->trailing[i][e] = cb->memRSearch(copy, S);
    }
  }
  std::uint8_t any = 0;
  for (int i = 0; i < b->hasDataBytes; ++i) any = static_cast<std::uint8_t>(any | flags[i]);
  *hasData = any != 0 ? 1 : 0;
  return 0;
}

void RBM_SetBlankRasterdata(RBM_RasterBuffer* buffer, std::int32_t raster) {
  if (raster < 0) return;
  std::uint8_t* flags = buffer->hasData + (raster % buffer->ringRasters) * buffer->hasDataBytes;
  for (int i = 0; i < buffer->hasDataBytes; ++i) flags[i] = 0;
}

int RBM_SetOn_Rasterdata_forLayeredHT(RBM_RasterBuffer* buffer) {
  buffer->layeredLines = 1;
  return 0;
}

int RBM_GetRasterdata(const RBM_RasterBuffer* buffer, std::int32_t raster, int plane, int group,
                      int copy, std::uint8_t** address) {
  const RBM_RasterBuffer* b = buffer;
  if (!InRange(b, raster, plane, group, copy)) {
    *address = nullptr;
    return 0;
  }
  *address = b->rings[group * b->planes + plane] + static_cast<std::ptrdiff_t>(copy) * b->copyStride +
             static_cast<std::ptrdiff_t>(raster % b->ringRasters) * b->slotSize;
  return 1;
}

int RBM_GetSpacesize(const RBM_RasterBuffer* buffer, std::int32_t raster, int plane, int group,
                     int copy, std::int32_t* first, std::int32_t* trailing) {
  const RBM_RasterBuffer* b = buffer;
  if (!InRange(b, raster, plane, group, copy)) return 0;
  const int i = group * b->planes + plane;
  const std::int32_t e = copy * b->ringRasters + raster % b->ringRasters;
  *first = b->firstData[i][e];
  *trailing = b->trailing[i][e];
  return *first < b->slotSize ? 1 : 0;
}

std::int32_t RBM_CalcRasterTop(const RBM_RasterBuffer* buffer, std::int32_t a) {
  const std::int32_t A = buffer->mask.alignment;
  return A * (a * buffer->mask.repeat / A);
}

int RBM_CalcRasterGraphicsWidth(const RBM_RasterBuffer* buffer, std::int32_t top,
                                std::int32_t trailing, std::int32_t* start, std::int32_t* width) {
  const std::int32_t S = buffer->slotSize;
  std::int32_t s = top / buffer->mask.repeat;
  if (s < 0) s = 0;
  if (s > S) s = S;
  std::int32_t w = S + buffer->mask.subByte - s - trailing;
  // Never beyond the slot: the last slot byte is always blank, so this only
  // bounds damaged arguments.
  if (w > S - s) w = S - s;
  if (w < 0) w = 0;
  *start = s;
  *width = w;
  return 0;
}

std::int32_t RBM_GetLeftOffset(const RBM_RasterBuffer* buffer) { return buffer->mask.leftOffset; }

int RBM_CopyShiftBits(int overlap, int repeat, int bits, int r, int copy) {
  if (r <= 0 || overlap < 1 || repeat < 1) return 0;
  const int g = (overlap + copy % overlap - r % overlap) % overlap;
  return (g + r - copy % overlap) / repeat * bits;
}

std::uint16_t RBM_GetRepeatNum(const RBM_RasterBuffer* buffer) { return buffer->mask.repeat; }

std::int32_t RBM_SearchNextRaster(const RBM_RasterBuffer*, std::int32_t, std::int32_t) { return -1; }
std::int32_t RBM_SearchNextColorRaster(const RBM_RasterBuffer*, std::int32_t, std::int32_t) {
  return -1;
}
std::int32_t RBM_SearchNextMonoRaster(const RBM_RasterBuffer*, std::int32_t, std::int32_t) {
  return -1;
}
std::int32_t RBM_CountBlankRaster(const RBM_RasterBuffer*, std::int32_t, std::int32_t, std::int32_t) {
  return 0;
}
