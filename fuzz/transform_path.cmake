# The simple transform path: transform resource and band output over fuzzed
# resources, page set-up and raster records.
qr_fuzz_target(fuzz_transform_path
  microweave/zoth_transform.cpp
  microweave/zoth_transformrsc.cpp
  microweave/zoth_escpcommand.cpp
  microweave/zoth_decompress.cpp
  ${QR_ZOTH_MODEL_SOURCES}
  ${QR_ZOTH_PLANNER_SOURCES}
  tools/lib/resource_compressor.cpp
  tools/lib/zoth_test_host.cpp
  tools/lib/zoth_transform_writer.cpp)
