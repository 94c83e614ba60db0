// Function table of the colour and halftone engine.
#pragma once

#include "core/dll.h"
#include "engine/HVN8Api.h"

// The engine's entry points, in the order the table binds them. The
// instance is opaque to the core.
struct HVNDLL_ENTRY {
    int (*A_QrhtHVN_GetDefaultValue)(_HVN_OPTION_INFO* option);
    int (*A_QrhtHVN_GetOutputColorOrderRough)(int ink_set, signed char* order,
                                              _HVN_CALLBACK_FUNC* callback);
    int (*A_QrhtHVN_CreateInstance)(void** instance, const _HVN_IMAGE_INFO* image,
                                    const _HVN_HALFTONE_INFO* halftone,
                                    const _HVN_OPTION_INFO* option, _HVN_CALLBACK_FUNC* callback,
                                    int output_kinds);
    int (*A_QrhtHVN_DeleteInstance)(void* instance);
    int (*A_QrhtHVN_SetBRSFunc)(void* instance, const _HVN_BRS_FUNC* brs);
    int (*A_QrhtHVN_StartPage)(void* instance, const int* switching);
    int (*A_QrhtHVN_Halftone)(void* instance, unsigned char** out, int* dots_placed,
                              const void** in, const unsigned char** intent, int start, int pixels,
                              int lines, int line_number);
    int (*A_QrhtHVN_ConvertColor)(void* instance, unsigned char** out, int* written_start,
                                  int* written_length, const void** in,
                                  const unsigned char** intent, int start, int pixels, int lines,
                                  int line_number);
    int (*A_QrhtHVN_EndPage)(void* instance);
    int (*A_QrhtHVN_GetOutputColorOrder)(void* instance, signed char* order);
    int (*A_QrhtHVN_GetOutputBufferSize)(void* instance, int* sizes);
    int (*A_QrhtHVN_GetDotCount)(void* instance, unsigned int* counts, int digits);
    int (*A_QrhtHVN_GetSlut)(void* instance, unsigned char** slut, int* size);
    int (*A_QrhtHVN_ResetSwitchingPos)(void* instance, const int* switching);
};

// The core's way into the colour and halftone engine. It is built from a
// table of entry points, so that the engine itself or a stand-in can be
// bound. It also holds the platform callback table the engine instances
// are created with.
class CHVNDLL : public CDLL {
public:
    // The code thrown when an entry point cannot be bound.
    static constexpr int BIND_ERROR = -206;
    // Output colours an engine reports at most.
    static constexpr int MAX_COLORS = 12;

    // Throws BIND_ERROR (an int) when an entry of the table is missing.
    CHVNDLL(const char* name, const HVNDLL_ENTRY& entry);
    ~CHVNDLL() override = default;

    int HVN_GetDefaultValue(_HVN_OPTION_INFO* option);
    // `user` becomes the callback table's user data; a null order is
    // answered into a scratch buffer.
    int HVN_GetOutputColorOrderRough(int ink_set, signed char* order, void* user);
    // `user` becomes the callback table's user data, and the table is
    // handed to the engine in its place.
    int HVN_CreateInstance(void** instance, const _HVN_IMAGE_INFO* image,
                           const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option,
                           void* user, int output_kinds);
    int HVN_DeleteInstance(void* instance);
    int HVN_SetBRSFunc(void* instance, const _HVN_BRS_FUNC* brs);
    int HVN_StartPage(void* instance, const int* switching);
    int HVN_ResetSwitchingPos(void* instance, const int* switching);
    int HVN_EndPage(void* instance);
    int HVN_Halftone(void* instance, unsigned char** out, int* dots_placed, const void** in,
                     const unsigned char** intent, int start, int pixels, int lines,
                     int line_number);
    int HVN_ConvertColor(void* instance, unsigned char** out, int* written_start,
                         int* written_length, const void** in, const unsigned char** intent,
                         int start, int pixels, int lines, int line_number);
    // A null order is answered into a scratch buffer.
    int HVN_GetOutputColorOrder(void* instance, signed char* order);
    // The engine answers into a zeroed scratch of MAX_COLORS sizes; on
    // success they are copied to `sizes`, which holds MAX_COLORS ints.
    int HVN_GetOutputBufferSize(void* instance, int* sizes);
    int HVN_GetDotCount(void* instance, unsigned int* counts, int digits);
    int HVN_GetSlut(void* instance, unsigned char** slut, int* size);

    const _HVN_CALLBACK_FUNC& GetCallbackFunc() const { return CallbackFunc; }

private:
    // 1 when every entry is present.
    int SetProcAddress(const HVNDLL_ENTRY& entry);

    _HVN_CALLBACK_FUNC CallbackFunc{};
    HVNDLL_ENTRY Entry{};
};
