#!/usr/bin/env bash
# mkdist's peak memory (maximum resident set, from /usr/bin/time -v) and its
# time per MB of product, on products made of fixed-seed files (text and
# random data, half each, the main executable 1 MB of random bytes) of the
# sizes given in MB. Prints, per size, the median and the range over the
# runs. Targets: at most 96 MB at any size, at most 112 ms per MB.
# Run after building the native preset and the win32 programs:
#   bench/mkdist_memory.sh [MKDIST] [RUNS] [SIZE_MB ...]
# (defaults: build/native/tools/mkdist/mkdist, 3 runs, 50 500 2000). The
# products go into a folder under /tmp (TMPDIR), removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdist=$(realpath "${1:-build/native/tools/mkdist/mkdist}")
runs=${2:-3}
shift 2 2>/dev/null || shift $#
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50 500 2000)
installer=${INSTALLER:-build/win32/SETUP.EXE}
uninstaller=${UNINSTALLER:-build/win32/UnInstal.Exe}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/mkdist-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A product of $1 MB in folder $2: Quelmr.Exe, then files of at most 64 MB,
# text and random in turn. The text is words drawn from a fixed list.
make_product() {
  python3 - "$1" "$2" <<'EOF'
import os, random, sys
total, folder = int(sys.argv[1]) << 20, sys.argv[2]
os.makedirs(folder)
rng = random.Random(20270102)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 9))) for _ in range(2000)]
def text(size):
    out, length = [], 0
    while length < size:
        line = b" ".join(rng.choices(words, k=rng.randint(3, 14))) + b"\r\n"
        out.append(line)
        length += len(line)
    return b"".join(out)[:size]
def write(name, size, kind):
    with open(os.path.join(folder, name), "wb") as f:
        while size > 0:
            piece = min(size, 4 << 20)
            f.write(rng.randbytes(piece) if kind == "random" else text(piece))
            size -= piece
write("Quelmr.Exe", 1 << 20, "random")
left, k = total - (1 << 20), 0
while left > 0:
    size = min(left, 64 << 20)
    write("FILE%04d.%s" % (k, "BIN" if k % 2 else "TXT"), size, "random" if k % 2 else "text")
    left -= size
    k += 1
EOF
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
range() { sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo "-" hi}'; }

printf '%-8s %-12s %-14s %-12s %-14s\n' "MB" "RSS MB" "(range)" "ms per MB" "(range)"
for size in "${sizes[@]}"; do
  product=$work/product-$size
  make_product "$size" "$product"
  : >"$work/rss" && : >"$work/ms"
  for ((run = 1; run <= runs; run++)); do
    rm -rf "$work/dist"
    /usr/bin/time -v -o "$work/time" "$mkdist" --volume-size 1G "$installer" "$product" "$work/dist" \
      --uninstaller "$uninstaller" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk -F': ' '/Maximum resident set size/ {printf "%.1f\n", $2 / 1024}' "$work/time" >>"$work/rss"
    awk -F': ' -v mb="$size" '/Elapsed \(wall clock\)/ {
      n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.1f\n", s * 1000 / mb }' \
      "$work/time" >>"$work/ms"
  done
  printf '%-8s %-12s %-14s %-12s %-14s\n' "$size" "$(median <"$work/rss")" "($(range <"$work/rss"))" \
    "$(median <"$work/ms")" "($(range <"$work/ms"))"
  rm -rf "$product" "$work/dist"
done
