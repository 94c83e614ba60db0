# Run-length encoders of the microweave engine's raster command writer.
qr_fuzz_target(fuzz_zoth_rle
  microweave/zoth_escpcommand.cpp
  ${QR_ZOTH_MODEL_SOURCES})
