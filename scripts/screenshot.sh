#!/usr/bin/env bash
# Makes doc/screenshot.png for the README: the real program under an Xvfb of
# its own, showing the example route read with --stdio, turned from the
# keyboard to face it, and scaled down so the picture stays small.
#   scripts/screenshot.sh [listing] [output.png]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${HOPGLOBE_BUILD:-$root/build}
# Absolute: the program runs in a directory of its own.
listing=$(realpath -m "${1:-$root/examples/stockholm-london-newyork.txt}")
output=$(realpath -m "${2:-$root/doc/screenshot.png}")
[[ -r $listing ]] || { echo "screenshot.sh: cannot read the listing $listing" >&2; exit 1; }
"$root/scripts/setup.sh" >&2
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh needs $tool (scripts/setup.sh --tests)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid= program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for n in $(seq 150 199); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
  Xvfb ":$n" -noreset -screen 0 800x700x24 +extension GLX -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  if kill -0 "$xvfb_pid" 2>/dev/null; then export DISPLAY=":$n"; break; fi
  xvfb_pid=
done
[[ -n $xvfb_pid ]] || { echo "Could not start Xvfb" >&2; exit 1; }

# A HOME of its own: no personal records of the user's in the picture.
(cd "$work" && HOME=$work LANGUAGE= LC_ALL=C exec "$build/hopglobe" --stdio < "$listing" \
   > "$work/program.log" 2>&1) &
program_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Hopglobe version' | head -1)
# The route faces the viewer: its middle to the centre, with the keys.
xdotool mousemove --window "$window" 225 225
# (Without a window manager the X server names no focused window, which
# xdotool says twice a key: nothing the picture needs.)
xdotool key --window "$window" --delay 50 Right Right Down Down Down Down plus plus 2>/dev/null
# Waits until the picture no longer changes (the listing read, the view drawn).
settle() {
  local previous= current
  for _ in $(seq 100); do
    sleep 0.2
    import -window "$window" "$work/shot.png"
    current=$(md5sum < "$work/shot.png")
    [[ $current == "$previous" ]] && return
    previous=$current
  done
}
settle
# Notices (the example's first hop is placed only roughly) would cover the
# main window where no window manager places them: out of the picture.
for other in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
  [[ $other == "$window" ]] || xdotool windowunmap "$other"
done
settle
mkdir -p "$(dirname "$output")"
convert "$work/shot.png" -resize 300x -strip -colors 128 "PNG8:$output"
echo "Wrote $output ($(stat -c %s "$output") bytes)"
