// The ten entry points of the microweave engine.
//
// ZOTH_StartJob checks its records, copies the caller's platform table into
// the engine's own callback record and builds the instance; every other
// entry point dispatches on the instance's first byte (0 microweave core,
// 1 the simple transform path of option flag bit 3).
#include "microweave/zoth_api.h"

#include "microweave/zoth_core.h"
#include "microweave/zoth_transform.h"

namespace {

// Returned when a required argument or platform slot is null or a reserved option flag is set; the
// dispatchers below also return it when the instance's path byte names neither path.
constexpr int kRefused = 801;
// Returned for a major version above 1, or for major 1 with a minor version above 6.
constexpr int kVersion = 807;
constexpr std::uint8_t kCorePath = 0;
constexpr std::uint8_t kTransformPath = 1;

// Reads the path byte through the core layout and yields null unless it is 0, so a call falls
// through to the refusal code instead of running on the wrong instance type.
ICM_INSTANCE* Core(ZOTH_INSTANCE_DEF* instance) {
  auto* core = reinterpret_cast<ICM_INSTANCE*>(instance);
  return core->path == kCorePath ? core : nullptr;
}

STM_INSTANCE* Transform(ZOTH_INSTANCE_DEF* instance) {
  auto* stm = reinterpret_cast<STM_INSTANCE*>(instance);
  return stm->path == kTransformPath ? stm : nullptr;
}

}  // namespace

// Zeroing the record first keeps every slot not assigned below null; the MW-info and MW-param
// slots are also set null explicitly.
void ZothCopyCallbacks(const QRF_COMMON* common, ZOTH_CALLBACKS* out) {
  *out = ZOTH_CALLBACKS{};
  out->alloc = common->lpAlloc;
  out->free = common->lpFree;
  out->copy = common->lpCopy;
  out->set = common->lpSet;
  out->memSearch = common->lpMemSearch;
  out->memRSearch = common->lpMemRSearch;
  out->realloc = common->lpRealloc;
  out->move = common->lpMove;
  out->getResource = common->lpGetResource;
  out->freeResource = common->lpFreeResource;
  out->resourceContext = common->lpResourceContext;
  out->secondContext = common->lpSecondContext;
  out->send = common->lpSendData;
  out->sendContext = common->lpSendContext;
  out->mwInfo = nullptr;
  out->mwParam = nullptr;
  out->debugLog = common->lpDebugLog;
  // The resource getter that also tells the length (slot 14; null in a
  // table that leaves slots 14 to 17 empty).
  out->getResourceSized = common->lpGetResourceSized;
}

int ZOTH_StartJob(ZOTH_INSTANCE_DEF** instance, ZOTHS_IDENTIFIER* identifier,
                  ZOTHS_PRINTDATA_INFO* data, ZOTHS_OPTION* option, ZOTHS_VALUE* value,
                  QRF_COMMON* common) {
  if (instance == nullptr || identifier == nullptr || data == nullptr) return kRefused;
  if (option == nullptr || value == nullptr || common == nullptr) return kRefused;
  // Example: with print_mode_id 0x1234 the id is 0x34 for versions up to 1.3 and for major 0;
  // versions 1.4 to 1.6 use print_mode_id_ex whole instead.
  std::uint32_t id = identifier->print_mode_id & 0xFFu;
  if (identifier->version_major == 1) {
    if (identifier->version_minor > 6) return kVersion;
    if (identifier->version_minor >= 4) id = identifier->print_mode_id_ex;
  } else if (identifier->version_major > 1) {
    return kVersion;
  }
  if ((option->flags & ZOTH_OPTION_RESERVED) != 0) return kRefused;
  // These eleven slots must be set; the contexts, the debug log and the sized resource getter may
  // stay null.
  const void* required[] = {
      reinterpret_cast<const void*>(common->lpAlloc),      reinterpret_cast<const void*>(common->lpRealloc),
      reinterpret_cast<const void*>(common->lpFree),       reinterpret_cast<const void*>(common->lpCopy),
      reinterpret_cast<const void*>(common->lpMove),       reinterpret_cast<const void*>(common->lpSet),
      reinterpret_cast<const void*>(common->lpMemSearch),  reinterpret_cast<const void*>(common->lpMemRSearch),
      reinterpret_cast<const void*>(common->lpSendData),   reinterpret_cast<const void*>(common->lpGetResource),
      reinterpret_cast<const void*>(common->lpFreeResource)};
  for (const void* slot : required) {
    if (slot == nullptr) return kRefused;
  }
  ZOTH_CALLBACKS callbacks{};
  ZothCopyCallbacks(common, &callbacks);
  // The job description is filled on both paths but is only passed to ICM_StartJob.
  ICM_JobDescription job{};
  job.printModeId = id;
  job.paperSource = identifier->paper_source;
  job.bytesPerLine = data->bytes_per_line;
  job.pageLength = data->page_length;
  job.planes = data->planes;
  job.optionValue = option->value;
  job.pixelShift = option->pixel_shift;
  job.optionFlags = option->flags;
  // Option flag ZOTH_OPTION_TRANSFORM selects the transform path: the resource is looked up with
  // the same id and paper source, and value is handed to STM_Constructor rather than given the
  // margins below.
  if ((option->flags & ZOTH_OPTION_TRANSFORM) != 0) {
    const RSC_IDENTIFIER ids{id, identifier->paper_source};
    STM_INSTANCE* stm = nullptr;
    const int rc = STM_Constructor(&stm, &ids, data, option, value, &callbacks);
    // On failure *instance is left untouched, so the caller must not end a job it never got.
    if (rc != 0) return rc;
    *instance = reinterpret_cast<ZOTH_INSTANCE_DEF*>(stm);
    return 0;
  }
  ICM_INSTANCE* core = nullptr;
  // ICM_StartJob writes the two margins here; they reach value only when the job starts.
  std::int16_t margin[2] = {0, 0};
  const int rc = ICM_StartJob(&core, &job, &callbacks, margin);
  if (rc != 0) return rc;
  // Tagging path 0 is what lets Core() accept this instance in the later calls.
  core->path = kCorePath;
  *instance = reinterpret_cast<ZOTH_INSTANCE_DEF*>(core);
  value->value1 = margin[0];
  value->value2 = margin[1];
  return 0;
}

// A null instance, or one whose path byte matches neither path, is ignored without a code.
void ZOTH_EndJob(ZOTH_INSTANCE_DEF* instance) {
  if (instance == nullptr) return;
  if (STM_INSTANCE* stm = Transform(instance)) {
    STM_EndJob(stm);
  } else if (ICM_INSTANCE* core = Core(instance)) {
    ICM_EndJob(core);
  }
}

int ZOTH_StartPage(ZOTH_INSTANCE_DEF* instance, int left_offset, signed char* colors) {
  // Each entry point has its own null-instance code: 1 here, 2 for EndPage, 3 for DrawData, 22 for
  // GetValue and 20 for SetValue.
  if (instance == nullptr) return 1;
  if (STM_INSTANCE* stm = Transform(instance)) return STM_StartPage(stm, left_offset, colors);
  ICM_INSTANCE* core = Core(instance);
  return core != nullptr ? ICM_StartPage(core, left_offset, colors) : kRefused;
}

int ZOTH_EndPage(ZOTH_INSTANCE_DEF* instance) {
  if (instance == nullptr) return 2;
  if (STM_INSTANCE* stm = Transform(instance)) return STM_EndPage(stm);
  ICM_INSTANCE* core = Core(instance);
  return core != nullptr ? ICM_EndPage(core) : kRefused;
}

int ZOTH_DrawData(ZOTH_INSTANCE_DEF* instance, ZOTHS_RASTERDATA* raster) {
  if (instance == nullptr) return 3;
  // The public raster record is copied field by field into the internal one, with reserved forced
  // to 0; a null raster leaves it all zero.
  ICM_RasterRecord record{};
  if (raster != nullptr) {
    record.planes = raster->planes;
    record.bytesPerLine = raster->bytes_per_line;
    record.firstRaster = raster->first_raster;
    record.count = raster->raster_count;
    record.reserved = 0;
  }
  // The transform path is handed null for a null raster, while the core always gets the zeroed
  // record.
  if (STM_INSTANCE* stm = Transform(instance)) return STM_DrawRasterData(stm, raster != nullptr ? &record : nullptr);
  ICM_INSTANCE* core = Core(instance);
  return core != nullptr ? ICM_DrawData(core, &record) : kRefused;
}

void ZOTH_AbortJob(ZOTH_INSTANCE_DEF* instance) {
  if (instance == nullptr) return;
  if (STM_INSTANCE* stm = Transform(instance)) {
    STM_AbortJob(stm);
  } else if (ICM_INSTANCE* core = Core(instance)) {
    ICM_AbortJob(core);
  }
}

int ZOTH_GetValue(ZOTH_INSTANCE_DEF* instance, int id, void* out) {
  // 22 is also the answer for an unknown path byte, unlike the other dispatchers, which return
  // 801.
  if (instance == nullptr || out == nullptr) return 22;
  if (STM_INSTANCE* stm = Transform(instance)) return STM_GetValue(stm, id, out);
  ICM_INSTANCE* core = Core(instance);
  return core != nullptr ? ICM_GetValue(core, id, out) : 22;
}

int ZOTH_SetValue(ZOTH_INSTANCE_DEF* instance, int id, void* in) {
  // Likewise 20 serves both a null argument and an instance whose path byte matches neither path.
  if (instance == nullptr || in == nullptr) return 20;
  if (STM_INSTANCE* stm = Transform(instance)) return STM_SetValue(stm, id, in);
  ICM_INSTANCE* core = Core(instance);
  return core != nullptr ? ICM_SetValue(core, id, in) : 20;
}
