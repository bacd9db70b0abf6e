# Sourced by the benchmarks that time `lzh x` against `gzip -dc`: the timing
# of one entry, so that every such benchmark measures and prints alike.
#
#   compare_header
#   compare_entry NAME LZH GZ BYTES RUNS LZH_TOOL WORK
#
# compare_entry first expands LZH with LZH_TOOL and fails unless the result
# is the same as gzip's expansion of GZ. Then the two commands take turns,
# run by run, RUNS times; it prints the median processor time (user +
# system) of each, the ratio of the medians, and the spread of the run-by-run
# ratios (lowest-highest): the best of N would hide noise in one direction
# only. WORK is a scratch folder for the outputs.

# Processor time in milliseconds of each command, timed by the shell itself
# (no shell started in between to count along).
TIMEFORMAT='%3U %3S'
compare_to_ms() { awk '{ printf "%d\n", ($1 + $2) * 1000 }'; }

compare_header() {
  printf "%-12s %10s %9s %9s %6s %11s\n" file bytes "lzh x ms" "gzip ms" ratio spread
}

compare_entry() {
  local name=$1 lzh_file=$2 gz_file=$3 bytes=$4 runs=$5 tool=$6 work=$7
  "$tool" x "$lzh_file" "$work/out.lzh.bin" "$bytes"
  gzip -dc "$gz_file" >"$work/out.gz.bin"
  cmp -s "$work/out.lzh.bin" "$work/out.gz.bin" || { echo "lzh x: $name differs" >&2; return 1; }
  : >"$work/times"
  local l g
  for _ in $(seq "$runs"); do
    l=$({ time "$tool" x "$lzh_file" "$work/out.lzh.bin" "$bytes" 2>/dev/null; } 2>&1 | compare_to_ms)
    g=$({ time gzip -dc "$gz_file" >"$work/out.gz.bin"; } 2>&1 | compare_to_ms)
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
}
