// Recording stand-ins of the banding-correction engine and the
// calibration-data generator, bound through their function tables.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/brs.h"
#include "core/brsdll.h"
#include "core/cdgdll.h"

namespace fakecalib {

// ---------------------------------------------------------------------------
// Banding correction
// ---------------------------------------------------------------------------

struct BRSState {
    // Records each call the core makes into a fake banding-correction engine and a fake
    // calibration-data generator, with each fake's state held in a function-local static that
    // tests read and clear with reset(). brsEntries() and cdgEntries() pack the free functions
    // into the tables the core binds, so the core reaches them as it would reach the real engines.
    // Tests set the answer fields (startAnswer, pageInitAnswer, output) and dataBytes before
    // driving the core, then compare the calls lists and the captured copies. Handles are
    // addresses of the token fields, so End, PageInit and DeleteInstance can tell their own handle
    // from any other.
    std::vector<std::string> calls;
    // Returned by BRSStart; a nonzero value makes Start fail before the caller's handle is
    // written.
    int startAnswer = 0;
    int pageInitAnswer = 0;
    // What BRSCore_Start saw.
    BRSCORES_CORRECTION_KIND_INFO_tag kind{};
    BRSCORES_INIT_INFO_tag init{};
    int selection = 0;
    tagBRSENABLE enable{};
    // The correction data the engine was handed, read at the start and again
    // at every page start (`dataBytes` bytes).
    std::size_t dataBytes = 0;
    // Empty when the correction pointer was null or dataBytes is 0, so dataBytes must be set
    // before Start for any bytes to be captured.
    std::vector<unsigned char> dataAtStart;
    // Read through the pointer kept from Start, so comparing it with dataAtStart shows whether the
    // caller's buffer still held the same bytes when the page began.
    std::vector<unsigned char> dataAtPage;
    // Only its address matters: that address is the handle BRSStart hands out.
    int handleToken = 0;
};

// One object for the whole process; reset() assigns a fresh value to it, so references and the
// token address stay the same across resets.
inline BRSState& brs()
{
    static BRSState s;
    return s;
}

// Stable for the process, because brs() always returns the same object, so equality with it
// identifies handles issued by BRSStart.
inline BRSCORE_HANDLE brsHandle() { return &brs().handleToken; }

// The caller must guarantee n readable bytes at a non-null p; a null p yields an empty vector
// whatever n is.
inline std::vector<unsigned char> ReadData(const void* p, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return p == nullptr ? std::vector<unsigned char>{} : std::vector<unsigned char>(b, b + n);
}

// Every input struct is copied before startAnswer is checked, so the captures exist even when
// Start is made to fail. kind, init and mode must be non-null, and mode->lpEnable must point at a
// tagBRSENABLE.
inline int BRSStart(BRSCORE_HANDLE* handle, BRSCORES_CORRECTION_KIND_INFO_tag* kind,
                    BRSCORES_INIT_INFO_tag* init, BRSCORES_MODE_SELECTION_INFO_tag* mode, QRF_COMMON*)
{
    BRSState& s = brs();
    s.calls.push_back("Start");
    s.kind = *kind;
    s.init = *init;
    s.selection = mode->nSelection;
    s.enable = *static_cast<const tagBRSENABLE*>(mode->lpEnable);
    s.dataAtStart = ReadData(kind->lpCorrectData, s.dataBytes);
    if (s.startAnswer != 0) {
        return s.startAnswer;
    }
    *handle = brsHandle();
    return 0;
}

inline void BRSEnd(BRSCORE_HANDLE handle)
{
    // A foreign or stale handle is logged as End(other) rather than rejected, so a test can see it
    // in the calls list.
    brs().calls.push_back(handle == brsHandle() ? "End" : "End(other)");
}

inline int BRSGetCorrection(BRSCORE_HANDLE, BRSCORES_GET_CORRECTION_INFO_tag*)
{
    brs().calls.push_back("GetCorrection");
    return 0;
}

inline int BRSGetCorrectionEx(BRSCORE_HANDLE, BRSCORES_GET_CORRECTION_INFO_tag*, int)
{
    brs().calls.push_back("GetCorrectionEx");
    return 0;
}

inline int BRSPageInit(BRSCORE_HANDLE handle)
{
    BRSState& s = brs();
    s.calls.push_back(handle == brsHandle() ? "PageInit" : "PageInit(other)");
    // The engine reads its correction data while it corrects the page.
    s.dataAtPage = ReadData(s.kind.lpCorrectData, s.dataBytes);
    return s.pageInitAnswer;
}

inline int BRSResetPageInfo(BRSCORE_HANDLE, BRSCORES_INIT_INFO_tag*)
{
    brs().calls.push_back("ResetPageInfo");
    return 0;
}

// Initialisers follow the table's member order, one fake per slot.
inline BRSDLL_ENTRY brsEntries()
{
    return BRSDLL_ENTRY{BRSStart, BRSEnd, BRSGetCorrection, BRSGetCorrectionEx, BRSPageInit, BRSResetPageInfo};
}

// ---------------------------------------------------------------------------
// Calibration-data generator
// ---------------------------------------------------------------------------

// One generation request as the generator saw it.
struct Request {
    int mode = 0;
    int type = 0;
    _CDG_PRINT_MODE_INFO info{};
    int one = 0;          // raster calibration: the word 1
    int halfResY = 0;     // raster calibration
    int count = 0;        // IMS calibration: heads
    std::vector<unsigned char> use;   // IMS calibration: `count` head flags
    std::vector<unsigned char> data;  // calibration data handed in
};

// Shared state of the fake generator; GenerateData appends to requests, and GetData answers from
// output by the type of the last request.
struct CDGState {
    std::vector<std::string> calls;
    std::vector<Request> requests;
    // What CDG_GetData delivers, by request type.
    std::map<int, std::vector<unsigned char>> output;
    // Set by every GenerateData call; GetData chooses its output by this type.
    int lastType = 0;
    // User data pointer taken from the callback table at CreateInstance.
    void* userData = nullptr;
    int instanceToken = 0;
};

inline CDGState& cdg()
{
    static CDGState s;
    return s;
}

// Returns both fakes to their defaults, clearing answers, captures and recorded calls alike.
inline void reset()
{
    brs() = BRSState{};
    cdg() = CDGState{};
}

// callback must not be null; only its lpUserData is kept. The instance is the address of
// instanceToken.
inline int CDGCreate(CDG_HANDLE* instance, _CDG_CALLBACK_FUNC* callback)
{
    cdg().calls.push_back("CreateInstance");
    cdg().userData = callback->lpUserData;
    *instance = &cdg().instanceToken;
    return 0;
}

inline void CDGDelete(CDG_HANDLE instance)
{
    // A handle other than the one CDGCreate issued is logged as DeleteInstance(other) instead of
    // being rejected.
    cdg().calls.push_back(instance == &cdg().instanceToken ? "DeleteInstance" : "DeleteInstance(other)");
}

// The type goes into the call name, so type 3 logs "GenerateData 3". The request is read by type:
// raster and IMS calibrations copy their extra fields and data, and any other type is read as
// _CDG_REQ_SLUT with only Info kept, so such a request must point at that struct.
inline int CDGGenerate(CDG_HANDLE, int mode, int type, void* request)
{
    CDGState& s = cdg();
    s.calls.push_back("GenerateData " + std::to_string(type));
    Request r;
    r.mode = mode;
    r.type = type;
    switch (type) {
    case CDG_REQ_RASTER_CALIB: {
        const auto* q = static_cast<const _CDG_REQ_RASTER_CALIB*>(request);
        r.info = q->Info;
        r.one = q->nOne;
        r.halfResY = q->nHalfResY;
        // nSize is taken as the byte count; nothing is copied when lpData is null.
        r.data = ReadData(q->lpData, static_cast<std::size_t>(q->nSize));
        break;
    }
    case CDG_REQ_IMS_CALIB: {
        const auto* q = static_cast<const _CDG_REQ_IMS_CALIB*>(request);
        r.info = q->Info;
        r.count = q->nCount;
        // The head flags are nCount bytes, one per head.
        r.use = ReadData(q->lpUse, static_cast<std::size_t>(q->nCount));
        r.data = ReadData(q->lpData, static_cast<std::size_t>(q->nSize));
        break;
    }
    default:
        r.info = static_cast<const _CDG_REQ_SLUT*>(request)->Info;
        break;
    }
    s.requests.push_back(r);
    s.lastType = type;
    return 0;
}

inline int CDGGetData(CDG_HANDLE, void** data, int* size)
{
    CDGState& s = cdg();
    s.calls.push_back("GetData");
    // operator[] creates an empty entry for a type with no set output, so GetData then answers a
    // null pointer and size 0. A non-null pointer stays valid until that vector changes or reset()
    // runs.
    std::vector<unsigned char>& out = s.output[s.lastType];
    *data = out.empty() ? nullptr : out.data();
    *size = static_cast<int>(out.size());
    return 0;
}

// Only logs; the delivered bytes stay owned by the state.
inline void CDGRelease(CDG_HANDLE) { cdg().calls.push_back("ReleaseData"); }

inline int CDGOption(CDG_HANDLE, int, int, const void*, void*)
{
    cdg().calls.push_back("Option");
    return 0;
}

inline CDGDLL_ENTRY cdgEntries()
{
    // Initialisers follow the table's member order, one fake per slot.
    return CDGDLL_ENTRY{CDGCreate, CDGDelete, CDGGenerate, CDGGetData, CDGRelease, CDGOption};
}

}  // namespace fakecalib
