#!/usr/bin/env bash
# Builds and runs every test. --sanitize builds with AddressSanitizer and
# UndefinedBehaviorSanitizer into a separate folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
dir=build
opts=(-DARBOLET_TESTS=ON -DARBOLET_BENCH=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  opts=(-DARBOLET_SANITIZE=ON -DARBOLET_TESTS=ON -DARBOLET_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
"$root/scripts/build.sh" "$dir" "${opts[@]}"
cd "$root/$dir"
ctest --output-on-failure -j "$(nproc)" --timeout 600
