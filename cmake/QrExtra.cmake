# The main job: builds the library and its tools and runs them on data the
# project generates: the model's resource file (checked by resbuild over
# every option combination), a photo-like sample page, and one print job of
# the demo host on it, whose printer byte stream lands in demo/out.prn and
# its decoded preview in demo/preview.png.
set(QR_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
add_custom_target(demo
  DEPENDS Quarn_ZQ_RM600 resbuild demohost mksample
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QR_DEMO_DIR}
  COMMAND $<TARGET_FILE:resbuild> ${QR_DEMO_DIR}/default.res
  COMMAND $<TARGET_FILE:mksample> ${QR_DEMO_DIR}/sample.ppm
  COMMAND $<TARGET_FILE:demohost> --lib-dir $<TARGET_FILE_DIR:Quarn_ZQ_RM600>
          --res ${QR_DEMO_DIR}/default.res --fixed-clock
          --preview ${QR_DEMO_DIR}/preview.png
          --out ${QR_DEMO_DIR}/out.prn ${QR_DEMO_DIR}/sample.ppm
  COMMAND ${CMAKE_COMMAND} -E echo "library built: $<TARGET_FILE:Quarn_ZQ_RM600>")

# The monochrome-photo tone curve is computed in double precision and must
# round every product on its own: no fused multiply-add.
set_source_files_properties(${CMAKE_SOURCE_DIR}/engine/HVN8ColorAdjustMNPH.cpp
  TARGET_DIRECTORY qr_objs PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
