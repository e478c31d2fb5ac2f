# End-to-end checks: the built and the installed program in a real X window
# (their own Xvfb display), driven by real key presses through xdotool.

# Screenshots of an X display, taken from outside the program.
add_executable(quorvel_xgrab e2e/xgrab.cpp)
target_link_libraries(quorvel_xgrab PRIVATE Qt6::Gui)
set_target_properties(quorvel_xgrab PROPERTIES AUTOMOC OFF)

quorvel_test(tst_e2e e2e/tst_e2e.cpp e2e/xsession.cpp e2e/xsession.h TIMEOUT 600 LABELS e2e)
add_dependencies(tst_e2e quorvel quorvel_icons quorvel_xgrab)
target_compile_definitions(tst_e2e PRIVATE
  QUORVEL_EXE="$<TARGET_FILE:quorvel>"
  QUORVEL_XGRAB="$<TARGET_FILE:quorvel_xgrab>"
  QUORVEL_CMAKE="${CMAKE_COMMAND}"
  QUORVEL_BUILD_DIR="${CMAKE_BINARY_DIR}")

# The installed layout, without a display.
quorvel_test(tst_install e2e/tst_install.cpp LABELS install)
add_dependencies(tst_install quorvel quorvel_icons)
target_compile_definitions(tst_install PRIVATE
  QUORVEL_CMAKE="${CMAKE_COMMAND}"
  QUORVEL_BUILD_DIR="${CMAKE_BINARY_DIR}")

# Saves interrupted by SIGKILL: a writer process linked with the library,
# and the test that kills it over and over.
add_executable(quorvel_savewriter e2e/savewriter.cpp e2e/savefixture.h)
target_link_libraries(quorvel_savewriter PRIVATE quorvel_lib)
target_include_directories(quorvel_savewriter PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
quorvel_test(tst_killsave e2e/tst_killsave.cpp e2e/savefixture.h TIMEOUT 600)
add_dependencies(tst_killsave quorvel_savewriter)
target_compile_definitions(tst_killsave PRIVATE
  QUORVEL_SAVEWRITER="$<TARGET_FILE:quorvel_savewriter>")

# What a window manager does on a user's request (iconify, restore, close),
# for the display without one that the monkey test drives.
find_package(X11 REQUIRED)
add_executable(quorvel_xwm e2e/xwm.cpp)
target_link_libraries(quorvel_xwm PRIVATE X11::X11)
set_target_properties(quorvel_xwm PROPERTIES AUTOMOC OFF)

# A seeded random sequence of a user's actions on the real program.
# QUORVEL_MONKEY_SEED and QUORVEL_MONKEY_SECONDS / QUORVEL_MONKEY_STEPS
# choose the run (see the test's opening comment).
quorvel_test(tst_monkey e2e/tst_monkey.cpp e2e/xsession.cpp e2e/xsession.h TIMEOUT 600 LABELS e2e)
add_dependencies(tst_monkey quorvel quorvel_icons quorvel_xgrab quorvel_xwm)
target_compile_definitions(tst_monkey PRIVATE
  QUORVEL_EXE="$<TARGET_FILE:quorvel>"
  QUORVEL_XGRAB="$<TARGET_FILE:quorvel_xgrab>"
  QUORVEL_XWM="$<TARGET_FILE:quorvel_xwm>"
  QUORVEL_MONKEY_HOSTS="${CMAKE_CURRENT_SOURCE_DIR}/e2e/monkey.hosts")

# The program started by the desktop: addresses on its command line, a
# second start handing over to the first, the session after a kill.
quorvel_test(tst_desktop e2e/tst_desktop.cpp e2e/xsession.cpp e2e/xsession.h TIMEOUT 600 LABELS e2e)
add_dependencies(tst_desktop quorvel quorvel_icons quorvel_xgrab)
target_compile_definitions(tst_desktop PRIVATE
  QUORVEL_EXE="$<TARGET_FILE:quorvel>"
  QUORVEL_XGRAB="$<TARGET_FILE:quorvel_xgrab>")

# These take a minute or more each: started first, so that a run without
# timings of its own yet (a clean CI checkout) does not end waiting on them.
set_tests_properties(tst_killsave tst_desktop tst_monkey tst_e2e PROPERTIES COST 1000)
