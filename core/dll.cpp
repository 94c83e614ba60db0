// Base of the engine function tables.
#include "core/dll.h"

// A single name is passed to the list constructor as a one-element array.
CDLL::CDLL(const char* name) : CDLL(&name, 1) {}

CDLL::CDLL(const char* const* names, int count)
{
    if (names == nullptr || count <= 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        // A null entry is stored as an empty string, so indices stay aligned with the caller's
        // array.
        lppszNames.emplace_back(names[i] != nullptr ? names[i] : "");
    }
    // nNames stays 0 for a null array or a non-positive count, and GetName then answers null for
    // every index.
    nNames = count;
}

int CDLL::Load(char*)
{
    return 0;
}

void* CDLL::GetInstanceHandle(int)
{
    return nullptr;
}

const char* CDLL::GetName(int index) const
{
    if (index < 0 || index >= nNames) {
        return nullptr;
    }
    return lppszNames[static_cast<std::size_t>(index)].c_str();
}
