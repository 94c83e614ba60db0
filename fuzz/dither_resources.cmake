# The dither switch, dither matrix and dither offset parsers, and the dither
# resource manager, threshold records and block-coded tables built from them
# (the block-coded builder reads the dot-size manager and the LUT slice, so
# their modules link in as well).
qr_fuzz_target(fuzz_dither_resources
  engine/HVN8DthParse.cpp
  engine/HVN8DthSwcParse.cpp
  engine/HVN8DthOffParse.cpp
  engine/HVN8DthResMgr.cpp
  engine/HVN8ESCP2Dth.cpp
  engine/HVN8ESCP2DthOff.cpp
  engine/HVN8ESCP2DthMgr.cpp
  engine/HVN8ESCP2UBEC.cpp
  engine/HVN8ESCP2Sml.cpp
  engine/HVN8ESCP2SmlCrct.cpp
  engine/HVN8ESCP2SmlMNPH.cpp
  engine/HVN8ESCP2SmlMgr.cpp
  engine/HVN8SmlParse.cpp
  engine/HVN8RateParse.cpp
  engine/HVN8CfgParse.cpp
  engine/HVN8CrctIdWDCParse.cpp
  engine/HVN8CalibTableParse.cpp
  engine/HVN8LutParse.cpp
  engine/HVN8LutUserParse.cpp
  engine/HVN8LutDbg.cpp
  engine/HVN8ESCP2LutRebuildCmn.cpp
  engine/HVN8ESCP2LutRebuild.cpp
  engine/HVN8ESCP2LutColor.cpp
  engine/HVN8ESCP2LutMNPH.cpp
  engine/HVN8ESCP2LutUser.cpp
  engine/HVN8ESCP2LutSlc.cpp
  engine/HVN8ColorAdjust3D.cpp
  engine/HVN8ColorAdjustMNPH.cpp
  engine/HVN8ResMgr.cpp
  engine/HVN8ClrMgr.cpp
  engine/HVN8ClrData.cpp
  engine/HVN8ErrorCode.cpp
  engine/HVN8MemMgr.cpp
  engine/HVN8decomp.cpp
  engine/HVN8slh2r.cpp)
