# The printer stream decoder of the test tools, over arbitrary streams in
# plain and packet mode.
qr_fuzz_target(fuzz_escp2_decoder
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
  tools/lib/zoth_test_host.cpp
  tools/lib/escp2_decoder.cpp)
