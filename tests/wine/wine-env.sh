#!/bin/sh
# Decides which Windows build the tests under Wine and the run command drive,
# and with which Wine. The only place that decides it: the harness, the
# walkthrough, the benchmark and the prefix recipe all ask this script.
#
#   - Where this machine can execute Wine's 32-bit (i386) loader: the i686
#     build (build/win32, the installer we ship) in a 32-bit prefix.
#   - Else, where the 64-bit loader runs: the x86_64 twin (build/win64) with
#     wine64 in a 64-bit prefix. Some kernels cannot execute i386 programs at
#     all, so the 32-bit loader fails there with "Exec format error".
#   - QM_WINE_ARCH=32 or 64 forces the choice; a forced choice this machine
#     cannot run is an error with the reason, never a fallback.
#
#   wine-env.sh            prints NAME=value lines
#   wine-env.sh --shell    prints "export NAME='value'" lines, for eval
#
# The lines: QM_WINE_ARCH (32 or 64), WINEARCH, WINELOADER (the loader to run
# programs with), WINESERVER, QM_WINDOWS_BUILD_DIR (SETUP.EXE, qmdrive.exe;
# kept when already set), QM_DEMO_DIST_DIR (the demo distribution packed
# from that build; kept when already set) and QM_WINE_BUILD (a sentence that
# names the build, for the log). When Wine cannot run here it prints nothing,
# says why on stderr and exits 1.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
libdir=${QM_WINE_LIBDIR:-/usr/lib/wine}

# "" when the loader runs here, else what went wrong.
loader_problem() {
  if [ ! -x "$1" ]; then
    echo "$1 is not installed"
    return
  fi
  out=$("$1" --version 2>&1) && return
  echo "$1 --version fails: $(printf '%s' "$out" | tail -n 1)"
}

server_for() {
  for server in "$libdir/wineserver$1" "$libdir/wineserver64" "$libdir/wineserver32"; do
    if [ -x "$server" ]; then
      echo "$server"
      return
    fi
  done
  echo "$libdir/wineserver"
}

problem32=$(loader_problem "$libdir/wine")
problem64=$(loader_problem "$libdir/wine64")

arch=${QM_WINE_ARCH:-}
case $arch in
  32)
    if [ -n "$problem32" ]; then
      echo "QM_WINE_ARCH=32, but this machine cannot run 32-bit Windows programs: $problem32" >&2
      exit 1
    fi ;;
  64)
    if [ -n "$problem64" ]; then
      echo "QM_WINE_ARCH=64, but this machine cannot run 64-bit Windows programs: $problem64 (./tools/deps.sh installs wine64)" >&2
      exit 1
    fi ;;
  "")
    if [ -z "$problem32" ]; then
      arch=32
    elif [ -z "$problem64" ]; then
      arch=64
    else
      echo "Wine cannot run here: $problem32; $problem64 (./tools/deps.sh installs wine, wine32:i386 and wine64)" >&2
      exit 1
    fi ;;
  *)
    echo "QM_WINE_ARCH must be 32 or 64, not '$arch'" >&2
    exit 1 ;;
esac

if [ "$arch" = 32 ]; then
  loader=$libdir/wine
  build=${QM_WINDOWS_BUILD_DIR:-$root/build/win32}
  dist=${QM_DEMO_DIST_DIR:-$root/build/demo-dist}
  sentence="the i686 build ($build) in a 32-bit Wine prefix"
else
  loader=$libdir/wine64
  build=${QM_WINDOWS_BUILD_DIR:-$root/build/win64}
  dist=${QM_DEMO_DIST_DIR:-$root/build/demo-dist-win64}
  sentence="the x86_64 build ($build) with wine64 in a 64-bit Wine prefix"
fi

emit() {
  if [ "${1:-}" = --shell ]; then
    shift
    printf "export %s='%s'\n" "$1" "$(printf '%s' "$2" | sed "s/'/'\\\\''/g")"
  else
    printf '%s=%s\n' "$1" "$2"
  fi
}
mode=${1:-}
emit $mode QM_WINE_ARCH "$arch"
emit $mode WINEARCH "win$arch"
emit $mode WINELOADER "$loader"
emit $mode WINESERVER "$(server_for "$arch")"
emit $mode QM_WINDOWS_BUILD_DIR "$build"
emit $mode QM_DEMO_DIST_DIR "$dist"
emit $mode QM_WINE_BUILD "$sentence"
