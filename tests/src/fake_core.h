// Test doubles of the driver interface's surroundings: the host's callbacks
// (allocator, fixed clock, print stream) and a recording print-job core bound
// through the interface's core seam.
#pragma once

#include "src/qrcgapi.h"
#include "src/qrcgcore.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace qrtest {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a text, without a terminator.
inline Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The parts one after the other.
inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct HostAllocator {
    static inline int count = 0;        // allocations so far
    static inline int refuseFrom = -1;  // refuse the allocation with this number and later ones

    static void* Alloc(QRN_UINT32 size)
    {
        if (refuseFrom >= 0 && count >= refuseFrom)
            return nullptr;
        ++count;
        return std::malloc(size);
    }
    static void Free(void* p) { std::free(p); }
};

// The host clock stands at 2026-12-14 18:31:26.
inline QRN_INT32 FixedTime(QRN_LOCAL_TIME* t)
{
    *t = QRN_LOCAL_TIME{2026, 12, 14, 18, 31, 26};
    return 0;
}

inline QRN_INT32 ResOpen(const char*) { return -1; }
inline QRN_INT32 ResRead(QRN_INT32, void*, QRN_INT32) { return -1; }
inline QRN_INT32 ResSeek(QRN_INT32, QRN_INT32, QRN_SEEK) { return -1; }
inline QRN_INT32 ResClose(QRN_INT32) { return -1; }

inline const QRN_RES_FUNC kHostCallbacks{static_cast<QRN_INT32>(sizeof(QRN_RES_FUNC)),
                                         HostAllocator::Alloc,
                                         HostAllocator::Free,
                                         FixedTime,
                                         ResOpen,
                                         ResRead,
                                         ResSeek,
                                         ResClose};

// The host's print stream: records every call; takes up to `perCall` bytes
// (all when negative, none when 0) and fails (-1) at call number `failAt`.
struct HostStream {
    std::vector<Bytes> taken;
    int perCall = -1;
    int failAt = -1;
    int attempts = 0;
    int zerosBeforeEach = 0;  // answers of 0 before each call that takes bytes
    int claimExtra = 0;       // added to the count a taking call answers
    int zerosLeft = 0;

    static HostStream& get()
    {
        static HostStream s;
        return s;
    }
    static void reset() { get() = HostStream{}; }
    static const std::vector<Bytes>& calls() { return get().taken; }
    static Bytes stream()
    {
        Bytes out;
        for (const Bytes& b : get().taken)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }
    static QRN_INT32 Write(const QRN_UINT8* data, QRN_INT32 size)
    {
        HostStream& s = get();
        const int call = s.attempts++;
        if (call == s.failAt)
            return -1;
        if (s.zerosLeft > 0) {
            --s.zerosLeft;
            return 0;
        }
        s.zerosLeft = s.zerosBeforeEach;
        QRN_INT32 n = s.perCall < 0 ? size : (s.perCall < size ? s.perCall : size);
        if (n > 0)
            s.taken.emplace_back(data, data + n);
        return n + s.claimExtra;
    }
};

// A print-job core that records what the interface hands it.
struct FakeCore {
    struct Band {
        RECT clip;
        RECT band;
        UINT widthBytes;
        std::vector<Bytes> lines;  // one stride per line of the band
    };

    std::vector<std::string> calls;
    std::vector<Band> bands;
    std::vector<int> aborts;
    int initJobResult = 0;
    int initPageResult = 0;
    int bandOutResult = 0;
    int terminateResult = 0;
    int destroyResult = 0;
    // From InitJob.
    std::string resfile;
    int numRsc = 0;
    LPSPOOLFUNC spool = nullptr;
    bool noFiles = false;
    int jobVersion = 0;
    UINT exOption = 0;
    LONG srcPrintAreaY = 0;
    // Bytes the core sends through the spool callback at the job's start and
    // end, as a real core sends its own commands.
    Bytes startBytes;
    Bytes endBytes;

    static FakeCore& get()
    {
        static FakeCore c;
        return c;
    }
    static void reset() { get() = FakeCore{}; }

    static HTOLVA3 handle() { return reinterpret_cast<HTOLVA3>(&get()); }

    static int InitJob(HTOLVA3* out, PRTSTRUCT3* job, TOLVAOPT* option)
    {
        FakeCore& c = get();
        c.calls.push_back("InitJob");
        *out = nullptr;
        const auto* j = static_cast<const tagPRTSTRUCT3_9*>(job);
        c.jobVersion = j->version;
        c.exOption = j->ex_option;
        c.srcPrintAreaY = j->src_print_area_ex.y;
        c.numRsc = option->NumRsc;
        c.resfile = option->NumRsc > 0 && option->lppszRsc_File[0] != nullptr ? option->lppszRsc_File[0] : "";
        c.spool = option->lpfuncSpool;
        c.noFiles = option->lpszHT_File == nullptr && option->lpszMW_File == nullptr && option->hParam == nullptr;
        if (c.initJobResult != 0)
            return c.initJobResult;
        if (!c.startBytes.empty() && option->lpfuncSpool(option->hParam, c.startBytes.data(),
                                                         static_cast<DWORD>(c.startBytes.size())) == 0)
            return -1;
        c.spoolParam = option->hParam;
        *out = handle();
        return 0;
    }
    static int InitPage(HTOLVA3 h, HTSTRUCT3*)
    {
        FakeCore& c = get();
        c.calls.push_back("InitPage");
        if (h != handle())
            return -5;
        return c.initPageResult;
    }
    static int BandOut(HTOLVA3 h, RECT* clip, BANDBMP* in, BANDBMP* at, RECT* band, OSDEP3* osdep)
    {
        FakeCore& c = get();
        c.calls.push_back("BandOut");
        if (h != handle() || at != nullptr || osdep != nullptr)
            return -5;
        Band b{*clip, *band, in->WidthBytes, {}};
        for (int y = 0; y < band->bottom - band->top; ++y)
            b.lines.emplace_back(in->Bits + static_cast<std::size_t>(y) * in->WidthBytes,
                                 in->Bits + static_cast<std::size_t>(y + 1) * in->WidthBytes);
        c.bands.push_back(std::move(b));
        return c.bandOutResult;
    }
    static int TerminatePageEx(HTOLVA3 h, TPINFOSTRUCT* tp)
    {
        FakeCore& c = get();
        c.calls.push_back("TerminatePageEx");
        if (h != handle())
            return -5;
        c.aborts.push_back(tp->bAbort);
        return c.terminateResult;
    }
    static int DestroyJob(HTOLVA3 h)
    {
        FakeCore& c = get();
        c.calls.push_back("DestroyJob");
        if (h != handle())
            return -5;
        if (!c.endBytes.empty() && c.spool != nullptr &&
            c.spool(c.spoolParam, c.endBytes.data(), static_cast<DWORD>(c.endBytes.size())) == 0)
            return -2;
        return c.destroyResult;
    }

    static void bind()
    {
        const QrcgCoreEntries entries{InitJob, InitPage, BandOut, TerminatePageEx, DestroyJob};
        qrcg_core_bind(&entries);
    }

    HANDLE spoolParam = nullptr;
};

}  // namespace qrtest
