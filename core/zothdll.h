// Function table of the microweave engine.
#pragma once

#include "core/dll.h"
#include "microweave/zoth_types.h"

// The engine's entry points, in the order the table binds them.
struct ZOTHDLL_ENTRY {
    PFN_ZOTH_StartJob ZOTH_StartJob;
    PFN_ZOTH_EndJob ZOTH_EndJob;
    PFN_ZOTH_StartPage ZOTH_StartPage;
    PFN_ZOTH_EndPage ZOTH_EndPage;
    PFN_ZOTH_DrawData ZOTH_DrawData;
    PFN_ZOTH_AbortJob ZOTH_AbortJob;
    PFN_ZOTH_GetValue ZOTH_GetValue;
    PFN_ZOTH_SetValue ZOTH_SetValue;
    PFN_ZOTH_DecompressResource ZOTH_DecompressResource;
    PFN_ZOTH_GetResourceDataSize ZOTH_GetResourceDataSize;
};

// The entry points of the microweave engine linked into this library.
ZOTHDLL_ENTRY ZOTHLinkedEntries();

// The core's way into the microweave engine. It is built from a table of
// entry points, so that the engine itself or a stand-in can be bound; every
// method forwards its arguments unchanged and answers the entry's result.
class CZOTHDLL : public CDLL {
public:
    // The code thrown when an entry point cannot be bound.
    static constexpr int BIND_ERROR = -401;

    // Throws BIND_ERROR (an int) when an entry of the table is missing.
    CZOTHDLL(const char* name, const ZOTHDLL_ENTRY& entry);
    ~CZOTHDLL() override = default;

    int ZOTH_StartJob(ZOTH_INSTANCE_DEF** instance, ZOTHS_IDENTIFIER* identifier,
                      ZOTHS_PRINTDATA_INFO* data, ZOTHS_OPTION* option, ZOTHS_VALUE* value,
                      QRF_COMMON* common);
    void ZOTH_EndJob(ZOTH_INSTANCE_DEF* instance);
    int ZOTH_StartPage(ZOTH_INSTANCE_DEF* instance, int left_offset, signed char* colors);
    int ZOTH_EndPage(ZOTH_INSTANCE_DEF* instance);
    int ZOTH_DrawData(ZOTH_INSTANCE_DEF* instance, ZOTHS_RASTERDATA* raster);
    void ZOTH_AbortJob(ZOTH_INSTANCE_DEF* instance);
    int ZOTH_GetValue(ZOTH_INSTANCE_DEF* instance, int id, void* out);
    int ZOTH_SetValue(ZOTH_INSTANCE_DEF* instance, int id, void* in);
    int ZOTH_DecompressResource(unsigned char* src, unsigned int length, unsigned char* dst,
                                unsigned int dst_length, unsigned char* work, QRF_COMMON* common);
    int ZOTH_GetResourceDataSize(unsigned char* src, unsigned int length, unsigned int* size);

    // The bound value query, for engines that read the microweave state
    // themselves (the banding correction).
    PFN_ZOTH_GetValue GetValueEntry() const { return Entry.ZOTH_GetValue; }

private:
    // 1 when every entry is present.
    int SetProcAddress(const ZOTHDLL_ENTRY& entry);

    ZOTHDLL_ENTRY Entry{};
};
