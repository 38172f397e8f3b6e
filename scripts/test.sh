#!/usr/bin/env bash
# Builds hopglobe and its tests and runs every test. The toolkit tests need an
# X server: without DISPLAY an Xvfb of our own is started for the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${HOPGLOBE_BUILD:-$root/build}
"$root/scripts/setup.sh" --tests

source "$root/scripts/xvfb.sh"
start_xvfb

cd "$build"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
