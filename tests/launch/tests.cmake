# How ./run.sh starts the program. A script, not a program; the target of
# the same name only lets ./test.sh build every test by name.
add_custom_target(tst_runscript)
add_test(NAME tst_runscript
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/launch/tst_runscript.sh ${CMAKE_SOURCE_DIR}/run.sh)
