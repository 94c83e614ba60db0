# The logic engine's pass planner over mutated preset units read by the
# model resource reader.
qr_fuzz_target(fuzz_mle_planner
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
  microweave/zoth_logicengine.cpp
  microweave/zoth_schedule.cpp
  microweave/zoth_headtable.cpp
  microweave/zoth_passtable.cpp
  microweave/zoth_headposition.cpp
  tools/lib/resource_compressor.cpp
  tools/lib/zoth_model_presets.cpp
  tools/lib/zoth_model_writer.cpp
  tools/lib/zoth_test_host.cpp)
