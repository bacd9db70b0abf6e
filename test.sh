#!/usr/bin/env bash
# Every test: installs what is missing, builds the three presets and the demo
# distributions, then runs the native tests and the tests under Wine (which
# start their own X server). Ends with the line "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")"

./tools/deps.sh
./tools/build.sh

# Which Windows build the Wine tests drive here (they fail, saying why, when
# none can run).
if choice=$(sh tests/wine/wine-env.sh 2>&1); then
  echo "Wine tests: $(sed -n 's/^QM_WINE_BUILD=//p' <<<"$choice")"
else
  echo "Wine tests: none can run here: $choice"
fi

log=$(mktemp)
set +e
ctest --preset native -j2 2>&1 | tee "$log"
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
