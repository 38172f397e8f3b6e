#!/usr/bin/env bash
# Builds hopglobe and its tests and runs every test. The toolkit tests need an
# X server: without DISPLAY an Xvfb of our own is started for the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${HOPGLOBE_BUILD:-$root/build}
"$root/scripts/setup.sh" --tests

xvfb_pid=
cleanup() { [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [[ -z ${DISPLAY:-} ]]; then
  for n in $(seq 90 140); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 +extension GLX -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      break
    fi
    xvfb_pid=
  done
  [[ -n ${DISPLAY:-} ]] || { echo "Could not start Xvfb" >&2; exit 1; }
fi

cd "$build"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
