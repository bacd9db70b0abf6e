#!/bin/sh
# Benchmark of a whole installation under Wine: our SETUP.EXE on the demo
# distribution against an installer of the same files made with NSIS
# (makensis from Debian's nsis package, LZMA compression, run silently), from
# the start of the installer's process to every file on disk, each file put
# where our SETUP.EXE puts it. Each run gets a fresh prefix (a copy of one
# made once with tests/wine/make-prefix.sh); the two installers take turns
# at going first; after each run every file is compared with the product's.
# For ours it also prints where the time goes: start to the first dialog,
# the two dialogs (answered at once by the driver), the joining of the
# volumes and the extraction.
# Prints the figures; a benchmark, not a test: it fails only when it cannot
# measure, or when an installer leaves a file that is not the product's.
# Also prints the machine's load average before and after the runs: each
# call that goes to Wine's server waits for it, and on a virtual machine
# whose processors sleep when idle such a round trip was measured at about
# 45 us on an idle machine and 10 us on a busy one. Our copying stage makes
# one after every block (its message check), so its figure moves with the
# load far more than the NSIS installer's.
#
#   install_vs_nsis.sh [windows-build-dir] [dist-dir]
#
# Defaults: the Windows build that tests/wine/wine-env.sh chooses for this
# machine (installtime.exe) and its demo distribution (disk1 .. disk5),
# whose files are taken out of its archive with build/native's lzh and the
# catalogue that mkdist --list prints. RUNS runs of each (default 9).
# Installs the nsis package (apt-get install -y nsis) when makensis is
# missing. Target: ours at most 0.75 times the NSIS installer's median.
set -eu

wine_dir=$(cd "$(dirname "$0")/../tests/wine" && pwd)
. "$wine_dir/bench-preamble.sh"
runs=${RUNS:-9}

lzh=$root/build/native/tools/lzh/lzh
mkdist=$root/build/native/tools/mkdist/mkdist
bench_require "$build/installtime.exe" "$dist/disk1/SETUP.EXE" "$lzh" "$mkdist"

if ! command -v makensis >/dev/null 2>&1; then
  echo "bench: installing makensis (apt-get install -y nsis)"
  apt-get install -y nsis >/dev/null || { echo "bench: cannot install the nsis package" >&2; exit 1; }
fi

bench_work qm-nsis-bench
export WINEDLLOVERRIDES="mscoree,mshtml="

# The product as the distribution carries it (the demo product and the
# uninstaller that mkdist adds): the archive decoded and cut by the
# catalogue. Where each file lands (the extraction's rule): help files in
# the Windows folder's Help, the product's file for the Windows folder
# there, everything else in the destination.
mkdir -p "$work/product"
"$mkdist" --list "$dist" > "$work/catalogue"
total=$(awk '$1 == "unpacked" && $2 == "stream" && $4 == "bytes," { print $3; exit }' "$work/catalogue")
cat "$dist"/disk*/Quelmr.00* > "$work/archive"
"$lzh" x "$work/archive" "$work/unpacked" "$total" >/dev/null
# The catalogue's lines "offset size [CRC] name", the main executable's with
# "(main executable)" after its name and no CRC.
awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ { print $1, $2, ($NF == "executable)" ? $3 : $4) }' "$work/catalogue" |
  while read -r offset size name; do
    tail -c +$((offset + 1)) "$work/unpacked" | head -c "$size" > "$work/product/$name"
  done
rm -f "$work/archive" "$work/unpacked"
# where NAME DESTINATION: the Windows path of NAME's file after an installation.
where() {
  case $(printf '%s' "$1" | tr '[:lower:]' '[:upper:]') in
    *.HLP) printf 'C:\\windows\\Help\\%s' "$1" ;;
    'QUELMAR!$$$.EXE') printf 'C:\\windows\\%s' "$1" ;;
    *) printf '%s\\%s' "$2" "$1" ;;
  esac
}
# list DESTINATION: the installtime list of every file (size, Windows path).
list() {
  for file in "$work"/product/*; do
    name=$(basename "$file")
    printf '%s %s\r\n' "$(stat -c %s "$file")" "$(where "$name" "$1")"
  done
}
files=$(ls "$work/product" | wc -l)

# The NSIS installer of the same files, put where ours puts them.
nsi=$work/quelmar.nsi
{
  echo 'Unicode true'
  echo 'Name "Quelmar!"'
  echo "OutFile \"$work/nsis-setup.exe\""
  echo 'SetCompressor lzma'
  echo 'SilentInstall silent'
  echo 'RequestExecutionLevel user'
  echo 'InstallDir "C:\QMNSIS"'
  echo 'Section'
  for file in "$work"/product/*; do
    name=$(basename "$file")
    # $ starts a variable in NSIS: the name's dollars are doubled for /oname.
    escaped=$(printf '%s' "$name" | sed 's/\$/$$/g')
    case $(where "$name" '$INSTDIR') in
      'C:\windows\Help\'*) echo '  SetOutPath "$WINDIR\Help"' ;;
      'C:\windows\'*) echo '  SetOutPath "$WINDIR"' ;;
      *) echo '  SetOutPath "$INSTDIR"' ;;
    esac
    echo "  File \"/oname=$escaped\" \"$file\""
  done
  echo 'SectionEnd'
} > "$nsi"
makensis -V1 "$nsi" >/dev/null || { echo "bench: makensis failed on $nsi" >&2; exit 1; }
echo "bench: $files files; SETUP.EXE with its volumes $(cat "$dist"/disk*/* | wc -c) bytes, the NSIS installer $(stat -c %s "$work/nsis-setup.exe") bytes"
echo "bench: running $QM_WINE_BUILD"

# One prefix made once; each run gets a fresh copy of it.
echo "bench: preparing a Wine prefix"
sh "$wine_dir/make-prefix.sh" "$work/template" 1024x768

# compare DESTINATION-NAME: every file of the product where the run put it,
# byte for byte, in the prefix of the run.
compare() {
  for file in "$work"/product/*; do
    name=$(basename "$file")
    windows=$(where "$name" "C:\\$1")
    relative=$(printf '%s' "${windows#C:\\}" | tr '\\' '/')
    # The prefix's folders may differ in case from the installer's spelling.
    found=$(find "$WINEPREFIX/drive_c" -ipath "$WINEPREFIX/drive_c/$relative" -type f 2>/dev/null | head -1)
    if [ -z "$found" ] || ! cmp -s "$file" "$found"; then
      echo "bench: $windows is missing or differs from the product's file" >&2
      exit 1
    fi
  done
}

# run KIND I: one installation in a fresh prefix; appends its figures.
run() {
  rm -rf "$WINEPREFIX"
  cp -a "$work/template" "$WINEPREFIX"
  drive_c=$WINEPREFIX/drive_c
  mkdir -p "$drive_c/QMTEST"
  cp "$build/installtime.exe" "$drive_c/QMTEST/"
  case $1 in
    ours)
      mkdir -p "$drive_c/QMSETUP"
      cp "$dist"/disk*/* "$drive_c/QMSETUP/"
      list 'C:\QMRUN' > "$drive_c/QMTEST/list"
      set -- ours 'C:\QMSETUP\SETUP.EXE' 'C:\QMRUN' QMRUN
      ;;
    nsis)
      mkdir -p "$drive_c/QMNSISSETUP"
      cp "$work/nsis-setup.exe" "$drive_c/QMNSISSETUP/"
      list 'C:\QMNSIS' > "$drive_c/QMTEST/list"
      set -- nsis 'C:\QMNSISSETUP\nsis-setup.exe' 'C:\QMNSIS' QMNSIS '/S' '/D=C:\QMNSIS'
      ;;
  esac
  kind=$1 installer=$2 destination=$3 folder=$4
  shift 4
  timeout 300 "$WINELOADER" 'C:\QMTEST\installtime.exe' 'C:\QMTEST\list' "$destination" "$installer" "$@" \
    > "$work/out" 2>/dev/null || {
    echo "bench: the $kind installation failed:" >&2
    cat "$work/out" >&2
    exit 1
  }
  timeout 30 "$WINESERVER" -k 2>/dev/null || true
  timeout 30 "$WINESERVER" -w 2>/dev/null || true
  compare "$folder"
  awk '$1 == "files" { print $2 }' "$work/out" >> "$work/$kind-files"
  if [ "$kind" = ours ]; then
    awk '$1 == "first-dialog" { f = $2 } $1 == "agreed" { a = $2 } $1 == "extraction" { e = $2 }
         $1 == "files" { print f, a - f, e - a, $2 - e }' "$work/out" >> "$work/ours-parts"
  fi
}

# One warm-up of each, so that the first measured run does not pay for
# Wine's libraries coming into the page cache.
run ours
run nsis
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: > "$work/ours-files"
: > "$work/nsis-files"
: > "$work/ours-parts"
i=0
while [ $i -lt "$runs" ]; do
  if [ $((i % 2)) -eq 0 ]; then
    run ours
    run nsis
  else
    run nsis
    run ours
  fi
  i=$((i + 1))
done

column() { awk -v c="$1" '{ print $c }' "$work/ours-parts"; }
ours=$(median < "$work/ours-files")
nsis=$(median < "$work/nsis-files")
echo "runs of each, fresh prefix each, taking turns: $runs; every file compared after each run"
echo "machine load average (1, 5, 15 min): $load_before before the runs, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "our SETUP.EXE, start to every file on disk: $ours ms (median; $(spread < "$work/ours-files") ms)"
echo "NSIS (LZMA, silent), the same:            $nsis ms (median; $(spread < "$work/nsis-files") ms)"
echo "ratio:                                    $(echo "$ours $nsis" | awk '{ printf "%.2f", $1 / $2 }') (target: at most 0.75)"
echo "where ours goes (medians; spread):"
echo "  start to the first dialog:  $(column 1 | median) ms ($(column 1 | spread))"
echo "  the two dialogs:            $(column 2 | median) ms ($(column 2 | spread))"
echo "  joining the volumes:        $(column 3 | median) ms ($(column 3 | spread))"
echo "  extraction to every file:   $(column 4 | median) ms ($(column 4 | spread))"
