// Linked print-mode resources.
#include "core/linkrsc.h"

#include <cstddef>
#include <cstdint>

#include "core/tvosdep.h"

// ---------------------------------------------------------------------------
// RscLinkResult
// ---------------------------------------------------------------------------

RscLinkResult::RscLinkResult(int capacity)
{
    // A zero or negative capacity leaves lpItems null and nCapacity 0: the list is empty,
    // IsValid() answers true and every Append answers false.
    if (capacity <= 0) {
        return;
    }
    lpItems = static_cast<Item*>(Mem_Alloc(capacity * static_cast<int>(sizeof(Item))));
    if (lpItems != nullptr) {
        // nCapacity is raised only when the allocation succeeded, so Append's bound never covers
        // memory that was not obtained.
        nCapacity = capacity;
    }
}

RscLinkResult::~RscLinkResult()
{
    Mem_Free(lpItems);
}

bool RscLinkResult::Append(short type, short value)
{
    // wCount never exceeds nCapacity, so lpItems[wCount] below always lies inside the room.
    if (wCount >= nCapacity) {
        return false;
    }
    lpItems[wCount].sType = type;
    lpItems[wCount].sValue = value;
    ++wCount;
    return true;
}

short RscLinkResult::GetKeyedValue(short key) const
{
    // Only appended items are searched, front to back, so a key type appended twice answers its
    // first value.
    for (int i = 0; i < wCount; ++i) {
        if (lpItems[i].sType == key) {
            return lpItems[i].sValue;
        }
    }
    return -1;
}

short RscLinkResult::GetIndexedType(short i) const
{
    // The bound is the room, not the count: an index between the count and the capacity reads an
    // item that was never appended.
    if (i < 0 || i >= nCapacity) {
        return -1;
    }
    return lpItems[i].sType;
}

short RscLinkResult::GetIndexedValue(short i) const
{
    if (i < 0 || i >= nCapacity) {
        return -1;
    }
    return lpItems[i].sValue;
}

int RscLinkResult::NextIndex()
{
    // wIndex stops at 0xFFFF instead of wrapping to 0. With a count of 3, stepping from 2 to 3
    // answers 1 and stepping from 3 to 4 answers 0.
    if (wIndex < 0xFFFF) {
        ++wIndex;
    }
    return wIndex <= wCount ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Table access
// ---------------------------------------------------------------------------

namespace {

// The 16-bit words of a table, each read only after its position was checked
// against the table's size.
class TableWords {
public:
    // The size is halved rounding down, so an odd trailing byte is never read as part of a word.
    explicit TableWords(const QrnResourceBlock& block)
        : m_data(block.data()), m_words(block.size() / 2u)
    {
    }

    std::size_t count() const { return m_words; }
    // True when `n` words from `first` lie inside the table.
    bool has(std::size_t first, std::size_t n) const { return first <= m_words && n <= m_words - first; }
    short at(std::size_t i) const
    {
        // Low byte first: bytes 0x34, 0x12 give 0x1234. Going through uint16_t turns 0xFFFF into
        // -1.
        return static_cast<short>(static_cast<std::uint16_t>(m_data[2 * i] | (m_data[2 * i + 1] << 8)));
    }

private:
    const unsigned char* m_data;
    std::size_t m_words;
};

bool SameWord(short a, int b)
{
    // Only the low 16 bits are compared. A table word of -1 therefore equals a target of 65535,
    // and it also equals the -1 that GetLRTargetKey answers for a key type no slot holds.
    return static_cast<WORD>(a) == static_cast<WORD>(b);
}

}  // namespace

// ---------------------------------------------------------------------------
// CLinkRscDLL
// ---------------------------------------------------------------------------

CLinkRscDLL::CLinkRscDLL(char** names, int count) : CRscDLL(names, count) {}

void CLinkRscDLL::FreeRscLinkTable(RscLinkResult* result)
{
    // Deleting null does nothing, which gives FreeRscLinkTable its null rule.
    delete result;
}

short CLinkRscDLL::GetLinkRscLeaf(short id, const CLRKeySet* keys)
{
    // Starts at depth 1, so a value may pass through at most MAX_LEAF_DEPTH tables before -2 is
    // answered.
    return LeafAt(id, keys, 1);
}

short CLinkRscDLL::LeafAt(short id, const CLRKeySet* keys, int depth)
{
    if (depth > MAX_LEAF_DEPTH || keys == nullptr) {
        return -2;
    }
    const QrnResourceBlock block = GetResourceBlock(id, RSC_TYPE_LINK_TABLE);
    if (!block) {
        return -2;
    }
    const TableWords w(block);
    if (!w.has(0, 2)) {
        return -2;
    }
    const short defaultValue = w.at(0);
    const short keyCount = w.at(1);
    // A wrong key count answers -1, not -2. Callers that stop only on -2 keep this -1 as a value.
    if (keyCount != 1 && keyCount != 2) {
        return -1;
    }

    // The key lists: every count is checked before the values are looked at.
    struct KeyList {
        short type;
        std::size_t count;
        std::size_t first;
    } list[2] = {};
    // Layout for one key with three values: words 0 and 1 are the header, word 2 is the type, word
    // 3 is the count 3, words 4 to 6 are the values, and pos ends at 7, where the value table
    // starts.
    std::size_t pos = 2;
    for (int k = 0; k < keyCount; ++k) {
        if (!w.has(pos, 2)) {
            return -2;
        }
        const short n = w.at(pos + 1);
        // A negative count, or a list running past the end, makes the table unreadable before any
        // of its values are used.
        if (n < 0 || !w.has(pos + 2, static_cast<std::size_t>(n))) {
            return -2;
        }
        list[k] = {w.at(pos), static_cast<std::size_t>(n), pos + 2};
        pos += 2 + static_cast<std::size_t>(n);
    }
    // With two keys the value table has N x M words, N being the first list's count and M the
    // second's. With one key it has N words.
    const std::size_t rows = keyCount == 2 ? list[1].count : 1;
    if (!w.has(pos, list[0].count * rows)) {
        return -2;
    }

    std::size_t position[2] = {0, 0};
    for (int k = 0; k < keyCount; ++k) {
        // Each key's job value is looked up by the list's key type. Its first equal entry gives
        // the position, and no equal entry answers the table's default at once, without looking at
        // a second key.
        const int target = keys->GetLRTargetKey(list[k].type);
        std::size_t j = 0;
        while (j < list[k].count && !SameWord(w.at(list[k].first + j), target)) {
            ++j;
        }
        if (j == list[k].count) {
            return defaultValue;
        }
        position[k] = j;
    }
    // With N = 3, a first-key match at 1 and a second-key match at 1, the word read is pos + 1 + 3
    // x 1 = pos + 4.
    const short value = w.at(pos + position[0] + list[0].count * position[1]);
    if (IsLinkValue(value)) {
        // A link is followed into another leaf table one level deeper. Plain values, -1 included,
        // are answered as they stand.
        return LeafAt(value, keys, depth + 1);
    }
    return value;
}

RscLinkResult* CLinkRscDLL::GetLinkRscMultiKey(short id, const CLRKeySet* keys)
{
    if (keys == nullptr) {
        return nullptr;
    }
    RscLinkResult* result = nullptr;
    {
        const QrnResourceBlock block = GetResourceBlock(id, RSC_TYPE_LINK_TABLE);
        if (!block) {
            return nullptr;
        }
        const TableWords w(block);
        // The five header words must exist. Words 0 and 1 are skipped, and words 2 to 4 give R, K
        // and V.
        if (!w.has(0, 5)) {
            return nullptr;
        }
        const short rowCount = w.at(2);
        const short keyCount = w.at(3);
        const short valueCount = w.at(4);
        // R must be positive. K = 0 lets the first row match at once, and V = 0 gives an empty
        // list of capacity 0.
        if (rowCount <= 0 || keyCount < 0 || valueCount < 0) {
            return nullptr;
        }
        const std::size_t k = static_cast<std::size_t>(keyCount);
        const std::size_t v = static_cast<std::size_t>(valueCount);
        const std::size_t r = static_cast<std::size_t>(rowCount);
        // For K = 2 and V = 3, the key types sit at words 5 and 6, the value types at 7 to 9, and
        // rows start at 10, 5 words each.
        const std::size_t rowsFirst = 5 + k + v;
        if (!w.has(5, k + v) || !w.has(rowsFirst, r * (k + v))) {
            return nullptr;
        }

        std::size_t match = r;
        // The search stops at the first matching row. match still equal to r means no row matched.
        for (std::size_t row = 0; row < r && match == r; ++row) {
            const std::size_t first = rowsFirst + row * (k + v);
            bool matches = true;
            for (std::size_t key = 0; key < k && matches; ++key) {
                const short wanted = w.at(first + key);
                // A -1 in a row matches any job value. Otherwise the row's word is compared with
                // the job's value for the key type in the header at 5 + key.
                matches = wanted == -1 || SameWord(wanted, keys->GetLRTargetKey(w.at(5 + key)));
            }
            if (matches) {
                match = row;
            }
        }
        if (match == r) {
            return nullptr;
        }

        result = new RscLinkResult(valueCount);
        if (!result->IsValid()) {
            delete result;
            return nullptr;
        }
        // Skips the K key words of the matching row to reach its first value.
        const std::size_t first = rowsFirst + match * (k + v) + k;
        for (std::size_t j = 0; j < v; ++j) {
            short value = w.at(first + j);
            if (IsLinkValue(value)) {
                // A link value is resolved as a leaf from depth 1. -2 drops the whole row and
                // answers null, while a -1 from a bad key count is stored as the value.
                value = LeafAt(value, keys, 1);
                if (value == -2) {
                    delete result;
                    return nullptr;
                }
            }
            // Append cannot run out of room here: the capacity is V and exactly V items are
            // appended.
            result->Append(w.at(5 + k + j), value);
        }
    }
    return result;
}

RscLinkResult* CLinkRscDLL::GetRscLinkTable(short section, const CLRKeySet* keys)
{
    if (keys == nullptr) {
        return nullptr;
    }
    // One slot more than MAX_SECTION_ITEMS is allocated, but every Append below is refused once
    // the count reaches MAX_SECTION_ITEMS.
    RscLinkResult* result = new RscLinkResult(MAX_SECTION_ITEMS + 1);
    if (!result->IsValid()) {
        delete result;
        return nullptr;
    }
    // Every failure path goes through fail, which frees the partial list, so the caller gets
    // either a complete list or null.
    auto fail = [&]() -> RscLinkResult* {
        delete result;
        return nullptr;
    };

    short id = section;
    for (long visited = 0;; ++visited) {
        // After MAX_CHAIN_ELEMENTS elements the chain is taken as cyclic and the whole section
        // fails.
        if (visited >= MAX_CHAIN_ELEMENTS) {
            return fail();
        }
        short next = -1;
        {
            const QrnResourceBlock block = GetResourceBlock(id, RSC_TYPE_LINK_TABLE);
            if (!block) {
                return fail();
            }
            const TableWords w(block);
            if (!w.has(0, 3)) {
                return fail();
            }
            const short keyType = w.at(0);
            short value = w.at(1);
            next = w.at(2);
            // A non-zero key type adds one pair. A link in its value is resolved as a leaf first,
            // and -2 fails the section.
            if (keyType != 0) {
                if (IsLinkValue(value)) {
                    value = LeafAt(value, keys, 1);
                    if (value == -2) {
                        return fail();
                    }
                }
                if (result->GetCount() >= MAX_SECTION_ITEMS || !result->Append(keyType, value)) {
                    return fail();
                }
            } else {
                // A key type of 0 must carry a link to a multi-key table; a plain value fails the
                // section.
                if (!IsLinkValue(value)) {
                    return fail();
                }
                RscLinkResult* row = GetLinkRscMultiKey(value, keys);
                // Null from the multi-key lookup, whether because no row matched or because the
                // table was unreadable, adds nothing, and the chain goes on to the next element.
                if (row != nullptr) {
                    for (int i = 0; i < row->GetCount(); ++i) {
                        if (result->GetCount() >= MAX_SECTION_ITEMS ||
                            !result->Append(row->GetIndexedType(static_cast<short>(i)),
                                            row->GetIndexedValue(static_cast<short>(i)))) {
                            delete row;
                            return fail();
                        }
                    }
                    delete row;
                }
            }
        }
        // A next id of -1 ends the chain. The list is answered with its read index still at 0.
        if (next == -1) {
            return result;
        }
        id = next;
    }
}
