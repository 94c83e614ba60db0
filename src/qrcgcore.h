// The print-job core as the driver interface reaches it: the five entries of
// the core's interface that a job uses, called through one table so that the
// interface can be exercised against a recorded core. Internal to the
// library.
#pragma once

#include "core/tvosdep.h"

class CTolva;
using HTOLVA3 = CTolva*;

struct QrcgCoreEntries {
    int (*InitJob)(HTOLVA3* out, PRTSTRUCT3* job, TOLVAOPT* option);
    int (*InitPage)(HTOLVA3 handle, HTSTRUCT3* page);
    int (*BandOut)(HTOLVA3 handle, RECT* lpClipRect, BANDBMP* inBMP, BANDBMP* atBMP, RECT* lpBandRect,
                   OSDEP3* lpOsDep);
    int (*TerminatePageEx)(HTOLVA3 handle, TPINFOSTRUCT* tpinfo);
    int (*DestroyJob)(HTOLVA3 handle);
};

// What the built-in core answers while it cannot run a job.
constexpr int kQrcgCoreUnavailable = -9999;

// The entries in use.
const QrcgCoreEntries& qrcg_core();

// Binds another core (null: the built-in one again). The table is copied.
void qrcg_core_bind(const QrcgCoreEntries* entries);

// The built-in core.
const QrcgCoreEntries& qrcg_core_builtin();
