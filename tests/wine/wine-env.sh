#!/bin/sh
# Decides which Windows build the tests under Wine and the run command drive,
# and with which Wine. The only place that decides it: the harness, the
# walkthrough, the benchmark and the prefix recipe all ask this script.
#
# In this order:
#   - Where this machine executes Wine's 32-bit (i386) loader: the i686
#     build (build/win32, the installer we ship) in a 32-bit prefix.
#   - Else, where the loader runs under qemu-user in a namespace of its own
#     (i386-namespace.sh): the same, with QM_WINE_NAMESPACE naming that
#     script. Every Wine command must then run inside it: a caller re-runs
#     itself through it once, and inside this script answers as on a machine
#     that executes i386 programs. Some kernels cannot execute i386 programs
#     at all: the plain loader fails there with "Exec format error".
#   - Else, where the 64-bit loader runs: the x86_64 twin (build/win64) with
#     wine64 in a 64-bit prefix, saying why the i686 build cannot run.
#   - QM_WINE_ARCH=32 or 64 forces the build; a forced choice this machine
#     cannot run is an error with the reason, never a fallback.
#   - QM_WINE_PREFIX_ARCH=64 runs the i686 build in a 64-bit prefix, as a
#     32-bit program runs on 64-bit Windows (WoW64); the default is the
#     build's own width.
#
#   wine-env.sh            prints NAME=value lines
#   wine-env.sh --shell    prints "export NAME='value'" lines, for eval
#
# The lines: QM_WINE_ARCH (32 or 64: the build), WINEARCH (the prefix),
# WINELOADER (the loader to run programs with), WINESERVER (the 64-bit
# server where there is one: it serves emulated 32-bit programs faster),
# QM_WINE_NAMESPACE (the script to run Wine commands through, or empty),
# QM_WINDOWS_BUILD_DIR (SETUP.EXE, qmdrive.exe; kept when already set),
# QM_DEMO_DIST_DIR (the demo distribution packed from that build; kept when
# already set) and QM_WINE_BUILD (a sentence that names the build, for the
# log) and WINEDLLOVERRIDES (no Mono, no Gecko, and no menu builder, which
# would write .desktop and .menu files for the prefix's Start menu into the
# user's home: nothing of a run lands outside its prefix). When Wine cannot
# run here it prints nothing, says why on stderr and exits 1.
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

server() {
  for server in "$libdir/wineserver64" "$libdir/wineserver32"; do
    if [ -x "$server" ]; then
      echo "$server"
      return
    fi
  done
  echo "$libdir/wineserver"
}

problem32=$(loader_problem "$libdir/wine")
problem64=$(loader_problem "$libdir/wine64")
namespace=
if [ -n "$problem32" ] && [ -x "$libdir/wine" ] && [ "${QM_I386_NAMESPACE:-}" != 1 ]; then
  # Not executable here: try it emulated, in a namespace of its own.
  if out=$(sh "$here/i386-namespace.sh" "$libdir/wine" --version 2>&1); then
    namespace=$here/i386-namespace.sh
    problem32=
  else
    problem32="$problem32; under qemu-user: $(printf '%s' "$out" | tail -n 1)"
  fi
fi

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
      because="the i686 build cannot run here: $problem32"
    else
      echo "Wine cannot run here: $problem32; $problem64 (./tools/deps.sh installs wine, wine32:i386 and wine64)" >&2
      exit 1
    fi ;;
  *)
    echo "QM_WINE_ARCH must be 32 or 64, not '$arch'" >&2
    exit 1 ;;
esac

prefix_arch=${QM_WINE_PREFIX_ARCH:-$arch}
case $prefix_arch in
  32)
    if [ "$arch" = 64 ]; then
      echo "QM_WINE_PREFIX_ARCH=32 cannot hold the x86_64 build" >&2
      exit 1
    fi ;;
  64)
    if [ -n "$problem64" ]; then
      echo "QM_WINE_PREFIX_ARCH=64, but this machine cannot run 64-bit Wine: $problem64" >&2
      exit 1
    fi ;;
  *)
    echo "QM_WINE_PREFIX_ARCH must be 32 or 64, not '$prefix_arch'" >&2
    exit 1 ;;
esac

# A 64-bit prefix is run by the 64-bit loader, which hands 32-bit programs
# to the 32-bit one.
if [ "$prefix_arch" = 64 ]; then loader=$libdir/wine64; else loader=$libdir/wine; fi
if [ "$arch" = 32 ]; then
  build=${QM_WINDOWS_BUILD_DIR:-$root/build/win32}
  dist=${QM_DEMO_DIST_DIR:-$root/build/demo-dist}
  sentence="the i686 build ($build) in a $prefix_arch-bit Wine prefix"
  [ -n "$namespace" ] && sentence="$sentence, its 32-bit side under qemu-user"
else
  build=${QM_WINDOWS_BUILD_DIR:-$root/build/win64}
  dist=${QM_DEMO_DIST_DIR:-$root/build/demo-dist-win64}
  sentence="the x86_64 build ($build) with wine64 in a 64-bit Wine prefix"
  [ -n "${because:-}" ] && sentence="$sentence ($because)"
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
emit $mode WINEARCH "win$prefix_arch"
emit $mode WINELOADER "$loader"
emit $mode WINESERVER "$(server)"
emit $mode QM_WINE_NAMESPACE "$namespace"
emit $mode QM_WINDOWS_BUILD_DIR "$build"
emit $mode QM_DEMO_DIST_DIR "$dist"
emit $mode QM_WINE_BUILD "$sentence"
emit $mode WINEDLLOVERRIDES "mscoree,mshtml=;winemenubuilder.exe=d"
