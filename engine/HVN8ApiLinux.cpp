// The outer entry points the print-job core binds: each forwards its
// arguments unchanged and answers the inner result.
#include "engine/HVN8Api.h"

// Adds no check of its own: a null option record reaches HVN_GetDefaultValue unchanged, so the
// core sees the inner function's error codes as they are.
int A_QrhtHVN_GetDefaultValue(_HVN_OPTION_INFO* option) { return HVN_GetDefaultValue(option); }

// Takes no instance, so the core can ask for a rough colour order before any instance exists; the
// callback record is handed straight to the inner function.
int A_QrhtHVN_GetOutputColorOrderRough(int inkSet, signed char* order,
                                       _HVN_CALLBACK_FUNC* callback) {
  return HVN_GetOutputColorOrderRough(inkSet, order, callback);
}

// Binds HVN_CreateInstance, not the Ex variant; the outputKinds bit set and the instance
// out-pointer pass through unchecked.
int A_QrhtHVN_CreateInstance(void** instance, const _HVN_IMAGE_INFO* image,
                             const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option,
                             _HVN_CALLBACK_FUNC* callback, int outputKinds) {
  return HVN_CreateInstance(instance, image, halftone, option, callback, outputKinds);
}

int A_QrhtHVN_DeleteInstance(void* instance) { return HVN_DeleteInstance(instance); }

int A_QrhtHVN_SetBRSFunc(void* instance, const _HVN_BRS_FUNC* brs) {
  return HVN_SetBRSFunc(instance, brs);
}

int A_QrhtHVN_ResetSwitchingPos(void* instance, const int* switching) {
  return HVN_ResetSwitchingPos(instance, switching);
}

int A_QrhtHVN_StartPage(void* instance, const int* switching) {
  return HVN_StartPage(instance, switching);
}

// in stays const void** here because the sample width, 1 or 2 bytes, comes from the image record
// copied into the instance at creation.
int A_QrhtHVN_Halftone(void* instance, unsigned char** out, int* dotsPlaced, const void** in,
                       const unsigned char** intent, int start, int pixels, int lines,
                       int lineNumber) {
  return HVN_Halftone(instance, out, dotsPlaced, in, intent, start, pixels, lines, lineNumber);
}

int A_QrhtHVN_ConvertColor(void* instance, unsigned char** out, int* writtenStart,
                           int* writtenLength, const void** in, const unsigned char** intent,
                           int start, int pixels, int lines, int lineNumber) {
  return HVN_ConvertColor(instance, out, writtenStart, writtenLength, in, intent, start, pixels,
                          lines, lineNumber);
}

int A_QrhtHVN_EndPage(void* instance) { return HVN_EndPage(instance); }

// Answers a count of output colours rather than a status code, so here 0 means failure, not
// success.
int A_QrhtHVN_GetOutputColorOrder(void* instance, signed char* order) {
  return HVN_GetOutputColorOrder(instance, order);
}

int A_QrhtHVN_GetOutputBufferSize(void* instance, int* sizes) {
  return HVN_GetOutputBufferSize(instance, sizes);
}

// digits is passed on as given, with no range check at this level.
int A_QrhtHVN_GetDotCount(void* instance, unsigned int* counts, int digits) {
  return HVN_GetDotCount(instance, counts, digits);
}

int A_QrhtHVN_GetSlut(void* instance, unsigned char** slut, int* size) {
  return HVN_GetSlut(instance, slut, size);
}
