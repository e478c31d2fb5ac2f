quorvel_test(tst_startup app/tst_startup.cpp)
quorvel_test(tst_commandline app/tst_commandline.cpp)
quorvel_test(tst_hostilestart app/tst_hostilestart.cpp)
quorvel_test(tst_localfiles app/tst_localfiles.cpp)
# The real program, headless: engine switches, the data folder's modes, and
# hand-offs to a stopped program.
quorvel_test(tst_programstart app/tst_programstart.cpp)
add_dependencies(tst_programstart quorvel)
target_compile_definitions(tst_programstart PRIVATE QUORVEL_EXE="$<TARGET_FILE:quorvel>")
