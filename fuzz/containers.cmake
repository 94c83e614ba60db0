# The engine's and the microweave engine's resource containers.
set(QR_DECOMP_SOURCES
  engine/HVN8slh2r.cpp
  engine/HVN8decomp.cpp
  engine/HVN8MemMgr.cpp
  microweave/zoth_decompress.cpp
  tools/lib/resource_compressor.cpp)
qr_fuzz_target(fuzz_engine_container ${QR_DECOMP_SOURCES})
qr_fuzz_target(fuzz_zoth_container ${QR_DECOMP_SOURCES})
