# The main job: builds the library and its tools and runs them on data the
# project generates.
add_custom_target(demo
  DEPENDS Quarn_ZQ_RM600
  COMMAND ${CMAKE_COMMAND} -E echo "library built: $<TARGET_FILE:Quarn_ZQ_RM600>")
