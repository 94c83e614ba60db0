// Base of the engine function tables.
#pragma once

#include <string>
#include <vector>

// An engine is reached through a table of its entry points. Every engine is
// part of this library, so the file names a table is built with are kept
// for reference only and nothing is ever loaded.
class CDLL {
public:
    CDLL() = default;
    explicit CDLL(const char* name);
    CDLL(const char* const* names, int count);
    virtual ~CDLL() = default;

    CDLL(const CDLL&) = delete;
    CDLL& operator=(const CDLL&) = delete;

    // Nothing to load: 0.
    int Load(char* name);
    // No module handles: null.
    void* GetInstanceHandle(int index);

    int GetNameCount() const { return nNames; }
    // The index-th file name, or null.
    const char* GetName(int index) const;

protected:
    int nNames = 0;
    std::vector<std::string> lppszNames;
};
