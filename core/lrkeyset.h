// The job attributes that the linked print-mode tables select their values
// by.
//
// A link table names an attribute by its key type; the key set holds one
// 32-bit slot per attribute, filled by the print mode for the section it is
// about to resolve, and answers the slot's low 16 bits.
#pragma once

#include "core/win_def.h"

class CLRKeySet {
public:
    // Slot numbers. Each slot answers the key type listed beside it.
    enum Slot : int {
        SLOT_PRT_FORMAT = 0,          // key type 10
        SLOT_MEDIA_TYPE = 1,          // 1
        SLOT_PAPER_ID = 2,            // 2
        SLOT_SRC_RES_X = 3,           // 60
        SLOT_SRC_RES_Y = 4,           // 61
        SLOT_PRT_RES_X = 5,           // 3
        SLOT_PRT_RES_Y = 6,           // 4
        SLOT_BIN_ID = 7,              // 5
        SLOT_MWTYPE_0 = 8,            // 7
        SLOT_MWTYPE_1 = 9,            // 8
        SLOT_MWTYPE_2 = 10,           // 9
        SLOT_BIT_P_COLOR = 11,        // 6
        SLOT_LUT_FORMAT = 12,         // 11
        SLOT_TRIM_LEFT_MARGIN = 13,   // 12
        SLOT_BORDERLESS = 14,         // 13
        SLOT_CUT_ADJUST = 15,         // 14
        SLOT_INK_SET_0 = 16,          // 15 .. 21 in slots 16 .. 22
        SLOT_KEY_10100 = 23,          // 10100
        SLOT_KEY_10101 = 24,          // 10101
        SLOT_SHEET_KIND = 25,         // 47
        SLOT_EXOPT_21 = 26,           // 48
        SLOT_DRY_KIND = 27,           // 49
        SLOT_ONE = 28,                // 50
        SLOT_EXOPT_24 = 29,           // 51
        SLOT_MWTYPE_3 = 30,           // 52
        SLOT_MWTYPE_8 = 31,           // 55
        SLOT_PLATEN_GAP = 32,         // 53
        SLOT_FEED_ROLLER = 33,        // 54
        SLOT_EXOPT_18 = 34,           // 56
        SLOT_MWTYPE_10 = 35,          // 57
        SLOT_MWTYPE_13 = 36,          // 58
        SLOT_MWTYPE_14 = 37,          // 59
        SLOT_MWTYPE_11 = 38,          // 66
        SLOT_EXOPT2_0 = 39,           // 62
        SLOT_EXOPT2_1 = 40,           // 63
        SLOT_MWTYPE_12 = 41,          // 64
        SLOT_EXOPT2_4 = 42,           // 65
        SLOT_COLOR_MODE = 43,         // 0
        SLOT_KEY_10002 = 44,          // 10002
        SLOT_KEY_20000 = 45,          // 20000
        SLOT_KEY_20001 = 46,          // 20001
        SLOT_KEY_20002 = 47,          // 20002
        SLOT_KEY_20003 = 48,          // 20003
        SLOT_SN_SELECT = 49,          // 20004
        SLOT_MWTYPE_7 = 50,           // no key type: read by the rule of 1000 and 2000
        SLOT_KEY_11000 = 51,          // 11000
        SLOT_KEY_11018 = 52,          // 11018
        SLOT_KEY_11019 = 53,          // 11019
        SLOT_KEY_11020 = 54,          // 11020
        SLOT_KEY_11021 = 55,          // 11021
        SLOT_KEY_10102 = 56,          // 10102
        SLOT_KEY_10000 = 57,          // 10000
        SLOT_KEY_11025 = 58,          // 11025
        SLOT_KEY_11035 = 59,          // 11035
        SLOT_KEY_11036 = 60,          // 11036
        SLOT_KEY_11037 = 61,          // 11037
        SLOT_KEY_12102 = 62,          // 12102
        SLOT_PAGE_MARGIN = 63,        // 13001
        SLOT_KEY_11038 = 64,          // 2001
        SLOT_PAGE_COLOR_CORR = 65,    // 1001 and 2002
        SLOT_COUNT = 66,
    };

    static constexpr int INK_SET_SLOTS = 7;

    // Every slot at its default.
    CLRKeySet();
    virtual ~CLRKeySet() = default;

    // Sets every slot to its default.
    void Init();
    // Sets the seven ink-set slots to -1.
    void InitInkSetData();

    // Stores a value in a slot (a slot outside the set is ignored).
    void SetValue(int slot, int value);
    // The value stored in a slot (-1 outside the set).
    int GetValue(int slot) const;

    // The job's value for a key type: the low 16 bits of its slot, as an
    // unsigned number; the section id of the job's colour case for the key
    // types 1000 and 2000; -1 for a key type that no slot answers.
    int GetLRTargetKey(short keyType) const;

private:
    INT m_slot[SLOT_COUNT];
};
