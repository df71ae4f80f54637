#!/usr/bin/env bash
# Builds the program and starts it on the bundled sample catalogue.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build -- arbolet sample_catalogue
# The sample's hard disk is C: (its Windows directory holds qv.ini) and its CD is D:.
sample="$root/build/sample"
export ARBOLET_DRIVES="${ARBOLET_DRIVES:-C=$sample/c;D=$sample/cd:cdrom}"
mkdir -p "$root/build/run"
cd "$root/build/run"
exec "$root/build/arbolet" "$@"
