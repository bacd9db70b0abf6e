# Sourced by the benchmarks under Wine (bench/install_vs_nsis.sh,
# tests/wine/bench_long_stages.sh) as their first step, with wine_dir set to
# this folder (absolute) and the benchmark's own arguments still in "$@":
# the first two are the Windows build folder and the demo distribution
# folder (either may be empty or missing: wine-env.sh's choice for this
# machine).
#
# Exports the Wine environment that wine-env.sh chooses, and re-runs the
# benchmark ("$0" "$@") inside the i386 namespace where Wine's 32-bit side
# runs only under qemu-user, and on a virtual X display (xvfb-run) when
# there is none. Then sets:
#   root       the source tree, absolute
#   build      the Windows build folder (absolute when it exists)
#   dist       the demo distribution folder (absolute when it exists)
# and defines:
#   bench_require FILE...   exits 1, naming the first missing file, unless
#                           every FILE exists
#   median                  the median of the numbers on stdin
#   spread                  "min-max" of the numbers on stdin
#   bench_work NAME         makes the benchmark's work folder (set as work,
#                           under TMPDIR, named after NAME), exports
#                           WINEPREFIX=$work/prefix and WINEDEBUG=-all, and
#                           on exit stops that prefix's server and removes
#                           the folder

root=$(cd "$wine_dir/../.." && pwd)
[ -n "${1:-}" ] && export QM_WINDOWS_BUILD_DIR="$1"
[ -n "${2:-}" ] && export QM_DEMO_DIST_DIR="$2"
choice=$(sh "$wine_dir/wine-env.sh" --shell) || exit 1
eval "$choice"
# Where Wine's 32-bit side runs only under qemu-user: run again inside its namespace.
if [ -n "$QM_WINE_NAMESPACE" ]; then exec sh "$QM_WINE_NAMESPACE" "$0" "$@"; fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
build=$QM_WINDOWS_BUILD_DIR
dist=$QM_DEMO_DIST_DIR
[ -d "$build" ] && build=$(cd "$build" && pwd)
[ -d "$dist" ] && dist=$(cd "$dist" && pwd)

bench_require() {
  for file in "$@"; do
    if [ ! -f "$file" ]; then
      echo "bench: $file is missing (build both presets and the demo-dist target first)" >&2
      exit 1
    fi
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print v[int((NR + 1) / 2)] }'; }
spread() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }

bench_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all
  trap 'WINEPREFIX="$work/prefix" timeout 30 "$WINESERVER" -k 2>/dev/null || true; rm -rf "$work"' EXIT
}
