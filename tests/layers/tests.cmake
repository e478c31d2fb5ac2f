# The include graph of src/ keeps to the layers. A script, not a program; the
# target of the same name only lets ./test.sh build every test by name.
add_custom_target(tst_layers)
add_test(NAME tst_layers
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_layers.cmake)

# The same check on small trees that break it, each with the offence that
# it must name: a cycle through three modules, and one through three folders
# of the table.
function(quorvel_layers_fixture name expected)
  set(tree ${CMAKE_CURRENT_SOURCE_DIR}/layers/fixtures/${name})
  add_custom_target(tst_layers_${name})
  add_test(NAME tst_layers_${name}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYER_TABLE=${tree}/layer_table.cmake
      -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_layers.cmake)
  set_tests_properties(tst_layers_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endfunction()
quorvel_layers_fixture(module_cycle
  "modules include each other: core/first -> core/second -> core/third -> core/first")
quorvel_layers_fixture(folder_cycle "folders include each other: east -> west -> north -> east")
