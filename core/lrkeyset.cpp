// The job attributes that the linked print-mode tables select their values
// by.
#include "core/lrkeyset.h"

#include <cstddef>

namespace {

struct SlotDef {
    short keyType;
    int defaultValue;
};

// Key type and default of each slot, in slot order. Slot 50 has no key type
// of its own (it feeds the colour-case rule), slot 65 answers two.
constexpr short NO_KEY_TYPE = -32768;

constexpr SlotDef kSlots[CLRKeySet::SLOT_COUNT] = {
    {10, -1},    {1, -1},     {2, -1},     {60, -1},    {61, -1},    {3, -1},
    {4, -1},     {5, -1},     {7, -1},     {8, -1},     {9, -1},     {6, -1},
    {11, -1},    {12, -1},    {13, 0},     {14, -1},    {15, -1},    {16, -1},
    {17, -1},    {18, -1},    {19, -1},    {20, -1},    {21, -1},    {10100, -1},
    {10101, -1}, {47, -1},    {48, 0},     {49, -1},    {50, -1},    {51, 0},
    {52, -1},    {55, 0},     {53, -1},    {54, -1},    {56, 0},     {57, -1},
    {58, -1},    {59, 0},     {66, 0},     {62, 0},     {63, 0},     {64, -1},
    {65, -1},    {0, -1},     {10002, -1}, {20000, -1}, {20001, -1}, {20002, -1},
    {20003, -1}, {20004, -1}, {NO_KEY_TYPE, 0}, {11000, -1}, {11018, 0}, {11019, -1},
    {11020, -1}, {11021, -1}, {10102, -1}, {10000, -1}, {11025, -1}, {11035, -1},
    {11036, -1}, {11037, -1}, {12102, -1}, {13001, -1}, {2001, -1},  {1001, -1},
};

// Key types that answer the section id of the colour case.
constexpr short KEY_TYPE_COLOR_SECTION_A = 1000;
constexpr short KEY_TYPE_COLOR_SECTION_B = 2000;
// The second key type of the page's colour correction.
constexpr short KEY_TYPE_PAGE_COLOR_CORR_B = 2002;

}  // namespace

CLRKeySet::CLRKeySet() : m_slot{}
{
    Init();
}

void CLRKeySet::Init()
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        m_slot[i] = kSlots[i].defaultValue;
    }
}

void CLRKeySet::InitInkSetData()
{
    for (int i = 0; i < INK_SET_SLOTS; ++i) {
        m_slot[SLOT_INK_SET_0 + i] = -1;
    }
}

void CLRKeySet::SetValue(int slot, int value)
{
    if (slot >= 0 && slot < SLOT_COUNT) {
        m_slot[slot] = value;
    }
}

int CLRKeySet::GetValue(int slot) const
{
    if (slot < 0 || slot >= SLOT_COUNT) {
        return -1;
    }
    return m_slot[slot];
}

int CLRKeySet::GetLRTargetKey(short keyType) const
{
    if (keyType == KEY_TYPE_COLOR_SECTION_A || keyType == KEY_TYPE_COLOR_SECTION_B) {
        if (static_cast<SHORT>(m_slot[SLOT_PRT_FORMAT]) == 0) {
            return 20520;
        }
        if (static_cast<SHORT>(m_slot[SLOT_MWTYPE_7]) == 1) {
            return 20540;
        }
        if (static_cast<SHORT>(m_slot[SLOT_EXOPT_18]) == 1) {
            return 20560;
        }
        return 20500;
    }
    int slot = -1;
    if (keyType == KEY_TYPE_PAGE_COLOR_CORR_B) {
        slot = SLOT_PAGE_COLOR_CORR;
    } else {
        for (int i = 0; i < SLOT_COUNT; ++i) {
            if (i != SLOT_MWTYPE_7 && kSlots[i].keyType == keyType) {
                slot = i;
                break;
            }
        }
    }
    if (slot < 0) {
        return -1;
    }
    return static_cast<WORD>(m_slot[slot]);
}
