# Configures build-asan/: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, with line tables only (enough for the reports'
# stack traces, and quicker to build), no benchmarks, fuzz targets on.
# Sourced by tools/sanitize.sh and tools/fuzz.sh, which share the folder, so
# both must configure it identically.
#
# -O0: the sanitizers catch as much without optimisation, and the tests'
# time goes to the web engine (not instrumented), so optimising instrumented
# code cost several times the build time it saved at run time. The fuzz
# targets, which spend all their time in instrumented code, ask for -O1
# themselves (fuzz/CMakeLists.txt).
QUORVEL_SANITIZERS="-fsanitize=address,undefined -fno-sanitize-recover=undefined"

configure_sanitizer_build() {
  cmake -S . -B build-asan -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only -fno-omit-frame-pointer $QUORVEL_SANITIZERS" \
    -DCMAKE_EXE_LINKER_FLAGS="$QUORVEL_SANITIZERS" \
    -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_FUZZ=ON >/dev/null
}

# Leak reports are off: the web engine keeps Chromium's singletons alive until
# the process ends, on purpose, so every test that starts it would "leak".
# Sized-delete mismatch reports are off: Chromium inside libQt6WebEngineCore
# (built without the sanitizer, allocating and freeing on its own) frees a
# derived object through a base of another size when a page is destroyed;
# both ends are in that library, which this project does not build. Every
# other report halts the program that made it.
export ASAN_OPTIONS="detect_leaks=0:new_delete_type_mismatch=0:halt_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
