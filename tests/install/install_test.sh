#!/bin/sh
# What the build installs and how it reads to the tools that use it.
#   install_test.sh files BUILD PREFIX DATA_DIR LOCALE_DIR
#       cmake --install into a scratch DESTDIR puts every file in its place
#   install_test.sh lint MAN_PAGE DESKTOP_ENTRY UPDATE_MAN_PAGE
#       man --warnings and desktop-file-validate report nothing
#   install_test.sh long-path SOURCE CMAKE GENERATOR
#       the same for a build tree configured more than 150 characters deep
set -eu
fail() { echo "FAILED: $*" >&2; exit 1; }
# man reads the page as a user's man would, with every groff warning on, at
# the width checked here: 80 columns whatever the terminal or the caller's
# man settings (a narrower page warns "cannot adjust line" where a long word
# fills a line).
man80() {
  env -u MANOPT -u MANROFFOPT -u MAN_KEEP_FORMATTING LC_ALL=C.UTF-8 MANWIDTH=80 COLUMNS=80 \
    man -E UTF-8 "$@" </dev/null
}

case $1 in
files)
  build=$2 prefix=$3 data=$4 locale=$5
  dest=$(mktemp -d)
  trap 'rm -rf "$dest"' EXIT
  DESTDIR=$dest cmake --install "$build" >/dev/null
  [ -x "$dest$prefix/bin/hopglobe" ] || fail "no program in $prefix/bin"
  for file in "$data/earth.tif" "$locale/sv/LC_MESSAGES/hopglobe.mo" \
              "$prefix/share/man/man1/hopglobe.1.gz" \
              "$prefix/share/applications/hopglobe.desktop" \
              "$prefix/share/icons/hicolor/48x48/apps/hopglobe.png" \
              "$prefix/share/icons/hicolor/128x128/apps/hopglobe.png" \
              "$prefix/share/icons/hicolor/256x256/apps/hopglobe.png"; do
    [ -s "$dest$file" ] || fail "$file was not installed"
  done
  # The icons are PNGs of the sizes their directories say, 8-bit RGBA (the
  # header's width, height, bit depth and colour type).
  for size in 48 128 256; do
    header=$(od -An -tu1 -j12 -N14 "$dest$prefix/share/icons/hicolor/${size}x$size/apps/hopglobe.png" |
             tr -s ' \n' ' ')
    side="0 0 $((size / 256)) $((size % 256))"
    expected=" 73 72 68 82 $side $side 8 6 "
    [ "$header" = "$expected" ] || fail "icon $size: header$header"
  done
  # The update command and the helpers it names, each installed where it
  # looks for it.
  update=$dest$prefix/bin/hopglobe-update-data
  [ -x "$update" ] || fail "no hopglobe-update-data in $prefix/bin"
  [ -s "$dest$prefix/share/man/man1/hopglobe-update-data.1.gz" ] ||
    fail "the update command's manual page was not installed"
  named() { sed -n "s/^$1='\\(.*\\)'\$/\\1/p" "$update"; }
  scripts=$(named scripts) tools=$(named tools) table=$(named table)
  for helper in "$scripts/default-geoip.sh" "$scripts/place-hints.sh" "$scripts/default-asn.sh" \
                "$tools/make_place_hints" "$tools/make_place_hints_index" "$tools/make_as_table" \
                "$tools/hopglobe-check-data"; do
    [ -x "$dest$helper" ] || fail "hopglobe-update-data's $helper is not installed"
  done
  for file in "$scripts/data-fetch.sh" "$table"; do
    [ -s "$dest$file" ] || fail "hopglobe-update-data's $file is not installed"
  done
  echo "installed: $(cd "$dest" && find . -type f | wc -l) files"
  ;;
lint)
  man_page=$2 desktop=$3 update_man_page=$4
  warnings=$(man80 --warnings -l "$man_page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings: $warnings"
  text=$(man80 -l "$man_page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "DATABASE FORMATS" ENVIRONMENT \
                 "EXIT STATUS"; do
    printf '%s\n' "$text" | grep -qx "$section" || fail "the manual page has no $section"
  done
  warnings=$(man80 --warnings -l "$update_man_page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings, hopglobe-update-data: $warnings"
  man80 -l "$update_man_page" 2>/dev/null | grep -qx "EXIT STATUS" ||
    fail "hopglobe-update-data's manual page has no EXIT STATUS"
  report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  grep -q '^Name\[sv\]=' "$desktop" || fail "the desktop entry has no Swedish name"
  echo "manual pages and desktop entry are clean"
  ;;
long-path)
  source=$2 cmake=$3 generator=$4
  top=$(mktemp -d)
  trap 'rm -rf "$top"' EXIT
  # One name longer than a line of the page, and the data and catalogue
  # directories inside the tree, as scripts/setup.sh puts them.
  build=$top/a-directory-name-longer-than-a-line-of-the-manual-page-at-eighty-columns-and-then-some/in-a-second-directory-some-levels-below-it/and-one-more/build
  [ ${#build} -gt 150 ] || fail "the build tree's path is only ${#build} characters"
  "$cmake" -S "$source" -B "$build" -G "$generator" -DHOPGLOBE_BUILD_TESTS=OFF \
    -DHOPGLOBE_DATA_DIR="$build/share/hopglobe" -DHOPGLOBE_LOCALE_DIR="$build/locale" >/dev/null ||
    fail "cannot configure a build tree at $build"
  "$cmake" --build "$build" --target man_page update_man_page desktop_entry >/dev/null ||
    fail "cannot make the manual page at $build"
  page=$build/share/man/man1/hopglobe.1
  sh "$0" lint "$page" "$build/share/applications/hopglobe.desktop" \
    "$build/share/man/man1/hopglobe-update-data.1"
  # Broken over lines, the paths still read as they are: no hyphen added, a
  # hyphen of theirs a hyphen-minus.
  for file in "$build/share/hopglobe/earth.tif" "$build/locale/*/LC_MESSAGES/hopglobe.mo"; do
    man80 -l "$page" 2>/dev/null | tr -d ' \n' | grep -qF "$file" ||
      fail "the page does not show $file"
  done
  ;;
*)
  fail "usage: $0 files|lint|long-path ..."
  ;;
esac
