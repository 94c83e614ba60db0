// Function table of the colour and halftone engine.
#include "core/hvn80dll.h"

#include "core/hvn8_os_dep.h"

// The CDLL base is built from the name first. When any entry is missing, the int BIND_ERROR is
// thrown before the callback table is filled, so no object exists to use.
CHVNDLL::CHVNDLL(const char* name, const HVNDLL_ENTRY& entry) : CDLL(name)
{
    if (SetProcAddress(entry) == 0) {
        throw BIND_ERROR;
    }
    // The engine's allocation, resource, memory and string needs all go through the platform
    // callbacks from hvn8_os_dep. The user data stays null until HVN_GetOutputColorOrderRough or
    // HVN_CreateInstance stores one.
    CallbackFunc.calloc = HvnFn_calloc;
    CallbackFunc.free = HvnFn_free;
    CallbackFunc.GetResource = HvnFn_GetResource;
    CallbackFunc.FreeResource = HvnFn_FreeResource;
    CallbackFunc.user = nullptr;
    CallbackFunc.memcpy = HvnFn_memcpy;
    CallbackFunc.memset = HvnFn_memset;
    CallbackFunc.memcmp = HvnFn_memcmp;
    CallbackFunc.strcpy = HvnFn_strcpy;
    CallbackFunc.strcmp = HvnFn_strcmp;
    CallbackFunc.strncmp = HvnFn_strncmp;
    CallbackFunc.strlen = HvnFn_strlen;
    CallbackFunc.atoi = HvnFn_atoi;
}

int CHVNDLL::SetProcAddress(const HVNDLL_ENTRY& e)
{
    // All fourteen entries are checked before any is kept, so Entry is either the whole given
    // table or stays zeroed.
    if (e.A_QrhtHVN_GetDefaultValue == nullptr || e.A_QrhtHVN_GetOutputColorOrderRough == nullptr ||
        e.A_QrhtHVN_CreateInstance == nullptr || e.A_QrhtHVN_DeleteInstance == nullptr ||
        e.A_QrhtHVN_SetBRSFunc == nullptr || e.A_QrhtHVN_StartPage == nullptr ||
        e.A_QrhtHVN_Halftone == nullptr || e.A_QrhtHVN_ConvertColor == nullptr ||
        e.A_QrhtHVN_EndPage == nullptr || e.A_QrhtHVN_GetOutputColorOrder == nullptr ||
        e.A_QrhtHVN_GetOutputBufferSize == nullptr || e.A_QrhtHVN_GetDotCount == nullptr ||
        e.A_QrhtHVN_GetSlut == nullptr || e.A_QrhtHVN_ResetSwitchingPos == nullptr) {
        return 0;
    }
    Entry = e;
    return 1;
}

int CHVNDLL::HVN_GetDefaultValue(_HVN_OPTION_INFO* option)
{
    return Entry.A_QrhtHVN_GetDefaultValue(option);
}

int CHVNDLL::HVN_GetOutputColorOrderRough(int ink_set, signed char* order, void* user)
{
    signed char scratch[MAX_COLORS] = {};
    // The engine gets this object's one callback table by address. This call and
    // HVN_CreateInstance share it, so its user data is whatever the latest of them stored.
    CallbackFunc.user = user;
    // With a null order, the engine writes into a zeroed scratch of MAX_COLORS slots, and that
    // answer is then discarded.
    return Entry.A_QrhtHVN_GetOutputColorOrderRough(ink_set, order != nullptr ? order : scratch,
                                                    &CallbackFunc);
}

int CHVNDLL::HVN_CreateInstance(void** instance, const _HVN_IMAGE_INFO* image,
                                const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option,
                                void* user, int output_kinds)
{
    // Every instance created here is handed the same CallbackFunc address, not a copy.
    CallbackFunc.user = user;
    return Entry.A_QrhtHVN_CreateInstance(instance, image, halftone, option, &CallbackFunc,
                                          output_kinds);
}

// This and the page calls below pass their arguments and the engine's return code through
// unchanged.
int CHVNDLL::HVN_DeleteInstance(void* instance)
{
    return Entry.A_QrhtHVN_DeleteInstance(instance);
}

int CHVNDLL::HVN_SetBRSFunc(void* instance, const _HVN_BRS_FUNC* brs)
{
    return Entry.A_QrhtHVN_SetBRSFunc(instance, brs);
}

int CHVNDLL::HVN_StartPage(void* instance, const int* switching)
{
    return Entry.A_QrhtHVN_StartPage(instance, switching);
}

int CHVNDLL::HVN_ResetSwitchingPos(void* instance, const int* switching)
{
    return Entry.A_QrhtHVN_ResetSwitchingPos(instance, switching);
}

int CHVNDLL::HVN_EndPage(void* instance)
{
    return Entry.A_QrhtHVN_EndPage(instance);
}

int CHVNDLL::HVN_Halftone(void* instance, unsigned char** out, int* dots_placed, const void** in,
                          const unsigned char** intent, int start, int pixels, int lines,
                          int line_number)
{
    // start, pixels, lines and line_number reach the engine as given; this layer checks no range.
    return Entry.A_QrhtHVN_Halftone(instance, out, dots_placed, in, intent, start, pixels, lines,
                                    line_number);
}

int CHVNDLL::HVN_ConvertColor(void* instance, unsigned char** out, int* written_start,
                              int* written_length, const void** in, const unsigned char** intent,
                              int start, int pixels, int lines, int line_number)
{
    // The engine fills written_start and written_length itself; this layer does not touch them.
    return Entry.A_QrhtHVN_ConvertColor(instance, out, written_start, written_length, in, intent,
                                        start, pixels, lines, line_number);
}

int CHVNDLL::HVN_GetOutputColorOrder(void* instance, signed char* order)
{
    signed char scratch[MAX_COLORS] = {};
    // As in the rough order call, a null order is answered into a discarded scratch of MAX_COLORS
    // slots.
    return Entry.A_QrhtHVN_GetOutputColorOrder(instance, order != nullptr ? order : scratch);
}

int CHVNDLL::HVN_GetOutputBufferSize(void* instance, int* sizes)
{
    int scratch[MAX_COLORS] = {};
    // The engine always writes into the zeroed scratch, never directly into the caller's array,
    // and answers 0 on success.
    const int r = Entry.A_QrhtHVN_GetOutputBufferSize(instance, scratch);
    // On failure, or with a null sizes, the caller's array stays as it was. On success, all 12
    // slots are copied, including any the engine left at 0.
    if (r == 0 && sizes != nullptr) {
        for (int i = 0; i < MAX_COLORS; ++i) {
            sizes[i] = scratch[i];
        }
    }
    return r;
}

// counts, slut and size are filled by the engine itself and passed through here.
int CHVNDLL::HVN_GetDotCount(void* instance, unsigned int* counts, int digits)
{
    return Entry.A_QrhtHVN_GetDotCount(instance, counts, digits);
}

int CHVNDLL::HVN_GetSlut(void* instance, unsigned char** slut, int* size)
{
    return Entry.A_QrhtHVN_GetSlut(instance, slut, size);
}
