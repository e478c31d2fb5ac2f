#!/usr/bin/env bash
# Builds the Debian package, installs it with apt as a user would, starts
# `quorvel` on a fresh data folder on a private Xvfb display, waits for the
# first-run dialog, saves a screenshot (build/deb-first-run.png) and removes
# the package again. Needs root (apt); not part of CI, since it changes the
# system's installed packages.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# shellcheck disable=SC2086
ensure_packages $QUORVEL_BUILD_PACKAGES $QUORVEL_PACKAGING_PACKAGES xvfb xauth xdotool

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quorvel quorvel_icons quorvel_xgrab
(cd build && rm -f quorvel_*.deb && cpack -G DEB >/dev/null)
deb=$(ls build/quorvel_*.deb)
dpkg-deb --info "$deb" | sed -n '/Depends/p'
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quorvel >/dev/null' EXIT

data=$(mktemp -d)
cat > build/deb-check-session.sh <<SESSION
set -eu
# The sandbox switch is this check's own (it runs as root).
XDG_DATA_HOME=$data QTWEBENGINE_DISABLE_SANDBOX=1 quorvel >/dev/null 2>&1 &
program=\$!
for _ in \$(seq 1 120); do
  if xdotool search --onlyvisible --name '^Quorvel Settings\$' >/dev/null 2>&1; then
    sleep 1
    build/tests/quorvel_xgrab build/deb-first-run.png
    kill \$program
    echo "first-run dialog shown; screenshot: build/deb-first-run.png"
    exit 0
  fi
  sleep 0.5
done
kill \$program || true
echo "the first-run dialog did not show" >&2
exit 1
SESSION
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash build/deb-check-session.sh
rm -rf "$data"
