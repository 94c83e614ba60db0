# The dot-size resource and blob parsers, with the SML data and correction
# built from what they accept.
qr_fuzz_target(fuzz_sml_resources
  engine/HVN8SmlParse.cpp
  engine/HVN8RateParse.cpp
  engine/HVN8CfgParse.cpp
  engine/HVN8CrctIdWDCParse.cpp
  engine/HVN8CalibTableParse.cpp
  engine/HVN8ESCP2Sml.cpp
  engine/HVN8ESCP2SmlCrct.cpp
  engine/HVN8ClrMgr.cpp
  engine/HVN8ClrData.cpp
  engine/HVN8ErrorCode.cpp
  engine/HVN8MemMgr.cpp)
