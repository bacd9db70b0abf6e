#!/usr/bin/env bash
# Every test: installs what is missing, builds the three presets and the demo
# distributions, then runs the native tests and the tests under Wine (which
# start their own X server). Ends with the line "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")"

./tools/deps.sh
./tools/build.sh

# Which Windows build the Wine tests drive here (they fail, saying why, when
# none can run). Where the i686 build runs only emulated (qemu-user), its
# windows sometimes fail to appear within minutes on a loaded machine: the
# scenarios then run on the x86_64 twin, and the whole installation runs on
# the i686 build in a 32-bit and in a 64-bit prefix (their own test entries).
if choice=$(sh tests/wine/wine-env.sh 2>&1); then
  if [ -z "${QM_WINE_ARCH:-}" ] && [ -n "$(sed -n 's/^QM_WINE_NAMESPACE=//p' <<<"$choice")" ] &&
     twin=$(QM_WINE_ARCH=64 sh tests/wine/wine-env.sh 2>&1); then
    export QM_WINE_ARCH=64
    echo "Wine tests: $(sed -n 's/^QM_WINE_BUILD=//p' <<<"$twin");" \
         "the whole installation also on $(sed -n 's/^QM_WINE_BUILD=//p' <<<"$choice")"
  else
    echo "Wine tests: $(sed -n 's/^QM_WINE_BUILD=//p' <<<"$choice")"
  fi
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
