#!/usr/bin/env bash
# Every test: installs what is missing, builds the presets and the demo
# distributions, then runs the native tests and the tests under Wine (which
# start their own X server), and the native tests once more built with
# AddressSanitizer and UndefinedBehaviorSanitizer (native-asan) and once
# more for a second product description (native-tavrin), both without the
# Wine scenarios, and the one Wine scenario of that second description
# (wine-tavrin: its installation and removal). Ends with the line
# "N passed, N failed", counting every run.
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

passed=0
failed=0
skipped=0
status=0
# run_tests <test preset>: runs it, adds its counts to passed, failed and
# skipped (a skipped test counts as neither passed nor failed; a run without
# a summary line counts as one failure) and keeps the first nonzero exit
# status.
run_tests() {
  local log summary total bad skip rc
  log=$(mktemp)
  set +e
  ctest --preset "$1" -j2 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  skip=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
  rm -f "$log"
  if [ -z "$summary" ]; then
    failed=$((failed + 1))
    [ "$rc" -ne 0 ] || rc=1
  else
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    passed=$((passed + total - bad - skip))
    failed=$((failed + bad))
    skipped=$((skipped + skip))
  fi
  if [ "$status" -eq 0 ]; then status=$rc; fi
}

run_tests native
run_tests native-asan
run_tests native-tavrin
run_tests wine-tavrin
if [ "$skipped" -gt 0 ]; then echo "$skipped skipped (what a skipped test needs is missing here; each says why above)"; fi
echo "$passed passed, $failed failed"
exit "$status"
