#!/usr/bin/env bash
# Installs what is missing, builds, and starts the browser.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
ensure_packages $QUORVEL_BUILD_PACKAGES $QUORVEL_RUN_PACKAGES

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quorvel
# The sandbox cannot run as root. Switching it off is the user's own call,
# made in the environment; this script never makes it.
if [ "$(id -u)" -eq 0 ] && [ "${QTWEBENGINE_DISABLE_SANDBOX:-}" != 1 ]; then
  echo "Built ./build/quorvel. The web engine's sandbox cannot run as root, and Quorvel"
  echo "does not switch it off: start ./run.sh as a normal user (it uses sudo for apt)."
  echo "Where root is unavoidable (a throwaway container, CI), switch the sandbox off"
  echo "yourself: QTWEBENGINE_DISABLE_SANDBOX=1 ./run.sh"
  exit 1
fi
exec ./build/quorvel "$@"
