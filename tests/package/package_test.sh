#!/bin/bash
# The Debian packages as a user gets them, the program's and the default
# data's: their fields and contents, then installed with dpkg into a scratch
# root (this system seen through an overlay, in a mount namespace of its
# own, so nothing of the real system changes) and run from there on the X
# display in DISPLAY.
#   package_test.sh hopglobe_<version>_<arch>.deb hopglobe-data_<version>_all.deb
set -euo pipefail
fail() { echo "FAILED: $*" >&2; exit 1; }

# The default data files, each with its licence and attribution beside it.
data_files=(dbip-city-ipv4.mmdb dbip-city-ipv6.mmdb iptoasn-country.mmdb ip-asn.table
            place_hints.tsv)

if [[ ${1:-} == --inside ]]; then
  # In the private mount namespace: $2 the package, $3 the data package, $4
  # a scratch directory.
  deb=$2 data_deb=$3 scratch=$4
  mount -t tmpfs tmpfs "$scratch"
  mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
  root=$scratch/root
  mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs tmpfs "$root/tmp"
  mkdir -p "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  cp "$deb" "$root/tmp/hopglobe.deb"
  cp "$data_deb" "$root/tmp/hopglobe-data.deb"
  [[ ! -e $root/usr/bin/hopglobe ]] || fail "hopglobe is already installed on this system"

  # dpkg checks the package's dependencies against what is installed.
  chroot "$root" dpkg -i /tmp/hopglobe.deb /tmp/hopglobe-data.deb >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
  echo "installed with dpkg -i into a scratch root"

  export HOME=/tmp/home LANG=C.UTF-8
  unset LANGUAGE LC_ALL LC_MESSAGES
  mkdir -p "$root$HOME"
  version=$(chroot "$root" hopglobe --version) || fail "hopglobe --version exits with $?"
  [[ $version =~ ^"Hopglobe version "[0-9] ]] || fail "--version printed: $version"
  echo "$version"

  # A trace read from an empty standard input: the program loads the
  # default texture (it ends at once when it cannot) and its databases,
  # says so in Swedish from the installed catalogue, and shows its window.
  out=$scratch/run.out
  LANGUAGE=sv chroot "$root" hopglobe --stdio </dev/null >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -q '^Inbyggd databas: ' "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep -q "^Kända länder: 239$" "$out" && grep -q '^Inbyggd databas: ' "$out" ||
    { cat "$out"; fail "the installed program did not start with its texture and catalogue"; }
  ! grep -q "Couldn't load texture" "$out" || { cat "$out"; fail "texture not found"; }
  echo "started with the installed texture and the Swedish catalogue"

  # The installed program finds the data package's files: a report (no
  # window, no network: nothing is looked up) places the first hop from its
  # router name with the dictionary, the second and third from DB-IP's city
  # databases, and names the AS of Google's resolver from the AS table. The
  # times are those of a real route west from London (a city the times rule
  # out is not taken).
  printf '%s\n' 'traceroute to 8.8.8.8 (8.8.8.8), 30 hops max, 60 byte packets' \
    ' 1  ae1.cr6-lon1.ip4.gtt.net (192.0.2.1)  1.000 ms' \
    ' 2  2001:4860:4860::8888 (2001:4860:4860::8888)  80.000 ms' \
    ' 3  8.8.8.8 (8.8.8.8)  150.000 ms' >"$root/tmp/route.txt"
  unshare --net chroot "$root" hopglobe --stdio --report=tsv </"$root/tmp/route.txt" \
    >"$scratch/report.tsv" 2>"$scratch/report.err" ||
    { cat "$scratch/report.err"; fail "hopglobe --report=tsv exits with $?"; }
  for file in "${data_files[@]}"; do
    grep -q "/usr/share/hopglobe/$file" "$scratch/report.err" ||
      { cat "$scratch/report.err"; fail "the report did not open /usr/share/hopglobe/$file"; }
  done
  # hop name address ms latitude longitude source accuracy info asn as_name plausible
  row() { awk -F'\t' -v hop="$1" '$1 == hop' "$scratch/report.tsv"; }
  [[ $(row 1 | cut -f8,9) == *"read from the host name"*$'\t'"London, GB" ]] ||
    { cat "$scratch/report.tsv"; fail "hop 1 not placed from its name"; }
  [[ $(row 2 | cut -f8) == *'"dbip-city-ipv6.mmdb"'* ]] ||
    { cat "$scratch/report.tsv"; fail "hop 2 not placed by the IPv6 city database"; }
  [[ $(row 3 | cut -f8) == *'"dbip-city-ipv4.mmdb"'* && $(row 3 | cut -f10) == 15169 ]] ||
    { cat "$scratch/report.tsv"; fail "hop 3 not placed by the IPv4 city database with its AS"; }
  echo "the report placed hops from the installed data: $(row 1 | cut -f9); $(row 3 | cut -f9)"
  # Its start-up lines name the packaged files' releases, and data older
  # than six months, fetched 30 days ago or more (the package's build
  # fetched them), get the notice that says how to update them.
  released=$(sed -n 2p "$root/usr/share/hopglobe/dbip-city-ipv4.mmdb.about")
  released=${released#Released: }
  grep -q "^Data released: dbip-city-ipv4.mmdb $released, .*ip-asn.table 20" "$scratch/report.err" ||
    { cat "$scratch/report.err"; fail "the report's start-up names no releases"; }
  notices=$(grep -c "more than six months old.*hopglobe-update-data" "$scratch/report.err" || true)
  fetched=$(stat -c %Y "$root/usr/share/hopglobe/dbip-city-ipv4.mmdb.about")
  if [[ $released < $(date -u -d '6 months ago' +%F) ]] &&
    (($(date +%s) - fetched >= 30 * 24 * 3600)); then
    [[ $notices == 1 ]] || { cat "$scratch/report.err"; fail "no notice of old IP data"; }
  else
    [[ $notices == 0 ]] || { cat "$scratch/report.err"; fail "a notice of old IP data"; }
  fi

  # The update command's checker passes the packaged data within its own
  # bounds; the command itself, without a network, keeps ~/.hopglobe/ as it
  # was and says why in one line.
  chroot "$root" /usr/libexec/hopglobe/hopglobe-check-data "${data_files[@]/#//usr/share/hopglobe/}" \
    >"$scratch/check.out" 2>&1 || { cat "$scratch/check.out"; fail "the packaged data fail the check"; }
  status=0
  unshare --net chroot "$root" hopglobe-update-data >"$scratch/update.out" 2>"$scratch/update.err" ||
    status=$?
  [[ $status == 1 && ! -s $scratch/update.out && $(wc -l <"$scratch/update.err") == 1 ]] &&
    grep -q "^hopglobe-update-data: .*; the data in $HOME/.hopglobe are unchanged\.\$" \
      "$scratch/update.err" && [[ -z $(ls "$root$HOME/.hopglobe" 2>/dev/null) ]] ||
    { cat "$scratch/update.out" "$scratch/update.err"
      fail "hopglobe-update-data without a network: status $status"; }
  echo "offline update: $(cat "$scratch/update.err")"
  exit 0
fi

deb=$(readlink -f "$1")
[[ -s $deb ]] || fail "no package $1"
data_deb=$(readlink -f "${2:-}")
[[ -s $data_deb ]] || fail "no data package ${2:-}"

# Fields: the name, and the dependencies the program needs to run.
[[ $(dpkg-deb -f "$deb" Package) == hopglobe ]] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in traceroute libgtk2.0-0 libgtkgl2.0-1 libtiff6 libglu1-mesa libgl1 libmaxminddb0 libc6; do
  [[ ,$depends, =~ [,\ ]$needed[,\ ] ]] || fail "Depends lacks $needed: $depends"
done
echo "Depends: $depends"

# Contents: the program, its data and catalogue, the manual page, the
# desktop entry and its icons, all below /usr.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/hopglobe ./usr/share/hopglobe/earth.tif ./usr/bin/hopglobe-update-data \
            ./usr/libexec/hopglobe/hopglobe-check-data ./usr/libexec/hopglobe/default-geoip.sh \
            ./usr/share/man/man1/hopglobe-update-data.1.gz \
            ./usr/share/locale/sv/LC_MESSAGES/hopglobe.mo ./usr/share/man/man1/hopglobe.1.gz \
            ./usr/share/applications/hopglobe.desktop \
            ./usr/share/icons/hicolor/48x48/apps/hopglobe.png \
            ./usr/share/icons/hicolor/256x256/apps/hopglobe.png; do
  grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$contents" || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"
echo "contents: $(grep -vc '/$' <<<"$contents") files below /usr"
[[ $(dpkg-deb -f "$deb" Recommends) == hopglobe-data ]] || fail "hopglobe does not recommend its data"

# The data package: every default file with its licence and attribution in
# the data directory, the copyright file, nothing else; the program's
# package holds none of them.
[[ $(dpkg-deb -f "$data_deb" Package) == hopglobe-data ]] || fail "data package name"
[[ $(dpkg-deb -f "$data_deb" Architecture) == all ]] || fail "data package architecture"
data_contents=$(dpkg-deb -c "$data_deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected=./usr/share/doc/hopglobe-data/copyright
for file in "${data_files[@]}"; do
  names=("$file" "$file.LICENSE" "$file.about")
  # The dictionary's index, which start-up takes instead of reading its lines.
  [[ $file == place_hints.tsv ]] && names+=("$file.index")
  for name in "${names[@]}"; do
    expected+=$'\n'./usr/share/hopglobe/$name
    grep -qx "./usr/share/hopglobe/$name" <<<"$contents" && fail "the program's package holds $name"
  done
done
[[ $data_contents == "$(sort <<<"$expected")" ]] ||
  fail "data package contents: $(diff <(sort <<<"$expected") - <<<"$data_contents" || true)"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$data_deb" "$unpacked"
data=$unpacked/usr/share/hopglobe
for file in "${data_files[@]}"; do
  [[ $(stat -c %s "$data/$file") -gt 1000000 ]] || fail "$file is too small to be the default data"
  [[ -s $data/$file.LICENSE ]] || fail "$file.LICENSE is empty"
  sed -n 2p "$data/$file.about" | grep -qE '^Released: 20[0-9]{2}-[01][0-9]-[0-3][0-9]$' ||
    fail "$file.about names no release: $(cat "$data/$file.about")"
done
# The attributions the licences ask for.
grep -q "^IP Geolocation by DB-IP" "$data/dbip-city-ipv4.mmdb.about" || fail "no DB-IP attribution"
grep -q "GeoNames" "$data/place_hints.tsv.about" || fail "no GeoNames attribution"
grep -q "RouteViews" "$data/ip-asn.table.about" || fail "no RouteViews attribution"

# The copyright file in Debian's machine-readable format: a paragraph naming
# each data file with its holder and licence, and the text of every licence
# named in a paragraph of its own.
copyright=$unpacked/usr/share/doc/hopglobe-data/copyright
head -n 1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: no Format line"
paragraphs=$(awk 'BEGIN { RS = "" } { gsub(/\n/, "\x01"); print }' "$copyright")
for file in "${data_files[@]}"; do
  paragraph=$(grep "^Files: .*usr/share/hopglobe/$file " <<<"$paragraphs") ||
    fail "copyright: no paragraph for $file"
  [[ $paragraph == *$'\x01'"Copyright: "?* && $paragraph == *$'\x01'"License: "?* ]] ||
    fail "copyright: $file has no Copyright or License field"
done
grep -q "^Files: .*usr/share/hopglobe/place_hints.tsv.index" <<<"$paragraphs" ||
  fail "copyright: the dictionary's index is in no paragraph"
# The index is the packaged dictionary's: made for its size (the size field
# after the 16 bytes of its magic).
[[ $(od -An -t u8 -j 16 -N 8 "$data/place_hints.tsv.index" | tr -d ' ') == \
   "$(stat -c %s "$data/place_hints.tsv")" ]] || fail "the dictionary's index is of another file"
# ... and for its modification time as the package keeps it (the field after
# the header's five counts), so that a start-up takes it without hashing the
# dictionary.
[[ $(od -An -t d8 -j 56 -N 8 "$data/place_hints.tsv.index" | tr -d ' ') == \
   "$(stat -c %Y "$data/place_hints.tsv")" ]] ||
  fail "the dictionary's index is not taken for its time (the dictionary was not settled when indexed)"
mapfile -t licences < <(sed -n 's/^License: //p' "$copyright" | sed 's/ and /\n/g' | sort -u)
for licence in "${licences[@]}"; do
  grep -q "^License: $licence"$'\x01'" [^ ]" <<<"$paragraphs" ||
    fail "copyright: no text of the licence $licence"
done
grep -q "Attribution 4.0 International" "$copyright" || fail "copyright: no CC BY 4.0 text"
echo "data package: $(wc -l <<<"$data_contents") files, $(du -sh "$data" | cut -f1) of data," \
     "licences ${licences[*]}"

[[ -n ${DISPLAY:-} ]] || fail "no DISPLAY to run the installed program on"
scratch=$(mktemp -d)
trap 'rmdir "$scratch" 2>/dev/null || true; rm -rf "$unpacked"' EXIT
unshare --mount --propagation private "$0" --inside "$deb" "$data_deb" "$scratch"
