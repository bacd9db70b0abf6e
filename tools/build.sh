#!/usr/bin/env bash
# Builds the Windows installer and programs (win32 preset: the i686 build we
# ship; win64 preset: its x86_64 twin, which Wine runs where 32-bit programs
# cannot), the native logic, tests and tools (native preset), the same with
# AddressSanitizer and UndefinedBehaviorSanitizer (native-asan preset), the
# native tests for a second product description (native-tavrin preset:
# tests/products/tavrin) with the i686 installer, uninstaller and sample
# product of that description that its Wine scenario installs (win32-tavrin
# preset), and the demo distribution of each Windows build.
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in win32 win64 native native-asan win32-tavrin native-tavrin; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j2
done
cmake --build --preset native --target demo-dist demo-dist-win64
