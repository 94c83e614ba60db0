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
