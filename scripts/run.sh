#!/usr/bin/env bash
# Builds the program and starts it on the bundled sample catalogue.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build -- arbolet sample_catalogue
# The sample's hard disk is C: (its Windows directory holds qv.ini) and its CD is D:.
sample="$root/build/sample"
export ARBOLET_DRIVES="${ARBOLET_DRIVES:-C=$sample/c;D=$sample/cd:cdrom}"
# With an X display, SDL is told to use it (left to itself it may pick another
# driver and show no window); without any display the program runs headless.
if [ -n "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  export SDL_VIDEODRIVER=x11
fi
if [ -z "${ARBOLET_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] \
   && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "arbolet: no display, running headless (nothing is shown; run it under X or set" \
       "ARBOLET_SCREENSHOT=/path/to/shot.png to save the screen when it ends)" >&2
fi
mkdir -p "$root/build/run"
cd "$root/build/run"
exec "$root/build/arbolet" "$@"
