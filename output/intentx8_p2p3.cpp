/*
 * CIntentX takes the core's bands, works out the part of each band to print (frame offsets, clip,
 * page end, vertical flip) and sends its rows through the converter and the halftone engine. On
 * the calling thread it halftones in groups of g lines, carrying groups of four across band ends.
 * With hybrid error diffusion one worker thread per channel halftones instead, from a ring of
 * converted lines that the calling thread fills and drains to the output. The calling thread and
 * the workers share ring positions, Ready flags and sequence counters, all under mtx. A page runs
 * ResetPage or StartPage, then BandOut for each band, then the EmptyPageEnd calls, then EndPage,
 * which flushes any held group.
 */
#include "output/intentx8_p2p3.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "core/bmpfmt.h"
#include "core/tvbuffer.h"

namespace {

// Returns the bytes per pixel of a source format and sets *attr to the bytes per pixel of its
// attribute data: 1 for formats 1 and 2, 4 for 3, 4, 7 and 8, otherwise 0. Formats 101 to 112 give
// format minus 100, so 104 gives 4. Unknown formats give -1, which makes the constructor throw
// -204.
int BytesPerPixel(int format, int* attr)
{
    *attr = 0;
    switch (format) {
    case 0: return 1;
    case 1: case 2: *attr = 1; return 3;
    case 3: case 4: case 7: case 8: *attr = 4; return 4;
    case 10: return 10;
    case 101: case 104: case 105: case 106: case 107: case 108: case 109: case 110: case 112:
        return format - 100;
    default: return -1;
    }
}

// The record a host may extend: wCMD 64 carries two more offsets.
struct OSDEP3_EXT {
    // Read only when wCMD is 64 and dwSize covers the whole record.
    OSDEP3 base;
    DWORD e1;
    DWORD e2;
};

}  // namespace

// Picks the document-type pair for GetHVNHandle from the colour correction code and the attribute
// switch. bAttr set here decides later whether BandOut expects attribute data. A failed engine
// set-up frees whatever was made and throws the engine's code. In empty-page mode the blank line
// is built now, so an allocation failure shows at construction.
CIntentX::CIntentX(tagHTINITSTRUCT* init) : CHalftone(init)
{
    nBytesPerPixel = BytesPerPixel(Init.nSrcFormat, &nAttrBytesPerPixel);
    if (nBytesPerPixel <= 0) {
        throw -204;
    }
    // One worker thread and one per-channel engine instance per buffer plane.
    nChannels = pBuffer->nPlanes;
    const int c = HTStruct.color_correction;
    const bool attr_switch = Init.nKey12001 == 1 && Init.nCLMode == 1;
    int doc[2];
    // Codes 10 and 11 map to the pairs {0, 2} and {5, 2}. A second entry of -1 asks for no second
    // document type.
    if (c == 10 || c == 11) {
        doc[0] = c == 10 ? 0 : 5;
        doc[1] = 2;
        bAttr = 1;
    } else if (attr_switch) {
        doc[0] = c;
        doc[1] = c;
        bAttr = 1;
    } else {
        doc[0] = c;
        doc[1] = -1;
    }
    const int r = GetHVNHandle(hHVN, nChannels, doc);
    if (r != 0) {
        FreeAll();
        throw r;
    }
    if (Init.bEmptyPageMode != 0 && EnsureBlankLine() != 0) {
        FreeAll();
        throw -205;
    }
}

// Worker threads use the per-channel instances, so they are joined before FreeAll deletes those
// instances.
CIntentX::~CIntentX()
{
    StopPageWorkers();
    FreeAll();
}

// Every pointer is set back to null, so a later call finds no handle to delete again.
void CIntentX::FreeAll()
{
    for (void*& h : hHVN) {
        if (h != nullptr) {
            DeleteHVNHandle(h);
            h = nullptr;
        }
    }
    Mem_Free(lpBlank);
    Mem_Free(lpBlankAttr);
    lpBlank = nullptr;
    lpBlankAttr = nullptr;
    for (BYTE*& p : lpHeld) {
        Mem_Free(p);
        p = nullptr;
    }
}

// Builds the blank line once per object. The buffer holds 8 × (width + 1) pixels; at 3 bytes per
// pixel and width 1000 that is 24024 bytes. A non-positive width or a size above INT_MAX gives
// -205. The attribute line is made only for 1-byte attribute data.
int CIntentX::EnsureBlankLine()
{
    if (lpBlank != nullptr) {
        return 0;
    }
    const long long bytes =
        static_cast<long long>(nBytesPerPixel) * 8 * (static_cast<long long>(Init.nWidth) + 1);
    if (Init.nWidth <= 0 || bytes > INT_MAX) {
        return -205;
    }
    lpBlank = static_cast<BYTE*>(Mem_Alloc(static_cast<int>(bytes)));
    if (lpBlank == nullptr) {
        return -205;
    }
    nBlankBytes = static_cast<unsigned int>(bytes);
    if (bAttr != 0 && nAttrBytesPerPixel == 1) {
        lpBlankAttr = static_cast<BYTE*>(Mem_Alloc(Init.nWidth * 8 + 8));
        if (lpBlankAttr == nullptr) {
            return -205;
        }
    }
    // Formats without a white form stay zero-filled.
    ClearRasterBuf(lpBlank, lpBlankAttr,
                   static_cast<unsigned int>(bytes / nBytesPerPixel), Init.nSrcFormat);
    // The line is converted once, here. Callers hand lpBlank straight to CallHVNHalftone without
    // converting it again.
    pConverter->Convert(lpBlank, static_cast<unsigned int>(Init.nWidth), nullptr);
    return 0;
}

// nPrevBottom at 0 makes the first band's gap in CheckEmptyBand count from the page top.
int CIntentX::ResetPage(tagHTINITSTRUCT* init)
{
    StopPageWorkers();
    nPrevBottom = 0;
    return CHalftone::ResetPage(init);
}

int CIntentX::ResetPageLength(unsigned int length) { return CHalftone::ResetPageLength(length); }

// The workers of a previous page end here. Workers for this page start with its first hybrid band.
int CIntentX::StartPage()
{
    StopPageWorkers();
    return CHalftone::StartPage(hHVN, nChannels);
}

// A partial group of four still held is sent before the engine's page end. The flush error wins
// over the page-end error.
int CIntentX::EndPage()
{
    StopPageWorkers();
    int r = FlushCopyBuffer();
    int e = CHalftone::EndPage(hHVN, nChannels);
    return r != 0 ? r : e;
}

int CIntentX::GetHalftoneColor(signed char* colors)
{
    return CHalftone::GetHalftoneColor(hHVN[0], colors);
}

// Adds the counts of every instance, the main one and each per-channel one. It keeps going after
// an error and returns the first nonzero code.
int CIntentX::GetDotCount(tagSMLDATA* totals, tagSMLDATA* page, int bytes, int planes)
{
    int first = 0;
    for (void* h : hHVN) {
        if (h != nullptr) {
            int r = CHalftone::GetDotCount(h, totals, page, bytes, planes);
            if (r != 0 && first == 0) {
                first = r;
            }
        }
    }
    return first;
}

// The per-channel threads run only when all of these hold: halftone type 6, no nCB, a vertical
// expansion other than 4, an input kind of at most 100, a channel count from 1 to MAX_CHANNELS,
// and an instance created for every channel.
int CIntentX::UsesHybrid() const
{
    if (GetHVNHtType() != 6 || Init.nCB != 0 || Init.nVExpand == 4 || nKind > 100 ||
        nChannels < 1 || nChannels > MAX_CHANNELS) {
        return 0;
    }
    for (int c = 0; c < nChannels; ++c) {
        if (hHVN[1 + c] == nullptr) {
            return 0;
        }
    }
    return 1;
}

int CIntentX::ExecBandOut()
{
    return UsesHybrid() != 0 ? ExecBandOutHybridParallel() : ExecBandOutNormal();
}

// Sets the band's columns (nBandXStart, nBandXEnd), its clipped rows (nRowFirst, nRowEnd), its
// usable lines (nBandLines) and nRowBase, the first band line used. In empty-page mode, or with no
// clip, the whole band is the clip.
int CIntentX::SetRectPos(const RECT* clip, const RECT* image)
{
    const int w = image->right - image->left;
    const int h = image->bottom - image->top;
    int xs, xe, rf, re;
    if (Init.bEmptyPageMode != 0 || clip == nullptr) {
        xs = 0;
        xe = w;
        rf = 0;
        re = h;
    } else {
        xs = clip->left;
        xe = clip->right;
        rf = clip->top;
        re = clip->bottom;
    }
    int lines = h;
    nRowBase = 0;
    if (nXOffset <= 0) {
        xe = std::min(xe, w);
        re = std::min(re, h);
    } else {
        // A frame of nXOffset columns sits on each side. With w = 1020, an offset of 10 and a full
        // clip, xe becomes 1000.
        xs = std::max(xs - nXOffset, 0);
        xe = xe < w ? xe - nXOffset : w - 2 * nXOffset;
        if (image->top != 0) {
            // The band crosses the page end. With a page length of 1000, nYOffset 10 and a band
            // from 950 to 1050, cut is 60, so only 60 lines are used.
            if (nPageLength < image->bottom - nYOffset) {
                const int cut = nYOffset + nPageLength - image->top;
                re = std::min(re, cut);
                lines = std::max(re, 0);
            }
        } else {
            // The first band begins with the top frame. With h 100 and nYOffset 10, nRowBase is 10
            // and 90 lines remain, rows 0 to 89.
            rf = std::max(rf - nYOffset, 0);
            re -= nYOffset;
            nRowBase = std::min(nYOffset, h);
            lines = h - nRowBase;
        }
    }
    // Rows and columns never leave the band itself or the page width.
    xe = std::min(std::min(xe, w), Init.nWidth);
    xs = std::max(xs, 0);
    if (xs > xe) {
        xs = xe;
    }
    lines = std::max(std::min(lines, h - nRowBase), 0);
    rf = std::max(rf, 0);
    re = std::min(re, lines);
    nBandXStart = xs;
    nBandXEnd = xe;
    nRowFirst = rf;
    nRowEnd = re;
    nBandLines = lines;
    return 0;
}

// With bSP set, blank lines before the page's first output are dropped, not sent.
int CIntentX::BlankOut(int lines)
{
    if (lines <= 0 || (Init.bSP != 0 && bOutputStarted == 0)) {
        return 0;
    }
    return EmptyRasterOut(hHVN[0], lines);
}

// Fills the gap between the previous band's bottom and this band's top with blank lines. On the
// first band the gap is measured after the top frame, so a top of 110 with nYOffset 10 gives 100
// lines. No gap is filled when an ESC/P3 command object is set. The bottom is recorded in every
// case.
int CIntentX::CheckEmptyBand(const RECT* image)
{
    int r = 0;
    if (Init.pESCP3Cmd == nullptr && nPrevBottom != image->top) {
        int gap = image->top - nPrevBottom;
        if (nPrevBottom == 0) {
            gap -= nYOffset;
        }
        if (gap > 0) {
            r = EmptyBandOut(gap);
        }
    }
    nPrevBottom = image->bottom;
    return r;
}

// Empty-page mode halftones real blank lines. With vertical expansion 4, blank lines first finish
// the open group, whole fours go out as empty raster, and the rest start a new group that is held.
// Example: two lines already open and 11 blank lines give one full group, 8 empty lines and one
// held line.
int CIntentX::EmptyBandOut(int lines)
{
    if (lines <= 0) {
        return 0;
    }
    if (Init.bEmptyPageMode != 0) {
        return ExecEmptyBandOut(static_cast<unsigned int>(lines));
    }
    if (Init.nVExpand == 4) {
        // Blank lines join the group being assembled first.
        int n = lines;
        while (n > 0 && nGroup != 0) {
            int r = AddGroupLine(nullptr, nullptr, 0);
            if (r != 0) {
                return r;
            }
            --n;
        }
        int whole = n - n % 4;
        int r = BlankOut(whole);
        if (r != 0) {
            return r;
        }
        for (int i = 0; i < n % 4; ++i) {
            r = AddGroupLine(nullptr, nullptr, 0);
            if (r != 0) {
                return r;
            }
        }
        return HoldGroup();
    }
    // Each source line stands for nVRatio output lines, so the whole run is blanked nVRatio times.
    for (int i = 0; i < nVRatio; ++i) {
        int r = BlankOut(lines);
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

// Sends the lines through the engine as blank data rather than as empty raster, over the full
// buffer width from nBandXStart. Without expansion 4 the total of lines × nVRatio is split into
// engine calls of up to g lines; 5 lines with g 2 give calls of 2, 2 and 1.
int CIntentX::ExecEmptyBandOut(unsigned int lines)
{
    if (lines == 0) {
        return 0;
    }
    if (EnsureBlankLine() != 0) {
        return -205;
    }
    SetHTPosition(nBandXStart, pBuffer->nWidth);
    const int g = Init.nVExpand > 0 ? Init.nVExpand : 2;
    if (g == 4) {
        for (unsigned int i = 0; i < lines; ++i) {
            int r = AddGroupLine(lpBlank, lpBlankAttr, 1);
            if (r != 0) {
                return r;
            }
        }
        return HoldGroup();
    }
    BYTE* rows[4] = {lpBlank, lpBlank, lpBlank, lpBlank};
    BYTE* attrs[4] = {lpBlankAttr, lpBlankAttr, lpBlankAttr, lpBlankAttr};
    const int xend = pBuffer->nWidth;
    auto group = [&](int n) -> int {
        // Attribute rows go to the engine only when a blank attribute line exists.
        int r = CallHVNHalftone(hHVN[0], n, rows, lpBlankAttr != nullptr ? attrs : nullptr, xend);
        return r != 0 ? r : RasterOut(hHVN[0], n);
    };
    long long total;
    if (nVRatio <= 1) {
        total = lines;
    } else {
        total = static_cast<long long>(lines) * nVRatio;
    }
    while (total > 0) {
        const int n = static_cast<int>(std::min<long long>(total, g));
        int r = group(n);
        if (r != 0) {
            return r;
        }
        total -= n;
    }
    return 0;
}

BYTE* CIntentX::Row(int i) const
{
    const int line = nRowBase + i;
    const int total = nRowBase + nBandLines;
    const int at = Init.bFlipV != 0 ? total - 1 - line : line;
    return pBand->Bits + static_cast<std::size_t>(at) * pBand->WidthBytes +
           static_cast<std::size_t>(std::max(nXOffset, 0)) * nBytesPerPixel;
}

// Null unless the attribute data is a separate 1-byte-per-pixel bitmap.
BYTE* CIntentX::AttrRow(int i) const
{
    if (bAttr == 0 || pAttr == nullptr || nAttrBytesPerPixel != 1) {
        return nullptr;
    }
    const int line = nRowBase + i;
    const int total = nRowBase + nBandLines;
    const int at = Init.bFlipV != 0 ? total - 1 - line : line;
    return pAttr->Bits + static_cast<std::size_t>(at) * pAttr->WidthBytes +
           static_cast<std::size_t>(std::max(nXOffset, 0)) * nAttrBytesPerPixel;
}

// A group with no data line goes out as empty raster. Otherwise missing rows become the blank line
// and the group is halftoned without attributes. nGroup returns to 0 even when the call fails.
int CIntentX::SendGroup(int n)
{
    bool data = false;
    for (int i = 0; i < n; ++i) {
        data = data || GroupData[i] != 0;
    }
    int r;
    if (data) {
        BYTE* rows[4];
        for (int i = 0; i < n; ++i) {
            if (GroupRow[i] == nullptr) {
                if (EnsureBlankLine() != 0) {
                    return -205;
                }
                rows[i] = lpBlank;
            } else {
                rows[i] = GroupRow[i];
            }
        }
        r = CallHVNHalftone(hHVN[0], n, rows, nullptr, nBandXEnd);
        if (r == 0) {
            r = RasterOut(hHVN[0], n);
        }
    } else {
        r = BlankOut(n);
    }
    nGroup = 0;
    return r;
}

// Each call adds one line, so nGroup stays below 4 between calls; the fourth line sends the group
// at once.
int CIntentX::AddGroupLine(BYTE* row, BYTE* attr, int data)
{
    GroupRow[nGroup] = row;
    GroupAttr[nGroup] = attr;
    GroupData[nGroup] = data;
    ++nGroup;
    if (nGroup == 4) {
        return SendGroup(4);
    }
    return 0;
}

// Copies bpp × nBandXEnd bytes of each row, which are the converted pixels up to the band end.
// Rows already held, the blank line and missing rows are skipped. Copied rows lose their
// attributes. A failed reallocation throws -205 instead of returning it.
int CIntentX::HoldGroup()
{
    // Rows of a band that does not fill a group are copied, to be sent in
    // front of the next band.
    const unsigned int need = static_cast<unsigned int>(nBytesPerPixel) *
                              static_cast<unsigned int>(std::max(nBandXEnd, 0) + 1);
    for (int i = 0; i < nGroup; ++i) {
        if (GroupRow[i] == nullptr || GroupRow[i] == lpHeld[i] || GroupRow[i] == lpBlank) {
            continue;
        }
        if (nHeldBytes[i] < need) {
            BYTE* p = static_cast<BYTE*>(Mem_Realloc(lpHeld[i], need));
            if (p == nullptr) {
                throw -205;
            }
            lpHeld[i] = p;
            nHeldBytes[i] = need;
        }
        std::memmove(lpHeld[i], GroupRow[i], need - nBytesPerPixel);
        GroupRow[i] = lpHeld[i];
        GroupAttr[i] = nullptr;
    }
    nHeld = nGroup;
    return 0;
}

// A group still open at page end goes out with fewer than four lines.
int CIntentX::FlushCopyBuffer()
{
    int r = 0;
    if (nGroup > 0) {
        r = SendGroup(nGroup);
    }
    nGroup = 0;
    nHeld = 0;
    return r;
}

// g is the vertical expansion clamped to 4, or 2 when it is unset. Rows advance in steps of
// nInkUnit.
int CIntentX::ExecBandOutNormal()
{
    SetHTPosition(nBandXStart, nBandXEnd);
    const int g = Init.nVExpand > 0 ? std::min(Init.nVExpand, 4) : 2;
    const int unit = nInkUnit;
    const int r = nVRatio;
    auto in_clip = [&](int row) { return row >= nRowFirst && row < nRowEnd; };
    auto convert = [&](int row) {
        BYTE* p = Row(row);
        pConverter->Convert(p, static_cast<unsigned int>(nBandXEnd), nullptr);
        return p;
    };

    if (g == 4) {
        // Groups of four source lines, carried across band ends.
        for (int row = 0; row < nBandLines; row += unit) {
            int e;
            if (in_clip(row)) {
                e = AddGroupLine(convert(row), AttrRow(row), 1);
            } else {
                e = AddGroupLine(nullptr, nullptr, 0);
            }
            if (e != 0) {
                return e;
            }
        }
        return HoldGroup();
    }

    // Groups of g rows spaced by unit. If any row of a group is in the clip, every row of it is
    // converted and halftoned, including rows outside the clip. A group wholly outside the clip
    // goes out as empty raster. With g 2 and unit 1 the groups are rows 0–1, 2–3 and so on.
    if (r <= 1) {
        BYTE* rows[4];
        BYTE* attrs[4];
        const int span = g * unit;
        int row = 0;
        while (row < nBandLines) {
            int n = 0;
            bool any = false;
            for (int k = 0; k < g && row + k * unit < nBandLines; ++k) {
                any = any || in_clip(row + k * unit);
                ++n;
            }
            int e;
            if (any) {
                for (int k = 0; k < n; ++k) {
                    rows[k] = convert(row + k * unit);
                    attrs[k] = AttrRow(row + k * unit);
                }
                // The attribute array goes to the engine only when the group's first row has
                // attribute data.
                e = CallHVNHalftone(hHVN[0], n, rows, attrs[0] != nullptr ? attrs : nullptr,
                                    nBandXEnd);
                if (e == 0) {
                    e = RasterOut(hHVN[0], n);
                }
            } else {
                e = BlankOut(n);
            }
            if (e != 0) {
                return e;
            }
            row += span;
        }
        return 0;
    }

    // Vertical repetition: each row stands for r output lines, sent in
    // pairs; with an odd ratio a row's last copy pairs with the next row.
    BYTE* held = nullptr;
    BYTE* held_attr = nullptr;
    auto send = [&](BYTE* a, BYTE* aa, BYTE* b, BYTE* ba, int n) -> int {
        BYTE* rows[2] = {a, b};
        BYTE* attrs[2] = {aa, ba};
        int e = CallHVNHalftone(hHVN[0], n, rows, aa != nullptr ? attrs : nullptr, nBandXEnd);
        return e != 0 ? e : RasterOut(hHVN[0], n);
    };
    // With a ratio of 3, row A gives the pair (A, A) and holds one copy. Row B then gives (A, B)
    // and (B, B): six output lines from two rows.
    for (int row = 0; row < nBandLines; row += unit) {
        int e = 0;
        if (!in_clip(row)) {
            // A held copy cannot pair across a row outside the clip, so it goes out alone before
            // the blank lines.
            if (held != nullptr) {
                e = send(held, held_attr, held, held_attr, 1);
                held = nullptr;
                if (e != 0) {
                    return e;
                }
            }
            e = BlankOut(r);
            if (e != 0) {
                return e;
            }
            continue;
        }
        BYTE* p = convert(row);
        BYTE* pa = AttrRow(row);
        int left = r;
        if (held != nullptr) {
            e = send(held, held_attr, p, pa, 2);
            held = nullptr;
            if (e != 0) {
                return e;
            }
            --left;
        }
        while (left >= 2) {
            e = send(p, pa, p, pa, 2);
            if (e != 0) {
                return e;
            }
            left -= 2;
        }
        if (left == 1) {
            held = p;
            held_attr = pa;
        }
    }
    if (held != nullptr) {
        return send(held, held_attr, held, held_attr, 1);
    }
    return 0;
}

// Checks the band, reads the frame offsets and sets the rectangles, then fills any gap before the
// band and halftones it. The frame size sets both offsets; an extended record adds e1 and e2. A
// band whose top, less the frame, lies beyond the page length is refused with -203.
int CIntentX::BandOut(RECT* clip, BANDBMP* band, BANDBMP* attributes, RECT* image,
                      OSDEP3* osdep)
{
    if (band == nullptr || band->Bits == nullptr || image == nullptr) {
        return -203;
    }
    nXOffset = 0;
    nYOffset = 0;
    if (osdep != nullptr) {
        nXOffset = static_cast<int>(osdep->ImageFrameSize);
        nYOffset = nXOffset;
        if (osdep->wCMD == 64 && osdep->dwSize >= sizeof(OSDEP3_EXT)) {
            const OSDEP3_EXT* ext = reinterpret_cast<const OSDEP3_EXT*>(osdep);
            nXOffset += static_cast<int>(ext->e1);
            nYOffset += static_cast<int>(ext->e2);
        }
    }
    if (nPageLength < image->top - nYOffset) {
        return -203;
    }
    pBand = band;
    pAttr = nullptr;
    SetRectPos(clip, image);
    // The blank-top scan runs only on the hybrid path and only until the skip is done.
    if (bSkipDone == 0 && UsesHybrid() != 0) {
        int s = SkipUpperMT(image);
        if (s != 0) {
            return s;
        }
    }
    // 1-byte attribute data needs the separate attribute bitmap. With 4-byte attribute data, no
    // bitmap is needed. Any other size is refused while bAttr is set.
    if (bAttr != 0) {
        if (nAttrBytesPerPixel == 1) {
            if (attributes == nullptr || attributes->Bits == nullptr) {
                return -203;
            }
            pAttr = attributes;
        } else if (nAttrBytesPerPixel != 4) {
            return -203;
        }
    }
    if (pBuffer->nHConvCode == -1) {
        nBandXStart &= ~1;
    }
    // The gap before the band goes out before the buffer is cleared for this band.
    int r = CheckEmptyBand(image);
    if (r != 0) {
        return r;
    }
    pBuffer->ClearBuffer();
    return ExecBandOut();
}

// Lines from the last band's bottom to the page end: a page length of 1000, nYOffset 10 and a
// bottom of 800 give 210. With no band on the page, the whole length counts only when flag is set.
// Empty-page mode only adds the lines to nPending: [0] always, [1] only when a band was seen.
int CIntentX::EmptyPageEndOut(int flag)
{
    const int b = nPrevBottom;
    int r = 0;
    if (b < nPageLength) {
        int lines = b != 0 ? nPageLength + nYOffset - b : (flag != 0 ? nPageLength : 0);
        if (Init.bEmptyPageMode != 0) {
            nPending[0] += lines;
            if (b != 0) {
                nPending[1] += lines;
            }
        } else {
            r = EmptyBandOut(lines);
        }
    }
    nPrevBottom = 0;
    return r;
}

// Sends one of the two pending counts from EmptyPageEndOut, then clears both.
int CIntentX::EmptyPageEndFlush(int flag)
{
    const int n = flag != 0 ? nPending[1] : nPending[0];
    int r = 0;
    if (n != 0) {
        r = EmptyBandOut(n);
    }
    nPending[0] = nPending[1] = 0;
    return r;
}

// Mirrors every line of the band, and of the attribute bitmap when given, in place, in whole
// pixels of bpp bytes. The pixel count is capped at what one line holds. The image rectangle is
// mirrored within the width: with w 100, left 10 and right 30 become 70 and 90.
int CIntentX::GetFlipHBand(BANDBMP* band, BANDBMP* attributes, const RECT* rect, RECT* image)
{
    if (band == nullptr || band->Bits == nullptr || rect == nullptr || image == nullptr) {
        return -203;
    }
    const int w = rect->right - rect->left;
    const int lines = rect->bottom - rect->top;
    auto mirror = [&](BANDBMP* b, int bpp) {
        if (b == nullptr || b->Bits == nullptr || bpp <= 0) {
            return;
        }
        const std::size_t usable = b->WidthBytes / static_cast<unsigned int>(bpp);
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(w, 0)), usable));
        for (int l = 0; l < lines; ++l) {
            BYTE* p = b->Bits + static_cast<std::size_t>(l) * b->WidthBytes;
            for (int i = 0, j = n - 1; i < j; ++i, --j) {
                for (int k = 0; k < bpp; ++k) {
                    std::swap(p[i * bpp + k], p[j * bpp + k]);
                }
            }
        }
    };
    mirror(band, nBytesPerPixel);
    if (attributes != nullptr) {
        mirror(attributes, nAttrBytesPerPixel);
    }
    const LONG left = image->left;
    image->left = w - image->right;
    image->right = w - left;
    return 0;
}

// ---------------------------------------------------------------------------
// Per-channel halftone threads
// ---------------------------------------------------------------------------

namespace {

// White in the band's own pixel layout.
bool IsBlankPixel(const BYTE* p, int format)
{
    // Format 3 leaves its first byte out of the check.
    switch (format) {
    case 0:
        return p[0] == 0xFF;
    case 1: case 2: case 7: case 8:
        return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
    case 3:
        return p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF;
    default:  // ink amounts and CMYK: white is no ink
        return false;
    }
}

// Ink formats are blank only when every byte is zero. Any other format is blank when each pixel is
// white. A row of zero pixels counts as blank.
bool IsBlankRow(const BYTE* row, int pixels, int bpp, int format)
{
    const bool ink_format = !(format == 0 || format == 1 || format == 2 || format == 3 ||
                              format == 7 || format == 8);
    for (int x = 0; x < pixels; ++x) {
        const BYTE* p = row + static_cast<std::size_t>(x) * bpp;
        if (ink_format) {
            for (int k = 0; k < bpp; ++k) {
                if (p[k] != 0) {
                    return false;
                }
            }
        } else if (!IsBlankPixel(p, format)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Finds the first clipped row with a non-blank pixel and turns its position into a skip count.
// Without bSP: top 210, nYOffset 10 and row 5 give 205; at ratio 1 that rounds down to 204, at
// ratio 2 it is 410. A band that is all blank returns 0 and changes nothing.
int CIntentX::SkipUpperMT(const RECT* image)
{
    const int pixels = nBandXEnd - nBandXStart;
    for (int row = nRowFirst; row < nRowEnd; ++row) {
        const BYTE* p = Row(row) + static_cast<std::size_t>(nBandXStart) * nBytesPerPixel;
        if (IsBlankRow(p, pixels, nBytesPerPixel, Init.nSrcFormat)) {
            continue;
        }
        long long count = Init.bSP != 0
                              ? row - nRowFirst
                              : row + std::max<long long>(image->top - nYOffset, 0);
        count *= nVRatio;
        count &= ~1LL;
        // What has been skipped already stays skipped.
        nSkipCount = static_cast<int>(std::max<long long>(std::min<long long>(count, INT_MAX),
                                                          nSkipCount));
        return CalcSkipVPosMT(hHVN[0]);
    }
    return 0;
}

// Keeps at least nMinLength output lines after the skip. With a page length of 1000, ratio 1,
// nMinLength 100 and a skip of 950, the skip becomes 900. It never drops below 0.
int CIntentX::CalcSkipVPosMT(void* instance)
{
    const long long v = static_cast<long long>(nPageLength) * nVRatio;
    if (v < static_cast<long long>(nMinLength) + nSkipCount) {
        nSkipCount = static_cast<int>(std::max(v - nMinLength, 0LL));
    }
    return SkipUpperProcess(instance);
}

// Each line takes 3 input pointers for kind 3, otherwise nInPlanes, so 24 slots cover two lines of
// up to 12. The colour conversion runs on the main instance and writes into the ring's ink planes,
// (nXEnd − nXStart) / nInkUnit pixels wide.
int CIntentX::CallHVNConvertColor(BYTE** rows, int n, unsigned char** ink, int line)
{
    const void* in[2 * 12];
    const int per = nKind == 3 ? 3 : nInPlanes;
    for (int k = 0; k < n; ++k) {
        SetLinePlanes(&in[k * per], rows[k]);
    }
    int ws = 0;
    int wl = 0;
    const int r = pHVNDLL->HVN_ConvertColor(hHVN[0], ink, &ws, &wl, in, nullptr, nXStart,
                                            (nXEnd - nXStart) / nInkUnit, n, line);
    return ConvertHVNError(r);
}

// Halftones one channel on its own instance over the span that ExecBandOutHybridParallel sets for
// each band.
int CIntentX::CallHVNHalftoneHT(void* instance, int n, const void** in, unsigned char** out,
                                int line)
{
    int ink = 0;
    const int r = pHVNDLL->HVN_Halftone(instance, out, &ink, in, nullptr, nHTStart, nHTPixels, n,
                                        line);
    return ConvertHVNError(r);
}


namespace {

// Longest single wait of either side. Every change the other side waits for
// is signalled, so a wait normally ends well before; the bound only keeps a
// missed signal from stalling a band.
constexpr auto kWaitBound = std::chrono::milliseconds(50);

}  // namespace

void CIntentX::ThreadFuncDoHVNHTbyEachColorChannel(void* arg)
{
    auto* a = static_cast<WorkerArg*>(arg);
    a->self->Worker(a->channel);
}

// Each band is a new value of nBandGen. The worker runs the band once, then counts itself in
// nWorkersDone and wakes the calling thread. Only bStop ends the loop.
void CIntentX::Worker(int c)
{
    unsigned int seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mtx);
            cvWork.wait_for(lock, kWaitBound, [&] { return bStop != 0 || nBandGen != seen; });
            if (bStop != 0) {
                return;
            }
            if (nBandGen == seen) {
                continue;
            }
            seen = nBandGen;
        }
        WorkerBand(c);
        {
            std::lock_guard<std::mutex> lock(mtx);
            ++nWorkersDone;
            ++nWorkerSeq;
        }
        cvMain.notify_one();
    }
}

// h is this channel's next ring line. Progress goes out under the lock, and the calling thread is
// woken only when the slowest channel moves. Ready flags and positions are copied under the lock
// and acted on outside it.
void CIntentX::WorkerBand(int c)
{
    const int C = nChannels;
    const int g = nGroupLines;
    const std::size_t slot = static_cast<std::size_t>(C) * nRingPixels;
    int h = 0;
    for (;;) {
        int conv, out, done;
        unsigned int seq;
        bool moved;
        BYTE flags[2] = {};
        {
            std::lock_guard<std::mutex> lock(mtx);
            // The calling thread waits only on the slowest channel: it is
            // woken when that one moves.
            moved = false;
            if (nProgress[c] != h) {
                const int before = SlowestLocked();
                nProgress[c] = h;
                moved = SlowestLocked() != before;
            }
            if (moved) {
                ++nWorkerSeq;
            }
            if (bAbort != 0 || bStop != 0) {
                return;
            }
            conv = nConverted;
            out = nOutput;
            done = bConvDone;
            seq = nMainSeq;
            if (h < conv) {
                flags[0] = Ready[h % RING_LINES];
                flags[1] = h + 1 < conv ? Ready[(h + 1) % RING_LINES] : 0;
            }
        }
        if (moved) {
            cvMain.notify_one();
        }
        // Blocks until the calling thread converts or outputs more lines,
        // ends the conversion or stops the band.
        auto wait = [&] {
            std::unique_lock<std::mutex> lock(mtx);
            cvWork.wait_for(lock, kWaitBound,
                            [&] { return nMainSeq != seq || bAbort != 0 || bStop != 0; });
        };
        if (h >= conv) {
            if (done != 0) {
                return;
            }
            wait();
            continue;
        }
        if (flags[0] == 0 || BandLine(h) < 0) {
            ++h;  // a blank line, or one above the blank-top skip: nothing to halftone
            continue;
        }
        // A full group is needed unless conversion has ended. A pair is halftoned together only
        // when its second line holds data.
        int n = std::min(g, conv - h);
        if (n < g && done == 0) {
            wait();  // the rest of the group is still being converted
            continue;
        }
        if (n == 2 && flags[1] == 0) {
            n = 1;
        }
        // The dot slot of line h + n − 1 last held line h + n − 1 − RING_LINES, which the output
        // must already have taken.
        if (h + n > out + RING_LINES) {
            wait();  // the output has not taken the lines of these slots
            continue;
        }
        // The engine reads all channels of each converted line but writes only this channel's dot
        // plane; the other dot entries stay null.
        const void* in[2 * MAX_CHANNELS];
        unsigned char* dots[2 * MAX_CHANNELS] = {};
        for (int l = 0; l < n; ++l) {
            const std::size_t s = static_cast<std::size_t>((h + l) % RING_LINES);
            for (int k = 0; k < C; ++k) {
                in[l * C + k] = lpConvRing + s * slot + static_cast<std::size_t>(k) * nRingPixels;
            }
            dots[l * C + c] = lpDotRing + nDotBytes * (static_cast<std::size_t>(c) +
                                                       static_cast<std::size_t>(C) * s);
        }
        const int r = CallHVNHalftoneHT(hHVN[1 + c], n, in, dots, BandLine(h));
        // The first error is kept. bAbort stops the other workers and makes Pump return -3004.
        if (r != 0) {
            {
                std::lock_guard<std::mutex> lock(mtx);
                bAbort = 1;
                if (nWorkerError == 0) {
                    nWorkerError = r;
                }
                ++nWorkerSeq;
            }
            cvMain.notify_one();
            return;
        }
        h += n;
    }
}

// The caller holds mtx. With no channels the result is INT_MAX.
int CIntentX::SlowestLocked() const
{
    int m = INT_MAX;
    for (int c = 0; c < nChannels; ++c) {
        m = std::min(m, nProgress[c]);
    }
    return m;
}

// Sends the lines at nOutput once every channel has passed them. Two lines go together only when
// both are blank or both hold data. Short of two, output waits for the band end, with every
// channel up to nConverted; then exactly one line is left. *moved is set even when the output call
// fails.
int CIntentX::OutputToZOTH(bool* moved)
{
    *moved = false;
    int f, m, conv, done;
    BYTE flags[2];
    {
        std::lock_guard<std::mutex> lock(mtx);
        f = nOutput;
        m = SlowestLocked();
        conv = nConverted;
        done = bConvDone;
        flags[0] = Ready[f % RING_LINES];
        flags[1] = Ready[(f + 1) % RING_LINES];
    }
    int n;
    if (m < f + 2) {
        if (done == 0 || m < conv || f >= conv) {
            return 0;
        }
        n = conv - f;  // the band's last line
    } else {
        n = flags[0] == flags[1] ? 2 : 1;
    }
    int r;
    if (flags[0] == 0) {
        r = BlankOut(n);
    } else {
        // The output reads the planes where the workers left them.
        unsigned char* planes[MAX_GROUP_LINES * MAX_CHANNELS] = {};
        // The planes follow OutPtr's layout, nOutPlanes entries per line.
        const std::size_t line = static_cast<std::size_t>(nOutPlanes);
        for (int l = 0; l < n; ++l) {
            const std::size_t s = static_cast<std::size_t>((f + l) % RING_LINES);
            for (int k = 0; k < nChannels; ++k) {
                planes[static_cast<std::size_t>(l) * line + k] =
                    lpDotRing + nDotBytes * (static_cast<std::size_t>(k) +
                                             static_cast<std::size_t>(nChannels) * s);
            }
        }
        r = RasterOut(hHVN[0], n, planes);
    }
    {
        std::lock_guard<std::mutex> lock(mtx);
        nOutput = f + n;
        MainMovedLocked();
    }
    WakeWorkers();
    *moved = true;
    return r;
}

// Sends output until nothing moves. With wait set and nothing sent, it blocks until a worker moves
// or aborts, bounded by kWaitBound. An abort returns -3004.
int CIntentX::Pump(bool wait)
{
    bool any = false;
    unsigned int seq = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mtx);
            if (bAbort != 0) {
                return -3004;
            }
            // Taken before the output reads the progress: a worker that
            // moves after that read changes it, so the wait below ends.
            seq = nWorkerSeq;
        }
        bool moved = false;
        int r = OutputToZOTH(&moved);
        if (r != 0) {
            return r;
        }
        if (!moved) {
            break;
        }
        any = true;
    }
    if (wait && !any) {
        std::unique_lock<std::mutex> lock(mtx);
        cvMain.wait_for(lock, kWaitBound, [&] { return nWorkerSeq != seq || bAbort != 0; });
    }
    return 0;
}

// Sends output and waits, in turn, until the group fits.
int CIntentX::WaitRingSpace(int n)
{
    for (;;) {
        int conv, m, out;
        {
            std::lock_guard<std::mutex> lock(mtx);
            conv = nConverted;
            out = nOutput;
            m = SlowestLocked();
        }
        // The whole group must fit in the ring, ahead of the slowest
        // channel and of the output.
        if (conv + n <= std::min(m, out) + RING_LINES) {
            return 0;
        }
        int r = Pump(true);
        if (r != 0) {
            return r;
        }
    }
}

// Only this thread changes nConverted, so one read under the lock stays valid while the lines
// convert. Every slot of the group, including the skipped ones, is marked Ready as data.
int CIntentX::ConvertGroup(BYTE** rows, int n)
{
    if (n <= 0) {
        return 0;
    }
    int r = WaitRingSpace(n);
    if (r != 0) {
        return r;
    }
    int conv;
    {
        std::lock_guard<std::mutex> lock(mtx);
        conv = nConverted;
    }
    unsigned char* ink[2 * MAX_CHANNELS];
    const std::size_t slot = static_cast<std::size_t>(nChannels) * nRingPixels;
    for (int l = 0; l < n; ++l) {
        const std::size_t s = static_cast<std::size_t>((conv + l) % RING_LINES);
        for (int k = 0; k < nChannels; ++k) {
            ink[l * nChannels + k] =
                lpConvRing + s * slot + static_cast<std::size_t>(k) * nRingPixels;
        }
    }
    // Lines above the blank-top skip are white and the output drops them:
    // they are neither converted nor halftoned (the engine takes no line
    // index below 0). Their ring slots still count as data lines, so that
    // the output position moves past them as it does for dropped lines.
    const int above = std::clamp(-BandLine(conv), 0, n);
    if (above < n) {
        r = CallHVNConvertColor(rows + above, n - above, ink + above * nChannels,
                                BandLine(conv + above));
        if (r != 0) {
            return r;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mtx);
        for (int l = 0; l < n; ++l) {
            Ready[(conv + l) % RING_LINES] = 1;
        }
        nConverted = conv + n;
        MainMovedLocked();
    }
    WakeWorkers();
    return 0;
}

// Each ring holds RING_LINES lines per channel; a size above INT_MAX gives -205. nStarted counts
// only threads that did start, so StopPageWorkers joins exactly those. Any failure stops the
// threads already running.
int CIntentX::StartPageWorkers()
{
    const int C = nChannels;
    const std::size_t conv_bytes = static_cast<std::size_t>(C) * RING_LINES * nRingPixels;
    const std::size_t dot_bytes = static_cast<std::size_t>(C) * RING_LINES * nDotBytes;
    if (conv_bytes > INT_MAX || dot_bytes > INT_MAX) {
        return -205;
    }
    lpConvRing = static_cast<BYTE*>(Mem_Alloc(static_cast<int>(conv_bytes)));
    lpDotRing = static_cast<BYTE*>(Mem_Alloc(static_cast<int>(dot_bytes)));
    if (lpConvRing == nullptr || lpDotRing == nullptr) {
        StopPageWorkers();
        return -205;
    }
    nConvRingBytes = conv_bytes;
    nDotRingBytes = dot_bytes;
    ClearRings();
    {
        std::lock_guard<std::mutex> lock(mtx);
        bStop = 0;
        bAbort = 0;
        nBandGen = 0;
        nWorkersDone = 0;
    }
    int result = 0;
    for (int c = 0; c < C; ++c) {
        Args[c] = WorkerArg{c, this};
        Threads[c] = CTHREAD_STRUCT_tag{};
        const int r = ht_begin_thread(&Threads[c], &ThreadFuncDoHVNHTbyEachColorChannel, &Args[c]);
        if (r != 0) {
            result = r;
            break;
        }
        ++nStarted;
    }
    if (result != 0) {
        StopPageWorkers();
    }
    return result;
}

void CIntentX::ClearRings()
{
    std::memset(lpConvRing, 0, nConvRingBytes);
    std::memset(lpDotRing, 0, nDotRingBytes);
    bRingsClean = 1;
}

// Stop and abort are both set, so workers leave both their band wait and their idle wait. All
// threads are joined before the rings are freed.
void CIntentX::StopPageWorkers()
{
    if (nStarted > 0) {
        {
            std::lock_guard<std::mutex> lock(mtx);
            bStop = 1;
            bAbort = 1;
            MainMovedLocked();
        }
        WakeWorkers();
        ht_wait_multi_thread(Threads, nStarted);
        ht_close_handle(Threads, nStarted);
        nStarted = 0;
    }
    Mem_Free(lpConvRing);
    Mem_Free(lpDotRing);
    lpConvRing = nullptr;
    lpDotRing = nullptr;
    nConvRingBytes = 0;
    nDotRingBytes = 0;
}

// A band on the hybrid path. Workers restart only when the page's line sizes change. Rings are
// cleared when the band's spans differ from the last band's. Shared counters are reset, then
// nBandGen is raised to start the workers on the band.
int CIntentX::ExecBandOutHybridParallel()
{
    SetHTPosition(nBandXStart, nBandXEnd);
    const std::size_t ring_pixels =
        static_cast<std::size_t>(
            pBuffer->GetHConversionValue(static_cast<unsigned int>(Init.nWidth), 1)) +
        8;
    const std::size_t dot_bytes = static_cast<std::size_t>(pBuffer->nBytesPerLine);
    // The rings are laid out for the page's line sizes.
    if (nStarted > 0 && (ring_pixels != nRingPixels || dot_bytes != nDotBytes)) {
        StopPageWorkers();
    }
    if (nStarted == 0) {
        nRingPixels = ring_pixels;
        nDotBytes = dot_bytes;
        const int r = StartPageWorkers();
        if (r != 0) {
            return r;
        }
    }
    // Engine calls take one line, or two when the vertical expansion is 2 or more.
    nGroupLines = std::max(1, std::min(Init.nVExpand, 2));
    nHTStart = static_cast<int>(pBuffer->GetHConversionValue(static_cast<unsigned int>(nXStart), 0));
    nHTPixels =
        static_cast<int>(pBuffer->GetHConversionValue(static_cast<unsigned int>(nXEnd), 1)) -
        nHTStart;
    nBandPos = nCurPos;
    nBandSkip = nSkipCount;
    // The engines write only within the band's spans; outside them a ring
    // line must read as it would in fresh (zeroed) rings.
    const int span[4] = {nXStart, nXEnd, nHTStart, nHTPixels};
    if (bRingsClean == 0 && !std::equal(span, span + 4, nRingSpan)) {
        ClearRings();
    }
    std::copy(span, span + 4, nRingSpan);
    bRingsClean = 0;
    {
        std::lock_guard<std::mutex> lock(mtx);
        nConverted = 0;
        bConvDone = 0;
        nOutput = 0;
        bAbort = 0;
        nMTSkip = 0;
        nWorkerError = 0;
        nWorkersDone = 0;
        std::memset(nProgress, 0, sizeof(nProgress));
        std::memset(Ready, 0, sizeof(Ready));
        ++nBandGen;
        MainMovedLocked();
    }
    WakeWorkers();

    int result = 0;
    try {
        const bool started_at_entry = bOutputStarted != 0;
        bool data_seen = false;
        BYTE* group[2];
        int n = 0;
        auto flush = [&]() -> int {
            int r = ConvertGroup(group, n);
            if (r == 0 && n > 0) {
                data_seen = data_seen || bSkipDone != 0;
            }
            n = 0;
            return r;
        };
        // Output is sent between rows, so the ring keeps draining while rows convert.
        for (int row = 0; row < nBandLines && result == 0; row += nInkUnit) {
            result = Pump(false);
            if (result != 0) {
                break;
            }
            if (row >= nRowFirst && row < nRowEnd) {
                BYTE* p = Row(row);
                pConverter->Convert(p, static_cast<unsigned int>(nBandXEnd), nullptr);
                // Each clipped row enters the group nVRatio times, with the same converted pointer
                // each time.
                for (int rep = 0; rep < nVRatio && result == 0; ++rep) {
                    group[n++] = p;
                    if (n == nGroupLines) {
                        result = flush();
                    }
                }
                continue;
            }
            result = flush();
            if (result != 0) {
                break;
            }
            // With bSP, blank rows before any output or data on the page are counted in nMTSkip
            // rather than given ring lines.
            if (Init.bSP != 0 && !started_at_entry && !data_seen) {
                std::lock_guard<std::mutex> lock(mtx);
                nMTSkip += nVRatio;
                continue;
            }
            // Other blank rows take ring lines with Ready 0. Workers pass over them, and the
            // output sends them as empty raster.
            for (int rep = 0; rep < nVRatio && result == 0; ++rep) {
                result = WaitRingSpace(1);
                if (result == 0) {
                    {
                        std::lock_guard<std::mutex> lock(mtx);
                        Ready[nConverted % RING_LINES] = 0;
                        ++nConverted;
                        MainMovedLocked();
                    }
                    WakeWorkers();
                }
            }
        }
        if (result == 0) {
            result = flush();
        }
        {
            std::lock_guard<std::mutex> lock(mtx);
            bConvDone = 1;
            MainMovedLocked();
        }
        WakeWorkers();
        // Final loop: everything converted goes out.
        while (result == 0) {
            int out, conv;
            {
                std::lock_guard<std::mutex> lock(mtx);
                out = nOutput;
                conv = nConverted;
            }
            if (out >= conv) {
                break;
            }
            result = Pump(true);
        }
        // Every worker ends the band before the call returns.
        if (result == 0) {
            std::unique_lock<std::mutex> lock(mtx);
            // Waits until every started worker ends the band. An abort here returns -3004.
            while (nWorkersDone < nStarted && bAbort == 0) {
                cvMain.wait_for(lock, kWaitBound);
            }
            if (bAbort != 0) {
                result = -3004;
            }
        }
    } catch (...) {
        StopPageWorkers();
        throw;
    }
    // A failed band ends the page's workers; the next band starts new ones.
    if (result != 0) {
        StopPageWorkers();
    }
    return result;
}
