# The ESC/P3 band encoders' strip regrouping.
qr_fuzz_target(fuzz_escp3_encoder
  escp3/encodebuffer.cpp
  escp3/encodejpegbuffer.cpp
  escp3/encoderhv2buffer.cpp
  escp3/escp3v1.cpp
  escp3/escp3v1_1.cpp
  ${QR_ESCP3_RHV2_SOURCES}
  ${QR_ESCP3_JPEG_SOURCES}
  core/tvspool.cpp
  core/tvosdep.cpp)
