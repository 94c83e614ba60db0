# The resource-file reader and the print mode built from its link tables at
# job start, over raw files and over the model's smallest print mode with
# bytes overwritten. The print mode's resource access carries the microweave
# wrapper, which binds the microweave engine: its sources come along.
file(GLOB _qr_mw_sources RELATIVE ${QR_ROOT} CONFIGURE_DEPENDS ${QR_ROOT}/microweave/*.cpp)
qr_fuzz_target(fuzz_resfile_printmode
  core/resmgr.cpp
  core/linkrsc.cpp
  core/lrkeyset.cpp
  core/prtmode.cpp
  core/rscdll.cpp
  core/dll.cpp
  core/debug.cpp
  core/tvosdep.cpp
  core/zoth.cpp
  core/zothdll.cpp
  core/tvbuffer.cpp
  engine/HVN8slh2r.cpp
  ${_qr_mw_sources}
  tools/lib/link_tables.cpp
  tools/lib/resfile_builder.cpp)
