// Entry points of the microweave engine (declared with their records in
// zoth_types.h) and the engine-internal helpers behind them.
#pragma once

#include "microweave/zoth_common.h"
#include "microweave/zoth_types.h"

// Copies the caller's nineteen-slot platform table into the engine's own
// callback record: the seventeen slots in the engine's order (the MW-info
// and MW-param slots null), plus the resource getter with length (slot 14).
void ZothCopyCallbacks(const QRF_COMMON* common, ZOTH_CALLBACKS* out);
