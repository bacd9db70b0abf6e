#!/usr/bin/env bash
# Times `lzh x` end to end against `gzip -dc` on the demo distribution's own
# archive: its volumes joined in order are the compressed stream, and the
# catalogue gives the unpacked size and CRC-32. The unpacked stream, checked
# against that CRC-32, is packed with gzip -9 for gzip's side; the timing is
# bench/gzip_compare.sh's. Target: at most 3.5. Run after building the
# native preset and the demo distribution (tools/build.sh, or the targets of
# the native preset `demo-dist` after the win32 preset):
#   bench/lzh_demo_vs_gzip.sh [BUILD_DIR] [DIST_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
dist=${2:-build/demo-dist}
runs=${3:-15}
lzh=$build/tools/lzh/lzh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. bench/gzip_compare.sh

"$build/tools/mkdist/mkdist" --list "$dist" >"$work/list"
: >"$work/demo.lzh"
for volume in $(awk '$1 ~ /^disk[0-9]+\// && $3 == "bytes" && $1 !~ /SETUP\.EXE$/ { print $1 }' "$work/list"); do
  cat "$dist/$volume" >>"$work/demo.lzh"
done
bytes=$(awk '$1 == "unpacked" && $2 == "stream" && $4 == "bytes," { print $3; exit }' "$work/list")
crc=$(awk '$1 == "unpacked" && $2 == "stream" && $3 == "CRC-32" { sub(",", "", $4); print tolower($4); exit }' "$work/list")
[ -n "$bytes" ] && [ -n "$crc" ] || { echo "$dist: no catalogue to read" >&2; exit 1; }

"$lzh" x "$work/demo.lzh" "$work/demo.bin" "$bytes"
# A gzip file ends with its data's CRC-32, little-endian.
gzip -9 -c "$work/demo.bin" >"$work/demo.gz"
got=$(tail -c 8 "$work/demo.gz" | head -c 4 | od -An -tx4 | tr -d ' ')
[ "$got" = "$crc" ] || { echo "lzh x: the unpacked stream's CRC-32 is $got, the catalogue's $crc" >&2; exit 1; }

compare_header
compare_entry demo "$work/demo.lzh" "$work/demo.gz" "$bytes" "$runs" "$lzh" "$work"
