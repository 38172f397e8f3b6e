#!/usr/bin/env bash
# Builds hopglobe if needed and runs it from the build tree with the bundled
# earth texture. Every argument is passed to the program, for example:
#   scripts/run.sh --stdio < examples/stockholm-london-newyork.txt
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" >&2
exec "${HOPGLOBE_BUILD:-$root/build}/hopglobe" "$@"
