#!/usr/bin/env bash
# Times `lzh x` end to end (start-up, reading the stream, decoding, writing
# the file) against `gzip -dc` of a gzip -9 file of the same data, on the
# benchmark's corpus: the mix (the project's text and an executable, twice
# over, about the size of a product's archive) and its parts, with random
# data apart. The two commands take turns, run by run; for each it prints
# the median processor time (user + system) of the runs, the ratio of the
# medians, and the spread of the run-by-run ratios (lowest-highest): the
# best of N would hide noise in one direction only. Target: the mix at most
# 2.3 (goal 2.0). Run after building the native preset:
#   bench/lzh_x_vs_gzip.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
runs=${2:-15}
lzh=$build/tools/lzh/lzh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/lzh_bench" --corpus "$work"
cat "$work/mix.bin" "$work/mix.bin" >"$work/mix2.bin"
mv "$work/mix2.bin" "$work/mix.bin"
for f in "$work"/*.bin; do
  "$lzh" c "$f" "${f%.bin}.lzh"
  gzip -9 -c "$f" >"${f%.bin}.gz"
done

# Processor time in milliseconds of each command, timed by the shell itself
# (no shell started in between to count along).
TIMEFORMAT='%3U %3S'
to_ms() { awk '{ printf "%d\n", ($1 + $2) * 1000 }'; }
lzh_ms() { { time "$lzh" x "$work/$1.lzh" "$work/out.bin" "$2" 2>/dev/null; } 2>&1 | to_ms; }
gzip_ms() { { time gzip -dc "$work/$1.gz" >"$work/out.bin"; } 2>&1 | to_ms; }

printf "%-12s %10s %9s %9s %6s %11s\n" file bytes "lzh x ms" "gzip ms" ratio spread
for name in mix text executable random; do
  [ "$name" = random ] && echo "apart, as neither codec compresses it:"
  bytes=$(stat -c %s "$work/$name.bin")
  "$lzh" x "$work/$name.lzh" "$work/out.bin" "$bytes"
  cmp -s "$work/out.bin" "$work/$name.bin" || { echo "lzh x: $name differs" >&2; exit 1; }
  : >"$work/times"
  for _ in $(seq "$runs"); do
    l=$(lzh_ms "$name" "$bytes")
    g=$(gzip_ms "$name")
    echo "$l $g" >>"$work/times"
  done
  awk '{ print $1 }' "$work/times" | sort -n >"$work/l"
  awk '{ print $2 }' "$work/times" | sort -n >"$work/g"
  awk '{ if ($2 > 0) print $1 / $2 }' "$work/times" | sort -g >"$work/r"
  awk -v n="$name" -v b="$bytes" -v runs="$runs" '
    FILENAME == ARGV[1] { l[FNR] = $1 } FILENAME == ARGV[2] { g[FNR] = $1 } FILENAME == ARGV[3] { r[FNR] = $1; nr = FNR }
    function median(a, k) { return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
    END {
      lm = median(l, runs); gm = median(g, runs)
      printf "%-12s %10d %9.1f %9.1f %6.2f %5.2f-%-5.2f\n", n, b, lm, gm, (gm > 0 ? lm / gm : 0), r[1], r[nr]
    }' "$work/l" "$work/g" "$work/r"
done
