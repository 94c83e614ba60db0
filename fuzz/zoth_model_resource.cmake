# The microweave engine's model resource reader, with its feature modules and
# complement loaders, over plain, compressed and preset-derived resources.
qr_fuzz_target(fuzz_zoth_model_resource
  microweave/zoth_decompress.cpp
  ${QR_ZOTH_MODEL_SOURCES}
  ${QR_ZOTH_PRESET_TOOL_SOURCES})
