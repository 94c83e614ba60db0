// Banding correction of a job.
#include "core/brs.h"

#include "core/debug.h"
#include "core/tvosdep.h"

// With a null init every member keeps its default, so StartBRS later finds no correction data and
// no file name and answers -100 without reaching the engine.
CBRS::CBRS(const tagBRSINITSTRUCT* init)
{
    if (init == nullptr) {
        return;
    }
    pBRSDLL = init->pBRSDLL;
    bRoll = init->bRoll;
    for (int i = 0; i < 3; ++i) {
        bLayout[i] = init->bLayout[i];
    }
    nPaperSourceCode = init->nPaperSource;
    if (init->lpszBRSFile != nullptr) {
        sBRSFile = init->lpszBRSFile;
        bHasBRSFile = true;
    }
    Enable = init->Enable;

    KindInfo.lpCorrectData = init->lpCorrectData;
    KindInfo.nMode = init->nMode;
    // The engine takes a flag rather than the word: 1 when the second mode word is 0, otherwise 0.
    KindInfo.bMode2Clear = init->nMode2 == 0 ? 1 : 0;
    KindInfo.nReserved = 0;
    KindInfo.nPaperSource = GetPaperSource();

    // On roll paper the job's page length is ignored and the fixed roll length goes to the engine
    // instead.
    InitInfo.nPageLength = bRoll ? ROLL_PAGE_LENGTH : init->nPageLength;

    ModeSelection.nSelection = 1;
    // The selection points at this object's own copy of Enable, not at the caller's init struct.
    ModeSelection.lpEnable = &Enable;
    ModeSelection.nReserved1 = 0;
    ModeSelection.nReserved2 = 0;

    // The engine allocates, copies, searches and logs through the core's own memory and debug
    // routines.
    Callbacks.lpAlloc = Mem_Alloc;
    Callbacks.lpFree = Mem_Free;
    Callbacks.lpCopy = Mem_Copy2;
    Callbacks.lpMove = Mem_Move;
    Callbacks.lpSet = Mem_Set;
    Callbacks.lpMemSearch = QRF_memsearch;
    Callbacks.lpMemRSearch = QRF_memrsearch;
    Callbacks.lpDebugLog = QRF_DebugLog;
}

CBRS::~CBRS()
{
    // EndBRS runs only while an instance is open; the file buffer is freed afterwards because it
    // may hold the correction data the engine was started with.
    if (hBRS != nullptr) {
        EndBRS();
    }
    BRSFile.Close();
}

INT CBRS::GetPaperSource() const
{
    return nPaperSourceCode == 1 ? 3 : 1;
}

int CBRS::StartBRS()
{
    if (KindInfo.lpCorrectData == nullptr) {
        // Correction data passed in init comes first; otherwise the whole file is loaded, and
        // without a file name Open refuses, which answers -100.
        if (!BRSFile.Open(bHasBRSFile ? sBRSFile.c_str() : nullptr)) {
            return -100;
        }
        KindInfo.lpCorrectData = BRSFile.GetFileData();
        if (KindInfo.lpCorrectData == nullptr) {
            return -101;
        }
    }
    // The two records reach the debug tap before the enable checks below, so they are sent even
    // when the start then fails.
    _DEBUG_EXPORT(DEBUG_CODE_BRS_KIND, static_cast<INT>(sizeof(KindInfo)), &KindInfo);
    _DEBUG_EXPORT(DEBUG_CODE_BRS_INIT, static_cast<INT>(sizeof(InitInfo)), &InitInfo);
    if (Enable.lpZothInstance == nullptr || Enable.lpfnZothGetValue == nullptr) {
        return -102;
    }
    if (pBRSDLL == nullptr) {
        return -102;
    }
    // The engine fills hBRS; its positive codes are remapped by ConvertBRSError.
    return ConvertBRSError(pBRSDLL->BRSCore_Start(&hBRS, &KindInfo, &InitInfo, &ModeSelection, &Callbacks));
}

int CBRS::StartPageBRS()
{
    if (hBRS == nullptr || pBRSDLL == nullptr) {
        return -104;
    }
    // A failed page start closes the instance, so later page calls answer -104 until StartBRS runs
    // again.
    const int r = pBRSDLL->BRSCore_PageInit(hBRS);
    if (r != 0) {
        EndBRS();
    }
    return ConvertBRSError(r);
}

int CBRS::ResetPageBRS(int skip)
{
    if (hBRS == nullptr || pBRSDLL == nullptr) {
        return -104;
    }
    // Example: a page length of 10000 and a skip of 200 hand the engine 9800 lines; InitInfo keeps
    // 10000, so every reset counts from the full length.
    BRSCORES_INIT_INFO_tag page{InitInfo.nPageLength - skip};
    const int r = pBRSDLL->BRSCore_ResetPageInfo(hBRS, &page);
    if (r != 0) {
        EndBRS();
    }
    return ConvertBRSError(r);
}

int CBRS::EndBRS()
{
    if (hBRS != nullptr && pBRSDLL != nullptr) {
        pBRSDLL->BRSCore_End(hBRS);
    }
    hBRS = nullptr;
    // A second call finds hBRS null, skips the engine and still answers 0.
    return 0;
}

int CBRS::ConvertBRSError(int code)
{
    if (code > 0) {
        // Example: engine code 3 becomes -5003; 0 and negative codes pass unchanged.
        return -(5000 + code);
    }
    return code;
}

int CBRS::GetCorrectionCallback(void* context, BRSCORES_GET_CORRECTION_INFO_tag* info)
{
    const CBRS* brs = static_cast<const CBRS*>(context);
    // The context is cast back without a type check; a CBRS whose engine has ended answers -104
    // instead of calling the engine.
    if (brs == nullptr || brs->hBRS == nullptr || brs->pBRSDLL == nullptr) {
        return -104;
    }
    return brs->pBRSDLL->BRSCore_GetCorrection(brs->hBRS, info);
}
