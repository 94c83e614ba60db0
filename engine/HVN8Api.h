// Input records of the colour and halftone engine: what the caller describes
// (image, halftone method, options) and the platform services it hands over.
#pragma once

#include <cstddef>
#include <cstdint>

// Platform services. The signatures follow the C library so that its own
// functions can be passed where nothing special is needed.
using HVNCallocFunc = void* (*)(unsigned int count, unsigned int size);
using HVNFreeFunc = void (*)(void* block);
using HVNGetResourceFunc = void* (*)(void* user, unsigned int* size, int id, int kind);
using HVNFreeResourceFunc = void (*)(void* user, void* resource);
using HVNMemcpyFunc = void* (*)(void* dst, const void* src, std::size_t n);
using HVNMemsetFunc = void* (*)(void* dst, int value, std::size_t n);
using HVNMemcmpFunc = int (*)(const void* a, const void* b, std::size_t n);
using HVNStrcpyFunc = char* (*)(char* dst, const char* src);
using HVNStrcmpFunc = int (*)(const char* a, const char* b);
using HVNStrncmpFunc = int (*)(const char* a, const char* b, std::size_t n);
using HVNStrlenFunc = std::size_t (*)(const char* s);
using HVNAtoiFunc = int (*)(const char* s);

struct _HVN_CALLBACK_FUNC {
  HVNCallocFunc calloc;
  HVNFreeFunc free;
  HVNGetResourceFunc GetResource;
  HVNFreeResourceFunc FreeResource;
  void* user;
  HVNMemcpyFunc memcpy;
  HVNMemsetFunc memset;
  HVNMemcmpFunc memcmp;
  HVNStrcpyFunc strcpy;
  HVNStrcmpFunc strcmp;
  HVNStrncmpFunc strncmp;
  HVNStrlenFunc strlen;
  HVNAtoiFunc atoi;
};

// Input image.
struct _HVN_IMAGE_INFO {
  std::int32_t inputKind;     // 3 RGB, 4 four channels, 101..112 ink-direct
  std::int32_t sampleBytes;   // 1 or 2
  std::int32_t pixelStep;     // input pixel step in samples
  std::int32_t intentStep;    // intent-plane pixel step, 0 = none
  std::int32_t width;         // line width in pixels
};

// Halftone method: the first eight words select the print mode in the index.
struct _HVN_HALFTONE_INFO {
  std::int32_t inkSet;
  std::int32_t media;
  std::int32_t docType;
  std::int32_t subType;
  std::int32_t halftoneType;  // 3 ordered dither, 5 error diffusion, 6 hybrid
  std::int32_t resolutionH;
  std::int32_t resolutionV;
  std::int32_t dotMode;       // bits per dot in the low nibble, 0x22 special
  std::int32_t reserved8;     // carried unchanged
  std::int32_t convType;      // 1, 2, 4, 8 repeat; 0x20001 2:1 reduction
  std::int32_t reserved10;    // carried unchanged
};

// Options, with pointers where the caller hands over blobs.
struct _HVN_OPTION_INFO {
  std::int32_t gamma;
  std::int32_t brightness;
  std::int32_t contrast;
  std::int32_t saturation;
  std::int32_t red;
  std::int32_t green;
  std::int32_t blue;
  std::int32_t circle_x;
  std::int32_t circle_y;
  std::int32_t mono_gamma;
  std::int32_t mono_brightness;
  std::int32_t mono_contrast;
  std::int32_t shadow_tonality;
  std::int32_t highlight_tonality;
  std::int32_t max_od;
  std::int32_t highlight_point;
  const std::uint8_t* printerId;
  const std::uint8_t* calibTable;
  std::int32_t duty[12];
  const std::uint8_t* userColor;
  std::int32_t inkMode;
  std::int32_t docType2;
  std::int32_t inkMode2;
};

// Dot-size correction hook handed to the binarizer.
struct _HVN_BRS_FUNC {
  void* func;
  void* context;
};

// Byte counts of the option record's blobs, read from their own headers:
// printer ID 0x20 form p[1] + 2, 0x30 form p[1] + 256 p[2] + 3 (0 for any
// other first byte); calibration table its first LE32 word (0 when below
// the word itself); user colour byte 0 x LE16 at byte 2 + 4. 0 for null.
std::uint32_t HVNGetPrinterIdSize(const std::uint8_t* blob);
std::uint32_t HVNGetCalibTableSize(const std::uint8_t* blob);
std::uint32_t HVNGetUserColorSize(const std::uint8_t* blob);

// Value of HVN_SetValue ids 1280 and 1281: an additional LUT's bytes.
struct HVNAdditionalLutValue {
  std::int32_t size;
  const std::uint8_t* data;
};

// The engine's exported interface. Every function answers a signed code, 0
// for success, unless noted; most own a block of three codes: null
// argument (x01), inner failure (x02, the detail in the error store), job
// not started (x03). The instance is opaque to the caller.
//
// Output kinds (last argument of the create functions), a bit set: 1 host
// halftoning (ESC/P2 data set and halftone controller), 2 printer-side
// halftone tables, 4 RH data.
#define HVN_EXPORT extern "C" __attribute__((visibility("default")))

HVN_EXPORT int HVN_GetDefaultValue(_HVN_OPTION_INFO* option);
HVN_EXPORT int HVN_SetDutyFactorValue(_HVN_OPTION_INFO* option, int factor);
HVN_EXPORT int HVN_GetOutputColorOrderRough(int inkSet, signed char* order,
                                            _HVN_CALLBACK_FUNC* callback);
HVN_EXPORT int HVN_CreateInstanceEx(void** instance, const _HVN_IMAGE_INFO* image,
                                    const _HVN_HALFTONE_INFO* halftone,
                                    const _HVN_OPTION_INFO* option, _HVN_CALLBACK_FUNC* callback,
                                    int outputKinds);
HVN_EXPORT int HVN_SetValue(void* instance, int id, const void* value);
HVN_EXPORT int HVN_StartJob(void* instance);
HVN_EXPORT int HVN_CreateInstance(void** instance, const _HVN_IMAGE_INFO* image,
                                  const _HVN_HALFTONE_INFO* halftone,
                                  const _HVN_OPTION_INFO* option, _HVN_CALLBACK_FUNC* callback,
                                  int outputKinds);
HVN_EXPORT int HVN_EndJob(void* instance);
HVN_EXPORT int HVN_DeleteInstance(void* instance);
HVN_EXPORT int HVN_SetBRSFunc(void* instance, const _HVN_BRS_FUNC* brs);
HVN_EXPORT int HVN_SetDataShiftFunc(void* instance, const int* tables);
HVN_EXPORT int HVN_SetABRFunc(void* instance, int value);
HVN_EXPORT int HVN_ResetSwitchingPos(void* instance, const int* switching);
HVN_EXPORT int HVN_StartPage(void* instance, const int* switching);
HVN_EXPORT int HVN_Halftone(void* instance, unsigned char** out, int* dotsPlaced,
                            const void** in, const unsigned char** intent, int start, int pixels,
                            int lines, int lineNumber);
HVN_EXPORT int HVN_ConvertColor(void* instance, unsigned char** out, int* writtenStart,
                                int* writtenLength, const void** in,
                                const unsigned char** intent, int start, int pixels, int lines,
                                int lineNumber);
HVN_EXPORT int HVN_EndPage(void* instance);
// Number of real output colours, their codes written to `order`; 0 on
// failure.
HVN_EXPORT int HVN_GetOutputColorOrder(void* instance, signed char* order);
HVN_EXPORT int HVN_GetOutputBufferSize(void* instance, int* sizes);
HVN_EXPORT int HVN_GetInkBufferSize(void* instance, int* size);
HVN_EXPORT int HVN_GetDotCount(void* instance, unsigned int* counts, int digits);
HVN_EXPORT int HVN_GetDotCount64(void* instance, std::uint64_t* counts);
HVN_EXPORT int HVN_GetSlut(void* instance, unsigned char** slut, int* size);
HVN_EXPORT int HVN_GetDoubleGamma(void* instance, int* lut0, int* lut255, int* color0,
                                  int* color255);
HVN_EXPORT int HVN_GetRHData(void* instance, unsigned char** data, int* size);
HVN_EXPORT int HVN_GetRHCommonData(void* instance, int index, unsigned char** data, int* size);
HVN_EXPORT int HVN_GetRHLutData(void* instance, int index, unsigned char** data, int* size);
HVN_EXPORT int HVN_GetRHDitherData(void* instance, int index, unsigned char** data, int* size);
HVN_EXPORT int HVN_GetRHUBECData(void* instance, int index, unsigned char** data, int* size);
HVN_EXPORT int HVN_GetErrorInfo(const char** text);
HVN_EXPORT int HVN_GetColorConvertData();

// The fourteen outer entry points the print-job core binds; each forwards
// to its HVN_ function unchanged.
HVN_EXPORT int A_QrhtHVN_GetDefaultValue(_HVN_OPTION_INFO* option);
HVN_EXPORT int A_QrhtHVN_GetOutputColorOrderRough(int inkSet, signed char* order,
                                                  _HVN_CALLBACK_FUNC* callback);
HVN_EXPORT int A_QrhtHVN_CreateInstance(void** instance, const _HVN_IMAGE_INFO* image,
                                        const _HVN_HALFTONE_INFO* halftone,
                                        const _HVN_OPTION_INFO* option,
                                        _HVN_CALLBACK_FUNC* callback, int outputKinds);
HVN_EXPORT int A_QrhtHVN_DeleteInstance(void* instance);
HVN_EXPORT int A_QrhtHVN_SetBRSFunc(void* instance, const _HVN_BRS_FUNC* brs);
HVN_EXPORT int A_QrhtHVN_ResetSwitchingPos(void* instance, const int* switching);
HVN_EXPORT int A_QrhtHVN_StartPage(void* instance, const int* switching);
HVN_EXPORT int A_QrhtHVN_Halftone(void* instance, unsigned char** out, int* dotsPlaced,
                                  const void** in, const unsigned char** intent, int start,
                                  int pixels, int lines, int lineNumber);
HVN_EXPORT int A_QrhtHVN_ConvertColor(void* instance, unsigned char** out, int* writtenStart,
                                      int* writtenLength, const void** in,
                                      const unsigned char** intent, int start, int pixels,
                                      int lines, int lineNumber);
HVN_EXPORT int A_QrhtHVN_EndPage(void* instance);
HVN_EXPORT int A_QrhtHVN_GetOutputColorOrder(void* instance, signed char* order);
HVN_EXPORT int A_QrhtHVN_GetOutputBufferSize(void* instance, int* sizes);
HVN_EXPORT int A_QrhtHVN_GetDotCount(void* instance, unsigned int* counts, int digits);
HVN_EXPORT int A_QrhtHVN_GetSlut(void* instance, unsigned char** slut, int* size);
