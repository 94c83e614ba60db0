// Banding correction of a job.
#pragma once

#include <string>

#include "core/brsdll.h"
#include "core/filectrl.h"
#include "core/win_def.h"
#include "microweave/zoth_types.h"

// The microweave state the banding-correction engine reads: the engine
// instance and its value query. Both must be set for the engine to start.
struct tagBRSENABLE {
    ZOTH_INSTANCE_DEF* lpZothInstance;
    PFN_ZOTH_GetValue lpfnZothGetValue;
};

// The set-up of the banding correction, filled by the job.
struct tagBRSINITSTRUCT {
    CBRSDLL* pBRSDLL;
    INT nMode;            // the print mode's mode id
    INT nMode2;           // second mode word (0: the engine's plain form)
    INT bRoll;            // roll paper
    INT bLayout[3];       // trimmed, bin 279, sheet with extension
    INT nPaperSource;     // paper-source code (1: roll)
    const char* lpszBRSFile;  // correction file, read when no data is given
    void* lpCorrectData;  // correction data, or null
    INT nPageLength;      // printer lines
    tagBRSENABLE Enable;
};

class CBRS {
public:
    // The page length the engine is given on roll paper.
    static constexpr INT ROLL_PAGE_LENGTH = 21543311;

    explicit CBRS(const tagBRSINITSTRUCT* init);
    virtual ~CBRS();

    CBRS(const CBRS&) = delete;
    CBRS& operator=(const CBRS&) = delete;

    // Starts the engine: 0, -100 (correction file not loaded), -101 (no
    // correction data), -102 (engine not enabled) or the engine's code.
    int StartBRS();
    // Starts a page: -104 without an engine instance; an engine failure
    // ends the engine.
    int StartPageBRS();
    // Restarts the page with `skip` lines fewer; an engine failure ends the
    // engine.
    int ResetPageBRS(int skip);
    // Ends the engine; 0.
    int EndBRS();

    // Negative codes pass, positive n becomes -(5000 + n).
    static int ConvertBRSError(int code);

    // The banding-correction callback handed to the halftone engine, whose
    // context is the CBRS: forwards the query to the correction engine's
    // instance and answers the engine's code, or -104 without an instance.
    static int GetCorrectionCallback(void* context, BRSCORES_GET_CORRECTION_INFO_tag* info);

    BRSCORE_HANDLE GetHandle() const { return hBRS; }
    CBRSDLL* GetDLL() const { return pBRSDLL; }
    const BRSCORES_CORRECTION_KIND_INFO_tag& GetKindInfo() const { return KindInfo; }
    const BRSCORES_INIT_INFO_tag& GetInitInfo() const { return InitInfo; }
    const BRSCORES_MODE_SELECTION_INFO_tag& GetModeSelection() const { return ModeSelection; }
    const QRF_COMMON& GetCallbacks() const { return Callbacks; }

private:
    // 3 for paper-source code 1 (roll), else 1.
    INT GetPaperSource() const;

    CBRSDLL* pBRSDLL = nullptr;
    BRSCORE_HANDLE hBRS = nullptr;
    INT bRoll = 0;
    INT bLayout[3] = {};
    INT nPaperSourceCode = 0;
    std::string sBRSFile;
    bool bHasBRSFile = false;
    CFILECTRL BRSFile;
    tagBRSENABLE Enable{};
    BRSCORES_CORRECTION_KIND_INFO_tag KindInfo{};
    BRSCORES_INIT_INFO_tag InitInfo{};
    BRSCORES_MODE_SELECTION_INFO_tag ModeSelection{};
    QRF_COMMON Callbacks{};
};
