#!/bin/sh
# Benchmark of the two long stages (volume assembly and extraction) under
# Wine on the demo distribution, against decoding the same archive natively
# with "lzh x"; what the distribution block's checks cost (the processor
# time of the CRC itself, as a share of the two stages: a SETUP.EXE without
# its block is refused, so there is nothing to run against); and how fast a
# Cancel during the decoding takes effect.
# Prints the figures; a benchmark, not a test: it fails only when it cannot
# measure.
#
#   bench_long_stages.sh [windows-build-dir] [dist-dir] [lzh-tool]
#
# Defaults: the Windows build that wine-env.sh chooses for this machine
# (SETUP.EXE, stagetime.exe) and its demo distribution (disk1 .. disk5),
# build/native/tools/lzh/lzh. Each figure is the median of RUNS runs
# (default 3). Targets: the two stages together at most 3 times the native
# decoding; the CRC at most 5 % of the two stages; the Cancel heard and
# the stage ended within 100 ms each.
set -eu

wine_dir=$(cd "$(dirname "$0")" && pwd)
. "$wine_dir/bench-preamble.sh"
lzh=${3:-$root/build/native/tools/lzh/lzh}
runs=${RUNS:-3}

bench_require "$build/SETUP.EXE" "$build/stagetime.exe" "$dist/disk1/SETUP.EXE" "$lzh"

bench_work qm-bench

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1000000 }'; }

# The archive (the volumes in disk order, which share the first volume's
# name in the Windows build's settings but for the extension) and the
# unpacked length (the last 4 bytes of SETUP.EXE, little-endian).
first=$(sed -n 's/^#define QM_FirstVolumeName "\(.*\)"$/\1/p' "$build/generated/qm_product.h")
cat "$dist"/disk*/"${first%.*}".* > "$work/archive"
size=$(stat -c %s "$dist/disk1/SETUP.EXE")
total=$(od -An -t u4 -j $((size - 4)) -N 4 "$dist/disk1/SETUP.EXE" | tr -d ' ')
archive_size=$(stat -c %s "$work/archive")
echo "bench: archive of $archive_size bytes, $total bytes unpacked"

i=0
: > "$work/native"
while [ $i -lt "$runs" ]; do
  start=$(now_ms)
  "$lzh" x "$work/archive" "$work/unpacked" "$total" >/dev/null
  end=$(now_ms)
  echo "$end $start" | awk '{ print $1 - $2 }' >> "$work/native"
  i=$((i + 1))
done
native=$(median < "$work/native")

echo "bench: running $QM_WINE_BUILD"
echo "bench: preparing a Wine prefix"
sh "$wine_dir/make-prefix.sh" "$WINEPREFIX" 1024x768
drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/QMSETUP" "$drive_c/QMTEST"
cp "$dist"/disk*/* "$drive_c/QMSETUP/"
cp "$build/stagetime.exe" "$drive_c/QMTEST/"
# The unpacked image, for timing the CRC of the extraction's check.
cp "$work/archive" "$drive_c/QMTEST/archive"
cp "$work/unpacked" "$drive_c/QMTEST/unpacked"
# One warm-up run, so that the first measured one does not pay for Wine's start.
timeout 300 "$WINELOADER" 'C:\QMTEST\stagetime.exe' run 'C:\QMSETUP\SETUP.EXE' 'C:\QMWARM' > "$work/warm" 2>/dev/null || true

: > "$work/stages"
: > "$work/volumes"
: > "$work/extraction"
: > "$work/box"
: > "$work/end"
# One timed installation: run_timed DESTINATION.
run_timed() {
  timeout 300 "$WINELOADER" 'C:\QMTEST\stagetime.exe' run 'C:\QMSETUP\SETUP.EXE' "C:\\$1" > "$work/run" 2>/dev/null || {
    echo "bench: the timed installation failed:" >&2
    cat "$work/run" >&2
    exit 1
  }
  awk '$1 == "stages" { print $2 }' "$work/run" >> "$work/stages"
  awk '$1 == "volumes" { print $2 }' "$work/run" >> "$work/volumes"
  awk '$1 == "extraction" { print $2 }' "$work/run" >> "$work/extraction"
}
i=0
while [ $i -lt "$runs" ]; do
  run_timed "QMRUN$i"
  timeout 300 "$WINELOADER" 'C:\QMTEST\stagetime.exe' cancel 'C:\QMSETUP\SETUP.EXE' "C:\\QMCANCEL$i" 150 > "$work/cancel" 2>/dev/null || {
    echo "bench: the cancelled installation failed:" >&2
    cat "$work/cancel" >&2
    exit 1
  }
  awk '$1 == "cancel-box" { print $2 }' "$work/cancel" >> "$work/box"
  awk '$1 == "cancel-end" { print $2 }' "$work/cancel" >> "$work/end"
  i=$((i + 1))
done
timeout 300 "$WINELOADER" 'C:\QMTEST\stagetime.exe' crc 'C:\QMTEST\archive' 'C:\QMTEST\unpacked' > "$work/crc" 2>/dev/null || {
  echo "bench: timing the CRC failed:" >&2
  cat "$work/crc" >&2
  exit 1
}
crc_ms=$(awk '$1 == "crc" { print $2 }' "$work/crc")
stages=$(median < "$work/stages")
volumes=$(median < "$work/volumes")
extraction=$(median < "$work/extraction")
box=$(median < "$work/box")
end=$(median < "$work/end")
worst_box=$(sort -n "$work/box" | tail -1)
worst_end=$(sort -n "$work/end" | tail -1)
ratio=$(echo "$stages $native" | awk '{ printf "%.2f", $1 / $2 }')

echo "lzh x, native:                          $native ms"
echo "both long stages under Wine:            $stages ms (volumes $volumes ms, extraction $extraction ms)"
echo "ratio:                                  $ratio (target: at most 3)"
echo "the CRC's work, in the Windows build:   $crc_ms ms over the archive and the unpacked image ($(echo "$crc_ms $stages" | awk '{ printf "%.1f", $1 * 100 / $2 }') % of the two stages; target: at most 5 %)"
echo "Cancel while decoding, box shown after: $box ms (worst $worst_box ms; target: at most 100)"
echo "stage ended after Yes:                  $end ms (worst $worst_end ms; target: at most 100)"
