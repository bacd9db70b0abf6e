#!/usr/bin/env bash
# Times `lzh x` end to end (start-up, reading the stream, decoding, writing
# the file) against `gzip -dc` on the benchmark's corpus, file by file and
# as one file, and prints the ratio of their processor times (user + system,
# best of several runs). Run after building the native preset:
#   bench/lzh_x_vs_gzip.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
runs=${2:-7}
lzh=$build/tools/lzh/lzh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/lzh_bench" --corpus "$work"
# The whole corpus twice over, about the size of a product's archive.
cat "$work"/{text,executable,random}.bin "$work"/{text,executable,random}.bin >"$work/all.bin"
for f in "$work"/*.bin; do
  "$lzh" c "$f" "${f%.bin}.lzh"
  gzip -6 -c "$f" >"${f%.bin}.gz"
done

# Best processor time in milliseconds of the shell command given.
best() {
  local best=999999 t
  for _ in $(seq "$runs"); do
    t=$( { TIMEFORMAT='%3U %3S'; time sh -c "$1" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%d", ($1 + $2) * 1000 }')
    ((t < best)) && best=$t
  done
  echo "$best"
}

printf "%-12s %10s %9s %9s %6s\n" file bytes "lzh x ms" "gzip ms" ratio
for name in text executable random all; do
  bytes=$(stat -c %s "$work/$name.bin")
  l=$(best "'$lzh' x '$work/$name.lzh' '$work/out.bin' $bytes")
  cmp -s "$work/out.bin" "$work/$name.bin" || { echo "lzh x: $name differs" >&2; exit 1; }
  g=$(best "gzip -dc '$work/$name.gz' >'$work/out.bin'")
  awk -v n="$name" -v b="$bytes" -v l="$l" -v g="$g" \
    'BEGIN { printf "%-12s %10d %9d %9d %6.2f\n", n, b, l, g, (g > 0 ? l / g : 0) }'
done
