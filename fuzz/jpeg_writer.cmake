# The JPEG stream writer of the ESC/P3 output.
qr_fuzz_target(fuzz_jpeg_writer ${QR_ESCP3_JPEG_SOURCES})
