# Run-length encoders of the microweave engine's raster command writer.
qr_fuzz_target(fuzz_zoth_rle
  microweave/zoth_escpcommand.cpp
  microweave/zoth_resource.cpp
  microweave/zoth_complement_data.cpp
  microweave/zoth_layeredht.cpp
  microweave/zoth_nozzleline.cpp
  microweave/zoth_nozzlelimitedmode.cpp
  microweave/zoth_reactiveliquidswitch.cpp
  microweave/zoth_sls.cpp
  microweave/zoth_ydirectionshift.cpp
  engine/HVN8slh2r.cpp)
