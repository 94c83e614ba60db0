// Microweave core: the job and page of the microweave engine.
//
// One ICM_INSTANCE per job. The job start builds the modules that plan
// (logic engine), buffer (raster ring), mask (pass masks) and write (ESC/P2
// command writer) from the model resource; every page start maps the host's
// halftone colour codes onto the print mode's inks and plans the page; every
// raster taken in is stored in the ring and followed by a run of the pass
// loop, which prints each pass whose rasters are all stored; the page end
// pads the page with blank rasters and prints the remaining passes.
//
// Units: rasters are dot rows of the page at the mode's vertical resolution.
// The page's raster numbers start at 0; the printable window of a page is
// [top ignore, top ignore + working length), and inside the engine a stored
// raster is numbered from 0 at the top of that window.
//
// Job states:
//   1 job open, no page; 2 in page; 3 error in page (raster intake or a
//   page-length change failed); 4 failed (page start or end failed).
//
// Every operation answers 0 or a positive code (1-99 its own; a called
// module's code passes through unchanged).
#pragma once

#include <cstdint>

#include "microweave/zoth_buffering.h"
#include "microweave/zoth_common.h"
#include "microweave/zoth_escpcommand.h"
#include "microweave/zoth_lnccomplement.h"
#include "microweave/zoth_logicengine.h"
#include "microweave/zoth_mask.h"
#include "microweave/zoth_resource.h"

struct SSS_Data;

enum : int {
  ICM_ERR_JOB = 9,              // bad job description
  ICM_ERR_PIXEL_SHIFT = 10,     // a pixel shift outside -16..16
  ICM_ERR_PAGE_ARGS = 11,       // null colour codes or negative left offset
  ICM_ERR_RASTER = 14,          // raster out of range
  ICM_ERR_SPLIT_COLOR = 16,     // mapped code not among the ICM colour codes
  ICM_ERR_PLANE_COLOR = 17,     // colour code not in the plane colour table
  ICM_ERR_UND_COLOR = 18,       // mapped code not in the UND table (or no row left)
  // Layered halftone: the job's planes are not a whole number of the print
  // mode's halftone groups (more than 32 lines per raster), or a later
  // group's planes carry other colour codes than the first group's.
  ICM_ERR_LAYER_GROUPS = 19,
  ICM_ERR_GET = 22,             // get id not handled, or a null pointer
  ICM_ERR_SET = 20,             // set id not handled, or a null pointer
  ICM_ERR_HEAD_INK_MEMORY = 28,
  ICM_ERR_SLOT_MEMORY = 29,
  ICM_ERR_INK_ORDER_MEMORY = 30,
  ICM_ERR_INSTANCE_MEMORY = 31,
  ICM_ERR_MASKED_LINE_MEMORY = 32,
  ICM_ERR_ZERO_LINE_MEMORY = 35,
  ICM_ERR_BLOCK8_MEMORY = 41,   // feature work blocks by function flag
  ICM_ERR_BLOCK13_MEMORY = 42,
  ICM_ERR_BLOCK1_MEMORY = 43,
  ICM_ERR_BLOCK10_MEMORY = 44,
  ICM_ERR_BLOCK0_MEMORY = 45,
  ICM_ERR_STATE_START_PAGE = 52,
  ICM_ERR_STATE_END_PAGE = 53,
  ICM_ERR_STATE_DRAW = 54,
  ICM_ERR_STATE_GET = 55,
  ICM_ERR_MODE_CHANGE_STATE = 58,
  ICM_ERR_STATE_SET = 59,
  ICM_ERR_BANDING_OFF = 61,
  ICM_ERR_BAND_EXCLUDED = 62,
  ICM_ERR_PASS_EMITTED = 63,
  ICM_ERR_MODE_CHANGE_TWICE = 64,
  ICM_ERR_MODE_CHANGE_OFF = 65,
  ICM_ERR_POL_SET_COUNT = 66,
  ICM_ERR_POL_SET_FILLED = 67,
  ICM_ERR_PASS_LOOP = 80,       // re-planned start before the pass position; a
                                // cell whose rows announce more lines than its head has
  ICM_ERR_RASTER_UNIT = 81,
  // A nozzle of the pass prints a page raster the ring no longer (or not
  // yet) holds: the print mode's ring is shorter than its passes reach
  // (colour offsets included). Refused instead of losing the dots.
  ICM_ERR_RING_REACH = 83,
  ICM_ERR_BELOW_MINIMUM = 82,
  // The colour/mono switching record has a period below 1 or a negative
  // mono offset.
  ICM_ERR_SWITCHING_RECORD = 84,
  ICM_ERR_NO_USE_HEAD = 93,
};

// Switches derived from the print mode's function-flag word.
struct ICM_FunctionFlags {
  std::uint8_t bandExclusion;   // bit 0
  std::uint8_t autoBottom;      // bit 1
  std::uint8_t topCommand;      // bit 2
  std::uint8_t lineGrouping;    // bit 6
  std::uint8_t maskSwitch;      // bit 7
  std::uint8_t arc;             // bit 8
  std::uint8_t split;           // bit 9
  std::uint8_t colorMono;       // bit 10
  std::uint8_t hposTable;       // bit 13
  std::uint8_t curing;          // bit 14
};

// Work block of the automatic bottom range (function flag 1).
struct ICM_AutoBottom {
  std::uint8_t armed;
  std::int32_t start;
  std::int32_t length;
};

// Work block of the band-engine exclusion (function flag 0); never armed.
struct ICM_BandExclusion {
  std::uint8_t armed;
};

// Work block of colour/mono switching (function flag 10). States:
//   1 colour printing, the ring is searched for the next mono raster;
//   2 colour printing, a switch to mono is recorded;
//   3 mono printing (only the selected slot), searched for the next colour
//     raster;
//   4 mono printing, a switch back to colour is recorded.
// Every page starts in state 1 with both positions empty (INT_MAX). The
// ring's searches report nothing in this engine, so a page stays in state 1.
struct ICM_Switching {
  std::int32_t state;
  std::int32_t passCount;     // passes printed this page
  std::int32_t position[2];   // recorded switch positions (rasters), INT_MAX none
  std::int16_t nextSlot;      // position slot of the next record (alternates)
  std::int16_t selectedSlot;  // colour slot printed in mono, -1 none on this page
};

// Work block of the horizontal position table (function flag 13).
struct ICM_HposStep {
  std::int16_t stepIndex;
  std::int32_t passCount;
};

// Work block of the arc correction (function flag 8).
struct ICM_Arc {
  std::int32_t count;
  std::int32_t last;
};

// The pass loop's positioning of the masks of one line.
struct ICM_MaskState {
  std::int32_t passClass;
  PMM_MaskRow masks[2];   // first and second mask
  int needed;             // 0 none; 1, 2 one mask; 3, 4, 5 two masks
  PMM_MaskKernel kernel;
};

struct ICM_INSTANCE {
  std::uint8_t path;  // 0: microweave core
  RSC_IDENTIFIER identifier;  // print-mode id and paper source
  std::int32_t bytesPerLine;
  std::int32_t pageLength;
  std::int16_t planes;
  std::uint8_t ringFactor;  // plane groups of the ring: 1, or with layered
                            // halftone one per halftone index
  std::int16_t optionValue;
  const signed char* pixelShift;
  std::uint32_t optionFlags;
  std::uint8_t headHeightRing;    // option bit 1 with function flag 1: ring = head height
  std::uint8_t modeChangeSwitch;  // never set
  std::int16_t verticalBase;
  std::int16_t margin[2];
  ZOTH_CALLBACKS callbacks;
  RSC_ICMData* icm;
  std::int32_t state;
  // Colour mapping of the page.
  std::uint8_t* inkOrder;     // ESC/P code per colour slot (colours entries)
  std::int16_t* slotTable;    // rowsPerSlot x colourSlots: page colour, -1 empty
  std::int16_t* sourcePlane;  // rowsPerSlot x colourSlots: plane, -1 empty
  std::uint8_t* headInk;      // head x colourSlots + slot
  std::int32_t slotEntries;   // entries of the slot and source-plane tables
  std::int32_t inkOrderSize;
  std::int32_t headInkCapacity;
  std::int16_t rowsPerSlot;
  std::int16_t colourSlots;
  std::int16_t heads;
  std::int16_t colours;
  std::int16_t headInkSize;
  // Page.
  std::int32_t workingLength;
  std::int32_t printableLength;  // the page's first working length
  std::int32_t passPosition;
  std::int32_t bufferingEnd;
  std::int32_t passesEmitted;
  std::uint8_t pageExtended;
  std::uint8_t lastPass;
  std::uint8_t modeChanged;
  std::uint8_t noDataSent;
  PMM_MaskJob maskJob;
  PMM_Schedule schedule;
  ICM_MaskState mask;
  std::uint16_t repeat;
  std::int32_t rastersStored;
  std::int32_t rastersAccounted;
  std::int32_t nextRaster;
  std::int32_t lastDataRaster;  // stored index of the last raster with data, -1 none
  std::int32_t lineSize;
  std::uint8_t* maskedLine;  // lineSize + 2 bytes
  std::uint8_t* zeroLines;   // repeat x lineSize bytes, always zero
  ICM_FunctionFlags flags;
  ICM_BandExclusion* bandBlock;
  ICM_Switching* switchBlock;
  ICM_AutoBottom* bottomBlock;
  ICM_HposStep* hposBlock;
  ICM_Arc* arcBlock;
  SSS_Data* sss;
  LNC_WORK* complement;  // missing-nozzle complement front, built with the job
  std::uint8_t topPending;
  std::int32_t switchingPositions[2];
  // Split nozzle lines: per colour slot, the column of its code among the
  // print mode's colour codes (one head's C codes), i.e. the line whose m
  // sub-line codes the split table holds at (head x C + line) x m.
  std::int16_t splitLine[32];
  std::uint32_t rasterUnit;
  RSC_Reader* reader;
  MLE_INSTANCE* mle;
  QRC_Writer* writer;
  RBM_RasterBuffer* ring;
};

// The job description ZOTH_StartJob builds.
struct ICM_JobDescription {
  std::uint32_t printModeId;
  std::uint32_t paperSource;
  std::int32_t bytesPerLine;
  std::int32_t pageLength;
  std::int16_t planes;
  std::int16_t optionValue;
  const signed char* pixelShift;
  std::uint32_t optionFlags;
};

// The raster record ZOTH_DrawData hands in: one pointer per raster (count
// 1 or 2), each pointing at the raster's first plane; every further plane of
// a raster lies bytesPerLine bytes after the previous one. In a layered-
// halftone mode of G halftone groups the job declares G x P planes: a
// raster's lines are the P planes of group 0, then those of group 1, ...,
// all at the same stride (the ring's plane g x P + p is group g, plane p).
struct ICM_RasterRecord {
  unsigned char** planes;
  std::uint32_t bytesPerLine;
  std::int32_t firstRaster;
  std::int16_t count;
  std::int32_t reserved;
};

int ICM_StartJob(ICM_INSTANCE** out, const ICM_JobDescription* job, const ZOTH_CALLBACKS* callbacks,
                 std::int16_t margin[2]);
int ICM_StartPage(ICM_INSTANCE* instance, std::int32_t leftOffset, const signed char* colors);
int ICM_DrawData(ICM_INSTANCE* instance, const ICM_RasterRecord* raster);
int ICM_EndPage(ICM_INSTANCE* instance);
// Releases the instance in every state (a page still open is ended first).
void ICM_EndJob(ICM_INSTANCE* instance);
void ICM_AbortJob(ICM_INSTANCE* instance);

int ICM_GetValue(ICM_INSTANCE* instance, int id, void* out);
int ICM_SetValue(ICM_INSTANCE* instance, int id, const void* in);
int ICM_ChangeSpecification(ICM_INSTANCE* instance, std::int32_t passes, std::int32_t length);

// Handlers no value id leads to.
int ICM_GetValue_MIR(ICM_INSTANCE* instance, const MLE_MIR** out);
int ICM_GetValue_LOSS_NOZZLE_COMPLEMENT(const ICM_INSTANCE* instance);
int ICM_GetValue_DOTSIZE(const ICM_INSTANCE* instance, std::uint8_t* out);
int ICM_GetValue_IGNORERASTER(const ICM_INSTANCE* instance, std::int32_t out[2]);
int ICM_GetValue_VERTICAL_DENOMI(const ICM_INSTANCE* instance, std::int16_t* out);
int ICM_GetValue_NEXTMW_SCHEDULE(const ICM_INSTANCE* instance, std::int32_t out[2]);
int ICM_GetValue_OFFAREA(const ICM_INSTANCE* instance, std::int16_t out[2]);
int ICM_GetValue_CURING(ICM_INSTANCE* instance, std::int32_t out[4]);
int ICM_GetValue_POLMASKNUM(const ICM_INSTANCE* instance, std::uint8_t* out);
// Before the first page only (55 otherwise): the number of lost nozzles the
// complement may track over all inks; 942 for values of 0x8000 and above.
int ICM_SetValue_PMC_PARAM(ICM_INSTANCE* instance, std::uint16_t lossNozzleMax);
bool ICM_IsStatusBeforeStartPage(const ICM_INSTANCE* instance);

// One mask set as ICM_GetValue_POLMASKSET hands it out.
struct ICM_POLMaskSetItem {
  std::int16_t kindIndex;
  std::int32_t patternSize;
  std::int32_t rowWidth;
  std::int32_t rowCount;
  const std::uint8_t* pattern;
  const std::uint8_t* inverse;
};
struct ICM_POLMaskSetRecord {
  std::uint8_t count;       // items the caller announces (must equal the set count)
  std::uint8_t work;        // first work value (255 without a work kind)
  std::uint8_t inverseWork; // its complement (0 without a work kind)
  ICM_POLMaskSetItem* items;
};
int ICM_GetValue_POLMASKSET(const ICM_INSTANCE* instance, ICM_POLMaskSetRecord* record);
int ICM_SetOn_Rasterdata_forLayeredHT(ICM_INSTANCE* instance);

// Derives the function-flag switches from the ICM block.
void ICM_SetFunctionFlag(ICM_INSTANCE* instance);

// --- Pass loop (zoth_passloop.cpp) -----------------------------------------

// Prints every pass whose rasters are all stored.
int ICM_Draw_Rasterdata(ICM_INSTANCE* instance);
// Rasters to store before the current pass can print.
void ICM_Updata_Bufferingarea(ICM_INSTANCE* instance);
// Arc correction of the feed to vertical position v (function flag 8).
void ICM_Calc_ARC_vpos(ICM_INSTANCE* instance, std::int32_t v);
// Colour/mono switching: a switch raster the ring's search found, recorded
// in the next position slot; the current plan prints nothing from it on
// (state 1 -> 2, 3 -> 4; other states change nothing).
void ICM_RecordColorMonoSwitch(ICM_INSTANCE* instance, std::int32_t raster);
// Horizontal position of a cell: copy = first info code - 1, top = aligned
// start in source bytes.
std::int32_t ICM_Calc_hpos(const ICM_INSTANCE* instance, int copy, std::int32_t top);
