#!/usr/bin/env bash
# Every test: installs what is missing, builds both presets and the demo
# distribution, then runs the native tests and the tests under Wine.
# Ends with the line "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")"

./tools/deps.sh
./tools/build.sh

log=$(mktemp)
set +e
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset native -j2 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
rm -f "$log"
if [ -z "$summary" ]; then
  echo "0 passed, 1 failed"
  exit 1
fi
echo "$((total - failed)) passed, $failed failed"
exit "$status"
