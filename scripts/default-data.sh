#!/usr/bin/env bash
# Puts the default location data into a build tree's data directory
# (BUILD/share/hopglobe), as set-up and the package step do: the IP
# geolocation databases (default-geoip.sh), the dictionary of places in
# router names (place-hints.sh, with BUILD/data/make_place_hints) and the
# IP-to-AS table (default-asn.sh, with BUILD/data/make_as_table), each
# fetched once; then the data package's copyright file
# BUILD/share/doc/hopglobe-data/copyright from what is there.
#   scripts/default-data.sh BUILD [INSTALLED_DATA_DIR]
# INSTALLED_DATA_DIR, where the package puts the data, is what the copyright
# file names (/usr/share/hopglobe unless given). A fetch that fails says so
# in one line and the others go on (status 0): hopglobe runs without it.
set -uo pipefail

build=${1:?usage: default-data.sh BUILD [INSTALLED_DATA_DIR]}
installed=${2:-/usr/share/hopglobe}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$build/share/hopglobe

"$here/default-geoip.sh" "$dir"
"$here/place-hints.sh" "$dir" "$build/data/make_place_hints"
# The dictionary's index, for a quick start (without one its lines are read).
index=$dir/place_hints.tsv.index
if [[ -s $dir/place_hints.tsv && -x $build/data/make_place_hints_index ]] &&
   [[ ! $index -nt $dir/place_hints.tsv || $build/data/make_place_hints_index -nt $index ]]; then
  "$build/data/make_place_hints_index" "$dir/place_hints.tsv" >/dev/null ||
    rm -f "$index"
fi
"$here/default-asn.sh" "$dir" "$build/data/make_as_table"
mkdir -p "$build/share/doc/hopglobe-data"
if ! "$here/data-copyright.sh" "$dir" "$installed" >"$build/share/doc/hopglobe-data/copyright.part"
then
  rm -f "$build/share/doc/hopglobe-data/copyright.part"
  exit 0
fi
mv "$build/share/doc/hopglobe-data/copyright.part" "$build/share/doc/hopglobe-data/copyright"
