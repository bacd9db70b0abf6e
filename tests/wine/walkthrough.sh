#!/bin/sh
# Walks the installer through all its stages under Wine and keeps a PNG
# screenshot of each stage.
#
#   walkthrough.sh [<windows-build-dir> <dist-dir>] <out-dir>
#
# <windows-build-dir> holds SETUP.EXE and qmdrive.exe. <dist-dir> holds the
# distribution's disk1 .. diskN; when it has no disk1, the bare SETUP.EXE is
# installed alone. Without the two folders it takes the build that
# wine-env.sh chooses for this machine (the i686 build where it can run
# 32-bit programs, else the x86_64 twin) and that build's demo distribution,
# and says which. The driver script is walkthrough.script beside this file
# (add a stage or a screenshot there). Without an X display the run happens
# on a private Xvfb. Settings from the environment:
#   WALK_SCREEN=1024x768   the screen the installer sees
#   WALK_LAYOUT=all        all volumes beside SETUP.EXE (no disk is asked for);
#              disks       disk N waits in ${DISKS}\DISKN for the script to copy it
#   WALK_KEEP_PREFIX=1     keep the Wine prefix (its path is printed)
# Prints the screenshot folder; exits non-zero when the walk did not finish.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
case $# in
  1) out=$1 ;;
  3) export QM_WINDOWS_BUILD_DIR="$1" QM_DEMO_DIST_DIR="$2"; out=$3 ;;
  *) echo "usage: $0 [<windows-build-dir> <dist-dir>] <out-dir>" >&2; exit 2 ;;
esac
choice=$(sh "$here/wine-env.sh" --shell) || exit 1
eval "$choice"
# Where Wine's 32-bit side runs only under qemu-user: run again inside its namespace.
if [ -n "$QM_WINE_NAMESPACE" ]; then exec sh "$QM_WINE_NAMESPACE" "$0" "$@"; fi
build=$(cd "$QM_WINDOWS_BUILD_DIR" && pwd)
dist=$QM_DEMO_DIST_DIR
screen=${WALK_SCREEN:-1024x768}
layout=${WALK_LAYOUT:-all}

for file in SETUP.EXE qmdrive.exe generated/qm_product.h; do
  if [ ! -f "$build/$file" ]; then
    echo "walkthrough: $build/$file is missing: build the Windows presets first (tools/build.sh)" >&2
    exit 1
  fi
done

if [ -z "${DISPLAY:-}" ]; then
  # An X screen a little larger than the virtual desktop, so that all of it is drawn.
  width=${screen%x*}
  height=${screen#*x}
  exec xvfb-run -a -s "-screen 0 $((width + 256))x$((height + 256))x24 -nolisten tcp" "$0" "$build" "$dist" "$out"
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qm-walkthrough.XXXXXX")
export WINEPREFIX="$prefix/prefix" WINEDEBUG=-all
finish() {
  timeout 30 "$WINESERVER" -k 2>/dev/null || true
  if [ "${WALK_KEEP_PREFIX:-}" = 1 ]; then
    echo "walkthrough: the Wine prefix stays in $WINEPREFIX"
  else
    rm -rf "$prefix"
  fi
}
trap finish EXIT

echo "walkthrough: running $QM_WINE_BUILD"
echo "walkthrough: preparing a fresh Wine prefix ($screen)"
sh "$here/make-prefix.sh" "$WINEPREFIX" "$screen"

drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/QMSETUP" "$drive_c/QMDISKS" "$drive_c/QMTEST/shots"
cp "$build/qmdrive.exe" "$drive_c/QMTEST/"
# Photographs the two long stages while their meters move (see walkthrough.script).
if [ -f "$build/metershot.exe" ]; then cp "$build/metershot.exe" "$drive_c/QMTEST/"; fi
if [ -f "$dist/disk1/SETUP.EXE" ]; then
  cp "$dist/disk1/"* "$drive_c/QMSETUP/"
  for disk in "$dist"/disk*; do
    n=${disk##*/disk}
    [ "$n" = 1 ] && continue
    if [ "$layout" = disks ]; then
      mkdir -p "$drive_c/QMDISKS/DISK$n"
      cp "$disk/"* "$drive_c/QMDISKS/DISK$n/"
    else
      cp "$disk/"* "$drive_c/QMSETUP/"
    fi
  done
  echo "walkthrough: installing the distribution in $dist"
else
  cp "$build/SETUP.EXE" "$drive_c/QMSETUP/"
  echo "walkthrough: no distribution in $dist; installing the bare SETUP.EXE"
fi

# The product's name and the destination it is offered, from the settings
# the Windows build was made with; escaped for the replacements below.
setting() { sed -n "s/^#define QM_$1 \"\(.*\)\"\$/\1/p" "$build/generated/qm_product.h"; }
escaped() { printf '%s' "$1" | sed 's/[\\&/]/\\&/g'; }
product=$(escaped "$(setting ProductName)")
# The destination's folders are parted by backslashes, doubled in the C text.
folders=$(setting DefaultDestinationFolder | sed 's/\\\\/\\/g')
destination=$(escaped "$(printf 'C:\\PROGRAM FILES\\%s' "$folders" | tr a-z A-Z)")

sed -e 's/\${SETUP}/C:\\QMSETUP\\SETUP.EXE/g' \
    -e 's/\${SRC}/C:\\QMSETUP/g' \
    -e 's/\${DISKS}/C:\\QMDISKS/g' \
    -e 's/\${SHOTS}/C:\\QMTEST\\shots/g' \
    -e "s/\\\${PRODUCT}/$product/g" \
    -e "s/\\\${DESTINATION}/$destination/g" \
    "$here/walkthrough.script" > "$drive_c/QMTEST/walkthrough.txt"

status=0
timeout 1800 "$WINELOADER" 'C:\QMTEST\qmdrive.exe' 'C:\QMTEST\walkthrough.txt' > "$out/walkthrough.log" 2>/dev/null || status=$?
sed 's/^/  | /' "$out/walkthrough.log"

for bmp in "$drive_c/QMTEST/shots/"*.bmp; do
  [ -f "$bmp" ] || continue
  name=$(basename "$bmp" .bmp)
  convert "$bmp" "$out/$name.png"
done

if [ "$status" -ne 0 ]; then
  echo "walkthrough: the walk stopped early (driver exit $status); screenshots so far in $out" >&2
  exit 1
fi
echo "walkthrough: screenshots of every stage in $out"
ls "$out"/*.png
