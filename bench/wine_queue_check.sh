#!/bin/sh
# What one look into the message queue costs under Wine, and what that makes
# of the volume stage, which looks after every 2048-byte block of the demo's
# archive. Runs tests/wine/queuecheck.cpp (queuecheck.exe of the Windows
# build) RUNS times (default 5) in a fresh prefix and prints, for each call,
# the median cost per call with the spread, and for PeekMessageA the time
# the demo's blocks spend in it alone. Under Wine each of these calls asks
# Wine's server, a round trip to another process; on Windows it is a call
# into the kernel.
# A benchmark that prints figures, not a test: it fails only when it cannot
# measure.
#
#   wine_queue_check.sh [windows-build-dir] [dist-dir]
set -eu

wine_dir=$(cd "$(dirname "$0")/../tests/wine" && pwd)
. "$wine_dir/bench-preamble.sh"
runs=${RUNS:-5}
bench_require "$build/queuecheck.exe" "$dist/disk1/SETUP.EXE"

bench_work qm-queue

echo "bench: running $QM_WINE_BUILD"
sh "$wine_dir/make-prefix.sh" "$WINEPREFIX" >/dev/null
i=0
: > "$work/all"
while [ $i -lt "$runs" ]; do
  timeout 120 "$WINELOADER" "$build/queuecheck.exe" | tr -d '\r' >> "$work/all"
  i=$((i + 1))
done

volumes=$(ls "$dist"/disk*/* | grep -v -i 'SETUP.EXE$' | xargs cat | wc -c)
blocks=$(( (volumes + 2047) / 2048 ))
echo "per call, median of $runs runs (spread), a window of the thread on the screen:"
for call in $(awk '{ print $1 }' "$work/all" | awk '!seen[$0]++'); do
  awk -v c="$call" '$1 == c { print $2 }' "$work/all" > "$work/one"
  printf '  %-26s %8.3f us (%s)\n' "$call" "$(median < "$work/one")" "$(spread < "$work/one")"
done
peek=$(awk '$1 == "PeekMessageA" { print $2 }' "$work/all" | median)
echo "the volume stage's $blocks blocks: $(echo "$blocks $peek" | awk '{ printf "%.1f", $1 * $2 / 1000 }') ms in PeekMessageA alone"
