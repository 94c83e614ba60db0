# The dither switch, dither matrix and dither offset parsers, and the dither
# resource manager, threshold records and block-coded tables built from them.
qr_fuzz_target(fuzz_dither_resources
  engine/HVN8DthParse.cpp
  engine/HVN8DthSwcParse.cpp
  engine/HVN8DthOffParse.cpp
  engine/HVN8DthResMgr.cpp
  engine/HVN8ESCP2Dth.cpp
  engine/HVN8ESCP2DthOff.cpp
  engine/HVN8ESCP2DthMgr.cpp
  engine/HVN8ESCP2UBEC.cpp
  engine/HVN8ResMgr.cpp
  engine/HVN8ClrMgr.cpp
  engine/HVN8ClrData.cpp
  engine/HVN8ErrorCode.cpp
  engine/HVN8MemMgr.cpp
  engine/HVN8decomp.cpp
  engine/HVN8slh2r.cpp)
