// Job command sequencer base: the job-start remote block, job information
// and the small shared operations.
#include "output/mwcmd.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/tvspool.h"

namespace {

// Builds JX item payloads; an item that would not fit the command buffer is
// left out whole.
class JXPayload {
public:
    // Capacity of buf. An item that would push n past this is dropped as a whole by Item, so n
    // never exceeds kMax and always fits the WORD length given to SetJXCommand.
    static constexpr int kMax = CPCommandConv::BUFFER_SIZE - 6;

    // Appends one tag byte, one length byte and then the value. The length must fit the single
    // length byte (0..255), and the whole item must fit the space left. For example, at n = 0 a
    // 3-byte value fills buf[0..4] and leaves n = 5. A zero-length item still adds its tag and a
    // 0.
    void Item(BYTE tag, const BYTE* value, int len)
    {
        if (len < 0 || len > 255 || n + 2 + len > kMax) {
            return;
        }
        buf[n++] = tag;
        buf[n++] = static_cast<BYTE>(len);
        if (len > 0) {
            std::memcpy(buf + n, value, static_cast<size_t>(len));
            n += len;
        }
    }
    // A one-byte value makes a 3-byte item.
    void Item1(BYTE tag, BYTE v) { Item(tag, &v, 1); }
    // The two value bytes are laid out by PutLE16, and the item takes 4 bytes in buf.
    void Item16(BYTE tag, unsigned v)
    {
        BYTE b[2];
        CPCommandConv::PutLE16(b, v);
        Item(tag, b, 2);
    }

    // Items lie back to back as tag, length, value. n counts the bytes used, and the callers send
    // nothing while it is 0.
    BYTE buf[kMax];
    int n = 0;
};

// Length of a text of the job data: the smaller of its size field, its real
// length and the limit; -1 when there is no text to send.
int TextLen(const char* s, int size, int limit)
{
    // A null text or a size of 0 or less gives -1, so the caller sends no item. A text that starts
    // with a NUL gives 0, so its item still goes out with an empty value. With size 20 and limit
    // 10, a 3-character text gives 3 and a 12-character one gives 10.
    if (s == nullptr || size <= 0) {
        return -1;
    }
    const int cap = std::min(size, limit);
    int n = 0;
    while (n < cap && s[n] != '\0') {
        ++n;
    }
    return n;
}

// -1 marks a 16-bit setting as unset. Every other value, 0 included, counts as set.
inline bool IsSet16(SHORT v) { return v != -1; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

CMWCmd::CMWCmd(const tagPRTSTRUCT3_12* job, const tagPRTINFOSTRUCT* info, CTolvaSpooler* spooler,
               CMediaOpt* media, tagCUTCMD* cut, tagTRIMINFO* trim, tagJOBDATA_6* jobdata)
    : PrtStruct{}, PrtInfo{}, pMediaOpt(media), pCutCmd(cut), pTrimInfo(trim), pJobData(jobdata),
      pSpooler(spooler)
{
    // A null job or info pointer leaves that copy value-initialized from the member initializer
    // list.
    if (job != nullptr) {
        PrtStruct = *job;
    }
    if (info != nullptr) {
        PrtInfo = *info;
    }
}

CMWCmd::~CMWCmd()
{
    // lpDotCount is owned here, allocated with new[] in SetDotCount and released by
    // SendJXPredictionInfoCmd.
    delete[] lpDotCount;
}

// ---------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------

void CMWCmd::SendCom(WORD n)
{
    // n is the byte count returned by the conv builder. A 0 from the builder, or a missing
    // spooler, sends nothing.
    if (n == 0 || pSpooler == nullptr) {
        return;
    }
    // Sends the first n bytes of conv's buffer. Every caller passes the size from a conv call in
    // the same expression, so the buffer still holds that command when it is sent.
    pSpooler->SendData(reinterpret_cast<const char*>(conv.GetBuffer()), n);
}

// Sends bytes as given, without going through conv's buffer.
void CMWCmd::SendRaw(const void* data, unsigned int len)
{
    if (len == 0 || pSpooler == nullptr) {
        return;
    }
    pSpooler->SendData(static_cast<const char*>(data), len);
}

// Markers go to the spooler as an escape code, not as command bytes built by conv.
void CMWCmd::Marker(unsigned short code)
{
    if (pSpooler != nullptr) {
        pSpooler->SendEscape(code);
    }
}

void CMWCmd::SetMarginValue(WORD top, WORD bottom)
{
    wMarginTop = top;
    wMarginBottom = bottom;
}

// ---------------------------------------------------------------------------
// Small operations
// ---------------------------------------------------------------------------

void CMWCmd::GetUSFact(POINT* out)
{
    // Both branches compute ten times the vertical unit over the source resolution. For 540 the
    // unit is taken as 5760 (as UnitV does), and (s + 57599) / s gives 57600 / s for any divisor
    // of 57600: 360 gives 160. Otherwise a 1440 print and 720 source resolution give 20. A zero
    // source resolution yields 0 instead of dividing.
    if (out == nullptr) {
        return;
    }
    const long long sx = PrtStruct.src_resolution.x;
    const long long sy = PrtStruct.src_resolution.y;
    long long x = 0;
    long long y = 0;
    if (PrtStruct.prt_resolution.y == 540) {
        x = sx != 0 ? (sx + 57599) / sx : 0;
        y = sy != 0 ? (sy + 57599) / sy : 0;
    } else {
        // Only the low 16 bits, read as unsigned, are used as the print resolution.
        const long long py = static_cast<WORD>(PrtStruct.prt_resolution.y);
        x = sx != 0 ? (py * 10) / sx : 0;
        y = sy != 0 ? (py * 10) / sy : 0;
    }
    out->x = static_cast<LONG>(x);
    out->y = static_cast<LONG>(y);
}

void CMWCmd::SendVPosCmd(unsigned int amount)
{
    // Moves the print position down by a relative amount.
    SendCom(static_cast<WORD>(conv.SetRelVPosV3(amount)));
}

// These sequence steps do nothing in this class.
void CMWCmd::SendStartDocCmd(int) {}
void CMWCmd::SendStartPageCmd(int) {}
void CMWCmd::SendEndPageCmd() {}
void CMWCmd::SendEndDocCmd() {}
void CMWCmd::SetColorOption(int, int, int, int, int, int, int) {}

// Each slot takes 12 bytes: small, medium and large counts, each written with PutLE32 as a 32-bit
// value and scaled by the square of sDotResFactor. The old buffer is freed first. A failed
// allocation leaves the size at 0, which SendJXPredictionInfoCmd treats as no dot count.
void CMWCmd::SetDotCount(const tagSMLDATA* counts, int size, int planes)
{
    if (counts == nullptr || size <= 0) {
        return;
    }
    delete[] lpDotCount;
    // The buffer is zero-filled, so slots past `slots` and any bytes left over from size not being
    // a multiple of 12 stay 0.
    lpDotCount = new (std::nothrow) BYTE[static_cast<size_t>(size)]();
    nDotCountSize = lpDotCount != nullptr ? size : 0;
    if (lpDotCount == nullptr) {
        return;
    }
    const DWORD f = static_cast<DWORD>(PrtInfo.sDotResFactor);
    // With a factor of 2 every count is multiplied by 4, so a small count of 100 is written as
    // 400. The products are DWORD arithmetic.
    const DWORD f2 = f * f;
    // The slot count is the smallest of the channel count, the entries in the channel map and the
    // whole 12-byte slots that fit in size.
    const int slots = std::min({PrtInfo.nChannels, static_cast<int>(sizeof PrtInfo.sChannelMap / sizeof PrtInfo.sChannelMap[0]),
                                size / 12});
    for (int i = 0; i < slots; ++i) {
        DWORD v[3] = {0, 0, 0};
        const int e = PrtInfo.sChannelMap[i];
        // A map entry names channel e - 1 of the counts; one outside the
        // counts the core gathered is written as zeros.
        if (e != 0 && e - 1 >= 0 && e - 1 < planes) {
            v[0] = counts[e - 1].dwSmall * f2;
            v[1] = counts[e - 1].dwMedium * f2;
            v[2] = counts[e - 1].dwLarge * f2;
        }
        for (int k = 0; k < 3; ++k) {
            // Slot i starts at byte i * 12, and count k at byte 4 * k inside it.
            CPCommandConv::PutLE32(lpDotCount + i * 12 + 4 * k, v[k]);
        }
    }
}

void CMWCmd::SendDummyCom()
{
    // The five header bytes go out raw, then the loop below sends the zero bytes.
    static constexpr BYTE head[] = {0x1B, 0x28, 0x64, 0xFF, 0x7F};
    SendRaw(head, sizeof head);
    // 32767 bytes 00, sent in buffer-sized pieces.
    int left = 32767;
    // Each pass builds at most BUFFER_SIZE zero bytes. It subtracts the count that SendBlank
    // reports, so the total stays exactly 32767.
    while (left > 0) {
        const int n = conv.SendBlank(std::min(left, CPCommandConv::BUFFER_SIZE));
        SendCom(static_cast<WORD>(n));
        left -= n;
    }
}

void CMWCmd::SendLFOfOneHead()
{
    // The table value is the feed amount. A negative value sends six line feeds at the current
    // advance. Values up to 255 need a single feed. Larger values feed 255 at a time, then the
    // remainder: 600 gives two feeds of 255 and one of 90. Both non-negative paths restore an
    // advance of 60 afterwards.
    const int n = PrtInfo.nKey12101;
    if (n < 0) {
        for (int i = 0; i < 6; ++i) {
            SendCom(static_cast<WORD>(conv.LineFeed()));
        }
        return;
    }
    if (n <= 255) {
        SendCom(static_cast<WORD>(conv.SetLineAdvanceAmount(static_cast<BYTE>(n))));
        SendCom(static_cast<WORD>(conv.LineFeed()));
        SendCom(static_cast<WORD>(conv.SetLineAdvanceAmount(60)));
        return;
    }
    SendCom(static_cast<WORD>(conv.SetLineAdvanceAmount(255)));
    // n / 255 full feeds. When n is an exact multiple, r is 0 and no short feed follows.
    for (int i = 0; i < n / 255; ++i) {
        SendCom(static_cast<WORD>(conv.LineFeed()));
    }
    const int r = n % 255;
    if (r != 0) {
        SendCom(static_cast<WORD>(conv.SetLineAdvanceAmount(static_cast<BYTE>(r))));
        SendCom(static_cast<WORD>(conv.LineFeed()));
    }
    SendCom(static_cast<WORD>(conv.SetLineAdvanceAmount(60)));
}

void CMWCmd::SendESCKCom()
{
    // A mono mode of 0 or more takes precedence. Without one, a color is selected only when
    // prt_format is 0.
    if (PrtInfo.sMonoMode >= 0) {
        SendCom(static_cast<WORD>(conv.SelectMonoMode(static_cast<WORD>(PrtInfo.sMonoMode))));
    } else if (PrtStruct.prt_format == 0) {
        SendCom(static_cast<WORD>(conv.SelectColor(CPCommandConv::PlaneToColor(3))));
    }
    if ((PrtInfo.dwModeFlags & 0x00080000u) != 0) {
        SendCom(static_cast<WORD>(conv.SelectBlackPrintMode((Mode(MODE_BPM) || Mode(MODE_BSM)) ? 1 : 0)));
    }
    // The driver color setting needs both the mode flag and a mono mode. With OPT_CB it sends 1,
    // otherwise the low byte of the mono mode.
    if ((PrtInfo.dwModeFlags & 0x10000000u) != 0 && PrtInfo.sMonoMode >= 0) {
        const BYTE v = Opt(OPT_CB) ? 1 : static_cast<BYTE>(PrtInfo.sMonoMode & 0xFF);
        SendCom(static_cast<WORD>(conv.SelectDriverColorSetting(v)));
    }
}

// ---------------------------------------------------------------------------
// Job information
// ---------------------------------------------------------------------------

void CMWCmd::BuildJXStart(bool useEnableWords)
{
    // With useEnableWords false, every item counts as enabled. The ink-set and copies items,
    // however, are also gated on useEnableWords and are then left out.
    auto on = [&](int idx) { return !useEnableWords || PrtInfo.sJXEnable[idx] != -1; };
    // Job data whose version is 0 is ignored, as if there were none.
    const tagJOBDATA_6* jd = (pJobData != nullptr && pJobData->version != 0) ? pJobData : nullptr;
    JXPayload p;

    // OPT_NJ drops the job-identity items. The media and error-check items below are still added.
    if (!Opt(OPT_NJ)) {
        if (on(JX_JOB)) {
            p.Item1(0x01, 0x01);
        }
        if (useEnableWords && on(JX_INKSET)) {
            // Default ink-set value. Job data with 1 to 8 bytes replaces it, zero-padded to 8.
            BYTE v[8] = {0x01, 0x01, 0, 0, 0, 0, 0, 0};
            if (jd != nullptr && jd->lpInkSetData != nullptr && jd->NumInkSetData >= 1 && jd->NumInkSetData <= 8) {
                std::memset(v, 0, sizeof v);
                std::memcpy(v, jd->lpInkSetData, static_cast<size_t>(jd->NumInkSetData));
            }
            p.Item(0x02, v, 8);
        }
        // Each text item is capped at its own limit, here 96 bytes, through TextLen.
        if (jd != nullptr && on(JX_DOCNAME)) {
            const int n = TextLen(jd->lpszDocName, jd->DocNameSize, 96);
            if (n >= 0) {
                p.Item(0x08, reinterpret_cast<const BYTE*>(jd->lpszDocName), n);
            }
        }
        // The host-info item carries the type byte, the job ID from PutLE32 and up to 32 bytes of
        // host name, for at most 37 value bytes.
        if (jd != nullptr && on(JX_HOSTINFO) && jd->HostNameType >= 0) {
            const int n = TextLen(jd->lpszHostName, jd->HostNameSize, 32);
            if (n >= 0) {
                BYTE v[5 + 32];
                v[0] = static_cast<BYTE>(jd->HostNameType);
                CPCommandConv::PutLE32(v + 1, jd->dwJobID);
                std::memcpy(v + 5, jd->lpszHostName, static_cast<size_t>(n));
                p.Item(0x20, v, n + 5);
            }
        }
        if (jd != nullptr && on(JX_OWNER)) {
            const int n = TextLen(jd->lpszOwnerName, jd->OwnerNameSize, 48);
            if (n >= 0) {
                p.Item(0x0C, reinterpret_cast<const BYTE*>(jd->lpszOwnerName), n);
            }
        }
        if (jd != nullptr && on(JX_HOST)) {
            // The host name goes out again as its own item, this time with a limit of 48.
            const int n = TextLen(jd->lpszHostName, jd->HostNameSize, 48);
            if (n >= 0) {
                p.Item(0x0D, reinterpret_cast<const BYTE*>(jd->lpszHostName), n);
            }
        }
        if (useEnableWords && on(JX_COPIES)) {
            // The copy count is sent only with OPT_CP, otherwise 1.
            p.Item16(0x0F, Opt(OPT_CP) ? static_cast<unsigned>(PrtStruct.num_copy) : 1u);
        }
        if (jd != nullptr && on(JX_VENDOR)) {
            const int n = TextLen(jd->lpszVenderInfo, jd->VenderInfoSize, 40);
            if (n >= 0) {
                p.Item(0x18, reinterpret_cast<const BYTE*>(jd->lpszVenderInfo), n);
            }
        }
        if (jd != nullptr && on(JX_OSVER)) {
            const int n = TextLen(jd->lpszOsVerInfo, jd->OsVerInfoSize, 10);
            if (n >= 0) {
                p.Item(0x17, reinterpret_cast<const BYTE*>(jd->lpszOsVerInfo), n);
            }
        }
    }
    if (jd != nullptr && on(JX_MEDIA)) {
        const int n = TextLen(jd->lpszMediaInfo, jd->MediaInfoSize, 10);
        if (n >= 0) {
            p.Item(0x19, reinterpret_cast<const BYTE*>(jd->lpszMediaInfo), n);
        }
    }
    if (jd != nullptr && on(JX_NOERRCHK) && jd->DisablePrinterErrorCheck == 1) {
        p.Item1(0x2B, 0x01);
    }
    // With no item added, no JX command is sent at all.
    if (p.n > 0) {
        SendCom(static_cast<WORD>(conv.SetJXCommand(static_cast<WORD>(p.n), p.buf)));
    }
}

// The only caller shown passes true, so the enable words are honored on this path.
void CMWCmd::SendJXStartCmd()
{
    BuildJXStart(true);
}

// Sends the job records of the non-JX path. OPT_NJ suppresses all of them, including the media
// record at the end.
void CMWCmd::SendJS_JU_JH_HD_StartCmd()
{
    const DWORD mf = PrtInfo.dwModeFlags;
    if (Opt(OPT_NJ)) {
        return;
    }
    const tagJOBDATA_6* jd = (pJobData != nullptr && pJobData->version != 0) ? pJobData : nullptr;
    // Header room of the JS and JU records.
    constexpr int kJSMax = CPCommandConv::BUFFER_SIZE - 6;
    // Like kJSMax, this sizes the value array and caps the record length, so the clamp below keeps
    // every record inside its array.
    constexpr int kJUMax = CPCommandConv::BUFFER_SIZE - 5;

    // A blank-padded HD record of the given width.
    auto sendHD = [&](const char* text, int size, int width, BYTE kind) {
        // A text longer than the field is skipped, not cut. v has 40 bytes, the widest field used.
        // With width 10, a 4-byte size field holding "abc" gives the three characters followed by
        // seven 0x20 bytes.
        if (text == nullptr || size < 1 || size > width) {
            return;
        }
        BYTE v[40];
        std::memset(v, 0x20, sizeof v);
        const int n = TextLen(text, size, width);
        std::memcpy(v, text, static_cast<size_t>(n));
        SendCom(static_cast<WORD>(conv.SetHDdata(v, static_cast<WORD>(width), kind)));
    };

    if ((mf & 0x04u) != 0) {
        if ((mf & 0x01000000u) != 0 && IsSet16(PrtInfo.sInk)) {
            SendCom(static_cast<WORD>(conv.SetInk(static_cast<BYTE>(PrtInfo.sInk))));
        }
        if ((mf & 0x02000000u) != 0) {
            SendCom(static_cast<WORD>(conv.SetNozzleCheck(Opt(OPT_NC) ? 1 : 0)));
        }
        // For version-0 job data, jd is null. Without this return, it would take the else branch
        // and send the empty JS and JU records.
        if (pJobData != nullptr && pJobData->version == 0) {
            return;  // a record without content ends the block
        }
        if (jd != nullptr) {
            // A size of -2 omits the JS record. The record length is the size plus 2: the first
            // two bytes stay 0 and the text starts at byte 2. Size 10 gives a 12-byte record.
            // Sizes 0 and -1 give 2 and 1 bytes with no text.
            if (jd->DocNameSize != -2) {
                const int len = std::clamp(jd->DocNameSize + 2, 0, kJSMax);
                BYTE v[kJSMax] = {};
                const int n = TextLen(jd->lpszDocName, jd->DocNameSize, len - 2);
                if (n > 0) {
                    std::memcpy(v + 2, jd->lpszDocName, static_cast<size_t>(n));
                }
                SendCom(static_cast<WORD>(conv.JobStart(v, static_cast<WORD>(len))));
            }
            // The host-name record needs mode bit 0x2000 and a host-name type of 0 or more. Its
            // text is limited to BUFFER_SIZE - 10.
            if ((mf & 0x2000u) != 0 && jd->HostNameType >= 0) {
                const int n = TextLen(jd->lpszHostName, jd->HostNameSize, CPCommandConv::BUFFER_SIZE - 10);
                if (n >= 0) {
                    SendCom(static_cast<WORD>(conv.JobHostName(reinterpret_cast<const BYTE*>(jd->lpszHostName),
                                                               static_cast<WORD>(n),
                                                               static_cast<BYTE>(jd->HostNameType), jd->dwJobID)));
                }
            }
            // JU records are sent only in the 8000 family, both here and in the no-job-data
            // branch.
            if (Family8000() && jd->OwnerNameSize != -2) {
                const int len = std::clamp(jd->OwnerNameSize + 2, 0, kJUMax);
                BYTE v[kJUMax] = {};
                const int n = TextLen(jd->lpszOwnerName, jd->OwnerNameSize, len - 2);
                if (n > 0) {
                    std::memcpy(v + 2, jd->lpszOwnerName, static_cast<size_t>(n));
                }
                SendCom(static_cast<WORD>(conv.JobUserName(v, static_cast<WORD>(len))));
            }
            if ((mf & 0x00040000u) != 0) {
                sendHD(jd->lpszVenderInfo, jd->VenderInfoSize, 40, 1);
                sendHD(jd->lpszOsVerInfo, jd->OsVerInfoSize, 10, 2);
            }
        } else {
            // Without job data the records still go out, each as a 2-byte value of zeros.
            static constexpr BYTE zero[2] = {0, 0};
            SendCom(static_cast<WORD>(conv.JobStart(zero, 2)));
            if (Family8000()) {
                SendCom(static_cast<WORD>(conv.JobUserName(zero, 2)));
            }
        }
    }
    // This media record lies outside the 0x04 block. It needs the 0x00040000 flag and job data of
    // version 4 or later.
    if ((mf & 0x00040000u) != 0 && jd != nullptr && jd->version > 3) {
        sendHD(jd->lpszMediaInfo, jd->MediaInfoSize, 10, 4);
    }
}

void CMWCmd::SendJXPredictionInfoCmd()
{
    JXPayload p;
    // The page count is 1 with OPT_BR, otherwise the pages on the sheet minus the skipped feeds.
    if (PrtInfo.sJXEnable[JX_PAGES] != -1) {
        p.Item16(0x10, Opt(OPT_BR) ? 1u : static_cast<unsigned>(nPagesOnSheet - nSkippedFeeds));
    }
    if (PrtInfo.sJXEnable[JX_DOTCOUNT] != -1 && lpDotCount != nullptr && nDotCountSize > 0) {
        // At most 255 bytes are passed, because Item drops a longer value whole.
        p.Item(0x21, lpDotCount, std::min(nDotCountSize, 255));
    }
    // The dot-count buffer is consumed here whether or not it was sent. SetDotCount must therefore
    // fill it again before the next call.
    delete[] lpDotCount;
    lpDotCount = nullptr;
    nDotCountSize = 0;
    if (PrtInfo.sJXEnable[JX_FEED] != -1) {
        p.Item16(0x29, dwFeedLength);
    }
    // The skipped-feed count is reset after each prediction, sent or not.
    nSkippedFeeds = 0;
    if (p.n > 0) {
        SendCom(static_cast<WORD>(conv.SetJXCommand(static_cast<WORD>(p.n), p.buf)));
    }
}

void CMWCmd::SendJXEndCmd()
{
    // The end item is sent only when the job item is enabled in the table. BuildJXStart gates it
    // the same way when useEnableWords is true.
    if (PrtInfo.sJXEnable[JX_JOB] == -1) {
        return;
    }
    // Same tag-length-value layout that JXPayload builds: item 0x01 with the one byte 0x02, where
    // the start sent 0x01.
    static constexpr BYTE end[3] = {0x01, 0x01, 0x02};
    SendCom(static_cast<WORD>(conv.SetJXCommand(3, end)));
}

// ---------------------------------------------------------------------------
// The job-start remote block
// ---------------------------------------------------------------------------

void CMWCmd::SendWakeUp()
{
    // Needs the 8000 family, mode bit 0x02 and no OPT_NJ. The bytes then go out one SendRaw call
    // at a time, 16384 in all.
    if (Family8000() && (PrtInfo.dwModeFlags & 0x02u) != 0 && !Opt(OPT_NJ)) {
        static constexpr BYTE wake = 0x11;
        for (int i = 0; i < 16384; ++i) {
            SendRaw(&wake, 1);
        }
    }
}

void CMWCmd::SendMediaId(int userMedia, INT)
{
    // The second parameter is unused. With user media, the first ID byte is 0xFC, otherwise the
    // table's value.
    const BYTE a = userMedia ? 0xFC : static_cast<BYTE>(PrtInfo.bMediaIdA);
    SendCom(static_cast<WORD>(conv.SetMediaPaperID(a, static_cast<BYTE>(PrtInfo.bMediaIdB))));
}

// platenGapLimit bounds the platen gap accepted from the media options. The one caller shown
// passes 7.
void CMWCmd::SendSNItemTable(int platenGapLimit)
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    // The table ends at an ID of 0xFFFF or after PRTINFO_TABLE_ENTRIES entries.
    for (int i = 0; i < PRTINFO_TABLE_ENTRIES; ++i) {
        const WORD item = pi.SNItem[i].wId;
        if (item == 0xFFFF) {
            break;
        }
        // The table value is read as signed 16-bit, so the arithmetic below can see negatives.
        const SHORT tv = static_cast<SHORT>(pi.SNItem[i].wValue);
        int value = tv;
        bool supplied = false;
        int mode = -1;
        switch (item) {
        case 6:
        case 7:
        case 9:
            // Items 6, 7 and 9 are not sent from the table. SendStartDoc_RemoteCmd sends them
            // itself when mode bits 0x1800 are clear.
            continue;
        case 4:
            if (pi.sSNItemMode[2] == 1) {
                SendCom(static_cast<WORD>(conv.SelectMechSeq(4, static_cast<BYTE>(tv))));
            }
            continue;
        case 1: {
            WORD v = 0;
            mode = pi.sSNItemMode[0];
            if (pMediaOpt != nullptr && pMediaOpt->Get_platen_gap_mode(&v) && v < platenGapLimit) {
                value = v;
                supplied = true;
            }
            break;
        }
        case 5: {
            WORD v = 0;
            mode = pi.sSNItemMode[3];
            if (pMediaOpt != nullptr && pMediaOpt->Get_vacuum_intensity(&v)) {
                const int m = std::min<int>(v, 168);
                // The vacuum value is capped at 168. A table value of 51 with an intensity of 100
                // gives ((50 * 100) / 50 + 2) / 2 = 51.
                value = ((tv - 1) * m / 50 + 2) / 2;
                supplied = true;
            }
            break;
        }
        case 8: {
            if (pi.bTopMarginItem != 1) {
                continue;
            }
            mode = pi.sSNItemMode[1];
            WORD v = 0;
            const int set = pMediaOpt != nullptr ? pMediaOpt->Get_top_margin(&v) : 0;
            if (set) {
                // Margins of 256 or more become 255, 15 to 255 are kept, and 14 or less become 0.
                // So 10 is sent as 0 and 20 as 20.
                value = v >= 256 ? 255 : (v > 14 ? v : 0);
                supplied = true;
            }
            // The override applies even without a media margin, then v is 0 and the result is 1.
            // An override of 50 gives o = 5: v = 20 becomes 15 and v = 6 becomes 1.
            if (pi.bTopMarginOverride) {
                const int o = pi.nTopMarginOverride / 10;
                value = (o + 1 < static_cast<int>(v)) ? static_cast<int>(v) - o : 1;
                supplied = true;
            }
            break;
        }
        case 130: {
            WORD v = 0;
            mode = pi.sSNItemMode[4];
            if (pMediaOpt != nullptr && pMediaOpt->Get_feeding_offset(&v)) {
                const int sv = static_cast<SHORT>(v);
                // The offset is read as signed and lands in 1..141. A media value of -5 with a
                // table value of 0 gives 66. A sum above 70 gives 141, and a sum of -71 or less
                // gives 1.
                const int s = sv + tv + 71;
                value = s <= 0 ? 1 : (sv + tv > 70 ? 141 : s);
                supplied = true;
            }
            break;
        }
        case 132:
            mode = pi.sSNItemMode[5];
            value = 0;
            // Without OPT_AC and a version-1 cut command, the value is 0 and it counts as not
            // supplied, so mode 2 sends nothing.
            if (Opt(OPT_AC) && pCutCmd != nullptr && pCutCmd->version == 1) {
                value = pCutCmd->cut_option == 1 ? 1 : (pCutCmd->cut_option == 2 ? 2 : 0);
                supplied = true;
            }
            break;
        case 133: {
            WORD v = 0;
            mode = pi.sSNItemMode[6];
            if (pMediaOpt != nullptr && pMediaOpt->Get_eject_roller(&v) && v < 4) {
                value = v;
                supplied = true;
            } else if (pMediaOpt != nullptr && pMediaOpt->Get_feed_roller_type(&v) && v < 4) {
                value = v;
                supplied = true;
            }
            break;
        }
        case 137: {
            WORD v = 0;
            mode = pi.sSNItemMode[7];
            if (pMediaOpt != nullptr && pMediaOpt->Get_roll_tension_mode(&v) && v < 4) {
                value = v;
                supplied = true;
            }
            break;
        }
        case 143: {
            WORD v = 0;
            mode = pi.sSNItemMode[8];
            if (pMediaOpt != nullptr && pMediaOpt->Get_page_margin(&v) && v < 3) {
                value = v;
                supplied = true;
            }
            break;
        }
        default:
            // Items not listed go out with their table value, whatever the modes say.
            SendCom(static_cast<WORD>(conv.SelectMechSeq(static_cast<BYTE>(item), static_cast<BYTE>(tv))));
            continue;
        }
        // Mode 1 always sends the value. Mode 2 sends it only when a media option supplied it. Any
        // other mode sends nothing.
        if (mode == 1 || (mode == 2 && supplied)) {
            SendCom(static_cast<WORD>(conv.SelectMechSeq(static_cast<BYTE>(item), static_cast<BYTE>(value))));
        }
    }
}

void CMWCmd::SendDryTimeTable()
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    // The table ends at an ID of -1 or after PRTINFO_TABLE_ENTRIES entries.
    for (int i = 0; i < PRTINFO_TABLE_ENTRIES; ++i) {
        const SHORT id = static_cast<SHORT>(pi.DryTime[i].wId);
        if (id == -1) {
            break;
        }
        unsigned t = pi.DryTime[i].wValue;
        bool send = true;
        // Only one of IDs 0 and 64 gets the path delay, depending on the family. The other falls
        // through and is sent with its table value. The delay is added in hundreds: a table time
        // of 0 with a delay of 3 becomes 300.
        if ((id == 0 && !Family8000()) || (id == 64 && Family8000())) {
            SHORT d = 0;
            const bool supplied = pMediaOpt != nullptr && pMediaOpt->Get_path_delay_time(&d);
            if (supplied) {
                t += static_cast<unsigned>(d * 100);
            }
            // ID 0 uses mode slot 0 and ID 64 uses slot 2.
            const SHORT mode = pi.sDryTimeMode[id == 0 ? 0 : 2];
            send = mode == 1 || (mode == 2 && supplied);
        } else if (id == 1) {
            SHORT d = 0;
            const bool supplied = pMediaOpt != nullptr && pMediaOpt->Get_page_delay_time(&d);
            if (supplied) {
                t += static_cast<unsigned>(d);
            }
            const SHORT mode = pi.sDryTimeMode[1];
            send = mode == 1 || (mode == 2 && supplied);
        } else if (id == 65) {
            // ID 65 has no media value and is sent only for mode 1.
            send = pi.sDryTimeMode[3] == 1;
        } else if (id == 66) {
            // ID 66 is always sent, with the auto delay added when one is supplied.
            SHORT d = 0;
            if (pMediaOpt != nullptr && pMediaOpt->Get_auto_dp_delay_time(&d)) {
                t += static_cast<unsigned>(d);
            }
        }
        if (send) {
            // The time is truncated to 16 bits and the ID to one byte.
            SendCom(static_cast<WORD>(conv.SetDryTime(static_cast<BYTE>(id), static_cast<WORD>(t))));
        }
    }
}

void CMWCmd::SendPaperThickness()
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    WORD t = 0;
    const bool set = pMediaOpt != nullptr && pMediaOpt->Get_paper_thickness(&t);
    // Form 1 sends one byte. A media thickness is divided by 10 and capped at 15 above 150, so 120
    // gives 12. Without one, a set high byte combines with the low byte before dividing by 10.
    // Otherwise the table byte goes out as is.
    if (pi.sPaperThickForm == 1) {
        if (set) {
            SendCom(static_cast<WORD>(conv.SetPaperThick(t > 150 ? 15 : static_cast<BYTE>(t / 10))));
        } else if (pi.sPaperThickHigh != -1) {
            const int v = ((pi.sPaperThickHigh & 0xFF) << 8 | (pi.sPaperThick & 0xFF)) / 10;
            SendCom(static_cast<WORD>(conv.SetPaperThick(static_cast<BYTE>(v))));
        } else {
            SendCom(static_cast<WORD>(conv.SetPaperThick(static_cast<BYTE>(pi.sPaperThick))));
        }
    } else if (pi.sPaperThickForm == 2) {
        if (set) {
            SendCom(static_cast<WORD>(conv.SetPaperThick2(static_cast<BYTE>(std::min<int>(t, 250)), 0)));
        } else if (pi.sPaperThickHigh == -1) {
            const unsigned v = static_cast<unsigned>(pi.sPaperThick * 10);
            SendCom(static_cast<WORD>(conv.SetPaperThick2(static_cast<BYTE>(v & 0xFF), static_cast<BYTE>((v >> 8) & 0xFF))));
        } else {
            SendCom(static_cast<WORD>(conv.SetPaperThick2(static_cast<BYTE>(pi.sPaperThick),
                                                          static_cast<BYTE>(pi.sPaperThickHigh))));
        }
    }
}

// "EX" 14h cut line, "AC" cut mode and "AC" 41h/40h.
void CMWCmd::SendCutModes(bool lineNeedsNoT4)
{
    // T4 counts as trimming only when the caller asks for it. Trimming turns the cut line off even
    // with OPT_CL.
    const bool trim = Opt(OPT_TB) || (lineNeedsNoT4 && Opt(OPT_T4));
    SendCom(static_cast<WORD>(conv.SetCutLineMode((Opt(OPT_CL) && !trim) ? 1 : 0)));
    // Automatic cut gives 1, else cut line gives 2, else 0. The second SetAutCutMode call sends
    // 0x41 or 0x40 depending on OPT_SP.
    SendCom(static_cast<WORD>(conv.SetAutCutMode(Opt(OPT_AC) ? 1 : (Opt(OPT_CL) ? 2 : 0))));
    SendCom(static_cast<WORD>(conv.SetAutCutMode(Opt(OPT_SP) ? 0x41 : 0x40)));
}

void CMWCmd::SendRemoteCmdBytes()
{
    const RCMDSTRUCT* rc = PrtStruct.lpRemoteCmd;
    if (rc != nullptr && rc->lpRcmdBuffer != nullptr) {
        // The job's own remote command bytes go out raw, nSize of them.
        SendRaw(rc->lpRcmdBuffer, rc->nSize);
    }
}

// The numbered steps keep their order between StartRemote and EndRemote. The factor and the user
// media number are read once and used by several steps.
void CMWCmd::SendStartDoc_RemoteCmd()
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    const DWORD mf = pi.dwModeFlags;
    const WORD rf = pi.wRemoteFlags;
    const WORD rf2 = pi.wRemoteFlags2;
    POINT f{};
    GetUSFact(&f);
    INT userMedia = 0;
    const int hasUserMedia = pMediaOpt != nullptr ? pMediaOpt->Get_user_media_number(&userMedia) : 0;

    // 1, 2: remote mode and time stamp.
    SendCom(static_cast<WORD>(conv.StartRemote()));
    if ((rf & 0x0004) != 0) {
        SYSTEMTIME st{};
        // The year goes out whole, and every other field as one byte.
        pfnLocalTime(&st);
        SendCom(static_cast<WORD>(conv.SetTimeStamp(st.wYear, static_cast<BYTE>(st.wMonth), static_cast<BYTE>(st.wDay),
                                                    static_cast<BYTE>(st.wHour), static_cast<BYTE>(st.wMinute),
                                                    static_cast<BYTE>(st.wSecond))));
    }
    // 3: job information.
    if ((mf & 0x08000000u) != 0) {
        // The same 0x08000000 bit picks the JX prediction and JX end at the end of the document,
        // so a job uses one record family throughout.
        SendJXStartCmd();
    } else {
        SendJS_JU_JH_HD_StartCmd();
    }
    // 4, 5: media id and user media.
    auto sendUserMedia = [&] {
        if (hasUserMedia && pi.sUserMediaOn == 1) {
            SendCom(static_cast<WORD>(conv.SetUserMediaNumber(static_cast<BYTE>(userMedia),
                                                              static_cast<BYTE>(pi.bUserMediaValue))));
        }
    };
    // In step 4 the media ID is sent only when 0x8000 is set and both 0x1000 and 0x0800 are clear.
    // With either of those bits, step 9 sends it instead, given remote flag 0x0001.
    if ((mf & 0x9800u) == 0x8000u && pi.sMediaIdOn == 1) {
        SendMediaId(hasUserMedia, userMedia);
    }
    sendUserMedia();
    // 6: ESC/P2 selection.
    if ((rf & 0x8000) == 0) {
        SendCom(static_cast<WORD>(conv.SelectESCP2()));
    }
    // 7: duplex.
    if ((rf2 & 0x0400) != 0) {
        // Form 1 sends 1 for OPT_DP, 2 for OPT_AD, or 0 when mode bits 0x1800 are set. Form 2 only
        // turns duplex on, and only with both OPT_DP and OPT_TJ.
        if (pi.sDuplexForm == 1) {
            if (Opt(OPT_DP)) {
                SendCom(static_cast<WORD>(conv.SetDuplex(1)));
            } else if (Opt(OPT_AD)) {
                SendCom(static_cast<WORD>(conv.SetDuplex(2)));
            } else if ((mf & 0x1800u) != 0) {
                SendCom(static_cast<WORD>(conv.SetDuplex(0)));
            }
        } else if (pi.sDuplexForm == 2 && Opt(OPT_DP) && Opt(OPT_TJ)) {
            SendCom(static_cast<WORD>(conv.SetDuplex(1)));
        }
    }
    // 8: ink rest.
    if ((rf2 & 0x0008) != 0) {
        // The start sends 1 or 3, and SendEndDocRemote sends 0 or 2 for the same OPT_BR choice.
        SendCom(static_cast<WORD>(conv.SetInkRest(Opt(OPT_BR) ? 1 : 3)));
    }
    // 9: mechanism items.
    const BYTE us0 = Opt(OPT_T4) ? 2 : ((Opt(OPT_QR) && !pi.bUserSetting0) ? 1 : 0);
    if ((rf & 0x0001) != 0) {
        if ((mf & 0x1800u) != 0) {
            if ((mf & 0x10000u) != 0 && (mf & 0x1000u) != 0 && IsSet16(pi.sPaperPathA)) {
                SendCom(static_cast<WORD>(conv.SetPaperPathMode(static_cast<BYTE>(pi.sPaperPathA),
                                                                static_cast<BYTE>(pi.sPaperPathB))));
            }
            SendCom(static_cast<WORD>(conv.SelectMechSeq_04HVer3()));
            if ((mf & 0x1000u) != 0) {
                // The block length is capped at PRTINFO_SN_BLOCK_SIZE, so only bytes of SN04Block
                // are sent.
                const int len = std::min<int>(pi.wSN04Length, PRTINFO_SN_BLOCK_SIZE);
                SendCom(static_cast<WORD>(conv.SelectMechSeq_04H(static_cast<BYTE>(pi.bSN04Item),
                                                                 static_cast<WORD>(len), pi.SN04Block)));
                // When both feed-adjust bits are set, 0x08 wins over 0x40.
                if ((mf & 0x08u) != 0) {
                    SendCom(static_cast<WORD>(conv.SetAdjustFeed(pi.bAdjFeedA, pi.wAdjFeedX, pi.wAdjFeedY, pi.bAdjFeedB)));
                } else if ((mf & 0x40u) != 0) {
                    SendCom(static_cast<WORD>(conv.SetAdjustFeedEx(pi.bAdjFeedExA, pi.bAdjFeedExB, pi.wAdjFeedExX,
                                                                   pi.wAdjFeedExY, pi.bAdjFeedExC, pi.bAdjFeedExD)));
                }
            }
            if (pi.sMediaIdOn == 1) {
                SendMediaId(hasUserMedia, userMedia);
            }
            sendUserMedia();
            SendCom(static_cast<WORD>(conv.SetUserSetting(0, us0)));
            WORD gap = 0;
            const int gapSet = pMediaOpt != nullptr ? pMediaOpt->Get_platen_gap_mode(&gap) : 0;
            // Without a media platen gap, user setting 1 is 0.
            SendCom(static_cast<WORD>(conv.SetUserSetting(1, gapSet ? static_cast<BYTE>(gap) : 0)));
            const bool us2 = (mf & 0x80u) != 0 || ((mf & 0x100u) == 0 && Opt(OPT_PL));
            SendCom(static_cast<WORD>(conv.SetUserSetting(2, us2 ? 1 : 0)));
        }
        // The table runs whenever remote flag 0x0001 is set. The items it skips (6, 7, 9) are sent
        // just below, but only when mode bits 0x1800 are clear.
        SendSNItemTable(7);
        if ((mf & 0x1800u) == 0) {
            if ((rf2 & 0x0800) != 0 && (pi.wSN6Mode == 1 || pi.wSN6Mode == 2)) {
                // Item 6 is 1 above 720 dpi horizontally, else 0.
                SendCom(static_cast<WORD>(conv.SelectMechSeq(6, PrtStruct.prt_resolution.x > 720 ? 1 : 0)));
            }
            if ((rf2 & 0x0400) != 0 && (pi.wSN7Mode == 1 || pi.wSN7Mode == 2)) {
                // With OPT_DP, item 7 is 2 under OPT_US and 1 otherwise. Without duplex, only mode
                // 1 sends 0.
                if (Opt(OPT_DP)) {
                    SendCom(static_cast<WORD>(conv.SelectMechSeq(7, Opt(OPT_US) ? 2 : 1)));
                } else if (pi.wSN7Mode == 1) {
                    SendCom(static_cast<WORD>(conv.SelectMechSeq(7, 0)));
                }
            }
            if ((rf2 & 0x1000) != 0) {
                // In the 8000 family, user setting 0 takes the place of item 9.
                if (Family8000()) {
                    SendCom(static_cast<WORD>(conv.SetUserSetting(0, us0)));
                } else if (pi.wSN9Mode == 1 || pi.wSN9Mode == 2) {
                    if (Opt(OPT_T4)) {
                        SendCom(static_cast<WORD>(conv.SelectMechSeq(9, 1)));
                    } else if (pi.wSN9Mode == 1) {
                        SendCom(static_cast<WORD>(conv.SelectMechSeq(9, 0)));
                    }
                }
            }
        }
    }
    // 10: user settings.
    for (int i = 0; i < PRTINFO_TABLE_ENTRIES; ++i) {
        // Each entry goes out as a one-byte ID and a one-byte value, until an ID of -1.
        if (static_cast<SHORT>(pi.UserSetting[i].wId) == -1) {
            break;
        }
        SendCom(static_cast<WORD>(conv.SetUserSetting(static_cast<BYTE>(pi.UserSetting[i].wId),
                                                      static_cast<BYTE>(pi.UserSetting[i].wValue))));
    }
    // 11: banner and trim banner.
    if ((rf & 0x0020) != 0) {
        SendCom(static_cast<WORD>(conv.SetBannerMode(Opt(OPT_BR) ? 1 : (Opt(OPT_BL) ? 2 : 0))));
    }
    if (((rf & 0x0020) != 0 && (rf & 0x4000) != 0) || (rf2 & 0x1000) != 0) {
        BYTE a = 0;
        BYTE b = 0;
        // A set value splits into its high and low bytes, so 0x1234 gives 0x12 and 0x34.
        if (pi.nTrimBanner != -1) {
            a = static_cast<BYTE>((pi.nTrimBanner >> 8) & 0xFF);
            b = static_cast<BYTE>(pi.nTrimBanner & 0xFF);
        } else if (Opt(OPT_TB) || Opt(OPT_T4)) {
            a = 0xB0;
            b = 0xFF;
        }
        SendCom(static_cast<WORD>(conv.SetTrimBannerMode(a, b)));
    }
    // 12: custom mode.
    if (pi.nCustomModeLength >= 1 && pi.nCustomModeLength <= 8) {
        // Exactly 8 custom-mode bytes are always sent, whatever the length from 1 to 8 says.
        SendCom(static_cast<WORD>(conv.SetPrintingModeCustom(8, pi.bCustomMode)));
    }
    // 13: dry times.
    if ((rf2 & 0x0100) != 0) {
        SendDryTimeTable();
    }
    // 14: ink.
    if ((mf & 0x01000000u) == 0 && IsSet16(pi.sInk)) {
        SendCom(static_cast<WORD>(conv.SetInk(static_cast<BYTE>(pi.sInk))));
    }
    // 15: cut settings.
    if (Family8000() && (rf & 0x0020) != 0) {
        SendCutModes(true);
    }
    // 16: paper thickness and paper check.
    if (Family8000() || (mf & 0x00800000u) != 0) {
        SendPaperThickness();
    }
    if ((mf & 0x20u) != 0) {
        SendCom(static_cast<WORD>(conv.SetPaperChkMode(Opt(OPT_PC) ? 1 : 0)));
    }
    // 17: paper path and cut positions.
    if (Family8000()) {
        if (IsSet16(pi.sPaperPathA)) {
            SendCom(static_cast<WORD>(conv.SetPaperPathMode(static_cast<BYTE>(pi.sPaperPathA),
                                                            static_cast<BYTE>(pi.sPaperPathB))));
        }
    } else {
        if ((mf & 0x220u) != 0 && IsSet16(pi.sPaperPathA)) {
            SendCom(static_cast<WORD>(conv.SetPaperPathMode(static_cast<BYTE>(pi.sPaperPathA),
                                                            static_cast<BYTE>(pi.sPaperPathB))));
        }
        if (Opt(OPT_BR) && Opt(OPT_AC) && pCutCmd != nullptr && pCutCmd->version == 1) {
            int code = -1;
            // Only the four listed resolutions and cut options 1 to 3 produce cut positions. Any
            // other value sends none.
            switch (PrtStruct.prt_resolution.y) {
            case 360: code = 0; break;
            case 720: code = 1; break;
            case 1440: code = 2; break;
            case 2880: code = 3; break;
            default: break;
            }
            int c1 = -1;
            int c2 = -1;
            switch (pCutCmd->cut_option) {
            case 1: c1 = 1; c2 = 0; break;
            case 2: c1 = 0; c2 = 0; break;
            case 3: c1 = 1; c2 = 2; break;
            default: break;
            }
            if (code >= 0 && c1 >= 0) {
                // Positions are source units scaled by the factor over 10: a top of 100 with f.y =
                // 20 gives 200.
                const long long top = static_cast<long long>(pCutCmd->top) * f.y / 10;
                const long long bottom = static_cast<long long>(pCutCmd->bottom) * f.y / 10;
                SendCom(static_cast<WORD>(conv.SetCutPos(0, static_cast<BYTE>(c1), static_cast<BYTE>(code),
                                                         static_cast<DWORD>(top))));
                SendCom(static_cast<WORD>(conv.SetCutPos(0, static_cast<BYTE>(c2), static_cast<BYTE>(code),
                                                         static_cast<DWORD>(bottom))));
            }
        }
    }
    // 18, 19: the job's own remote commands, end of remote mode.
    SendRemoteCmdBytes();
    SendCom(static_cast<WORD>(conv.EndRemote()));
}

// ---------------------------------------------------------------------------
// Pieces shared by the end-of-document sequences
// ---------------------------------------------------------------------------

void CMWCmd::SendDuplexAndLoadDefault(bool abortTestsAD)
{
    // Load default is sent unless OPT_NL. In the duplex case without OPT_BJ, an aborted page, or
    // the AD test when asked, nothing at all is sent, not even load default.
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    const bool ld = !Opt(OPT_NL);
    if ((pi.wRemoteFlags2 & 0x0400) != 0 && (Opt(OPT_DP) || Opt(OPT_AD))) {
        if (Opt(OPT_BJ)) {
            // Form 1 always resets duplex here. Form 2 resets it only when OPT_DP turned it on.
            if (pi.sDuplexForm == 1 || (pi.sDuplexForm == 2 && Opt(OPT_DP))) {
                SendCom(static_cast<WORD>(conv.SetDuplex(0)));
            }
            if (ld) {
                SendCom(static_cast<WORD>(conv.LoadDefault()));
            }
        } else if (bAbortPage || (abortTestsAD && Opt(OPT_AD))) {
            if (pi.sDuplexForm == 1) {
                SendCom(static_cast<WORD>(conv.SetDuplex(0)));
            }
            if (ld) {
                SendCom(static_cast<WORD>(conv.LoadDefault()));
            }
        }
    } else if (ld) {
        SendCom(static_cast<WORD>(conv.LoadDefault()));
    }
}

// The reset goes out twice after the wake-up and the optional D4 mode command.
void CMWCmd::SendStartDocHead()
{
    Marker(MARK_STARTDOC_START);
    SendWakeUp();
    if ((PrtInfo.wRemoteFlags2 & 0x0004) != 0) {
        SendCom(static_cast<WORD>(conv.SendD4OffMode()));
    }
    SendCom(static_cast<WORD>(conv.ResetPrinter()));
    SendCom(static_cast<WORD>(conv.ResetPrinter()));
}

// A reset, then a remote block holding only the 0x41 cut mode, the value SendCutModes sends with
// OPT_SP.
void CMWCmd::SendResetAndCutAtOnce()
{
    SendCom(static_cast<WORD>(conv.ResetPrinter()));
    SendCom(static_cast<WORD>(conv.StartRemote()));
    SendCom(static_cast<WORD>(conv.SetAutCutMode(0x41)));
    SendCom(static_cast<WORD>(conv.EndRemote()));
}

// Order: ink rest, JX prediction (which frees the dot counts), duplex and load default, job end,
// end of remote. Then the optional three blank bytes, the end marker and a flush of the spooler.
void CMWCmd::SendEndDocRemote(bool abortTestsAD)
{
    const tagPRTINFOSTRUCT& pi = PrtInfo;
    SendCom(static_cast<WORD>(conv.StartRemote()));
    if ((pi.wRemoteFlags2 & 0x0008) != 0) {
        SendCom(static_cast<WORD>(conv.SetInkRest(Opt(OPT_BR) ? 0 : 2)));
    }
    if ((pi.dwModeFlags & 0x08000000u) != 0) {
        SendJXPredictionInfoCmd();
    }
    SendDuplexAndLoadDefault(abortTestsAD);
    SendJobEnd();
    SendCom(static_cast<WORD>(conv.EndRemote()));
    if ((pi.wRemoteFlags2 & 0x2000) != 0) {
        SendCom(static_cast<WORD>(conv.SendBlank(3)));
    }
    Marker(MARK_ENDDOC_END);
    if (pSpooler != nullptr) {
        pSpooler->Flush();
    }
}

// OPT_NJ suppresses the job end, just as it suppresses the job start records.
void CMWCmd::SendJobEnd()
{
    if (Opt(OPT_NJ)) {
        return;
    }
    if ((PrtInfo.dwModeFlags & 0x08000000u) != 0) {
        SendJXEndCmd();
    } else if ((PrtInfo.wRemoteFlags2 & 0x0020) != 0) {
        SendCom(static_cast<WORD>(conv.JobEnd()));
    }
}

// ---------------------------------------------------------------------------
// Values shared by the document and page sequences
// ---------------------------------------------------------------------------

long long CMWCmd::PageLength(const POINT& f) const
{
    // Source length plus the extra length, scaled by f.y / 10. A length of 1000 with f.y = 20
    // gives 2000.
    return (static_cast<long long>(PrtInfo.nPaperLengthExtra) + PrtStruct.src_paper_size.y) * f.y / 10;
}

long long CMWCmd::PaperWidth(const POINT& f) const
{
    // Same scaling as PageLength, on the source width and f.x.
    return static_cast<long long>(PrtStruct.src_paper_size.x) * f.x / 10;
}

// Gives the same vertical unit GetUSFact builds its factor from: 5760 for 540, otherwise the print
// resolution.
WORD CMWCmd::UnitV() const
{
    return PrtStruct.prt_resolution.y == 540 ? 5760 : static_cast<WORD>(PrtStruct.prt_resolution.y);
}

// Without OPT_QR this is the plain print area. With it, trim information combined with TB, or T4
// when the caller allows it, picks the trim area. Otherwise the extended area is used.
LONG CMWCmd::PrintAreaY(bool trimWithT4) const
{
    if (!Opt(OPT_QR)) {
        return PrtStruct.src_print_area.y;
    }
    if (pTrimInfo != nullptr && (Opt(OPT_TB) || (trimWithT4 && Opt(OPT_T4)))) {
        return pTrimInfo->src_t4base_parea_ex.y;
    }
    return PrtStruct.src_print_area_ex.y;
}

// Returns a length in source units. With OPT_SP or an abort, the skipped and printed rasters are
// converted back through S * 10 / f.y. Without OPT_BR it is one paper length, and with OPT_BS it
// is one per page.
long long CMWCmd::EndPageLength(const POINT& f, bool abortForm) const
{
    const long long paper = PrtStruct.src_paper_size.y;
    const long long A = PrtStruct.src_print_area.y;
    const long long P = nPagesOnSheet;
    const long long G = PrtInfo.nPageGap;
    const long long E = PrtInfo.nPaperLengthExtra;
    const long long fy = f.y;
    if (PrtStruct.bin_ID == 7 || !TopMarginItemSet()) {
        return paper;
    }
    if (Opt(OPT_SP) || abortForm) {
        const long long S = (Opt(OPT_BR) && !abortForm) ? static_cast<long long>(nSkipLength) + nEndRaster
                                                        : static_cast<long long>(nSkipLength) + nEndRaster - nFirstRaster;
        const long long s10 = fy != 0 ? S * 10 / fy : 0;
        if (pTrimInfo != nullptr && (Opt(OPT_TB) || Opt(OPT_T4))) {
            return s10;
        }
        return paper + s10 - A;
    }
    if (!Opt(OPT_BR)) {
        return paper;
    }
    if (Opt(OPT_BS)) {
        return paper * P;
    }
    // The last case is the same quotient as RollFeeds, clamped at 0. For A = 1000, P = 3, G = 100,
    // E = 0, f.y = 20 and 2000 end rasters: M = 4400, H = 2200 and q = 2, so one paper length is
    // returned.
    const long long M = std::max(0LL, fy * (E + A * P + (P - 1) * G) / 10 - nEndRaster);
    const long long H = fy * (A + G) / 10;
    const long long q = H > 0 ? M / H : 0;
    return paper * std::max(0LL, P - q);
}

// Counts the whole page-plus-gap steps, in rasters, in what is left of the sheet's length after
// nEndRaster. With the numbers traced in EndPageLength this is (6400 - 2000) / 2200 = 2. A
// non-positive step gives 0.
long long CMWCmd::RollFeeds(const POINT& f) const
{
    const long long A = PrtStruct.src_print_area.y;
    const long long P = nPagesOnSheet;
    const long long G = PrtInfo.nPageGap;
    const long long E = PrtInfo.nPaperLengthExtra;
    const long long d = (A + G) * f.y / 10;
    if (d <= 0) {
        return 0;
    }
    const long long n = ((P * A + E + (P - 1) * G) * f.y / 10 - nEndRaster) / d;
    return std::max(0LL, n);
}
