// The platform callback table that the print-job core hands to the microweave
// engine (declared with the rest of the engine's interface), and the engine's
// own callback record that every module of the engine keeps a pointer to.
#pragma once

#include <cstddef>

#include "microweave/zoth_types.h"

// Get resource with its length (QRF_COMMON slot 14): the expanded type-4000
// resource with that id, or null; *length receives its size in bytes. The
// slot may be null: the model resource reader then takes the resource from
// the plain getter and bounds its reads by the length the expanded block's
// header states.
using ZOTH_GetResourceSizedFunc = QRF_GetResourceSizedFunc;

// The MW-info and MW-param callbacks (never supplied by the print-job core:
// only the missing-nozzle complement calls them, and a caller that runs it
// supplies both). A zero answer is a failure.
//   MW-info (kind, data): kind 2 hands over the neighbour complement list
//     (NHC_LIST).
//   MW-param (request, argument, out): request 0 stores a pointer to the
//     host's loss report (CCMN_LOSS_REPORT, or null) into *out.
using ZOTH_SendMWInfoFunc = int (*)(int kind, void* data);
using ZOTH_GetMWParamFunc = int (*)(int request, int argument, void* out);

// The engine's callback record: seventeen slots in this order, copied from
// the caller's QRF_COMMON when a job starts, then the engine's own
// extension. Every module keeps a pointer to it and calls the platform only
// through it.
//
// Contracts the engine relies on: alloc answers a zero-filled block or null
// (null also for size 0); free is never given null; getResourceSized (the
// extension, optional) answers the expanded resource and its length, and
// the block goes back through freeResource with the same context; when it
// is null, getResource answers the whole expanded block, header included.
struct ZOTH_CALLBACKS {
  QRF_AllocFunc alloc;                // 0
  QRF_FreeFunc free;                  // 1
  QRF_CopyFunc copy;                  // 2
  QRF_SetFunc set;                    // 3
  QRF_SearchFunc memSearch;           // 4 leading zero bytes
  QRF_SearchFunc memRSearch;          // 5 trailing zero bytes
  QRF_ReallocFunc realloc;            // 6 never called
  QRF_MoveFunc move;                  // 7 never called
  QRF_GetResourceFunc getResource;    // 8
  QRF_FreeResourceFunc freeResource;  // 9
  void* resourceContext;              // 10 (core path)
  void* secondContext;                // 11 (transform path)
  QRF_SendFunc send;                  // 12
  void* sendContext;                  // 13
  ZOTH_SendMWInfoFunc mwInfo;         // 14 always null
  ZOTH_GetMWParamFunc mwParam;        // 15 always null
  QRF_DebugLogFunc debugLog;          // 16 copied, never called
  // Extension: get resource with its length (see ZOTH_GetResourceSizedFunc).
  ZOTH_GetResourceSizedFunc getResourceSized;
};

// Allocation helpers over the record: typed, zero-filled arrays of `count`
// elements (null for a count of 0 or when the product does not fit the
// allocate slot's int size, or when memory is exhausted).
template <class T>
T* ZothAllocArray(const ZOTH_CALLBACKS* cb, std::size_t count) {
  if (count == 0) return nullptr;
  const unsigned long long bytes = static_cast<unsigned long long>(count) * sizeof(T);
  if (bytes > 0x7FFFFFFFull) return nullptr;
  return static_cast<T*>(cb->alloc(static_cast<int>(bytes)));
}

// Releases a block (null ignored) and clears the pointer.
template <class T>
void ZothRelease(const ZOTH_CALLBACKS* cb, T*& block) {
  if (block != nullptr) cb->free(const_cast<void*>(static_cast<const void*>(block)));
  block = nullptr;
}

// Creates a module record (zero-filled) that keeps the callback record;
// answers `code` when it cannot be allocated.
template <class T>
int ZothCreateModule(T** out, const ZOTH_CALLBACKS* cb, int code) {
  T* record = ZothAllocArray<T>(cb, 1);
  if (record == nullptr) return code;
  record->callbacks = cb;
  *out = record;
  return 0;
}
