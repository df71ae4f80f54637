#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded number of inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
runs=${FUZZ_RUNS:-20000}
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzz targets skipped"
  exit 0
fi
CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DARBOLET_FUZZ=ON -DARBOLET_TESTS=OFF -DARBOLET_BENCH=OFF
shopt -s nullglob
for exe in "$root"/build-fuzz/*_fuzz; do
  name=$(basename "$exe")
  work="$root/build-fuzz/work/$name"
  rm -rf "$work"; mkdir -p "$work/corpus"
  seeds="$root/fuzz/seeds/${name%_fuzz}"
  [ -d "$seeds" ] && cp "$seeds"/* "$work/corpus/" 2>/dev/null || true
  echo "== $name ($runs runs)"
  (cd "$work" && ARBOLET_DISPLAY=headless "$exe" -runs="$runs" -max_len=4096 -timeout=10 -max_total_time=300 corpus >fuzz.log 2>&1) \
    || { tail -50 "$work/fuzz.log"; echo "$name failed"; exit 1; }
  tail -1 "$work/fuzz.log"
done
