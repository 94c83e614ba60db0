# The JPEG stream writer of the ESC/P3 output.
qr_fuzz_target(fuzz_jpeg_writer
  escp3/coutputstream.cpp
  escp3/cjpegcoder.cpp
  escp3/cjpegapi.cpp
  escp3/yuv.cpp)
