#!/usr/bin/env bash
# The main job: builds everything, then runs the installer under Wine on the
# demo distribution: the i686 build where this machine can run 32-bit
# programs, else its x86_64 twin (it says which). Without a display it runs
# on a virtual one, walks the installer through every stage by itself and
# saves a screenshot of each stage in the folder it prints at the end.
set -euo pipefail
cd "$(dirname "$0")"

./tools/deps.sh
./tools/build.sh
exec ./tests/wine/walkthrough.sh "${1:-screenshots-run}"
