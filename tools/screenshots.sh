#!/usr/bin/env bash
# Regenerates the screenshots that the README shows, in docs/screenshots/:
# builds what is missing (both presets and the demo distribution), walks the
# installer through every stage under Wine (tests/wine/walkthrough.sh) and
# keeps one PNG per stage and one of the final prompt. The PNGs are stripped
# of their time stamps, so an unchanged installer gives unchanged files.
#
#   tools/screenshots.sh [--no-build]
#
# --no-build takes the builds as they are. The walkthrough runs the Windows
# build that tests/wine/wine-env.sh chooses for this machine (QM_WINE_ARCH,
# QM_WINDOWS_BUILD_DIR and QM_DEMO_DIST_DIR are honoured). WALK_SCREEN and
# WALK_LAYOUT are passed on to the walkthrough.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--no-build" ]; then
  ./tools/deps.sh
  ./tools/build.sh
fi

shots=$(mktemp -d "${TMPDIR:-/tmp}/qm-screenshots.XXXXXX")
trap 'rm -rf "$shots"' EXIT
./tests/wine/walkthrough.sh "$shots"

mkdir -p docs/screenshots
rm -f docs/screenshots/*.png
for png in "$shots"/*.png; do
  convert "$png" -strip "docs/screenshots/$(basename "$png")"
done
echo "screenshots: docs/screenshots/"
ls docs/screenshots/*.png
