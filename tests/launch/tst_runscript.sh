#!/usr/bin/env bash
# ./run.sh as root and as a normal user, with the build and the package
# installer stubbed out: it starts the program as root only when the user
# has switched the web engine's sandbox off in the environment, and never
# switches it off itself.
set -uo pipefail
run_sh=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/build" "$work/bin"
cp "$run_sh" "$work/run.sh"
cat >"$work/tools/packages.sh" <<'STUB'
QUORVEL_BUILD_PACKAGES=""
QUORVEL_RUN_PACKAGES=""
ensure_packages() { :; }
STUB
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$work/bin/id"
printf '#!/bin/sh\necho "started, sandbox switch: ${QTWEBENGINE_DISABLE_SANDBOX-unset}"\n' >"$work/build/quorvel"
chmod +x "$work/bin/cmake" "$work/bin/id" "$work/build/quorvel"

failures=0
# check <name> <uid> <sandbox value or "unset"> <expected status> <expected text>
check() {
  local name=$1 uid=$2 sandbox=$3 status=$4 text=$5 output code
  local env_args=(-u QTWEBENGINE_DISABLE_SANDBOX)
  [ "$sandbox" != unset ] && env_args=("QTWEBENGINE_DISABLE_SANDBOX=$sandbox")
  output=$(env "${env_args[@]}" FAKE_UID="$uid" PATH="$work/bin:$PATH" bash "$work/run.sh" 2>&1)
  code=$?
  if [ "$code" -ne "$status" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAIL: $name: status $code, output:"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "PASS: $name"
  fi
}

check "root without the switch is refused, told how" 0 unset 1 "QTWEBENGINE_DISABLE_SANDBOX=1"
check "root with the switch off is refused" 0 0 1 "QTWEBENGINE_DISABLE_SANDBOX=1"
check "root with an empty switch is refused" 0 "" 1 "QTWEBENGINE_DISABLE_SANDBOX=1"
check "root with the switch set starts" 0 1 0 "started, sandbox switch: 1"
check "a normal user starts with the sandbox on" 1000 unset 0 "started, sandbox switch: unset"
check "a normal user's own switch is passed on" 1000 1 0 "started, sandbox switch: 1"
exit $((failures > 0))
