// Container reader of the engine's compressed resources.
//
// Container (little-endian):
//   0   8  signature 7A CF 86 5C 7D 90 3C B9 (data) or ... 3C BA (planar LUT)
//   8   4  stream length L: the bytes from offset 12 to the end of the stream
//   12  4  decoded length N, the first four bytes of the stream
//   16     the bit stream (engine/HVN8slh2r.h)
// A resource without the signature is handed back unchanged. A planar LUT is
// a LUT resource whose cells were stored plane by plane; it is put back into
// cell order after decoding.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8slh2r.h"

inline constexpr std::int32_t HVN_ERR_DECOMP_NO_MEMORY = 3201;
inline constexpr std::int32_t HVN_ERR_DECOMP_NULL = 3202;
inline constexpr std::int32_t HVN_DECOMP_REFUSED = -200;
inline constexpr std::int32_t HVN_DECOMP_BAD_PLANAR_LUT = -300;

// Largest decoded length a container may announce.
inline constexpr DWORD kHVNDeCompMaxExpanded = 256u * 1024u * 1024u;
// Zero bytes kept after every decoded resource.
inline constexpr DWORD kHVNDeCompTailBytes = 24;

// Allocates the decoder work area from the memory manager: 0; 3202 for a null
// argument; 3201 when the allocation fails.
std::int32_t HVNDeCompNew(HVNDeCompContext** work, HVNMemMgr* mgr);
// Releases it: the memory manager's result; 3202 for a null argument.
std::int32_t HVNDeCompDelete(HVNDeCompContext* work, HVNMemMgr* mgr);

// Reads the `size` bytes of a resource. Without the container signature,
// *result is `resource` itself and *resultSize is `size`. A container is
// decoded into N + 24 zeroed bytes from the memory manager (*result, with
// *resultSize = N). Answers 0; -200 for a null argument or a container that
// does not hold together (lengths outside the resource, N above 256 MiB, a
// stream that does not decode to N bytes); -300 for a malformed planar LUT;
// 3201 when an allocation fails. On failure nothing stays allocated.
std::int32_t HVNDeComp(HVNDeCompContext* work, BYTE* resource, DWORD size, BYTE** result,
                       DWORD* resultSize, HVNMemMgr* mgr);

// Puts the cells of a decoded planar LUT of `count` bytes back into cell
// order. `data` must be followed by 24 readable bytes (the decoded buffer's
// zero tail). 0; -300 for a malformed LUT; 3201 when the temporary area
// cannot be allocated.
std::int32_t HVNDeCompPlanarToCells(BYTE* data, DWORD count, HVNMemMgr* mgr);
