# The microweave engine's model resource reader, with its feature modules and
# complement loaders, over plain, compressed and preset-derived resources.
qr_fuzz_target(fuzz_zoth_model_resource
  engine/HVN8slh2r.cpp
  microweave/zoth_decompress.cpp
  microweave/zoth_resource.cpp
  microweave/zoth_complement_data.cpp
  microweave/zoth_layeredht.cpp
  microweave/zoth_nozzleline.cpp
  microweave/zoth_nozzlelimitedmode.cpp
  microweave/zoth_reactiveliquidswitch.cpp
  microweave/zoth_sls.cpp
  microweave/zoth_ydirectionshift.cpp
  tools/lib/resource_compressor.cpp
  tools/lib/zoth_model_presets.cpp
  tools/lib/zoth_model_writer.cpp
  tools/lib/zoth_test_host.cpp)
