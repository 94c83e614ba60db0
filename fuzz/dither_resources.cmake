# The dither switch, dither matrix and dither offset parsers, and the dither
# resource manager, threshold records and block-coded tables built from them
# (the block-coded builder reads the dot-size manager, which reaches the
# resource reader, so the whole engine links in).
qr_fuzz_target(fuzz_dither_resources ${QR_ENGINE_ALL_SOURCES} core/win_def.cpp)
