/*
 * Scans a table of fixed-size records in order and returns the first record whose leading 32-bit
 * key equals the one asked for. It returns null for a missing table, no records, records too small
 * for a key, or no match.
 */
#include "src/resource/resource.h"

#include <cstring>

const void* resource_select_from(const QueryTableInfo* table, std::int32_t key)
{
    if (table == nullptr || table->address == nullptr || table->numberof_record <= 0 ||
        table->sizeof_record < static_cast<int>(sizeof(std::int32_t)))
        return nullptr;
    const auto* base = static_cast<const unsigned char*>(table->address);
    for (int i = 0; i < table->numberof_record; ++i) {
        const unsigned char* record = base + static_cast<std::size_t>(i) * static_cast<std::size_t>(table->sizeof_record);
        std::int32_t k = 0;
        // memcpy reads the key without assuming the record start is aligned for an int32, since
        // records may be any size of four bytes or more.
        std::memcpy(&k, record, sizeof k);
        if (k == key)
            return record;
    }
    return nullptr;
}
