# Start-up benchmark: bench_startup launches the two programs below in turn
# and times each from launch to its first finished load.
add_executable(quorvel_startup_harness startup_harness.cpp)
target_link_libraries(quorvel_startup_harness PRIVATE quorvel_lib)
# Like the program, the harness finds its images beside itself.
add_custom_command(TARGET quorvel_startup_harness POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory
          ${CMAKE_SOURCE_DIR}/assets/ui $<TARGET_FILE_DIR:quorvel_startup_harness>/assets/ui)

add_executable(quorvel_startup_bare startup_bare.cpp)
target_link_libraries(quorvel_startup_bare PRIVATE quorvel_lib)

add_executable(bench_startup startup_bench.cpp)
target_link_libraries(bench_startup PRIVATE benchmark::benchmark Qt6::Core)
add_dependencies(bench_startup quorvel_startup_harness quorvel_startup_bare)
target_compile_definitions(bench_startup PRIVATE
  QUORVEL_BENCH_DIR="$<TARGET_FILE_DIR:quorvel_startup_harness>"
  QUORVEL_LOGO_PATH="${CMAKE_SOURCE_DIR}/assets/ui/quorvel_logo.png"
  QUORVEL_EASYLIST_SNAPSHOT="${CMAKE_SOURCE_DIR}/tests/data/adblock/easylist.txt")
