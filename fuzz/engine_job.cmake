# One engine job on a resource set made by the project's writers with one
# resource replaced by the input: job start (print mode, every resource and
# the data sets), a page and one group of lines.
qr_fuzz_target(fuzz_engine_job ${QR_ENGINE_ALL_SOURCES}
  core/win_def.cpp
  tools/lib/print_mode_index.cpp
  tools/lib/lut_resource.cpp
  tools/lib/sml_resources.cpp
  tools/lib/dither_matrix.cpp
  tools/lib/resfile_builder.cpp)
