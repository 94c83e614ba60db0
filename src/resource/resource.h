// Lookup in the fixed-size record tables compiled into the library. Every
// record begins with its 32-bit key.
#pragma once

#include <cstddef>
#include <cstdint>

struct QueryTableInfo {
    const void* address;      // the first record
    int numberof_record;
    int sizeof_record;        // bytes per record, at least the key's 4
};

// The first record whose leading int32 equals `key`, or null (also for a
// table without records or with records too small to hold a key).
const void* resource_select_from(const QueryTableInfo* table, std::int32_t key);
