// Function table of the microweave engine.
#include "core/zothdll.h"

// The initialiser is positional, so its order must match the field order of ZOTHDLL_ENTRY, or
// entries would be bound to the wrong slots.
ZOTHDLL_ENTRY ZOTHLinkedEntries()
{
    return ZOTHDLL_ENTRY{::ZOTH_StartJob,     ::ZOTH_EndJob,           ::ZOTH_StartPage,
                         ::ZOTH_EndPage,      ::ZOTH_DrawData,         ::ZOTH_AbortJob,
                         ::ZOTH_GetValue,     ::ZOTH_SetValue,         ::ZOTH_DecompressResource,
                         ::ZOTH_GetResourceDataSize};
}

// The throw happens after the CDLL base is built. An object that finishes construction therefore
// has all ten entries bound.
CZOTHDLL::CZOTHDLL(const char* name, const ZOTHDLL_ENTRY& entry) : CDLL(name)
{
    if (SetProcAddress(entry) == 0) {
        throw BIND_ERROR;
    }
}

int CZOTHDLL::SetProcAddress(const ZOTHDLL_ENTRY& entry)
{
    // All ten entries are checked before Entry is written. A table with one missing entry leaves
    // Entry fully null rather than partly bound.
    if (entry.ZOTH_StartJob == nullptr || entry.ZOTH_EndJob == nullptr ||
        entry.ZOTH_StartPage == nullptr || entry.ZOTH_EndPage == nullptr ||
        entry.ZOTH_DrawData == nullptr || entry.ZOTH_AbortJob == nullptr ||
        entry.ZOTH_GetValue == nullptr || entry.ZOTH_SetValue == nullptr ||
        entry.ZOTH_DecompressResource == nullptr || entry.ZOTH_GetResourceDataSize == nullptr) {
        return 0;
    }
    // The table is copied by value, so the caller's table need not outlive this object.
    Entry = entry;
    return 1;
}

int CZOTHDLL::ZOTH_StartJob(ZOTH_INSTANCE_DEF** instance, ZOTHS_IDENTIFIER* identifier,
                            ZOTHS_PRINTDATA_INFO* data, ZOTHS_OPTION* option, ZOTHS_VALUE* value,
                            QRF_COMMON* common)
{
    // The engine writes the new instance through instance; CZOTH passes the address of its handle
    // here.
    return Entry.ZOTH_StartJob(instance, identifier, data, option, value, common);
}

void CZOTHDLL::ZOTH_EndJob(ZOTH_INSTANCE_DEF* instance)
{
    Entry.ZOTH_EndJob(instance);
}

int CZOTHDLL::ZOTH_StartPage(ZOTH_INSTANCE_DEF* instance, int left_offset, signed char* colors)
{
    return Entry.ZOTH_StartPage(instance, left_offset, colors);
}

int CZOTHDLL::ZOTH_EndPage(ZOTH_INSTANCE_DEF* instance)
{
    return Entry.ZOTH_EndPage(instance);
}

int CZOTHDLL::ZOTH_DrawData(ZOTH_INSTANCE_DEF* instance, ZOTHS_RASTERDATA* raster)
{
    return Entry.ZOTH_DrawData(instance, raster);
}

void CZOTHDLL::ZOTH_AbortJob(ZOTH_INSTANCE_DEF* instance)
{
    Entry.ZOTH_AbortJob(instance);
}

// out points to a record whose shape depends on id. The wrapper passes it through untouched.
int CZOTHDLL::ZOTH_GetValue(ZOTH_INSTANCE_DEF* instance, int id, void* out)
{
    return Entry.ZOTH_GetValue(instance, id, out);
}

int CZOTHDLL::ZOTH_SetValue(ZOTH_INSTANCE_DEF* instance, int id, void* in)
{
    return Entry.ZOTH_SetValue(instance, id, in);
}

int CZOTHDLL::ZOTH_DecompressResource(unsigned char* src, unsigned int length, unsigned char* dst,
                                      unsigned int dst_length, unsigned char* work,
                                      QRF_COMMON* common)
{
    return Entry.ZOTH_DecompressResource(src, length, dst, dst_length, work, common);
}

int CZOTHDLL::ZOTH_GetResourceDataSize(unsigned char* src, unsigned int length, unsigned int* size)
{
    return Entry.ZOTH_GetResourceDataSize(src, length, size);
}
