// Linked print-mode resources.
//
// The print mode's parameters are kept in type-3000 link tables that select
// each value by the job's attributes. A section is a chain of elements, each
// a (key type, value) pair whose value may be a link to a leaf table, or a
// link to a multi-key table whose matching row adds several pairs at once.
// All words of the tables are 16-bit little-endian.
//
// Chain element: key type (0 for a multi-key element), value or link, id of
// the next element (-1 ends the chain).
// Leaf table: default value, key count K (1 or 2), per key its type, its
// value count n and the n values, then the value table (N values for one
// key, N x M for two, position (j, k) at j + N x k).
// Multi-key table: two unread words, row count R, key count K, value count
// V, the K key types, the V value types, then R rows of K key values (-1
// matches anything) and V values.
//
// Every table is read with its size: a table whose counts run past its end
// is treated as unreadable.
#pragma once

#include "core/lrkeyset.h"
#include "core/rscdll.h"
#include "core/win_def.h"

// Resource type of the link tables.
constexpr int RSC_TYPE_LINK_TABLE = 3000;

// A 16-bit table value is a link to another link table when (v + 1), taken
// as an unsigned 16-bit number, exceeds 20001: 20001 to 32767 and -32768 to
// -2. -1 and 0 to 20000 are plain values.
constexpr bool IsLinkValue(short v)
{
    return static_cast<WORD>(v + 1) > 20001;
}

// A list of (key type, value) items with a read index.
class RscLinkResult {
public:
    struct Item {
        SHORT sType;
        SHORT sValue;
    };

    // Room for `capacity` zero-filled items. IsValid() tells whether the
    // room could be allocated.
    explicit RscLinkResult(int capacity);
    virtual ~RscLinkResult();

    RscLinkResult(const RscLinkResult&) = delete;
    RscLinkResult& operator=(const RscLinkResult&) = delete;

    bool IsValid() const { return lpItems != nullptr || nCapacity == 0; }
    int GetCapacity() const { return nCapacity; }
    WORD GetCount() const { return wCount; }

    // Appends an item; false when the list is full.
    bool Append(short type, short value);

    // The value of the first item of that key type, or -1 when none.
    short GetKeyedValue(short key) const;
    // Item i (-1 outside the list's room).
    short GetIndexedType(short i) const;
    short GetIndexedValue(short i) const;
    // The item at the read index.
    short GetCurType() const { return GetIndexedType(static_cast<short>(wIndex)); }
    short GetCurValue() const { return GetIndexedValue(static_cast<short>(wIndex)); }
    void ResetIndex() { wIndex = 0; }
    // Advances the read index; 1 while the new index is at most the count.
    int NextIndex();
    // 1 while the read index is below the count.
    int IsMoreElement() const { return wIndex < wCount ? 1 : 0; }
    WORD GetIndex() const { return wIndex; }

private:
    Item* lpItems = nullptr;
    int nCapacity = 0;
    WORD wCount = 0;
    WORD wIndex = 0;
};

class CLinkRscDLL : public CRscDLL {
public:
    // Items a section's list may hold.
    static constexpr int MAX_SECTION_ITEMS = 99;
    // Leaf tables one value may pass through: a longer chain of links (a
    // cycle in a damaged file) answers -2.
    static constexpr int MAX_LEAF_DEPTH = 32;
    // Elements one section may pass through. Ids are 16 bits, so a chain
    // without a cycle never comes near this.
    static constexpr long MAX_CHAIN_ELEMENTS = 65536;

    CLinkRscDLL(char** names, int count);
    ~CLinkRscDLL() override = default;

    // The resolved list of a section (read index 0), or null. Released with
    // FreeRscLinkTable.
    RscLinkResult* GetRscLinkTable(short section, const CLRKeySet* keys);
    // The value a leaf table selects; -2 when the table is missing or
    // unreadable (or its links run deeper than MAX_LEAF_DEPTH), -1 for a key
    // count other than 1 or 2.
    short GetLinkRscLeaf(short id, const CLRKeySet* keys);
    // The first matching row of a multi-key table as a list of capacity V,
    // or null.
    RscLinkResult* GetLinkRscMultiKey(short id, const CLRKeySet* keys);
    // Destroys a list (null is ignored).
    void FreeRscLinkTable(RscLinkResult* result);

private:
    short LeafAt(short id, const CLRKeySet* keys, int depth);
};
