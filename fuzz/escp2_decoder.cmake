# The printer stream decoder of the test tools, over arbitrary streams in
# plain and packet mode.
qr_fuzz_target(fuzz_escp2_decoder tools/lib/escp2_decoder.cpp)
