# The include graph of src/ keeps to the layers. A script, not a program; the
# target of the same name only lets ./test.sh build every test by name.
add_custom_target(tst_layers)
add_test(NAME tst_layers
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_layers.cmake)
