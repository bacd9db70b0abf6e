#!/usr/bin/env bash
# Builds the Windows installer and programs (win32 preset), the native logic,
# tests and tools (native preset), and the demo distribution.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2
cmake --preset native >/dev/null
cmake --build --preset native -j2
if cmake --build --preset native --target help | grep -q '^demo-dist'; then
  cmake --build --preset native --target demo-dist
fi
