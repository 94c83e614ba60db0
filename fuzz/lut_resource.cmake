# The LUT resource parser and the LUT record builders.
qr_fuzz_target(fuzz_lut_resource
  ${QR_ENGINE_LUT_SOURCES}
  tools/lib/lut_resource.cpp
  tools/lib/resfile_builder.cpp)
