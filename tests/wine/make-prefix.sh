#!/bin/sh
# Makes a fresh Wine prefix (32- or 64-bit, as wine-env.sh decides) in
# which the installer runs as on a plain Windows machine:
#   - wineboot -i without the Mono and Gecko installers (they would ask);
#   - Wine's own fonts in C:\windows\Fonts (the installed Wine does not load
#     them from its data folder, so dialogs would miss "MS Sans Serif" and
#     the caption buttons would be drawn as letters);
#   - metric-compatible stand-ins for "Times New Roman" and "Arial" (the
#     Liberation faces), which the background title and the meter ask for;
#   - the user's folders inside the prefix, not links to the Unix home;
#   - a virtual desktop of the given size (default 1024x768): the screen the
#     installer sees, with window frames drawn as on Windows, whatever X
#     server is underneath.
#
#   make-prefix.sh <prefix-dir> [WIDTHxHEIGHT]   (needs an X display: DISPLAY)
#   make-prefix.sh --stamp                       prints what a ready prefix records
#
# The prefix records "<prefix>/.qm-prefix" (the --stamp text) as its last
# step, so a half-made prefix is never taken for a ready one.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
choice=$(sh "$here/wine-env.sh" --shell) || exit 1
eval "$choice"
recipe="qm-prefix 5"
# A 64-bit prefix booted where 32-bit programs cannot run has no 32-bit side
# (its syswow64 stays empty): whether they can is part of the stamp.
stamp() {
  printf '%s; %s; %s; i386 %s\n' "$recipe" "$WINEARCH" "$("$WINELOADER" --version 2>/dev/null || echo no-wine)" \
    "$(/usr/lib/wine/wine --version >/dev/null 2>&1 && echo runs || echo absent)"
}

if [ "${1:-}" = "--stamp" ]; then
  stamp
  exit 0
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <prefix-dir> [WIDTHxHEIGHT]" >&2
  exit 2
fi
prefix=$1
size=${2:-1024x768}
case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
if [ -z "${DISPLAY:-}" ]; then
  echo "make-prefix: no X display (DISPLAY is unset)" >&2
  exit 1
fi

export WINEPREFIX="$prefix" WINEDEBUG=-all
cleanup() { timeout 30 "$WINESERVER" -k 2>/dev/null || true; }
trap cleanup EXIT

rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
timeout 300 "$WINELOADER" wineboot -i >/dev/null 2>&1 || { echo "make-prefix: wineboot -i failed or hung" >&2; exit 1; }
timeout 60 "$WINELOADER" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
timeout 60 "$WINELOADER" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$size" /f >/dev/null 2>&1
timeout 60 "$WINESERVER" -w || true

# The user's folders (Desktop, Documents, ...) are links to the Unix home:
# make them folders of the prefix, so that nothing a run does leaves it.
find "$prefix/drive_c/users" -type l | while read -r link; do
  rm "$link" && mkdir "$link"
done

fonts=
for dir in /usr/share/wine/fonts /usr/local/share/wine/fonts \
           "$(dirname "$(readlink -f "$WINESERVER")")/../../share/wine/fonts"; do
  if [ -f "$dir/marlett.ttf" ]; then fonts=$dir; break; fi
done
if [ -n "$fonts" ]; then
  cp "$fonts"/* "$prefix/drive_c/windows/Fonts/"
else
  echo "make-prefix: Wine's fonts not found; dialogs will use substitutes" >&2
fi

liberation=/usr/share/fonts/truetype/liberation
if [ -f "$liberation/LiberationSerif-Regular.ttf" ]; then
  cp "$liberation"/LiberationSerif-*.ttf "$liberation"/LiberationSans-*.ttf "$prefix/drive_c/windows/Fonts/"
  timeout 60 "$WINELOADER" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Times New Roman" /d "Liberation Serif" /f >/dev/null 2>&1
  timeout 60 "$WINELOADER" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Arial" /d "Liberation Sans" /f >/dev/null 2>&1
  timeout 60 "$WINESERVER" -w || true
else
  echo "make-prefix: the Liberation fonts are not installed (fonts-liberation)" >&2
fi

stamp > "$prefix/.qm-prefix"
