/*
 * Keeps the core entry table in use, which starts as the built-in table. qrcg_core_bind copies
 * another table over it, or restores the built-in entries when given null.
 */
#include "src/qrcgcore.h"

#include "core/muroapi2.h"

namespace {

// The library's own print-job core.
constexpr QrcgCoreEntries kBuiltin{::InitJob, ::InitPage, ::BandOut, ::TerminatePageEx, ::DestroyJob};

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
