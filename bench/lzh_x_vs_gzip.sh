#!/usr/bin/env bash
# Times `lzh x` end to end (start-up, reading the stream, decoding, writing
# the file) against `gzip -dc` of a gzip -9 file of the same data, on the
# benchmark's corpus: the mix (the project's text and an executable, twice
# over, about the size of a product's archive) and its parts, with random
# data apart, timed as bench/gzip_compare.sh says. Target: the mix at most
# 1.25. Run after building the native preset:
#   bench/lzh_x_vs_gzip.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
runs=${2:-15}
lzh=$build/tools/lzh/lzh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. bench/gzip_compare.sh

"$build/bench/lzh_bench" --corpus "$work"
cat "$work/mix.bin" "$work/mix.bin" >"$work/mix2.bin"
mv "$work/mix2.bin" "$work/mix.bin"
for f in "$work"/*.bin; do
  "$lzh" c "$f" "${f%.bin}.lzh"
  gzip -9 -c "$f" >"${f%.bin}.gz"
done

compare_header
for name in mix text executable random; do
  [ "$name" = random ] && echo "apart, as neither codec compresses it:"
  compare_entry "$name" "$work/$name.lzh" "$work/$name.gz" "$(stat -c %s "$work/$name.bin")" "$runs" "$lzh" "$work"
done
