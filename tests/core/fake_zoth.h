// Recording stand-in of the microweave engine's entry points, bound through
// the engine's function table.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/zothdll.h"
#include "microweave/zoth_types.h"

namespace fakezoth {

// Fake microweave engine: ten free functions, packed by entries() in table order, log each call
// into a static State and answer from its fields, which all default to success except getSize. The
// int-returning entries that take an instance answer a fixed nonzero code for a null one before
// the configured answer, while EndJob and AbortJob log it under a "(null)" name. Inputs are copied
// into State so tests can inspect what the core passed, and GetValue answers from the configured
// minimum length, switching positions and head flags. reset() restores every default.
struct State {
    std::vector<std::string> calls;
    // Answers of the entries (0 = success).
    int startJob = 0;
    int startPage = 0;
    int endPage = 0;
    int drawData = 0;
    int getValue = 0;
    int setValue = 0;
    int getSize = 532;       // ZOTH_GetResourceDataSize
    // Written to the caller only when getSize is 0.
    unsigned int size = 0;   // its size answer
    int decompress = 0;
    // What the entries saw.
    ZOTHS_IDENTIFIER identifier{};
    ZOTHS_PRINTDATA_INFO printData{};
    ZOTHS_OPTION option{};
    QRF_COMMON common{};
    std::vector<ZOTHS_RASTERDATA> rasters;
    int leftOffset = 0;
    // StartPage copies exactly 32 bytes here from the caller's buffer.
    signed char colors[32] = {};
    int lastSetValue = 0;
    int lastSetId = 0;
    // Answers of ZOTH_GetValue.
    ZOTHS_VALUE value{7, 9};
    int minimumLength = 1234;
    // GetValue hands out a pointer into this vector, valid until it changes or reset() runs; empty
    // gives a null pointer.
    std::vector<int> positions;
    std::vector<signed char> heads{1, 0, 1};
    ZOTHS_USE_HEAD useHead{};
    int instanceToken = 0;
};

inline State& state()
{
    static State s;
    return s;
}

inline void reset() { state() = State{}; }

// The address of instanceToken is the instance every successful StartJob returns.
inline ZOTH_INSTANCE_DEF* token() { return reinterpret_cast<ZOTH_INSTANCE_DEF*>(&state().instanceToken); }

// All four inputs are copied before startJob is checked, so they are captured even on failure;
// every pointer must be non-null. On failure instance and value stay unwritten.
inline int StartJob(ZOTH_INSTANCE_DEF** instance, ZOTHS_IDENTIFIER* identifier,
                    ZOTHS_PRINTDATA_INFO* data, ZOTHS_OPTION* option, ZOTHS_VALUE* value,
                    QRF_COMMON* common)
{
    State& s = state();
    s.calls.push_back("StartJob");
    s.identifier = *identifier;
    s.printData = *data;
    s.option = *option;
    s.common = *common;
    if (s.startJob != 0) {
        return s.startJob;
    }
    *instance = token();
    *value = s.value;
    return 0;
}

inline void EndJob(ZOTH_INSTANCE_DEF* instance)
{
    state().calls.push_back(instance == nullptr ? "EndJob(null)" : "EndJob");
}

inline int StartPage(ZOTH_INSTANCE_DEF* instance, int left, signed char* colors)
{
    State& s = state();
    s.calls.push_back("StartPage");
    s.leftOffset = left;
    // colors must hold at least 32 bytes.
    std::memcpy(s.colors, colors, 32);
    // The call is logged before the null check, so a null instance still appears in calls.
    return instance == nullptr ? 1 : s.startPage;
}

inline int EndPage(ZOTH_INSTANCE_DEF* instance)
{
    state().calls.push_back("EndPage");
    return instance == nullptr ? 2 : state().endPage;
}

inline int DrawData(ZOTH_INSTANCE_DEF* instance, ZOTHS_RASTERDATA* raster)
{
    State& s = state();
    s.calls.push_back("DrawData");
    if (instance == nullptr) {
        return 3;
    }
    s.rasters.push_back(*raster);
    return s.drawData;
}

inline void AbortJob(ZOTH_INSTANCE_DEF* instance)
{
    state().calls.push_back(instance == nullptr ? "AbortJob(null)" : "AbortJob");
}

// Checks run in order: null instance or out answers 22, then a nonzero getValue is answered, then
// an unknown id answers 22. Only the three ids below write to out.
inline int GetValue(ZOTH_INSTANCE_DEF* instance, int id, void* out)
{
    State& s = state();
    s.calls.push_back("GetValue " + std::to_string(id));
    if (instance == nullptr || out == nullptr) {
        return 22;
    }
    if (s.getValue != 0) {
        return s.getValue;
    }
    switch (id) {
    case ZOTH_VALUE_MINIMUM_LENGTH:
        *static_cast<int*>(out) = s.minimumLength;
        break;
    case ZOTH_VALUE_SWITCHING_POSITION: {
        auto* answer = static_cast<ZOTHS_SWITCHING_POSITION*>(out);
        answer->count = static_cast<int>(s.positions.size());
        answer->positions = s.positions.empty() ? nullptr : s.positions.data();
        break;
    }
    // out is taken as a ZOTHS_USE_HEAD** and receives the address of State's useHead, refreshed
    // from heads on each call.
    case ZOTH_VALUE_USE_HEAD:
        s.useHead.count = static_cast<int>(s.heads.size());
        s.useHead.use = s.heads.data();
        *static_cast<ZOTHS_USE_HEAD**>(out) = &s.useHead;
        break;
    default:
        return 22;
    }
    return 0;
}

inline int SetValue(ZOTH_INSTANCE_DEF* instance, int id, void* in)
{
    State& s = state();
    s.calls.push_back("SetValue " + std::to_string(id));
    if (instance == nullptr || in == nullptr) {
        return 20;
    }
    s.lastSetId = id;
    // in is read as an int whatever the id.
    s.lastSetValue = *static_cast<int*>(in);
    return s.setValue;
}

// A non-null work buffer answers 509 before anything is written. The expansion runs only when
// decompress is 0 and length is at least 10, which keeps the payload length above zero for the
// modulo. With length 12 and dst_length 15, bytes 0 to 8 are copied, byte 4 is cleared, and bytes
// 9 to 14 become src[9], src[10], src[11], src[9], src[10], src[11]. dst must hold at least nine
// bytes and dst_length.
inline int Decompress(unsigned char* src, unsigned int length, unsigned char* dst,
                      unsigned int dst_length, unsigned char* work, QRF_COMMON*)
{
    State& s = state();
    s.calls.push_back("Decompress");
    if (work != nullptr) {
        return 509;
    }
    // Stand-in expansion: the header with its method byte cleared, then the
    // payload repeated up to the destination's length.
    if (s.decompress == 0 && length >= 10) {
        std::memcpy(dst, src, 9);
        dst[4] = 0;
        for (unsigned int i = 9; i < dst_length; ++i) {
            dst[i] = src[9 + (i - 9) % (length - 9)];
        }
    }
    return s.decompress;
}

// The size is written only when the configured answer is 0; with the default 532 the caller's size
// stays unchanged.
inline int GetSize(unsigned char*, unsigned int, unsigned int* size)
{
    State& s = state();
    s.calls.push_back("GetSize");
    if (s.getSize == 0) {
        *size = s.size;
    }
    return s.getSize;
}

inline ZOTHDLL_ENTRY entries()
{
    return ZOTHDLL_ENTRY{StartJob, EndJob,   StartPage, EndPage,    DrawData,
                         AbortJob, GetValue, SetValue,  Decompress, GetSize};
}

}  // namespace fakezoth
