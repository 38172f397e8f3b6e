#!/usr/bin/env bash
# Writes the copyright file of the data package (Debian's machine-readable
# format) from the default data in a data directory: one paragraph per data
# file from its ".about" (holder, licence, attribution, release and source)
# with the terms its package gave (its ".LICENSE"), then the text of each
# licence named, from data/licenses/.
#   scripts/data-copyright.sh DATA_DIR INSTALLED_DIR > copyright
# INSTALLED_DIR is where the package puts the files (/usr/share/hopglobe).
# A data file without its .about and .LICENSE, or a licence without its text
# in data/licenses/, is an error (status 1).
set -euo pipefail

dir=${1:?usage: data-copyright.sh DATA_DIR INSTALLED_DIR}
installed=${2:?usage: data-copyright.sh DATA_DIR INSTALLED_DIR}
licences=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/licenses" && pwd)
fail() { echo "data-copyright.sh: $*" >&2; exit 1; }

# field FILE KEY: the value of "KEY: value" in a .about.
field() { sed -n "s/^$2: //p" "$1" | head -n 1; }
# indented: a text as the continuation lines of a field ("." for an empty
# line), its last line ended, empty lines at its end left out.
indented() {
  awk '/^[[:space:]]*$/ { blanks++; next }
       { while (blanks) { print " ."; blanks-- } print " " $0 }'
}

cat <<'HEAD'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: hopglobe-data
Comment: The default location data of hopglobe: IP geolocation databases,
 the IP-to-AS table and the dictionary of places in router names, as
 hopglobe's set-up fetches them. Beside each file are its licence terms
 (<file>.LICENSE) and its attribution (<file>.about), which hopglobe's
 Help > About shows.
HEAD

declare -A named=()
shopt -s nullglob
files=("$dir"/*.mmdb "$dir/ip-asn.table" "$dir/place_hints.tsv")
((${#files[@]})) || fail "no data in $dir"
for path in "${files[@]}"; do
  [[ -e $path ]] || continue
  file=$(basename "$path")
  [[ -s $path.about && -s $path.LICENSE ]] || fail "$file has no .about or .LICENSE beside it"
  licence=$(field "$path.about" License)
  holder=$(field "$path.about" Copyright)
  [[ -n $licence && -n $holder ]] || fail "$file.about names no licence or holder"
  echo
  # A file made from it (the dictionary's index) is under its terms too.
  made=
  [[ -e $path.index ]] && made=" ${installed#/}/$file.index"
  echo "Files: ${installed#/}/$file ${installed#/}/$file.about ${installed#/}/$file.LICENSE$made"
  echo "Copyright: $holder"
  echo "License: $licence"
  echo "Comment: $(head -n 1 "$path.about")"
  {
    echo "Released $(field "$path.about" Released); from $(field "$path.about" Source)."
    echo "The terms given with the data ($file.LICENSE):"
    echo
    cat "$path.LICENSE"
  } | indented
  # "A and B": each is a licence of its own.
  rest=$licence
  while [[ -n $rest ]]; do
    named[${rest%% and *}]=1
    [[ $rest == *" and "* ]] && rest=${rest#* and } || rest=
  done
done

for licence in $(printf '%s\n' "${!named[@]}" | sort); do
  [[ -s $licences/$licence ]] || fail "no text of the licence $licence in $licences"
  echo
  echo "License: $licence"
  indented < "$licences/$licence"
done
