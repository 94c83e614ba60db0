// The core's side of the microweave engine.
#include "core/zoth.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/rscdll.h"
#include "core/tvbuffer.h"
#include "core/tvspoolc.h"
#include "core/zothdll.h"

// The constructor copies the job set-up into the engine's start records and callback table. It
// calls nothing in the engine itself, so StartJob has to run before any page or raster call.
CZOTH::CZOTH(tagZOTHINITSTRUCT* init)
{
    pZOTHDLL = init->pZOTHDLL;
    pBuffer = init->pBuffer;
    ptLayoutOffsetX = init->ptLayoutOffset.x;
    ptLayoutOffsetY = init->ptLayoutOffset.y;
    bT4 = init->bT4;
    bRoll = init->bRoll;
    bBin279 = init->bBin279;
    bSheetEx = init->bSheetEx;
    nPaperSrcKey = init->nPaperSrc;
    // Value starts as {0, 0}. StartJob hands it to the engine by pointer together with the other
    // records.
    Value = ZOTHS_VALUE{0, 0};
    std::memset(cColorCode, 0, sizeof(cColorCode));

    Option.flags = OPTION_FLAGS;
    if (init->bBS != 0) {
        Option.flags |= ZOTH_OPTION_TOP_POSITION;
    }
    // Only the low byte of the mode word goes into print_mode_id, so 0x1234 gives 0x34. The whole
    // word goes into print_mode_id_ex.
    Identifier.print_mode_id = init->dwMWMode & 0xFFu;
    Identifier.paper_source = static_cast<std::uint32_t>(GetPaperSource());
    Identifier.version_major = 1;
    Identifier.version_minor = 4;
    Identifier.print_mode_id_ex = init->dwMWMode;

    PrintData.bytes_per_line = pBuffer->nBytesPerLine;
    // On roll paper the fixed ROLL_PAGE_LENGTH is used. Otherwise the source line count is
    // converted through the buffer's vertical ratio, the same conversion GetPageLength uses.
    PrintData.page_length = bRoll != 0
                                ? ROLL_PAGE_LENGTH
                                : static_cast<std::int32_t>(pBuffer->GetVRatioValue(
                                      static_cast<unsigned int>(init->nPageLength)));
    PrintData.planes = static_cast<std::int16_t>(pBuffer->nPlanes);

    Option.value = static_cast<std::int16_t>(init->cHeadValue);
    Option.pixel_shift = cPixelShift;
    // SetPixelShift clears all 32 entries first, so a null or too-short shift string leaves every
    // shift at 0.
    SetPixelShift(cPixelShift, init->lpszShift);

    Common.lpAlloc = Mem_Alloc;
    Common.lpRealloc = Mem_Realloc;
    Common.lpFree = Mem_Free;
    Common.lpCopy = Mem_Copy2;
    Common.lpMove = Mem_Move;
    Common.lpSet = Mem_Set;
    Common.lpMemSearch = QRF_memsearch;
    Common.lpMemRSearch = QRF_memrsearch;
    Common.lpSendData = init->lpfnSend;
    Common.lpSendContext = init->pSpooler;
    Common.lpGetResource = ZOTH_QRF_GetResource;
    Common.lpResourceContext = init->pRscDLL;
    Common.lpFreeResource = QRF_FreeResource;
    Common.lpDebugLog = QRF_DebugLog;
    Common.lpGetResourceSized = ZOTH_QRF_GetResourceSized;
    // Every reserved slot of the platform table is nulled, so no slot holds an indeterminate
    // pointer.
    for (void*& slot : Common.lpReserved) {
        slot = nullptr;
    }
    // Both context slots carry the same resource object, and the resource callbacks below cast it
    // back to CRscDLL.
    Common.lpSecondContext = init->pRscDLL;

    pMWCmd = init->pMWCmd;
    lpInkInfo = init->lpInkInfo;
    nBits = init->nBits;
    // This registers the wrapper with the resource object. The destructor removes the
    // registration, but only while it still names this wrapper.
    if (init->pRscDLL != nullptr) {
        init->pRscDLL->SetZOTH(this);
    }
    // The left offset is computed last, from the buffer's left edge plus the layout's x offset,
    // converted horizontally by the buffer. StartPage passes it to the engine on every page.
    nLeftOffset = static_cast<int>(
        GetLeftOffset(static_cast<unsigned int>(pBuffer->nLeft),
                      static_cast<unsigned int>(ptLayoutOffsetX)));
}

CZOTH::~CZOTH()
{
    // EndJob closes any engine instance that is still open. After an aborted page the handle is
    // already null, so nothing is called.
    EndJob();
    // The resource context must not call back into a wrapper that is gone.
    auto* rsc = static_cast<CRscDLL*>(Common.lpResourceContext);
    if (rsc != nullptr && rsc->GetZOTH() == this) {
        rsc->SetZOTH(nullptr);
    }
}

// Positive engine results are moved into a band of their own, so 5 becomes -2005. Zero and
// negative results pass through unchanged.
int CZOTH::ConvertZOTHError(int n)
{
    return n > 0 ? -(2000 + n) : n;
}

int CZOTH::StartJob()
{
    // The three records are dumped before the call, so the debug output shows exactly what the
    // engine received.
    _DEBUG_EXPORT(2201, sizeof(Identifier), &Identifier);
    _DEBUG_EXPORT(2202, sizeof(PrintData), &PrintData);
    _DEBUG_EXPORT(2203, sizeof(Option), &Option);
    // The engine writes the new instance into hInstance and can change the records it receives by
    // pointer. The flag tests below therefore read Option.flags as the engine left it.
    int r = pZOTHDLL->ZOTH_StartJob(&hInstance, &Identifier, &PrintData, &Option, &Value, &Common);
    // Each follow-up call runs only while r is still 0, so the first failure is the one converted
    // and returned.
    if (r == 0 && (Option.flags & ZOTH_OPTION_TRANSFORM) != 0) {
        r = pZOTHDLL->ZOTH_SetValue(hInstance, 2, &nBits);
    }
    if (r == 0 && (Option.flags & ZOTH_OPTION_VALUE_QUERY) != 0) {
        r = pZOTHDLL->ZOTH_GetValue(hInstance, ZOTH_VALUE_USE_HEAD, &lpUseHead);
    }
    return ConvertZOTHError(r);
}

int CZOTH::StartPage(CHalftoneColorSource* front_end)
{
    // The raster range is reset for each page. As unsigned, -1 is the largest value, so the first
    // successful RasterOut always replaces it.
    nFirstRaster = -1;
    nEndRaster = 0;
    std::memset(cColorCode, 0, sizeof(cColorCode));
    // Without a front end the engine receives 32 zero codes. A front-end error is returned as it
    // is, without going through ConvertZOTHError.
    if (front_end != nullptr) {
        int r = front_end->GetHalftoneColor(cColorCode);
        if (r != 0) {
            return r;
        }
    }
    return ConvertZOTHError(pZOTHDLL->ZOTH_StartPage(hInstance, nLeftOffset, cColorCode));
}

int CZOTH::RasterOut(unsigned int count, unsigned int first, unsigned char** planes,
                     unsigned int bytes)
{
    ZOTHS_RASTERDATA raster{};
    raster.planes = planes;
    raster.bytes_per_line = bytes;
    // The raster count is narrowed to 16 bits for the engine's record.
    raster.raster_count = static_cast<std::int16_t>(count);
    raster.first_raster = static_cast<std::int32_t>(first);
    int r = pZOTHDLL->ZOTH_DrawData(hInstance, &raster);
    if (r != 0) {
        return ConvertZOTHError(r);
    }
    // The range is updated only after the engine accepts the data. nEndRaster is one past the
    // latest call's last raster, so first 100 with count 8 gives 108.
    nEndRaster = static_cast<int>(first + count);
    // This keeps the lowest first raster seen: calls at 100 and then 40 leave 40.
    if (first < static_cast<unsigned int>(nFirstRaster)) {
        nFirstRaster = static_cast<int>(first);
    }
    return 0;
}

int CZOTH::EndPage(int abort)
{
    // An abort clears the handle, so a later EndJob or the destructor does not end that instance
    // again. This path returns 0 whatever the engine did.
    if (abort != 0) {
        pZOTHDLL->ZOTH_AbortJob(hInstance);
        hInstance = nullptr;
        return 0;
    }
    return ConvertZOTHError(pZOTHDLL->ZOTH_EndPage(hInstance));
}

int CZOTH::EndJob()
{
    // A null handle (before StartJob, after an abort, or on a second call) does nothing. The
    // engine's end result is not checked, and 0 is returned.
    if (hInstance != nullptr) {
        pZOTHDLL->ZOTH_EndJob(hInstance);
        hInstance = nullptr;
    }
    return 0;
}

int CZOTH::GetSwitchingPosition(int* out, int capacity)
{
    // Without the value-query flag the call returns 0 and leaves out untouched.
    if ((Option.flags & ZOTH_OPTION_VALUE_QUERY) == 0) {
        return 0;
    }
    ZOTHS_SWITCHING_POSITION answer{};
    int r = pZOTHDLL->ZOTH_GetValue(hInstance, ZOTH_VALUE_SWITCHING_POSITION, &answer);
    if (r != 0) {
        return ConvertZOTHError(r);
    }
    // The engine is asked even when out cannot take the answer, so its error still surfaces.
    if (out == nullptr || capacity <= 0) {
        return 0;
    }
    int count = answer.count;
    // out[0] receives the full count even when fewer positions fit. With capacity 4 and count 6,
    // out[0] is 6 and only three positions are copied.
    out[0] = count;
    if (answer.positions != nullptr && count > 0) {
        int n = count < capacity - 1 ? count : capacity - 1;
        for (int i = 0; i < n; ++i) {
            out[1 + i] = answer.positions[i];
        }
    }
    return 0;
}

int CZOTH::GetMinimumLength(int* out)
{
    *out = INT_MAX;
    if ((Option.flags & ZOTH_OPTION_VALUE_QUERY) == 0) {
        return 0;
    }
    return ConvertZOTHError(pZOTHDLL->ZOTH_GetValue(hInstance, ZOTH_VALUE_MINIMUM_LENGTH, out));
}

int CZOTH::SetSkipLength(int skip)
{
    // The engine is given the page length less the skip, so 5000 and 200 give 4800. nSkipLength
    // changes only when the engine accepts the value.
    int length = PrintData.page_length - skip;
    int r = pZOTHDLL->ZOTH_SetValue(hInstance, ZOTH_VALUE_PAGE_LENGTH, &length);
    if (r == 0) {
        nSkipLength = skip;
    }
    return ConvertZOTHError(r);
}

int CZOTH::GetUseHead(ZOTHS_USE_HEAD** out)
{
    if ((Option.flags & ZOTH_OPTION_VALUE_QUERY) == 0) {
        return 0;
    }
    return ConvertZOTHError(pZOTHDLL->ZOTH_GetValue(hInstance, ZOTH_VALUE_USE_HEAD, out));
}

unsigned int CZOTH::GetPageLength(int lines) const
{
    return pBuffer->GetVRatioValue(static_cast<unsigned int>(lines));
}

unsigned int CZOTH::GetLeftOffset(unsigned int a, unsigned int b) const
{
    return pBuffer->GetHConversionValue(a + b, 0);
}

int CZOTH::GetPaperSource() const
{
    // With the value-query flag only the key counts: 1 gives 3 and anything else gives 1.
    // Otherwise the first set flag wins, in the order T4, roll, bin, sheet-ex. bSheetEx must be
    // exactly 1, and no match gives 0.
    if ((Option.flags & ZOTH_OPTION_VALUE_QUERY) != 0) {
        return nPaperSrcKey == 1 ? 3 : 1;
    }
    if (bT4 != 0) {
        return 2;
    }
    if (bRoll != 0) {
        return 3;
    }
    if (bBin279 != 0) {
        return 4;
    }
    if (bSheetEx == 1) {
        return 1;
    }
    return 0;
}

void CZOTH::SetPixelShift(signed char* shifts, const char* text)
{
    // shifts must hold 32 bytes. They are cleared on every call, before the text is looked at.
    std::memset(shifts, 0, 32);
    if (text == nullptr) {
        return;
    }
    std::size_t length = std::strlen(text);
    // The first three characters are skipped, and each shift is two decimal characters after them.
    // Length 9 gives (9-3)/2 = 3 shifts, read from characters 3-4, 5-6 and 7-8. Length 68 gives
    // 32, longer text stays at 32, and an odd trailing character is ignored.
    if (length < 4) {
        return;
    }
    std::size_t n = length > 68 ? 32 : (length - 3) / 2;
    for (std::size_t i = 0; i < n; ++i) {
        char pair[3] = {text[3 + 2 * i], text[4 + 2 * i], '\0'};
        // strtol reads the two-character pair in base 10. A pair with no leading digits gives 0,
        // and "-5" gives -5.
        shifts[i] = static_cast<signed char>(std::strtol(pair, nullptr, 10));
    }
}

void* CZOTH::GetZothResource(void* data, unsigned int length, unsigned int* size, int expand)
{
    auto* src = static_cast<unsigned char*>(data);
    unsigned int n = 0;
    // The expanded size is read from the resource header and bounded before anything is allocated.
    // If the size cannot be read, is too large, or the block cannot be allocated, the plain-copy
    // path below is used instead.
    if (expand != 0 && pZOTHDLL->ZOTH_GetResourceDataSize(src, length, &n) == 0 &&
        n <= MAX_EXPANDED_RESOURCE) {
        auto* block = static_cast<unsigned char*>(Mem_Alloc(static_cast<int>(n)));
        if (block != nullptr) {
            if (pZOTHDLL->ZOTH_DecompressResource(src, length, block, n, nullptr, &Common) != 0) {
                // A resource that does not expand is reported as missing
                // rather than handed on half-written.
                Mem_Free(block);
                return nullptr;
            }
            if (size != nullptr) {
                *size = n;
            }
            return block;
        }
    }
    // Mem_Alloc takes an int, so a length above INT_MAX is refused rather than wrapped.
    if (length > static_cast<unsigned int>(INT_MAX)) {
        return nullptr;
    }
    void* copy = Mem_Alloc(static_cast<int>(length));
    if (copy == nullptr) {
        return nullptr;
    }
    Mem_Copy(copy, data, static_cast<int>(length));
    if (size != nullptr) {
        *size = length;
    }
    return copy;
}

void CZOTH::FreeZothResource(void* block)
{
    // Blocks from GetZothResource, expanded or copied, come from Mem_Alloc and are returned
    // through Mem_Free.
    Mem_Free(block);
}

void* ZOTH_QRF_GetResource(void* context, int id)
{
    unsigned int size = 0;
    // The length is fetched only to satisfy the sized call and is then discarded.
    return ZOTH_QRF_GetResourceSized(context, id, &size);
}

void* ZOTH_QRF_GetResourceSized(void* context, int id, unsigned int* length)
{
    // A table whose resource context is null yields no resource.
    if (context == nullptr) {
        return nullptr;
    }
    return static_cast<CRscDLL*>(context)->GetZothResource(id == 0 ? 0x4000 : id, 4000, length, 1);
}

void QRF_FreeResource(void* context, void* block)
{
    // With a null context the block is not freed.
    if (context != nullptr) {
        static_cast<CRscDLL*>(context)->FreeZothResource(block);
    }
}
