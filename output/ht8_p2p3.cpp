/*
 * Drives a halftone engine reached through pHVNDLL and passes its output lines on to the
 * microweave module (pZOTH) or else to the output module (pOut). The constructor checks the
 * set-up, derives the input layout and the plane counts, allocates the output pointer table and
 * the colour-bridge lines, and fills the three engine records. GetHVNHandle then creates the
 * engine instances, retrying other document types when creation fails, and may send the screening
 * table. For each page, StartPage fetches the switching positions and minimum length and emits the
 * top blank. CallHVNHalftone prepares and screens each line group, and RasterOut and
 * EmptyRasterOut forward lines. All of these share the upper-skip state (nCurPos, nSkipCount,
 * bSkipDone), which drops leading blank rasters until ink appears or the minimum length forces
 * output.
 */
#include "output/ht8_p2p3.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "core/bmpfmt.h"
#include "core/brs.h"
#include "core/debug.h"
#include "core/filectrl.h"
#include "core/tvbuffer.h"
#include "core/tvspool.h"
#include "core/zoth.h"
#include "escp3/escp3v1.h"
#include "output/mwcmd.h"

namespace {

// Order of document types tried when an engine call fails with the current type.
constexpr int kDocWalk[] = {5, 0, 6, 2, 12, 13, 14, 4};
// Engine answer from HVN_GetDotCount that means no counts are available; it is treated as success.
constexpr int kNoDotCounts = 1202;

// Ink-amount layouts whose input plane count is the layout minus 100. For example, 105 means 5
// planes.
bool IsDirectKind(int l)
{
    return l == 101 || (l >= 104 && l <= 110) || l == 112;
}

}  // namespace

// Folds positive engine codes into four negative bands, while 0 and negative values pass
// unchanged. Example: 5500 becomes -3002 and 9000 becomes -3004.
int CHalftone::ConvertHVNError(int e)
{
    if (e <= 0) {
        return e;
    }
    if (e < 5000) {
        return -3001;
    }
    if (e < 6000) {
        return -3002;
    }
    if (e < 8000) {
        return -3003;
    }
    return -3004;
}

// The listed document codes pass through as they are, 90 becomes 11, and any other code becomes 0.
int CHalftone::GetDocType(int code)
{
    switch (code) {
    case 2: case 4: case 5: case 6: case 7: case 9: case 12: case 13: case 14: case 18:
        return code;
    case 90:
        return 11;
    default:
        return 0;
    }
}

// Halftone types 1 and 3 to 6 pass through; every other value, 2 included, becomes 0.
int CHalftone::GetHVNHtType() const
{
    switch (HalftoneInfo.halftoneType) {
    case 1: return 1;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    default: return 0;
    }
}

CHalftone::CHalftone(tagHTINITSTRUCT* init)
{
    if (init == nullptr || init->pBuffer == nullptr || init->pHVNDLL == nullptr ||
        init->lpHTStruct == nullptr) {
        throw -204;
    }
    Init = *init;
    HTStruct = *init->lpHTStruct;
    // The record keeps its own copy of the halftone settings, and Init is pointed at that copy.
    // This lets ResetPage compare a later page against stored values rather than the caller's
    // memory.
    Init.lpHTStruct = &HTStruct;
    pBuffer = init->pBuffer;
    pHVNDLL = init->pHVNDLL;
    if (init->pMWOutput != nullptr) {
        // pOut stays null when the module is not a COutModule. In that case lines go to pZOTH
        // alone, or nowhere.
        pOut = dynamic_cast<COutModule*>(init->pMWOutput);
        pZOTH = init->pMWOutput->GetZOTH();
    }
    if (HTStruct.OsCMM != 0 || init->nInkUnit <= 0) {
        throw -204;
    }
    nInkUnit = init->nInkUnit;
    nPageLength = init->nLength;
    // A negative vertical sign means halving: the engine only sees every second input line. A
    // ratio of 0 or less is treated as 1.
    bHalving = pBuffer->nVSign < 0 ? 1 : 0;
    nVRatio = pBuffer->nVRatio > 0 ? pBuffer->nVRatio : 1;

    // The source format selects the layout when it is already 10 or an ink-amount layout;
    // otherwise key 12000 does. Print format 0 then forces the single-plane layout 0.
    int l = init->nSrcFormat;
    if (!(l == 10 || IsDirectKind(l))) {
        l = init->nKey12000;
    }
    if (init->nPrtFormat == 0) {
        l = 0;
    }
    nLayout = l;
    switch (l) {
    case 0: nKind = 3; nInPlanes = 1; break;
    case 1: case 2: nKind = 3; nInPlanes = 3; break;
    case 3: case 7: nKind = 3; nInPlanes = 4; break;
    case 4: nKind = 4; nInPlanes = 4; break;
    case 10: nKind = 110; nInPlanes = 10; break;
    default:
        if (!IsDirectKind(l)) {
            throw -204;
        }
        nKind = l;
        // Example: layout 108 gives kind 108 and 8 input planes.
        nInPlanes = l - 100;
        break;
    }

    nOutPlanes = pBuffer->nPlanes;
    if (nOutPlanes <= 0 || nOutPlanes > MAX_CHANNELS) {
        throw -204;
    }
    try {
        // The table holds one pointer per output plane for each of the MAX_GROUP_LINES engine
        // lines, starting out as null. SetHTPosition fills it.
        OutPtr = new unsigned char*[static_cast<std::size_t>(MAX_GROUP_LINES * nOutPlanes)]();
        if (init->nCB == 1) {
            // In colour-bridge mode, each line buffer holds one pixel more than the width, so that
            // PrepareInput can blank the pixel after the line. Example: width 1000 in layout 3
            // gives 1001 × 4 = 4004 bytes.
            std::size_t w = static_cast<std::size_t>(init->nWidth) + 1;
            std::size_t per;
            if (l == 1 || l == 2) {
                per = w * 3;
            } else if (l == 3 || l == 4 || l == 7) {
                per = w * 4;
            } else {
                throw -204;
            }
            if (init->nWidth <= 0 || per > static_cast<std::size_t>(INT_MAX)) {
                throw -205;
            }
            nCBLineBytes = static_cast<unsigned int>(per);
            for (int i = 0; i < 4; ++i) {
                lpCBLine[i] = static_cast<BYTE*>(Mem_Alloc(static_cast<int>(per)));
                lpCBExtra[i] = static_cast<BYTE*>(Mem_Alloc(static_cast<int>(w)));
                if (lpCBLine[i] == nullptr || lpCBExtra[i] == nullptr) {
                    throw -205;
                }
            }
        }
        pConverter = CreateCBMPFormat(init->nSrcFormat, l, init->nCB);
        BuildRecords(Init, HTStruct, ImageInfo, HalftoneInfo, OptionInfo, &lpCalibFile);
    } catch (...) {
        Release();
        throw;
    }
    // Starts with the full line, from 0 to the width.
    SetHTPosition(0, init->nWidth);
}

CHalftone::~CHalftone() { Release(); }

// Nulls each pointer after freeing it, so the destructor can run after an earlier Release without
// freeing anything twice.
void CHalftone::Release()
{
    delete pConverter;
    pConverter = nullptr;
    for (int i = 0; i < 4; ++i) {
        Mem_Free(lpCBLine[i]);
        Mem_Free(lpCBExtra[i]);
        lpCBLine[i] = lpCBExtra[i] = nullptr;
    }
    Mem_Free(lpCalibFile);
    lpCalibFile = nullptr;
    delete[] OutPtr;
    OutPtr = nullptr;
}

// A key value of -1 means the key is unset, and the code falls back to a fixed default or to the
// buffer's value. The engine's own defaults fill the option record before the halftone settings
// override them.
void CHalftone::BuildRecords(const tagHTINITSTRUCT& init, const tagHTSTRUCT3_5& ht,
                             _HVN_IMAGE_INFO& image, _HVN_HALFTONE_INFO& halftone,
                             _HVN_OPTION_INFO& option, BYTE** calib) const
{
    image = _HVN_IMAGE_INFO{};
    image.inputKind = nKind;
    image.sampleBytes = 1;
    // One pixel of the input planes; the ink-amount layouts step pixel by
    // pixel, the others by the ink unit.
    image.pixelStep = nLayout == 10 || IsDirectKind(nLayout) ? nInPlanes : nInPlanes * nInkUnit;
    image.intentStep = 0;
    image.width = init.nWidth;

    halftone = _HVN_HALFTONE_INFO{};
    halftone.inkSet = init.nPrtFormat;
    halftone.media = init.nModeID;
    halftone.docType = 0;
    halftone.subType = init.nKey11014 == -1 ? 0 : init.nKey11014;
    halftone.halftoneType = ht.halftone_type;
    halftone.resolutionH = init.ptPrtRes.x;
    halftone.resolutionV = init.ptPrtRes.y;
    halftone.dotMode = init.nKey11015 == -1 ? init.pBuffer->nBitsPerPixel : init.nKey11015;
    halftone.reserved8 = init.nKey11030 == -1 ? 0 : init.nKey11030;
    halftone.convType = static_cast<std::int32_t>(init.pBuffer->dwHExpansion);
    halftone.reserved10 = 1;

    option = _HVN_OPTION_INFO{};
    init.pHVNDLL->HVN_GetDefaultValue(&option);
    option.gamma = ht.gamma;
    option.brightness = ht.brightness;
    option.contrast = ht.contrast;
    option.saturation = ht.saturation;
    option.red = ht.r_strength;
    option.green = ht.g_strength;
    option.blue = ht.b_strength;
    // The extra tone parameters apply only when the block exists and its version is above 0.
    if (ht.lpMNPH_params != nullptr && ht.lpMNPH_params->version > 0) {
        const MNPH_PARAMS& m = *ht.lpMNPH_params;
        option.circle_x = m.circle_x;
        option.circle_y = m.circle_y;
        option.mono_gamma = m.mono_gamma;
        option.mono_brightness = m.mono_brightness;
        option.mono_contrast = m.mono_contrast;
        option.shadow_tonality = m.shadow_tonality;
        option.highlight_tonality = m.highlight_tonality;
        option.max_od = m.max_od;
        option.highlight_point = m.highlight_point;
    }
    // The table from lpSMBidx_Tbl is used when present, otherwise the CID data.
    option.printerId = static_cast<const std::uint8_t*>(
        ht.lpSMBidx_Tbl != nullptr ? ht.lpSMBidx_Tbl : init.lpCidData);
    // A calibration block already in memory takes precedence. Otherwise the named file is loaded,
    // and the object keeps that block through calib so Release can free it.
    if (init.lpIMSCalibOut != nullptr) {
        option.calibTable = static_cast<const std::uint8_t*>(init.lpIMSCalibOut);
    } else if (ht.lpSMBCalibrate_Tbl != nullptr && calib != nullptr) {
        CFILECTRL file;
        BYTE* data = file.CopyToMemoryFromFile(ht.lpSMBCalibrate_Tbl);
        if (data != nullptr) {
            *calib = data;
            option.calibTable = data;
        }
    }
    // The 12 duty values are copied only when a duty result was supplied; otherwise the engine
    // defaults stay.
    if (init.nDutyResult != 0) {
        for (int i = 0; i < 12; ++i) {
            option.duty[i] = init.nDuty[i];
        }
    }
}

// Answers 1 when this object can serve the new page unchanged, and 0 when the caller has to build
// a new one. It compares every input that went into the records, the instances or the buffers.
int CHalftone::ResetPage(tagHTINITSTRUCT* init)
{
    if (init == nullptr || init->lpHTStruct == nullptr) {
        return 0;
    }
    const tagHTINITSTRUCT& n = *init;
    const tagHTSTRUCT3_5& h = *init->lpHTStruct;
    const tagHTSTRUCT3_5& o = HTStruct;
    // Everything that shaped the engine records, the instances or the
    // buffers of this object must be unchanged for it to serve the page.
    bool same = n.nSrcFormat == Init.nSrcFormat && n.nPrtFormat == Init.nPrtFormat &&
                n.nWidth == Init.nWidth && n.nModeID == Init.nModeID &&
                n.nKey11014 == Init.nKey11014 && n.nKey11015 == Init.nKey11015 &&
                n.nKey12000 == Init.nKey12000 && n.nKey12001 == Init.nKey12001 &&
                n.wKey12002 == Init.wKey12002 && n.pBuffer == Init.pBuffer &&
                n.pHVNDLL == Init.pHVNDLL && n.pMWOutput == Init.pMWOutput &&
                n.nCB == Init.nCB && n.nDutyResult == Init.nDutyResult &&
                std::memcmp(n.nDuty, Init.nDuty, sizeof(n.nDuty)) == 0 &&
                n.nCLMode == Init.nCLMode && n.bEmptyPageMode == Init.bEmptyPageMode &&
                n.hRsc == Init.hRsc && n.nKey11030 == Init.nKey11030 &&
                n.nVExpand == Init.nVExpand && n.pESCP3Cmd == Init.pESCP3Cmd &&
                n.ptPrtRes.x == Init.ptPrtRes.x && n.ptPrtRes.y == Init.ptPrtRes.y &&
                n.bBINA == Init.bBINA && n.lpIMSCalibOut == Init.lpIMSCalibOut &&
                n.nInkUnit == Init.nInkUnit && n.b16BitSource == Init.b16BitSource &&
                n.lpCidData == Init.lpCidData && n.pBRS == Init.pBRS;
    same = same && h.color_correction == o.color_correction &&
           h.halftone_type == o.halftone_type && h.brightness == o.brightness &&
           h.contrast == o.contrast && h.saturation == o.saturation &&
           h.r_strength == o.r_strength && h.g_strength == o.g_strength &&
           h.b_strength == o.b_strength && h.gamma == o.gamma && h.OsCMM == o.OsCMM &&
           h.lpSMBidx_Tbl == o.lpSMBidx_Tbl;
    // The calibration file is compared by name contents, so two null names count as equal.
    if (same) {
        const char* a = h.lpSMBCalibrate_Tbl;
        const char* b = o.lpSMBCalibrate_Tbl;
        same = (a == nullptr && b == nullptr) ||
               (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
    }
    // The tone block counts only when its version is above 0. Two blocks that both count must
    // match byte for byte.
    if (same) {
        const MNPH_PARAMS* a = h.lpMNPH_params;
        const MNPH_PARAMS* b = o.lpMNPH_params;
        bool ua = a != nullptr && a->version > 0;
        bool ub = b != nullptr && b->version > 0;
        same = ua == ub && (!ua || std::memcmp(a, b, sizeof(MNPH_PARAMS)) == 0);
    }
    if (!same) {
        return 0;
    }
    // The rest of the set-up (page length, offsets, skip switches, the
    // sequencer) is taken from the new page.
    Init = n;
    HTStruct = h;
    Init.lpHTStruct = &HTStruct;
    nPageLength = n.nLength;
    bOutputStarted = 0;
    nSkipCount = 0;
    _DEBUG_EXPORT(DEBUG_CODE_HT_RESETPAGE, 0, nullptr);
    return 1;
}

// Lengths above INT_MAX are clamped, so 0x80000000 becomes 2147483647. The vertical ratio is read
// from the buffer again.
int CHalftone::ResetPageLength(unsigned int length)
{
    nPageLength = static_cast<int>(std::min<unsigned int>(length, INT_MAX));
    Init.nLength = nPageLength;
    nVRatio = pBuffer->nVRatio > 0 ? pBuffer->nVRatio : 1;
    return 1;
}

// instances[0] receives the main instance. Halftone type 6 also fills instances[1..channels], so
// the array needs channels + 1 slots. In doc, -1 leaves that document type as it is.
int CHalftone::GetHVNHandle(void** instances, int channels, const int doc[2])
{
    if (doc[0] != -1) {
        HalftoneInfo.docType = GetDocType(doc[0]);
    }
    // A second document type is refused with -207 when an ESC/P3 command object is present.
    if (doc[1] != -1) {
        if (Init.pESCP3Cmd != nullptr) {
            return -207;
        }
        OptionInfo.docType2 = GetDocType(doc[1]);
    }
    int r = HalftoneInit(&instances[0]);
    if (r != 0) {
        return r;
    }
    // Type 6 screens each channel through its own instance. The channel count has to fit the plane
    // tables sized by MAX_CHANNELS.
    if (GetHVNHtType() == 6) {
        if (channels < 1 || channels > MAX_CHANNELS) {
            return -204;
        }
        for (int c = 0; c < channels; ++c) {
            r = HalftoneInitInputInkEachChannel(&instances[1 + c], channels);
            if (r != 0) {
                return r;
            }
        }
    }
    if (Init.pESCP3Cmd != nullptr) {
        r = OutputESCP3SLUT(instances[0]);
        if (r != 0) {
            return r;
        }
    }
    // The result of registering the callback is not checked.
    if (Init.pBRS != nullptr) {
        // An engine that takes no banding correction still prints.
        const _HVN_BRS_FUNC brs{reinterpret_cast<void*>(&CBRS::GetCorrectionCallback), Init.pBRS};
        pHVNDLL->HVN_SetBRSFunc(instances[0], &brs);
    }
    return 0;
}

int CHalftone::OutputESCP3SLUT(void* instance)
{
    unsigned char* table = nullptr;
    int size = 0;
    int r = pHVNDLL->HVN_GetSlut(instance, &table, &size);
    // After the first attempt fails, each type of kDocWalk is tried in turn. The document type is
    // left at the one that succeeded, or at the last type tried.
    for (std::size_t i = 0; r != 0 && i < std::size(kDocWalk); ++i) {
        HalftoneInfo.docType = kDocWalk[i];
        table = nullptr;
        size = 0;
        r = pHVNDLL->HVN_GetSlut(instance, &table, &size);
    }
    if (r != 0) {
        return ConvertHVNError(r);
    }
    return SendHHVNLUTData(table, size);
}

// Sends the header for the combined length first, then up to two calibration tables, then the
// engine table. The receiver takes the tables in that order, and the header's length covers all of
// them.
int CHalftone::SendHHVNLUTData(const unsigned char* table, int bytes)
{
    CESCP3V1* cmd = Init.pESCP3Cmd;
    CTolvaSpooler* spool = Init.pSpooler;
    if (table == nullptr || bytes < 1 || cmd == nullptr || spool == nullptr) {
        return -3004;
    }
    // The calibration screening tables: (table, byte count) pairs.
    const unsigned char* calib[2] = {};
    std::uint64_t calib_bytes[2] = {};
    // Example: a 1024-byte table with one 256-byte calibration table gives a total of 1280.
    std::uint64_t total = static_cast<std::uint64_t>(bytes);
    for (int i = 0; i < 2; ++i) {
        const unsigned char* data = Init.lpCalibSlut[i].lpData;
        const int count = Init.lpCalibSlut[i].nBytes;
        if (data != nullptr && count > 0) {
            calib[i] = data;
            calib_bytes[i] = static_cast<std::uint64_t>(count);
            total += calib_bytes[i];
        }
    }
    // The command's length field holds 32 bits.
    if (total > UINT_MAX) {
        return -3004;
    }
    cmd->vSetslutId(0);
    cmd->vSetslutDataLength(static_cast<unsigned int>(total));
    const unsigned int length = cmd->uiGetLength_SetUserDefinedLUT();
    // When the command reports a length of 0, nothing is sent, but the spooler is still flushed
    // and 0 is returned.
    if (length != 0) {
        spool->SendData(static_cast<const char*>(cmd->pvGet_SetUserDefinedLUT()), length);
        for (int i = 0; i < 2; ++i) {
            if (calib[i] != nullptr) {
                spool->SendData(reinterpret_cast<const char*>(calib[i]),
                                static_cast<unsigned int>(calib_bytes[i]));
            }
        }
        spool->SendData(reinterpret_cast<const char*>(table), static_cast<unsigned int>(bytes));
    }
    spool->Flush();
    return 0;
}

int CHalftone::HalftoneInit(void** instance)
{
    // Three instance kinds are requested when ESC/P3 commands are in use, and one otherwise.
    const int kinds = Init.pESCP3Cmd != nullptr ? 3 : 1;
    *instance = nullptr;
    int r = pHVNDLL->HVN_CreateInstance(instance, &ImageInfo, &HalftoneInfo, &OptionInfo,
                                        Init.hRsc, kinds);
    if (r == 0) {
        return 0;
    }
    if (*instance != nullptr) {
        pHVNDLL->HVN_DeleteInstance(*instance);
        *instance = nullptr;
    }
    // A secondary type of 0 is treated as -1 for the skip test below.
    const int failed = HalftoneInfo.docType;
    const int second = OptionInfo.docType2 == 0 ? -1 : OptionInfo.docType2;
    const bool has_second = OptionInfo.docType2 != -1;
    // A type is skipped only when it equals both the primary type that failed and the secondary
    // type. When the secondary type is not -1, it follows the walk as well. The loop stops at the
    // first success, and otherwise the last error is returned.
    for (int t : kDocWalk) {
        if (t == failed && t == second) {
            continue;
        }
        HalftoneInfo.docType = t;
        if (has_second) {
            OptionInfo.docType2 = t;
        }
        r = pHVNDLL->HVN_CreateInstance(instance, &ImageInfo, &HalftoneInfo, &OptionInfo,
                                        Init.hRsc, kinds);
        if (r == 0) {
            break;
        }
        if (*instance != nullptr) {
            pHVNDLL->HVN_DeleteInstance(*instance);
            *instance = nullptr;
        }
    }
    return ConvertHVNError(r);
}

// The main records are copied into the per-channel set, which each call overwrites.
int CHalftone::HalftoneInitInputInkEachChannel(void** instance, int channels)
{
    ChImageInfo = ImageInfo;
    ChHalftoneInfo = HalftoneInfo;
    ChOptionInfo = OptionInfo;
    // The channel instance takes ink-amount input with one plane per channel. For example, 6
    // channels give kind 106.
    ChImageInfo.inputKind = channels + 100;
    // When the main input is not already ink amounts, each channel pixel steps by one and the
    // width is converted as the buffer converts it horizontally.
    if (ImageInfo.inputKind <= 100) {
        ChImageInfo.pixelStep = 1;
        ChImageInfo.width = static_cast<std::int32_t>(
            pBuffer->GetHConversionValue(static_cast<unsigned int>(ImageInfo.width), 1));
        ChHalftoneInfo.convType = 1;
    }
    *instance = nullptr;
    int r = pHVNDLL->HVN_CreateInstance(instance, &ChImageInfo, &ChHalftoneInfo, &ChOptionInfo,
                                        Init.hRsc, 1);
    if (r != 0 && *instance != nullptr) {
        pHVNDLL->HVN_DeleteInstance(*instance);
        *instance = nullptr;
    }
    return ConvertHVNError(r);
}

int CHalftone::DeleteHVNHandle(void* instance)
{
    if (instance == nullptr) {
        return -200;
    }
    return pHVNDLL->HVN_DeleteInstance(instance);
}

// Resets all per-page skip and position state. instances[1..channels] may be null for channels
// that have no instance of their own.
int CHalftone::StartPage(void** instances, int channels)
{
    if (instances == nullptr || instances[0] == nullptr) {
        return -201;
    }
    // Upper skipping is only active when the bNoOpt2Bit5 switch is set; otherwise skipping counts
    // as done from the start.
    bSkipDone = Init.bNoOpt2Bit5 == 0 ? 1 : 0;
    // The lowest and highest rasters start as an empty range, so the min and max in RasterOut take
    // the first raster sent.
    nLowest = 0xFFFFFFFFu;
    nHighest = 0;
    nCurPos = 0;
    nSkipCount = 0;
    bOutputStarted = 0;
    std::memset(Switching, 0, sizeof(Switching));
    nMinLength = 0;
    // Without the microweave module, the switching positions stay zeroed and the minimum length
    // stays 0.
    if (pZOTH != nullptr) {
        int r = pZOTH->GetSwitchingPosition(Switching, SWITCH_CAPACITY);
        if (r != 0) {
            return r;
        }
        r = pZOTH->GetMinimumLength(&nMinLength);
        if (r != 0) {
            return r;
        }
    }
    int r = pHVNDLL->HVN_StartPage(instances[0], Switching);
    if (r != 0) {
        return ConvertHVNError(r);
    }
    for (int c = 0; c < channels && c < MAX_CHANNELS; ++c) {
        if (instances[1 + c] != nullptr) {
            r = pHVNDLL->HVN_StartPage(instances[1 + c], Switching);
            if (r != 0) {
                return ConvertHVNError(r);
            }
        }
    }
    // The top layout offset is sent as blank lines in input units. Example: offset 30 with ratio 2
    // gives 60 lines, which EmptyRasterOut may count as skipped.
    const int blank = Init.ptLayoutOffset.y * nVRatio;
    return blank > 0 ? EmptyRasterOut(instances[0], blank) : 0;
}

int CHalftone::EndPage(void** instances, int channels)
{
    if (instances == nullptr || instances[0] == nullptr) {
        return -201;
    }
    int r = pHVNDLL->HVN_EndPage(instances[0]);
    // The results are ORed, so the answer is 0 only when every instance ended with 0. With two
    // failures, the combined value need not equal either code.
    for (int c = 0; c < channels && c < MAX_CHANNELS; ++c) {
        if (instances[1 + c] != nullptr) {
            r |= pHVNDLL->HVN_EndPage(instances[1 + c]);
        }
    }
    return ConvertHVNError(r);
}

int CHalftone::GetHalftoneColor(void* instance, signed char* out)
{
    if (instance == nullptr) {
        return -201;
    }
    int n = pHVNDLL->HVN_GetOutputColorOrder(instance, out);
    return n <= 0 ? -3005 : 0;
}

// Adds the engine's small, medium and large counts, three per colour, to totals and, when given,
// to page. The counts accumulate, so the caller zeroes the records. The number of entries is
// limited by the colours, by planes and by how many records fit in bytes.
int CHalftone::GetDotCount(void* instance, tagSMLDATA* totals, tagSMLDATA* page, int bytes,
                           int planes)
{
    if (instance == nullptr) {
        return -201;
    }
    signed char order[32] = {};
    const int colors = pHVNDLL->HVN_GetOutputColorOrder(instance, order);
    if (colors <= 0 || colors > MAX_CHANNELS) {
        return -3005;
    }
    unsigned int* block =
        static_cast<unsigned int*>(Mem_Alloc(colors * 3 * static_cast<int>(sizeof(unsigned int))));
    if (block == nullptr) {
        return -4;
    }
    int r = pHVNDLL->HVN_GetDotCount(instance, block, 3);
    int result = 0;
    // The no-counts answer leaves the totals untouched and still reports success.
    if (r == kNoDotCounts) {
        result = 0;
    } else if (r != 0) {
        result = ConvertHVNError(r);
    } else if (totals != nullptr) {
        int n = std::min(colors, planes);
        n = std::min(n, bytes / static_cast<int>(sizeof(tagSMLDATA)));
        for (int i = 0; i < n; ++i) {
            totals[i].dwSmall += block[i * 3];
            totals[i].dwMedium += block[i * 3 + 1];
            totals[i].dwLarge += block[i * 3 + 2];
            if (page != nullptr) {
                page[i].dwSmall += block[i * 3];
                page[i].dwMedium += block[i * 3 + 1];
                page[i].dwLarge += block[i * 3 + 2];
            }
        }
    }
    Mem_Free(block);
    return result;
}

// Picks a converter from the layout and the source format; for example, layout 0 with format 7
// gives an RGBX-to-gray converter. Every other pair falls back to the generic converter over
// nInPlanes planes.
CBMPFormat* CHalftone::CreateCBMPFormat(int format, int layout, int cb)
{
    const int b16 = Init.b16BitSource;
    switch (layout) {
    case 0:
        if (format == 7) return new CRGBXto8BITGRAY(b16);
        if (format == 8) return new CBGRXto8BITGRAY(b16);
        if (format == 4) return new CCMYKto8BITGRAY(b16);
        if (format == 2) return new CBGRto8BITGRAY(b16);
        break;
    case 1:
        if (format == 2) return new CBGRtoRGB(b16);
        break;
    case 2:
        if (format == 2 && cb == 1) return new CBGRto8BITGRAY(b16);
        break;
    case 3:
        if (format == 7) return new CRGBXtoXRGB(b16);
        if (format == 8) return new CBGRXtoXRGB(b16);
        break;
    case 4:
        if (format == 4 && cb == 1) return new CCMYKto8BITGRAY(b16);
        break;
    case 7:
        if (cb == 1 && format == 7) return new CRGBXto8BITGRAY(b16);
        if (cb == 1 && format == 8) return new CBGRXto8BITGRAY(b16);
        break;
    default:
        break;
    }
    return new CBMPFormat(nInPlanes, b16);
}

// Writes blank pixels: 0xFF in each colour byte and 0 in the extra byte. Answers 1 for the formats
// it knows, and also for a null buffer. An unknown format returns 0 and leaves the buffer as it
// was.
int CHalftone::ClearRasterBuf(BYTE* buffer, BYTE* second, unsigned int pixels, int format)
{
    if (buffer == nullptr) {
        return 1;
    }
    for (unsigned int i = 0; i < pixels; ++i) {
        switch (format) {
        case 0:
            buffer[i] = 0xFF;
            break;
        case 1:
        case 2:
            std::memset(buffer + 3u * i, 0xFF, 3);
            if (second != nullptr) {
                second[i] = 0;
            }
            break;
        case 3:
            buffer[4u * i] = 0;
            std::memset(buffer + 4u * i + 1, 0xFF, 3);
            break;
        case 7:
        case 8:
            std::memset(buffer + 4u * i, 0xFF, 3);
            buffer[4u * i + 3] = 0;
            break;
        default:
            return 0;
        }
    }
    switch (format) {
    case 0: case 1: case 2: case 3: case 7: case 8:
        return 1;
    default:
        return 0;
    }
}

// Halving rounds up, so 3 input lines give 2 engine lines.
int CHalftone::EngineLines(int n) const { return bHalving != 0 ? (n + 1) / 2 : n; }

void CHalftone::SetHTPosition(int start, int end)
{
    nXStart = start;
    nXEnd = end;
    nConvStart = static_cast<int>(pBuffer->GetHConversionValue(static_cast<unsigned int>(start), 0));
    // The bit offset of the first pixel within its byte. Example: a converted start of 13 at 2
    // bits per pixel gives 5 × 2 = 10.
    nFirstPixelOffset = (nConvStart & 7) * pBuffer->nBitsPerPixel;
    const std::size_t stride = static_cast<std::size_t>(pBuffer->nBytesPerLine);
    const std::size_t line = static_cast<std::size_t>(pBuffer->nBytesPerLine) *
                             static_cast<std::size_t>(nOutPlanes);
    for (int l = 0; l < MAX_GROUP_LINES; ++l) {
        for (int p = 0; p < nOutPlanes; ++p) {
            // Line l, plane p lies at l × (bytes per line × planes) + p × bytes per line. Lines
            // beyond the buffer's line count get null.
            OutPtr[l * nOutPlanes + p] =
                pBuffer->lpBuffer == nullptr || pBuffer->nLines <= l
                    ? nullptr
                    : pBuffer->lpBuffer + static_cast<std::size_t>(l) * line +
                          static_cast<std::size_t>(p) * stride;
        }
    }
}

int CHalftone::PrepareInput(int n, BYTE** lines, BYTE** intents)
{
    // Lines reaching the engine: all, or every second with a halving
    // geometry.
    const int step = bHalving != 0 ? 2 : 1;
    const int m = EngineLines(n);
    if (m < 1 || m > MAX_GROUP_LINES) {
        return -202;
    }
    // Kind 3 passes three plane pointers per line even for the four-plane layouts 3 and 7.
    const int per = nKind == 3 ? 3 : nInPlanes;
    for (int k = 0; k < m; ++k) {
        const int i = k * step;
        BYTE* src = lines[i];
        // The colour bridge spreads each gray byte over three or four channel bytes. Layout 3 puts
        // the extra byte first and layout 7 puts it last, while layout 4 puts 0 in the fourth
        // byte. With bBINA, layout 7 first forces every non-white byte to 0.
        if (Init.nCB == 1) {
            BYTE* dst = lpCBLine[k];
            BYTE* extra = lpCBExtra[k];
            const int w = std::min(nXEnd, Init.nWidth);
            for (int x = 0; x < w; ++x) {
                const BYTE v = src[x];
                switch (nLayout) {
                case 1: case 2:
                    dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = v;
                    break;
                case 3:
                    dst[4 * x] = extra != nullptr ? extra[x] : 0;
                    dst[4 * x + 1] = dst[4 * x + 2] = dst[4 * x + 3] = v;
                    break;
                case 4:
                    dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = v;
                    dst[4 * x + 3] = 0;
                    break;
                case 7: {
                    BYTE g = v;
                    if (Init.bBINA != 0 && g != 0xFF) {
                        g = 0;
                    }
                    dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = g;
                    dst[4 * x + 3] = extra != nullptr ? extra[x] : 0;
                    break;
                }
                default:
                    return -202;
                }
            }
            // The pixel after the line is blank (no ink where the layout
            // has no white form).
            BYTE* tail = dst + static_cast<std::size_t>(w) * (nLayout <= 2 ? 3 : 4);
            // Layout 4 has no blank form in ClearRasterBuf, so its tail pixel is zeroed instead.
            // The tail fits because each line buffer was sized for width + 1 pixels.
            if (ClearRasterBuf(tail, nullptr, 1, nLayout) == 0) {
                std::memset(tail, 0, 4);
            }
            src = dst;
        } else if (nLayout == 0 && Init.bBINA == 1) {
            // Binary gray: every byte that is not white is set to 0, in place in the caller's
            // line.
            const int w = std::min(nXEnd, Init.nWidth);
            for (int x = 0; x < w; ++x) {
                if (src[x] != 0xFF) {
                    src[x] = 0;
                }
            }
        }
        SetLinePlanes(&InPtr[k * per], src);
        IntentPtr[k] = intents != nullptr ? intents[i] : nullptr;
    }
    return m;
}

void CHalftone::SetLinePlanes(const void** in, BYTE* line) const
{
    const int per = nKind == 3 ? 3 : nInPlanes;
    for (int j = 0; j < per; ++j) {
        // The planes of a line are interleaved, so plane j starts j bytes in. Gray without the
        // colour bridge passes the same line for every plane.
        in[j] = nLayout == 0 && Init.nCB != 1 ? line : line + j;
    }
    // With source format 8 without the colour bridge, the first and third plane pointers are
    // swapped.
    if (Init.nSrcFormat == 8 && Init.nCB != 1 && per >= 3) {
        std::swap(in[0], in[2]);
    }
}

int CHalftone::CallHVNHalftone(void* instance, int n, BYTE** lines, BYTE** intents, int width)
{
    if (instance == nullptr) {
        return -201;
    }
    nXEnd = width;
    const int m = PrepareInput(n, lines, intents);
    if (m < 0) {
        return m;
    }
    int ink = 0;
    // Example: from 0 to 1000 with an ink unit of 2 gives 500 pixels.
    const int pixels = (nXEnd - nXStart) / nInkUnit;
    // The engine's line number counts from the end of the skipped top, in output units, and never
    // goes below 0.
    const int line_number =
        static_cast<int>(pBuffer->GetVConversionValue(static_cast<unsigned int>(
            std::max(nCurPos - nSkipCount, 0))));
    // The intent planes are passed only when the first engine line has one.
    int r = pHVNDLL->HVN_Halftone(instance, OutPtr, &ink, InPtr,
                                  IntentPtr[0] != nullptr ? IntentPtr : nullptr, nXStart,
                                  pixels, m, line_number);
    // The first line group that carries ink ends a pending upper skip. An error from that step is
    // returned ahead of the engine's result.
    if (r == 0 && ink != 0 && bSkipDone == 0) {
        int s = SkipUpperProcess(instance);
        if (s != 0) {
            return s;
        }
    }
    return ConvertHVNError(r);
}

// Answers how many of the n lines to handle. While the page minus the minimum length still has
// room beyond the skipped lines, all n are returned and the caller counts them as skipped.
// Otherwise the skip is cut back to page length minus minimum length and ended. Example: length
// 1000, minimum 200, skip 790, n 20 gives a new skip of 800 and an answer of 20 + 790 - 800 = 10.
int CHalftone::CalcSkipVPos(void* instance, int n)
{
    if (bSkipDone != 0) {
        return n;
    }
    // The page length is scaled to input lines and compared in 64 bits.
    const long long v = static_cast<long long>(nPageLength) * nVRatio;
    const long long m = nMinLength;
    const long long s = nSkipCount;
    if (v >= m + s + n) {
        return n;
    }
    const int news = static_cast<int>(std::max(v - m, 0LL));
    const int old = nSkipCount;
    nSkipCount = news;
    nCurPos = nSkipCount;
    SkipUpperProcess(instance);
    return n + old - nSkipCount;
}

// Runs once per page. It converts the skipped count to output rasters, moves the paper or stores
// the length for the command module, and tells the microweave module and the banding correction.
// It then fetches and applies the switching positions again. The first error is kept, and the
// later steps still run.
int CHalftone::SkipUpperProcess(void* instance)
{
    if (bSkipDone != 0) {
        return 0;
    }
    bSkipDone = 1;
    if (pZOTH == nullptr) {
        return 0;
    }
    int result = 0;
    const unsigned int skip =
        pBuffer->GetVConversionValue(static_cast<unsigned int>(std::max(nSkipCount, 0)));
    // With bSP set, the length is only stored for later use by the command module; otherwise the
    // vertical move is sent at once.
    if (nSkipCount != 0 && Init.pMWCmd != nullptr) {
        if (Init.bSP != 0) {
            Init.pMWCmd->nSkipLength = static_cast<INT>(skip);
        } else {
            Init.pMWCmd->SendVPosCmd(skip);
        }
    }
    int r = pZOTH->SetSkipLength(static_cast<int>(skip));
    if (r != 0 && result == 0) {
        result = r;
    }
    // The banding correction learns the shorter page.
    if (Init.pBRS != nullptr) {
        r = static_cast<CBRS*>(Init.pBRS)->ResetPageBRS(static_cast<int>(skip));
        if (r != 0 && result == 0) {
            result = r;
        }
    }
    r = pZOTH->GetSwitchingPosition(Switching, SWITCH_CAPACITY);
    if (r != 0 && result == 0) {
        result = r;
    }
    if (instance != nullptr) {
        r = ConvertHVNError(pHVNDLL->HVN_ResetSwitchingPos(instance, Switching));
        if (r != 0 && result == 0) {
            result = r;
        }
    }
    return result;
}

// While the skip is still pending, all the lines only add to the skipped count.
int CHalftone::RasterOut(void* instance, int n, unsigned char** planes)
{
    const int skipping_before = bSkipDone == 0;
    const int a = CalcSkipVPos(instance, n);
    if (skipping_before != 0 && bSkipDone == 0) {
        nSkipCount += a;
        nCurPos += a;
        return 0;
    }
    // When CalcSkipVPos cut the skip back, first moves back by the difference. Example: nCurPos
    // 800, a 10 and n 20 give 790; the lines before 800 are then dropped, so 10 are output.
    const int first = nCurPos + (a - n);
    const int step = bHalving != 0 ? 2 : 1;
    const int m = EngineLines(n);
    int result = 0;
    if (pOut != nullptr || pZOTH != nullptr) {
        for (int k = 0; k < m && k < MAX_GROUP_LINES; ++k) {
            const int pos = first + k * step;
            if (pos < nSkipCount) {
                continue;
            }
            // Raster numbers count from the end of the skipped top, in output units.
            const unsigned int raster =
                pBuffer->GetVConversionValue(static_cast<unsigned int>(pos - nSkipCount));
            bOutputStarted = 1;
            // One line per call: the microweave engine reads one line of each
            // plane and repeats it `count` times.
            const unsigned int stride = static_cast<unsigned int>(pBuffer->nBytesPerLine);
            result = pZOTH != nullptr
                         ? pZOTH->RasterOut(1, raster, &planes[k * nOutPlanes], stride)
                         : pOut->RasterOut(1, raster, &planes[k * nOutPlanes], stride);
            if (result != 0) {
                break;
            }
            // Keeps the half-open range of rasters sent this page.
            nLowest = std::min(nLowest, raster);
            nHighest = std::max(nHighest, raster + 1);
        }
    }
    // The position advances by a even when a send failed.
    nCurPos += a;
    return result;
}

// Applies the same skip handling as RasterOut to blank lines.
int CHalftone::EmptyRasterOut(void* instance, int n)
{
    if (n <= 0) {
        return 0;
    }
    const int skipping_before = bSkipDone == 0;
    const int a = CalcSkipVPos(instance, n);
    if (skipping_before != 0 && bSkipDone == 0) {
        nSkipCount += a;
        nCurPos += a;
        return 0;
    }
    n = a;
    // The microweave engine fills gaps itself; other modules are told.
    int result = 0;
    // Only the output module is told about blanks, and only for the part after the skipped top.
    // Example: nCurPos 795, skip 800 and 10 lines give a count of 5 starting at raster 0.
    if (pOut != nullptr && pZOTH == nullptr) {
        const int from = std::max(nCurPos, nSkipCount);
        const int count = nCurPos + n - from;
        if (count > 0) {
            result = pOut->EmptyRasterOut(
                pBuffer->GetVConversionValue(static_cast<unsigned int>(count)),
                pBuffer->GetVConversionValue(static_cast<unsigned int>(from - nSkipCount)));
        }
    }
    nCurPos += n;
    return result;
}
