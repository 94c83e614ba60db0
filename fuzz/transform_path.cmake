# The simple transform path: transform resource and band output over fuzzed
# resources, page set-up and raster records.
qr_fuzz_target(fuzz_transform_path
  engine/HVN8slh2r.cpp
  microweave/zoth_transform.cpp
  microweave/zoth_transformrsc.cpp
  microweave/zoth_escpcommand.cpp
  microweave/zoth_decompress.cpp
  microweave/zoth_resource.cpp
  microweave/zoth_complement_data.cpp
  microweave/zoth_layeredht.cpp
  microweave/zoth_nozzleline.cpp
  microweave/zoth_nozzlelimitedmode.cpp
  microweave/zoth_reactiveliquidswitch.cpp
  microweave/zoth_sls.cpp
  microweave/zoth_ydirectionshift.cpp
  microweave/zoth_logicengine.cpp
  microweave/zoth_schedule.cpp
  microweave/zoth_headtable.cpp
  microweave/zoth_passtable.cpp
  microweave/zoth_headposition.cpp
  tools/lib/resource_compressor.cpp
  tools/lib/zoth_test_host.cpp
  tools/lib/zoth_transform_writer.cpp)
