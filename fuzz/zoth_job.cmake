# Whole microweave jobs through the entry points over mutated preset modes
# and raster sequences.
qr_fuzz_target(fuzz_zoth_job
  engine/HVN8slh2r.cpp
  ${QR_ZOTH_ALL_SOURCES}
  ${QR_ZOTH_PRESET_TOOL_SOURCES})
