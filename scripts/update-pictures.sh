#!/usr/bin/env bash
# update-pictures.sh [BUILD]: redraws the reference pictures of the screenshot
# tests (tests/pictures/*.png) from the code as it is now. Run it on purpose,
# after a change of the look, and check the new pictures before committing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
cmake --build "$root/$build" -j 8 --target platform_ctl_screen_test platform_display_test
mkdir -p "$root/tests/pictures"
for t in platform_ctl_screen_test platform_display_test; do
  work="$root/$build/testwork/$t.pictures"
  mkdir -p "$work"
  (cd "$work" && ARBOLET_UPDATE_PICTURES=1 ARBOLET_TEST_SOURCE="$root" ARBOLET_DISPLAY=headless \
     "$root/$build/tests/$t/$t" --gtest_filter='*EveryControlKind*:*GoldenScene*')
done
ls -l "$root/tests/pictures"
