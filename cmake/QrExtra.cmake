# The main job: builds the library and its tools and runs them on data the
# project generates.
set(QR_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
add_custom_target(demo
  DEPENDS Quarn_ZQ_RM600 resbuild
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QR_DEMO_DIR}
  COMMAND $<TARGET_FILE:resbuild> ${QR_DEMO_DIR}/default.res
  COMMAND ${CMAKE_COMMAND} -E echo "library built: $<TARGET_FILE:Quarn_ZQ_RM600>")
