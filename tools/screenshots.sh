#!/usr/bin/env bash
# Takes the README's screenshots (docs/screenshot-window.png, the start page
# of the "quorvel" experience, and docs/screenshot-settings.png) on a private
# Xvfb display, from a fresh data folder, so they show what a new user sees.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# shellcheck disable=SC2086
ensure_packages $QUORVEL_BUILD_PACKAGES $QUORVEL_RUN_PACKAGES xvfb xauth

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quorvel_screenshots

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/Quorvel"
cat > "$data/Quorvel/settings.json" <<'JSON'
{
  "search_engine": "DuckDuckGo",
  "experience": "quorvel",
  "disable_ai": true,
  "block_promos": true,
  "enable_adblock": false,
  "enable_history": true,
  "save_cookies": false,
  "custom_url": null
}
JSON
mkdir -p docs
# The sandbox switch is for this script's run only (it may run as root);
# the program never sets it.
XDG_DATA_HOME="$data" QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ./build/tools/quorvel_screenshots "$PWD" "$PWD/docs"
