#!/bin/sh
# Turns an equirectangular JPEG earth map into the TIFF texture hopglobe reads.
# Usage: make_texture.sh map.jpg earth.tif
set -e
jpeg=$1
tiff=$2
mkdir -p "$(dirname "$tiff")"
tmp="$tiff.ppm.$$"
trap 'rm -f "$tmp"' EXIT
djpeg "$jpeg" > "$tmp"
ppm2tiff -c lzw "$tmp" "$tiff.new"
mv "$tiff.new" "$tiff"
