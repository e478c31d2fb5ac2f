#!/usr/bin/env bash
# Installs what is missing, builds, and starts the browser.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
ensure_packages $QUORVEL_BUILD_PACKAGES

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quorvel
exec ./build/quorvel "$@"
