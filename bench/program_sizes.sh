#!/usr/bin/env bash
# Prints the size of the shipped Windows programs, SETUP.EXE and UnInstal.Exe,
# and of each part of their images: the code, the read-only and the written
# data, the unwind tables, the imports, the resources and the base
# relocations (each section's own size; the zeroed data takes no room in
# the file, and the file rounds each section up to 512 bytes). Target: at most
# 200 KB (204800 bytes) each, for the i686 build we ship. Run after building
# the Windows presets (tools/build.sh):
#   bench/program_sizes.sh [BUILD_DIR ...]      (default: build/win32 build/win64)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- build/win32 build/win64

# The x86_64 toolchain's objdump reads the images of both builds.
objdump=x86_64-w64-mingw32-objdump

printf '%-26s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n' program file code rdata data unwind imports rsrc reloc other
for build in "$@"; do
  for program in SETUP.EXE UnInstal.Exe; do
    image=$build/$program
    [ -f "$image" ] || { echo "$image: not built" >&2; continue; }
        "$objdump" -h "$image" | awk -v name="$image" -v file="$(stat -c %s "$image")" '
      function hex(text,   value, i) {
        value = 0
        for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
        return value
      }
      $1 ~ /^[0-9]+$/ && $2 != ".bss" {
        size = hex(tolower($3))
        part = "other"
        if ($2 == ".text") part = "code"
        else if ($2 == ".rdata") part = "rdata"
        else if ($2 == ".data") part = "data"
        else if ($2 ~ /^\.(eh_fram|eh_frame|pdata|xdata)$/) part = "unwind"
        else if ($2 == ".idata") part = "imports"
        else if ($2 == ".rsrc") part = "rsrc"
        else if ($2 == ".reloc") part = "reloc"
        bytes[part] += size
      }
      END {
        printf "%-26s %8d %8d %8d %8d %8d %8d %8d %8d %8d\n", name, file, bytes["code"], bytes["rdata"],
          bytes["data"], bytes["unwind"], bytes["imports"], bytes["rsrc"], bytes["reloc"], bytes["other"]
      }'
  done
done
echo "target: at most 204800 bytes (200 KB) each"
