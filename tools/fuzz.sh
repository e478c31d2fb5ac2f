#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-asan/) and runs each for a
# bounded time on its committed seed corpus: ./tools/fuzz.sh [seconds each].
# New inputs go to build-asan/fuzz-work/, crashes to build-asan/fuzz-crashes/;
# the committed corpus is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
. tools/sanitizer_build.sh
# shellcheck disable=SC2086
ensure_packages $QUORVEL_BUILD_PACKAGES $QUORVEL_HARDENING_PACKAGES

seconds=${1:-20}
configure_sanitizer_build
mapfile -t targets < build-asan/fuzz/targets.txt
cmake --build build-asan --target "${targets[@]}"

mkdir -p build-asan/fuzz-crashes
status=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  work=build-asan/fuzz-work/$name
  mkdir -p "$work"
  echo "== $target: ${seconds}s"
  if ! "build-asan/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=16384 -print_final_stats=1 \
       -artifact_prefix="build-asan/fuzz-crashes/$name-" "$work" "fuzz/corpus/$name" \
       > "build-asan/fuzz-$name.log" 2>&1; then
    tail -n 60 "build-asan/fuzz-$name.log"
    echo "$target FAILED (log: build-asan/fuzz-$name.log)"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "build-asan/fuzz-$name.log" || true
  fi
done
exit $status
