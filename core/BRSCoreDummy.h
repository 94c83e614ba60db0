// Entry points of the banding-correction engine. In this build the engine
// is a stub: every entry answers 0 and does nothing; BRSCore_Start writes
// no handle.
#pragma once

#include "core/win_def.h"
#include "microweave/zoth_types.h"

using BRSCORE_HANDLE = void*;

// What to correct: the correction data, the print mode, whether the second
// mode word was 0, and the paper source (3 roll, 1 otherwise).
struct BRSCORES_CORRECTION_KIND_INFO_tag {
    void* lpCorrectData;
    INT nMode;
    INT bMode2Clear;
    INT nReserved;
    INT nPaperSource;
};

// The page length in printer lines.
struct BRSCORES_INIT_INFO_tag {
    INT nPageLength;
};

// How the engine learns the microweave state.
struct BRSCORES_MODE_SELECTION_INFO_tag {
    INT nSelection;  // 1
    void* lpEnable;  // the two enable words
    INT nReserved1;
    INT nReserved2;
};

// A correction query of the binarizer; its layout belongs to the engine.
struct BRSCORES_GET_CORRECTION_INFO_tag;

int BRSCore_Start(BRSCORE_HANDLE* handle, BRSCORES_CORRECTION_KIND_INFO_tag* kind,
                  BRSCORES_INIT_INFO_tag* init, BRSCORES_MODE_SELECTION_INFO_tag* mode, QRF_COMMON* common);
void BRSCore_End(BRSCORE_HANDLE handle);
int BRSCore_GetCorrection(BRSCORE_HANDLE handle, BRSCORES_GET_CORRECTION_INFO_tag* info);
int BRSCore_GetCorrectionEx(BRSCORE_HANDLE handle, BRSCORES_GET_CORRECTION_INFO_tag* info, int option);
int BRSCore_PageInit(BRSCORE_HANDLE handle);
int BRSCore_ResetPageInfo(BRSCORE_HANDLE handle, BRSCORES_INIT_INFO_tag* init);
int BRSCore_TblExpansion();
int BRSCore_GetMemorySize();
