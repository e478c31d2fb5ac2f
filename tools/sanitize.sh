#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, in build-asan/) and runs them; any report fails the run.
#
# Only the test programs are built (no benchmarks, no tools). The end-to-end
# checks are left out: they drive the real program through an X display,
# which the ordinary ./test.sh run already does. The one exception is the
# monkey test, which is how the instrumented program itself (not only the
# libraries under the tests) meets a user's actions: it runs alone after the
# others, for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
. tools/sanitizer_build.sh
# shellcheck disable=SC2086
ensure_packages $QUORVEL_BUILD_PACKAGES $QUORVEL_RUN_PACKAGES $QUORVEL_TEST_PACKAGES $QUORVEL_HARDENING_PACKAGES

configure_sanitizer_build
skip='^(tst_e2e|tst_install|tst_monkey|tst_desktop)$'
mapfile -t tests < <(ctest --test-dir build-asan -N | sed -n 's/^ *Test *#[0-9]*: //p' | grep -Ev "$skip")
cmake --build build-asan --target "${tests[@]}"
ctest --test-dir build-asan --output-on-failure --timeout 900 -j4 -E "$skip"

# Alone, as it starts the instrumented program and types into it at a
# user's pace; its own build pulls in the program and the X helpers.
cmake --build build-asan --target tst_monkey
QUORVEL_MONKEY_SECONDS=60 ctest --test-dir build-asan --output-on-failure --timeout 900 -R '^tst_monkey$'
