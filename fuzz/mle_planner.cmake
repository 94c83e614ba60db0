# The logic engine's pass planner over mutated preset units read by the
# model resource reader.
qr_fuzz_target(fuzz_mle_planner
  microweave/zoth_decompress.cpp
  ${QR_ZOTH_MODEL_SOURCES}
  ${QR_ZOTH_PLANNER_SOURCES}
  ${QR_ZOTH_PRESET_TOOL_SOURCES})
