# The ESC/P3 band encoders' strip regrouping.
qr_fuzz_target(fuzz_escp3_encoder
  escp3/encodebuffer.cpp
  escp3/encoderhv2buffer.cpp
  escp3/escp3v1.cpp
  escp3/rhv2.cpp
  escp3/tarn2rhv2comp.cpp
  escp3/tarn2rhv2decomp.cpp
  escp3/coutputstream.cpp
  escp3/cjpegcoder.cpp
  escp3/cjpegapi.cpp
  escp3/yuv.cpp
  core/tvspool.cpp
  core/tvosdep.cpp)
