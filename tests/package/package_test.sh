#!/bin/bash
# The Debian package as a user gets it: its fields and contents, then
# installed with dpkg into a scratch root (this system seen through an
# overlay, in a mount namespace of its own, so nothing of the real system
# changes) and run from there on the X display in DISPLAY.
#   package_test.sh hopglobe_<version>_<arch>.deb
set -euo pipefail
fail() { echo "FAILED: $*" >&2; exit 1; }

if [[ ${1:-} == --inside ]]; then
  # In the private mount namespace: $2 the package, $3 a scratch directory.
  deb=$2 scratch=$3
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
  [[ ! -e $root/usr/bin/hopglobe ]] || fail "hopglobe is already installed on this system"

  # dpkg checks the package's dependencies against what is installed.
  chroot "$root" dpkg -i /tmp/hopglobe.deb >"$scratch/dpkg.log" 2>&1 ||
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
  exit 0
fi

deb=$(readlink -f "$1")
[[ -s $deb ]] || fail "no package $1"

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
for file in ./usr/bin/hopglobe ./usr/share/hopglobe/earth.tif \
            ./usr/share/locale/sv/LC_MESSAGES/hopglobe.mo ./usr/share/man/man1/hopglobe.1.gz \
            ./usr/share/applications/hopglobe.desktop \
            ./usr/share/icons/hicolor/48x48/apps/hopglobe.png \
            ./usr/share/icons/hicolor/256x256/apps/hopglobe.png; do
  grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$contents" || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"
echo "contents: $(grep -vc '/$' <<<"$contents") files below /usr"

[[ -n ${DISPLAY:-} ]] || fail "no DISPLAY to run the installed program on"
scratch=$(mktemp -d)
trap 'rmdir "$scratch" 2>/dev/null || true' EXIT
unshare --mount --propagation private "$0" --inside "$deb" "$scratch"
