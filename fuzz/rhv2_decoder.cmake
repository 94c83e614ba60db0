# The RHV2 object decoder (and, for reference, its coder).
qr_fuzz_target(fuzz_rhv2_decoder
  escp3/rhv2.cpp
  escp3/tarn2rhv2comp.cpp
  escp3/tarn2rhv2decomp.cpp)
