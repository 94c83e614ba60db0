#include "src/qrcgcore.h"

namespace {

// The print-job core is not part of this build yet: every job is refused, so
// that nothing claims to print.
int unavailableInitJob(HTOLVA3* out, PRTSTRUCT3*, TOLVAOPT*)
{
    if (out != nullptr)
        *out = nullptr;
    return kQrcgCoreUnavailable;
}

int unavailableInitPage(HTOLVA3, HTSTRUCT3*)
{
    return kQrcgCoreUnavailable;
}

int unavailableBandOut(HTOLVA3, RECT*, BANDBMP*, BANDBMP*, RECT*, OSDEP3*)
{
    return kQrcgCoreUnavailable;
}

int unavailableTerminatePageEx(HTOLVA3, TPINFOSTRUCT*)
{
    return kQrcgCoreUnavailable;
}

int unavailableDestroyJob(HTOLVA3)
{
    return kQrcgCoreUnavailable;
}

constexpr QrcgCoreEntries kBuiltin{unavailableInitJob, unavailableInitPage, unavailableBandOut,
                                   unavailableTerminatePageEx, unavailableDestroyJob};

QrcgCoreEntries g_core = kBuiltin;

}  // namespace

const QrcgCoreEntries& qrcg_core()
{
    return g_core;
}

const QrcgCoreEntries& qrcg_core_builtin()
{
    return kBuiltin;
}

void qrcg_core_bind(const QrcgCoreEntries* entries)
{
    g_core = entries != nullptr ? *entries : kBuiltin;
}
