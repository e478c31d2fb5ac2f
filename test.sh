#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
ensure_packages $QUORVEL_BUILD_PACKAGES $QUORVEL_RUN_PACKAGES $QUORVEL_TEST_PACKAGES

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what ctest runs: the test programs, and through their dependencies
# the programs they start. The benchmarks are built by `cmake --build build`
# (and by .ci/run).
mapfile -t tests < <(ctest --test-dir build -N | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build --target "${tests[@]}"
# Most tests spend their time waiting on a web engine or a timer, so more
# of them at once than there are cores still shortens the run.
ctest --test-dir build --output-on-failure --timeout 600 -j4
