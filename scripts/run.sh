#!/usr/bin/env bash
# Builds the program and starts it on the bundled sample catalogue.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build -DARBOLET_TESTS=OFF -DARBOLET_BENCH=OFF
mkdir -p "$root/build/run"
cd "$root/build/run"
exec "$root/build/arbolet" "$@"
