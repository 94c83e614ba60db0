// Tone adjustment of a monochrome-photo LUT for the user's monochrome-photo
// settings, in double precision: a tone curve by which the rows are
// resampled, a colour tone that scales the inks of colour codes 1 to 5, and
// a total-ink limit. This file is built without floating-point contraction so
// that results do not depend on the machine's fused multiply-add.
#pragma once

#include "core/win_def.h"
#include "engine/HVN8ESCP2LutMNPH.h"

struct HVNMemMgr;

// 0 on success, 1 on any failure (no detail code); rewrites the table's
// values in place. Tables of fewer than 256 rows are refused.
LONG HVNAdjustColorMNPH(HVNESCP2LutMNPHTable* table, const HVNMnphSettings* settings,
                        HVNMemMgr* mgr);
// Sorts six positions ascending and moves each rate with its position
// (adjacent exchanges, only of a strictly greater earlier entry).
void mnph_sort(LONG* positions, LONG* rates);
